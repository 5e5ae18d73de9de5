/*
 * Registers a product whose files are already in the install folder: it checks that folder, writes
 * the uninstall record under the key and hive GetRegistryKey picks, registers the app model ID
 * through TAppRegistration, and for a per-user install writes a desktop entry. All folder checks
 * raise before anything is written, so a rejected folder leaves no record behind. A failed
 * registry write becomes a single Exception naming the hive, and values already written stay where
 * they are.
 */
#include "ProductInstall.h"

#include "InstallerShared.h"
#include "MainUnit.h"
#include "Platform.Exceptions.h"
#include "Platform.Files.h"
#include "Vtr.Registry.h"
#include "Vtr.WindowsRT.AppRegistration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef TIDARA_PRODUCT_VERSION
#define TIDARA_PRODUCT_VERSION "1.0.0.0"
#endif

QString DesktopShortcutFile()
{
    return GetUserShellFolder(TUserFolder::Desktop) + '/' + SanitizeFileName(kProductName) + ".desktop";
}

void RegisterInstall(const QString &Folder, bool AllUsers)
{
    // canonicalFilePath resolves links and dot segments and is empty for a missing path, so the
    // checks below judge the real folder the uninstaller would later delete.
    const QString canonical = QFileInfo(Folder).canonicalFilePath();
    if (canonical.isEmpty() || !QFileInfo(canonical).isDir())
        throw Exception(QStringLiteral("The install folder \"%1\" does not exist.").arg(Folder));
    // The uninstaller deletes this folder later: it must be one it accepts.
    const QString reason = ProtectedFolderReason(canonical);
    if (!reason.isEmpty())
        throw Exception(reason);
    if (canonical.contains('\n') || canonical.contains('\r'))
        throw Exception(QStringLiteral("The install folder's name holds a line break."));
    // The trailing slash lets the paths below join by plain concatenation, and InstallLocation
    // keeps it too.
    const QString folder = canonical + '/';
    const QString program = folder + kProductExecutable;
    const QString uninstaller = folder + kUninstallerExecutable;
    // isExecutable is false for a missing file, so this rejects an absent program as well as one
    // without execute permission.
    for (const QString &file : {program, uninstaller})
        if (!QFileInfo(file).isExecutable())
            throw Exception(QStringLiteral("The install folder has no program %1.").arg(file));

    TWinRegistry reg;
    reg.SetSilenceErrors(false);
    QString key, hive;
    // The per-user flag is the inverse of AllUsers; it picks the key and hive the record goes
    // under.
    GetRegistryKey(key, hive, kProductName, !AllUsers);
    const QString path = hive + '\\' + key;
    try {
        reg.WriteValue(path, "DisplayName", kProductName);
        reg.WriteValue(path, "DisplayVersion", TIDARA_PRODUCT_VERSION);
        reg.WriteValue(path, "Publisher", "Vantor Software");
        reg.WriteValue(path, "InstallLocation", folder);
        reg.WriteValue(path, "DisplayIcon", folder + "rovatune.png");
        // For display by other tools; Tidara itself never runs these texts.
        reg.WriteValue(path, "UninstallString", '"' + uninstaller + '"');
        reg.WriteValue(path, "QuietUninstallString", '"' + uninstaller + "\" -silent");
    } catch (const std::exception &) {
        throw Exception(QStringLiteral("Could not write the uninstall record under %1.").arg(hive));
    }

    TAppRegistration registration;
    registration.SetAppUserModelID(kProductAppModelID);
    registration.SetAppName(kProductName);
    registration.SetAppExecutable(program);
    registration.SetAppDescription(QStringLiteral("Keeps a USB stick for the car in step with a music library"));
    registration.RegisterApp(AllUsers);

    // Linux has no desktop shared by all users: only a per-user install gets a shortcut there.
    if (!AllUsers) {
        TDesktopEntry entry;
        entry.Name = kProductName;
        entry.Comment = registration.AppDescription();
        entry.Executable = program;
        const QString icon = registration.IconFile(false);
        // A missing icon file leaves the entry without an icon rather than naming a path that does
        // not exist.
        entry.Icon = QFileInfo::exists(icon) ? icon : QString();
        entry.StartupWMClass = kProductAppModelID;
        const QString shortcut = DesktopShortcutFile();
        // The desktop folder may not exist yet on a fresh account.
        platform::ForceDirectories(QFileInfo(shortcut).absolutePath());
        platform::WriteFileAtomic(shortcut, DesktopEntryText(entry));
        // File managers start desktop files only when they are executable.
        QFile::setPermissions(shortcut, QFile::permissions(shortcut) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    }
}
