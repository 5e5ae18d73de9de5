/*
 * Connects a form-owned component (FXAppManager) to one process-wide manager (FXAppManagerClass)
 * that holds the paths, the saved settings and the update check. The component keeps its own
 * copies of its properties, and Loaded pushes all of them into the manager before ApplicationOpen
 * runs. ApplicationOpen then handles the single-instance hand-over, restores the window, loads
 * settings, creates data folders and may start an update check. The check runs on a worker thread
 * and its result is queued back to the UI thread, where a check number discards stale results
 * before OnCheckCompleted fires. Messages and update windows go through replaceable callbacks that
 * may be left empty. Every load or save first needs a non-empty identifier, whose folder is
 * created only then.
 */
#include "VFX.AppManager.h"

#include "Platform.IniFile.h"
#include "VFX.Instances.h"
#include "Vtr.Https.h"
#include "Vtr.Windows.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QRandomGenerator>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include <unistd.h>

#ifndef VTR_UPDATE_ENDPOINT
// With this empty default and no environment variable set, there is no update service: a started
// check fails at once, and ApplicationOpen never starts one.
#define VTR_UPDATE_ENDPOINT ""
#endif

namespace {

FXUpdateWindows &Windows()
{
    // A function-local static, built on first use, so SetUpdateWindows works whenever it is
    // called; any callback in it may be empty and callers test it before calling.
    static FXUpdateWindows windows;
    return windows;
}

// Together these allow one FXAppManager at a time: the constructor refuses a second, and the
// destructor lowers the count and clears the pointer.
int gManagerCount = 0;
FXAppManager *gManager = nullptr;

const QString kTitle = QStringLiteral("Application Manager GUI");

void ShowMessage(QWidget *Owner, const QString &Title, const QString &Text)
{
    // With no callback installed the message is dropped without a trace.
    if (Windows().ShowMessage)
        Windows().ShowMessage(Owner, Title, Text);
}

QString WithSeparator(const QString &Path)
{
    // A slash is added only when missing, so "data" and "data/" both give "data/".
    return Path.endsWith(QChar('/')) ? Path : Path + QChar('/');
}

void ForceFolder(const QString &Path)
{
    // mkpath also creates missing parent folders and succeeds when the folder already exists, so
    // only a real failure throws.
    if (!QDir().mkpath(Path))
        throw EOSError(QStringLiteral("The folder \"%1\" could not be created").arg(Path), EIO);
}

QString RandomIdentifier()
{
    static const char chars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString id;
    // Twenty characters drawn from the 36 in chars; the constructor uses this so the paths are
    // usable before a real identifier is set.
    for (int i = 0; i < 20; ++i)
        id += QChar(chars[QRandomGenerator::global()->bounded(36)]);
    return id;
}

// The user's short date format; two-digit years read as this century, and ISO dates as well
// (a file written under another locale).
QDate ReadShortDate(const QString &Text)
{
    const QLocale locale;
    // A short format with a two-digit year is read by QLocale in the 1900s, so such a year is
    // moved forward one century; a format containing yyyy is left as parsed.
    QDate date = locale.toDate(Text, QLocale::ShortFormat);
    if (date.isValid()) {
        const QString format = locale.dateFormat(QLocale::ShortFormat);
        if (!format.contains(QStringLiteral("yyyy")) && date.year() < 2000)
            date = date.addYears(100);
        return date;
    }
    // Reached when the locale format does not match; an empty or unreadable text gives an invalid
    // date, which LoadSettings ignores.
    return QDate::fromString(Text.trimmed(), Qt::ISODate);
}

QString ShortDate(const QDate &Date)
{
    // The same format ReadShortDate tries first, so a value saved under one locale reads back
    // under it unchanged.
    return QLocale().toString(Date, QLocale::ShortFormat);
}

} // namespace

// ---- windows of the update check -------------------------------------------------------------

