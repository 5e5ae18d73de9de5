/*
 * Implements the scripted window and the test stick. TScriptedUI records calls as event strings,
 * hands out queued answers front first, and raises its cancel flag in ProcessMessages once the
 * progress text starts with CancelAt; hooks let a test act at those moments, e.g. unplug the stick
 * mid copy. TStick builds a FUSE FAT image, a folder (optionally its own tmpfs) or a lying FUSE
 * stick, then writes a fake sysfs tree and mountinfo announcing it as USB; Ready() and Why()
 * report the outcome. FFolderMounts counts mounts stacked on a folder root so Unplug, SetReadOnly
 * and the destructor undo exactly those.
 */
#include "SyncTestSupport.h"

#include "support/FatImage.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

void TScriptedUI::QuickMessage(const QString &title, const QString &text)
{
    Events.append("message:" + title + "|" + text);
    Messages.append(title + "|" + text);
}

bool TScriptedUI::QuickQuestion(const QString &title, const QString &text)
{
    Events.append("question:" + title);
    // An empty queue answers No, so an unscripted question declines.
    return QuestionAnswers.isEmpty() ? false : QuestionAnswers.takeFirst();
}

bool TScriptedUI::QuickRiskyQuestion(const QString &title, const QString &text)
{
    Events.append("risky-question:" + title);
    RiskyQuestions.append(title + "|" + text);
    // Shares one answer queue with QuickQuestion, so answers are used in the order both kinds of
    // question are asked.
    return QuestionAnswers.isEmpty() ? false : QuestionAnswers.takeFirst();
}

int TScriptedUI::QuickChoice(const QString &title, const QString &text, const QStringList &buttons)
{
    Events.append("choice:" + title);
    return ChoiceAnswers.isEmpty() ? -1 : ChoiceAnswers.takeFirst();
}

void TScriptedUI::TaskShow()
{
    Events.append("task:show");
    TaskOpen = true;
    // A new task window clears the cancel flag and progress text, so a cancel from an earlier task
    // does not carry over.
    FCanceled = false;
    ProgressText.clear();
}

void TScriptedUI::TaskClose()
{
    Events.append("task:close");
    TaskOpen = false;
}

void TScriptedUI::TaskSetTitle(const QString &title) { Events.append("title:" + title); }
void TScriptedUI::TaskSetText(const QString &text) { Events.append("text:" + text); }
// Progress values go to their own list, not to Events.
void TScriptedUI::TaskSetProgress(int percent) { ProgressValues.append(percent); }

void TScriptedUI::TaskSetProgressText(const QString &text)
{
    Events.append("progress-text:" + text);
    // ProcessMessages matches CancelAt against this text.
    ProgressText = text;
}

bool TScriptedUI::TaskCanceled() { return FCanceled; }

void TScriptedUI::ProcessMessages()
{
    // Runs before the TaskOpen check, so it fires with or without a task window.
    if (OnMessages)
        OnMessages();
    if (!TaskOpen)
        return;
    // Prefix match: CancelAt "Copying file 3/" fires on "Copying file 3/5 (t3.mp3)"; the flag is
    // set before OnTaskMessages runs and stays set until the next TaskShow.
    if (!CancelAt.isEmpty() && ProgressText.startsWith(CancelAt))
        FCanceled = true;
    if (OnTaskMessages)
        OnTaskMessages(ProgressText);
}

// Only counts; never waits, so retry loops cost no time.
void TScriptedUI::Sleep(int milliseconds) { ++SleepCalls; }

void TScriptedUI::ScanStarted(TSyncSide side)
{
    Events.append(QString("scan-start:%1").arg(side == TSyncSide::Library ? "lib" : "drive"));
    ControlsEnabled = false;
    (side == TSyncSide::Library ? LibraryProgressVisible : DriveProgressVisible) = true;
}

void TScriptedUI::ScanEnded(TSyncSide side)
{
    Events.append(QString("scan-end:%1").arg(side == TSyncSide::Library ? "lib" : "drive"));
    ControlsEnabled = true;
    (side == TSyncSide::Library ? LibraryProgressVisible : DriveProgressVisible) = false;
}

