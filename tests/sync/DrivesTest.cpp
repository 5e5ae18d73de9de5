// USB drives from a fake sysfs tree and mountinfo file; FAT geometry of real mkfs.vfat images;
// sizes in text.
#include "USBDrives.h"

#include "Platform.Drives.h"
#include "SyncTestSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
struct FakeDrives
{
    QTemporaryDir dir;
    platform::DriveSources sources;
    QString usb, fixed;
    FakeDrives(const QString &usbName = "STICK 1")
    {
        usb = dir.path() + "/media/" + usbName + "/";
        fixed = dir.path() + "/data/";
        QDir().mkpath(usb);
        QDir().mkpath(fixed);
        sources.SysRoot = dir.path() + "/sys";
        sources.MountInfo = dir.path() + "/mountinfo";
        WriteFakeDrives(sources.SysRoot, sources.MountInfo, usb, "vfat", "/dev/sdz1", fixed);
    }
};
} // namespace

TEST(SyncUSBDrives, OnlyTheUsbMountIsListedWithItsEscapedName)
{
    FakeDrives f("STICK 1");  // a blank in the mount point is escaped as \040 in mountinfo
    EXPECT_EQ(GetUSBDrives(f.sources), QStringList{f.usb});
    EXPECT_EQ(GetDriveBusType(f.usb, f.sources), platform::BusTypeUsb);
    EXPECT_EQ(GetDriveBusType(f.fixed, f.sources), platform::BusTypeSata);
    EXPECT_EQ(GetDriveBusType(f.dir.path() + "/elsewhere/", f.sources), platform::BusTypeUnknown);
    EXPECT_TRUE(IsUSBDrive(f.usb, f.sources));
    EXPECT_TRUE(IsUSBDrive(f.usb.chopped(1), f.sources));  // without the trailing separator
    EXPECT_FALSE(IsUSBDrive(f.fixed, f.sources));
    EXPECT_FALSE(IsUSBDrive(f.usb + "sub/", f.sources));     // a folder on the stick is not its root
}

TEST(SyncUSBDrives, MissingMountInfoOrSysfsMeansNoDrives)
{
    FakeDrives f;
    platform::DriveSources noMounts = f.sources;
    noMounts.MountInfo = f.dir.path() + "/missing";
    EXPECT_TRUE(GetUSBDrives(noMounts).isEmpty());
    platform::DriveSources noSys = f.sources;
    noSys.SysRoot = f.dir.path() + "/nosys";
    EXPECT_TRUE(GetUSBDrives(noSys).isEmpty());
}

TEST(SyncUSBDrives, BindMountsAndPseudoFileSystemsAreNotDrives)
{
    FakeDrives f;
    QByteArray extra = vtrtest::ReadFile(f.sources.MountInfo);
    extra += "91 30 8:161 /music " + (f.dir.path() + "/bind").toUtf8() + " rw - vfat /dev/sdz1 rw\n";
    // Damaged lines are skipped.
    extra += "garbage\n1 2 3\n92 30 8:161 / /x rw - vfat\n93 30 8:161 / /y rw shared:1 vfat /dev/sdz1 rw\n\n";
    vtrtest::WriteFile(f.sources.MountInfo, extra);
    EXPECT_EQ(GetUSBDrives(f.sources), QStringList{f.usb});
    const QList<platform::MountEntry> mounts = platform::MountedBlockDevices(f.sources);
    ASSERT_EQ(mounts.size(), 2);  // /proc and the tmpfs are not block devices
}

// A system started from a USB disk: its own mounts are not sticks to wipe.
TEST(SyncUSBDrives, SystemMountsOfUsbDiskAreNotOffered)
{
    FakeDrives f;
    QByteArray extra = vtrtest::ReadFile(f.sources.MountInfo);
    for (const char *point : {"/", "/boot/efi", "/home", "/var"})
        extra += QByteArray("95 1 8:161 / ") + point + " rw - ext4 /dev/sdz1 rw\n";
    vtrtest::WriteFile(f.sources.MountInfo, extra);
    EXPECT_EQ(GetUSBDrives(f.sources), QStringList{f.usb});
    EXPECT_EQ(GetDriveBusType("/", f.sources), platform::BusTypeUsb);  // still a USB disk
    EXPECT_FALSE(IsUSBDrive("/", f.sources));
}

TEST(SyncUSBDrives, BusTypeOfSysPaths)
{
    struct Case { const char *path; unsigned char bus; };
    const Case cases[] = {
        {"/sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb/sdb1", platform::BusTypeUsb},
        {"/sys/devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/block/sda/sda1", platform::BusTypeSata},
        {"/sys/devices/pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0/nvme0n1/nvme0n1p2", platform::BusTypeNvme},
        {"/sys/devices/pci0000:00/0000:00:1e.6/mmc_host/mmc0/mmc0:aaaa/block/mmcblk0/mmcblk0p1", platform::BusTypeSd},
        {"/sys/devices/pci0000:00/0000:00:04.0/virtio1/block/vda/vda1", platform::BusTypeVirtual},
        {"", platform::BusTypeUnknown},
    };
    for (const Case &c : cases)
        EXPECT_EQ(platform::BusTypeOfSysPath(c.path), c.bus) << c.path;
}