void SetUpdateWindows(const FXUpdateWindows &W)
{
    // Replaces every callback at once: one left empty in W becomes empty here.
    Windows() = W;
}

const FXUpdateWindows &UpdateWindows()
{
    return Windows();
}

FXUpdateOffer ResolveUpdateOffer(bool Forced)
{
    FXAppManagerClass *m = AppManagerClass();
    FXUpdateOffer offer;
    // A failed check is reported even when an older successful result said a newer version exists.
    if (!m->UpdateCheckSuccess()) {
        offer.Kind = FXUpdateOffer::TKind::CheckFailed;
        offer.Title = QStringLiteral("An error occured");
        offer.Text = QStringLiteral("We could not check for updates");
    } else if (m->NewVersion()) {
        // An empty link under "updateurl" gives LinkMissing rather than an offer that cannot be
        // downloaded.
        const QString link = m->ServerVersion().GetDownloadLink(QStringLiteral("updateurl"));
        if (link.isEmpty()) {
            offer.Kind = FXUpdateOffer::TKind::LinkMissing;
            offer.Title = QStringLiteral("An error occured");
            offer.Text = QStringLiteral(
                "The update link was not found. You will need to update manually.");
        } else {
            offer.Kind = FXUpdateOffer::TKind::Offer;
            // A forced update cannot be put off.
            offer.AllowSnooze = !Forced;
            offer.AppName = m->ApplicationName();
            offer.DownloadURL = link;
            offer.InstallParameters = QStringLiteral("-ad");
        }
    }
    // A successful check without a newer version returns the offer as default-constructed.
    return offer;
}

void PresentUpdateCheckResult(QWidget *Owner, bool Forced)
{
    const FXUpdateOffer offer = ResolveUpdateOffer(Forced);
    // Only an Offer opens the update window, and only when that callback is installed.
    switch (offer.Kind) {
    case FXUpdateOffer::TKind::Nothing:
        break;
    case FXUpdateOffer::TKind::CheckFailed:
    case FXUpdateOffer::TKind::LinkMissing:
        ShowMessage(Owner, offer.Title, offer.Text);
        break;
    case FXUpdateOffer::TKind::Offer:
        if (Windows().ShowUpdateWindow)
            Windows().ShowUpdateWindow(Owner, offer);
        break;
    }
}

QString DefaultUpdateEndpoint()
{
    const QString fromEnvironment = qEnvironmentVariable("VTR_UPDATE_ENDPOINT");
    // The environment variable wins over the build-time value; an empty variable counts as unset.
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStringLiteral(VTR_UPDATE_ENDPOINT);
}

// ---- placement rules -------------------------------------------------------------------------

QRect PlacementWorkArea(const QRect &Bounds, const QList<QRect> &WorkAreas)
{
    // An empty list gives a null rectangle, which FitIntoWorkArea treats as no limit.
    if (WorkAreas.isEmpty())
        return QRect();
    QRect best = WorkAreas.first();
    qint64 bestArea = 0;
    // Picks the area sharing the most surface with the window; on ties, and when the window
    // overlaps none, the earlier area wins, which WorkAreas makes the primary screen.
    for (const QRect &area : WorkAreas) {
        const QRect common = area.intersected(Bounds);
        // The product is taken in 64 bits so large rectangles cannot overflow int.
        const qint64 size = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        if (size > bestArea) {
            bestArea = size;
            best = area;
        }
    }
    return best;
}

QRect FitIntoWorkArea(const QRect &Bounds, const QRect &WorkArea)
{
    if (WorkArea.isEmpty())
        return Bounds;
    // A window larger than the work area is made to fit, so its title bar stays reachable.
    QRect r(Bounds.topLeft(),
            QSize(qMin(Bounds.width(), WorkArea.width()), qMin(Bounds.height(), WorkArea.height())));
    // Size is clipped first, so moving right after left cannot push the left edge out again: a
    // 400-wide window at x 1800 in a work area whose right edge is 1919 has right 2199 and is
    // moved to left 1520.
    if (r.left() < WorkArea.left())
        r.moveLeft(WorkArea.left());
    if (r.right() > WorkArea.right())
        r.moveRight(WorkArea.right());
    if (r.top() < WorkArea.top())
        r.moveTop(WorkArea.top());
    if (r.bottom() > WorkArea.bottom())
        r.moveBottom(WorkArea.bottom());
    return r;
}

