#pragma once
// Rovatune's main window: the no-drive screen, the drive screen with the library and the drive
// lists, the header and footer buttons, and the sync engine's window side (ISyncUI).

#include "VFX.Forms.h"
#include "VFX.IconView.h"
#include "VFX.Layouts.h"
#include "SyncUI.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <memory>

class FXButton;
class FXCheckBox;
class FXEdit;
class FXLinearControlList;
class FXPopupMenu;
class FXProgress;
class FXTextBox;
class FXValueTextBox;
class FXAppManager;
class FXTaskExecutingTemplate;
using TAppTaskWindow = FXTaskExecutingTemplate;
class TForm1;
class TTrackInfoCache;
class QImage;

// The engine's window interface, answered by the main window's controls and dialogs.
class TForm1SyncUI : public ISyncUI
{
public:
    explicit TForm1SyncUI(TForm1 &form) : F(form) {}
    void QuickMessage(const QString &title, const QString &text) override;
    bool QuickQuestion(const QString &title, const QString &text) override;
    bool QuickRiskyQuestion(const QString &title, const QString &text) override;
    int QuickChoice(const QString &title, const QString &text, const QStringList &buttons) override;
    int QuickSafeChoice(const QString &title, const QString &text, const QStringList &buttons, int safeButton,
                        int cancelButton) override;
    void TaskShow() override;
    void TaskClose() override;
    void TaskSetTitle(const QString &title) override;
    void TaskSetText(const QString &text) override;
    void TaskSetProgress(int percent) override;
    void TaskSetProgressText(const QString &text) override;
    bool TaskCanceled() override;
    void ProcessMessages() override;
    bool AppWantsClose() override;
    void ScanStarted(TSyncSide side) override;
    void ScanStep(TSyncSide side, int index, int count) override;
    void ScanEnded(TSyncSide side) override;
    void PlanChanged() override;
    void ShowNoDriveScreen() override;
    void ShowDriveScreen(const QString &drivePath) override;
    void ShowLastDriveButton() override;

private:
    void ShowScanProgress(TSyncSide side, bool visible);

    TForm1 &F;
    // A scan's steps come once per file: on a big library most are held back and the window
    // shows the progress and runs its events at frame rate (the first and last step always).
    QElapsedTimer FScanShown;
    bool FScanStepHeld = false;
};

class TForm1 : public FXForm
{
    Q_OBJECT
public:
    // appDataFolder: where settings.ini lives (ends with '/'); empty for the user's default.
    // singleInstance: a second start hands over to the first (off for tests that open windows
    // one after the other in one process).
    explicit TForm1(const QString &appDataFolder = QString(), bool singleInstance = true);
    ~TForm1() override;

    // --- operations ---------------------------------------------------------------------------
    void AppSettings(bool Load);
    void UpdateUISettings();
    void SetEnableControls(bool Enable);
    void CloseDrive();
    void LoadDriveFrom(const QString &DrivePath);
    void UpdateComparisonUI();
    void FilterLeft();
    void FilterRight();
    void FilterOnCheck(QObject *Sender);
    // The display name and picture (null for none) of a library or drive-side path; starts a
    // loader when the settings allow it (FileCache).
    void GetFileCache(const QString &AFilePath, QString &ADisplayName, QImage &AArtwork);
    TTrackInfoCache *FileCache() const { return FFileCache.get(); }
    ISyncUI &SyncUI() { return FSyncUI; }
    QString AppDataFolder() const { return FAppData; }
    // True while a scan, formatting or a transfer runs.
    bool Busy() const { return FBusy > 0; }
    // True while the close question is open.
    bool AskingClose() const { return FAskingClose; }
    TAppTaskWindow *TaskWindow() const { return FTask; }
    // The folder picker of "Change music library directory" (replaceable for tests).
    std::function<QString()> PickFolder;
    // Opens the picker; returns the chosen root or empty (replaceable for tests).
    std::function<QString()> PickDrive;

