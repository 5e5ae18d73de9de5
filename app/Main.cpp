// Rovatune entry point: the application object, the main window, the message loop.
//   rovatune          the program
//   rovatune --demo   with a sample library and a sample stick in a new temporary folder
#include "AppDialogs.h"
#include "VFX.FormTemplates.h"
#include "AppState.h"
#include "Demo.h"
#include "MainUI.h"
#include "VFX.AppManager.h"
#include "VFX.ErrorReport.h"
#include "VFX.ThemeManager.h"

#include <QDir>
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
    }

    int result = 0;
    {
        TForm1 form(demo ? demo->AppDataFolder : QString(), /*singleInstance=*/!demo);
        if (!form.FXAppManager1->ApplicationTerminating()) {
            form.show();
            result = app.exec();
        }
    }
    if (demo)
        QDir(demo->Folder).removeRecursively();
    return result;
}
