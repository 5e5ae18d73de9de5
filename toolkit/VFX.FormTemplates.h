#pragma once
// Fill forms: panels that cover the client area of an existing window (below its caption bar, or
// all of it), and the two templates built on them.
//
// Task window (the caller runs the work on the UI thread and keeps the events flowing):
//   auto *t = new FXTaskExecutingTemplate(mainWindow);   // over the window's area below its caption bar;
//                                                        // CloseAction Hide; set Free to free on close
//   t->SetTitle("Writing to disk"); t->SetText("..."); t->SetProgressKind(FXProgressKind::Normal);
//   t->show();
//   for (...) { t->SetProgressValue(p); t->SetProgressText("Copying"); QCoreApplication::processEvents();
//               if (t->Canceled()) break; }
//   t->close();   // hides (CloseAction Hide) or frees (CloseAction Free)
//
// Update window: an offer to download and start the installer. InstallUpdateWindows() plugs the
// update windows (message, checking window, update window) into the application manager once at
// start; its ShowUpdateOffer then shows them. Only https addresses are downloaded, with certificate
// verification (HttpsDownloadProgram on a worker thread); the file lands in a new private temporary
// folder, is executable for the user only and is started with an argument vector after the user
// pressed "Download". Closing the window stops a running download.
//
// Library vfx_templates (links the update client); Tidara does not link it.

#include "VFX.Controls.h"
#include "VFX.Progress.h"
#include "VFX.StandardIcon.h"

#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>

class FXAnimatedTextBox;
class FXButton;
class FXColorSets;
class FXTextBox;
struct FXUpdateOffer;

enum class FXFormFill { TitleBar, Complete };
enum class FXFormCloseAction { Default, Free, Hide, Minimise };

// A frameless area inside ParentForm that covers its client area and follows its size.
class FXFillForm : public QWidget, public IFXComponent, public IFXControl
{
    Q_OBJECT
public:
    // CloseAction Hide; a template made for one showing sets Free.
    explicit FXFillForm(QWidget *Owner);
    ~FXFillForm() override;

    FXColorSets *CustomColors() const { return FCustomColors; }
    QWidget *ParentForm() const { return FParentForm; }
    FXFormFill FillMode() const { return FFillMode; }
    void SetFillMode(FXFormFill Value);
    FXFormCloseAction CloseAction = FXFormCloseAction::Hide;
    // Raised by UpdateTheme with the kind AppTheme.
    std::function<void(QWidget *Sender, FXThemeType Kind)> OnThemeChange;
    // The panel the contents live in (the form less its margin of 20).
    FXContainerWindowsControl *Content() const { return FContent; }
    int Margin() const { return FMargin; }
    // The parent's caption-bar height this form keeps clear (TitleBar fill).
    int ParentTitlebarHeight() const;

    // Places the form over its parent by FillMode.
    void PlaceInParent();
    FXColor ForegroundColor() const { return FForeground; }

    void UpdateTheme(bool UpdateChildren) override;
    bool IsContainer() const override { return true; }
    FXColor Background() const override { return FBackground; }
    void Redraw(bool) override { update(); }

protected:
    // Builds the template's contents inside Content(); called once from InitForm.
    virtual void BuildContents() {}
    void InitForm();
    void WatchContainers();

    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void paintEvent(QPaintEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void showEvent(QShowEvent *e) override;
    // Enter and Escape press the visible Default and Cancel buttons on the form.
    void keyPressEvent(QKeyEvent *e) override;
    // Tab cycles through the form's own controls, never to the covered ones below.
    bool focusNextPrevChild(bool Next) override;

private:
    QPointer<QWidget> FParentForm;
    FXColorSets *FCustomColors;
    FXContainerWindowsControl *FContent = nullptr;
    FXFormFill FFillMode = FXFormFill::TitleBar;
    int FMargin = 20;
    FXColor FBackground = 0, FForeground = 0;
};

// The progress of a long job run by the caller.
class FXTaskExecutingTemplate : public FXFillForm
{
    Q_OBJECT
public:
    explicit FXTaskExecutingTemplate(QWidget *Owner);

    QString Title() const;
    void SetTitle(const QString &Value);
    QString Text() const;
    void SetText(const QString &Value);
    int ProgressValue() const;
    void SetProgressValue(int Value);
    FXProgressKind ProgressKind() const;
    void SetProgressKind(FXProgressKind Value);
    QString ProgressText() const { return FProgressText; }
    void SetProgressText(const QString &Value);
    FXStandardIconType SelectedIcon() const;
    void SetSelectedIcon(FXStandardIconType Value);
    bool ShowCancel() const { return FShowCancel; }
    void SetShowCancel(bool Value);
    bool Canceled() const { return FCanceled; }
    std::function<void(QWidget *Sender)> OnCancel;

