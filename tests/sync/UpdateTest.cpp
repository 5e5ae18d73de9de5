// Copies whose library track changed since they were copied: the comparison rule, updates carried
// out in place on a FAT image and a folder stick, a write cut short in the middle of an update, the
// question before a big deletion, and a library that is not there.
#include "SyncScenario.h"

#include "CopyCompare.h"
#include "DriveConfig.h"
#include "MediaScan.h"
#include "Platform.Exceptions.h"
#include "Platform.IniFile.h"
#include "SyncModel.h"
#include "Transfer.h"
#include "Vtr.Tag.GenericEncodeEditor.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr qint64 kHour = 3600 * 1000;
constexpr qint64 kNow = 1760000000000;  // an even second, which FAT holds exactly

void SetModified(const QString &path, qint64 ms)
{
    timespec times[2] = {};
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = ms / 1000;
    times[1].tv_nsec = (ms % 1000) * 1000000;
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0) << path.toStdString();
}

// Root files in the order the file system lists them: on FAT the order of its entries, which is
// the order a car stereo plays them in.
QStringList ListedOrder(const QString &root)
{
    return QDir(root).entryList(QDir::Files, QDir::Unsorted);
}

QStringList Matching(const QStringList &lines, const QString &pattern)
{
    return lines.filter(QRegularExpression(pattern));
}

} // namespace

