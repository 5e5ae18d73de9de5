// Rovatune entry point: the application object, the main window, the message loop.
#include "MainUI.h"
#include "VFX.ErrorReport.h"
#include "VFX.ThemeManager.h"

int main(int argc, char **argv)
{
    FXApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Rovatune"));
    QApplication::setDesktopFileName(QStringLiteral("rovatune"));
    ThemeManager->UpdateSettings();
    TForm1 form;
    form.show();
    return app.exec();
}
