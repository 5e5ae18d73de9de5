#pragma once
// The application manager: a non-window component on the main form that gives the program a
// single running instance, remembered window placement (windows.ini), an application-data folder,
// its own small settings file (configurations.ini) and update checks against the update service.
//
// FXAppManager is the component; FXAppManagerClass is the one process-wide object holding the
// paths, the versions and the update-check state (AppManagerClass()).
//
// The windows an update check opens belong to the dialogs: they plug in through
// SetUpdateWindows. Without them nothing is shown (the checks still run and are recorded).

#include "VFX.Version.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class QWidget;
class QThread;

enum class FXAppTask { UpdatePrompt, UpdateForce, UpdateShowUserScreen, WindowSaveForm, WindowLoadForm };

class FXAppTasks
{
public:
    FXAppTasks() = default;
    FXAppTasks(std::initializer_list<FXAppTask> Tasks)
    {
        for (FXAppTask t : Tasks)
            Include(t);
    }
    bool Contains(FXAppTask Task) const { return FBits & Bit(Task); }
    void Include(FXAppTask Task) { FBits |= Bit(Task); }
    void Exclude(FXAppTask Task) { FBits &= ~Bit(Task); }
    friend bool operator==(FXAppTasks A, FXAppTasks B) { return A.FBits == B.FBits; }

private:
    static unsigned Bit(FXAppTask Task) { return 1u << unsigned(Task); }
    unsigned FBits = 0;
};

enum class FXOtherInstanceAction { Nothing, Close, KillProcess };

using FXNotifyEvent = std::function<void(QObject *Sender)>;
using FXOnOtherInstance = std::function<void(QObject *Sender, FXOtherInstanceAction &Action)>;

// What the end of an update check presents.
struct FXUpdateOffer
{
    enum class TKind { Nothing, CheckFailed, LinkMissing, Offer };
    TKind Kind = TKind::Nothing;
    QString Title;  // CheckFailed, LinkMissing: the message box
    QString Text;
    // Offer: the update window's settings.
    bool AllowSnooze = true;
    QString AppName;
    QString DownloadURL;
    QString InstallParameters;
};

// The windows of the update check, installed by the dialogs. Any of them may be left empty.
struct FXUpdateWindows
{
    // A message box with a title and a text (also the component's construction errors).
    std::function<void(QWidget *Owner, const QString &Title, const QString &Text)> ShowMessage;
    // The checking window, without a cancel button; returned so it can be closed.
    std::function<QWidget *(QWidget *Owner, const QString &Title, const QString &Text,
                            const QString &ProgressText)>
        ShowUpdateCheckScreen;
    // Closes what ShowUpdateCheckScreen returned.
    std::function<void(QWidget *Screen)> CloseUpdateCheckScreen;
    // The update window, shown not modally (Offer.Kind is Offer); it downloads and starts the
    // installer only after the user pressed "Download".
    std::function<void(QWidget *Owner, const FXUpdateOffer &Offer)> ShowUpdateWindow;
};
void SetUpdateWindows(const FXUpdateWindows &Windows);
const FXUpdateWindows &UpdateWindows();

// From the last check's state: a failed check, a newer version without a download address, a
// newer version to offer, or nothing (same or older version).
FXUpdateOffer ResolveUpdateOffer(bool Forced);
// The completion step's presentation: ResolveUpdateOffer, then the message or the update window
// through UpdateWindows() (the toolkit's ShowUpdateOffer behind them).
void PresentUpdateCheckResult(QWidget *Owner, bool Forced);

// The update service address: VTR_UPDATE_ENDPOINT from the environment when set and not empty,
// else the build setting of the same name; empty when neither gives one.
QString DefaultUpdateEndpoint();

// Window placement rules, usable without windows. The work area holding the larger part of Bounds
// (the first, the primary, when none overlaps); then Bounds, shrunk to fit, moved inside it.
QRect PlacementWorkArea(const QRect &Bounds, const QList<QRect> &WorkAreas);
QRect FitIntoWorkArea(const QRect &Bounds, const QRect &WorkArea);

