#include "Platform.Exceptions.h"
#include "Platform.Files.h"
#include "support/FatImage.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace platform;
using vtrtest::ReadFile;
using vtrtest::WriteFile;

namespace {

QByteArray RandomBytes(int size)
{
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(data.data()), size / 4);
    return data;
}

QStringList Entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(Files, CopyMakesAnExactCopyAndKeepsTheDate)
{
    QTemporaryDir dir;
    const QByteArray data = RandomBytes(5 << 20);
    WriteFile(dir.filePath("src.mp3"), data);
    {
        QFile f(dir.filePath("src.mp3"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::fromSecsSinceEpoch(1500000000), QFileDevice::FileModificationTime));
    }
    CopyFileNoOverwrite(dir.filePath("src.mp3"), dir.filePath("Artist -- Song.mp3"));
    EXPECT_EQ(ReadFile(dir.filePath("Artist -- Song.mp3")), data);
    EXPECT_EQ(QFileInfo(dir.filePath("Artist -- Song.mp3")).lastModified().toSecsSinceEpoch(), 1500000000);
    EXPECT_EQ(Entries(dir.path()), QStringList({"Artist -- Song.mp3", "src.mp3"}));
}

TEST(Files, CopyNeverReplacesAnExistingTargetAndReportsWhy)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath("a"), "new");
    WriteFile(dir.filePath("b"), "old");
    EXPECT_THROW(CopyFileNoOverwrite(dir.filePath("a"), dir.filePath("b")), EOSError);
    EXPECT_EQ(ReadFile(dir.filePath("b")), "old");
    try {
        CopyFileNoOverwrite(dir.filePath("missing"), dir.filePath("c"));
        FAIL();
    } catch (const EOSError &e) {
        EXPECT_TRUE(e.Message().contains("missing")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("No such file or directory")) << e.Message().toStdString();
    }
    EXPECT_EQ(Entries(dir.path()), QStringList({"a", "b"}));
}

// A stick that fills up mid-copy must not keep half a track under any name.
TEST(Files, CopyToAFullFatStickLeavesNothingBehind)
{
    QTemporaryDir dir;
    vtrtest::FatImage fat(dir.path(), 1024, 12);
    if (!fat.Mounted())
        GTEST_SKIP() << "no FAT stick here: " << fat.Why().toStdString();
    WriteFile(dir.filePath("small.mp3"), RandomBytes(300 << 10));
    WriteFile(dir.filePath("big.mp3"), RandomBytes(2 << 20));
    CopyFileNoOverwrite(dir.filePath("small.mp3"), fat.Root() + "small.mp3");
    EXPECT_THROW(CopyFileNoOverwrite(dir.filePath("big.mp3"), fat.Root() + "big.mp3"), EOSError);
    EXPECT_EQ(Entries(fat.Root()), QStringList({"small.mp3"}));
    EXPECT_EQ(ReadFile(fat.Root() + "small.mp3"), ReadFile(dir.filePath("small.mp3")));
    // The space the failed copy took is free again.
    EXPECT_GT(GetDiskSpace(fat.Root()).Free, 600 << 10);
}

TEST(Files, CopyOntoAReadOnlyStickFailsCleanly)
{
    QTemporaryDir dir;
    vtrtest::FatImage fat(dir.path(), 1024, 12, /*readOnly=*/true);
    if (!fat.Mounted())
        GTEST_SKIP() << "no FAT stick here: " << fat.Why().toStdString();
    WriteFile(dir.filePath("a.mp3"), "data");
    EXPECT_THROW(CopyFileNoOverwrite(dir.filePath("a.mp3"), fat.Root() + "a.mp3"), EOSError);
    EXPECT_TRUE(Entries(fat.Root()).isEmpty());
}

