#pragma once
// Mounted volumes and their storage bus. A "drive" is the mount point of a mounted block device,
// with a trailing '/'. The sysfs root and the mountinfo file are parameters so that tests can
// describe a USB stick with a small fake tree.

#include <QList>
#include <QString>

namespace platform {

struct DriveSources
{
    QString SysRoot = QStringLiteral("/sys");
    QString MountInfo = QStringLiteral("/proc/self/mountinfo");
    // The defaults, overridden by VTR_SYSFS_ROOT and VTR_MOUNTINFO when those are set.
    static DriveSources FromEnvironment();
};

struct MountEntry
{
    int Major = 0;
    int Minor = 0;
    QString MountPoint;  // ends with '/'
    QString FsType;      // e.g. "vfat", "exfat", "fuse.fusefat"
    QString Source;      // e.g. "/dev/sdb1"
    QString SysPath;     // resolved sysfs path of the block device; empty when unknown
};

// Storage bus values of the drive query; only these are told apart.
enum : unsigned char {
    BusTypeUnknown = 0,
    BusTypeScsi = 1,
    BusTypeAta = 3,
    BusTypeUsb = 7,
    BusTypeSata = 11,
    BusTypeSd = 12,
    BusTypeMmc = 13,
    BusTypeVirtual = 14,
    BusTypeNvme = 17,
};

// Mounts of block devices (those sysfs knows as a block device), whole-volume mounts only, in
// mountinfo order. A missing or unreadable mountinfo file gives an empty list.
QList<MountEntry> MountedBlockDevices(const DriveSources &sources);
// The mount whose mount point is root (trailing '/' optional); false when none.
bool FindMount(const DriveSources &sources, const QString &root, MountEntry &entry);
// Bus of a resolved sysfs device path: a USB bus node on the way up means USB.
unsigned char BusTypeOfSysPath(const QString &sysPath);

// What a transfer needs to know about the volume holding a folder. Values are -1 / 0 when unknown.
struct VolumeInfo
{
    QString FsType;
    qint64 FreeBytes = -1;    // available to this user
    qint64 TotalBytes = -1;
    qint64 TotalFree = -1;
    qint64 ClusterBytes = -1; // allocation unit
    int FatBits = 0;          // 12, 16 or 32 on FAT; 0 otherwise or unknown
    bool ExFat = false;
    int RootEntries = 0;      // fixed root folder size on FAT12/16 (usually 512)
    qint64 MaxFileBytes = -1; // largest file the file system holds; -1 for no known limit
};
// Reads the mount table entry, statvfs and, when the mount source is readable (an image file or
// a block device this user may read), the FAT boot sector. Never throws.
VolumeInfo QueryVolume(const QString &root, const DriveSources &sources);

// FAT geometry from a boot sector and its first FAT, read from an image file or device.
struct FatGeometry
{
    bool Valid = false;
    int FatBits = 0;
    qint64 ClusterBytes = 0;
    qint64 Clusters = 0;
    qint64 FreeClusters = 0;
    int RootEntries = 0;
};
FatGeometry ReadFatGeometry(const QString &deviceOrImage);

// True when one folder lies inside the other, or both are one. Compared by their real paths
// (links resolved) and by where each lies inside its own file system, read from the system's mount
// table: a bind mount or a link cannot hide that a library lies on a stick or holds its mount point.
// mountInfo is the system's table, never a test's description of USB drives.
bool FoldersOverlap(const QString &a, const QString &b, const QString &mountInfo = QStringLiteral("/proc/self/mountinfo"));

// Space of the volume holding path; throws EOSError with the system's text.
void VolumeSpace(const QString &path, qint64 &freeAvailable, qint64 &totalSize, qint64 &totalFree);

} // namespace platform
