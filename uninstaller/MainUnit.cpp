/*
 * Holds the uninstaller's shared state and the steps of a run. LoadAppInfo fills AppInfo from the
 * uninstall record, RelocateToTemp restarts the program from a private temporary copy when it runs
 * from the install folder, and ParseCommandLine reads the switches, relaunches elevated when
 * needed and, for -silent, runs steps 1 to 3 at once. In the window, UninstallTickTimer runs one
 * step per tick and EndUninstall shows the result page. Failed, Succeeded and FailureText carry a
 * step's outcome to the code that reports it, and FinishUninstaller turns it into ExitCode.
 * Folders are deleted only after ProtectedFolderReason accepts them.
 */
#include "MainUnit.h"

#include "InstallerShared.h"
#include "Platform.Exceptions.h"
#include "Platform.Files.h"
#include "Platform.RegistryStore.h"
#include "Vtr.Console.h"
#include "Vtr.Registry.h"
#include "Vtr.WindowsRT.AppRegistration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

const char *const kProductName = "Rovatune";
const char *const kProductAppData = "%APPDATA%/Vantor Software/Rovatune";
// The program's own folder of update packages, made by its application manager.
const char *const kProductPackages = "%APPDATA%/Packages/rovatune";
const char *const kProductExecutable = "rovatune";
const char *const kUninstallerExecutable = "tidara";
const char *const kProductAppModelID = "com.vantorsoft.rovatune";

TAppInfo AppInfo;
bool IsAdmin = false;
bool AutoDelete = false;
bool AutoClose = false;
bool RemoveProgramData = true;
// Set to 3 by -start.
quint8 StartPage = 1;
// Counts timer ticks from 0; steps 1 to 3 are run as it reaches them.
qint32 UninstallStep = 0;
bool Failed = false;
bool Succeeded = false;
bool Closing = false;
TProcess BlockingProcess;
QString FailureText;
// Stays 1 until FinishUninstaller sets it from Succeeded.
int ExitCode = 1;

// Lines are separated by '\r': ShowHelp splits on it for the console, and ShowDialog's fallback
// turns each one into '\n'.
const QString HelpText = QStringLiteral(
    "Avalabile Parameters:\r"
    "\r"
    "------------------------\r"
    "-help -> Shows this information\r"
    "-silent -> Installs the program in the background with no GUI\r"
    "-start -> Starts the instalation process after opening the program\r"
    "-auto-close -> Close the uninstaller after the operation completed\r"
    "-keep-app-data -> Set the install path\r"
    "-auto-delete -> Auto-delete installer when closed\r"
    "-r <filename> -> Load installer report\r");

namespace {

IUninstallerWindow *GWindow = nullptr;
TDialogFunction GDialog;

// The toolkit's Exception gives its Message; any other exception gives what() in the local
// encoding.
QString ErrorText(const std::exception &E)
{
    if (const auto *e = dynamic_cast<const Exception *>(&E))
        return e->Message();
    return QString::fromLocal8Bit(E.what());
}

QString WithSlash(const QString &Path) { return Path.endsWith('/') ? Path : Path + '/'; }

const char *const kTempCopyName = "uninstaller_temp";
const char *const kPrivateFolderPrefix = "tidara-";

// The private folder File was copied into: File is the temporary copy, its folder carries the
// prefix, is a real folder (no link), is ours and only ours. Empty otherwise.
QString PrivateTempFolderOf(const QString &File)
{
    // The name checks come first, so a path that is not the temporary copy never reaches lstat.
    const QFileInfo file(File);
    const QString folder = file.absolutePath();
    if (file.fileName() != QLatin1String(kTempCopyName) ||
        !QFileInfo(folder).fileName().startsWith(QLatin1String(kPrivateFolderPrefix)))
        return {};
    // lstat does not follow a link, so a link named like the folder is refused; the owner must be
    // this process's effective user and the mode exactly 0700, the mode mkdtemp creates.
    struct stat st;
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::geteuid() || (st.st_mode & 07777) != 0700)
        return {};
    return folder;
}