// A car plays a FAT stick's tracks in folder order: copies must take their places in the order
// given even though they land on a worker thread, several at a time.
TEST(Files, OrderedCopierKeepsTheOrderOnAFatStick)
{
    QTemporaryDir dir;
    vtrtest::FatImage fat(dir.path(), 9216, 16);  // mkfs.vfat makes FAT16 from 9 MiB up
    if (!fat.Mounted())
        GTEST_SKIP() << "no FAT stick here: " << fat.Why().toStdString();
    QStringList names;
    for (int i = 0; i < 24; ++i) {
        // Short and long names mixed, so a freed temporary entry would fit some of them.
        const QString name = i % 3 == 0 ? QStringLiteral("T%1.MP3").arg(23 - i)
                                        : QStringLiteral("Artist %1 -- Album -- Track %2.mp3").arg(QString(i % 5, 'x')).arg(23 - i);
        names.append(name);
        WriteFile(dir.filePath(name), RandomBytes((20 + i) << 10));
    }
    {
        OrderedCopier copier(fat.Root() + ".staging");
        for (const QString &name : names)
            copier.Copy(dir.filePath(name), fat.Root() + name);
        copier.Finish();
    }
    EXPECT_EQ(QDir(fat.Root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted), names);
    for (const QString &name : names)
        EXPECT_EQ(ReadFile(fat.Root() + name), ReadFile(dir.filePath(name))) << name.toStdString();
}

TEST(Files, OrderedCopierStopsAtTheFirstCopyThatCannotLand)
{
    QTemporaryDir dir;
    const QString stick = dir.filePath("stick/");
    ForceDirectories(stick);
    for (const char *name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3", "e.mp3"})
        WriteFile(dir.filePath(name), RandomBytes(64 << 10));
    // c's folder does not exist: its data is written, but it cannot take its name.
    const QStringList targets = {stick + "a.mp3", stick + "b.mp3", stick + "gone/c.mp3", stick + "d.mp3", stick + "e.mp3"};
    QString error;
    {
        OrderedCopier copier(stick + ".staging");
        try {
            for (const QString &target : targets)
                copier.Copy(dir.filePath(QFileInfo(target).fileName()), target);
            copier.Finish();
        } catch (const EOSError &e) {
            error = e.Message();
        }
        EXPECT_THROW(copier.Copy(dir.filePath("e.mp3"), stick + "e.mp3"), EOSError);  // stays stopped
    }
    EXPECT_TRUE(error.contains("gone/c.mp3")) << error.toStdString();
    EXPECT_TRUE(error.contains("No such file or directory")) << error.toStdString();
    EXPECT_EQ(Entries(stick), QStringList({"a.mp3", "b.mp3"}));  // staging folder and temporaries gone
    EXPECT_EQ(ReadFile(stick + "b.mp3"), ReadFile(dir.filePath("b.mp3")));
}

TEST(Files, OrderedCopierClearsTemporaryFilesOfAnEarlierRun)
{
    QTemporaryDir dir;
    const QString staging = dir.filePath(".staging/");
    WriteFile(staging + ".vtr1x2y3z.tmp", "half a track");
    WriteFile(staging + "notes.txt", "not ours");
    WriteFile(dir.filePath("a.mp3"), "track");
    {
        OrderedCopier copier(staging);
        copier.Copy(dir.filePath("a.mp3"), dir.filePath("copy.mp3"));
        copier.Finish();
    }
    EXPECT_EQ(ReadFile(dir.filePath("copy.mp3")), "track");
    EXPECT_EQ(Entries(staging), QStringList{"notes.txt"});  // the folder stays for what is not ours
}

TEST(Files, DeleteFileRaisesAndDeleteTreeSkipsWhatItCannotDelete)
{
    QTemporaryDir dir;
    EXPECT_THROW(DeleteFile(dir.filePath("nothing")), EOSError);
    WriteFile(dir.filePath("one"), "1");
    DeleteFile(dir.filePath("one"));
    EXPECT_FALSE(FileExists(dir.filePath("one")));

    // Read-only files and folders inside the tree go; a link to outside is removed, never followed.
    const QString tree = dir.filePath("tree");
    WriteFile(tree + "/a/b/c.txt", "c");
    WriteFile(tree + "/ro.txt", "r");
    WriteFile(dir.filePath("outside/keep.txt"), "k");
    ::chmod(QFile::encodeName(tree + "/ro.txt"), 0444);
    ::chmod(QFile::encodeName(tree + "/a/b"), 0555);
    ASSERT_EQ(::symlink(QFile::encodeName(dir.filePath("outside")).constData(), QFile::encodeName(tree + "/link").constData()), 0);
    EXPECT_TRUE(DeleteTree(tree + "/"));
    EXPECT_FALSE(DirectoryExists(tree));
    EXPECT_TRUE(FileExists(dir.filePath("outside/keep.txt")));
    EXPECT_TRUE(DeleteTree(dir.filePath("never-was")));
}

TEST(Files, ForceDirectoriesCreatesParentsAndFailsUnderAFile)
{
    QTemporaryDir dir;
    ForceDirectories(dir.filePath("x/y/z/"));
    EXPECT_TRUE(DirectoryExists(dir.filePath("x/y/z")));
    ForceDirectories(dir.filePath("x/y"));  // present: fine
    WriteFile(dir.filePath("file"), "");
    EXPECT_THROW(ForceDirectories(dir.filePath("file/sub")), EOSError);
}

TEST(Files, WalkFollowsFolderLinksOnceAndSkipsWhatItCannotRead)
{
    QTemporaryDir dir;
    const QString root = dir.filePath("lib");
    WriteFile(root + "/A/1.mp3", "");
    WriteFile(root + "/A/B/2.flac", "");
    WriteFile(dir.filePath("other/3.mp3"), "");
    auto link = [](const QString &target, const QString &at) {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0);
    };
    link(dir.filePath("other"), root + "/Linked");   // another disk linked in
    link(root, root + "/A/B/loop");                   // a loop back to the top
    link(dir.filePath("nowhere"), root + "/dangling.mp3");
    link(root + "/A/1.mp3", root + "/alias.mp3");     // a link to a file counts as a file
    QStringList files = ListFilesRecursive(root);
    files.sort();
    EXPECT_EQ(files, QStringList({root + "/A/1.mp3", root + "/A/B/2.flac", root + "/Linked/3.mp3", root + "/alias.mp3"}));
    EXPECT_TRUE(ListFilesRecursive(dir.filePath("missing")).isEmpty());
}

