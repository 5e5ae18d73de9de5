// Copies read back from the stick: on a stick that lies (keeps less than it says, changes bytes,
// fails reads) the write names the damaged tracks, leaves none of them on the stick and keeps them
// planned; an honest stick passes without a word, and the drive file keeps each copy's hash.
#include "SyncScenario.h"

#include "DriveConfig.h"
#include "MediaScan.h"
#include "Platform.ContentHash.h"
#include "Platform.IniFile.h"
#include "SyncModel.h"
#include "Transfer.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace {

QByteArray Content(int i, int size, const QByteArray &head = {})
{
    QByteArray data = head;
    while (data.size() < size)
        data += QByteArray::number(i) + ":" + QByteArray::number(data.size()) + ";";
    return data.left(size);
}

// Temporary files (of the copies, the staging folder) left anywhere below folder.
QStringList Leftovers(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (QFileInfo(f).fileName().startsWith(".vtr"))
            out.append(f);
    }
    return out;
}

QString DamagedMessage(const TScriptedUI &ui)
{
    for (const QString &m : ui.Messages)
        if (m.startsWith(kDamagedCopiesTitle + "|"))
            return m;
    return {};
}

} // namespace

using SyncVerify = SyncScenario;
VTR_STICK_KINDS(SyncVerify);

TEST_P(SyncVerify, HonestStickPassesSilentlyAndTheDriveFileKeepsEachHash)
{
    QStringList tracks;
    for (int i = 0; i < 5; ++i) {
        tracks.append(QString("Album/%1 Song.mp3").arg(i));
        Track(tracks.last(), Content(i, 50000 + i * 7000));
    }
    Open({2});
    TickAll();
    ASSERT_TRUE(s.VerifyCopies);  // on unless the user turns it off
    const TSyncPlan plan = BuildPlan(s);
    ui.QuestionAnswers = {true};
    ASSERT_TRUE(TransferToDrive(s, ui));
    EXPECT_TRUE(ui.Messages.isEmpty()) << ui.Messages.join("\n").toStdString();
    ExpectStickMatchesPlan(plan);

    const TMemIniFile ini(Root() + "rovatune.ini");
    ASSERT_EQ(ini.ReadSection("Copy hashes").size(), tracks.size());
    for (const QString &t : tracks) {
        const QString name = FlattenedName(s, lib + t);
        const QByteArray bytes = vtrtest::ReadFile(lib + t);
        const QString expected = platform::HashBytes(bytes.constData(), size_t(bytes.size())).Text();
        EXPECT_EQ(ini.ReadString("Copy hashes", TrackNameDigest(name), ""), expected) << name.toStdString();
    }

    // Read again with the drive; deleting a copy takes its hash along.
    TAppState again;
    again.LibraryPath = lib;
    again.Drives = stick->Sources();
    TScriptedUI ui2;
    LoadDriveFrom(again, ui2, Root());
    EXPECT_EQ(again.CopyHashes, s.CopyHashes);
    FlipWanted(again, lib + tracks[0]);
    ui2.QuestionAnswers = {true};
    ASSERT_TRUE(TransferToDrive(again, ui2));
    EXPECT_EQ(TMemIniFile(Root() + "rovatune.ini").ReadSection("Copy hashes").size(), tracks.size() - 1);
    EXPECT_FALSE(again.CopyHashes.contains(TrackNameDigest(FlattenedName(s, lib + tracks[0]))));
}

TEST_P(SyncVerify, OlderDriveFileWithoutHashesStillLoadsAndKeepsWhatItDoesNotKnow)
{
    vtrtest::WriteFile(Root() + "rovatune.ini",
                       "[Serial]\nUUID=11111111-2222-3333-4444-555555555555\n[Library]\nIgnored tracks=\n"
                       "[Copy hashes]\nNOT A HASH=xyz\n[Mine]\nx=1\n");
    Track("a.mp3");
    Open({});
    EXPECT_EQ(s.DriveUUID, "11111111-2222-3333-4444-555555555555");
    EXPECT_TRUE(s.CopyHashes.isEmpty());  // a value that is no hash is dropped
    TickAll();
    ui.QuestionAnswers = {true};
    ASSERT_TRUE(TransferToDrive(s, ui));
    const TMemIniFile ini(Root() + "rovatune.ini");
    EXPECT_EQ(ini.ReadString("Mine", "x", ""), "1");
    EXPECT_EQ(ini.ReadSection("Copy hashes"), QStringList{TrackNameDigest("a.mp3")});
}

