/*
 * Implements the file-system fixtures with POSIX calls, so names pass as raw bytes through
 * platform::NativeName and NameFromNative. Failures are recorded as gtest expectations rather than
 * returned. ScopedMount runs mount and umount as child programs.
 */
#include "FileSystemSupport.h"

#include "Platform.FileNames.h"
#include "TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vtrtest {

QString MakeRawFile(const QString &folder, const QByteArray &name, const QByteArray &data)
{
    QDir().mkpath(folder);
    QByteArray path = platform::NativeName(folder);
    if (!path.endsWith('/'))
        path += '/';
    path += name;
    // The byte path goes straight to open, so a name that is invalid in the local encoding still
    // reaches the file system unchanged.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0) << path.toStdString();
    if (fd >= 0) {
        EXPECT_EQ(::write(fd, data.constData(), size_t(data.size())), data.size());
        ::close(fd);
    }
    return platform::NameFromNative(path);
}

bool PathExists(const QString &path)
{
    struct stat st;
    // lstat does not follow links, so a dangling link still counts as present.
    return ::lstat(platform::NativeName(path).constData(), &st) == 0;
}

void MakeLink(const QString &target, const QString &link)
{
    EXPECT_EQ(::symlink(platform::NativeName(target).constData(), platform::NativeName(link).constData()), 0)
        << link.toStdString();
}

ScopedMount::ScopedMount(const QString &point, const QStringList &args) : Point(point)
{
    QDir().mkpath(point);
    // The mount point comes last on the command line, and Ok decides whether the destructor
    // unmounts.
    Ok = RunProgram("mount", args + QStringList{point}) == 0;
}

ScopedMount::~ScopedMount()
{
    if (Ok)
        RunProgram("umount", {Point});
}

} // namespace vtrtest
