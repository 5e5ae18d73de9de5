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
#include <sys/stat.h>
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
