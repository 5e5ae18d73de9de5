#pragma once
// Tidara's start-up, command line, relaunches and uninstall steps. Nothing here opens a window:
// the wizard reaches the engine through IUninstallerWindow, and the program hands ShowDialog its
// modal box through SetDialogFunction.

#include "Vtr.Windows.h"

#include <QString>
#include <QStringList>
#include <functional>

// The product this uninstaller removes.
extern const char *const kProductName;       // names the uninstall record and the shortcuts
extern const char *const kProductAppData;    // before ExpandPathMacros
extern const char *const kProductExecutable;
extern const char *const kUninstallerExecutable;  // this program's name in the install folder
extern const char *const kProductAppModelID;

struct TAppInfo
{
    QString AppName;
    QString InstallPath;
    QString AppDataPath;
    QString ExeLocation;  // InstallPath + executable name, nothing inserted between
    QString AppModelID;
    bool AppModelUninstallUnregister = false;
    bool UserInstall = false;
    QString RegistryRecord;  // below the root key
    QString RegistryHIVE;    // "HKEY_CURRENT_USER" or "HKEY_LOCAL_MACHINE"
    bool RemoveProgramData = true;

    bool HasAppModelID() const { return !AppModelID.isEmpty(); }
};

extern TAppInfo AppInfo;
extern bool IsAdmin;
extern bool AutoDelete;
extern bool AutoClose;
extern bool RemoveProgramData;
extern quint8 StartPage;  // 1 Welcome, 3 Uninstall
extern qint32 UninstallStep;
extern bool Failed;
extern bool Succeeded;
extern bool Closing;
extern TProcess BlockingProcess;
extern QString FailureText;  // why the last failed step failed
extern int ExitCode;         // what the program returns once its window has closed
extern const QString HelpText;

// What the engine needs of the wizard window.
class IUninstallerWindow
{
public:
    virtual ~IUninstallerWindow() = default;
    virtual bool WindowVisible() const = 0;
    virtual void SetPage(int Page) = 0;       // 4 success, 5 error
    virtual void SetProgress(int Percent) = 0;
    virtual void StopUninstallTick() = 0;
    virtual void CloseWindow() = 0;
};
// The window that exists now, or null.
void SetUninstallerWindow(IUninstallerWindow *Window);
IUninstallerWindow *UninstallerWindow();

// Title, text, button captions -> the chosen button's index. Without one, ShowDialog writes to
// standard error and returns 0.
using TDialogFunction = std::function<int(const QString &, const QString &, const QStringList &)>;
void SetDialogFunction(TDialogFunction Function);

// Ends the process with Code at once (standard streams flushed).
[[noreturn]] void EndProcess(int Code);

void LoadAppInfo();
[[noreturn]] void ShowFailure(const QString &Text, int Code);
// Started from the install folder, copies itself into a private temporary folder, starts the copy
// and ends (0). An all-users install without root stays: its elevation comes first.
void RelocateToTemp();
void ParseCommandLine();
// The help text: one console line per piece on a console, else in a dialog titled "Help".
void ShowHelp(bool Console);
bool NeedsElevation();
void RelaunchElevated(const QString &Extra);
void ConsoleLine(const QString &Text);
int ShowDialog(const QString &Title, const QString &Text, const QStringList &Buttons);

// A new folder below the temporary folder that only this user may enter (mkdtemp: a fresh name,
// mode 0700). Raises Exception when it cannot be made.
QString MakePrivateTempFolder();
// The temporary copy's path in such a folder.
QString TempCopyPath(const QString &Folder);
// The installed uninstaller (install folder + kUninstallerExecutable); empty without an absolute
// install folder.
QString InstalledUninstallerPath();

// The argument vectors of the relaunches, formed but not started. The elevated relaunch names the
// installed uninstaller, never the running copy; its Program is empty when that file is missing.
TShellCommand TempCopyCommand(const QString &Target);
TShellCommand ElevatedRelaunchCommand(const QString &Extra);
// Removes File, and its folder too when File is a temporary copy in its private folder.
TShellCommand SelfDeletionCommand(const QString &File);

// 1 Prepare, 2 Delete Files, 3 Remove Records; other numbers do nothing. Prepare raises;
// the others set Failed.
void RunUninstallStep(int Step);
bool FindRunningInstance();
// Ends BlockingProcess (not awaited).
void TerminateBlockingProcess();
void RemoveUninstallEntry();
// One tick of the wizard's step timer: the next step, or the end. A Prepare step that raises
// ends the uninstall there (Failed, nothing deleted, the record kept).
void UninstallTickTimer();
void EndUninstall();
void FinishUninstaller();
void FinishIfAutoClose();

// Why Folder must not be deleted as an install folder: not absolute, the root of a file system,
// the home folder, one of the user's XDG folders, a system folder, the registry store, or a
// folder holding any of them. Empty when it may be deleted.
QString ProtectedFolderReason(const QString &Folder);
