/*
 * Finds the mounted drives that sit on a USB bus and formats byte counts for display. The drive
 * list comes from platform::MountedBlockDevices over the given sources. A mount is kept when the
 * bus of its system path is USB and it is not one of the running system's own mounts. IsUSBDrive
 * turns a path into the same trailing-'/' form and looks it up in that list. Disk space and bus
 * queries pass straight through to the platform layer.
 */
#include "USBDrives.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cmath>

unsigned char GetDriveBusType(const QString &root, const platform::DriveSources &sources)
{
    platform::MountEntry m;
    // A root with no mount entry gets BusTypeUnknown without asking for the bus of any path.
    if (!platform::FindMount(sources, root, m))
        return platform::BusTypeUnknown;
    return platform::BusTypeOfSysPath(m.SysPath);
}

namespace {
// A system started from a USB disk mounts its own file systems from USB too; offering those as a
// stick would offer to wipe the running system.
bool IsSystemMount(const QString &mountPoint)
{
    static const QStringList system = {"/", "/boot/", "/efi/", "/usr/", "/var/", "/etc/", "/opt/", "/srv/",
                                       "/home/", "/tmp/", "/root/"};
    // List entries are compared whole, trailing '/' included, so "/home/" matches but
    // "/home/music/" does not; anything under "/boot/", such as "/boot/efi/", is caught by the
    // prefix test.
    return system.contains(mountPoint) || mountPoint.startsWith(QLatin1String("/boot/"));
}
} // namespace

QStringList GetUSBDriveLetters(const platform::DriveSources &sources)
{
    QStringList roots;
    for (const platform::MountEntry &m : platform::MountedBlockDevices(sources))
        if (platform::BusTypeOfSysPath(m.SysPath) == platform::BusTypeUsb && !IsSystemMount(m.MountPoint)
            && !roots.contains(m.MountPoint))
            roots.append(m.MountPoint);
    std::sort(roots.begin(), roots.end());
    return roots;
}

QStringList GetUSBDrives(const platform::DriveSources &sources)
{
    return GetUSBDriveLetters(sources);
}

bool IsUSBDrive(const QString &path, const platform::DriveSources &sources)
{
    QString canonical = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so the cleaned path is used
    // instead; cleanPath drops a trailing '/', which the next step puts back. Both "/media/stick"
    // and "/media/stick/" become "/media/stick/".
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(path);
    if (!canonical.endsWith('/'))
        canonical += '/';
    return GetUSBDrives(sources).contains(canonical);
}

void GetDiskSpace(const QString &root, qint64 &freeAvailable, qint64 &totalSize, qint64 &totalFree)
{
    platform::VolumeSpace(root, freeAvailable, totalSize, totalFree);
}

QString SizeInString(qint64 size, int from, int decimals)
{
    static const char *const kUnits[] = {"B", "KB", "MB", "GB", "TB", "PB"};
    const double a = std::fabs(double(size));
    // The step counts how many 1024-fold thresholds the magnitude passes, at most three. With from
    // 0, 5368709120 gives step 3 and 5368709120 / 1024^3 = "5.00 GB"; with from 1, 2048 gives step
    // 1 and "2.00 MB".
    const int step = a < 1024.0 ? 0 : a < 1048576.0 ? 1 : a < 1073741824.0 ? 2 : 3;
    // The clamp keeps the index inside kUnits. The division then uses the clamped unit, so a value
    // is never scaled past PB.
    const int unit = std::clamp(from + step, 0, 5);
    const double value = double(size) / std::pow(1024.0, unit - from);
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals) + QLatin1Char(' ') + QLatin1String(kUnits[unit]);
}