class FXAppManagerClass : public QObject
{
    Q_OBJECT
public:
    FXAppManagerClass();
    ~FXAppManagerClass() override;

    // Paths end with '/'.
    QString AppData() const { return FAppDataPath; }           // %APPDATA%
    QString AppPackages() const { return FAppPackagesPath; }   // %APPDATA%/Packages/
    QString AppSelfFolder() const { return FAppSelfFolder; }   // .../Packages/<identifier>/
    QString ConfigFile() const { return FAppConfig; }          // configurations.ini
    QString WindowsFile() const { return FAppWindows; }        // windows.ini

    QString AppIdentifier() const { return FAppIdentifier; }
    void SetAppIdentifier(const QString &Value);
    QString ApplicationName() const { return FApplicationName; }
    void SetApplicationName(const QString &Value) { FApplicationName = Value; }
    FXVersion AppVersion() const { return FAppVersion; }
    void SetAppVersion(const FXVersion &Value) { FAppVersion = Value; }
    FXVersion ServerVersion() const { return FServerVersion; }
    void SetServerVersion(const FXVersion &Value) { FServerVersion = Value; }
    QString APIName() const { return FAPIName; }
    void SetAPIName(const QString &Value) { FAPIName = Value; }
    QString APiEndpoint() const { return FAPiEndpoint; }
    void SetAPiEndpoint(const QString &Value) { FAPiEndpoint = Value; }

    bool CheckingForUpdates() const { return FCheckingUpdates; }
    // Invalid until loaded or checked ("never").
    QDateTime LastUpdateCheck() const { return FLastUpdateCheck; }
    void SetLastUpdateCheck(const QDateTime &Value) { FLastUpdateCheck = Value; }
    bool UpdateCheckSuccess() const { return FUpdateCheckSuccess; }
    int UpdateCheckResult() const { return FUpdateResult; }
    bool NewVersion() const { return FUpdateResult == 1; }

    // Starts the check on a worker thread unless one runs; the results and the completion
    // (OnCheckCompleted) arrive on the UI thread. Never blocks.
    void CheckForUpdates();
    // Runs on the UI thread when a check has ended and its results are stored.
    std::function<void()> OnCheckCompleted;
    // Stops a running check (it ends as failed) and waits up to WaitMs for its thread.
    void StopUpdateCheck(int WaitMs = 3000);

    // configurations.ini: "Last update" of [Passive], in the user's short date format.
    void LoadSettings();
    void SaveSettings();
    // windows.ini, section named after the form's object name.
    void LoadFormData(QWidget *Form);
    void SaveFormData(QWidget *Form, bool Closing);
    // Closes the main form and starts this program again without arguments.
    void RestartApplicationProcess(QWidget *MainForm);

    // The screens' work areas, primary first. Tests replace them (an empty list restores the
    // screens').
    QList<QRect> WorkAreas() const;
    void SetWorkAreasForTesting(const QList<QRect> &Areas) { FWorkAreasOverride = Areas; }

private:
    struct TCheckResult;
    void FinishCheck(const TCheckResult &Result);
    void CheckIdentifier();

    QString FAppDataPath;
    QString FAppPackagesPath;
    QString FAppSelfFolder;
    QString FAppConfig;
    QString FAppWindows;
    QString FAppIdentifier;
    QString FApplicationName;
    FXVersion FAppVersion{1, 0, 0, 0};
    FXVersion FServerVersion;
    QString FAPIName;
    QString FAPiEndpoint;
    int FUpdateResult = 0;
    bool FUpdateCheckSuccess = false;
    bool FCheckingUpdates = false;
    QDateTime FLastUpdateCheck;
    QList<QRect> FWorkAreasOverride;
    QPointer<QThread> FWorker;
    std::shared_ptr<std::atomic_bool> FCancel;
    quint64 FCheckNumber = 0;  // a stopped check's late result is dropped
};

// The process-wide object; made on first use, freed at exit.
FXAppManagerClass *AppManagerClass();

