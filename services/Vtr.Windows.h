#pragma once
// Operating-system helpers shared by both programs: path macros, the user's folders, the
// command line, starting programs, running processes, the elevation test, file-name cleaning.
// Queries return empty text, -1 or false instead of failing; nothing here raises.
// See docs/platform.md for how each Windows name maps onto Linux.

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class QIcon;

// "shell:" names first, then %NAME% environment names.
QString ExpandPathMacros(const QString &Path);
// %NAME% tokens with a non-empty value are replaced (ignoring case); others stay as written.
// APPDATA, LOCALAPPDATA, TEMP, TMP, USERPROFILE and SYSTEMROOT (any case) name their Linux
// counterparts; every other name is looked up in the environment as written.
QString ExpandEnvironmentNames(const QString &S);
// "shell:<name>" (the prefix in exactly this case, the name in any case) becomes the folder
// stored under that value name in the "Shell Folders" keys (machine, then user) of the registry
// store, then the built-in Linux folder of that name; an unknown name stays in the text.
QString ExpandShellFolderNames(const QString &S);

// Ordinals matter: each selects a value name of the "User Shell Folders" key.
enum class TUserFolder {
    Profile,
    AppData,
    LocalAppData,
    Documents,
    Pictures,
    Desktop,
    Music,
    Videos,
    NetHood,
    Recent,
    StartMenu,
    Startup,
    Downloads,
    Programs,
};

// The registry's "User Shell Folders" value when present, else the XDG user folder; no trailing
// separator. Empty for kinds Linux has no folder for (NetHood, Recent).
QString GetUserShellFolder(TUserFolder Kind);
// %APPDATA% expanded, with a trailing '/'.
QString GetAppDataFolder();
// GetAppDataFolder() + "Packages/".
QString GetAppPackagesFolder();

// The program's arguments: those of QCoreApplication, unless set here (tests). Index 0 is the
// program itself.
void SetProgramArguments(const QStringList &Arguments);
void ResetProgramArguments();
int ParamCount();            // number of arguments after the program
QString ParamStr(int Index); // empty past the end

// Argument Index (1-based) with a leading '/' turned into '-'.
QString NormalizedParamStr(int Index);
// Index of the argument "-name" or "/name" (Name in lower case, without the dash), or -1.
int FindSwitch(const QString &Name);
bool HasSwitch(const QString &Name);
// The arguments rejoined into one text, blanks inside an argument quoted. For display only:
// programs are started with an argument vector (GetParameterList).
QString GetParameterString();
// NormalizedParamStr of 1..ParamCount, to hand the same switches to a relaunched copy.
QStringList GetParameterList();

// Starts File with an argument vector, never through a shell. A file that is not a program
// (a document, a folder, a URL) is opened with xdg-open. Hidden: standard streams go to
// /dev/null. Elevated: through pkexec (directly when already root); nothing starts when pkexec
// is missing. Directory empty: the current folder. Whether the program started is not reported.
void ShellRun(const QString &File, bool Visible, const QStringList &Parameters, bool Elevated,
              const QString &Directory);
// What ShellRun would start, without starting it. Program is empty when nothing would start; an
// elevated start names "pkexec" by its path, or by its bare name when it is not installed (then
// ShellRun starts nothing).
struct TShellCommand
{
    QString Program;
    QStringList Arguments;
    QString Directory;
};
TShellCommand ShellRunCommand(const QString &File, const QStringList &Parameters, bool Elevated,
                              const QString &Directory);
void ShellOpen(const QString &File, const QStringList &Parameters = {});

// One process as read from /proc.
struct TProcess
{
    QString Module;    // executable file name without folder (at most 260 characters)
    QString FileName;  // full executable path; empty when the process cannot be inspected
    QString Command;   // command line, arguments joined by blanks; may be empty
    qint32 PID = 0;
    qint32 ParentPID = 0;
    qint32 Modules = 0;   // no Linux counterpart: 0
    qint32 Threads = 0;
    qint32 Priority = 0;  // nice value
    qint32 Flags = 0;     // kernel process flags

    // Asks the process to end (SIGTERM) / ends it (SIGKILL). Returns at once; does nothing for
    // a PID of 0 or less or a process that is gone.
    void CloseProcess() const;
    void KillProcess() const;
    // The icon of the program's desktop entry, else the theme's generic program icon; null when
    // FileName names no existing file. The caller owns it. Needs a QGuiApplication.
    std::unique_ptr<QIcon> GetIcon() const;
};

// Every process, in ascending PID order; empty when /proc cannot be read.
QList<TProcess> GetRunningProcesses();
// Full executable path of a running process; empty when it cannot be read.
QString ProcessFileName(qint32 PID);

// Effective user id 0.
bool IsAdministrator();

// Replaces / | < > \ ? : * " and NUL by '_'.
QString SanitizeFileName(const QString &Text);