TEST(Files, SmallQueries)
{
    QTemporaryDir dir;
    const DiskSpace space = GetDiskSpace(dir.path());
    EXPECT_GT(space.Total, 0);
    EXPECT_GE(space.Free, 0);
    EXPECT_LE(space.Free, space.Total);
    EXPECT_EQ(GetDiskSpace(dir.filePath("missing")).Total, -1);
    EXPECT_TRUE(FileExists(OwnExecutablePath()));
    EXPECT_FALSE(FileExists(dir.path()));
    EXPECT_TRUE(DirectoryExists(dir.path() + "/"));
    EXPECT_FALSE(DirectoryExists(""));
}

TEST(Files, WriteFileAtomicReplacesWholeAndKeepsPermissions)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("rovatune.ini");
    WriteFile(path, "old");
    ::chmod(QFile::encodeName(path), 0640);
    WriteFileAtomic(path, "new content");
    EXPECT_EQ(ReadFile(path), "new content");
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(path), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Entries(dir.path()), QStringList({"rovatune.ini"}));
}

// fusefat cannot refuse a replacement itself (the no-replace flag is refused): after the first
// rename has found that out, a rename onto an existing name must still fail and change nothing.
TEST(Files, RenameOnAFatStickNeverReplaces)
{
    QTemporaryDir dir;
    vtrtest::FatImage fat(dir.path(), 1024, 12);
    if (!fat.Mounted())
        GTEST_SKIP() << "no FAT stick here: " << fat.Why().toStdString();
    WriteFile(fat.Root() + "one.tmp", "one");
    WriteFile(fat.Root() + "two.tmp", "two");
    RenameNoReplace(fat.Root() + "one.tmp", fat.Root() + "Track.mp3");
    for (const char *taken : {"Track.mp3", "TRACK.MP3"}) {
        try {
            RenameNoReplace(fat.Root() + "two.tmp", fat.Root() + taken);
            ADD_FAILURE() << "replaced " << taken;
        } catch (const EOSError &e) {
            EXPECT_TRUE(e.Message().contains("File exists")) << e.Message().toStdString();
        }
    }
    EXPECT_EQ(Entries(fat.Root()), QStringList({"Track.mp3", "two.tmp"}));
    EXPECT_EQ(ReadFile(fat.Root() + "Track.mp3"), "one");
}

