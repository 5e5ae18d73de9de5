#pragma once
// Test doubles and fixtures of the sync tests: a scripted window (answers, cancel after file N,
// events in order) and a stick that is a real FAT image through FUSE or a plain folder, described
// as a USB drive by a fake sysfs tree and mountinfo file.

#include "SyncUI.h"
#include "Platform.Drives.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "support/LyingStick.h"

namespace vtrtest {
class FatImage;
}

class TScriptedUI : public ISyncUI
{
public:
    // Answers, used front first; when a list runs out: question -> No, choice -> -1.
    QList<bool> QuestionAnswers;
    QList<int> ChoiceAnswers;
    // Cancel: TaskCanceled() turns true at the first ProcessMessages whose task progress text
    // starts with this (e.g. "Copying file 3/").
    QString CancelAt;
    // Runs at every ProcessMessages while a task window is open, with its progress text.
    std::function<void(const QString &progressText)> OnTaskMessages;
    // Runs at every ProcessMessages, task window or not.
    std::function<void()> OnMessages;
    bool WantsClose = false;
    // Closes the app at the scan progress call with this index.
    int CloseAtScanIndex = -1;

    // What happened, in order: "message:Title|Text", "question:Title", "risky-question:Title", "choice:Title",
    // "task:show", "task:close", "title:...", "progress-text:...", "drive-screen:...",
    // "no-drive-screen", "last-drive-button", "scan-start:lib/drive", "scan-end:lib/drive".
    QStringList Events;
    QStringList Messages;  // "Title|Text"
    QStringList RiskyQuestions;  // "Title|Text" of the questions that default to No
    // The operations carried out, in order.
    QList<TPlannedOperation> Done;
    bool TaskOpen = false;
    // As a window keeps them: controls off and the pane's progress shown while a side is scanned.
    bool ControlsEnabled = true;
    bool LibraryProgressVisible = false;
    bool DriveProgressVisible = false;
    int PlanChangedCalls = 0;
    int SleepCalls = 0;
    int ScanProgressCalls = 0;
    QString ProgressText;
    QString DriveLabel;
    QList<int> ProgressValues;

    void QuickMessage(const QString &title, const QString &text) override;
    bool QuickQuestion(const QString &title, const QString &text) override;
    bool QuickRiskyQuestion(const QString &title, const QString &text) override;
    int QuickChoice(const QString &title, const QString &text, const QStringList &buttons) override;
    void TaskShow() override;
    void TaskClose() override;
    void TaskSetTitle(const QString &title) override;
    void TaskSetText(const QString &text) override;
    void TaskSetProgress(int percent) override;
    void TaskSetProgressText(const QString &text) override;
    bool TaskCanceled() override;
    void ProcessMessages() override;
    bool AppWantsClose() override { return WantsClose; }
    void Sleep(int milliseconds) override;
    void ScanStarted(TSyncSide side) override;
    void ScanStep(TSyncSide side, int index, int count) override;
    void ScanEnded(TSyncSide side) override;
    void PlanChanged() override { ++PlanChangedCalls; }
    void OperationDone(const TPlannedOperation &operation) override { Done.append(operation); }
    void ShowNoDriveScreen() override { Events.append("no-drive-screen"); DriveLabel.clear(); }
    void ShowDriveScreen(const QString &drivePath) override;
    void ShowLastDriveButton() override { Events.append("last-drive-button"); }

private:
    bool FCanceled = false;
};

enum class TStickKind { Fat, Folder, Lying };

// A stick: FAT through fusefat (skips when refused) or a folder; both announced as USB. A folder
// stick with ownFileSystem is a tmpfs of sizeKiB (it can run full); otherwise it shares the
// temporary folder's disk and sizeKiB / fatBits only shape the FAT image.
class TStick
{
public:
    TStick(const QString &folder, TStickKind kind, int sizeKiB = 40 * 1024, int fatBits = 32, bool ownFileSystem = false);
    // A stick that lies (keeps less than it says, changes bytes), through FUSE; skips when refused.
    TStick(const QString &folder, const vtrtest::LyingStickOptions &lie);
    ~TStick();
    bool Ready() const { return FReady; }
    const QString &Why() const { return FWhy; }
    QString Root() const { return FRoot; }  // with trailing '/'
    platform::DriveSources Sources() const { return FSources; }
    TStickKind Kind() const { return FKind; }
    // Takes the stick away as an unplug would: unmounted and its mount point gone.
    void Unplug();
    // Mounts the stick read-only (a write-protected stick) or writable again at the same place;
    // false when refused.
    bool SetReadOnly(bool readOnly);
    QString ImagePath() const;
    // FAT only. The stick pulled in the middle of work (its FUSE driver killed), and plugged in
    // again at the same place.
    void KillDriver();
    bool Replug();
    // FAT only: the root's names in the order of their directory entries, read from the unmounted
    // image by an independent reader (fatsort); the stick is mounted again after. Empty when that
    // reader is missing (Why() says).
    QStringList RootOrderFromImage();
    // Where a lying stick keeps its bytes (empty for the others).
    QString Backing() const { return FLying ? FLying->Backing() : QString(); }

private:
    TStickKind FKind;
    bool FReady = false;
    QString FWhy;
    QString FRoot;
    platform::DriveSources FSources;
    std::unique_ptr<vtrtest::FatImage> FImage;
    std::unique_ptr<vtrtest::LyingStick> FLying;
    int FFolderMounts = 0;  // mounts stacked on a folder stick's root
};

// Writes a fake sysfs tree with one USB block device (8:161, sdz1) and one SATA one (8:1, sda1)
// under sysRoot, and a mountinfo file mounting them at usbRoot / fixedRoot.
void WriteFakeDrives(const QString &sysRoot, const QString &mountInfo, const QString &usbRoot, const QString &usbFsType,
                     const QString &usbSource, const QString &fixedRoot);

// Creates a file of the given bytes, making the folders.
void MakeFile(const QString &path, const QByteArray &data = QByteArray("x"));
// Relative paths of the files directly in folder, sorted, no hidden temporaries filtered.
QStringList FilesIn(const QString &folder);
// Makes a file undeletable (chattr +i, as root; not on FAT); false where that cannot be done.
bool MakeUndeletable(const QString &file);
void MakeDeletable(const QString &file);
