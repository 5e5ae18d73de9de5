/*
 * Registers an application with the Linux desktop in three parts: a .desktop entry in a user or
 * system applications folder, a key under Software\Classes\AppUserModelId in the registry store,
 * and a PNG copy of its icon. TAppRegistration holds the name, id and executable it is given.
 * RegisterApp first settles the icon path through IconPathFor, then writes the parts selected by
 * FRegOptions, and UnRegisterApp removes all three. TCurrentAppRegistration serves the running
 * process: its id lives in a file-level variable shared by every instance, its executable is the
 * process's own, and its icon prefers the window icon.
 */
#include "Vtr.WindowsRT.AppRegistration.h"

#include "Platform.Exceptions.h"
#include "Platform.Files.h"
#include "Vtr.Registry.h"
#include "Vtr.Windows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QProcess>

namespace {

const char *const kClassesKey = "\\Software\\Classes\\AppUserModelId\\";

QString SystemDataFolder()
{
    // Only an absolute VTR_SYSTEM_DATA_DIR is used; an unset or relative value gives
    // /usr/local/share.
    const QString value = qEnvironmentVariable("VTR_SYSTEM_DATA_DIR");
    return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QStringLiteral("/usr/local/share");
}

// The string escapes of a desktop entry value.
QString EscapeValue(const QString &Text)
{
    // Example: the name A\B is written as A\\B, and a line break as the two characters \n, so each
    // value stays on one line.
    QString out;
    for (const QChar c : Text) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += c; break;
        }
    }
    return out;
}

// Keeps an icon path only when a regular file is there; otherwise Icon= is left out.
QString ExistingFileOrEmpty(const QString &Path) { return QFileInfo(Path).isFile() ? Path : QString(); }

} // namespace

