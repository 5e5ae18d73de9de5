#pragma once
// The installed copy of the product as its uninstall record in the registry describes it.
//
// Record: "SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\<application name>" under
// HKEY_CURRENT_USER (installed for the current user) or HKEY_LOCAL_MACHINE (for all users), with
// "InstallLocation" (the install folder, ending with '/') and "DisplayVersion".

#include "Vtr.Version.h"

#include <QString>
#include <QtGlobal>

enum class TInstallSupport { Both, AllUser, ThisUser };

struct TPreviousInstall
{
    bool Exists = false;
    QString InstallPath;  // empty when the record has no "InstallLocation"
    TInstallSupport Kind = TInstallSupport::ThisUser;
    TVersion Version;  // "DisplayVersion"; zeros when absent or not numbers

    bool UserInstall() const { return Kind == TInstallSupport::ThisUser; }
};

extern const char *const kUninstallKey;  // "SOFTWARE\...\Uninstall\", ending with '\'

// The per-user record wins when both exist.
TPreviousInstall GetPreviousInstall(const QString &AppName, TInstallSupport Support);
void GetRegistryKey(QString &Key, QString &Hive, const QString &AppName, bool UserInstall);
