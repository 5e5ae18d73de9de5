// What the file layer must never do: lose a name's bytes, follow a link or a mount out of the
// folder it works in, hang on a pipe, or let two writers in at once.
#include "Platform.Drives.h"
#include "Platform.Exceptions.h"
#include "Platform.FileNames.h"
#include "Platform.Files.h"
#include "support/FileSystemSupport.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace platform;
using vtrtest::ReadFile;
using vtrtest::RunProgram;
using vtrtest::WriteFile;
using vtrtest::MakeRawFile;
using vtrtest::ScopedMount;


namespace {

// Music elsewhere on the machine (outside: Music/a.mp3, single.mp3) with a link to its folder and one
// to its file inside the tree under test, and another file system mounted there holding c.mp3.
struct LinkedTree
{
    LinkedTree(const QString &outside, const QString &folderLink, const QString &fileLink, const QString &mountPoint)
        : Mount(mountPoint, {"-t", "tmpfs", "tmpfs"})
    {
        WriteFile(outside + "Music/a.mp3", "a");
        WriteFile(outside + "single.mp3", "s");
        vtrtest::MakeLink(outside + "Music", folderLink);
        vtrtest::MakeLink(outside + "single.mp3", fileLink);
        if (Mount.Ok)
            WriteFile(mountPoint + "c.mp3", "c");
    }
    ScopedMount Mount;
};

} // namespace

TEST(FileNames, BytesThatAreNotUtf8SurviveTheRoundTripAndShowReadably)
{
    struct Case
    {
        QByteArray Bytes;
        QString Shown;
    };
    const Case cases[] = {
        {"plain.mp3", "plain.mp3"},
        {"Caf\xc3\xa9 \xf0\x9f\x8e\xb5.mp3", QString::fromUtf8("Caf\xc3\xa9 \xf0\x9f\x8e\xb5.mp3")},  // valid, with a pair
        {"Caf\xe9.mp3", QString("Caf") + QChar(0xFFFD) + ".mp3"},                                   // Latin-1
        {"\xff\xfe", QString(2, QChar(0xFFFD))},
        {"a\xc3", QString("a") + QChar(0xFFFD)},                                                    // cut short
        {"\xc0\xaf", QString(2, QChar(0xFFFD))},                                                   // overlong '/'
        {"\xed\xa0\x80x", QString(3, QChar(0xFFFD)) + "x"},                                          // an encoded surrogate
        {"\xf0\x9f\x8e\xb5\xe9", QString::fromUtf8("\xf0\x9f\x8e\xb5") + QChar(0xFFFD)},              // a pair, then a byte
    };
    for (const Case &c : cases) {
        const QString text = NameFromNative(c.Bytes);
        EXPECT_EQ(NativeName(text), c.Bytes) << c.Bytes.toHex().toStdString();
        EXPECT_EQ(DisplayName(text), c.Shown) << c.Bytes.toHex().toStdString();
        EXPECT_EQ(HasRawBytes(text), DisplayName(text) != text) << c.Bytes.toHex().toStdString();
    }
}

TEST(FileNames, AFileNamedInAnotherEncodingIsListedReadAndDeleted)
{
    QTemporaryDir dir;
    const QString root = dir.path() + "/";
    QDir().mkpath(root + "sub");
    const QString raw = MakeRawFile(root + "sub/", "Caf\xe9.mp3", "tune");
    const QStringList found = ListFilesRecursive(root);
    ASSERT_EQ(found, QStringList{raw});
    EXPECT_TRUE(FileExists(found[0]));
    EXPECT_EQ(FileSize(found[0]), 4);
    CopyFileNoOverwrite(found[0], root + "copy.mp3");
    EXPECT_EQ(ReadFile(root + "copy.mp3"), "tune");
    DeleteFileBelow(root, found[0]);
    EXPECT_FALSE(vtrtest::PathExists(raw));
}

