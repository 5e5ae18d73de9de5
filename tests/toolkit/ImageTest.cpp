// The picture control: placement rectangles per draw mode and what it paints.
#include "ToolkitTestSupport.h"

#include "Vtr.Visual.Image.h"

#include "Platform.Exceptions.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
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
    // CenterFit scales the picture by the smaller ratio of control to picture, centres it and
    // truncates. 300 x 100 in 150 x 100 scales by 0.5 to 150 x 50, at top (100 - 50) / 2 = 25. 7 x
    // 3 scales by 150 / 7 to a height of 64.28, cut to 64, at top 18. A picture with no width or
    // no height gets the whole control.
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
        // CenterFit gives exactly one rectangle in every case here, in the control's coordinates
        // with its offset included.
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
    // With the 150 x 100 control: Center keeps the size, so 300 x 200 starts at (-75, -50). Fit
    // scales 100 x 200 by 0.5 without centring. Fill scales by the larger ratio, 1.5, to 150 x
    // 300. CenterFill centres that at top -100, and Center3Fill puts it at (100 - 300) / 3 =
    // -66.67, truncated to -66.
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
    // Tiles of 40 cover 150 x 100 in 4 columns and 3 rows; the last one, at (120, 80), reaches
    // past the control's edges.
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
    // w / 2 and w - w / 2 also split odd widths, so every column is painted.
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
    // The 300 x 100 picture leaves bands of 25 pixels above and below, as in the CenterFit table.
    EXPECT_EQ(image->DrawRects(), QList<QRect>{QRect(0, 25, 150, 50)});
    // Leaves room above and below: not opaque.
    EXPECT_FALSE(image->testAttribute(Qt::WA_OpaquePaintEvent));
    QImage shot = window.grab().toImage();
    // The control sits at the window's origin, so its pixels are read at the same coordinates: x
    // 30 in the red half, x 120 in the blue one, and (75, 10) in the band above.
    EXPECT_EQ(shot.pixelColor(30, 50), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(120, 50), QColor(Qt::blue));
    EXPECT_EQ(shot.pixelColor(75, 10), QColor(Qt::white));

    image->SetFlipX(true);
    // Flipping is kept in the rectangle itself: left and right are swapped, and the two halves
    // trade places on screen.
    const QRect flipped = image->DrawRects().first();
    EXPECT_GT(flipped.left(), flipped.right());
    shot = window.grab().toImage();
    EXPECT_EQ(shot.pixelColor(30, 50), QColor(Qt::blue));
    EXPECT_EQ(shot.pixelColor(120, 50), QColor(Qt::red));
    image->SetFlipX(false);

    image->SetInflationValue(5);
    // Inflation grows each side by 5: (0, 25, 150, 50) becomes (-5, 20, 160, 60).
    EXPECT_EQ(image->DrawRects(), QList<QRect>{QRect(-5, 20, 160, 60)});
    image->SetInflationValue(0);

    image->SetOpacity(0);
    EXPECT_EQ(window.grab().toImage().pixelColor(30, 50), QColor(Qt::white));
    image->SetOpacity(255);

    // A picture of the control's proportions covers it: opaque.
    image->SetPicture(TwoColours(30, 20));
    EXPECT_TRUE(image->testAttribute(Qt::WA_OpaquePaintEvent));
    image->SetAutoSize(true);
    // AutoSize gives the control the picture's size, and keeps following it when the picture
    // changes.
    EXPECT_EQ(image->size(), QSize(30, 20));
    image->SetPicture(TwoColours(64, 48));
    EXPECT_EQ(image->size(), QSize(64, 48));

    image->SetDrawCache(true);
    image->repaint();
    // With the draw cache on, a repaint leaves the painted picture in a canvas of the control's
    // size, 64 x 48 after AutoSize.
    ASSERT_EQ(image->CachedCanvas().size(), QSize(64, 48));
    EXPECT_EQ(image->CachedCanvas().pixelColor(5, 5), QColor(Qt::red));
    image->SetDrawCache(false);
    EXPECT_TRUE(image->CachedCanvas().isNull());
}

QImage Filled(int w, int h, QImage::Format Format, QColor Colour = Qt::darkGreen)
{
    QImage img(w, h, Format);
    img.fill(Colour);
    return img;
}