// ---- FXAppManagerClass -----------------------------------------------------------------------

struct FXAppManagerClass::TCheckResult
{
    // The value of FCheckNumber when the check began; FinishCheck drops a result whose number no
    // longer matches.
    quint64 Number = 0;
    bool Success = false;
    FXVersion Server;
    QDateTime When;
};

FXAppManagerClass::FXAppManagerClass()
{
    FAppDataPath = WithSeparator(GetAppDataFolder());
    FAppPackagesPath = WithSeparator(GetAppPackagesFolder());
    // Only paths are computed here; nothing is written to disk.
    FAPiEndpoint = DefaultUpdateEndpoint();
    // Made when it is first needed (CheckIdentifier), not here: a program that never saves
    // anything leaves no folder behind.
}

FXAppManagerClass::~FXAppManagerClass()
{
    // Waits up to a second for a running worker before the manager goes away.
    StopUpdateCheck(1000);
}

FXAppManagerClass *AppManagerClass()
{
    // One instance for the whole process, built on the first call.
    static FXAppManagerClass instance;
    return &instance;
}

void FXAppManagerClass::SetAppIdentifier(const QString &Value)
{
    // A new identifier rebuilds the folder and both ini paths; the folder itself is not created
    // here.
    if (Value == FAppIdentifier)
        return;
    FAppIdentifier = Value;
    FAppSelfFolder = FAppPackagesPath + Value + QChar('/');
    FAppConfig = FAppSelfFolder + QStringLiteral("configurations.ini");
    FAppWindows = FAppSelfFolder + QStringLiteral("windows.ini");
}

void FXAppManagerClass::CheckIdentifier()
{
    // Called before every load and save, so the placeholder or real identifier must already be
    // set.
    if (FAppIdentifier.isEmpty())
        throw Exception(QStringLiteral("ERROR: Application identifier has not been initialised."));
    ForceFolder(FAppSelfFolder);
}

void FXAppManagerClass::CheckForUpdates()
{
    // A check already running makes this a no-op; the flag is cleared only by FinishCheck or
    // StopUpdateCheck.
    if (FCheckingUpdates)
        return;
    FCheckingUpdates = true;
    // The worker holds its own share of the flag, so StopUpdateCheck can set it through FCancel
    // even after the worker has been released.
    auto cancel = std::make_shared<std::atomic_bool>(false);
    FCancel = cancel;
    // Each start gets a new number, so a result from an earlier, stopped check is recognised as
    // stale.
    const quint64 number = ++FCheckNumber;
    const QString name = FAPIName;
    const QString endpoint = FAPiEndpoint;
    const FXVersion current = FAppVersion;
    // The worker reads only the copies captured here; this is used only as the target of the
    // queued call.
    QThread *worker = QThread::create([this, cancel, number, name, endpoint, current] {
        SetThreadCancelFlag(cancel);
        TCheckResult result;
        result.Number = number;
        try {
            // A missing endpoint is treated like a failed download: Success stays false.
            if (endpoint.isEmpty())
                throw Exception(QStringLiteral("No update service is configured"));
            result.Server.APILoad(name, current, endpoint);
            result.Success = true;
        } catch (const std::exception &) {
            result.Success = false;
        }
        result.When = QDateTime::currentDateTime();
        // Checked before posting so a stopped check never queues a completion.
        if (cancel->load())
            return;  // shutting down: nobody waits for the result
        // The UI thread stores the results and runs the completion.
        QMetaObject::invokeMethod(this, [this, result] { FinishCheck(result); },
                                  Qt::QueuedConnection);
    });
    // The thread object frees itself when the thread ends.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    FWorker = worker;
    worker->start();
}

