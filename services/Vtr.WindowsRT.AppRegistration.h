#pragma once
// Start-menu registration of an application under its application user model identifier: a
// freedesktop desktop entry (whose StartupWMClass carries the identifier) in the applications
// folder of the user or of all users, and a registry key "AppUserModelId\<identifier>" with the
// display name and the icon. Every failure raises Exception with a fixed text.
//
// Places (see docs/platform.md):
//   entry, current user   $XDG_DATA_HOME/applications/<name>.desktop
//   entry, all users      /usr/local/share/applications/<name>.desktop ($VTR_SYSTEM_DATA_DIR
//                         replaces /usr/local/share)
//   registry key          HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE \Software\Classes\AppUserModelId\<id>
//   icon file             <data folder of the scope>/vantor/app-icons/<id>.png

#include <QFlags>
#include <QString>
#include <QStringList>
#include <memory>

class QImage;

enum class TWinBoolean { WinDefault, WinFalse, WinTrue };
enum class TRegistrationOption { StartMenu = 1, Registry = 2 };
Q_DECLARE_FLAGS(TRegistrationOptions, TRegistrationOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TRegistrationOptions)

class TAppRegistration
{
public:
    TAppRegistration();
    virtual ~TAppRegistration();
    TAppRegistration(const TAppRegistration &) = delete;
    TAppRegistration &operator=(const TAppRegistration &) = delete;

    // The application's icon, or null. Base: a PNG beside AppExecutable with its base name
    // ("rovatune" -> "rovatune.png"), as Linux programs carry no icon inside.
    virtual std::unique_ptr<QImage> GetIcon();
    virtual QString AppName() const;  // the executable's file name when none is set
    virtual QString AppUserModelID() const;
    virtual QString AppExecutable() const;
    virtual void SetAppName(const QString &Value);
    virtual void SetAppUserModelID(const QString &Value);
    virtual void SetAppExecutable(const QString &Value);

    bool WantsAppIconPath() const { return FWantsAppIconPath; }
    void SetWantsAppIconPath(bool Value) { FWantsAppIconPath = Value; }
    QString AppIconPath() const { return FAppIconPath; }
    void SetAppIconPath(const QString &Value) { FAppIconPath = Value; }
    QString AppDescription() const { return FAppDescription; }
    void SetAppDescription(const QString &Value) { FAppDescription = Value; }
    // Arguments of the entry, split like a command line (quotes group blanks).
    QString AppLaunchArguments() const { return FAppLaunchArguments; }
    void SetAppLaunchArguments(const QString &Value) { FAppLaunchArguments = Value; }
    TWinBoolean AppShowInSettings() const { return FAppShowInSettings; }
    void SetAppShowInSettings(TWinBoolean Value) { FAppShowInSettings = Value; }
    TRegistrationOptions RegistrationOptions() const { return FRegOptions; }
    void SetRegistrationOptions(TRegistrationOptions Value) { FRegOptions = Value; }

    void RegisterApp(bool Global);
    // Removes the entry, the key and the icon file of the scope, whatever RegistrationOptions say.
    void UnRegisterApp(bool Global);
    void UnRegisterAll();
    bool Registered(bool Global);
    bool RegisteredAny();

    // The places of the scope. IconFile creates its folder.
    QString ShortcutFile(bool Global) const;
    QString RegistryKey(bool Global) const;
    QString IconFile(bool Global) const;

protected:
    QString FAppUserModelID;
    QString FAppName;
    bool FWantsAppIconPath = true;
    QString FAppIconPath;
    QString FAppDescription;
    QString FAppLaunchArguments;
    QString FAppExecutable;
    TWinBoolean FAppShowInSettings = TWinBoolean::WinDefault;
    TRegistrationOptions FRegOptions = TRegistrationOption::StartMenu | TRegistrationOption::Registry;

private:
    QString IconPathFor(bool Global);
};

// The running process itself: its own executable, the identifier set for the process (else the
// executable's file name; setting it also names the desktop entry the process's windows belong
// to), the application's window icon when there is one.
class TCurrentAppRegistration : public TAppRegistration
{
public:
    std::unique_ptr<QImage> GetIcon() override;
    QString AppUserModelID() const override;
    QString AppExecutable() const override;
    void SetAppUserModelID(const QString &Value) override;
    void SetAppExecutable(const QString &Value) override;
};

// The process-wide instance (made when the unit is initialised). The uninstaller does not use it.
TCurrentAppRegistration &CurrentAppRegistration();

// The folder the all-users entries go to, with a trailing '/'.
QString SystemApplicationsFolder();

// A desktop entry for a program: Exec quoted by the desktop entry rules, so blanks, quotes, '$'
// and '%' in the path reach the program as one argument and never a shell. Icon may be empty.
struct TDesktopEntry
{
    QString Name;
    QString Comment;
    QString Executable;
    QStringList Arguments;
    QString Icon;
    QString StartupWMClass;
};
QByteArray DesktopEntryText(const TDesktopEntry &Entry);
// One Exec argument quoted by those rules.
QString DesktopExecArgument(const QString &Argument);
