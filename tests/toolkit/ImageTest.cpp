// The picture control: placement rectangles per draw mode and what it paints.
#include "ToolkitTestSupport.h"

#include "Vtr.Visual.Image.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(VtrImage, CenterFitRectangles)
{
    struct Case
    {
        QRect control;
        QSize picture;
        QRect expected;
    };
    const Case cases[] = {
        {{0, 0, 150, 100}, {300, 100}, {0, 25, 150, 50}},   // wide: full width, centred down
        {{0, 0, 150, 100}, {100, 200}, {50, 0, 50, 100}},   // tall: full height, centred across
        {{0, 0, 150, 100}, {300, 200}, {0, 0, 150, 100}},   // same proportions
        {{0, 0, 150, 100}, {15, 10}, {0, 0, 150, 100}},     // small pictures grow
        {{0, 0, 150, 100}, {7, 3}, {0, 18, 150, 64}},       // height 64.28 truncated
        {{0, 0, 150, 100}, {3, 7}, {54, 0, 42, 100}},       // width 42.86 truncated
        {{10, 20, 150, 100}, {300, 100}, {10, 45, 150, 50}}, // inside an offset rectangle
        {{0, 0, 150, 100}, {0, 0}, {0, 0, 150, 100}},       // no picture: the control
        {{0, 0, 150, 100}, {50, 0}, {0, 0, 150, 100}},      // no height
    };
    for (const Case &c : cases) {
        const QList<QRect> r = GetDrawModeRects(c.control, c.picture, TDrawMode::CenterFit);
        ASSERT_EQ(r.size(), 1);
        EXPECT_EQ(r[0], c.expected) << c.picture.width() << "x" << c.picture.height();
    }
}

TEST(VtrImage, OtherDrawModes)
{
    const QRect control(0, 0, 150, 100);
    struct Case
    {
        TDrawMode mode;
        QSize picture;
        QRect expected;
    };
    const Case cases[] = {
        {TDrawMode::Stretch, {300, 100}, {0, 0, 150, 100}},
        {TDrawMode::Normal, {40, 30}, {0, 0, 40, 30}},
        {TDrawMode::Center, {40, 30}, {55, 35, 40, 30}},
        {TDrawMode::Center, {300, 200}, {-75, -50, 300, 200}},
        {TDrawMode::Fit, {100, 200}, {0, 0, 50, 100}},
        {TDrawMode::Fill, {100, 200}, {0, 0, 150, 300}},
        {TDrawMode::CenterFill, {100, 200}, {0, -100, 150, 300}},
        {TDrawMode::Center3Fill, {100, 200}, {0, -66, 150, 300}},
        {TDrawMode::CenterFill, {300, 100}, {-75, 0, 300, 100}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetDrawModeRects(control, c.picture, c.mode), QList<QRect>{c.expected}) << int(c.mode);
    const QList<QRect> tiles = GetDrawModeRects(control, QSize(40, 40), TDrawMode::Tile);
    EXPECT_EQ(tiles.size(), 4 * 3);
    EXPECT_EQ(tiles.first(), QRect(0, 0, 40, 40));
    EXPECT_EQ(tiles.last(), QRect(120, 80, 40, 40));
}

// A picture with a red left half and a blue right half.
QImage TwoColours(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(0, 0, w / 2, h, Qt::red);
    p.fillRect(w / 2, 0, w - w / 2, h, Qt::blue);
    return img;
}

TEST(VtrImage, DrawsThePictureIntoItsRectangles)
{
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette pal;
    pal.setColor(QPalette::Window, Qt::white);
    window.setPalette(pal);
    window.resize(200, 150);
    auto *image = new CImage(&window);
    EXPECT_EQ(image->size(), QSize(150, 100));
    EXPECT_EQ(image->DrawMode(), TDrawMode::CenterFit);
    image->SetPicture(TwoColours(300, 100));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(image->DrawRects(), QList<QRect>{QRect(0, 25, 150, 50)});
    // Leaves room above and below: not opaque.
    EXPECT_FALSE(image->testAttribute(Qt::WA_OpaquePaintEvent));
    QImage shot = window.grab().toImage();
    EXPECT_EQ(shot.pixelColor(30, 50), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(120, 50), QColor(Qt::blue));
    EXPECT_EQ(shot.pixelColor(75, 10), QColor(Qt::white));

    image->SetFlipX(true);
    const QRect flipped = image->DrawRects().first();
    EXPECT_GT(flipped.left(), flipped.right());
    shot = window.grab().toImage();
    EXPECT_EQ(shot.pixelColor(30, 50), QColor(Qt::blue));
    EXPECT_EQ(shot.pixelColor(120, 50), QColor(Qt::red));
    image->SetFlipX(false);

    image->SetInflationValue(5);
    EXPECT_EQ(image->DrawRects(), QList<QRect>{QRect(-5, 20, 160, 60)});
    image->SetInflationValue(0);

    image->SetOpacity(0);
    EXPECT_EQ(window.grab().toImage().pixelColor(30, 50), QColor(Qt::white));
    image->SetOpacity(255);

    // A picture of the control's proportions covers it: opaque.
    image->SetPicture(TwoColours(30, 20));
    EXPECT_TRUE(image->testAttribute(Qt::WA_OpaquePaintEvent));
    image->SetAutoSize(true);
    EXPECT_EQ(image->size(), QSize(30, 20));
    image->SetPicture(TwoColours(64, 48));
    EXPECT_EQ(image->size(), QSize(64, 48));

    image->DrawCache = true;
    image->repaint();
    ASSERT_EQ(image->CachedCanvas().size(), QSize(64, 48));
    EXPECT_EQ(image->CachedCanvas().pixelColor(5, 5), QColor(Qt::red));
}

TEST(VtrImage, APictureFileThatCannotBeReadLeavesTheControlEmpty)
{
    CImage image;
    EXPECT_FALSE(image.LoadFromFile(QStringLiteral("/nonexistent/picture.png")));
    EXPECT_TRUE(image.Picture().isNull());
    EXPECT_EQ(image.DrawRects(), QList<QRect>{QRect(0, 0, 150, 100)});
}

} // namespace
