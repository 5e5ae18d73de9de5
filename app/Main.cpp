// Rovatune entry point.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Rovatune"));
    window.resize(580, 461);
    window.show();
    return app.exec();
}