// The folders an install folder may neither be nor hold.
QStringList ProtectedFolders()
{
    QStringList list = {
        "/bin", "/boot", "/dev", "/etc", "/home", "/lib", "/lib32", "/lib64", "/libx32", "/media", "/mnt",
        "/opt", "/proc", "/root", "/run", "/sbin", "/snap", "/srv", "/sys", "/tmp", "/usr", "/var",
        "/usr/bin", "/usr/sbin", "/usr/lib", "/usr/lib32", "/usr/lib64", "/usr/libexec", "/usr/include",
        "/usr/share", "/usr/src", "/usr/games", "/usr/share/applications", "/usr/local", "/usr/local/bin",
        "/usr/local/sbin", "/usr/local/lib", "/usr/local/share", "/usr/local/share/applications",
        "/usr/local/include", "/usr/local/etc", "/var/lib", "/var/log", "/var/cache", "/var/tmp",
        "/var/spool", "/var/opt", "/var/mail",
    };
    const QString home = QDir::homePath();
    list << home << home + "/.local" << home + "/.local/bin" << home + "/.local/state" << home + "/.cache";
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QString value = qEnvironmentVariable(name);
        // Only absolute values are kept, so an unset variable adds nothing.
        if (QDir::isAbsolutePath(value))
            list << value;
    }
    for (const char *name : {"XDG_DATA_DIRS", "XDG_CONFIG_DIRS"})
        for (const QString &dir : qEnvironmentVariable(name).split(':', Qt::SkipEmptyParts))
            if (QDir::isAbsolutePath(dir))
                list << dir;
    for (TUserFolder kind : {TUserFolder::AppData, TUserFolder::LocalAppData, TUserFolder::Documents,
                             TUserFolder::Pictures, TUserFolder::Desktop, TUserFolder::Music, TUserFolder::Videos,
                             TUserFolder::StartMenu, TUserFolder::Startup, TUserFolder::Downloads})
        list << GetUserShellFolder(kind);
    list << ExpandPathMacros("%TEMP%") << SystemApplicationsFolder();
    list << platform::RegistryStoreFolder(HKEY_CURRENT_USER) << platform::RegistryStoreFolder(HKEY_LOCAL_MACHINE);
    QStringList cleaned;
    // Each entry is kept both cleaned and, when it resolves, canonical, so a folder reached
    // through a link matches either spelling.
    for (const QString &p : list) {
        if (!QDir::isAbsolutePath(p))
            continue;
        cleaned << QDir::cleanPath(p);
        const QString canonical = QFileInfo(p).canonicalFilePath();
        if (!canonical.isEmpty())
            cleaned << canonical;
    }
    cleaned.removeDuplicates();
    return cleaned;
}

// The appended '/' keeps "/opt/app" from counting as an ancestor of "/opt/application"; "/" holds
// everything.
bool IsAncestorOrSame(const QString &Folder, const QString &Other)
{
    return Folder == "/" || Other == Folder || Other.startsWith(Folder + '/');
}

