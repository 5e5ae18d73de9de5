// Nothing outside the stick, and nothing of the library, is ever deleted or written: links and
// mounts on the stick, a library and a stick that overlap, names that are not UTF-8, a drive file
// that is not a file, another stick (or none) where the plan's stick was, two writers at once.
#include "SyncScenario.h"

#include "AppSettings.h"
#include "DriveConfig.h"
#include "MediaScan.h"
#include "Platform.Exceptions.h"
#include "Platform.FileNames.h"
#include "Platform.Files.h"
#include "Platform.IniFile.h"
#include "SyncModel.h"
#include "Transfer.h"
#include "support/FileSystemSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using vtrtest::ReadFile;
using vtrtest::MakeRawFile;
using vtrtest::ScopedMount;

namespace {

bool HasMessage(const TScriptedUI &ui, const QString &title)
{
    for (const QString &m : ui.Messages)
        if (m.startsWith(title + "|"))
            return true;
    return false;
}

QString MessageText(const TScriptedUI &ui, const QString &title)
{
    for (const QString &m : ui.Messages)
        if (m.startsWith(title + "|"))
            return m.mid(title.size() + 1);
    return {};
}

// Every entry below folder with its bytes (what is neither file nor folder as "(special)"), to show
// that nothing changed.
QMap<QString, QByteArray> Snapshot(const QString &folder)
{
    QMap<QString, QByteArray> out;
    platform::WalkOptions walk;
    walk.FollowFolderLinks = false;
    for (const QString &f : platform::ListFilesRecursive(folder, walk))
        out[f] = ReadFile(f);
    for (const platform::FolderEntry &e : platform::ListFolder(folder))
        if (e.Kind != platform::EntryKind::File && e.Kind != platform::EntryKind::Folder)
            out[folder + e.Name] = "(special)";
    return out;
}

} // namespace

using SyncSafety = SyncScenario;
VTR_STICK_KINDS(SyncSafety);

// What only a folder stick can hold: links, mounts inside, names that are not UTF-8, pipes.
class SyncFolderSafety : public SyncStickTest
{
protected:
    SyncFolderSafety() : SyncStickTest(TStickKind::Folder) {}
};

TEST_F(SyncFolderSafety, LinksAndMountsOnTheStickAreNeverFollowed)
{
    const QString home = dir.path() + "/home/Music/";
    MakeFile(home + "album/a.mp3", "A");
    MakeFile(home + "b.mp3", "B");
    vtrtest::MakeLink(home, Root() + "d");
    vtrtest::MakeLink(home + "b.mp3", Root() + "b-link.mp3");
    ScopedMount other(Root() + "mounted", {"-t", "tmpfs", "tmpfs"});
    ASSERT_TRUE(other.Ok) << "mounting a tmpfs needs root";
    MakeFile(Root() + "mounted/c.mp3", "C");
    Track("keep.mp3");
    Open({2});
    TickAll();

    // The link to a file is a file of the stick (and no library track's): planned for deletion.
    EXPECT_EQ(s.DriveFiles.Strings(), QStringList{Root() + "b-link.mp3"});
    EXPECT_EQ(s.FilesToDelete.Strings(), QStringList{Root() + "b-link.mp3"});
    ui.QuestionAnswers = {true};
    ASSERT_TRUE(TransferToDrive(s, ui));

    EXPECT_FALSE(vtrtest::PathExists(Root() + "b-link.mp3"));
    EXPECT_EQ(ReadFile(home + "b.mp3"), "B");
    EXPECT_EQ(ReadFile(home + "album/a.mp3"), "A");
    EXPECT_EQ(ReadFile(Root() + "mounted/c.mp3"), "C");
    EXPECT_TRUE(vtrtest::PathExists(Root() + "d"));
    EXPECT_EQ(ReadFile(Root() + "keep.mp3"), "track keep.mp3");
}

