// The popup menu under a real X server, which the offscreen platform cannot stand in for: real
// override-redirect windows, pointer and keyboard grabs, and geometry as the X server reports it
// (xwininfo). The test starts its own server: it runs itself again under `xvfb-run -a` on the
// xcb platform and checks there.
#define QTEST_QPA_MOUSE_HANDLING
#include "ToolkitTestSupport.h"

#include "VFX.BlurMaterial.h"
#include "VFX.Button.h"
#include "VFX.PopupMenu.h"
#include "VFX.ThemeManager.h"

#include <QApplication>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr char InnerFlag[] = "VTR_X11_INNER";

// What the X server says about a window: its absolute top-left and whether it is mapped.
struct XWindowInfo
{
    QPoint TopLeft;
    bool Viewable = false;
    bool Found = false;
};
XWindowInfo QueryX(QWidget *w)
{
    XWindowInfo info;
    QProcess p;
    p.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(w->winId())});
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return info;
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    const auto x = QRegularExpression(QStringLiteral("Absolute upper-left X:\\s+(-?\\d+)")).match(out);
    const auto y = QRegularExpression(QStringLiteral("Absolute upper-left Y:\\s+(-?\\d+)")).match(out);
    info.Found = x.hasMatch() && y.hasMatch();
    info.TopLeft = QPoint(x.captured(1).toInt(), y.captured(1).toInt());
    info.Viewable = out.contains(QLatin1String("IsViewable"));
    return info;
}

// The level's window as the X server placed it, in the body's terms.
QPoint XBodyTopLeft(FXPopupComponent *level)
{
    const XWindowInfo info = QueryX(level->MenuWindow());
    return info.TopLeft + (level->MenuRect().topLeft() - level->MenuWindow()->geometry().topLeft());
}

bool Settled(FXPopupComponent *level)
{
    return level->IsOpen() && level->MenuRect().height() == level->NormalHeight();
}

void Key(Qt::Key key)
{
    QWidget *target = QApplication::activePopupWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target->windowHandle(), key);
}

