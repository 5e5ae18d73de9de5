// Tooltip windows, the application hint window and the hint popup.
#include "ToolkitTestSupport.h"

#include "VFX.Button.h"
#include "VFX.Colors.h"
#include "VFX.Forms.h"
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

// Each test starts in the light look with no hint window class chosen; TearDown also hides any
// application hint still open, so a test that fails half way or switches the look leaves nothing
// behind for the next one.
class VfxHints : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Cleared so that a class chosen by an earlier test does not carry over; the class test
        // below expects a shown form to pick it again.
        FXApplicationHints::SetHintWindowClass(nullptr);
        qputenv("VTR_DARK_MODE", "light");
        ThemeManager->UpdateThemeInformation();
    }
    void TearDown() override
    {
        // Hidden first so that an application hint opened by a test, or left open when one fails,
        // is gone before the next test.
        FXApplicationHints::Hide();
        FXApplicationHints::SetHintWindowClass(nullptr);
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
    // The clock starts before ShowAtPoint, so an elapsed time of 300 ms or more at hiding shows
    // that the bubble stayed for its whole Duration.
    QElapsedTimer clock;
    clock.start();
    hint.ShowAtPoint(QPoint(300, 200));
    EXPECT_TRUE(hint.IsVisible());
    ASSERT_TRUE(hint.Tooltip()->isVisible());
    const QRect body = hint.Tooltip()->BodyRect();
    // A tolerance of one pixel on each axis, because centring a body of odd width or height cannot
    // put the point exactly in the middle.
    EXPECT_LE(std::abs(body.center().x() - 300), 1);
    EXPECT_LE(std::abs(body.center().y() - 200), 1);
    // The shown body has exactly the size that CalcHintRect measures for the text at MaxWidth, so
    // the measurement and the show agree.
    EXPECT_EQ(body.size(), hint.Tooltip()->CalcHintRect(hint.MaxWidth, hint.Text).size());

    ASSERT_TRUE(WaitFor([&] { return !hint.IsVisible(); }));
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_FALSE(hint.Tooltip()->isVisible());

    // Without centring the position is the bubble's top-left corner.
    hint.CenterToPosition = false;
    // Show without a point uses the last one again, (300, 200).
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
    // Both count down from 200 ms; only SetAutoHide(false) tells them apart.
    staying.Duration = going.Duration = 200;
    staying.Show();
    going.Show();
    // The one with the same duration and auto hide goes; the other stays.
    ASSERT_TRUE(WaitFor([&] { return !going.IsVisible(); }));
    EXPECT_TRUE(staying.IsVisible());
    EXPECT_TRUE(staying.Tooltip()->isVisible());
    QElapsedTimer clock;
    clock.start();
    // Switching auto hide on starts the countdown from this moment: the staying bubble lasts at
    // least another 200 ms by the clock started just before.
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
    // The outline and the system border sit on both sides, so each adds twice its width to both
    // dimensions.
    const int grow = 2 * (FXCustomTooltip::SystemBorder + tip.BorderThickness());
    const QRect one = tip.CalcHintRect(200, QStringLiteral("Hello World"));
    EXPECT_EQ(one, QRect(0, 0, fm.horizontalAdvance(QStringLiteral("Hello World")) + grow, fm.height() + grow));
    const QString longText = QStringLiteral("A hint long enough that it has to be wrapped over several lines of text");
    const QRect wrapped = tip.CalcHintRect(120, longText);
    EXPECT_LE(wrapped.width(), 120 + grow);
    // At least three lines makes sure that the narrow width really forced the text to wrap.
    const int lines = WrapTextLines(longText, 120, fm).size();
    EXPECT_GE(lines, 3);
    // The height is whole lines: for three lines it is 3 * fm.height() + grow, with no extra line
    // spacing.
    EXPECT_EQ(wrapped.height(), lines * fm.height() + grow);
    tip.SetBorderThickness(4);
    // Only the width is compared: 4 more pixels means that each side gained 2 over the default
    // thickness.
    EXPECT_EQ(tip.CalcHintRect(200, QStringLiteral("Hello World")).width(), one.width() + 4);
}

