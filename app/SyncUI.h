#pragma once
// The narrow window interface the sync operations call: the quick dialogs, the task window, the
// scan progress areas and the screens. The main window implements it; tests script it.

#include <QString>
#include <QStringList>
#include <functional>

enum class TSyncSide { Library, Drive };

class ISyncUI
{
public:
    virtual ~ISyncUI() = default;

    // Quick dialogs. QuickQuestion offers Yes and No and is true only for Yes; QuickChoice returns
    // the 0-based index of the button clicked, -1 when the dialog was closed otherwise.
    virtual void QuickMessage(const QString &title, const QString &text) = 0;
    virtual bool QuickQuestion(const QString &title, const QString &text) = 0;
    virtual int QuickChoice(const QString &title, const QString &text, const QStringList &buttons) = 0;

    // The task window, one at a time, shown without blocking over the main window.
    virtual void TaskShow() = 0;
    virtual void TaskClose() = 0;
    virtual void TaskSetTitle(const QString &title) = 0;
    virtual void TaskSetText(const QString &text) = 0;
    virtual void TaskSetProgress(int percent) = 0;  // 0..100, kind Normal
    virtual void TaskSetProgressText(const QString &text) = 0;
    virtual bool TaskCanceled() = 0;                // the cancel button was pressed

    // Lets pending window events run; the cancel button and close requests arrive here.
    virtual void ProcessMessages() = 0;
    // True once the main window was asked to close.
    virtual bool AppWantsClose() = 0;
    virtual void Sleep(int milliseconds);
    // Runs one long file operation (a copy) to its end and rethrows what it throws. A window runs
    // it off the UI thread and keeps handling events meanwhile; the default does so through
    // RunBesideUI.
    virtual void RunBlocking(const std::function<void()> &work);

    // Main window parts that the operations drive.
    virtual void SetEnableControls(bool enable) = 0;
    virtual void ShowScanProgress(TSyncSide side, bool visible) = 0;
    virtual void SetScanProgress(TSyncSide side, int index, int count) = 0;
    // Item counts, headers, the drive list's filter, redraw.
    virtual void UpdateComparisonUI() = 0;
    // No-drive screen with empty lists (item counts 0).
    virtual void ShowNoDriveScreen() = 0;
    // Drive label set to drivePath, drive screen shown.
    virtual void ShowDriveScreen(const QString &drivePath) = 0;
    // "Open the last edited drive" becomes visible.
    virtual void ShowLastDriveButton() = 0;
};

// Runs work on a thread of its own while the window's events keep running here, so a long file
// operation (a big copy, flushing a slow stick) never freezes the window. Returns when work is
// done and rethrows what it threw. work must not touch the window.
void RunBesideUI(ISyncUI &ui, const std::function<void()> &work);