void FXAppManagerClass::FinishCheck(const TCheckResult &Result)
{
    // Results of stopped or superseded checks are ignored, so OnCheckCompleted never fires for
    // them.
    if (Result.Number != FCheckNumber || !FCheckingUpdates)
        return;
    FUpdateCheckSuccess = Result.Success;
    if (Result.Success) {
        FServerVersion = Result.Server;
        FUpdateResult = FServerVersion.CompareTo(FAppVersion);
    } else
        FUpdateResult = 0;
    // Set on failure too, so a failed check still counts as the last check for the interval.
    FLastUpdateCheck = Result.When;
    // Cleared before the callback so the callback can start another check.
    FCheckingUpdates = false;
    if (OnCheckCompleted)
        OnCheckCompleted();
}

void FXAppManagerClass::StopUpdateCheck(int WaitMs)
{
    // Set first, so a worker that finishes during the wait does not post its result.
    if (FCancel)
        FCancel->store(true);
    QThread *worker = FWorker.data();
    // Never waits on the calling thread itself, and waits at most WaitMs.
    if (worker && worker->isRunning() && worker != QThread::currentThread()) {
        if (worker->wait(QDeadlineTimer(WaitMs)))
            delete worker;
        // else: left to end on its own; it touches nothing but its own copies.
    }
    // Makes any result already queued stale, so FinishCheck discards it.
    ++FCheckNumber;
    FCheckingUpdates = false;
}

void FXAppManagerClass::LoadSettings()
{
    CheckIdentifier();
    TMemIniFile ini(FAppConfig);
    // A missing key reads as empty, which gives an invalid date and leaves FLastUpdateCheck as it
    // was.
    const QString text = ini.ReadString(QStringLiteral("Passive"), QStringLiteral("Last update"), QString());
    const QDate date = ReadShortDate(text);
    if (date.isValid())
        FLastUpdateCheck = QDateTime(date, QTime(0, 0));
}

void FXAppManagerClass::SaveSettings()
{
    CheckIdentifier();
    TMemIniFile ini(FAppConfig);
    // An invalid date is written as empty text, which LoadSettings reads back as no value.
    ini.WriteString(QStringLiteral("Passive"), QStringLiteral("Last update"),
                    FLastUpdateCheck.isValid() ? ShortDate(FLastUpdateCheck.date()) : QString());
    ini.UpdateFile();
}

