// Rovatune entry point: the application object, the main window, the message loop.
// `rovatune --demo` first makes a sample library and stick in a temporary folder and opens them.
#include "AppState.h"
#include "Demo.h"
#include "FileCache.h"
#include "MainUI.h"
#include "Platform.Exceptions.h"
#include "VFX.ErrorReport.h"
#include "VFX.ThemeManager.h"

#include <QDir>
#include <QTimer>
#include <cstdio>
#include <optional>

int main(int argc, char **argv)
{
    FXApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Rovatune"));
    QApplication::setDesktopFileName(QStringLiteral("rovatune"));
    ThemeManager->UpdateSettings();

    std::optional<TDemo> demo;
    if (DemoRequested(QCoreApplication::arguments())) {
        try {
            demo = MakeDemo(DemoSampleFolder(), QDir::tempPath());
        } catch (const Exception &e) {
            std::fprintf(stderr, "rovatune: %s\n", e.what());
            return 1;
        }
        ApplyDemo(AppState(), *demo);
        std::printf("rovatune: demo library %s, demo stick %s\n", qPrintable(demo->LibraryPath),
                    qPrintable(demo->StickRoot));
        std::fflush(stdout);
    }

    int result = 0;
    {
        TForm1 form(demo ? demo->AppDataFolder : QString());
        form.show();
        if (demo)
            QTimer::singleShot(0, &form, [&form, &demo] { form.LoadDriveFrom(demo->StickRoot); });
        result = app.exec();
    }
    // Loaders still reading a tag end before the program's static data goes away.
    TTrackInfoCache::WaitForAllLoaders(3000);
    if (demo)
        QDir(demo->Folder).removeRecursively();
    return result;
}
