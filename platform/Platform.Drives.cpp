/*
 * Reads the kernel's mount table and sysfs, whose locations DriveSources holds and environment
 * variables can override, to describe volumes. MountedBlockDevices keeps whole-volume mounts that
 * resolve to a block device in sysfs; FindMount picks the one over a folder; BusTypeOfSysPath
 * classifies a device by the parts of its sysfs path. QueryVolume combines statvfs figures with
 * the mount's file system type and, when the source can be read, the FAT boot sector and
 * allocation table that ReadFatGeometry parses. FoldersOverlap compares two folders as given, with
 * links resolved, and as paths inside the same file system, so bind mounts of one folder are
 * caught.
 */
#include "Platform.Drives.h"
#include "Platform.FileNames.h"

#include "Platform.Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/statvfs.h>

namespace platform {

namespace {

// mountinfo escapes blanks, tabs, newlines and backslashes as three octal digits.
QByteArray UnescapeBytes(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        // An escape needs three more bytes after the backslash: "My\040Disk" becomes "My Disk". A
        // value of 256 or more, such as "\777", is not a byte and stays as literal text.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int v = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok && v < 256) {
                out.append(char(v));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return out;
}

QString Unescape(const QByteArray &field)
{
    return NameFromNative(UnescapeBytes(field));
}

QString WithSlash(QString path)
{
    if (!path.endsWith('/'))
        path += '/';
    return path;
}

QString ResolvedSysPath(const DriveSources &sources, int major, int minor, const QString &source)
{
    // The sysfs entry named by the device number is tried first; its canonical path is the
    // device's full sysfs path.
    const QString byNumber = sources.SysRoot + QStringLiteral("/dev/block/%1:%2").arg(major).arg(minor);
    QString resolved = QFileInfo(byNumber).canonicalFilePath();
    if (!resolved.isEmpty())
        return resolved;
    // Fallback by device name under class/block, following /dev/disk/by-label and similar links to
    // the real node first. An empty result means no block device entry was found.
    if (source.startsWith(QLatin1String("/dev/"))) {
        QString name = QFileInfo(source).canonicalFilePath();  // /dev/disk/by-label/... links
        name = QFileInfo(name.isEmpty() ? source : name).fileName();
        resolved = QFileInfo(sources.SysRoot + "/class/block/" + name).canonicalFilePath();
    }
    return resolved;
}

qint64 ReadLE(const QByteArray &b, int offset, int bytes)
{
    // Little-endian: bytes are taken from the highest to the lowest, so 00 02 at the offset gives
    // 0x0200, 512.
    qint64 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | quint8(b[offset + i]);
    return v;
}

bool IsFatType(const QString &fsType)
{
    return fsType == QLatin1String("vfat") || fsType == QLatin1String("msdos") || fsType == QLatin1String("fat")
        || fsType == QLatin1String("fuse.fusefat");
}

} // namespace

DriveSources DriveSources::FromEnvironment()
{
    DriveSources s;
    if (qEnvironmentVariableIsSet("VTR_SYSFS_ROOT"))
        s.SysRoot = qEnvironmentVariable("VTR_SYSFS_ROOT");
    if (qEnvironmentVariableIsSet("VTR_MOUNTINFO"))
        s.MountInfo = qEnvironmentVariable("VTR_MOUNTINFO");
    return s;
}

QList<MountEntry> MountedBlockDevices(const DriveSources &sources)
{
    QList<MountEntry> result;
    QFile f(sources.MountInfo);
    if (!f.open(QIODevice::ReadOnly))
        return result;
    // /proc files report size 0: read until the end rather than by size.
    const QByteArray all = f.readAll();
    for (const QByteArray &line : all.split('\n')) {
        // simplified() collapses repeated blanks so the fields split cleanly. At least six fixed
        // fields precede the optional ones, so the dash separator cannot sit before index 6, and
        // two fields must follow it for type and source.
        const QList<QByteArray> fields = line.simplified().split(' ');
        // id parent major:minor root mountpoint options [optional...] - fstype source superoptions
        const int dash = fields.indexOf("-");
        if (dash < 6 || dash + 2 >= fields.size())
            continue;
        if (fields[3] != "/")
            continue;  // a bind mount of a subfolder, not a whole volume
        const QList<QByteArray> mm = fields[2].split(':');
        if (mm.size() != 2)
            continue;
        MountEntry e;
        e.Major = mm[0].toInt();
        e.Minor = mm[1].toInt();
        // Mount points get a trailing slash so FindMount can compare them with a folder given with
        // or without one.
        e.MountPoint = WithSlash(Unescape(fields[4]));
        e.FsType = Unescape(fields[dash + 1]);
        e.Source = Unescape(fields[dash + 2]);
        e.SysPath = ResolvedSysPath(sources, e.Major, e.Minor, e.Source);
        if (e.SysPath.isEmpty())
            continue;  // not a block device
        result.append(e);
    }
    return result;
}

bool FindMount(const DriveSources &sources, const QString &root, MountEntry &entry)
{
    // Mount points in mountinfo are real paths: resolve links in the one asked about.
    const QString real = QFileInfo(root).canonicalFilePath();
    // canonicalFilePath is empty when the folder does not exist; the cleaned path as given is
    // compared then.
    const QString want = WithSlash(real.isEmpty() ? QDir::cleanPath(root) : real);
    const QList<MountEntry> mounts = MountedBlockDevices(sources);
    // The last mount over a point is the one that shows.
    for (auto it = mounts.crbegin(); it != mounts.crend(); ++it) {
        if (it->MountPoint == want) {
            entry = *it;
            return true;
        }
    }
    return false;
}

// USB is searched over the whole path before any other kind, so a path with a usbN part is USB
// whatever else it holds. The next kinds are matched by the first part in path order that fits,
// and host or target parts count as SCSI only when nothing else matched:
// ".../usb1/1-1/.../host6/target6:0:0/..." gives USB.
unsigned char BusTypeOfSysPath(const QString &sysPath)
{
    if (sysPath.isEmpty())
        return BusTypeUnknown;
    static const QRegularExpression usbBus(QStringLiteral("^usb\\d+$"));
    static const QRegularExpression ataPort(QStringLiteral("^ata\\d+$"));
    const QStringList parts = sysPath.split('/', Qt::SkipEmptyParts);
    for (const QString &p : parts)
        if (usbBus.match(p).hasMatch())
            return BusTypeUsb;
    for (const QString &p : parts) {
        if (p.startsWith(QLatin1String("nvme")))
            return BusTypeNvme;
        if (p.startsWith(QLatin1String("mmc_host")) || p.startsWith(QLatin1String("mmc")))
            return BusTypeSd;
        if (ataPort.match(p).hasMatch())
            return BusTypeSata;
        if (p.startsWith(QLatin1String("virtio")))
            return BusTypeVirtual;
    }
    for (const QString &p : parts)
        if (p.startsWith(QLatin1String("host")) || p.startsWith(QLatin1String("target")))
            return BusTypeScsi;
    return BusTypeUnknown;
}

FatGeometry ReadFatGeometry(const QString &deviceOrImage)
{
    FatGeometry g;
    QFile f(deviceOrImage);
    if (!f.open(QIODevice::ReadOnly))
        return g;
    const QByteArray boot = f.read(512);
    // A boot sector must be a full 512 bytes ending in the 0x55 0xAA signature.
    if (boot.size() < 512 || quint8(boot[510]) != 0x55 || quint8(boot[511]) != 0xAA)
        return g;
    // BIOS parameter block: offsets of the FAT boot sector.
    const qint64 bytesPerSector = ReadLE(boot, 11, 2);
    const qint64 sectorsPerCluster = quint8(boot[13]);
    const qint64 reserved = ReadLE(boot, 14, 2);
    const qint64 fats = quint8(boot[16]);
    const qint64 rootEntries = ReadLE(boot, 17, 2);
    // The 16-bit sector count is used when non-zero, else the 32-bit one at offset 32; the FAT
    // size likewise falls back to its 32-bit field.
    const qint64 totalSectors = ReadLE(boot, 19, 2) ? ReadLE(boot, 19, 2) : ReadLE(boot, 32, 4);
    const qint64 fat16Size = ReadLE(boot, 22, 2);
    const qint64 fatSize = fat16Size ? fat16Size : ReadLE(boot, 36, 4);
    const bool sizeOk = bytesPerSector == 512 || bytesPerSector == 1024 || bytesPerSector == 2048 || bytesPerSector == 4096;
    // Sectors per cluster must be a non-zero power of two; n & (n - 1) is zero only for powers of
    // two.
    if (!sizeOk || sectorsPerCluster == 0 || (sectorsPerCluster & (sectorsPerCluster - 1)) != 0 || fats == 0
        || fatSize == 0 || reserved == 0)
        return g;
    // Root folder entries are 32 bytes each, rounded up to whole sectors: 512 entries on 512-byte
    // sectors take 32 sectors.
    const qint64 rootSectors = (rootEntries * 32 + bytesPerSector - 1) / bytesPerSector;
    const qint64 dataSectors = totalSectors - (reserved + fats * fatSize + rootSectors);
    if (dataSectors <= 0)
        return g;
    g.Clusters = dataSectors / sectorsPerCluster;
    g.ClusterBytes = bytesPerSector * sectorsPerCluster;
    // A FAT32 volume has no 16-bit FAT size; FAT12 and FAT16 differ by cluster count.
    g.FatBits = fat16Size == 0 ? 32 : (g.Clusters < 4085 ? 12 : 16);
    g.RootEntries = g.FatBits == 32 ? 0 : int(rootEntries);

    const qint64 fatBytes = fatSize * bytesPerSector;
    // A FAT larger than 256 MiB is not read; the geometry is then returned with Valid still false.
    if (fatBytes > (qint64(1) << 28) || !f.seek(reserved * bytesPerSector))
        return g;
    const QByteArray fat = f.read(fatBytes);
    qint64 freeClusters = 0;
    // Cluster numbers start at 2, so entries 2 to Clusters + 1 are counted. A FAT shorter than
    // that returns with Valid false.
    for (qint64 n = 2; n < g.Clusters + 2; ++n) {
        qint64 v;
        if (g.FatBits == 32) {
            if ((n + 1) * 4 > fat.size())
                return g;
            v = ReadLE(fat, int(n * 4), 4) & 0x0FFFFFFF;
        } else if (g.FatBits == 16) {
            if ((n + 1) * 2 > fat.size())
                return g;
            v = ReadLE(fat, int(n * 2), 2);
        } else {
            // Twelve-bit entries pack two into three bytes: entry 2 is the low 12 bits of the pair
            // at byte 3, entry 3 the high 12 bits of the pair at byte 4.
            const qint64 off = n * 3 / 2;
            if (off + 2 > fat.size())
                return g;
            const qint64 pair = ReadLE(fat, int(off), 2);
            v = (n & 1) ? (pair >> 4) : (pair & 0xFFF);
        }
        if (v == 0)
            ++freeClusters;
    }
    g.FreeClusters = freeClusters;
    g.Valid = true;
    return g;
}

VolumeInfo QueryVolume(const QString &root, const DriveSources &sources)
{
    VolumeInfo v;
    struct statvfs st;
    // Figures are stored only when statvfs succeeds and reports blocks; otherwise the fields keep
    // their defaults.
    if (::statvfs(NativeName(root).constData(), &st) == 0 && st.f_blocks > 0) {
        v.FreeBytes = qint64(st.f_bavail) * qint64(st.f_frsize);
        v.TotalBytes = qint64(st.f_blocks) * qint64(st.f_frsize);
        v.TotalFree = qint64(st.f_bfree) * qint64(st.f_frsize);
        v.ClusterBytes = qint64(st.f_bsize);
    }
    MountEntry m;
    if (FindMount(sources, root, m))
        v.FsType = m.FsType;

    FatGeometry g;
    if (!m.Source.isEmpty()) {
        struct stat sst;
        const QByteArray src = NativeName(m.Source);
        // Only a regular file (a disk image) or a block device is opened for its boot sector.
        if (::stat(src.constData(), &sst) == 0 && (S_ISREG(sst.st_mode) || S_ISBLK(sst.st_mode)))
            g = ReadFatGeometry(m.Source);
    }
    if (g.Valid) {
        v.FatBits = g.FatBits;
        v.RootEntries = g.RootEntries;
        v.ClusterBytes = g.ClusterBytes;
        // Some FUSE file systems report no block counts; the FAT itself knows.
        if (v.TotalBytes < 0) {
            v.TotalBytes = g.Clusters * g.ClusterBytes;
            v.FreeBytes = v.TotalFree = g.FreeClusters * g.ClusterBytes;
        }
    } else if (IsFatType(v.FsType) && v.TotalBytes > 0 && v.ClusterBytes > 0) {
        const qint64 clusters = v.TotalBytes / v.ClusterBytes;
        v.FatBits = clusters < 4085 ? 12 : clusters < 65525 ? 16 : 32;
        v.RootEntries = v.FatBits == 32 ? 0 : 512;
    } else if (IsFatType(v.FsType)) {
        v.FatBits = 32;  // the common stick; the root-folder limit of FAT12/16 is not checked
    }
    if (v.FsType == QLatin1String("exfat") || v.FsType == QLatin1String("fuse.exfat"))
        v.ExFat = true;
    // Any FAT volume, of any width, caps a single file at 0xFFFFFFFF bytes; exFAT keeps FatBits 0
    // unless the boot sector parse succeeded.
    if (v.FatBits)
        v.MaxFileBytes = qint64(0xFFFFFFFF);
    return v;
}

namespace {

// One line of the mount table as it is, bind mounts of subfolders included.
struct RawMount
{
    dev_t Device;
    QByteArray Root;        // the folder of its file system that is mounted
    QByteArray MountPoint;
};

QList<RawMount> RawMounts(const QString &mountInfo)
{
    QList<RawMount> result;
    QFile f(mountInfo);
    if (!f.open(QIODevice::ReadOnly))
        return result;
    // Fields are split on single blanks without collapsing, and bind mounts of subfolders are
    // kept, since PlaceOf needs every mount's root.
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5)
            continue;
        const QList<QByteArray> mm = fields[2].split(':');
        if (mm.size() != 2)
            continue;
        result.append({makedev(mm[0].toUInt(), mm[1].toUInt()), UnescapeBytes(fields[3]), UnescapeBytes(fields[4])});
    }
    return result;
}

