// The blur routines and the frosted backdrop control.
#include "ToolkitTestSupport.h"

#include "VFX.BlurMaterial.h"
#include "VFX.Colors.h"
#include "VFX.ThemeManager.h"

#include "Platform.Exceptions.h"

#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(VfxBlur, KernelDropsTheTailsThatCannotChangeAChannel)
{
    for (double radius : {1.0, 3.0, 8.0}) {
        const FXBlurKernel k = BuildBlurKernel(radius);
        // The normalised full Gaussian, in double precision.
        double w[101], sum = 0;
        for (int j = -50; j <= 50; ++j)
            sum += (w[j + 50] = std::exp(-(j / radius) * (j / radius) / 2));
        auto tail = [&](int from) {
            double t = 0;
            for (int j = from; j <= 50; ++j)
                t += 2 * w[j + 50] / sum;
            return t;
        };
        // k is the first size whose dropped tail reaches 1/510.
        EXPECT_GE(tail(k.Size + 1), 1.0 / 510) << radius;
        EXPECT_LT(tail(k.Size + 2), 1.0 / 510) << radius;
        double kept = 0;
        for (int j = -k.Size; j <= k.Size; ++j)
            kept += k.W(j);
        EXPECT_NEAR(kept, 1.0, 1e-5);
        EXPECT_EQ(k.W(k.Size + 1), 0.0f);
    }
}

TEST(VfxBlur, UniformPicturesStayAndEdgesSpread)
{
    for (int v : {0, 77, 255}) {
        QImage img(40, 30, QImage::Format_RGB888);
        img.fill(QColor(v, v, v));
        GaussianBlur(img, 3);
        EXPECT_EQ(img.pixelColor(0, 0), QColor(v, v, v));
        EXPECT_EQ(img.pixelColor(20, 15), QColor(v, v, v));
        EXPECT_EQ(img.pixelColor(39, 29), QColor(v, v, v));
    }
    QImage edge(40, 10, QImage::Format_RGB888);
    edge.fill(Qt::black);
    for (int y = 0; y < 10; ++y)
        for (int x = 20; x < 40; ++x)
            edge.setPixelColor(x, y, QColor(255, 0, 0));
    GaussianBlur(edge, 3);
    const int left = edge.pixelColor(19, 5).red(), right = edge.pixelColor(20, 5).red();
    EXPECT_GT(left, 60);
    EXPECT_LT(right, 200);
    EXPECT_EQ(edge.pixelColor(19, 5).green(), 0);
    EXPECT_EQ(edge.pixelColor(0, 5).red(), 0);
}

TEST(VfxBlur, OnlyTwentyFourBitPicturesAreAcceptedAndBlurBitmapTakesAnyPicture)
{
    QImage rgb32(8, 8, QImage::Format_RGB32);
    rgb32.fill(Qt::white);
    rgb32.setPixelColor(4, 4, Qt::black);
    const QImage before = rgb32;
    try {
        GaussianBlur(rgb32, 3);
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "GaussianBlur only works for 24-bit bitmaps");
    }
    EXPECT_EQ(rgb32, before);

    QImage small(30, 20, QImage::Format_ARGB32);
    small.fill(Qt::blue);
    for (int x = 0; x < 15; ++x)
        for (int y = 0; y < 20; ++y)
            small.setPixelColor(x, y, Qt::yellow);
    EXPECT_EQ(BlurWorkSize(small.size(), 10), QSize(4, 4));
    BlurBitmap(small, 3, 10, false);
    EXPECT_EQ(small.size(), QSize(30, 20));
    // Yellow and blue mix across the middle.
    const QColor mid = small.pixelColor(15, 10);
    EXPECT_GT(mid.blue(), 20);
    EXPECT_GT(mid.red(), 20);
}

class VfxBlurMaterial : public ::testing::TestWithParam<bool>
{
};

// Without a picture (version None) the material is its background colour under the tint.
TEST_P(VfxBlurMaterial, VersionNonePaintsTheBackgroundWithTheTint)
{
    const bool dark = GetParam();
    qputenv("VTR_DARK_MODE", dark ? "dark" : "light");
    ThemeManager->SetDarkThemeMode(FXDarkSetting::Auto);
    ThemeManager->UpdateThemeInformation();
    QWidget window;
    window.resize(200, 200);
    auto *m = new FXBlurMaterial(&window);
    m->SetVersion(FXBlurVersion::None);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QColor plain = dark ? Qt::black : Qt::white;
    EXPECT_EQ(window.grab().toImage().pixelColor(50, 50), plain);

    // Custom colours: a red light background and a blue dark one, tinted with themselves.
    m->CustomColors()->SetLightBackGround(MakeColor(200, 0, 0));
    m->CustomColors()->SetDarkBackGround(MakeColor(0, 0, 120));
    m->CustomColors()->SetEnabled(true);
    m->UpdateTheme(false);
    EXPECT_EQ(window.grab().toImage().pixelColor(50, 50), dark ? QColor(0, 0, 120) : QColor(200, 0, 0));

    // The tint alone: over a grey custom picture colour the tint darkens or lightens it by its
    // alpha (75 dark, 200 light).
    m->CustomColors()->SetEnabled(false);
    m->UpdateTheme(false);
    m->SetVersion(FXBlurVersion::Screenshot);
    FXBlurPictures::Synchronise(FXBlurVersion::Screenshot);
    m->Redraw();
    const QColor c = window.grab().toImage().pixelColor(50, 50);
    // Offscreen refuses captures: the look's interior background under the tint.
    const FXColor interior = ThemeManager->SystemColor()->BackGroundInterior();
    const int base = interior & 0xFF;
    const int expected = dark ? base * (255 - 75) / 255 : base + (255 - base) * 200 / 255;
    EXPECT_NEAR(c.red(), expected, 2);
}

INSTANTIATE_TEST_SUITE_P(Looks, VfxBlurMaterial, ::testing::Values(false, true));

} // namespace
