/*
 * Maps Windows-style path macros, user folders, command-line access, program starts and process
 * listing onto Linux. Path expansion runs in two passes. "shell:" names go first, resolved against
 * the registry store's Shell Folders keys and then a built-in table of XDG folders. %NAME% tokens
 * go second, resolved against a fixed set of Linux counterparts and then the environment. Every
 * argument helper reads through ProgramArguments, which prefers a list given to
 * SetProgramArguments over QCoreApplication's. ShellRun builds its command with ShellRunCommand
 * and starts it detached, while process data comes from /proc files and the exe link read by
 * ProcessFileName.
 */
#include "Vtr.Windows.h"

#include "Vtr.Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <csignal>
#include <functional>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Relative key paths opened on the root chosen in ExpandShellFolderNames: this one under
// HKEY_CURRENT_USER, the next under HKEY_LOCAL_MACHINE.
const char *const kShellFoldersKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\";
const char *const kMachineShellFoldersKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\";
// A full path including its hive, read through TQuickReg by GetUserShellFolder.
const char *const kUserShellFoldersKey =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
// Serves as a value name both in the registry lookups and in the built-in table, so "shell:"
// followed by this text expands to the Downloads folder.
const char *const kDownloadsValue = "{374DE290-123F-4565-9164-39C4925E467B}";

// Takes the variable only when it is an absolute path, else home plus the fallback; e.g.
// XDG_DATA_HOME unset or set to "share" gives <home>/.local/share.
QString XdgBase(const char *variable, const char *fallbackBelowHome)
{
    const QString value = qEnvironmentVariable(variable);
    // The XDG rules ignore relative values.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(QDir::homePath() + "/" + fallbackBelowHome);
}

QString ConfigHome() { return XdgBase("XDG_CONFIG_HOME", ".config"); }
QString DataHome() { return XdgBase("XDG_DATA_HOME", ".local/share"); }

// One entry of ~/.config/user-dirs.dirs (XDG_MUSIC_DIR="$HOME/Music"), else ~/<fallback>.
QString XdgUserDir(const QString &name, const QString &fallback)
{
    const QString home = QDir::homePath();
    QFile f(ConfigHome() + "/user-dirs.dirs");
    if (f.open(QIODevice::ReadOnly)) {
        const QString prefix = "XDG_" + name + "_DIR=";
        // The first line with the prefix and an allowed value wins; a line whose value is neither
        // $HOME-based nor absolute is skipped, and later lines are still tried.
        for (const QByteArray &raw : f.readAll().split('\n')) {
            QString line = QString::fromUtf8(raw).trimmed();
            if (!line.startsWith(prefix))
                continue;
            QString value = line.mid(prefix.size());
            // Example: XDG_MUSIC_DIR="$HOME/Music" loses its quotes, then "$HOME" (5 characters)
            // becomes the home path, giving <home>/Music.
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
                value = value.mid(1, value.size() - 2);
            if (value.startsWith("$HOME"))
                value = home + value.mid(5);
            else if (!value.startsWith('/'))
                continue;  // the format allows only these two forms
            return QDir::cleanPath(value);
        }
    }
    // Reached when the file is missing or holds no usable line for the name.
    return QDir::cleanPath(home + "/" + fallback);
}

// The Linux folder for a "Shell Folders"/"User Shell Folders" value name, used where the
// registry store holds nothing. Order matters: it is the order "shell:" names are tried in.
QList<QPair<QString, QString>> BuiltInShellFolders()
{
    // "Start Menu" and "Programs" share one folder; NetHood and Recent have no entry, so they
    // resolve only from the registry.
    return {
        {"AppData", ConfigHome()},
        {"Local AppData", DataHome()},
        {"Personal", XdgUserDir("DOCUMENTS", "Documents")},
        {"My Pictures", XdgUserDir("PICTURES", "Pictures")},
        {"Desktop", XdgUserDir("DESKTOP", "Desktop")},
        {"My Music", XdgUserDir("MUSIC", "Music")},
        {"My Video", XdgUserDir("VIDEOS", "Videos")},
        {"Start Menu", DataHome() + "/applications"},
        {"Startup", ConfigHome() + "/autostart"},
        {kDownloadsValue, XdgUserDir("DOWNLOAD", "Downloads")},
        {"Programs", DataHome() + "/applications"},
    };
}