QList<QRect> FXAppManagerClass::WorkAreas() const
{
    // An override list replaces the screen query entirely.
    if (!FWorkAreasOverride.isEmpty())
        return FWorkAreasOverride;
    QList<QRect> areas;
    // The primary screen comes first so PlacementWorkArea prefers it on ties.
    if (QScreen *primary = QGuiApplication::primaryScreen())
        areas.append(primary->availableGeometry());
    for (QScreen *screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            areas.append(screen->availableGeometry());
    return areas;
}

namespace {
QString FormSection(QWidget *Form)
{
    // Forms of one class without object names share one section.
    return Form->objectName().isEmpty() ? QString::fromLatin1(Form->metaObject()->className())
                                        : Form->objectName();
}

int StateNumber(Qt::WindowStates State)
{
    // Minimised is tested first, so a window both minimised and maximised is stored as 1.
    if (State & Qt::WindowMinimized)
        return 1;
    if (State & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return 2;
    return 0;
}
} // namespace

void FXAppManagerClass::LoadFormData(QWidget *Form)
{
    CheckIdentifier();
    TMemIniFile ini(FAppWindows);
    const QString section = FormSection(Form);
    if (!ini.SectionExists(section))
        return;
    // Used as the default when the State key is missing.
    const int currentState = StateNumber(Form->windowState());
    // Switched to normal first so the geometry below applies to the normal bounds.
    Form->setWindowState(Qt::WindowNoState);
    const QRect current = Form->normalGeometry().isValid() ? Form->normalGeometry() : Form->geometry();
    QRect bounds(ini.ReadInteger(section, QStringLiteral("Left"), current.x()),
                 ini.ReadInteger(section, QStringLiteral("Top"), current.y()),
                 ini.ReadInteger(section, QStringLiteral("Width"), current.width()),
                 ini.ReadInteger(section, QStringLiteral("Height"), current.height()));
    // A zero or negative saved size falls back to the current size.
    if (bounds.width() < 1 || bounds.height() < 1)
        bounds.setSize(current.size());
    // Placed on the screen it overlaps most, then shrunk and moved into it.
    bounds = FitIntoWorkArea(bounds, PlacementWorkArea(bounds, WorkAreas()));
    // A saved State of 2, maximised or full screen, comes back maximised.
    Form->setGeometry(bounds);
    // A window saved minimised comes back normal.
    if (ini.ReadInteger(section, QStringLiteral("State"), currentState) == 2)
        Form->setWindowState(Qt::WindowMaximized);
}

void FXAppManagerClass::SaveFormData(QWidget *Form, bool Closing)
{
    CheckIdentifier();
    TMemIniFile ini(FAppWindows);
    const QString section = FormSection(Form);
    // The normal-state bounds can be read in any state: the window is never switched to read them.
    const QRect normal = Form->normalGeometry().isValid() ? Form->normalGeometry() : Form->geometry();
    // State is written as 0 normal, 1 minimised or 2 maximised/full screen; the bounds are always
    // the normal ones.
    ini.WriteInteger(section, QStringLiteral("State"), StateNumber(Form->windowState()));
    ini.WriteInteger(section, QStringLiteral("Left"), normal.x());
    ini.WriteInteger(section, QStringLiteral("Top"), normal.y());
    ini.WriteInteger(section, QStringLiteral("Width"), normal.width());
    ini.WriteInteger(section, QStringLiteral("Height"), normal.height());
    ini.UpdateFile();
}

void FXAppManagerClass::RestartApplicationProcess(QWidget *MainForm)
{
    if (MainForm)
        MainForm->close();
    // Starts a new copy of the executable; the current process is not ended here.
    ShellOpen(QCoreApplication::applicationFilePath());
}

// ---- FXAppManager ----------------------------------------------------------------------------

FXAppManager *AppManager()
{
    // Null before the first FXAppManager is built and after it is destroyed.
    return gManager;
}

FXAppManager::FXAppManager(QObject *Owner) : QObject(Owner)
{
    auto *form = qobject_cast<QWidget *>(Owner);
    // The owner must be a top-level widget, otherwise construction is aborted with a message.
    if (!form || !form->isWindow()) {
        ShowMessage(form, kTitle, QStringLiteral("The Application manager must have the form as a Form."));
        throw EAbort();
    }
    if (gManagerCount > 0) {
        ShowMessage(form, kTitle,
                    QStringLiteral("Hey! The Application may only have one App Manager.\r\r"
                                   "Please place It on the main form."));
        throw EAbort();
    }
    ++gManagerCount;
    gManager = this;
    MainForm = form;
    FAPIEndpoint = DefaultUpdateEndpoint();
    // A random identifier gives the paths a valid folder until a real one replaces it.
    SetApplicationIdentifier(RandomIdentifier());
    // Saving must happen while the window still exists.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
            try {
                // aboutToQuit and the destructor both call this; FClosed makes only the first one
                // save.
                ApplicationClose();
            } catch (const std::exception &) {
                // Nothing may leave a signal; the next start reads what was saved before.
            }
        });
}

FXAppManager::~FXAppManager()
{
    // qMax keeps the count from going below zero.
    gManagerCount = qMax(0, gManagerCount - 1);
    if (gManager == this)
        gManager = nullptr;
    // Cleared so a check finishing later does not call back into this manager.
    AppManagerClass()->OnCheckCompleted = nullptr;
    try {
        ApplicationClose();
    } catch (const std::exception &) {
        // A destructor cannot report; the next start reads what was saved before.
    }
    AppManagerClass()->StopUpdateCheck();
}