TEST_F(SyncFolderSafety, AFolderSwappedForALinkAfterTheScanIsNotDeletedThrough)
{
    const QString home = dir.path() + "/home/Music/";
    MakeFile(home + "old/x.mp3", "mine");
    MakeFile(Root() + "old/x.mp3", "stick");
    Track("keep.mp3");
    Open({2});
    ASSERT_EQ(s.FilesToDelete.Strings(), QStringList{Root() + "old/x.mp3"});
    ASSERT_TRUE(QDir(Root() + "old").removeRecursively());
    vtrtest::MakeLink(home + "old", Root() + "old");
    ui.QuestionAnswers = {true};
    EXPECT_THROW(TransferToDrive(s, ui), EOSError);
    EXPECT_EQ(ReadFile(home + "old/x.mp3"), "mine");
}

TEST_P(SyncSafety, ALibraryAndAStickThatOverlapAreRefused)
{
    MakeFile(Root() + "rovatune.ini", "[Serial]\nUUID=11111111-2222-3333-4444-555555555555\n");
    MakeFile(Root() + "Music/Band/song.mp3", "the only copy");
    MakeFile(Root() + "Music/other.mp3", "another");
    ScopedMount bound(dir.path() + "/bound", {"--bind", Root() + "Music"});
    ASSERT_TRUE(bound.Ok) << "a bind mount needs root";
    const QString apart = dir.path() + "/apart/";
    MakeFile(apart + "Band/song.mp3", "the only copy");

    // On the stick, holding the stick, and the stick's folder shown elsewhere by a bind mount.
    for (const QString &library : {Root() + "Music/", dir.path() + "/", dir.path() + "/bound/"}) {
        SCOPED_TRACE(library.toStdString());
        const auto before = Snapshot(Root());
        s = TAppState();
        s.Drives = stick->Sources();
        s.LibraryPath = library;
        ui = TScriptedUI();
        Open({2});
        const QString text = MessageText(ui, "Library and drive overlap");
        EXPECT_TRUE(text.contains(library) && text.contains(Root())) << text.toStdString();
        EXPECT_FALSE(ui.Events.contains("choice:Unconfigured USB drive"));
        EXPECT_EQ(s.DriveFiles.Count(), 0);
        EXPECT_EQ(s.FilesToDelete.Count(), 0);
        ui.QuestionAnswers = {true};
        EXPECT_FALSE(TransferToDrive(s, ui));
        EXPECT_EQ(Snapshot(Root()), before);

        // Picked again in the drive screen: refused the same way.
        EXPECT_FALSE(ChangeLibraryFolder(s, ui, library));
        EXPECT_EQ(s.LibraryPath, library);

        // Another library folder opens the drive in full.
        ASSERT_TRUE(ChangeLibraryFolder(s, ui, apart));
        EXPECT_TRUE(s.DriveRootIdentity.Valid);
        EXPECT_EQ(s.WantedFiles.Strings(), QStringList{});
        EXPECT_EQ(s.DriveFiles.Count(), 2);
        EXPECT_EQ(Snapshot(Root()), before);
    }
}

TEST_P(SyncSafety, ALibraryPathWrittenByHandIsCleaned)
{
    Track("a.mp3");
    Track("Band/b.mp3");
    MakeFile(Root() + "Band -- b.mp3", "track Band/b.mp3");
    QTemporaryDir appData;
    TMemIniFile ini(appData.path() + "/settings.ini");
    // No closing separator, a "." and a ".." on the way.
    ini.WriteString("Database", "Library path", dir.path() + "/./library/Band/..");
    ini.UpdateFile();
    s.LibraryPath.clear();
    AppSettings(s, appData.path() + "/", true);
    ASSERT_EQ(s.LibraryPath, lib);
    Open({2});
    EXPECT_EQ(s.FilesToDelete.Count(), 0);
    TickAll();
    EXPECT_EQ(s.FilesToAdd.Strings(), QStringList{Root() + "a.mp3"});
}

