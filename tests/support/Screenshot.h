#pragma once
// Saves a widget (with its children) to a PNG so a person can look at what a test built.

#include <QString>

class QWidget;

namespace vtrtest {

// Writes <dir>/<name>.png where dir is $VTR_SCREENSHOT_DIR, else <build>/screenshots.
// Returns the file path, or empty text when the image could not be written.
QString SaveScreenshot(QWidget *widget, const QString &name);
// The same into an explicit path.
bool SaveWidgetPng(QWidget *widget, const QString &path);

} // namespace vtrtest