    FXTextBox *TitleBox() const { return FTitleBox; }
    FXTextBox *TextBox() const { return FTextBox; }
    FXStandardIcon *Icon() const { return FIcon; }
    FXProgress *Progress() const { return FProgress; }
    FXAnimatedTextBox *ProgressTextBox() const { return FProgressTextBox; }
    FXButton *CancelButton() const { return FCancelButton; }

protected:
    void BuildContents() override;

private:
    void UpdateTextMargins();

    FXTextBox *FTitleBox = nullptr;
    FXTextBox *FTextBox = nullptr;
    FXStandardIcon *FIcon = nullptr;
    FXProgress *FProgress = nullptr;
    FXAnimatedTextBox *FProgressTextBox = nullptr;
    FXWindowsControl *FButtonPanel = nullptr;
    FXButton *FCancelButton = nullptr;
    QString FProgressText = QStringLiteral("Loading");
    bool FShowCancel = true;
    bool FCanceled = false;
};

// Offers, downloads and starts an update installer.
class FXFormUpdateTemplate : public FXFillForm
{
    Q_OBJECT
public:
    explicit FXFormUpdateTemplate(QWidget *Owner);
    ~FXFormUpdateTemplate() override;

    QString AppName() const { return FAppName; }
    void SetAppName(const QString &Value);
    bool AllowSnooze() const { return FAllowSnooze; }
    void SetAllowSnooze(bool Value);
    QString DownloadURL;
    QString InstallParameters;
    QString LastError() const { return FLastError; }

    // Waits around the download and the start, in ms (1000, 1000, 5000); tests shorten them.
    int WaitBeforeDownload = 1000;
    int WaitBeforeStart = 1000;
    int WaitBeforeClose = 5000;
    // The largest installer accepted (0: the download's own limit).
    qint64 MaxDownloadSize = 0;
    // Ends the program after the installer started; by default closes the parent's window.
    std::function<void()> OnCloseApplication;
    // The downloaded installer (empty before a successful download).
    QString InstallerPath() const { return FInstallerPath; }

    // What a click on a tagged button does (0 Snooze, 1 Download, 2 Copy error, 3 Close).
    void ButtonClick(int Tag);

    FXButton *DownloadButton() const { return FDownload; }
    FXButton *SnoozeButton() const { return FSnooze; }
    FXButton *CopyErrorButton() const { return FCopyError; }
    FXButton *CloseButton() const { return FClose; }
    FXWindowsControl *ButtonPanel() const { return FButtonPanel; }
    FXWindowsControl *ProgressPanel() const { return FProgressPanel; }
    FXWindowsControl *ErrorPanel() const { return FErrorPanel; }
    FXWindowsControl *ErrorButtonPanel() const { return FErrorButtonPanel; }
    FXAnimatedTextBox *ProgressTextBox() const { return FProgressText; }
    FXTextBox *TitleBox() const { return FTitleBox; }

protected:
    void BuildContents() override;

private:
    void StartInstall();
    void StartDownload();
    void DownloadDone(const QString &Path, const QString &Error);
    void Fail(const QString &Error);
    void SetProgressText(const QString &Text);
    void StartInstaller();

    QString FAppName;
    bool FAllowSnooze = true;
    QString FLastError;
    QString FInstallerPath;
    FXTextBox *FTitleBox = nullptr;
    FXTextBox *FNotice = nullptr;
    QWidget *FAppIcon = nullptr;
    FXWindowsControl *FErrorPanel = nullptr;
    FXWindowsControl *FButtonPanel = nullptr;
    FXWindowsControl *FProgressPanel = nullptr;
    FXWindowsControl *FErrorButtonPanel = nullptr;
    FXAnimatedTextBox *FProgressText = nullptr;
    FXButton *FDownload = nullptr, *FSnooze = nullptr, *FCopyError = nullptr, *FClose = nullptr;
    // Set when the window goes: the download thread stops and removes its file.
    std::shared_ptr<std::atomic_bool> FCancel;
};

// --- update screens (for the application manager) ----------------------------------------------

// Shows the "Checking for updates" task window over Owner (close action Free, no Cancel) and
// lets events run for WaitDelayMs in 5 ms slices. Template receives the window.
void ShowUpdateCheckScreen(QWidget *Owner, QPointer<FXTaskExecutingTemplate> &Template, const QString &ApplicationName,
                           unsigned WaitDelayMs);
// Hides and frees the window; nothing when there is none.
void CloseUpdateCheckScreen(QPointer<FXTaskExecutingTemplate> &Template);
// The update window over Owner for an offer (close action Free).
FXFormUpdateTemplate *ShowUpdateWindow(QWidget *Owner, const FXUpdateOffer &Offer);
// Plugs the message box, the checking window and the update window into the application manager
// (SetUpdateWindows). Call once at start, before the manager's first check.
void InstallUpdateWindows();