TEST(FileSafety, AStickWalkStaysOnTheStickWhereALibraryWalkFollowsLinks)
{
    QTemporaryDir dir;
    const QString outside = dir.path() + "/outside/";
    const QString stick = dir.path() + "/stick/";
    WriteFile(stick + "own/b.mp3", "b");
    const LinkedTree linked(outside, stick + "d", stick + "l.mp3", stick + "mounted/");

    WalkOptions onStick;
    onStick.FollowFolderLinks = false;
    onStick.StayOnFileSystem = true;
    QStringList drive = ListFilesRecursive(stick, onStick);
    drive.sort();
    // A link to a file is a file of the stick; a link to a folder and another file system are not.
    EXPECT_EQ(drive, (QStringList{stick + "l.mp3", stick + "own/b.mp3"}));

    QStringList library = ListFilesRecursive(stick);
    library.sort();
    QStringList expected = {stick + "d/a.mp3", stick + "l.mp3", stick + "own/b.mp3"};
    if (linked.Mount.Ok)
        expected.append(stick + "mounted/c.mp3");
    expected.sort();
    EXPECT_EQ(library, expected);
}

TEST(FileSafety, DeleteBelowNeverLeavesTheRoot)
{
    QTemporaryDir dir;
    const QString outside = dir.path() + "/outside/";
    const QString stick = dir.path() + "/stick/";
    WriteFile(outside + "x.mp3", "keep");
    WriteFile(stick + "sub/x.mp3", "stick");
    WriteFile(stick + "plain.mp3", "p");
    vtrtest::MakeLink(outside + "x.mp3", stick + "l.mp3");

    // A link is removed as a link.
    DeleteFileBelow(stick, stick + "l.mp3");
    EXPECT_FALSE(vtrtest::PathExists(stick + "l.mp3"));
    EXPECT_EQ(ReadFile(outside + "x.mp3"), "keep");

    // A folder swapped for a link to another place after the listing was read.
    ASSERT_TRUE(QDir(stick + "sub").removeRecursively());
    vtrtest::MakeLink(outside, stick + "sub");
    EXPECT_THROW(DeleteFileBelow(stick, stick + "sub/x.mp3"), EOSError);
    EXPECT_EQ(ReadFile(outside + "x.mp3"), "keep");

    // Paths that climb out or are not below the root at all.
    for (const QString &bad : {stick + "../outside/x.mp3", outside + "x.mp3", stick})
        EXPECT_THROW(DeleteFileBelow(stick, bad), EOSError) << bad.toStdString();
    EXPECT_EQ(ReadFile(outside + "x.mp3"), "keep");

    DeleteFileBelow(stick, stick + "plain.mp3");
    EXPECT_FALSE(vtrtest::PathExists(stick + "plain.mp3"));
}

TEST(FileSafety, DeleteTreeRemovesLinksAsLinksAndLeavesMountsAlone)
{
    QTemporaryDir dir;
    const QString outside = dir.path() + "/outside/";
    const QString tree = dir.path() + "/tree/";
    WriteFile(tree + "deep/er/file.txt", "f");
    const LinkedTree linked(outside, tree + "deep/dlink", tree + "flink", tree + "mounted/");
    ASSERT_EQ(::chmod(NativeName(tree + "deep/er").constData(), 0), 0);  // locked by its owner

    DeleteTree(tree);
    EXPECT_EQ(ReadFile(outside + "Music/a.mp3"), "a");
    EXPECT_EQ(ReadFile(outside + "single.mp3"), "s");
    EXPECT_FALSE(vtrtest::PathExists(tree + "deep"));
    EXPECT_FALSE(vtrtest::PathExists(tree + "flink"));
    if (linked.Mount.Ok)
        EXPECT_EQ(ReadFile(tree + "mounted/c.mp3"), "c");
    else
        EXPECT_FALSE(vtrtest::PathExists(tree));

    // A link given as the tree itself is not a folder: neither it nor its target goes.
    ASSERT_EQ(::symlink(NativeName(outside + "Music").constData(), NativeName(dir.path() + "/top").constData()), 0);
    EXPECT_FALSE(DeleteTree(dir.path() + "/top"));
    EXPECT_EQ(ReadFile(outside + "Music/a.mp3"), "a");
}

