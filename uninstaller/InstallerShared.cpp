/*
 * Reads the product's uninstall record from the registry and builds the key and hive names for
 * one. The current user's record is looked up first, and the local machine's only when that one is
 * absent and the support allows it; values are then read from the last key looked at. A version
 * that cannot be parsed is cleared rather than reported.
 */
#include "InstallerShared.h"

#include "Vtr.Registry.h"


const char *const kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

TPreviousInstall GetPreviousInstall(const QString &AppName, TInstallSupport Support)
{
    TWinRegistry reg;
    TPreviousInstall result;
    QString path;
    if (Support != TInstallSupport::AllUser) {
        path = QStringLiteral("HKEY_CURRENT_USER\\") + kUninstallKey + AppName;
        result.Exists = reg.KeyExists(path);
        result.Kind = TInstallSupport::ThisUser;
    }
    // With Both and no record anywhere, Kind ends as AllUser and path as the machine key, whose
    // values are still probed.
    if (!result.Exists && Support != TInstallSupport::ThisUser) {
        path = QStringLiteral("HKEY_LOCAL_MACHINE\\") + kUninstallKey + AppName;
        result.Exists = reg.KeyExists(path);
        result.Kind = TInstallSupport::AllUser;
    }
    if (reg.GetValueExists(path, "InstallLocation"))
        result.InstallPath = reg.GetStringValue(path, "InstallLocation");
    if (reg.GetValueExists(path, "DisplayVersion")) {
        try {
            result.Version.Parse(reg.GetStringValue(path, "DisplayVersion"));
        } catch (const EConvertError &) {
            // The version is not used; an odd text must not stop the uninstall.
            result.Version.Clear();
        }
    }
    return result;
}

void GetRegistryKey(QString &Key, QString &Hive, const QString &AppName, bool UserInstall)
{
    Key = kUninstallKey + AppName;
    Hive = UserInstall ? QStringLiteral("HKEY_CURRENT_USER") : QStringLiteral("HKEY_LOCAL_MACHINE");
}
