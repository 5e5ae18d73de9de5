#include "InstallerShared.h"

#include "Vtr.Registry.h"

#include <QStringList>

const char *const kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

TInstalledVersion ParseDisplayVersion(const QString &Text)
{
    QChar separator;
    for (QChar c : {QChar('.'), QChar(','), QChar('-')})
        if (separator.isNull() && Text.contains(c))
            separator = c;
    const QStringList pieces = separator.isNull() ? QStringList{Text} : Text.split(separator);
    qint32 numbers[4] = {};
    for (int i = 0; i < pieces.size() && i < 4; ++i) {
        bool ok = false;
        numbers[i] = pieces[i].trimmed().toInt(&ok);
        if (!ok)
            return {};  // the version is not used; an odd text must not stop the uninstall
    }
    return {numbers[0], numbers[1], numbers[2], numbers[3]};
}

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
    if (!result.Exists && Support != TInstallSupport::ThisUser) {
        path = QStringLiteral("HKEY_LOCAL_MACHINE\\") + kUninstallKey + AppName;
        result.Exists = reg.KeyExists(path);
        result.Kind = TInstallSupport::AllUser;
    }
    if (reg.GetValueExists(path, "InstallLocation"))
        result.InstallPath = reg.GetStringValue(path, "InstallLocation");
    if (reg.GetValueExists(path, "DisplayVersion"))
        result.Version = ParseDisplayVersion(reg.GetStringValue(path, "DisplayVersion"));
    return result;
}

void GetRegistryKey(QString &Key, QString &Hive, const QString &AppName, bool UserInstall)
{
    Key = kUninstallKey + AppName;
    Hive = UserInstall ? QStringLiteral("HKEY_CURRENT_USER") : QStringLiteral("HKEY_LOCAL_MACHINE");
}