void TScriptedUI::ScanStep(TSyncSide side, int index, int count)
{
    ++ScanProgressCalls;
    // WantsClose stays raised once set; AppWantsClose reports it from then on.
    if (index == CloseAtScanIndex)
        WantsClose = true;
}

void TScriptedUI::ShowDriveScreen(const QString &drivePath)
{
    Events.append("drive-screen:" + drivePath);
    DriveLabel = drivePath;
}

namespace {
QString Escape(QString path)
{
    // Backslash is replaced before space, so the backslashes added for spaces are not escaped
    // again.
    return path.replace("\\", "\\134").replace(" ", "\\040");
}

void Link(const QString &target, const QString &link)
{
    QDir().mkpath(QFileInfo(link).absolutePath());
    // Parent folders first, since a symlink cannot be created in a missing folder.
    QFile::link(target, link);
}
} // namespace

void WriteFakeDrives(const QString &sysRoot, const QString &mountInfo, const QString &usbRoot, const QString &usbFsType,
                     const QString &usbSource, const QString &fixedRoot)
{
    const QString usbDev = "devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdz/sdz1";
    const QString sataDev = "devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/block/sda/sda1";
    QDir().mkpath(sysRoot + "/" + usbDev);
    QDir().mkpath(sysRoot + "/" + sataDev);
    // The dev/block links resolve major:minor, the class/block links a device name; "../../"
    // climbs from either link folder back to sysRoot.
    Link("../../" + usbDev, sysRoot + "/dev/block/8:161");
    Link("../../" + sataDev, sysRoot + "/dev/block/8:1");
    Link("../../" + usbDev, sysRoot + "/class/block/sdz1");
    Link("../../" + sataDev, sysRoot + "/class/block/sda1");
    // Drops a trailing slash except on "/" itself, e.g. "/tmp/x/stick/" becomes "/tmp/x/stick".
    auto strip = [](QString p) { return p.endsWith('/') && p.size() > 1 ? p.chopped(1) : p; };
    QByteArray text;
    // The proc and tmpfs lines are unrelated mounts around the two drives; the USB line names the
    // fixed disk's line, ID 30, as its parent.
    text += "22 1 0:21 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw\n";
    text += "30 1 8:1 / " + Escape(strip(fixedRoot)).toUtf8() + " rw,relatime shared:1 - ext4 /dev/sda1 rw\n";
    text += "31 1 0:45 / /run/user/1000 rw shared:2 - tmpfs tmpfs rw\n";
    text += "90 30 8:161 / " + Escape(strip(usbRoot)).toUtf8() + " rw,nosuid,nodev,relatime shared:40 - " + usbFsType.toUtf8()
            + " " + Escape(usbSource).toUtf8() + " rw,fmask=0022\n";
    vtrtest::WriteFile(mountInfo, text);
}

TStick::TStick(const QString &folder, TStickKind kind, int sizeKiB, int fatBits, bool ownFileSystem) : FKind(kind)
{
    FSources.SysRoot = folder + "/sys";
    FSources.MountInfo = folder + "/mountinfo";
    QDir().mkpath(folder + "/fixed");
    if (kind == TStickKind::Fat) {
        FImage = std::make_unique<vtrtest::FatImage>(folder, sizeKiB, fatBits);
        if (!FImage->Mounted()) {
            // FReady stays false; SetUp turns this into a skip.
            FWhy = "FAT stick unavailable here (" + FImage->Why() + "); the same scenario runs on a plain folder";
            return;
        }
        FRoot = FImage->Root();
        // The image file is the mount source of the FAT stick.
        WriteFakeDrives(FSources.SysRoot, FSources.MountInfo, FRoot, "vfat", FImage->ImagePath(), folder + "/fixed");
    } else {
        FRoot = folder + "/stick/";
        QDir().mkpath(FRoot);
        if (ownFileSystem) {
            QByteArray out;
            // The tmpfs gives the folder a capacity of its own so it can run full; mounting needs
            // privileges the test run may lack.
            if (vtrtest::RunProgram("mount", {"-t", "tmpfs", "-o", QString("size=%1k").arg(sizeKiB), "tmpfs", FRoot}, &out) != 0) {
                FWhy = "a folder stick of its own size needs a tmpfs mount, refused here: " + QString::fromLocal8Bit(out);
                return;
            }
            // Counted so the destructor and Unplug unmount it.
            ++FFolderMounts;
        }
        WriteFakeDrives(FSources.SysRoot, FSources.MountInfo, FRoot, "ext4", "/dev/sdz1", folder + "/fixed");
    }
    FReady = true;
}

