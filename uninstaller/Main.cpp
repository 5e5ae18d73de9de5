// Tidara entry point: find the install, move out of it, read the switches, relaunch elevated
// when needed, then uninstall silently or in the window.
#include "MainUnit.h"
#include "ProductInstall.h"
#include "UninstallerWindow.h"

#include "Platform.Exceptions.h"
#include "Platform.Files.h"
#include "VFX.ErrorReport.h"

#include <QFileInfo>

#include <cstdio>
#include <memory>

namespace {

// The install's registration step, kept apart from the uninstaller's own switches.
int Register(const QStringList &Arguments)
{
    const bool allUsers = Arguments.contains(QStringLiteral("--all-users"));
    try {
        RegisterInstall(QFileInfo(platform::OwnExecutablePath()).absolutePath(), allUsers);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", ExceptionText(e).toLocal8Bit().constData());
        return 1;
    }
    return 0;
}

bool HasArgument(int argc, char **argv, const char *Switch)
{
    for (int i = 1; i < argc; ++i) {
        QString a = QString::fromLocal8Bit(argv[i]).toLower();
        if (a.startsWith('/'))
            a[0] = '-';
        if (a == QLatin1String(Switch))
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    // Registering and silent runs show no window, so they run without a display too (over ssh,
    // from scripts); so does everything else when there is no display to show one on.
    const bool register_ = argc > 1 && qstrcmp(argv[1], "--register") == 0;
    const bool display = qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
                         qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    const bool windows = display && !register_ && !HasArgument(argc, argv, "-silent");
    std::unique_ptr<QCoreApplication> app(windows ? new FXApplication(argc, argv) : new QCoreApplication(argc, argv));
    if (register_)
        return Register(QCoreApplication::arguments());
    if (windows)
        InstallDialogFunction();
    IsAdmin = IsAdministrator();
    LoadAppInfo();
    RelocateToTemp();
    ParseCommandLine();
    if (!windows) {
        std::fprintf(stderr, "No display to show the uninstaller on; run it with -silent.\n");
        return 1;
    }
    TUninstaller window;
    window.show();
    app->exec();
    return ExitCode;
}
