/*
 * Checks that SaveWidgetPng writes an image the size of the widget that holds what the widget
 * painted, using a widget that fills itself with one colour.
 */
#include "support/Screenshot.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {
class Swatch : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0, 120, 215)); }
};
} // namespace

TEST(Screenshot, SavesWhatTheWidgetPaints)
{
    QTemporaryDir dir;
    Swatch w;
    w.resize(40, 30);
    const QString path = dir.filePath("swatch.png");
    ASSERT_TRUE(vtrtest::SaveWidgetPng(&w, path));
    QImage img(path);
    ASSERT_EQ(img.size(), QSize(40, 30));
    // (20, 15) is the centre of the 40×30 widget.
    EXPECT_EQ(img.pixelColor(20, 15), QColor(0, 120, 215));
}