// A mount point: its parent lies on another device (or it is "/" itself).
bool IsFileSystemRoot(const QString &Folder)
{
    // Looks at the folder and its ".." entry: different devices mean a mount point, and the same
    // inode means "/" (whose ".." is itself). A failing stat gives false.
    struct stat self, parent;
    const QByteArray path = QFile::encodeName(Folder);
    if (::stat(path.constData(), &self) != 0 || ::stat((path + "/..").constData(), &parent) != 0)
        return false;
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

void StartDetached(const TShellCommand &Command, bool Visible)
{
    ShellRun(Command.Program, Visible, Command.Arguments, false, Command.Directory);
}

// Extra is split on spaces, then -force and this run's parameters follow it.
QStringList ElevatedParameters(const QString &Extra)
{
    QStringList params = Extra.split(' ', Qt::SkipEmptyParts);
    params << QStringLiteral("-force") << GetParameterList();
    return params;
}

void DeleteDesktopShortcut()
{
    const QString file = WithSlash(GetUserShellFolder(TUserFolder::Desktop)) + AppInfo.AppName + ".desktop";
    const QFileInfo info(file);
    // isSymLink covers a dangling link, for which exists() is false.
    if (info.exists() || info.isSymLink())
        platform::DeleteFile(file);
}

void PrepareStep()
{
    DeleteDesktopShortcut();
    if (AppInfo.HasAppModelID() && AppInfo.AppModelUninstallUnregister) {
        TAppRegistration registration;
        registration.SetAppUserModelID(AppInfo.AppModelID);
        registration.SetAppName(AppInfo.AppName);
        if (AppInfo.UserInstall)
            registration.UnRegisterApp(false);
        else
            registration.UnRegisterAll();
    }
}

void DeleteFilesStep()
{
    try {
        // Both folders are checked before anything goes: a refused record deletes nothing.
        const QString install = AppInfo.InstallPath;
        // App data goes only when -keep-app-data was not given and a path is known.
        const bool withData = RemoveProgramData && !AppInfo.AppDataPath.isEmpty();
        if (!install.isEmpty()) {
            const QString reason = ProtectedFolderReason(install);
            if (!reason.isEmpty())
                throw Exception(reason);
        }
        if (withData) {
            const QString reason = ProtectedFolderReason(AppInfo.AppDataPath);
            if (!reason.isEmpty())
                throw Exception(reason);
        }
        // Files that stay (no rights, busy) are left silently, as the platform's tree deletion does.
        if (!install.isEmpty() && platform::DirectoryExists(install))
            platform::DeleteTree(install);
        if (withData && platform::DirectoryExists(AppInfo.AppDataPath))
            platform::DeleteTree(AppInfo.AppDataPath);
        // The folders made for the program alone go once nothing is left in them: rmdir leaves a
        // folder that still holds anything (kept settings, another program of the vendor's).
        const QString packages = ExpandPathMacros(kProductPackages);
        QDir().rmdir(packages);
        QDir().rmdir(QFileInfo(packages).absolutePath());
        if (!AppInfo.AppDataPath.isEmpty())
            QDir().rmdir(QFileInfo(AppInfo.AppDataPath).absolutePath());
    } catch (const std::exception &e) {
        Failed = true;
        FailureText = ErrorText(e);
    }
}

void RemoveRecordsStep()
{
    try {
        RemoveUninstallEntry();
    } catch (const std::exception &e) {
        Failed = true;
        FailureText = ErrorText(e);
    }
    // Succeeded is set only when no earlier step set Failed either.
    if (!Failed)
        Succeeded = true;
}

} // namespace

void SetUninstallerWindow(IUninstallerWindow *Window) { GWindow = Window; }
IUninstallerWindow *UninstallerWindow() { return GWindow; }
void SetDialogFunction(TDialogFunction Function) { GDialog = std::move(Function); }

// Flushes every C stream, then _exit skips atexit handlers and static destructors.
void EndProcess(int Code)
{
    std::fflush(nullptr);
    // No static destructors: the window system may already be gone under a running event loop.
    ::_exit(Code);
}

// Returns an empty text when Folder may be deleted. Both its cleaned and its canonical spelling
// must neither be nor hold a protected folder nor be a file-system root: "/opt/app" passes, while
// "/opt", "/" or "/home/u/x/.." (the home folder) are refused.
QString ProtectedFolderReason(const QString &Folder)
{
    if (!QDir::isAbsolutePath(Folder))
        return QStringLiteral("The install folder \"%1\" is not an absolute path; nothing was deleted.").arg(Folder);
    QStringList candidates = {QDir::cleanPath(Folder)};
    const QString canonical = QFileInfo(Folder).canonicalFilePath();
    if (!canonical.isEmpty() && canonical != candidates.first())
        candidates << canonical;
    const QStringList guarded = ProtectedFolders();
    for (const QString &c : candidates) {
        for (const QString &p : guarded)
            if (IsAncestorOrSame(c, p))
                return QStringLiteral("The folder \"%1\" is or holds the protected folder \"%2\"; nothing was deleted.").arg(Folder, p);
        if (IsFileSystemRoot(c))
            return QStringLiteral("The folder \"%1\" is the root of a file system; nothing was deleted.").arg(Folder);
    }
    return {};
}

void ConsoleLine(const QString &Text)
{
    // Writes only when the run uses a console; otherwise the line is dropped.
    if (sysconsole::ConsoleCalled())
        sysconsole::QuickOutput(Text);
}

int ShowDialog(const QString &Title, const QString &Text, const QStringList &Buttons)
{
    // Without a dialog function the message goes to stderr and 0 is returned.
    if (GDialog)
        return GDialog(Title, Text, Buttons);
    const QByteArray text = (Title + ": " + QString(Text).replace('\r', '\n') + '\n').toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    return 0;
}

// Never returns: each branch ends in EndProcess(Code).
void ShowFailure(const QString &Text, int Code)
{
    if (sysconsole::ConsoleCalled()) {
        sysconsole::QuickOutput(Text);
    } else if (HasSwitch("silent")) {
        // A silent run opens no window, also when it fails.
        const QByteArray text = (Text + '\n').toUtf8();
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    } else {
        ShowDialog(QStringLiteral("Error"), Text, {QStringLiteral("OK")});
    }
    EndProcess(Code);
}

