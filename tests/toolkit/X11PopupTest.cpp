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
    EXPECT_EQ(picture.size(), captured.size());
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

TEST(VfxX11, PopupMenuWithSubmenuOpensBesideItsAnchorAndClosesOnEscape)
{
    if (qEnvironmentVariableIsSet(InnerFlag)) {
        Inner();
        return;
    }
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

} // namespace