TEST_F(VfxHints, TheTextKeepsItsLinesInTheBubbleMeasuredForIt)
{
    // Painting wraps the text again in the bubble's inner width, word by word: a short hint
    // must not break onto a second line there (word widths rounded one by one can add up to
    // more than the whole line's).
    FXCustomTooltip tip;
    const QFontMetrics fm(tip.font());
    const int grow = 2 * (FXCustomTooltip::SystemBorder + tip.BorderThickness());
    // Short hints of ordinary words and one long hint, each measured at a roomy and at a narrow
    // maximum.
    for (const QString &t : {QStringLiteral("Filter visible items"), QStringLiteral("Change music library directory"),
                            QStringLiteral("Reload listing"), QStringLiteral("Copy file path"),
                            QStringLiteral("Delete extension"), QStringLiteral("Reset defaults"),
                            QStringLiteral("A hint long enough that it has to be wrapped over several lines of text")}) {
        for (const int maxWidth : {400, 120}) {
            const QRect r = tip.CalcHintRect(maxWidth, t);
            // Wrapping again in the bubble's inner width, r.width() - grow, must give the same
            // lines as wrapping in the maximum did; the lines are joined with '|' so that a
            // failure shows where they break.
            EXPECT_EQ(WrapTextLines(t, r.width() - grow, fm).join(u'|').toStdString(),
                      WrapTextLines(t, maxWidth, fm).join(u'|').toStdString())
                << "in " << maxWidth;
        }
    }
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
        // A ToolTip help event as Qt sends it when the pointer rests: local (30, 10), and the same
        // point in global coordinates.
        QHelpEvent help(QEvent::ToolTip, QPoint(30, 10), at);
        QApplication::sendEvent(button, &help);
        FXCustomTooltip *tip = FXApplicationHints::Window();
        ASSERT_NE(tip, nullptr) << look;
        EXPECT_EQ(tip->Text(), QStringLiteral("Opens the drive"));
        // Exactly one of the two classes matches, and it is the one of the current look.
        EXPECT_EQ(qobject_cast<FXDarkTooltip *>(tip) != nullptr, dark);
        EXPECT_EQ(qobject_cast<FXLightTooltip *>(tip) != nullptr, !dark);
        const FXCompleteColorSets *palette = ThemeManager->TooltipColors();
        EXPECT_EQ(tip->BackColor, dark ? palette->DarkBackGround() : palette->LightBackGround());
        EXPECT_EQ(tip->BorderColor, dark ? palette->DarkBackGroundInterior() : palette->LightBackGroundInterior());
        // Under the pointer.
        EXPECT_GT(tip->BodyRect().top(), at.y());
        // Painted in the back colour inside the outline.
        const QImage img = tip->grab().toImage();
        // A point just inside the outline: the body's left edge plus the border thickness and 2
        // more pixels, half way down, mapped from global to the tooltip's own coordinates for the
        // grabbed image.
        const QPoint inside = tip->mapFromGlobal(tip->BodyRect().topLeft()) + QPoint(tip->BorderThickness() + 2, tip->BodyRect().height() / 2);
        EXPECT_EQ(FromQColor(img.pixelColor(inside)), tip->BackColor);
        // A press anywhere hides it.
        QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(250, 180));
        EXPECT_EQ(FXApplicationHints::Window(), nullptr);
    }

    // A control without a hint leaves the event to Qt.
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), plain->mapToGlobal(QPoint(5, 5)));
    // plain has no hint set, so no application hint window opens for it.
    QApplication::sendEvent(plain, &help);
    EXPECT_EQ(FXApplicationHints::Window(), nullptr);
}

// The tooltip class and colours of one look.
void ExpectTooltipOfLook(FXCustomTooltip *Tip, bool Dark, const char *Where)
{
    // An ASSERT in a void helper returns from the helper only: the calling test carries on, and
    // this call's remaining checks are skipped.
    ASSERT_NE(Tip, nullptr) << Where;
    EXPECT_EQ(qobject_cast<FXDarkTooltip *>(Tip) != nullptr, Dark) << Where;
    EXPECT_EQ(qobject_cast<FXLightTooltip *>(Tip) != nullptr, !Dark) << Where;
    const FXCompleteColorSets *palette = ThemeManager->TooltipColors();
    EXPECT_EQ(Tip->BackColor, Dark ? palette->DarkBackGround() : palette->LightBackGround()) << Where;
    EXPECT_EQ(Tip->BorderColor, Dark ? palette->DarkBackGroundInterior() : palette->LightBackGroundInterior()) << Where;
    const QImage img = Tip->grab().toImage();
    const QPoint inside = Tip->mapFromGlobal(Tip->BodyRect().topLeft()) + QPoint(Tip->BorderThickness() + 2, Tip->BodyRect().height() / 2);
    EXPECT_EQ(FromQColor(img.pixelColor(inside)), Tip->BackColor) << Where;
}