TEST(VtrImage, TheControlIsOpaqueOnlyWhenAPictureThatLetsNothingThroughCoversIt)
{
    // One fully see-through pixel at (3, 3) is enough to make the PNG case below not opaque.
    QImage holed = Filled(30, 20, QImage::Format_ARGB32);
    holed.setPixelColor(3, 3, QColor(0, 0, 0, 0));
    struct Case
    {
        const char *name;
        QImage picture;
        TGraphicKind kind;
        // transparentGraphic is the flag handed to SetTransparentGraphic; graphicTransparent is
        // what GraphicTransparent() must then report.
        bool transparentGraphic;
        TDrawMode mode;
        bool graphicTransparent;
        bool opaque;
    };
    // Icons and metafiles report a transparent graphic without the flag. A PNG counts as
    // transparent only from its pixels. On an empty control the flag reports false and the control
    // stays not opaque.
    const Case cases[] = {
        {"bitmap covering", Filled(30, 20, QImage::Format_RGB32), TGraphicKind::Bitmap, false, TDrawMode::CenterFit, false, true},
        {"transparent bitmap", Filled(30, 20, QImage::Format_RGB32), TGraphicKind::Bitmap, true, TDrawMode::CenterFit, true, false},
        {"bitmap leaving bands", Filled(300, 100, QImage::Format_RGB32), TGraphicKind::Bitmap, false, TDrawMode::CenterFit, false, false},
        {"bitmap stretched over", Filled(300, 100, QImage::Format_RGB32), TGraphicKind::Bitmap, false, TDrawMode::Stretch, false, true},
        {"png with alpha, all solid", Filled(30, 20, QImage::Format_ARGB32), TGraphicKind::Png, false, TDrawMode::CenterFit, false, true},
        {"png with a hole", holed, TGraphicKind::Png, false, TDrawMode::CenterFit, false, false},
        {"transparent jpeg", Filled(30, 20, QImage::Format_RGB32), TGraphicKind::Jpeg, true, TDrawMode::CenterFit, true, false},
        {"icon without the flag", Filled(30, 20, QImage::Format_RGB32), TGraphicKind::Icon, false, TDrawMode::CenterFit, true, false},
        {"metafile without the flag", Filled(30, 20, QImage::Format_RGB32), TGraphicKind::Metafile, false, TDrawMode::CenterFit, true, false},
        {"no picture", QImage(), TGraphicKind::Bitmap, true, TDrawMode::CenterFit, false, false},
    };
    for (const Case &c : cases) {
        // The flag given before the picture and switched on a shown picture come to the same.
        for (bool flagFirst : {true, false}) {
            CImage image;
            image.SetDrawMode(c.mode);
            if (flagFirst)
                image.SetTransparentGraphic(c.transparentGraphic);
            image.SetPicture(c.picture, c.kind);
            if (!flagFirst)
                image.SetTransparentGraphic(c.transparentGraphic);
            EXPECT_EQ(image.GraphicTransparent(), c.graphicTransparent) << c.name << " flag first " << flagFirst;
            EXPECT_EQ(image.testAttribute(Qt::WA_OpaquePaintEvent), c.opaque) << c.name << " flag first " << flagFirst;
        }
    }
}

TEST(VtrImage, ATransparentBitmapLetsItsBottomLeftColourThrough)
{
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette pal;
    pal.setColor(QPalette::Window, Qt::blue);
    window.setPalette(pal);
    window.resize(150, 100);
    auto *image = new CImage(&window);
    image->SetDrawMode(TDrawMode::Stretch);
    // A white picture stretched over the whole control; the red square at (50, 30) leaves the
    // bottom-left pixel white.
    QImage picture = Filled(150, 100, QImage::Format_RGB32, Qt::white);
    // The QPainter is a temporary that is destroyed at the end of the statement, so the square is
    // finished before the picture is handed over.
    QPainter(&picture).fillRect(50, 30, 40, 40, Qt::red);
    image->SetPicture(picture);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.grab().toImage().pixelColor(10, 10), QColor(Qt::white));
    image->SetTransparentGraphic(true);
    const QImage shot = window.grab().toImage();
    // With the flag on, the white at (10, 10), which is the bottom-left colour, lets the window's
    // blue through, while the red square still shows.
    EXPECT_EQ(shot.pixelColor(10, 10), QColor(Qt::blue));
    EXPECT_EQ(shot.pixelColor(60, 40), QColor(Qt::red));
    // The picture itself is left as it was.
    EXPECT_EQ(image->Picture().pixelColor(10, 10), QColor(Qt::white));
}