TEST(SyncSizeInString, Table)
{
    QLocale::setDefault(QLocale::c());
    struct Case { qint64 size; int from; int decimals; QString text; };
    const QList<Case> cases = {
        {1023, 0, 2, "1023.00 B"},
        {1024, 0, 2, "1.00 KB"},
        {5LL << 30, 0, 2, "5.00 GB"},
        {16008609792LL, 0, 2, "14.91 GB"},
        {2000000000000LL, 0, 2, "1862.65 GB"},  // GB is the largest unit from bytes
        {-2048, 0, 1, "-2.0 KB"},
        {3, 3, 0, "3 GB"},
        {2048, 4, 2, "2.00 PB"},                // capped at PB
    };
    for (const Case &c : cases)
        EXPECT_EQ(SizeInString(c.size, c.from, c.decimals), c.text) << c.size;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(SizeInString(1536, 0, 2), "1,50 KB");
    QLocale::setDefault(QLocale::c());
}

TEST(SyncDiskSpace, RealFolderAndMissingOne)
{
    QTemporaryDir dir;
    qint64 freeBytes = -1, total = -1, totalFree = -1;
    GetDiskSpace(dir.path(), freeBytes, total, totalFree);
    EXPECT_GT(total, 0);
    EXPECT_GE(totalFree, freeBytes);
    EXPECT_ANY_THROW(GetDiskSpace(dir.path() + "/missing", freeBytes, total, totalFree));
}

// The geometry read from images made by mkfs.vfat itself.
TEST(SyncFatGeometry, RealImages)
{
    if (!vtrtest::HaveProgram("mkfs.vfat"))
        GTEST_SKIP() << "mkfs.vfat is not installed";
    struct Case { int fatBits; int sizeKiB; int rootEntries; };
    const Case cases[] = {{12, 1024, 512}, {16, 16384, 512}, {32, 40 * 1024, 0}};
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString image = dir.path() + "/fat.img";
        ASSERT_EQ(vtrtest::RunProgram("mkfs.vfat", {"-F", QString::number(c.fatBits), "-C", image, QString::number(c.sizeKiB)}), 0);
        const platform::FatGeometry g = platform::ReadFatGeometry(image);
        ASSERT_TRUE(g.Valid) << c.fatBits;
        EXPECT_EQ(g.FatBits, c.fatBits);
        EXPECT_EQ(g.RootEntries, c.rootEntries);
        EXPECT_GT(g.ClusterBytes, 0);
        EXPECT_LE(g.Clusters * g.ClusterBytes, qint64(c.sizeKiB) * 1024);
        // A fresh volume is empty but for the FAT32 root folder's one cluster.
        EXPECT_EQ(g.FreeClusters, g.Clusters - (c.fatBits == 32 ? 1 : 0)) << c.fatBits;
    }
    QTemporaryDir dir;
    // Damaged boot sectors of a real image: no geometry, and no reading past what is there.
    const QString good = dir.path() + "/good.img";
    ASSERT_EQ(vtrtest::RunProgram("mkfs.vfat", {"-F", "16", "-C", good, "16384"}), 0);
    const QByteArray image = vtrtest::ReadFile(good).left(64 * 1024);
    struct Damage { int offset; QByteArray bytes; };
    const QList<Damage> damages = {
        {11, QByteArray("\x00\x00", 2)},  // bytes per sector 0
        {11, QByteArray("\x00\x03", 2)},  // 768 bytes per sector
        {13, QByteArray("\x00", 1)},       // no sectors per cluster
        {13, QByteArray("\x03", 1)},       // not a power of two
        {16, QByteArray("\x00", 1)},       // no FAT
        {22, QByteArray("\x00\x00", 2)},  // no FAT size (FAT32 field 0 too)
        {19, QByteArray("\x01\x00", 2)},  // fewer sectors than the FATs take
        {22, QByteArray("\xff\xff", 2)},  // a FAT larger than the file
        {510, QByteArray("\x00\x00", 2)}, // no boot signature
    };
    for (const Damage &d : damages) {
        QByteArray bad = image;
        bad.replace(d.offset, d.bytes.size(), d.bytes);
        vtrtest::WriteFile(dir.path() + "/bad.img", bad);
        EXPECT_FALSE(platform::ReadFatGeometry(dir.path() + "/bad.img").Valid) << "offset " << d.offset;
    }
    vtrtest::WriteFile(dir.path() + "/not-fat", QByteArray(4096, 'x'));
    EXPECT_FALSE(platform::ReadFatGeometry(dir.path() + "/not-fat").Valid);
    EXPECT_FALSE(platform::ReadFatGeometry(dir.path() + "/missing").Valid);
}

// A mounted FAT stick: the geometry comes from the mount's source, the space shrinks as files land.
TEST(SyncFatGeometry, MountedStickReportsSpaceAndType)
{
    QTemporaryDir dir;
    TStick stick(dir.path(), TStickKind::Fat, 16384, 16);
    if (!stick.Ready())
        GTEST_SKIP() << stick.Why().toStdString();
    platform::VolumeInfo before = platform::QueryVolume(stick.Root(), stick.Sources());
    EXPECT_EQ(before.FatBits, 16);
    EXPECT_EQ(before.RootEntries, 512);
    EXPECT_EQ(before.MaxFileBytes, 0xFFFFFFFFLL);
    ASSERT_GT(before.ClusterBytes, 0);
    ASSERT_GT(before.FreeBytes, 0);
    MakeFile(stick.Root() + "a.bin", QByteArray(int(before.ClusterBytes) * 3 + 1, 'a'));
    platform::VolumeInfo after = platform::QueryVolume(stick.Root(), stick.Sources());
    EXPECT_EQ(before.FreeBytes - after.FreeBytes, before.ClusterBytes * 4);
}
