// Tooltip windows, the application hint window and the hint popup.
#include "ToolkitTestSupport.h"

#include "VFX.Button.h"
#include "VFX.Colors.h"
#include "VFX.Graphics.h"
#include "VFX.Hint.h"
#include "VFX.ThemeManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class VfxHints : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("VTR_DARK_MODE", "light");
        ThemeManager->UpdateThemeInformation();
    }
    void TearDown() override
    {
        FXApplicationHints::Hide();
        qputenv("VTR_DARK_MODE", "light");
        ThemeManager->UpdateThemeInformation();
    }
};

TEST_F(VfxHints, HintPopupShowsCentredOnItsPositionAndHidesAfterItsDuration)
{
    FXHintPopup hint;
    hint.Text = QStringLiteral("Volume 42");
    hint.CenterToPosition = true;
    hint.Duration = 300;
    QElapsedTimer clock;
    clock.start();
    hint.ShowAtPoint(QPoint(300, 200));
    EXPECT_TRUE(hint.IsVisible());
    ASSERT_TRUE(hint.Tooltip()->isVisible());
    const QRect body = hint.Tooltip()->BodyRect();
    EXPECT_LE(std::abs(body.center().x() - 300), 1);
    EXPECT_LE(std::abs(body.center().y() - 200), 1);
    EXPECT_EQ(body.size(), hint.Tooltip()->CalcHintRect(hint.MaxWidth, hint.Text).size());

    ASSERT_TRUE(WaitFor([&] { return !hint.IsVisible(); }));
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_FALSE(hint.Tooltip()->isVisible());

    // Without centring the position is the bubble's top-left corner.
    hint.CenterToPosition = false;
    hint.Show();
    EXPECT_EQ(hint.Tooltip()->BodyRect().topLeft(), QPoint(300, 200));
    hint.Hide();
    EXPECT_FALSE(hint.IsVisible());
    EXPECT_FALSE(hint.Tooltip()->isVisible());
}

TEST_F(VfxHints, WithoutAutoHideTheBubbleStaysUntilAutoHideIsSwitchedOn)
{
    FXHintPopup staying, going;
    staying.SetAutoHide(false);
    staying.Duration = going.Duration = 200;
    staying.Show();
    going.Show();
    // The one with the same duration and auto hide goes; the other stays.
    ASSERT_TRUE(WaitFor([&] { return !going.IsVisible(); }));
    EXPECT_TRUE(staying.IsVisible());
    EXPECT_TRUE(staying.Tooltip()->isVisible());
    QElapsedTimer clock;
    clock.start();
    staying.SetAutoHide(true);
    ASSERT_TRUE(WaitFor([&] { return !staying.IsVisible(); }));
    EXPECT_GE(clock.elapsed(), 200);
    // Showing again restarts the countdown.
    going.Duration = 100000;
    going.Show();
    going.Duration = 200;
    EXPECT_TRUE(going.IsVisible());
}

TEST_F(VfxHints, TheBubbleIsTheWrappedTextPlusBorderAndOutline)
{
    FXCustomTooltip tip;
    const QFontMetrics fm(tip.font());
    const int grow = 2 * (FXCustomTooltip::SystemBorder + tip.BorderThickness());
    const QRect one = tip.CalcHintRect(200, QStringLiteral("Hello World"));
    EXPECT_EQ(one, QRect(0, 0, fm.horizontalAdvance(QStringLiteral("Hello World")) + grow, fm.height() + grow));
    const QString longText = QStringLiteral("A hint long enough that it has to be wrapped over several lines of text");
    const QRect wrapped = tip.CalcHintRect(120, longText);
    EXPECT_LE(wrapped.width(), 120 + grow);
    const int lines = WrapTextLines(longText, 120, fm).size();
    EXPECT_GE(lines, 3);
    EXPECT_EQ(wrapped.height(), lines * fm.height() + grow);
    tip.SetBorderThickness(4);
    EXPECT_EQ(tip.CalcHintRect(200, QStringLiteral("Hello World")).width(), one.width() + 4);
}

TEST_F(VfxHints, ControlsShowTheirHintInTheLooksTooltip)
{
    QWidget window;
    window.resize(300, 200);
    auto *button = new FXButton(&window);
    button->move(20, 20);
    button->SetHint(QStringLiteral("Opens the drive"));
    auto *plain = new FXButton(&window);
    plain->move(20, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    for (const char *look : {"light", "dark"}) {
        qputenv("VTR_DARK_MODE", look);
        ThemeManager->UpdateThemeInformation();
        const bool dark = ThemeManager->DarkTheme();
        const QPoint at = button->mapToGlobal(QPoint(30, 10));
        QHelpEvent help(QEvent::ToolTip, QPoint(30, 10), at);
        QApplication::sendEvent(button, &help);
        FXCustomTooltip *tip = FXApplicationHints::Window();
        ASSERT_NE(tip, nullptr) << look;
        EXPECT_EQ(tip->Text(), QStringLiteral("Opens the drive"));
        EXPECT_EQ(qobject_cast<FXDarkTooltip *>(tip) != nullptr, dark);
        EXPECT_EQ(qobject_cast<FXLightTooltip *>(tip) != nullptr, !dark);
        const FXCompleteColorSets *palette = ThemeManager->TooltipColors();
        EXPECT_EQ(tip->BackColor, dark ? palette->DarkBackGround() : palette->LightBackGround());
        EXPECT_EQ(tip->BorderColor, dark ? palette->DarkBackGroundInterior() : palette->LightBackGroundInterior());
        // Under the pointer.
        EXPECT_GT(tip->BodyRect().top(), at.y());
        // Painted in the back colour inside the outline.
        const QImage img = tip->grab().toImage();
        const QPoint inside = tip->mapFromGlobal(tip->BodyRect().topLeft()) + QPoint(tip->BorderThickness() + 2, tip->BodyRect().height() / 2);
        EXPECT_EQ(FromQColor(img.pixelColor(inside)), tip->BackColor);
        // A press anywhere hides it.
        QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(250, 180));
        EXPECT_EQ(FXApplicationHints::Window(), nullptr);
    }

    // A control without a hint leaves the event to Qt.
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), plain->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(plain, &help);
    EXPECT_EQ(FXApplicationHints::Window(), nullptr);
}

} // namespace