TEST_P(SyncSafety, ALibraryTrackNamedInAnotherEncodingIsCopied)
{
    const QString raw = MakeRawFile(lib + "Old/", "Caf\xe9.mp3", "latin-1 name");
    Track("plain.mp3");
    Open({2});
    ASSERT_TRUE(s.LibraryFiles.Contains(raw));
    TickAll();
    const QString copy = Root() + "Old -- Caf_.mp3";
    EXPECT_EQ(s.FilesToAdd.Strings(), (QStringList{Root() + "Old -- Caf_.mp3", Root() + "plain.mp3"}));
    ui.QuestionAnswers = {true};
    ASSERT_TRUE(TransferToDrive(s, ui));
    EXPECT_EQ(ReadFile(copy), "latin-1 name");
    // The copy is that track's: nothing more to copy, nothing to delete.
    EXPECT_EQ(s.FilesToAdd.Count(), 0);
    EXPECT_EQ(s.FilesToDelete.Count(), 0);
    LoadDrive(s, ui);
    EXPECT_TRUE(IsWanted(s, raw));
    EXPECT_EQ(s.FilesToAdd.Count(), 0);
}

TEST_F(SyncFolderSafety, AStickFileNamedInAnotherEncodingIsDeletedByItsBytes)
{
    const QString raw = MakeRawFile(Root(), "bad\xff.mp3", "x");
    MakeFile(Root() + "stray.mp3");
    Track("keep.mp3");
    Open({2});
    ASSERT_EQ(s.FilesToDelete.Count(), 2);
    ui.QuestionAnswers = {true};
    ASSERT_TRUE(TransferToDrive(s, ui));
    EXPECT_FALSE(vtrtest::PathExists(raw));
    EXPECT_FALSE(vtrtest::PathExists(Root() + "stray.mp3"));
    EXPECT_TRUE(ui.Events.contains(QString("progress-text:Deleting file 1/2 (bad") + QChar(0xFFFD) + ".mp3)"));
}