TStick::TStick(const QString &folder, const vtrtest::LyingStickOptions &lie) : FKind(TStickKind::Lying)
{
    FSources.SysRoot = folder + "/sys";
    FSources.MountInfo = folder + "/mountinfo";
    QDir().mkpath(folder + "/fixed");
    FLying = std::make_unique<vtrtest::LyingStick>(folder, lie);
    if (!FLying->Mounted()) {
        FWhy = "lying stick unavailable here: " + FLying->Why();
        return;
    }
    FRoot = FLying->Root();
    WriteFakeDrives(FSources.SysRoot, FSources.MountInfo, FRoot, "vfat", "/dev/sdz1", folder + "/fixed");
    FReady = true;
}

TStick::~TStick()
{
    // Each umount removes the topmost mount on FRoot, one per counted mount.
    for (; FFolderMounts > 0; --FFolderMounts)
        vtrtest::RunProgram("umount", {FRoot});
}

QString TStick::ImagePath() const { return FImage ? FImage->ImagePath() : QString(); }

void TStick::KillDriver()
{
    if (FImage)
        FImage->KillDriver();
}

bool TStick::Replug()
{
    // Only a FAT stick can be plugged in again; the others return false.
    return FImage && FImage->Remount(false);
}

QStringList TStick::RootOrderFromImage()
{
    if (!FImage)
        return {};
    // Unmounted first so the reader sees the image itself; mounted again writable whether or not
    // names came back.
    FImage->Unmount();
    const QStringList names = FImage->DirectoryOrder();
    if (names.isEmpty())
        FWhy = FImage->Why();
    FImage->Remount(false);
    return names;
}

void TStick::Unplug()
{
    if (FImage)
        FImage->Unmount();
    if (FLying)
        FLying->Unmount();
    // Gone from its mount point at once, as a pulled stick is, even while a writer holds it open.
    for (; FFolderMounts > 0; --FFolderMounts)
        vtrtest::RunProgram("umount", {"-l", FRoot});
    // At once, as a pulled stick goes: a writer landing a copy meanwhile must not keep it there.
    QString root = FRoot;
    // FRoot ends with '/'; without it the folder is renamed as a whole.
    root.chop(1);
    const QString gone = root + ".unplugged";
    // The rename empties the mount point's path at once; if it fails, FRoot is removed in place.
    if (QDir().rename(root, gone))
        QDir(gone).removeRecursively();
    else
        QDir(FRoot).removeRecursively();
}

bool TStick::SetReadOnly(bool readOnly)
{
    if (FImage)
        return FImage->Remount(readOnly);
    if (!readOnly) {
        if (vtrtest::RunProgram("umount", {FRoot}) != 0)
            return false;
        // Undoes only the topmost mount, the read-only bind; a tmpfs beneath it stays.
        --FFolderMounts;
        return true;
    }
    // A read-only bind mount of the folder over itself.
    if (vtrtest::RunProgram("mount", {"--bind", FRoot, FRoot}) != 0)
        return false;
    // Counted before the remount, so the bind mount is undone later even if the remount fails.
    ++FFolderMounts;
    // A bind mount takes read-only only through a remount, hence two steps.
    return vtrtest::RunProgram("mount", {"-o", "remount,bind,ro", FRoot}) == 0;
}

void MakeFile(const QString &path, const QByteArray &data) { vtrtest::WriteFile(path, data); }

QStringList FilesIn(const QString &folder)
{
    // Hidden and System entries included, sorted by name.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

bool MakeUndeletable(const QString &file)
{
    // Only the immutable attribute pins one file while its folder stays writable; it needs root.
    return ::geteuid() == 0 && vtrtest::RunProgram("chattr", {"+i", file}) == 0;
}

void MakeDeletable(const QString &file)
{
    // Without root, MakeUndeletable pinned nothing, so there is nothing to undo.
    if (::geteuid() == 0)
        vtrtest::RunProgram("chattr", {"-i", file});
}