// Unset variables also give empty text, which makes ExpandEnvironmentNames leave the token as
// written. Only the six mapped names ignore case; other names are looked up as written.
QString EnvironmentValue(const QString &name)
{
    // The names the programs use, mapped onto their Linux counterparts.
    if (name.compare("APPDATA", Qt::CaseInsensitive) == 0)
        return ConfigHome();
    if (name.compare("LOCALAPPDATA", Qt::CaseInsensitive) == 0)
        return DataHome();
    if (name.compare("TEMP", Qt::CaseInsensitive) == 0 || name.compare("TMP", Qt::CaseInsensitive) == 0)
    {
        // Not QDir::tempPath(): it resolves links and gives nothing for a folder not yet made.
        const QString tmp = qEnvironmentVariable("TMPDIR");
        return tmp.isEmpty() ? QStringLiteral("/tmp") : QDir::cleanPath(tmp);
    }
    if (name.compare("USERPROFILE", Qt::CaseInsensitive) == 0)
        return QDir::homePath();
    if (name.compare("SYSTEMROOT", Qt::CaseInsensitive) == 0)
        return QStringLiteral("/");
    // An empty name (from "%%") or one containing '=' is never looked up.
    if (name.isEmpty() || name.contains('='))
        return {};
    return qEnvironmentVariable(name.toLocal8Bit().constData());
}

// For each name whose lower-cased "shell:" token occurs in s in any case, replaces every
// occurrence with read's result. Once an earlier call has replaced a token, later calls no longer
// find it.
void ExpandFrom(QString &s, const QStringList &names, const std::function<QString(const QString &)> &read)
{
    for (const QString &n : names) {
        const QString token = "shell:" + n.toLower();
        if (!s.toLower().contains(token))
            continue;
        s.replace(token, read(n.toLower()), Qt::CaseInsensitive);
    }
}

// A separate flag, so an explicitly set empty list still overrides QCoreApplication's arguments.
bool GArgumentsSet = false;
QStringList GArguments;

// With no set list and no QCoreApplication instance there are no arguments, so ParamCount gives 0.
QStringList ProgramArguments()
{
    if (GArgumentsSet)
        return GArguments;
    if (QCoreApplication::instance())
        return QCoreApplication::arguments();
    return {};
}

QString ReadProcFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

void SendSignal(qint32 pid, int signal)
{
    // 0 and negative values address process groups (-1 is every process we may signal).
    if (pid <= 0)
        return;
    ::kill(pid_t(pid), signal);
}

bool HasUrlScheme(const QString &file)
{
    static const QRegularExpression scheme("^[A-Za-z][A-Za-z0-9+.-]+:");
    return scheme.match(file).hasMatch();
}

} // namespace

// The order matters: a registry shell folder holding %NAME% tokens is expanded by the second pass.
QString ExpandPathMacros(const QString &Path) { return ExpandEnvironmentNames(ExpandShellFolderNames(Path)); }

// Pairs of '%' are found in the original S while replacements go into result, so text inserted by
// a value is never scanned again. Example: "%TEMP%/x" gives the token "%TEMP%" and the name
// "TEMP", and with TMPDIR unset the result is "/tmp/x". A '%' without a partner stays.
QString ExpandEnvironmentNames(const QString &S)
{
    QString result = S;
    int p = 0;
    int i = S.indexOf('%', p);
    int j = i >= 0 ? S.indexOf('%', i + 1) : -1;
    while (i >= 0 && j >= 0) {
        const QString token = S.mid(i, j - i + 1);
        QString name = token;
        name.remove('%');
        const QString value = EnvironmentValue(name);
        // replace() changes every occurrence of the token at once; a token whose value is empty
        // stays in the text.
        if (!value.isEmpty())
            result.replace(token, value, Qt::CaseInsensitive);
        // The closing '%' of one token may open the next.
        p = j;
        i = S.indexOf('%', p);
        j = i >= 0 ? S.indexOf('%', i + 1) : -1;
    }
    return result;
}