// Quotes an argument only when it is empty or holds a reserved character, and inside the quotes
// puts a backslash before each double quote, backquote, dollar and backslash. Example: My App
// becomes "My App" with quotes, and 50% becomes 50%% without quotes.
QString DesktopExecArgument(const QString &Argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString arg = Argument;
    arg.replace('%', QLatin1String("%%"));  // '%' starts a field code
    bool quote = arg.isEmpty();
    for (const QChar c : arg)
        if (reserved.contains(c))
            quote = true;
    if (!quote)
        return arg;
    QString out = QStringLiteral("\"");
    for (const QChar c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

// The whole Exec line also goes through EscapeValue, so a backslash added while quoting is doubled
// again in the file. Path= is the executable's folder; Comment, Icon and StartupWMClass are
// written only when set.
QByteArray DesktopEntryText(const TDesktopEntry &Entry)
{
    QStringList exec = {DesktopExecArgument(Entry.Executable)};
    for (const QString &a : Entry.Arguments)
        exec.append(DesktopExecArgument(a));
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.5\n");
    text += "Name=" + EscapeValue(Entry.Name) + '\n';
    if (!Entry.Comment.isEmpty())
        text += "Comment=" + EscapeValue(Entry.Comment) + '\n';
    text += "Exec=" + EscapeValue(exec.join(' ')) + '\n';
    text += "Path=" + EscapeValue(QFileInfo(Entry.Executable).absolutePath()) + '\n';
    if (!Entry.Icon.isEmpty())
        text += "Icon=" + EscapeValue(Entry.Icon) + '\n';
    text += QLatin1String("Terminal=false\n");
    if (!Entry.StartupWMClass.isEmpty())
        text += "StartupWMClass=" + EscapeValue(Entry.StartupWMClass) + '\n';
    return text.toUtf8();
}

QString SystemApplicationsFolder() { return SystemDataFolder() + "/applications/"; }

TAppRegistration::TAppRegistration() = default;
TAppRegistration::~TAppRegistration() = default;

std::unique_ptr<QImage> TAppRegistration::GetIcon()
{
    const QFileInfo exe(AppExecutable());
    if (!exe.isFile())
        return nullptr;
    auto image = std::make_unique<QImage>(exe.absolutePath() + '/' + exe.completeBaseName() + ".png");
    if (image->isNull())
        return nullptr;
    return image;
}

QString TAppRegistration::AppName() const
{
    return FAppName.isEmpty() ? QFileInfo(AppExecutable()).fileName() : FAppName;
}

QString TAppRegistration::AppUserModelID() const { return FAppUserModelID; }
QString TAppRegistration::AppExecutable() const { return FAppExecutable; }
void TAppRegistration::SetAppName(const QString &Value) { FAppName = Value; }
void TAppRegistration::SetAppUserModelID(const QString &Value) { FAppUserModelID = Value; }
void TAppRegistration::SetAppExecutable(const QString &Value) { FAppExecutable = Value; }

// Global uses the system folder; otherwise the "shell:Start Menu" folder is used, which is <data
// home>/applications when the registry holds no value. The file name is AppName() run through
// SanitizeFileName.
QString TAppRegistration::ShortcutFile(bool Global) const
{
    const QString folder = Global ? SystemApplicationsFolder() : ExpandPathMacros("shell:Start Menu") + '/';
    return folder + SanitizeFileName(AppName()) + ".desktop";
}

// Example: the id Foo.App, not global, gives
// HKEY_CURRENT_USER\Software\Classes\AppUserModelId\Foo.App.
QString TAppRegistration::RegistryKey(bool Global) const
{
    return QString::fromLatin1(Global ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER") + kClassesKey +
           AppUserModelID();
}

QString TAppRegistration::IconFile(bool Global) const
{
    const QString folder = (Global ? SystemDataFolder() : ExpandEnvironmentNames("%localappdata%")) + "/vantor/app-icons";
    // Creates the folder on every call, including calls from UnRegisterApp.
    QDir().mkpath(folder);
    return QStringLiteral("%1/%2.png").arg(folder, SanitizeFileName(AppUserModelID()));
}

QString TAppRegistration::IconPathFor(bool Global)
{
    // An explicit FAppIconPath is returned as it is, and when no icon path is wanted the empty
    // field comes back. Otherwise the icon is saved as a PNG to IconFile and that path is
    // returned, or empty text when there is no icon or saving fails.
    if (!FAppIconPath.isEmpty() || !FWantsAppIconPath)
        return FAppIconPath;
    const std::unique_ptr<QImage> icon = GetIcon();
    if (!icon)
        return {};
    const QString path = IconFile(Global);
    if (!icon->save(path, "PNG"))
        return {};
    return path;
}

void TAppRegistration::RegisterApp(bool Global)
{
    // Checked first because the id forms both the registry key and the icon file name.
    if (AppUserModelID().isEmpty())
        throw Exception(QStringLiteral("App User Model ID is empty."));
    const QString icon = IconPathFor(Global);
    if (FRegOptions.testFlag(TRegistrationOption::StartMenu)) {
        TDesktopEntry entry;
        entry.Name = AppName();
        entry.Comment = FAppDescription;
        entry.Executable = AppExecutable();
        entry.Arguments = QProcess::splitCommand(FAppLaunchArguments);
        entry.Icon = ExistingFileOrEmpty(icon);
        entry.StartupWMClass = AppUserModelID();
        try {
            // Any std::exception from making the folder or writing the file is reported as one
            // Exception.
            const QString file = ShortcutFile(Global);
            platform::ForceDirectories(QFileInfo(file).absolutePath());
            platform::WriteFileAtomic(file, DesktopEntryText(entry));
        } catch (const std::exception &) {
            throw Exception(QStringLiteral("Failed to register application in start menu."));
        }
    }
    if (FRegOptions.testFlag(TRegistrationOption::Registry)) {
        TWinRegistry reg;
        const QString key = RegistryKey(Global);
        if (!reg.KeyExists(key) && !reg.CreateKey(key))
            throw Exception(QStringLiteral("Could not create registry class."));
        // IconUri is written only for an existing icon file and deleted otherwise; ShowInSettings
        // is left untouched when it is WinDefault.
        reg.WriteValue(key, "DisplayName", AppName());
        if (FWantsAppIconPath && QFileInfo(icon).isFile())
            reg.WriteValue(key, "IconUri", icon);
        else
            reg.DeleteValue(key, "IconUri");
        if (FAppShowInSettings != TWinBoolean::WinDefault)
            reg.WriteValue(key, "ShowInSettings", qint32(FAppShowInSettings == TWinBoolean::WinTrue ? 1 : 0));
    }
}

void TAppRegistration::UnRegisterApp(bool Global)
{
    if (AppUserModelID().isEmpty())
        throw Exception(QStringLiteral("App User Model ID is empty."));
    const QString shortcut = ShortcutFile(Global);
    QFileInfo info(shortcut);
    // isSymLink also catches a link whose target is gone, for which exists() is false.
    if (info.exists() || info.isSymLink()) {
        try {
            platform::DeleteFile(shortcut);
        } catch (const std::exception &) {
            throw Exception(QStringLiteral("Failed to unregister application in start menu."));
        }
    }
    TWinRegistry reg;
    const QString key = RegistryKey(Global);
    // A missing key is no error, and only a failed delete throws; the result of removing the icon
    // file is ignored.
    if (reg.KeyExists(key) && !reg.DeleteKey(key))
        throw Exception(QStringLiteral("Could not delete registry class."));
    QFile::remove(IconFile(Global));
}

bool TAppRegistration::Registered(bool Global)
{
    // Needs both the desktop file and the key, whereas UnRegisterAll acts when either one is
    // present.
    return QFileInfo::exists(ShortcutFile(Global)) && TWinRegistry().KeyExists(RegistryKey(Global));
}

bool TAppRegistration::RegisteredAny() { return Registered(false) || Registered(true); }

void TAppRegistration::UnRegisterAll()
{
    for (bool global : {false, true})
        if (QFileInfo::exists(ShortcutFile(global)) || TWinRegistry().KeyExists(RegistryKey(global)))
            UnRegisterApp(global);
}

namespace {
QString GExplicitAppUserModelID;
}

std::unique_ptr<QImage> TCurrentAppRegistration::GetIcon()
{
    // Only a QGuiApplication has a window icon. The pixmap is taken at the last size the icon
    // lists; otherwise the PNG beside the executable is used.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        const QIcon icon = QGuiApplication::windowIcon();
        if (!icon.isNull() && !icon.availableSizes().isEmpty())
            return std::make_unique<QImage>(icon.pixmap(icon.availableSizes().last()).toImage());
    }
    return TAppRegistration::GetIcon();
}

QString TCurrentAppRegistration::AppUserModelID() const
{
    // Without an explicit id, the executable's file name serves as the id.
    return GExplicitAppUserModelID.isEmpty() ? QFileInfo(AppExecutable()).fileName() : GExplicitAppUserModelID;
}

QString TCurrentAppRegistration::AppExecutable() const { return platform::OwnExecutablePath(); }
void TCurrentAppRegistration::SetAppUserModelID(const QString &Value)
{
    // Kept in the file-level variable, so it applies to every TCurrentAppRegistration.
    GExplicitAppUserModelID = Value;
    // The desktop ties a window to its entry through the desktop file name (Wayland's app id).
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setDesktopFileName(Value);
}
// The process's own executable cannot be changed.
void TCurrentAppRegistration::SetAppExecutable(const QString &) {}

namespace {
// Made when the unit is initialised, freed at finalisation.
TCurrentAppRegistration GCurrentAppRegistration;
}

// Returns the single file-level instance, so settings made through it last for the whole process.
TCurrentAppRegistration &CurrentAppRegistration() { return GCurrentAppRegistration; }