// inner is outer or lies below it.
bool Contains(const QByteArray &outer, const QByteArray &inner)
{
    if (outer == "/" || outer == inner)
        return true;
    // The boundary check keeps /mnt/a from containing /mnt/ab.
    return inner.size() > outer.size() && inner.startsWith(outer) && inner[outer.size()] == '/';
}

QByteArray WithoutSlash(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

struct Place
{
    QByteArray Real;        // links resolved; the cleaned path as given when it does not resolve
    bool InFileSystem = false;
    dev_t Device = 0;
    QByteArray FsPath;      // the path inside its file system
};

Place PlaceOf(const QString &folder, const QList<RawMount> &mounts)
{
    Place p;
    const QByteArray native = NativeName(folder);
    if (char *real = ::realpath(native.constData(), nullptr)) {
        p.Real = real;
        ::free(real);
    } else {
        p.Real = WithoutSlash(NativeName(QDir::cleanPath(folder)));
    }
    struct stat st;
    if (::stat(p.Real.constData(), &st) != 0)
        return p;
    // The mount that shows this path: the longest mount point above it, the last of equals.
    const RawMount *best = nullptr;
    for (const RawMount &m : mounts)
        if (m.Device == st.st_dev && Contains(WithoutSlash(m.MountPoint), p.Real)
            && (!best || m.MountPoint.size() >= best->MountPoint.size()))
            best = &m;
    if (!best)
        return p;
    const QByteArray mountPoint = WithoutSlash(best->MountPoint);
    const QByteArray below = mountPoint == "/" ? p.Real : p.Real.mid(mountPoint.size());
    // Mount root plus the rest of the path: root /data mounted at /mnt/x makes /mnt/x/music into
    // /data/music. A root of "/" gives "//music", which the next step shortens to "/music".
    p.FsPath = WithoutSlash(WithoutSlash(best->Root) + below);
    if (p.FsPath.startsWith("//"))
        p.FsPath.remove(0, 1);
    if (p.FsPath.isEmpty())
        p.FsPath = "/";
    p.Device = st.st_dev;
    p.InFileSystem = true;
    return p;
}

} // namespace