// Registry values are tried before the built-in table, and HKEY_LOCAL_MACHINE before
// HKEY_CURRENT_USER, because the first source to replace a token wins.
QString ExpandShellFolderNames(const QString &S)
{
    // The quick test is case-sensitive, so text containing only "Shell:" comes back unchanged.
    if (!S.contains("shell:"))
        return S;
    QString s = S;
    for (HKEY hive : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        platform::TRegistry reg(KEY_READ);
        reg.SetRootKey(hive);
        if (!reg.OpenKeyReadOnly(hive == HKEY_LOCAL_MACHINE ? kMachineShellFoldersKey : kShellFoldersKey))
            continue;
        ExpandFrom(s, reg.GetValueNames(), [&](const QString &name) {
            // Any exception from the read is turned into an empty value instead of leaving the
            // function.
            try {
                return reg.ReadString(name);
            } catch (...) {
                return QString();
            }
        });
    }
    const auto builtIn = BuiltInShellFolders();
    QStringList names;
    for (const auto &e : builtIn)
        names.append(e.first);
    ExpandFrom(s, names, [&](const QString &name) {
        for (const auto &e : builtIn)
            if (e.first.compare(name, Qt::CaseInsensitive) == 0)
                return e.second;
        return QString();
    });
    return s;
}

// Indexes valueNames by the enum's ordinal, so the array and the enum must keep the same order and
// length. Profile's slot is null and is served through %USERPROFILE% instead.
QString GetUserShellFolder(TUserFolder Kind)
{
    static const char *const valueNames[] = {
        nullptr,       "AppData",   "Local AppData", "Personal",   "My Pictures",     "Desktop",  "My Music",
        "My Video",    "NetHood",   "Recent",        "Start Menu", "Startup",         kDownloadsValue, "Programs",
    };
    const int ordinal = int(Kind);
    if (ordinal < 0 || ordinal >= int(std::size(valueNames)))
        return {};
    if (Kind == TUserFolder::Profile)
        return ExpandPathMacros("%USERPROFILE%");
    const QString name = QString::fromLatin1(valueNames[ordinal]);
    QString value = TQuickReg::GetStringValue(kUserShellFoldersKey, name);
    // NetHood and Recent have no table entry, so without a registry value they stay empty.
    if (value.isEmpty()) {
        for (const auto &e : BuiltInShellFolders())
            if (e.first == name)
                value = e.second;
    }
    // The value from either source still goes through ExpandPathMacros, so a stored
    // "%USERPROFILE%/Music" becomes <home>/Music.
    return ExpandPathMacros(value);
}

// Example: with XDG_CONFIG_HOME unset this gives <home>/.config/.
QString GetAppDataFolder()
{
    QString path = ExpandPathMacros("%APPDATA%");
    if (!path.endsWith('/'))
        path += '/';
    return path;
}

QString GetAppPackagesFolder() { return GetAppDataFolder() + "Packages/"; }

void SetProgramArguments(const QStringList &Arguments)
{
    GArguments = Arguments;
    GArgumentsSet = true;
}

// Goes back to reading QCoreApplication::arguments().
void ResetProgramArguments()
{
    GArguments.clear();
    GArgumentsSet = false;
}

// Leaves out the program's own entry at index 0; an empty list gives 0, not -1.
int ParamCount() { return std::max<int>(0, ProgramArguments().size() - 1); }

QString ParamStr(int Index)
{
    const QStringList args = ProgramArguments();
    return Index >= 0 && Index < args.size() ? args[Index] : QString();
}

// Only the first character changes: "/Log" becomes "-Log", while "a/b" is left alone.
QString NormalizedParamStr(int Index)
{
    QString a = ParamStr(Index);
    if (!a.isEmpty() && a[0] == '/')
        a[0] = '-';
    return a;
}

// The argument is lower-cased before comparing but Name is not, so Name must already be lower
// case; e.g. "/Debug" at index 2 matches "debug" and returns 2. A lone "-" or "/" never counts,
// and index 0 is skipped.
int FindSwitch(const QString &Name)
{
    const int n = ParamCount();
    for (int i = 1; i <= n; ++i) {
        const QString a = NormalizedParamStr(i);
        if (a.size() <= 1 || a[0] != '-')
            continue;
        if (a.mid(1).toLower() == Name)
            return i;
    }
    return -1;
}

bool HasSwitch(const QString &Name) { return FindSwitch(Name) != -1; }