void LoadAppInfo()
{
    const TPreviousInstall previous = GetPreviousInstall(kProductName, TInstallSupport::Both);
    // With no record the process ends here with code 10.
    if (!previous.Exists)
        ShowFailure(QStringLiteral("There is no version of this software installed."), 10);
    AppInfo.AppName = kProductName;
    AppInfo.InstallPath = previous.InstallPath;
    AppInfo.AppDataPath = ExpandPathMacros(kProductAppData);
    // Joined without a separator; the record's InstallLocation ends with '/'.
    AppInfo.ExeLocation = AppInfo.InstallPath + kProductExecutable;
    AppInfo.AppModelID = kProductAppModelID;
    AppInfo.AppModelUninstallUnregister = true;
    AppInfo.UserInstall = previous.UserInstall();
    GetRegistryKey(AppInfo.RegistryRecord, AppInfo.RegistryHIVE, AppInfo.AppName, AppInfo.UserInstall);
    AppInfo.RemoveProgramData = true;
}

QString MakePrivateTempFolder()
{
    // mkdtemp replaces the trailing XXXXXX in the buffer in place and creates the folder with mode
    // 0700; the buffer then holds the final name.
    QByteArray name = QFile::encodeName(WithSlash(ExpandPathMacros("%TEMP%")) + kPrivateFolderPrefix + "XXXXXX");
    if (!::mkdtemp(name.data()))
        throw Exception(QStringLiteral("Could not make a temporary folder in %1: %2")
                            .arg(ExpandPathMacros("%TEMP%"), QString::fromLocal8Bit(std::strerror(errno))));
    return QFile::decodeName(name);
}

QString TempCopyPath(const QString &Folder) { return WithSlash(Folder) + kTempCopyName; }

QString InstalledUninstallerPath()
{
    if (!QDir::isAbsolutePath(AppInfo.InstallPath))
        return {};
    return WithSlash(AppInfo.InstallPath) + kUninstallerExecutable;
}

TShellCommand TempCopyCommand(const QString &Target)
{
    // The copy is started with -auto-delete, so when it finishes it removes itself and its private
    // folder; it runs from that folder.
    return ShellRunCommand(Target, QStringList{QStringLiteral("-auto-delete")} + GetParameterList(), false,
                           QFileInfo(Target).absolutePath());
}

void RelocateToTemp()
{
    if (AppInfo.InstallPath.isEmpty())
        return;
    // Root must never run a file the user can replace: without root, an all-users install is
    // elevated from the install folder, and the elevated process makes its own copy.
    if (!AppInfo.UserInstall && !IsAdmin)
        return;
    const QString own = platform::OwnExecutablePath();
    const QString ownFolder = QFileInfo(QFileInfo(own).absolutePath()).canonicalFilePath();
    // Linux names are case-sensitive; links are resolved so two spellings of one folder match.
    const QString installFolder = QFileInfo(AppInfo.InstallPath).canonicalFilePath();
    // Canonical paths are empty for a folder that does not exist, so a missing install folder
    // skips relocation.
    if (installFolder.isEmpty() || ownFolder != installFolder)
        return;
    // A fresh folder per run: whatever another user left in the temporary folder is neither
    // replaced nor run, and cannot block the copy.
    QString folder, target;
    try {
        folder = MakePrivateTempFolder();
        target = TempCopyPath(folder);
        platform::CopyFileNoOverwrite(own, target);
    } catch (const std::exception &e) {
        // Only the empty folder is removed; rmdir leaves it if part of the copy was written.
        // ShowFailure then ends the process, so the copy is never started.
        if (!folder.isEmpty())
            QDir().rmdir(folder);
        ShowFailure(ErrorText(e), 1);
    }
    StartDetached(TempCopyCommand(target), true);
    // Waits half a second after starting the copy, then this process ends with 0.
    QThread::msleep(500);
    EndProcess(0);
}