TEST(VtrImage, CanvasDrawsOnBitmapsOnlyAndTheControlShowsWhatWasDrawn)
{
    const QString message = QStringLiteral("Can only modify an image if it contains a bitmap");
    struct Case
    {
        TGraphicKind kind;
        bool drawable;
    };
    // Only Bitmap may be drawn on; each other kind must throw EInvalidOperation with the message
    // above.
    const Case cases[] = {
        {TGraphicKind::Bitmap, true},  {TGraphicKind::Png, false},  {TGraphicKind::Jpeg, false},
        {TGraphicKind::Gif, false},    {TGraphicKind::Icon, false}, {TGraphicKind::Metafile, false},
        {TGraphicKind::Other, false},
    };
    for (const Case &c : cases) {
        CImage image;
        image.SetPicture(Filled(30, 20, QImage::Format_RGB32), c.kind);
        if (!c.drawable) {
            try {
                image.Canvas();
                ADD_FAILURE() << "no error for kind " << int(c.kind);
            } catch (const EInvalidOperation &e) {
                EXPECT_EQ(e.Message(), message);
            }
            continue;
        }
        // The canvas draws straight into the picture: (5, 5) turns red, (20, 15) outside the
        // filled square keeps the green, and the kind stays Bitmap.
        image.Canvas()->fillRect(0, 0, 10, 10, Qt::red);
        EXPECT_EQ(image.Picture().pixelColor(5, 5), QColor(Qt::red));
        EXPECT_EQ(image.Picture().pixelColor(20, 15), QColor(Qt::darkGreen));
        EXPECT_EQ(image.GraphicKind(), TGraphicKind::Bitmap);
    }

    // An empty control gets a see-through bitmap of its own size; what is drawn shows at once.
    QWidget window;
    window.resize(200, 150);
    auto *image = new CImage(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    {
        // The block ends the canvas before the picture is inspected; the second fill below is also
        // checked only after its temporary canvas is gone.
        auto canvas = image->Canvas();
        EXPECT_EQ(image->GraphicKind(), TGraphicKind::Bitmap);
        canvas->fillRect(0, 0, 150, 50, Qt::red);
    }
    ASSERT_EQ(image->Picture().size(), QSize(150, 100));
    // Only the top half, 150 x 50, was filled, so a pixel at y 75 in the lower half keeps alpha 0.
    EXPECT_EQ(image->Picture().pixelColor(5, 75).alpha(), 0);
    // Half see-through: not opaque.
    EXPECT_FALSE(image->testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_EQ(image->grab().toImage().pixelColor(75, 20), QColor(Qt::red));
    image->Canvas()->fillRect(0, 50, 150, 50, Qt::red);
    // Filling the lower half too leaves no see-through pixel, so the control turns opaque.
    EXPECT_TRUE(image->testAttribute(Qt::WA_OpaquePaintEvent));

    // A canvas may outlive its control.
    auto late = image->Canvas();
    delete image;
    late->fillRect(0, 0, 5, 5, Qt::blue);
    late.reset();

    // Files: the format decides.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Both files hold the same pixels; only the suffix, and so the format they are saved in,
    // differs.
    const QString bmp = dir.filePath(QStringLiteral("p.bmp")), png = dir.filePath(QStringLiteral("p.png"));
    ASSERT_TRUE(Filled(30, 20, QImage::Format_RGB32).save(bmp));
    ASSERT_TRUE(Filled(30, 20, QImage::Format_RGB32).save(png));
    CImage fromFile;
    ASSERT_TRUE(fromFile.LoadFromFile(bmp));
    EXPECT_EQ(fromFile.GraphicKind(), TGraphicKind::Bitmap);
    EXPECT_NO_THROW(fromFile.Canvas()->fillRect(0, 0, 4, 4, Qt::red));
    ASSERT_TRUE(fromFile.LoadFromFile(png));
    EXPECT_EQ(fromFile.GraphicKind(), TGraphicKind::Png);
    // Loading the PNG into the same control replaces the kind, and with it the right to draw.
    EXPECT_THROW(fromFile.Canvas(), EInvalidOperation);
}

TEST(VtrImage, APictureFileThatCannotBeReadLeavesTheControlEmpty)
{
    CImage image;
    EXPECT_FALSE(image.LoadFromFile(QStringLiteral("/nonexistent/picture.png")));
    EXPECT_TRUE(image.Picture().isNull());
    // With no picture, the one draw rectangle is the whole default control, as for a zero size in
    // the CenterFit table.
    EXPECT_EQ(image.DrawRects(), QList<QRect>{QRect(0, 0, 150, 100)});
}

} // namespace
