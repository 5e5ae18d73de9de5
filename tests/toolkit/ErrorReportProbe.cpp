// A program that lets exceptions escape its event handlers, for the error report test:
// the first one is answered with "Copy" in the error box, an EAbort must stay silent, and the
// program must go on to exit normally.
#include "Platform.Exceptions.h"
#include "VFX.Button.h"
#include "VFX.ErrorReport.h"
#include "VFX.ThemeManager.h"

#include <QClipboard>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

QDialog *OpenBox()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

FXButton *ButtonNamed(QWidget *box, const QString &text)
{
    for (FXButton *b : box->findChildren<FXButton *>())
        if (b->Text() == text)
            return b;
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    FXApplication app(argc, argv);
    ThemeManager->ExceptionDisplayHalt = true;
    int boxes = 0;
    QString title, buttons;
    // Answers the box once it is open.
    QTimer watcher;
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QDialog *box = OpenBox();
        if (!box)
            return;
        ++boxes;
        title = box->windowTitle();
        for (FXButton *b : box->findChildren<FXButton *>())
            buttons += b->Text() + QLatin1Char(' ');
        // A picture of the box for a person to look at, when asked for.
        if (const QString png = qEnvironmentVariable("VTR_ERRORBOX_PNG"); !png.isEmpty())
            box->grab().save(png, "PNG");
        if (FXButton *copy = ButtonNamed(box, QStringLiteral("Copy")))
            QTest::mouseClick(copy, Qt::LeftButton, {}, QPoint(10, 10));
    });
    watcher.start();
    QTimer::singleShot(0, [] { throw Exception(QStringLiteral("Disk full")); });
    QTimer::singleShot(300, [] { throw EAbort(); });
    QTimer::singleShot(600, [&] {
        std::printf("boxes=%d\ntitle=%s\nbuttons=%s\nclipboard=%s\n", boxes, qPrintable(title),
                    qPrintable(buttons.trimmed()), qPrintable(QGuiApplication::clipboard()->text()));
        std::fflush(stdout);
        app.quit();
    });
    return app.exec();
}