    // --- the window's parts, named as in the window's description --------------------------
    VFX::Layouts::FXLayout *FXLayout1;  // header
    FXIconView *FXIconView1;
    FXTextBox *FXTextBox1, *FXTextBox2;
    FXButton *FXButton2, *FXButton9;
    VFX::Layouts::FXLayout *FXLayout5;  // no-drive screen
    FXIconView *FXIconView2;
    FXTextBox *FXTextBox4, *FXTextBox5;
    VFX::Layouts::FXLayout *FXLayout6, *FXLayout8;
    FXButton *FXButton1, *FXButton3;
    VFX::Layouts::FXLayout *FXLayout7;  // drive screen
    VFX::Layouts::FXLayout *FXLayout9, *FXLayout11, *FXLayout12, *FXLayout13;
    FXButton *FXButton4, *FXButton8;
    FXValueTextBox *FXValueTextBox2;
    VFX::Layouts::FXLayout *FXLayout14, *FXLayout20, *FXLayout16;
    FXValueTextBox *FXValueTextBox5, *FXValueTextBox3;
    FXButton *FXButton12, *FXButton7, *FXButton5, *FXButton10;
    FXEdit *FXEdit1;
    FXLinearControlList *FXLinearControlList2;
    FXCheckBox *FXCheckBox1;
    FXIconView *FXIconView4;
    FXIconView *FXIconView6;  // the update marker of a library track
    FXTextBox *FXTextBox9;
    FXProgress *FXProgress1;
    VFX::Layouts::FXLayout *FXLayout15, *FXLayout21, *FXLayout18;
    FXValueTextBox *FXValueTextBox6, *FXValueTextBox4;
    FXButton *FXButton13, *FXButton6, *FXButton11;
    FXEdit *FXEdit2;
    FXLinearControlList *FXLinearControlList1;
    FXIconView *FXIconView3, *FXIconView5;
    FXTextBox *FXTextBox8;
    FXProgress *FXProgress2;
    VFX::Layouts::FXLayout *FXLayout3;  // footer
    FXValueTextBox *FXValueTextBox1;
    FXButton *FXButton14;
    FXTextBox *FXTextBox3;
    FXPopupMenu *FXPopupMenu1;
    // The USB Drive pane's menu of actions on the stick, and whether the stick plays in list order,
    // shown beside the drive's name.
    FXButton *FXButton15;
    FXPopupMenu *FXPopupMenu2;
    FXTextBox *FXTextBox10;
    FXAppManager *FXAppManager1;

    // --- handlers -----------------------------------------------------------------------------
    void FormCreate();
    void FXButton1Click(QWidget *Sender);
    void FXButton2Click(QWidget *Sender);
    void FXButton3Click(QWidget *Sender);
    void FXButton4Click(QWidget *Sender);
    void FXButton5Click(QWidget *Sender);
    void FXButton6Click(QWidget *Sender);
    void FXButton7Click(QWidget *Sender);
    void FXButton8Click(QWidget *Sender);
    void FXButton15Click(QWidget *Sender);
    // Adds an entry to the USB Drive pane's menu.
    void AddDriveAction(const QString &text, const std::function<void()> &run);
    void SortStickClick();
    void UpdatePlayOrderText();
    void ShowCount(FXValueTextBox *count, FXLinearControlList *list);
    void ShowItemHint(FXLinearControlList *list);
    // The USB Drive pane's menu: "Verify stick", "Check this stick".
    void VerifyStickClick();
    void CheckStickClick();
    void FXButton9Click(QWidget *Sender);
    void FXButton10Click(QWidget *Sender);
    void FXButton11Click(QWidget *Sender);
    void FXButton12Click(QWidget *Sender);
    void FXButton14Click(QWidget *Sender);
    void FXEdit1KeyUp(QWidget *Sender, int &Key, Qt::KeyboardModifiers Shift);
    void FXEdit2KeyUp(QWidget *Sender, int &Key, Qt::KeyboardModifiers Shift);
    void FXLayout6Resize(QWidget *Sender);
    void FXLayout8Resize(QWidget *Sender);
    void FXLayout7Resize(QWidget *Sender);
    // The track lists' items: what each shows is filled here, per item, just before it is drawn.
    void FXLinearControlList2BeforeDrawItem(QWidget *Sender, int AIndex, const QRect &ARect, QPainter &Canvas);
    void FXLinearControlList1BeforeDrawItem(QWidget *Sender, int AIndex, const QRect &ARect, QPainter &Canvas);
    void FXLinearControlList2ItemDoubleClick(QWidget *Sender);
    void FXLinearControlList2ItemSelect(QWidget *Sender);
    void FXLinearControlList2KeyUp(QWidget *Sender, int Key);
    void FXLinearControlList2MouseDown(QWidget *Sender, Qt::MouseButton Button, int X, int Y);
    void FXLinearControlList2MouseMove(QWidget *Sender, int X, int Y);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    // FormCloseQuery: true when the window may close now.
    bool FormCloseQuery();

private:
    friend class TForm1SyncUI;
    friend class TBusyScope;
    void BuildHeader();
    void BuildFooter();
    void BuildNoDriveScreen();
    void BuildDriveScreen();
    void BuildPane(bool library);
    void ShowScreen(bool drive);
    // Runs a job that may scan, format or transfer: counts it as busy, and ends the program after it
    // when a close was confirmed meanwhile.
    void RunBusy(const std::function<void()> &job);
    void ShowTask();
    void CloseTask();
    // Keyboard focus across work that disables or hides its control: kept off the window's
    // other buttons meanwhile and handed back (or to the new screen) when the work ends.
    void ParkFocus();
    void HandFocus(QWidget *Target, bool Keyboard);
    void HandParkedFocus(bool Always = false);

    // Fills a list template's picture slot with a track's picture, or the default glyph.
    void ShowTrackPicture(FXIconView *View, const QImage &Picture);

    TForm1SyncUI FSyncUI;
    std::unique_ptr<TTrackInfoCache> FFileCache;
    QString FAppData;
    bool FAppWantsClose = false;
    bool FCloseConfirmed = false;
    bool FAskingClose = false;
    int FBusy = 0;
    TAppTaskWindow *FTask = nullptr;
    QList<QPointer<QWidget>> FDisabledForTask;
    QPointer<QWidget> FParkedFocus;
    bool FParkedByKeyboard = false;
};