TEST(CopyCompare, SizesTimesAndTheRecordOfTheCopy)
{
    const QString rel = QStringLiteral("Album/Song.mp3");
    const TCopySource asCopied{rel, 5000, kNow};
    const TCopySource otherTrack{QStringLiteral("Other/Song.mp3"), 5000, kNow};
    struct Case
    {
        const char *What;
        TFileStamp Library;
        TFileStamp Copy;
        const TCopySource *Source;
        bool Differs;
    };
    const Case cases[] = {
        {"same size and time", {5000, kNow}, {5000, kNow}, nullptr, false},
        {"another size", {5001, kNow}, {5000, kNow}, nullptr, true},
        {"another size, the record as copied", {5001, kNow}, {5000, kNow}, &asCopied, true},
        {"within FAT's two seconds", {5000, kNow + 1999}, {5000, kNow}, nullptr, false},
        {"beyond FAT's two seconds", {5000, kNow + 2001}, {5000, kNow}, nullptr, true},
        {"an older library file", {5000, kNow - 60000}, {5000, kNow}, nullptr, true},
        {"an hour off: another time zone", {5000, kNow + kHour}, {5000, kNow}, nullptr, false},
        {"half an hour off, within the slack", {5000, kNow - kHour / 2 + 1500}, {5000, kNow}, nullptr, false},
        {"an hour and a minute off", {5000, kNow + kHour + 60000}, {5000, kNow}, nullptr, true},
        {"more than a day off", {5000, kNow + 25 * kHour}, {5000, kNow}, nullptr, true},
        {"both before 1980, which FAT cannot hold", {5000, 100000}, {5000, 315532800000}, nullptr, false},
        {"record: the library file as copied, the copy's time shifted", {5000, kNow}, {5000, kNow + 3 * kHour + 7000}, &asCopied, false},
        {"record: the library file touched since", {5000, kNow + 60000}, {5000, kNow}, &asCopied, true},
        {"record: the library file within two seconds of it", {5000, kNow + 1500}, {5000, kNow}, &asCopied, false},
        {"record of another library file: the times decide", {5000, kNow}, {5000, kNow + 90000}, &otherTrack, true},
        {"record of another library file, same times", {5000, kNow}, {5000, kNow}, &otherTrack, false},
        {"no library file", {-1, 0}, {5000, kNow}, nullptr, false},
        {"no copy", {5000, kNow}, {-1, 0}, nullptr, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CopyDiffers(c.Library, c.Copy, c.Source, rel), c.Differs) << c.What;
}

TEST(BigDeletion, SaidAboveHalfTheTracksOrAboveAHundred)
{
    struct Case
    {
        int Deletions, Tracks;
        const char *Text;
    };
    const Case cases[] = {
        {0, 0, ""},
        {1, 3, ""},
        {2, 4, ""},  // half is not more than half
        {2, 3, "This will delete 2 of 3 tracks on the USB drive."},
        {1, 1, "This will delete 1 of 1 tracks on the USB drive."},
        {100, 1000, ""},
        {101, 1000, "This will delete 101 of 1,000 tracks on the USB drive."},
        {812, 1204, "This will delete 812 of 1,204 tracks on the USB drive."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BigDeletionText(c.Deletions, c.Tracks), QString::fromUtf8(c.Text)) << c.Deletions << " of " << c.Tracks;
}

using SyncUpdate = SyncScenario;
VTR_STICK_KINDS(SyncUpdate);

// Re-tagged (through the tag editor: the file grows), replaced by other bytes of the same size,
// and touched (the same bytes, a newer time: updated too, since telling identical bytes apart
// would read every such copy in full at each opening). Each is copied again where it stands.
TEST_P(SyncUpdate, ChangedTracksAreCopiedAgainInPlace)
{
    const QString retag = lib + "Album/Retag.mp3";
    const QString replaced = lib + "Album/Replaced.mp3";
    const QString touched = lib + "Album/Touched.mp3";
    const QString kept = lib + "Album/Kept.mp3";
    QDir().mkpath(lib + "Album");
    ASSERT_TRUE(QFile::copy(vtrtest::FixturePath("tracks/title-artist.mp3"), retag));
    Track("Album/Replaced.mp3", QByteArray(6000, 'r'));
    Track("Album/Touched.mp3", QByteArray(6000, 't'));
    Track("Album/Kept.mp3", QByteArray(6000, 'k'));
    for (const QString &t : {retag, replaced, touched, kept})
        SetModified(t, kNow);
    Open({2});
    TickAll();
    ui.QuestionAnswers = {true};
    ASSERT_TRUE(TransferToDrive(s, ui));
    EXPECT_EQ(s.FilesToUpdate.Count(), 0);
    const QStringList order = ListedOrder(Root());

    auto editor = TGenericEncodingEditor::CreateNew(".mp3");
    ASSERT_EQ(editor->LoadFromFile(retag), TEncodingProcessStatus::Success);
    editor->SetTitle(QStringLiteral("A Title Fixed At Last"));
    ASSERT_EQ(editor->SaveToFile(retag), TEncodingProcessStatus::Success);
    editor.reset();
    ASSERT_NE(QFileInfo(retag).size(), QFileInfo(LibraryFileToLocal(s, retag)).size());
    QFile::remove(replaced);
    Track("Album/Replaced.mp3", QByteArray(6000, 'R'));
    SetModified(replaced, kNow + 60000);
    SetModified(touched, kNow + 60000);

    // The next opening sees all three, and nothing else.
    LoadDrive(s, ui);
    const QStringList updates = {Root() + "Album -- Replaced.mp3", Root() + "Album -- Retag.mp3",
                                 Root() + "Album -- Touched.mp3"};
    EXPECT_EQ(s.FilesToUpdate.Strings(), updates);
    EXPECT_EQ(s.FilesToAdd.Count(), 0);
    EXPECT_EQ(s.FilesToDelete.Count(), 0);
    const TSyncPlan plan = BuildPlan(s);
    ASSERT_EQ(plan.Count(TPlanKind::Update), 3);
    EXPECT_EQ(plan.Operations.size(), 3);
    const QList<TPlannedOperation> planned = plan.OfKind(TPlanKind::Update);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(planned[i].Target, updates[i]);
        EXPECT_EQ(planned[i].Order, i);
    }
    EXPECT_EQ(planned[1].Source, retag);
    EXPECT_EQ(planned[1].Size, QFileInfo(retag).size());

    ui.Events.clear();
    ui.Done.clear();
    ui.QuestionAnswers = {true};
    ASSERT_TRUE(TransferToDrive(s, ui));
    EXPECT_TRUE(ui.Events.contains("question:Start writing to disk?"));
    EXPECT_EQ(Matching(ui.Events, "^progress-text:Copying file").size(), 3);
    ExpectStickMatchesPlan(plan);
    for (const QString &t : {retag, replaced, touched, kept})
        EXPECT_EQ(vtrtest::ReadFile(LibraryFileToLocal(s, t)), vtrtest::ReadFile(t)) << t.toStdString();
    if (OnFat())
        EXPECT_EQ(ListedOrder(Root()), order);  // the play order stands
    EXPECT_FALSE(QDir(Root() + ".rovatune-copying").exists());
    EXPECT_EQ(s.FilesToUpdate.Count(), 0);
    // Copies keep their library file's time.
    EXPECT_LE(std::llabs(StampOf(Root() + "Album -- Touched.mp3").Modified - (kNow + 60000)), kFatTimeSlackMs);

    // The drive file holds the new sources: the next opening plans nothing.
    TAppState again;
    again.LibraryPath = lib;
    again.Drives = stick->Sources();
    TScriptedUI ui2;
    LoadDriveFrom(again, ui2, Root());
    EXPECT_EQ(again.FilesToUpdate.Count(), 0);
    EXPECT_EQ(again.FilesToAdd.Count(), 0);
    EXPECT_EQ(again.FilesToDelete.Count(), 0);
    EXPECT_EQ(again.CopySources.value(TrackNameDigest("Album -- Retag.mp3")).Size, QFileInfo(retag).size());
    EXPECT_EQ(again.CopySources.value(TrackNameDigest("Album -- Touched.mp3")).Modified, kNow + 60000);
}

// Unticking a track whose copy is to be updated plans its deletion instead; ticking it again
// plans the update again. A copy changed on the stick itself is updated from the library too.
TEST_P(SyncUpdate, TickingTurnsAnUpdateIntoADeletionAndBack)
{
    Track("a.mp3", QByteArray(3000, 'a'));
    Track("b.mp3", QByteArray(3000, 'b'));
    Open({2});
    TickAll();
    ui.QuestionAnswers = {true};
    ASSERT_TRUE(TransferToDrive(s, ui));
    QFile::remove(lib + "a.mp3");
    Track("a.mp3", QByteArray(3500, 'A'));
    QFile::remove(Root() + "b.mp3");
    MakeFile(Root() + "b.mp3", QByteArray(10, 'x'));
    LoadDrive(s, ui);
    ASSERT_EQ(s.FilesToUpdate.Strings(), (QStringList{Root() + "a.mp3", Root() + "b.mp3"}));

    FlipWanted(s, lib + "a.mp3");
    EXPECT_EQ(s.FilesToUpdate.Strings(), QStringList{Root() + "b.mp3"});
    EXPECT_EQ(s.FilesToDelete.Strings(), QStringList{Root() + "a.mp3"});
    EXPECT_EQ(BuildPlan(s).Count(TPlanKind::Update), 1);
    FlipWanted(s, lib + "a.mp3");
    EXPECT_EQ(s.FilesToUpdate.Strings(), (QStringList{Root() + "a.mp3", Root() + "b.mp3"}));
    EXPECT_EQ(s.FilesToDelete.Count(), 0);

    ui.QuestionAnswers = {true};
    ASSERT_TRUE(TransferToDrive(s, ui));
    EXPECT_EQ(vtrtest::ReadFile(Root() + "a.mp3"), vtrtest::ReadFile(lib + "a.mp3"));
    EXPECT_EQ(vtrtest::ReadFile(Root() + "b.mp3"), vtrtest::ReadFile(lib + "b.mp3"));
    EXPECT_EQ(s.FilesToUpdate.Count(), 0);
}

using SyncFatUpdate = SyncFatScenario;

// A pulled stick stops an update at any of its steps: the new copy written in the staging folder,
// the old copy set aside there, the new copy named. Each is made on the FAT image with the same
// renames, the stick is unmounted and mounted again, and then: one whole copy is on it (under the
// track's name, never a part of one, or the old one set aside), the next opening clears the
// staging folder, and the next write brings the library's bytes.
TEST_F(SyncFatUpdate, APullInTheMiddleOfAnUpdateLeavesOneWholeCopy)
{
    const QByteArray old(40000, 'o');
    const QByteArray fresh(50000, 'n');
    const QString target = Root() + "Song.mp3";
    const QString staging = Root() + ".rovatune-copying/";
    const QString written = staging + ".vtr1new.tmp";
    const QString aside = staging + ".vtr2old.tmp";
    Track("Song.mp3", old);
    Open({2});
    TickAll();

    for (int cut = 0; cut < 3; ++cut) {
        SCOPED_TRACE(cut == 0 ? "new copy written" : cut == 1 ? "old copy set aside" : "new copy named");
        // The old take on the stick with its record, the new one in the library.
        if (vtrtest::ReadFile(lib + "Song.mp3") != old) {
            QFile::remove(lib + "Song.mp3");
            Track("Song.mp3", old);
            LoadDrive(s, ui);
        }
        ui.QuestionAnswers = {true};
        ASSERT_TRUE(TransferToDrive(s, ui));
        ASSERT_EQ(vtrtest::ReadFile(target), old);
        QFile::remove(lib + "Song.mp3");
        Track("Song.mp3", fresh);

        QDir().mkpath(staging);
        MakeFile(written, fresh);
        // Plain renames: the FAT driver refuses the no-replace flag Qt's rename asks for.
        if (cut >= 1)
            ASSERT_EQ(::rename(QFile::encodeName(target).constData(), QFile::encodeName(aside).constData()), 0);
        if (cut >= 2)
            ASSERT_EQ(::rename(QFile::encodeName(written).constData(), QFile::encodeName(target).constData()), 0);
        ASSERT_TRUE(stick->SetReadOnly(false));  // out and in again

        if (QFile::exists(target))
            EXPECT_TRUE(vtrtest::ReadFile(target) == old || vtrtest::ReadFile(target) == fresh);
        else
            EXPECT_EQ(vtrtest::ReadFile(aside), old);

        // The old copy set aside gets its name back; the track stays ticked and is updated.
        LoadDrive(s, ui);
        EXPECT_FALSE(QDir(staging).exists());
        EXPECT_EQ(vtrtest::ReadFile(target), cut == 2 ? fresh : old);
        EXPECT_TRUE(IsWanted(s, lib + "Song.mp3"));
        EXPECT_EQ(s.FilesToAdd.Count(), 0);
        // The drive file still holds the old copy's source: a copy named in the cut is made again.
        EXPECT_EQ(s.FilesToUpdate.Strings(), QStringList{target});
        ui.QuestionAnswers = {true};
        ASSERT_TRUE(TransferToDrive(s, ui));
        EXPECT_EQ(vtrtest::ReadFile(target), fresh);
        EXPECT_EQ(StickTracks(), QStringList{"Song.mp3"});
        LoadDrive(s, ui);
        EXPECT_EQ(s.FilesToUpdate.Count() + s.FilesToAdd.Count() + s.FilesToDelete.Count(), 0);
    }
}

// The stick pulled for real while an update's new copy is being written: the write stops, and
// the stick, plugged in again, holds one whole copy of the track under its name.
TEST_F(SyncFatUpdate, AStickPulledWhileAnUpdateIsWrittenKeepsAWholeCopy)
{
    MakeStick(60 * 1024, 32);
    ASSERT_TRUE(stick->Ready()) << stick->Why().toStdString();
    const QByteArray old(8 << 20, 'o');
    const QByteArray fresh((8 << 20) + 1, 'n');
    Track("Big.mp3", old);
    Open({2});
    TickAll();
    ui.QuestionAnswers = {true};
    ASSERT_TRUE(TransferToDrive(s, ui));
    QFile::remove(lib + "Big.mp3");
    Track("Big.mp3", fresh);
    LoadDrive(s, ui);
    ASSERT_EQ(s.FilesToUpdate.Strings(), QStringList{Root() + "Big.mp3"});

    // The first pass of events is the one before the file; the next ones run while it is copied.
    int passes = 0;
    ui.OnTaskMessages = [&](const QString &progress) {
        if (progress.startsWith("Copying file 1/1") && ++passes == 2)
            stick->Unplug();
    };
    ui.QuestionAnswers = {true};
    try {
        EXPECT_FALSE(TransferToDrive(s, ui));
    } catch (const Exception &) {
        // The copy failed with the stick gone: reported as any failed write.
    }
    ui.OnTaskMessages = nullptr;
    ASSERT_GE(passes, 2);
    EXPECT_FALSE(ui.TaskOpen);

    // Plugged in again, once the driver let go of the image.
    QDir().mkpath(Root());
    QThread::msleep(500);
    ASSERT_TRUE(stick->SetReadOnly(false));
    const QByteArray onStick = vtrtest::ReadFile(Root() + "Big.mp3");
    EXPECT_TRUE(onStick == old || onStick == fresh) << onStick.size();
    LoadDrive(s, ui);
    EXPECT_FALSE(QDir(Root() + ".rovatune-copying").exists());
    EXPECT_EQ(StickTracks(), QStringList{"Big.mp3"});
    ui.QuestionAnswers = {true};
    ASSERT_TRUE(TransferToDrive(s, ui));
    EXPECT_EQ(vtrtest::ReadFile(Root() + "Big.mp3"), fresh);
}

using SyncBigDeletion = SyncScenario;
VTR_STICK_KINDS(SyncBigDeletion);

TEST_P(SyncBigDeletion, MoreThanHalfIsAskedWithTheNumbersAndNoByDefault)
{
    for (int i = 1; i <= 4; ++i)
        Track(QString("t%1.mp3").arg(i));
    Open({2});
    TickAll();
    ui.QuestionAnswers = {true};
    ASSERT_TRUE(TransferToDrive(s, ui));

    // Two of four: half, asked as always.
    FlipWanted(s, lib + "t1.mp3");
    FlipWanted(s, lib + "t2.mp3");
    ui.Events.clear();
    ui.QuestionAnswers = {false};
    EXPECT_FALSE(TransferToDrive(s, ui));
    EXPECT_TRUE(ui.Events.contains("question:Start writing to disk?"));
    EXPECT_TRUE(ui.RiskyQuestions.isEmpty());

    // Three of four: said, and closing the question (or Enter) keeps them.
    FlipWanted(s, lib + "t3.mp3");
    ui.Events.clear();
    ui.QuestionAnswers.clear();
    EXPECT_FALSE(TransferToDrive(s, ui));
    EXPECT_FALSE(ui.Events.contains("question:Start writing to disk?"));
    ASSERT_EQ(ui.RiskyQuestions.size(), 1);
    EXPECT_TRUE(ui.RiskyQuestions[0].startsWith("Start writing to disk?|This will delete 3 of 4 tracks on the USB drive.\n\n"
                                                "Are you sure you want to begin the transfer?"))
        << ui.RiskyQuestions[0].toStdString();
    EXPECT_EQ(StickTracks().size(), 4);

    ui.QuestionAnswers = {true};
    EXPECT_TRUE(TransferToDrive(s, ui));
    EXPECT_EQ(StickTracks(), QStringList{"t4.mp3"});
}

// Counting is the same on any stick; a folder one makes 250 files in a blink.
class SyncFolderBigDeletion : public SyncStickTest
{
protected:
    SyncFolderBigDeletion() : SyncStickTest(TStickKind::Folder) {}
};

// 101 deletions of 251 tracks is less than half, but more than a hundred; 100 is not said.
TEST_F(SyncFolderBigDeletion, MoreThanAHundredIsAsked)
{
    for (int i = 0; i < 150; ++i) {
        Track(QString("keep%1.mp3").arg(i), "k");
        MakeFile(Root() + QString("keep%1.mp3").arg(i), "k");
    }
    for (int i = 0; i < 101; ++i)
        MakeFile(Root() + QString("stray%1.mp3").arg(i), "s");
    Open({2});
    ASSERT_EQ(s.FilesToDelete.Count(), 101);
    ASSERT_EQ(s.DriveFiles.Count(), 251);
    EXPECT_FALSE(TransferToDrive(s, ui));
    ASSERT_EQ(ui.RiskyQuestions.size(), 1);
    EXPECT_TRUE(ui.RiskyQuestions[0].contains("This will delete 101 of 251 tracks on the USB drive."));

    QFile::remove(Root() + "stray0.mp3");
    LoadDrive(s, ui);
    ASSERT_EQ(s.FilesToDelete.Count(), 100);
    ui.Events.clear();
    EXPECT_FALSE(TransferToDrive(s, ui));
    EXPECT_TRUE(ui.Events.contains("question:Start writing to disk?"));
    EXPECT_EQ(ui.RiskyQuestions.size(), 1);
}

// The library's disk is not mounted, or an empty folder stands in its place, or another empty
// folder is chosen: nothing on the stick is planned for deletion, the user is told, and nothing
// is written.
TEST_P(SyncBigDeletion, AnUnavailableLibraryPlansNoDeletion)
{
    Track("a.mp3");
    Track("b/c.mp3");
    Open({2});
    TickAll();
    ui.QuestionAnswers = {true};
    ASSERT_TRUE(TransferToDrive(s, ui));
    const QByteArray ini = vtrtest::ReadFile(Root() + "rovatune.ini");
    QString libFolder = lib;
    libFolder.chop(1);
    const QString away = dir.path() + "/away";
    ASSERT_TRUE(QDir().rename(libFolder, away));

    const auto expectUnavailable = [&](const char *what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(s.FilesToDelete.Count(), 0);
        EXPECT_EQ(s.DriveFiles.Count(), 2);
        EXPECT_EQ(Matching(ui.Messages, "^Library unavailable\\|.*holds 2 tracks").size(), 1) << ui.Messages.join("\n").toStdString();
        ui.Messages.clear();
        ui.Events.clear();
        ui.QuestionAnswers = {true};
        EXPECT_FALSE(TransferToDrive(s, ui));
        EXPECT_EQ(Matching(ui.Messages, "^Library unavailable\\|").size(), 1);
        EXPECT_FALSE(ui.Events.contains("task:show"));
        EXPECT_EQ(StickTracks(), (QStringList{"a.mp3", "b -- c.mp3"}));
        EXPECT_EQ(vtrtest::ReadFile(Root() + "rovatune.ini"), ini);
        ui.Messages.clear();
    };
    ui.Messages.clear();
    LoadDrive(s, ui);
    expectUnavailable("folder missing");

    QDir().mkpath(lib);
    LoadDrive(s, ui);
    expectUnavailable("folder empty");

    const QString other = dir.path() + "/other";
    QDir().mkpath(other);
    ASSERT_TRUE(ChangeLibraryFolder(s, ui, other));
    expectUnavailable("another folder chosen");

    // Back again: the plan is as it was, nothing said.
    ASSERT_TRUE(QDir().rmdir(libFolder));
    ASSERT_TRUE(QDir().rename(away, libFolder));
    ASSERT_TRUE(ChangeLibraryFolder(s, ui, lib));
    EXPECT_TRUE(ui.Messages.isEmpty());
    EXPECT_EQ(s.WantedFiles.Count(), 2);
    EXPECT_EQ(s.FilesToDelete.Count() + s.FilesToAdd.Count() + s.FilesToUpdate.Count(), 0);
}
