// "Verify stick" (copies whose bytes changed since they were written) and "Check this stick" (the
// free space filled with test data and read back), on real sticks and on one that lies.
#include "SyncScenario.h"

#include "DriveConfig.h"
#include "MediaScan.h"
#include "StickCheck.h"
#include "StickVerify.h"
#include "SyncModel.h"
#include "Transfer.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace {

QStringList ProgressTexts(const TScriptedUI &ui, const QString &prefix)
{
    QStringList out;
    for (const QString &e : ui.Events)
        if (e.startsWith("progress-text:" + prefix))
            out.append(e.mid(14));
    return out;
}

qint64 BytesBelow(const QString &folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        total += QFileInfo(it.next()).size();
    return total;
}

// Changes one byte in the middle of a file in place, as another program's edit would (same size:
// fusefat does not take a file shortened in place).
void ChangeOneByte(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 at = f.size() / 2;
    f.seek(at);
    char c = 0;
    f.getChar(&c);
    f.seek(at);
    f.putChar(char(c ^ 1));
    f.close();
}

} // namespace

using SyncStickTools = SyncScenario;
VTR_STICK_KINDS(SyncStickTools);

TEST_P(SyncStickTools, VerifyStickNamesTheCopiesThatChangedSinceTheyWereWritten)
{
    QStringList tracks;
    for (int i = 0; i < 4; ++i) {
        tracks.append(QString("Disc/%1 Piece.mp3").arg(i));
        Track(tracks.last(), QByteArray(40000 + i, char('k' + i)));
    }
    Open({2});
    TickAll();
    ui.QuestionAnswers = {true};
    ASSERT_TRUE(TransferToDrive(s, ui));
    MakeFile(Root() + "Their Own.mp3", "not ours");  // no hash kept: not checked
    LoadTreeDrive(s, ui);
    const QString changed = FlattenedName(s, lib + tracks[2]);
    ChangeOneByte(Root() + changed);

    ui = TScriptedUI();
    const TStickVerifyResult r = VerifyStick(s, ui);
    EXPECT_FALSE(r.Canceled);
    EXPECT_EQ(r.Checked, 4);
    EXPECT_EQ(r.WithoutHash, 1);
    EXPECT_EQ(r.Changed, QStringList{changed});
    EXPECT_TRUE(r.Unreadable.isEmpty());
    ASSERT_EQ(ui.Messages.size(), 1);
    EXPECT_TRUE(ui.Messages[0].startsWith(kVerifyStickTitle + "|These copies changed")) << ui.Messages[0].toStdString();
    EXPECT_TRUE(ui.Messages[0].contains(changed));
    EXPECT_FALSE(ui.Messages[0].contains(FlattenedName(s, lib + tracks[0])));
    const QStringList progress = ProgressTexts(ui, "Checking file");
    ASSERT_EQ(progress.size(), 4);
    EXPECT_TRUE(progress[0].startsWith("Checking file 1/4 (")) << progress[0].toStdString();
    EXPECT_FALSE(ui.TaskOpen);

    // Copied again, it reads back clean; a cancel stops between files and tells nothing.
    QFile::remove(Root() + changed);
    LoadTreeDrive(s, ui);
    RebuildComparison(s, ui);
    ui = TScriptedUI();
    ui.QuestionAnswers = {true};
    ASSERT_TRUE(TransferToDrive(s, ui));
    ui = TScriptedUI();
    EXPECT_TRUE(VerifyStick(s, ui).Changed.isEmpty());
    ASSERT_EQ(ui.Messages.size(), 1);
    EXPECT_TRUE(ui.Messages[0].contains("All 4 copies read back as they were written.")) << ui.Messages[0].toStdString();
    ui = TScriptedUI();
    ui.CancelAt = "Checking file 2/";
    const TStickVerifyResult canceled = VerifyStick(s, ui);
    EXPECT_TRUE(canceled.Canceled);
    EXPECT_EQ(canceled.Checked, 1);
    EXPECT_TRUE(ui.Messages.isEmpty());
    EXPECT_FALSE(ui.TaskOpen);
}