void Inner()
{
    qputenv("VTR_DARK_MODE", "light");
    ThemeManager->UpdateThemeInformation();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));

    QWidget form;
    form.setGeometry(100, 120, 420, 300);
    auto *button = new FXButton(&form);
    button->move(30, 40);
    button->SetButtonKind(FXButtonKind::Dropdown);
    button->SetText(QStringLiteral("Filter"));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    FXPopupMenu menu;
    for (const char *t : {"Open", "More", "Quit"})
        menu.Items()->AddNew()->SetText(QString::fromLatin1(t));
    FXPopupItem *more = menu.Items()->Item(1);
    more->Items()->AddNew()->SetText(QStringLiteral("Inner one"));
    more->Items()->AddNew()->SetText(QStringLiteral("Inner two"));
    button->DropDown = &menu;

    // The button opens the menu under itself.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 15));
    ASSERT_TRUE(WaitFor([&] { return Settled(&menu); }));
    const QPoint anchor = button->mapToGlobal(QPoint(0, button->height() + 5));
    EXPECT_EQ(menu.MenuRect().topLeft(), anchor);
    ASSERT_TRUE(WaitFor([&] { return QueryX(menu.MenuWindow()).Viewable; }));
    EXPECT_EQ(XBodyTopLeft(&menu), anchor);
    EXPECT_EQ(QApplication::activePopupWidget(), menu.MenuWindow());
    // Its backdrop is a capture of the screen under it (and the blur's reach), not the desktop.
    const QImage picture = FXBlurPictures::Picture(FXBlurVersion::Screenshot);
    const QRect captured = FXBlurPictures::PictureArea(FXBlurVersion::Screenshot);
    EXPECT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), BlurWorkSize(captured.size(), 8));
    EXPECT_TRUE(captured.contains(menu.MenuRect().adjusted(-FXBlurPictures::ScreenshotMargin, 0, 0, 0)));
    EXPECT_LT(captured.width() * captured.height(), FXBlurPictures::DesktopRect().width() * FXBlurPictures::DesktopRect().height() / 2);

    // Hovering "More" opens its submenu beside the row, overlapping the menu by 10 pixels.
    QWidget *w = menu.MenuWindow();
    QTest::mouseMove(w, w->mapFromGlobal(menu.MenuRect().topLeft()));
    QTest::mouseMove(w, w->mapFromGlobal(menu.ItemScreenRect(1).center()));
    ASSERT_TRUE(WaitFor([&] { return Settled(more); }));
    const QPoint beside(menu.MenuRect().right() + 1 - 10, menu.ItemScreenRect(1).top());
    EXPECT_EQ(more->MenuRect().topLeft(), beside);
    ASSERT_TRUE(WaitFor([&] { return QueryX(more->MenuWindow()).Viewable; }));
    EXPECT_EQ(XBodyTopLeft(more), beside);
    EXPECT_TRUE(FXBlurPictures::PictureArea(FXBlurVersion::Screenshot).contains(more->MenuRect()));

    // Escape closes the submenu only, then the menu; the X server unmaps both.
    QTest::mouseMove(more->MenuWindow(), more->MenuWindow()->mapFromGlobal(more->ItemScreenRect(0).center()));
    ASSERT_TRUE(WaitFor([&] { return QApplication::activePopupWidget() == more->MenuWindow(); }));
    Key(Qt::Key_Escape);
    EXPECT_FALSE(more->IsOpen());
    EXPECT_TRUE(menu.IsOpen());
    EXPECT_TRUE(WaitFor([&] { return !QueryX(more->MenuWindow()).Viewable; }));
    EXPECT_TRUE(QueryX(menu.MenuWindow()).Viewable);
    Key(Qt::Key_Escape);
    EXPECT_FALSE(menu.IsOpen());
    EXPECT_TRUE(WaitFor([&] { return !QueryX(menu.MenuWindow()).Viewable; }));

    // Near the bottom-right corner of the screen it opens up and to the left of the cursor.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QPoint corner = screen.bottomRight() - QPoint(20, 20);
    QCursor::setPos(corner);
    ASSERT_TRUE(WaitFor([&] { return QCursor::pos() == corner; }));
    menu.PopupAtCursor();
    ASSERT_TRUE(WaitFor([&] { return Settled(&menu); }));
    EXPECT_EQ(menu.MenuRect().bottomRight() + QPoint(1, 1), corner);
    ASSERT_TRUE(WaitFor([&] { return QueryX(menu.MenuWindow()).Viewable; }));
    EXPECT_EQ(XBodyTopLeft(&menu), corner - QPoint(menu.NormalWidth(), menu.NormalHeight()));
    // Reopened elsewhere, where the last picture does not reach: captured anew.
    EXPECT_TRUE(FXBlurPictures::PictureArea(FXBlurVersion::Screenshot).contains(menu.MenuRect()));
    Key(Qt::Key_Escape);
    EXPECT_FALSE(menu.IsOpen());
}