class FXAppManager : public QObject
{
    Q_OBJECT
public:
    // Owner must be the main form (a top-level widget), and only one component may exist: else
    // the message "Application Manager GUI" is shown and EAbort thrown.
    explicit FXAppManager(QObject *Owner);
    ~FXAppManager() override;

    QString ApplicationIdentifier() const { return FApplicationIdentifier; }
    void SetApplicationIdentifier(const QString &Value);
    qint32 UpdateCheckInterval() const { return FUpdateCheckInterval; }
    void SetUpdateCheckInterval(qint32 Value) { FUpdateCheckInterval = Value; }
    QString AppVersion() const { return FAppVersion.ToString(true); }
    void SetAppVersion(const QString &Value);  // Parse: throws EConvertError
    QString APIName() const { return FAPIName; }
    void SetAPIName(const QString &Value) { FAPIName = Value; }
    QString APIEndpoint() const { return FAPIEndpoint; }
    void SetAPIEndpoint(const QString &Value);
    bool SingleInstance() const { return FSingleInstance; }
    void SetSingleInstance(bool Value) { FSingleInstance = Value; }
    QString ApplicationName() const { return FApplicationName; }
    void SetApplicationName(const QString &Value);
    QString PublisherName() const { return FPublisherName; }
    void SetPublisherName(const QString &Value) { FPublisherName = Value; }
    bool HasAppData() const { return FHasAppData; }
    void SetHasAppData(bool Value);  // true: creates AppData() with its parents
    FXAppTasks AutomaticTasks() const { return FAutomaticTasks; }
    void SetAutomaticTasks(FXAppTasks Value) { FAutomaticTasks = Value; }
    QStringList &AppDataStructure() { return FAppDataStructure; }
    quint32 UserUpdateWaitDelay() const { return FUserUpdateWaitDelay; }
    void SetUserUpdateWaitDelay(quint32 Value) { FUserUpdateWaitDelay = Value; }
    bool UpdateCheckUserInitiated() const { return FUpdateCheckUserInitiated; }
    // %APPDATA%/<publisher>/<application name or identifier>/
    QString AppData() const;
    // The last check's date in the user's short date format; empty when never checked.
    QString LastUpdateCheck() const;
    // True once a later instance has decided to end (Close): the main window must not be shown.
    bool ApplicationTerminating() const { return FTerminating; }

    FXNotifyEvent OnUpdateStartCheck;
    FXNotifyEvent OnUpdateChecked;
    FXNotifyEvent OnApplicationLoaded;
    FXOnOtherInstance OnOtherInstance;
    // In the running instance, after a later start handed its arguments over (the window has
    // been brought to the front).
    std::function<void(QObject *Sender, const QStringList &Arguments)> OnInstanceHandOver;

    // Start-up, once the main form has set the properties (end of its constructor): copies the
    // service settings, runs ApplicationOpen and fires OnApplicationLoaded.
    void Loaded();
    void ApplicationOpen();
    // Saves the placement (WindowSaveForm) and "Last update". Runs once: at application quit or
    // at destruction, whichever comes first; never in an instance that ended as the second.
    void ApplicationClose();
    void FormOpening();
    void FormClosing();
    void InitiateUserUpdateCheck();

private:
    void StartUpdateCheck();
    void CheckCompleted();

    QWidget *MainForm = nullptr;
    QPointer<QWidget> FormPrompt;
    QString FApplicationIdentifier;
    qint32 FUpdateCheckInterval = -1;
    FXVersion FAppVersion{1, 0, 0, 0};
    QString FAPIName;
    QString FAPIEndpoint;
    bool FSingleInstance = false;
    QString FApplicationName;
    QString FPublisherName = QStringLiteral("Vantor Software");
    bool FHasAppData = false;
    FXAppTasks FAutomaticTasks{FXAppTask::WindowSaveForm, FXAppTask::WindowLoadForm};
    QStringList FAppDataStructure;
    quint32 FUserUpdateWaitDelay = 2000;
    bool FUpdateCheckUserInitiated = false;
    bool FTerminating = false;
    bool FClosed = false;
};

// The component on the main form, when there is one.
FXAppManager *AppManager();