TEST_P(SyncStickTools, LeftoverTestDataIsDeletedWhenTheStickIsOpened)
{
    MakeFile(Root() + kStickCheckFolder + "/check-0000.bin", QByteArray(5000, 'x'));
    MakeFile(Root() + kStickCheckFolder + "/check-0001.bin", QByteArray(5000, 'y'));
    Open({2});
    EXPECT_FALSE(QFileInfo::exists(Root() + kStickCheckFolder));
}

TEST_F(SyncFatScenario, CheckOfAnHonestStickPassesAndLeavesNothing)
{
    Track("a.mp3");
    Open({2});
    const QStringList before = FilesIn(Root());
    const TStickCheckResult r = CheckStick(s, ui);
    EXPECT_FALSE(r.Canceled);
    EXPECT_GT(r.Tested, 30ll << 20);  // of the 40 MiB image
    EXPECT_EQ(r.Good, r.Tested);
    EXPECT_EQ(r.FirstBad, -1);
    ASSERT_EQ(ui.Messages.size(), 1);
    EXPECT_TRUE(ui.Messages[0].contains("the stick holds what it says")) << ui.Messages[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(Root() + kStickCheckFolder));
    EXPECT_EQ(FilesIn(Root()), before);
    EXPECT_FALSE(ProgressTexts(ui, "Writing test data: ").filter("MB/s").isEmpty());
    EXPECT_FALSE(ProgressTexts(ui, "Reading test data back: ").filter("MB/s").isEmpty());
    EXPECT_FALSE(ui.TaskOpen);

    // Canceled while writing or while reading back: the test data goes all the same.
    for (const QString at : {"Writing test data: 4.0", "Reading test data back: 4.0"}) {
        ui = TScriptedUI();
        ui.CancelAt = at;
        const TStickCheckResult c = CheckStick(s, ui, 8ll << 20);
        EXPECT_TRUE(c.Canceled) << at.toStdString();
        EXPECT_TRUE(ui.Messages.isEmpty()) << at.toStdString();
        EXPECT_FALSE(QFileInfo::exists(Root() + kStickCheckFolder)) << at.toStdString();
        EXPECT_FALSE(ui.TaskOpen);
    }
}

class SyncLyingCheck : public SyncStickTest
{
protected:
    SyncLyingCheck() : SyncStickTest(TStickKind::Lying) {}
    void SetUp() override
    {
        lib = dir.path() + "/library/";
        QDir().mkpath(lib);
        s.LibraryPath = lib;
    }
};

TEST_F(SyncLyingCheck, CheckFindsTheRealSizeOfAFakeStickWithinOneBlock)
{
    // Claims 24 MiB, keeps 5.3 MiB.
    const qint64 capacity = (5ll << 20) + 300 * 1024;
    stick = std::make_unique<TStick>(dir.path(), vtrtest::LyingStickOptions{capacity, 24ll << 20, {}, {}});
    if (!stick->Ready())
        GTEST_SKIP() << stick->Why().toStdString();
    s.Drives = stick->Sources();
    Track("a.mp3", QByteArray(100000, 'a'));
    Open({2});
    TickAll();
    ui.QuestionAnswers = {true};
    ASSERT_TRUE(TransferToDrive(s, ui));
    const qint64 real = capacity - BytesBelow(stick->Backing());  // what the stick can still keep

    ui = TScriptedUI();
    const TStickCheckResult r = CheckStick(s, ui);
    EXPECT_FALSE(r.Canceled);
    EXPECT_GT(r.Tested, 16ll << 20);  // it believed the stick's size
    EXPECT_EQ(r.FirstBad, r.Good);
    EXPECT_LE(r.Good, real);
    EXPECT_GT(r.Good, real - kStickCheckBlock);
    ASSERT_EQ(ui.Messages.size(), 1);
    EXPECT_TRUE(ui.Messages[0].contains("not as large as it says")) << ui.Messages[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(stick->Backing() + kStickCheckFolder));
    // The copy written before the check is still whole.
    EXPECT_EQ(vtrtest::ReadFile(Root() + "a.mp3"), QByteArray(100000, 'a'));
}