void FXAppManager::SetApplicationIdentifier(const QString &Value)
{
    // Stored lower-case; an empty value is ignored, so the identifier never becomes empty here.
    const QString lower = Value.toLower();
    if (lower.isEmpty() || lower == FApplicationIdentifier)
        return;
    FApplicationIdentifier = lower;
    AppManagerClass()->SetAppIdentifier(lower);
}

void FXAppManager::SetAppVersion(const QString &Value)
{
    // Kept locally until Loaded copies it into the manager.
    FAppVersion.Parse(Value);
}

void FXAppManager::SetAPIEndpoint(const QString &Value)
{
    if (Value == FAPIEndpoint)
        return;
    FAPIEndpoint = Value;
    AppManagerClass()->SetAPiEndpoint(Value);
}

void FXAppManager::SetApplicationName(const QString &Value)
{
    if (Value == FApplicationName)
        return;
    FApplicationName = Value;
    AppManagerClass()->SetApplicationName(Value);
}

void FXAppManager::SetHasAppData(bool Value)
{
    FHasAppData = Value;
    // Created at once; ForceFolder throws when it cannot be made.
    if (Value)
        ForceFolder(AppData());
}

QString FXAppManager::AppData() const
{
    QString path = AppManagerClass()->AppData();
    if (!FPublisherName.isEmpty())
        path += FPublisherName + QChar('/');
    // Root, then the publisher folder when set, then the application name or, without one, the
    // identifier: no name and identifier "abc" give root + "abc/".
    path += (FApplicationName.isEmpty() ? FApplicationIdentifier : FApplicationName) + QChar('/');
    return path;
}

QString FXAppManager::LastUpdateCheck() const
{
    const QDateTime last = AppManagerClass()->LastUpdateCheck();
    return last.isValid() ? ShortDate(last.date()) : QString();
}

void FXAppManager::Loaded()
{
    FXAppManagerClass *m = AppManagerClass();
    // All properties are pushed again here because LoadSettings and the update check read them
    // from the manager.
    m->SetAPiEndpoint(FAPIEndpoint);
    m->SetAPIName(FAPIName);
    m->SetAppVersion(FAppVersion);
    m->SetApplicationName(FApplicationName);
    ApplicationOpen();
    if (OnApplicationLoaded)
        OnApplicationLoaded(this);
}

void FXAppManager::ApplicationOpen()
{
    FXAppManagerClass *m = AppManagerClass();
    if (FSingleInstance) {
        SetInstanceName(FApplicationIdentifier);
        if (OtherInstanceRunning()) {
            // Close applies when no handler changes it.
            FXOtherInstanceAction action = FXOtherInstanceAction::Close;
            if (OnOtherInstance)
                OnOtherInstance(this, action);
            // The other instance receives the arguments without the program path, unless the
            // action is Nothing.
            if (action != FXOtherInstanceAction::Nothing)
                HandOverToOtherInstance(QCoreApplication::arguments().mid(1));
            if (action == FXOtherInstanceAction::KillProcess)
                ::_exit(0);
            if (action == FXOtherInstanceAction::Close) {
                // The window is never shown; the message loop ends as soon as it starts.
                FTerminating = true;
                MainForm->setAttribute(Qt::WA_DontShowOnScreen);
                QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                          Qt::QueuedConnection);
            }
        } else {
            // The handler may run after this manager is destroyed; the guard makes it do nothing
            // then.
            QPointer<FXAppManager> self = this;
            SetOtherInstanceHandler([self](const QStringList &Arguments) {
                if (!self)
                    return;
                QWidget *form = self->MainForm;
                // Only the minimised flag is removed, so a maximised window stays maximised.
                if (form->windowState() & Qt::WindowMinimized)
                    form->setWindowState(form->windowState() & ~Qt::WindowMinimized);
                form->show();
                form->raise();
                form->activateWindow();
                if (self->OnInstanceHandOver)
                    self->OnInstanceHandOver(self, Arguments);
            });
        }
    }
    if (FAutomaticTasks.Contains(FXAppTask::WindowLoadForm))
        FormOpening();
    m->LoadSettings();
    for (const QString &entry : FAppDataStructure)
        ForceFolder(AppData() + entry);
    // A negative interval turns automatic checks off.
    if (FUpdateCheckInterval < 0 || FTerminating)  // -1: never
        return;
    const QDateTime last = m->LastUpdateCheck();
    // No previous check counts as infinitely old and is always due; abs makes a last check three
    // days in the future count as three days old, and an interval of 0 checks on every start.
    const qint64 days = last.isValid() ? last.secsTo(QDateTime::currentDateTime()) / 86400
                                       : std::numeric_limits<qint64>::max();
    // Without an update service there is nothing to check: skipped without a word.
    if (std::abs(days) >= FUpdateCheckInterval && !m->APiEndpoint().isEmpty()) {
        FUpdateCheckUserInitiated = false;
        StartUpdateCheck();
    }
}