TEST(FileSafety, SmallFileReadRefusesWhatIsNotAPlainSmallFile)
{
    QTemporaryDir dir;
    const QString d = dir.path() + "/";
    WriteFile(d + "ok.ini", "[Serial]\nUUID=1\n");
    WriteFile(d + "big.ini", QByteArray(2 << 20, 'x'));
    WriteFile(d + "target.ini", "[Serial]\nUUID=2\n");
    ASSERT_EQ(::mkfifo(NativeName(d + "fifo.ini").constData(), 0644), 0);
    ASSERT_EQ(::symlink("/dev/zero", NativeName(d + "zero.ini").constData()), 0);
    vtrtest::MakeLink(d + "target.ini", d + "link.ini");
    QDir().mkpath(d + "folder.ini");

    struct Case
    {
        const char *Name;
        SmallFileRead Expected;
    };
    const Case cases[] = {
        {"ok.ini", SmallFileRead::Ok},          {"missing.ini", SmallFileRead::Missing},
        {"big.ini", SmallFileRead::TooLarge},   {"fifo.ini", SmallFileRead::NotRegular},
        {"zero.ini", SmallFileRead::NotRegular}, {"link.ini", SmallFileRead::NotRegular},
        {"folder.ini", SmallFileRead::NotRegular},
    };
    for (const Case &c : cases) {
        // A read that blocks (a pipe opened for reading) would hang here: it runs aside and is
        // freed by a writer if it does.
        std::atomic<bool> done = false;
        SmallFileRead got = SmallFileRead::Unreadable;
        QByteArray content;
        std::thread reader([&] {
            got = ReadSmallRegularFile(d + c.Name, 1 << 20, content);
            done = true;
        });
        for (int i = 0; i < 500 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!done) {
            ADD_FAILURE() << c.Name << " blocked";
            const int w = ::open(NativeName(d + c.Name).constData(), O_WRONLY);
            if (w >= 0)
                ::close(w);
        }
        reader.join();
        EXPECT_EQ(int(got), int(c.Expected)) << c.Name;
        if (c.Expected == SmallFileRead::Ok) {
            EXPECT_EQ(content, "[Serial]\nUUID=1\n");
        }
    }
}

TEST(FileSafety, FoldersOverlapSeesThroughLinksAndBindMounts)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    QDir().mkpath(d + "/stick/Music");
    QDir().mkpath(d + "/library");
    vtrtest::MakeLink(d + "/stick/Music", d + "/linked");
    struct Case
    {
        QString A, B;
        bool Overlap;
    };
    const Case cases[] = {
        {d + "/stick/", d + "/stick", true},
        {d + "/stick/Music/", d + "/stick/", true},
        {d + "/", d + "/stick/", true},  // the library holds the stick's mount point
        {d + "/library/", d + "/stick/", false},
        {d + "/stick2/", d + "/stick/", false},  // a shared beginning is no overlap
        {d + "/linked/", d + "/stick/", true},
        {d + "/stick/../stick/Music", d + "/stick/", true},
        {QString(), d + "/stick/", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FoldersOverlap(c.A, c.B), c.Overlap) << c.A.toStdString() << " | " << c.B.toStdString();
        EXPECT_EQ(FoldersOverlap(c.B, c.A), c.Overlap) << c.B.toStdString() << " | " << c.A.toStdString();
    }

    // A bind mount shows the stick's folder at a path that shares nothing with the stick's.
    ScopedMount stick(d + "/stick", {"-t", "tmpfs", "tmpfs"});
    ASSERT_TRUE(stick.Ok) << "mounting a tmpfs needs root";
    QDir().mkpath(d + "/stick/Music");
    ScopedMount bound(d + "/bound", {"--bind", d + "/stick/Music"});
    ASSERT_TRUE(bound.Ok);
    EXPECT_TRUE(FoldersOverlap(d + "/bound/", d + "/stick/"));
    EXPECT_TRUE(FoldersOverlap(d + "/stick/", d + "/bound/"));
    EXPECT_FALSE(FoldersOverlap(d + "/library/", d + "/bound/"));
}

TEST(FileSafety, OneFolderLockAtATime)
{
    QTemporaryDir dir;
    FolderLock first;
    ASSERT_TRUE(first.TryLock(dir.path()));
    {
        FolderLock second;
        EXPECT_FALSE(second.TryLock(dir.path()));
    }
    // Another process is turned away too.
    EXPECT_NE(RunProgram("flock", {"-n", dir.path(), "true"}), 0);
    first.Unlock();
    EXPECT_EQ(RunProgram("flock", {"-n", dir.path(), "true"}), 0);
    FolderLock again;
    EXPECT_TRUE(again.TryLock(dir.path()));
    EXPECT_FALSE(FolderLock().TryLock(dir.path() + "/missing"));
}
