// Rovatune entry point: the application object, the main window, the message loop.
//   rovatune          the program
//   rovatune --demo   with a sample library and a sample stick in a new temporary folder
#include "AppDialogs.h"
#include "VFX.FormTemplates.h"
#include "AppState.h"
#include "Demo.h"
#include "FileCache.h"
#include "MainUI.h"
#include "VFX.AppManager.h"
#include "VFX.ErrorReport.h"
#include "VFX.ThemeManager.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <optional>

int main(int argc, char **argv)
{
    FXApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Rovatune"));
    QApplication::setDesktopFileName(QStringLiteral("rovatune"));
    ThemeManager->UpdateSettings();
    InstallUpdateWindows();

    std::optional<TDemo> demo;
    if (DemoRequested(QCoreApplication::arguments())) {
        try {
            demo = MakeDemo(DemoSampleFolder(), QDir::tempPath());
        } catch (...) {
            ReportCurrentException();
            return 1;
        }
        ApplyDemo(AppState(), *demo);
        // The application manager's own files (window placement, last update check) go to the
        // demo's folder too, so a demo leaves the user's configuration as it was.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(demo->Folder + QStringLiteral("/config")));
        std::printf("rovatune: demo library %s, demo stick %s\n", qPrintable(demo->LibraryPath),
                    qPrintable(demo->StickRoot));
        std::fflush(stdout);
    }

    int result = 0;
    {
        TForm1 form(demo ? demo->AppDataFolder : QString(), /*singleInstance=*/!demo);
        if (!form.FXAppManager1->ApplicationTerminating()) {
            form.show();
            // The demo opens its stick at once.
            if (demo)
                QTimer::singleShot(0, &form, [&form, &demo] { form.LoadDriveFrom(demo->StickRoot); });
            result = app.exec();
        }
    }
    // Loaders still reading a tag end before the program's static data goes away.
    TTrackInfoCache::WaitForAllLoaders(3000);
    if (demo)
        QDir(demo->Folder).removeRecursively();
    return result;
}