void FXAppManager::ApplicationClose()
{
    // Runs at most once per manager, and never after a Close hand-over.
    if (FClosed || FTerminating)
        return;
    FClosed = true;
    if (FAutomaticTasks.Contains(FXAppTask::WindowSaveForm))
        FormClosing();
    AppManagerClass()->SaveSettings();
}

void FXAppManager::FormOpening()
{
    AppManagerClass()->LoadFormData(MainForm);
}

void FXAppManager::FormClosing()
{
    AppManagerClass()->SaveFormData(MainForm, true);
}

void FXAppManager::StartUpdateCheck()
{
    FXAppManagerClass *m = AppManagerClass();
    // While a check is running nothing happens, not even OnUpdateStartCheck.
    if (m->CheckingForUpdates())
        return;
    if (OnUpdateStartCheck)
        OnUpdateStartCheck(this);
    QPointer<FXAppManager> self = this;
    // The completion is replaced each time and reaches this manager only while it exists.
    m->OnCheckCompleted = [self] {
        if (self)
            self->CheckCompleted();
    };
    m->CheckForUpdates();
}

void FXAppManager::CheckCompleted()
{
    if (OnUpdateChecked)
        OnUpdateChecked(this);
    if (FAutomaticTasks.Contains(FXAppTask::UpdatePrompt))
        PresentUpdateCheckResult(MainForm, FAutomaticTasks.Contains(FXAppTask::UpdateForce));
    if (FAutomaticTasks.Contains(FXAppTask::UpdateShowUserScreen) && FormPrompt) {
        // Closes the checking window opened by InitiateUserUpdateCheck.
        if (Windows().CloseUpdateCheckScreen)
            Windows().CloseUpdateCheckScreen(FormPrompt);
        FormPrompt = nullptr;
    }
}

void FXAppManager::InitiateUserUpdateCheck()
{
    FUpdateCheckUserInitiated = true;
    QPointer<FXAppManager> self = this;
    if (FAutomaticTasks.Contains(FXAppTask::UpdateShowUserScreen) &&
        Windows().ShowUpdateCheckScreen) {
        FormPrompt = Windows().ShowUpdateCheckScreen(
            MainForm, QStringLiteral("Checking for updates"),
            QStringLiteral("Checking the update server for a new version of \"%1\". Please stand by...")
                .arg(FApplicationName),
            QStringLiteral("Now contacting the update server"));
        // Input keeps flowing while the checking window is shown.
        for (quint32 i = 0; i < FUserUpdateWaitDelay / 5; ++i) {
            QCoreApplication::processEvents();
            if (!self)
                return;
            QThread::msleep(5);
        }
    }
    StartUpdateCheck();
}
