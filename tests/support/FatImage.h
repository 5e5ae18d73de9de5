#pragma once
// A real FAT file system for tests: an image made by mkfs.vfat, mounted through FUSE (fusefat)
// under a folder of the caller's. Unmounted when destroyed.

#include <QString>
#include <QStringList>

namespace vtrtest {

class FatImage
{
public:
    // fatBits 12, 16 or 32 (0 lets mkfs.vfat choose). FAT32 wants an image of 33 MiB or more.
    FatImage(const QString &folder, int sizeKiB, int fatBits = 0, bool readOnly = false);
    ~FatImage();
    FatImage(const FatImage &) = delete;
    FatImage &operator=(const FatImage &) = delete;

    // True when mounted; otherwise Why() says what refused (for a skip message).
    bool Mounted() const { return FMounted; }
    const QString &Why() const { return FWhy; }
    // Mount point with a trailing '/'.
    QString Root() const { return FMountPoint + '/'; }
    const QString &ImagePath() const { return FImage; }
    void Unmount();
    // Mounts the image again, read-only or writable, at the same place; false when refused.
    bool Remount(bool readOnly);
    // The stick pulled in the middle of work: the FUSE driver killed (what it had not written is
    // lost) and its mount point detached. Remount brings the image back.
    void KillDriver();
    // The names in a folder of the unmounted image in the order of their directory entries, read
    // by an independent reader (fatsort -l); folder is "/" or "/sub/". Empty when fatsort is
    // missing or refused (Why() says).
    QStringList DirectoryOrder(const QString &folder = QStringLiteral("/"));

private:
    QString FImage;
    QString FMountPoint;
    QString FWhy;
    bool FMounted = false;
};

} // namespace vtrtest
