/*
 * Renders a widget and its children to a PNG with QWidget::grab, creating the target folder first.
 */
#include "support/Screenshot.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QWidget>

namespace vtrtest {

bool SaveWidgetPng(QWidget *widget, const QString &path)
{
    if (!widget)
        return false;
    // Pending layout and paint events run before the grab, so it captures the widget as it stands.
    QApplication::processEvents();
    QDir().mkpath(QFileInfo(path).absolutePath());
    return widget->grab().save(path, "PNG");
}

QString SaveScreenshot(QWidget *widget, const QString &name)
{
    QString dir = qEnvironmentVariable("VTR_SCREENSHOT_DIR");
    // An empty VTR_SCREENSHOT_DIR is treated the same as an unset one.
    if (dir.isEmpty())
        dir = BinaryDir() + "/screenshots";
    const QString path = dir + "/" + name + ".png";
    return SaveWidgetPng(widget, path) ? path : QString();
}

} // namespace vtrtest
