#pragma once
// The registration half of installing the product: after the files are in place (cmake --install),
// `tidara --register [--all-users]` run from the install folder writes the uninstall record, the
// start-menu entry with its AppUserModelId key, and (per user) the desktop shortcut.

#include <QString>

// Registers the install in Folder (holding rovatune, tidara and rovatune.png). Raises Exception
// when the folder is not a complete install or may not be an install folder, or a record cannot
// be written.
void RegisterInstall(const QString &Folder, bool AllUsers);
// The desktop shortcut's path ($XDG_DESKTOP_DIR/<product>.desktop).
QString DesktopShortcutFile();
