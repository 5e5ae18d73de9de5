#include "support/FatImage.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QThread>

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

FatImage::~FatImage() { Unmount(); }

} // namespace vtrtest