void ParseCommandLine()
{
    const bool console = sysconsole::ConsoleCalled();
    // -help prints the help and ends the process before any other switch is read.
    if (HasSwitch("help")) {
        ShowHelp(console);
        EndProcess(0);
    }
    ConsoleLine(QString());
    AutoDelete = HasSwitch("auto-delete") || HasSwitch("ad");
    if (HasSwitch("auto-close") || HasSwitch("closeafterfinish"))
        AutoClose = true;
    int mode = 0;
    if (HasSwitch("start"))
        mode = 1;
    // -silent is checked after -start, so it wins when both are given.
    if (HasSwitch("silent"))
        mode = 2;
    RemoveProgramData = !HasSwitch("keep-app-data");
    AppInfo.RemoveProgramData = RemoveProgramData;
    // When elevation is needed, RelaunchElevated starts the elevated copy and ends this process.
    if (NeedsElevation())
        return;
    if (mode == 0)
        return;
    if (AppInfo.UserInstall && !IsAdmin)
        ConsoleLine(QStringLiteral("(!) User Install Type: ") + (IsAdmin ? "true" : "false"));
    if (mode == 1) {
        ConsoleLine(QStringLiteral("(!) Uninstall type: normal"));
        StartPage = 3;
        return;
    }
    ConsoleLine(QStringLiteral("(!) Uninstall type: silent"));
    // PrepareStep's exceptions are not caught inside it, so they arrive here; steps 2 and 3 catch
    // their own.
    try {
        RunUninstallStep(1);
    } catch (const std::exception &e) {
        // Stop before anything is deleted, with the record kept for another try.
        ConsoleLine("<!> " + ErrorText(e));
        ConsoleLine(QStringLiteral("<!> Error: an error occured"));
        Succeeded = false;
        AutoClose = true;
        FinishIfAutoClose();
        return;
    }
    RunUninstallStep(2);
    RunUninstallStep(3);
    if (Succeeded) {
        ConsoleLine(QStringLiteral("(!) Successfully uninstalled!"));
    } else {
        if (!FailureText.isEmpty())
            ConsoleLine("<!> " + FailureText);
        ConsoleLine(QStringLiteral("<!> Error: an error occured"));
    }
    // A silent run always finishes here: with no window, FinishUninstaller ends the process with
    // ExitCode.
    AutoClose = true;
    FinishIfAutoClose();
}

void ShowHelp(bool Console)
{
    if (Console) {
        // The text ends with '\r', which leaves an empty last piece that is dropped.
        QStringList lines = HelpText.split('\r');
        if (lines.last().isEmpty())
            lines.removeLast();
        for (const QString &line : lines)
            sysconsole::QuickOutput(line);
        sysconsole::Disconnect();
    } else {
        ShowDialog(QStringLiteral("Help"), HelpText, {QStringLiteral("OK")});
    }
}

bool NeedsElevation()
{
    // A per-user install, or a run as administrator, needs no relaunch.
    if (AppInfo.UserInstall || IsAdmin)
        return false;
    ConsoleLine(QStringLiteral("(!) Restarting as administrator"));
    RelaunchElevated(QStringLiteral("-alluser"));
    return true;
}

TShellCommand ElevatedRelaunchCommand(const QString &Extra)
{
    // The installed program is root's; a copy of it in the temporary folder is the user's, who could
    // replace it while the administrator types the password.
    const QString installed = InstalledUninstallerPath();
    if (installed.isEmpty())
        return {};
    TShellCommand command = ShellRunCommand(installed, ElevatedParameters(Extra), true, QString());
    // pkexec clears the environment; the elevated window needs the X display to appear on. Only
    // the display is handed on (never paths the store or the folders are read from), through
    // env, which would read a program path holding '=' as one more assignment.
    const QString display = qEnvironmentVariable("DISPLAY");
    const QString env = QStandardPaths::findExecutable(QStringLiteral("env"));
    // Arguments are wrapped only for pkexec with a display and env found, and only when the first
    // argument has no '='.
    if (QFileInfo(command.Program).fileName() != QLatin1String("pkexec") || command.Arguments.isEmpty() ||
        display.isEmpty() || env.isEmpty() || command.Arguments.first().contains('='))
        return command;
    // env runs the program with DISPLAY, and XAUTHORITY when set, put back into its environment.
    QStringList prefix = {env, "DISPLAY=" + display};
    const QString xauthority = qEnvironmentVariable("XAUTHORITY");
    if (!xauthority.isEmpty())
        prefix << "XAUTHORITY=" + xauthority;
    command.Arguments = prefix + command.Arguments;
    return command;
}