class SyncLyingStick : public SyncStickTest
{
protected:
    SyncLyingStick() : SyncStickTest(TStickKind::Lying) {}
    void SetUp() override
    {
        lib = dir.path() + "/library/";
        QDir().mkpath(lib);
        s.LibraryPath = lib;
    }
    // Mounts the lying stick; false (after a skip) where it cannot run.
    bool Mount(const vtrtest::LyingStickOptions &lie)
    {
        stick = std::make_unique<TStick>(dir.path(), lie);
        if (!stick->Ready())
            return false;
        s.Drives = stick->Sources();
        return true;
    }
};

TEST_F(SyncLyingStick, DamagedCopiesAreNamedRemovedAndStayPlanned)
{
    constexpr int kTrack = 64 * 1024;
    struct Case
    {
        const char *what;
        vtrtest::LyingStickOptions lie;
        QList<QByteArray> heads;  // what each track's bytes begin with
        bool verify;
        QList<int> damaged;       // tracks told, missing from the stick, still planned
    };
    const QList<Case> cases = {
        // Three tracks' worth of flash behind a stick that claims 64 MiB: the fourth is cut
        // short, the fifth lost; the drive file written after them still fits.
        {"fake capacity", {3 * kTrack + 8192, 64 << 20, {}, {}}, {{}, {}, {}, {}, {}}, true, {3, 4}},
        // The same without the read-back: the broken copies land, nothing is told.
        {"fake capacity, not verified", {3 * kTrack + 8192, 64 << 20, {}, {}}, {{}, {}, {}, {}, {}}, false, {}},
        // Worn flash: one byte of one track comes back changed.
        {"changed byte", {-1, 64 << 20, "FLIP-HERE", {}}, {{}, "FLIP-HERE", {}, {}, {}}, true, {1}},
        // A copy that cannot be read back at all.
        {"read error", {-1, 64 << 20, {}, "NO-READ"}, {{}, {}, {}, "NO-READ", {}}, true, {3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        dir.remove();
        ASSERT_TRUE(QDir().mkpath(dir.path()));
        QDir().mkpath(lib);
        s = TAppState();
        s.LibraryPath = lib;
        ui = TScriptedUI();
        if (!Mount(c.lie))
            GTEST_SKIP() << stick->Why().toStdString();
        s.VerifyCopies = c.verify;
        QStringList tracks;
        for (int i = 0; i < c.heads.size(); ++i) {
            tracks.append(QString("Band/%1 Track.mp3").arg(i));
            Track(tracks.last(), Content(i, kTrack, c.heads[i]));
        }
        Open({2});
        TickAll();
        ui.QuestionAnswers = {true};
        ASSERT_TRUE(TransferToDrive(s, ui));

        const QString message = DamagedMessage(ui);
        QStringList told;
        for (int i = 0; i < tracks.size(); ++i) {
            const QString name = FlattenedName(s, lib + tracks[i]);
            const QString onStick = Root() + name;
            if (c.damaged.contains(i)) {
                told.append(name);
                EXPECT_TRUE(message.contains(name)) << name.toStdString();
                EXPECT_FALSE(QFile::exists(onStick)) << name.toStdString();
                EXPECT_TRUE(s.FilesToAdd.Contains(onStick)) << name.toStdString();
                EXPECT_FALSE(s.CopyHashes.contains(TrackNameDigest(name)));
            } else {
                EXPECT_FALSE(message.contains(name)) << name.toStdString();
                EXPECT_TRUE(QFile::exists(onStick)) << name.toStdString();
                EXPECT_FALSE(s.FilesToAdd.Contains(onStick)) << name.toStdString();
                if (c.verify) {
                    EXPECT_EQ(vtrtest::ReadFile(onStick), vtrtest::ReadFile(lib + tracks[i])) << name.toStdString();
                }
            }
        }
        if (c.damaged.isEmpty()) {
            EXPECT_TRUE(message.isEmpty()) << message.toStdString();
        } else {
            EXPECT_TRUE(message.contains("may not be as large as it says")) << message.toStdString();
            EXPECT_TRUE(message.contains("\"Check this stick\"")) << message.toStdString();
        }
        EXPECT_EQ(Leftovers(stick->Backing()), QStringList());
        EXPECT_FALSE(ui.TaskOpen);
        stick.reset();
    }
}