// Example: the arguments -x and "my file" join to: -x "my file".
QString GetParameterString()
{
    QStringList parts;
    for (const QString &a : GetParameterList())
        parts.append(a.contains(' ') ? '"' + a + '"' : a);
    return parts.join(' ');
}

QStringList GetParameterList()
{
    QStringList list;
    const int n = ParamCount();
    for (int i = 1; i <= n; ++i)
        list.append(NormalizedParamStr(i));
    return list;
}

// The cases are tried in this order: a bare name found on PATH, a path with '/' to an executable
// file, any other existing path (a document or folder) through xdg-open, and last, text with a URL
// scheme through xdg-open. Example: "notes.txt" in Directory /d, not on PATH but present there,
// becomes xdg-open /d/notes.txt with Parameters dropped.
TShellCommand ShellRunCommand(const QString &File, const QStringList &Parameters, bool Elevated,
                              const QString &Directory)
{
    TShellCommand command;
    if (File.isEmpty())
        return command;
    // base only resolves File; the command keeps Directory as given, so an empty one means the
    // caller's current folder.
    const QString base = Directory.isEmpty() ? QDir::currentPath() : Directory;
    QString program;
    QStringList arguments;
    // When xdg-open is not found, program stays empty and an empty command is returned.
    auto openWithDesktop = [&](const QString &target) {
        program = QStandardPaths::findExecutable("xdg-open");
        arguments = {target};
    };
    // As in a Linux shell, a bare name is a program on PATH, never one in the current folder.
    const bool hasFolder = File.contains('/');
    const QFileInfo local(QDir(base).absoluteFilePath(File));
    const QString onPath = hasFolder ? QString() : QStandardPaths::findExecutable(File);
    if (!onPath.isEmpty()) {
        program = onPath;
        arguments = Parameters;
    } else if (hasFolder && local.isFile() && local.isExecutable()) {
        program = local.absoluteFilePath();
        arguments = Parameters;
    } else if (local.exists()) {
        openWithDesktop(local.absoluteFilePath());
    } else if (HasUrlScheme(File)) {
        openWithDesktop(File);
    }
    if (program.isEmpty())
        return command;
    // pkexec receives the resolved program as its first argument, ahead of the original arguments.
    if (Elevated && !IsAdministrator()) {
        const QString pkexec = QStandardPaths::findExecutable("pkexec");
        arguments.prepend(program);
        program = pkexec.isEmpty() ? QStringLiteral("pkexec") : pkexec;
    }
    command.Program = program;
    command.Arguments = arguments;
    command.Directory = Directory;
    return command;
}

void ShellRun(const QString &File, bool Visible, const QStringList &Parameters, bool Elevated,
              const QString &Directory)
{
    const TShellCommand command = ShellRunCommand(File, Parameters, Elevated, Directory);
    // A bare name is a helper that is not installed.
    if (!QDir::isAbsolutePath(command.Program))
        return;
    QProcess process;
    process.setProgram(command.Program);
    process.setArguments(command.Arguments);
    if (!command.Directory.isEmpty())
        process.setWorkingDirectory(command.Directory);
    if (!Visible) {
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
    }
    // The member startDetached() uses the program, arguments, folder and redirections set above,
    // and the child keeps running after process goes out of scope.
    process.startDetached();
}

void ShellOpen(const QString &File, const QStringList &Parameters) { ShellRun(File, true, Parameters, false, QString()); }

void TProcess::CloseProcess() const { SendSignal(PID, SIGTERM); }
void TProcess::KillProcess() const { SendSignal(PID, SIGKILL); }