void RelaunchElevated(const QString &Extra)
{
    const TShellCommand command = ElevatedRelaunchCommand(Extra);
    // An empty program means the install path is not absolute; ShowFailure then ends the process.
    if (command.Program.isEmpty())
        ShowFailure(QStringLiteral("The installed uninstaller \"%1\" is missing; run this program as root to remove "
                                   "the install.")
                        .arg(InstalledUninstallerPath()),
                    1);
    StartDetached(command, true);
    QThread::msleep(500);
    // This process ends with 3 once the elevated one has been started.
    EndProcess(3);
}

TShellCommand SelfDeletionCommand(const QString &File)
{
    // The paths are the script's arguments, never part of its text. rmdir leaves a folder that is
    // not empty.
    const QString folder = PrivateTempFolderOf(File);
    // sh receives "tidara-cleanup" as $0, the file as $1 and, when it lies in a private folder,
    // that folder as $2; the 3-second sleep gives this process time to exit before its file is
    // removed.
    QStringList arguments = {QStringLiteral("-c"),
                             folder.isEmpty() ? QStringLiteral("sleep 3; rm -f -- \"$1\"")
                                              : QStringLiteral("sleep 3; rm -f -- \"$1\" && rmdir -- \"$2\""),
                             QStringLiteral("tidara-cleanup"), File};
    if (!folder.isEmpty())
        arguments << folder;
    return ShellRunCommand(QStringLiteral("/bin/sh"), arguments, false, ExpandPathMacros("%SYSTEMROOT%"));
}

// Any other step number, e.g. 4, does nothing.
void RunUninstallStep(int Step)
{
    switch (Step) {
    case 1: PrepareStep(); break;
    case 2: DeleteFilesStep(); break;
    case 3: RemoveRecordsStep(); break;
    default: break;
    }
}

bool FindRunningInstance()
{
    if (!platform::FileExists(AppInfo.ExeLocation))
        return false;
    const QString name = QFileInfo(AppInfo.ExeLocation).fileName();
    // Compared by canonical path, so a link to the program counts as the program.
    const QString program = QFileInfo(AppInfo.ExeLocation).canonicalFilePath();
    // Only a process running this install's program: another copy of the same name (another
    // user's, another folder's) does not block the uninstall and must not be ended.
    for (const TProcess &p : GetRunningProcesses()) {
        if (p.Module == name && !p.FileName.isEmpty() && QFileInfo(p.FileName).canonicalFilePath() == program) {
            BlockingProcess = p;
            return true;
        }
    }
    return false;
}

void TerminateBlockingProcess() { BlockingProcess.KillProcess(); }

void RemoveUninstallEntry()
{
    platform::TRegistry reg(KEY_ALL_ACCESS);
    // The hive name is turned back into a root key, with HKEY_CURRENT_USER when it does not
    // convert.
    reg.SetRootKey(StringToHive(AppInfo.RegistryHIVE, HKEY_CURRENT_USER));
    if (reg.KeyExists(AppInfo.RegistryRecord))
        reg.DeleteKey(AppInfo.RegistryRecord);
}

void UninstallTickTimer()
{
    if (GWindow)
        GWindow->SetProgress(qRound(UninstallStep / 3.0 * 100));
    ++UninstallStep;
    if (UninstallStep > 3 || Failed)
        EndUninstall();
    try {
        RunUninstallStep(UninstallStep);
    } catch (const std::exception &e) {
        // Prepare failed: end here, before anything is deleted, with the record kept for another try.
        Failed = true;
        FailureText = ErrorText(e);
        EndUninstall();
    }
}

void EndUninstall()
{
    if (!GWindow)
        return;
    GWindow->StopUninstallTick();
    if (GWindow->WindowVisible())
        GWindow->SetPage(Failed ? 5 : 4);
    if (AutoClose)
        GWindow->CloseWindow();
}

void FinishUninstaller()
{
    Closing = true;
    // The deletion script is started before the exit, and its sleep lets this process end first.
    if (AutoDelete) {
        const TShellCommand command = SelfDeletionCommand(platform::OwnExecutablePath());
        ShellRun(command.Program, false, command.Arguments, false, command.Directory);
    }
    ExitCode = Succeeded ? 0 : 1;
    if (GWindow && GWindow->WindowVisible())
        GWindow->CloseWindow();
    else
        EndProcess(ExitCode);
}

void FinishIfAutoClose()
{
    if (AutoClose)
        FinishUninstaller();
}