TEST_F(VfxHints, AFormsThemeUpdateSwitchesTheApplicationsTooltipClass)
{
    FXForm form;
    form.resize(520, 340);
    auto *button = new FXButton(&form);
    button->move(40, 80);
    button->SetHint(QStringLiteral("Writes the plan to the stick"));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(FXApplicationHints::HintWindowClass(), &FXLightTooltip::staticMetaObject);

    // Sends a ToolTip help event at (20, 10) on the button and returns whatever hint window it
    // opened.
    auto hover = [&] {
        const QPoint local(20, 10);
        QHelpEvent help(QEvent::ToolTip, local, button->mapToGlobal(local));
        QApplication::sendEvent(button, &help);
        return FXApplicationHints::Window();
    };
    // Dark, light and dark again checks the switch in both directions, and that a class can come
    // back.
    for (const char *look : {"dark", "light", "dark"}) {
        qputenv("VTR_DARK_MODE", look);
        ThemeManager->UpdateThemeInformation();
        const bool dark = ThemeManager->DarkTheme();
        EXPECT_EQ(FXApplicationHints::HintWindowClass(), FXApplicationHints::TooltipClassFor(dark)) << look;
        ExpectTooltipOfLook(hover(), dark, look);
        // Hidden each round so that the next hover opens a fresh window in the new class.
        FXApplicationHints::Hide();
    }

    // The class is the form's choice, not a look-up at show time: a class set by hand holds
    // until a form updates its theme again.
    FXApplicationHints::SetHintWindowClass(&FXLightTooltip::staticMetaObject);
    ExpectTooltipOfLook(hover(), false, "set by hand");
    FXApplicationHints::Hide();
    // The form's own theme update puts the class back to the dark one of the current look.
    form.UpdateTheme(false);
    ExpectTooltipOfLook(hover(), true, "after the form's update");

    // A hint open while the look changes is shown again in the new class, same text, same place.
    const QRect body = FXApplicationHints::Window()->BodyRect();
    qputenv("VTR_DARK_MODE", "light");
    ThemeManager->UpdateThemeInformation();
    FXCustomTooltip *open = FXApplicationHints::Window();
    ExpectTooltipOfLook(open, false, "open during the switch");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->Text(), QStringLiteral("Writes the plan to the stick"));
    EXPECT_EQ(open->BodyRect(), body);
    // It is still the application's hint: a press hides it.
    QTest::mouseClick(&form, Qt::LeftButton, {}, QPoint(400, 300));
    EXPECT_EQ(FXApplicationHints::Window(), nullptr);
}

TEST_F(VfxHints, TheHintPopupTakesThePaletteOfTheLookAtShow)
{
    FXForm form;
    form.show();
    FXHintPopup hint;
    // Without auto hide the bubble cannot vanish between ShowAtPoint and the colour checks.
    hint.SetAutoHide(false);
    for (const char *look : {"dark", "light"}) {
        qputenv("VTR_DARK_MODE", look);
        ThemeManager->UpdateThemeInformation();
        hint.ShowAtPoint(QPoint(200, 200));
        const FXCompleteColorSets *palette = ThemeManager->TooltipColors();
        const bool dark = ThemeManager->DarkTheme();
        EXPECT_EQ(hint.Tooltip()->BackColor, dark ? palette->DarkBackGround() : palette->LightBackGround()) << look;
        EXPECT_EQ(hint.Tooltip()->BorderColor, dark ? palette->DarkBackGroundInterior() : palette->LightBackGroundInterior()) << look;
        hint.Hide();
    }
}

} // namespace