bool FoldersOverlap(const QString &a, const QString &b, const QString &mountInfo)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QByteArray givenA = WithoutSlash(NativeName(QDir::cleanPath(a)));
    const QByteArray givenB = WithoutSlash(NativeName(QDir::cleanPath(b)));
    // The paths as given are compared first, so nested folders are caught even when neither
    // exists.
    if (Contains(givenA, givenB) || Contains(givenB, givenA))
        return true;
    const QList<RawMount> mounts = RawMounts(mountInfo);
    const Place pa = PlaceOf(a, mounts);
    const Place pb = PlaceOf(b, mounts);
    if (Contains(pa.Real, pb.Real) || Contains(pb.Real, pa.Real))
        return true;
    // The same device with nested paths inside it: /mnt/x as a bind mount of /srv/data overlaps
    // /srv/data/music.
    return pa.InFileSystem && pb.InFileSystem && pa.Device == pb.Device
        && (Contains(pa.FsPath, pb.FsPath) || Contains(pb.FsPath, pa.FsPath));
}

void VolumeSpace(const QString &path, qint64 &freeAvailable, qint64 &totalSize, qint64 &totalFree)
{
    struct statvfs st;
    // Unlike QueryVolume, a failed query throws, carrying errno.
    if (::statvfs(NativeName(path).constData(), &st) != 0) {
        const int err = errno;
        throw EOSError(QStringLiteral("Cannot query the space of %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(err))), err);
    }
    freeAvailable = qint64(st.f_bavail) * qint64(st.f_frsize);
    totalSize = qint64(st.f_blocks) * qint64(st.f_frsize);
    totalFree = qint64(st.f_bfree) * qint64(st.f_frsize);
}

} // namespace platform