// A screen of noise (no two neighbours alike, so a backdrop that read other pixels than a
// full capture would differ), the backdrop's picture of a menu's area against the full capture
// blurred as BlurBitmap does it.
void InnerBackdropMatchesFullCapture()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QImage noise(screen.size(), QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            quint32 v = quint32(x) * 2654435761u ^ quint32(y) * 2246822519u;
            v ^= v >> 13;
            v *= 3266489917u;
            noise.setPixel(x, y, 0xFF000000u | (v & 0xFFFFFFu));
        }
    struct Picture : QWidget
    {
        QImage Image;
        void paintEvent(QPaintEvent *) override { QPainter(this).drawImage(0, 0, Image); }
    } wall;
    wall.Image = noise;
    wall.setWindowFlags(Qt::FramelessWindowHint);
    wall.setGeometry(screen);
    wall.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wall));
    QScreen *qs = QGuiApplication::primaryScreen();
    ASSERT_TRUE(WaitFor([&] { return qs->grabWindow(0, 0, 0, screen.width(), screen.height()).toImage().convertToFormat(QImage::Format_RGB32) == noise; }));

    // Bodies at odd places and sizes, one at the screen's corner (its area clipped).
    for (const QRect body : {QRect(203, 151, 317, 301), QRect(40, 60, 250, 500), QRect(1100, 700, 180, 100)}) {
        SCOPED_TRACE(::testing::Message() << body.x() << "," << body.y() << " " << body.width() << "x" << body.height());
        // Each area reaches beyond the last one's: captured anew.
        FXBlurPictures::Synchronise(FXBlurVersion::Screenshot, body);
        const int m = FXBlurPictures::ScreenshotMargin;
        const QRect area = body.adjusted(-m, -m, m, m) & screen;
        ASSERT_EQ(FXBlurPictures::PictureArea(FXBlurVersion::Screenshot), area);
        const QImage kept = FXBlurPictures::Picture(FXBlurVersion::Screenshot);
        ASSERT_EQ(kept.size(), BlurWorkSize(area.size(), 8));

        // The reduced, blurred copy of a full capture of the area, pixel for pixel.
        const QImage full = noise.copy(area);
        QImage work = full.scaled(BlurWorkSize(area.size(), 8), Qt::IgnoreAspectRatio, Qt::FastTransformation)
                          .convertToFormat(QImage::Format_RGB888);
        GaussianBlur(work, 3);
        EXPECT_TRUE(kept.convertToFormat(QImage::Format_RGB32) == work.convertToFormat(QImage::Format_RGB32))
            << "the reduced picture read other pixels than a full capture's reduced copy";

        // A material over the body shows the full capture after BlurBitmap, within rounding.
        QImage blurred = full;
        BlurBitmap(blurred, 3, 8, false);
        QWidget holder;
        holder.setGeometry(body.topLeft().x(), body.topLeft().y(), body.width(), body.height());
        auto *material = new FXBlurMaterial(&holder);
        material->SetRefreshMode(FXGlassRefreshMode::Manual);
        material->SetVersion(FXBlurVersion::Screenshot);
        material->SetEnableTinting(false);
        material->setGeometry(0, 0, body.width(), body.height());
        ASSERT_EQ(material->mapToGlobal(QPoint(0, 0)), body.topLeft());
        const QImage shown = material->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage expected = blurred.copy(body.translated(-area.topLeft())).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), expected.size());
        int worst = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb a = shown.pixel(x, y), b = expected.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
            }
        EXPECT_LE(worst, 2);
    }
}

// Runs the calling test again under xvfb-run on the xcb platform, where it runs its inner part.
void RunUnderXvfb()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfb.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
        GTEST_SKIP() << "needs xvfb-run (Debian xvfb) and xwininfo (x11-utils) to start a real X server";
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QString::fromLatin1(InnerFlag), QStringLiteral("1"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    p.start(xvfb, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x800x24"),
                   QCoreApplication::applicationFilePath(),
                   QStringLiteral("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name())});
    ASSERT_TRUE(p.waitForFinished(120000)) << "the run under xvfb-run did not end";
    const QString out = QString::fromLocal8Bit(p.readAll());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QLatin1String("[  PASSED  ] 1 test"))) << out.toStdString();
}

TEST(VfxX11, PopupMenuWithSubmenuOpensBesideItsAnchorAndClosesOnEscape)
{
    if (qEnvironmentVariableIsSet(InnerFlag))
        Inner();
    else
        RunUnderXvfb();
}

TEST(VfxX11, ScreenshotBackdropShowsTheBlurOfAFullCapture)
{
    if (qEnvironmentVariableIsSet(InnerFlag))
        InnerBackdropMatchesFullCapture();
    else
        RunUnderXvfb();
}

} // namespace