std::unique_ptr<QIcon> TProcess::GetIcon() const
{
    if (FileName.isEmpty() || !QFileInfo(FileName).isFile())
        return nullptr;
    // A desktop entry that starts this program names its icon.
    const QString program = QFileInfo(FileName).fileName();
    QStringList dataDirs = {DataHome()};
    const QString systemDirs = qEnvironmentVariable("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    dataDirs += systemDirs.split(':', Qt::SkipEmptyParts);
    for (const QString &dir : dataDirs) {
        const QDir apps(dir + "/applications");
        for (const QString &entry : apps.entryList({"*.desktop"}, QDir::Files, QDir::Name)) {
            const QString text = ReadProcFile(apps.filePath(entry));
            QString exec, icon;
            for (const QString &line : text.split('\n')) {
                if (line.startsWith("Exec=") && exec.isEmpty())
                    exec = line.mid(5).trimmed();
                else if (line.startsWith("Icon=") && icon.isEmpty())
                    icon = line.mid(5).trimmed();
            }
            // Only the text before the first blank is compared, so Exec values with arguments
            // still match.
            const QString execProgram = exec.section(' ', 0, 0);
            if (icon.isEmpty() || (execProgram != FileName && QFileInfo(execProgram).fileName() != program))
                continue;
            // An absolute Icon= value is loaded as a file; any other value is looked up by name in
            // the icon theme.
            auto result = std::make_unique<QIcon>(QDir::isAbsolutePath(icon) ? QIcon(icon) : QIcon::fromTheme(icon));
            if (!result->isNull())
                return result;
        }
    }
    return std::make_unique<QIcon>(QIcon::fromTheme("application-x-executable"));
}

QList<TProcess> GetRunningProcesses()
{
    QList<TProcess> list;
    QList<qint32> pids;
    // Only numeric directory names are processes; the listing comes in text order ("10" before
    // "9"), hence the numeric sort below.
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const qint32 pid = entry.toInt(&ok);
        if (ok && pid > 0)
            pids.append(pid);
    }
    std::sort(pids.begin(), pids.end());
    for (qint32 pid : pids) {
        const QString dir = QStringLiteral("/proc/%1/").arg(pid);
        const QString status = ReadProcFile(dir + "status");
        if (status.isEmpty())
            continue;  // ended meanwhile
        TProcess p;
        p.PID = pid;
        QString comm;
        // Each value is the text after the first ':', trimmed; e.g. "PPid:\t1" gives 1.
        for (const QString &line : status.split('\n')) {
            const QString value = line.section(':', 1).trimmed();
            if (line.startsWith("Name:"))
                comm = value;
            else if (line.startsWith("PPid:"))
                p.ParentPID = value.toInt();
            else if (line.startsWith("Threads:"))
                p.Threads = value.toInt();
        }
        // The command name may contain blanks and ')', so fields are counted after the last ')'.
        const QString stat = ReadProcFile(dir + "stat");
        // Skipping ") " leaves the state as element 0, which is stat field 3, so element k is
        // field k+3.
        const QStringList fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        // When stat cannot be read or is too short, Flags and Priority stay 0.
        if (fields.size() > 16) {
            p.Flags = qint32(fields[6].toUInt());  // field 9
            p.Priority = fields[16].toInt();  // field 19: nice
        }
        // Module falls back to the status Name when the exe link cannot be read.
        p.FileName = ProcessFileName(pid).left(260);
        p.Module = (p.FileName.isEmpty() ? comm : QFileInfo(p.FileName).fileName()).left(260);
        // Arguments are NUL-terminated.
        QString command = ReadProcFile(dir + "cmdline");
        if (command.endsWith(QChar(0)))
            command.chop(1);
        p.Command = command.replace(QChar(0), QLatin1Char(' '));
        list.append(p);
    }
    return list;
}

QString ProcessFileName(qint32 PID)
{
    const QByteArray link = QFile::encodeName(QStringLiteral("/proc/%1/exe").arg(PID));
    // readlink returns a byte count and adds no terminating NUL. A result that fills the whole
    // buffer may be cut short, so it is rejected.
    QByteArray buffer(4096, Qt::Uninitialized);
    const ssize_t n = ::readlink(link.constData(), buffer.data(), buffer.size());
    if (n <= 0 || n >= buffer.size())
        return {};
    QString target = QFile::decodeName(buffer.left(n));
    // The kernel marks a replaced or removed executable this way.
    if (target.endsWith(" (deleted)"))
        target.chop(10);
    return target;
}

// Uses the effective id, so a set-user-id root program counts as administrator.
bool IsAdministrator() { return ::geteuid() == 0; }

// Each character is replaced in place, so the length never changes; e.g. "a/b:c" becomes "a_b_c".
QString SanitizeFileName(const QString &Text)
{
    QString result = Text;
    for (QChar &c : result) {
        switch (c.unicode()) {
        case '/': case '|': case '<': case '>': case '\\': case '?': case ':': case '*': case '"': case 0:
            c = '_';
            break;
        default:
            break;
        }
    }
    return result;
}
