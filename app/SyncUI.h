#pragma once
// The narrow window interface the sync operations call: the quick dialogs, the task window and the
// screens, and what the engine reports while it works. The main window implements it; tests
// script it.

#include "SyncPlan.h"

#include <QString>
#include <QStringList>
#include <functional>

enum class TSyncSide { Library, Drive };

// What the engine reports while it works. The window decides what that means for its controls:
// while a side is scanned it turns off what conflicts and shows the pane's progress; when the plan
// changed it redraws its lists and counts. Nothing here is asked of the window; all may be ignored.
class ISyncProgress
{
public:
    virtual ~ISyncProgress() = default;
    virtual void ScanStarted(TSyncSide side) {}
    // index: 1-based file reached, count: files listed; once per file of the tree.
    virtual void ScanStep(TSyncSide side, int index, int count) {}
    // Also after a failed scan; not after a close request aborted it (the window is going).
    virtual void ScanEnded(TSyncSide side) {}
    // The lists' contents or the plan changed (item counts, marks).
    virtual void PlanChanged() {}
    // A planned operation was carried out: a file deleted, or a copy landed under its name.
    virtual void OperationDone(const TPlannedOperation &operation) {}
};

class ISyncUI : public ISyncProgress
{
public:

    // Quick dialogs. QuickQuestion offers Yes and No and is true only for Yes; QuickChoice returns
    // the 0-based index of the button clicked, -1 when the dialog was closed otherwise.
    virtual void QuickMessage(const QString &title, const QString &text) = 0;
    virtual bool QuickQuestion(const QString &title, const QString &text) = 0;
    virtual int QuickChoice(const QString &title, const QString &text, const QStringList &buttons) = 0;
    // A question whose Yes does harm that cannot be undone: No is the default button (Enter) and
    // the answer to Escape. The default asks QuickQuestion.
    virtual bool QuickRiskyQuestion(const QString &title, const QString &text) { return QuickQuestion(title, text); }
    // A choice among buttons one of which does harm: safeButton is the default (Enter) and has the
    // focus first; cancelButton answers Escape. The default asks QuickChoice.
    virtual int QuickSafeChoice(const QString &title, const QString &text, const QStringList &buttons, int safeButton,
                                int cancelButton)
    {
        return QuickChoice(title, text, buttons);
    }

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

    // The screens. No-drive screen with empty lists (item counts 0).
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
