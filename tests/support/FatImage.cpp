#include "support/FatImage.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <csignal>

namespace vtrtest {

FatImage::FatImage(const QString &folder, int sizeKiB, int fatBits, bool readOnly)
    : FImage(folder + "/fat.img"), FMountPoint(folder + "/stick")
{
    if (!HaveProgram("mkfs.vfat") || !HaveProgram("fusefat")) {
        FWhy = "mkfs.vfat or fusefat is not installed";
        return;
    }
    if (!QFile::exists("/dev/fuse")) {
        FWhy = "/dev/fuse is missing: this machine cannot mount FUSE file systems";
        return;
    }
    QDir().mkpath(FMountPoint);
    QStringList mkfs{"-C", FImage, QString::number(sizeKiB)};
    if (fatBits)
        mkfs = QStringList{"-F", QString::number(fatBits)} + mkfs;
    QByteArray out;
    if (RunProgram("mkfs.vfat", mkfs, &out) != 0) {
        FWhy = "mkfs.vfat failed: " + QString::fromLocal8Bit(out);
        return;
    }
    if (RunProgram("fusefat", {"-o", readOnly ? "ro" : "rw+", FImage, FMountPoint}, &out) != 0) {
        FWhy = "fusefat refused the mount: " + QString::fromLocal8Bit(out);
        return;
    }
    FMounted = true;
}

void FatImage::Unmount()
{
    if (!FMounted)
        return;
    // A file still open in the mount makes the first try fail; give it a moment. A writer holds
    // the stick's root open for as long as it writes: then the stick goes as a pulled one does,
    // gone from its mount point at once.
    bool done = false;
    for (int i = 0; i < 5 && !done; ++i) {
        done = RunProgram("fusermount", {"-u", FMountPoint}) == 0 || RunProgram("umount", {FMountPoint}) == 0;
        if (!done)
            QThread::msleep(100);
    }
    if (!done)
        RunProgram("fusermount", {"-u", "-z", FMountPoint});
    FMounted = false;
}

bool FatImage::Remount(bool readOnly)
{
    Unmount();
    QByteArray out;
    if (RunProgram("fusefat", {"-o", readOnly ? "ro" : "rw+", FImage, FMountPoint}, &out) != 0) {
        FWhy = "fusefat refused the mount: " + QString::fromLocal8Bit(out);
        return false;
    }
    FMounted = true;
    return true;
}

void FatImage::KillDriver()
{
    if (!FMounted)
        return;
    // The driver is the fusefat process serving this image.
    const QByteArray image = FImage.toLocal8Bit();
    for (const QString &pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile cmdline("/proc/" + pid + "/cmdline");
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> args = cmdline.readAll().split('\0');
        if (!args.isEmpty() && args.first().endsWith("fusefat") && args.contains(image))
            ::kill(pid.toInt(), SIGKILL);
    }
    RunProgram("fusermount", {"-u", "-z", FMountPoint});
    FMounted = false;
}

QStringList FatImage::DirectoryOrder(const QString &folder)
{
    QByteArray out;
    if (!HaveProgram("fatsort")) {
        FWhy = "fatsort is not installed";
        return {};
    }
    if (RunProgram("env", {"LC_ALL=C.UTF-8", "fatsort", "-l", FImage}, &out) != 0) {
        FWhy = "fatsort failed: " + QString::fromUtf8(out);
        return {};
    }
    // A folder's path on a line of its own, then its entries, then a blank line.
    QStringList names;
    bool inFolder = false;
    for (const QByteArray &raw : out.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (!inFolder) {
            inFolder = line == folder;
            continue;
        }
        if (line.isEmpty())
            break;
        names.append(line);
    }
    return names;
}

FatImage::~FatImage() { Unmount(); }

} // namespace vtrtest