// A source that another program grows or cuts while it is copied gives an error and no file.
// The change is made at the copy's first read, held up by a fanotify permission event.
TEST(Files, CopyOfASourceChangingMidCopyFailsAndLeavesNothing)
{
    for (const bool grow : {true, false}) {
        SCOPED_TRACE(grow ? "grows" : "shrinks");
        QTemporaryDir dir;
        const QString source = dir.filePath("src.mp3");
        WriteFile(source, RandomBytes(1 << 20));
        const int group = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC);
        if (group < 0)
            GTEST_SKIP() << "fanotify permission events need CAP_SYS_ADMIN: " << std::strerror(errno);
        ASSERT_EQ(::fanotify_mark(group, FAN_MARK_ADD, FAN_ACCESS_PERM, AT_FDCWD, QFile::encodeName(source).constData()), 0)
            << std::strerror(errno);
        int stop[2];
        ASSERT_EQ(::pipe2(stop, O_CLOEXEC), 0);
        std::thread other([&] {
            bool changed = false;
            for (;;) {
                pollfd fds[2] = {{group, POLLIN, 0}, {stop[0], POLLIN, 0}};
                if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN))
                    return;
                alignas(fanotify_event_metadata) char buffer[4096];
                ssize_t n = ::read(group, buffer, sizeof buffer);
                for (auto *e = reinterpret_cast<fanotify_event_metadata *>(buffer); n > 0 && FAN_EVENT_OK(e, n);
                     e = FAN_EVENT_NEXT(e, n)) {
                    if (!changed) {
                        changed = true;
                        QFile f(source);
                        f.open(QIODevice::ReadWrite);
                        f.resize(grow ? (2 << 20) : (1 << 19));
                    }
                    fanotify_response allow{e->fd, FAN_ALLOW};
                    ::write(group, &allow, sizeof allow);
                    ::close(e->fd);
                }
            }
        });
        QString error;
        try {
            CopyFileNoOverwrite(source, dir.filePath("copy.mp3"));
        } catch (const EOSError &e) {
            error = e.Message();
        }
        ::write(stop[1], "x", 1);
        other.join();
        ::close(stop[0]);
        ::close(stop[1]);
        ::close(group);
        EXPECT_TRUE(error.contains("copy.mp3")) << error.toStdString();
        EXPECT_EQ(Entries(dir.path()), QStringList{"src.mp3"});
    }
}

// An update of a copy already on the stick: the new bytes replace the old only once they are on
// the medium, on FAT (which cannot replace in one rename) and on a plain folder alike.
TEST(Files, ReplacingCopyLandsTheNewBytesAndLeavesNothingAside)
{
    QTemporaryDir dir;
    vtrtest::FatImage fat(dir.path(), 2048, 12);
    if (!fat.Mounted())
        GTEST_SKIP() << "no FAT stick here: " << fat.Why().toStdString();
    const QString folder = dir.filePath("folder") + "/";
    QDir().mkpath(folder);
    WriteFile(dir.filePath("new.mp3"), RandomBytes(200 << 10));
    for (const QString &root : {fat.Root(), folder}) {
        SCOPED_TRACE(root.toStdString());
        WriteFile(root + "song.mp3", "old take");
        CopyFileReplacing(dir.filePath("new.mp3"), root + "song.mp3");
        EXPECT_EQ(ReadFile(root + "song.mp3"), ReadFile(dir.filePath("new.mp3")));
        EXPECT_EQ(Entries(root), QStringList{"song.mp3"});

        // Through the copier, into a staging folder, in order with a plain copy. (The old take is
        // written anew, never by shortening the file: fusefat cannot shorten a file safely.)
        QFile::remove(root + "song.mp3");
        WriteFile(root + "song.mp3", "old take");
        {
            OrderedCopier copier(root + ".staging");
            copier.Copy(dir.filePath("new.mp3"), root + "song.mp3", /*replace=*/true);
            copier.Copy(dir.filePath("new.mp3"), root + "other.mp3");
            copier.Finish();
        }
        EXPECT_EQ(ReadFile(root + "song.mp3"), ReadFile(dir.filePath("new.mp3")));
        EXPECT_EQ(Entries(root), (QStringList{"other.mp3", "song.mp3"}));

        // A source that cannot be read leaves the old copy as it was.
        QFile::remove(root + "song.mp3");
        WriteFile(root + "song.mp3", "old take");
        EXPECT_THROW(CopyFileReplacing(dir.filePath("missing.mp3"), root + "song.mp3"), EOSError);
        EXPECT_EQ(ReadFile(root + "song.mp3"), "old take");
        QFile::remove(root + "other.mp3");
        QFile::remove(root + "song.mp3");
    }
}