TEST_F(SyncFolderSafety, ADriveFileThatIsNotAFileIsForeignAndLeftAlone)
{
    const QString ini = Root() + "rovatune.ini";
    const QString outside = dir.path() + "/outside.ini";
    MakeFile(outside, "[Serial]\nUUID=AAAAAAAA-2222-3333-4444-555555555555\n");
    MakeFile(Root() + "song.mp3");
    Track("song.mp3");
    struct Case
    {
        const char *What;
        std::function<void()> Make;
    };
    const Case cases[] = {
        {"pipe", [&] { ASSERT_EQ(::mkfifo(platform::NativeName(ini).constData(), 0644), 0); }},
        {"link to a device", [&] { vtrtest::MakeLink("/dev/zero", ini); }},
        {"link to a file elsewhere", [&] { vtrtest::MakeLink(outside, ini); }},
        {"folder", [&] { QDir().mkpath(ini); }},
        {"huge file", [&] { MakeFile(ini, QByteArray(3 << 20, '\n')); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        ::unlink(platform::NativeName(ini).constData());
        ::rmdir(platform::NativeName(ini).constData());
        c.Make();
        const auto before = Snapshot(Root());
        ui = TScriptedUI();
        std::atomic<bool> done = false;
        std::thread opener([&] {
            Open({2});
            done = true;
        });
        for (int i = 0; i < 1000 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!done) {
            ADD_FAILURE() << "opening the drive hangs";
            const int w = ::open(platform::NativeName(ini).constData(), O_WRONLY);  // frees a reader of the pipe
            if (w >= 0)
                ::close(w);
        }
        opener.join();
        EXPECT_TRUE(HasMessage(ui, "Unknown drive file")) << ui.Messages.join("\n").toStdString();
        EXPECT_FALSE(ui.Events.contains("choice:Unconfigured USB drive"));
        EXPECT_TRUE(ui.DriveLabel.isEmpty());
        EXPECT_EQ(Snapshot(Root()), before);
        EXPECT_EQ(ReadFile(outside), "[Serial]\nUUID=AAAAAAAA-2222-3333-4444-555555555555\n");
    }
}

TEST_P(SyncSafety, AnotherStickAtTheSamePlaceIsNotWritten)
{
    MakeStick();
    if (!stick->Ready())
        GTEST_SKIP() << stick->Why().toStdString();
    Track("new.mp3");
    MakeFile(Root() + "old.mp3", "A's");
    Open({2});
    TickAll();
    ASSERT_EQ(s.FilesToDelete.Strings(), QStringList{Root() + "old.mp3"});
    ASSERT_EQ(s.FilesToAdd.Strings(), QStringList{Root() + "new.mp3"});

    // Stick A goes, stick B (same label, so the same mount point) comes, with an old.mp3 of its own.
    stick->Unplug();
    QString point = Root();
    point.chop(1);
    ScopedMount b(point, {"-t", "tmpfs", "tmpfs"});
    ASSERT_TRUE(b.Ok) << "mounting a tmpfs needs root";
    MakeFile(Root() + "rovatune.ini", "[Serial]\nUUID=BBBBBBBB-2222-3333-4444-555555555555\n");
    MakeFile(Root() + "old.mp3", "B's");
    const auto before = Snapshot(Root());

    ui.QuestionAnswers = {true};
    EXPECT_FALSE(TransferToDrive(s, ui));
    EXPECT_TRUE(HasMessage(ui, "Drive changed"));
    EXPECT_EQ(Snapshot(Root()), before);
    // B is read again: its own old.mp3 is what the window shows now.
    EXPECT_EQ(s.DriveUUID, "BBBBBBBB-2222-3333-4444-555555555555");
    EXPECT_EQ(s.DriveFiles.Strings(), QStringList{Root() + "old.mp3"});
}

TEST_P(SyncSafety, APulledStickLeavesAFolderThatIsNotWritten)
{
    Track("new.mp3");
    Open({2});
    TickAll();
    stick->Unplug();
    QDir().mkpath(Root());  // the mount point stays behind, on the computer's own disk
    ui.QuestionAnswers = {true};
    EXPECT_FALSE(TransferToDrive(s, ui));
    EXPECT_TRUE(HasMessage(ui, "Drive changed"));
    EXPECT_TRUE(ui.DriveLabel.isEmpty());  // the no-drive screen
    EXPECT_TRUE(QDir(Root()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
}

TEST_P(SyncSafety, ADriveFileReplacedSinceTheScanStopsTheWrite)
{
    Track("new.mp3");
    MakeFile(Root() + "old.mp3");
    Open({2});
    TickAll();
    // Another program (or the same stick prepared again elsewhere) gave it another identifier.
    TMemIniFile ini(Root() + "rovatune.ini");
    ini.WriteString("Serial", "UUID", "CCCCCCCC-2222-3333-4444-555555555555");
    ini.UpdateFile();
    ui.QuestionAnswers = {true};
    EXPECT_FALSE(TransferToDrive(s, ui));
    EXPECT_TRUE(HasMessage(ui, "Drive changed"));
    EXPECT_TRUE(vtrtest::PathExists(Root() + "old.mp3"));
    EXPECT_FALSE(vtrtest::PathExists(Root() + "new.mp3"));
    EXPECT_EQ(s.DriveUUID, "CCCCCCCC-2222-3333-4444-555555555555");
}

TEST_P(SyncSafety, TheSecondWriterIsToldTheStickIsBusy)
{
    Track("new.mp3");
    Open({2});
    TickAll();
    platform::FolderLock other;  // another writer's lock, as another process would hold it
    ASSERT_TRUE(other.TryLock(Root()));
    ui.QuestionAnswers = {true, true};
    EXPECT_FALSE(TransferToDrive(s, ui));
    EXPECT_TRUE(HasMessage(ui, "Drive busy"));
    EXPECT_FALSE(vtrtest::PathExists(Root() + "new.mp3"));
    other.Unlock();
    EXPECT_TRUE(TransferToDrive(s, ui));
    EXPECT_TRUE(vtrtest::PathExists(Root() + "new.mp3"));
}
