// The control base and the basic controls, driven by real mouse and key events.
#include "ToolkitTestSupport.h"
#include "VFX.Animations.h"
#include "VFX.Button.h"
#include "VFX.Checkbox.h"
#include "VFX.Colors.h"
#include "VFX.Controls.h"
#include "VFX.IconFont.h"
#include "VFX.IconSelect.h"
#include "VFX.Progress.h"
#include "VFX.Scrollbar.h"
#include "VFX.Slider.h"
#include "VFX.StandardIcon.h"
#include "VFX.ThemeManager.h"

#include <QApplication>
#include <QDialog>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Same theme reset as the theme tests, plus a 400 by 300 window that parents each control a test
// creates and deletes them when the fixture ends.
class VfxControls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("VTR_DARK_MODE", "light");
        qunsetenv("VTR_ACCENT_COLOR");
        ThemeManager->SetDarkThemeMode(FXDarkSetting::Auto);
        ThemeManager->SetAutoAccentColor(true);
        ThemeManager->UpdateThemeInformation();
        window.resize(400, 300);
    }
    // Waiting for exposure and activating the window lets focus, Tab and key clicks reach the
    // controls.
    void Show()
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QApplication::setActiveWindow(&window);
    }
    // Enter and leave through the widget as the window system would report them.
    static void Enter(QWidget *w)
    {
        // The event carries the point (5, 5) in widget, window and screen coordinates, as a real
        // enter would.
        QEnterEvent e(QPointF(5, 5), w->mapTo(w->window(), QPointF(5, 5)), w->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(w, &e);
    }
    static void Leave(QWidget *w)
    {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(w, &e);
    }
    QWidget window;
};

// Enter gives Hover, press gives Press and focus, and a release inside gives Hover again and fires
// OnClick once.
TEST_F(VfxControls, HoverPressAndClickFollowTheMouse)
{
    auto *b = new FXButton(&window);
    b->move(10, 10);
    int clicks = 0;
    b->OnClick = [&](QWidget *) { ++clicks; };
    Show();
    Enter(b);
    EXPECT_EQ(b->InteractionState(), FXControlState::Hover);
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(b->InteractionState(), FXControlState::Press);
    EXPECT_TRUE(b->hasFocus());
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(b->InteractionState(), FXControlState::Hover);
    EXPECT_EQ(clicks, 1);
    // Released outside: no click.
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(20, 10));
    // (300, 200) is outside the button, so the press ends without a click.
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_EQ(clicks, 1);
    Leave(b);
    EXPECT_EQ(b->InteractionState(), FXControlState::None);
    // Disabling resets the state.
    Enter(b);
    // Disabling clears Hover even though no leave event came.
    b->setEnabled(false);
    EXPECT_EQ(b->InteractionState(), FXControlState::None);
}

TEST_F(VfxControls, FocusLineAfterTabOnlyAndGoneAfterAClick)
{
    auto *first = new FXButton(&window);
    auto *second = new FXButton(&window);
    first->move(10, 10);
    second->move(10, 60);
    Show();
    // Focus set in code, not by keyboard, shows no focus line.
    first->setFocus(Qt::OtherFocusReason);
    EXPECT_FALSE(first->FocusLineVisible());
    // Tab moves focus to the next button and shows its line; a mouse click on a focused button
    // then hides it.
    QTest::keyClick(first, Qt::Key_Tab);
    ASSERT_TRUE(second->hasFocus());
    EXPECT_TRUE(second->FocusLineVisible());
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(second->hasFocus());
    EXPECT_FALSE(second->FocusLineVisible());
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(first->FocusLineVisible());
}

TEST_F(VfxControls, CaughtKeysStayWithTheControl)
{
    auto *first = new FXButton(&window);
    auto *second = new FXButton(&window);
    second->move(0, 50);
    Show();
    // With CatchTab the button keeps Tab for itself, so focus does not move.
    first->FocusFlags = FXFocusFlag::CatchTab;
    first->setFocus(Qt::TabFocusReason);
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_TRUE(first->hasFocus());
}

TEST_F(VfxControls, ButtonKindColours)
{
    // Light look, accent 0xD47800: None is the accent, Hover +10 per channel, Press +15.
    const FXButtonColors light = ComputeButtonColors(FXButtonKind::Accent, false, false, 0xD47800, 0xF3F3F3, 0x1B1B1A, 0xFBFBFB, true);
    // The arguments after the kind are checked, dark, accent, background, foreground, interior and
    // enabled.
    EXPECT_EQ(light.Background[0], 0xD47800u);
    EXPECT_EQ(light.Background[1], ShiftColorLightness(0xD47800, 10));
    EXPECT_EQ(light.Background[2], ShiftColorLightness(0xD47800, 15));
    EXPECT_EQ(light.Foreground[0], 0xF3F3F3u);
    // In the dark look the accent shifts go the other way: hover darkens by 10 and press by 15.
    const FXButtonColors dark = ComputeButtonColors(FXButtonKind::Accent, false, true, 0xD47800, 0x202020, 0xFFFFFF, 0x2B2B2B, true);
    EXPECT_EQ(dark.Background[1], ShiftColorLightness(0xD47800, -10));
    EXPECT_EQ(dark.Background[2], ShiftColorLightness(0xD47800, -15));
    // Normal: base = interior shifted by -t.
    const FXButtonColors normal = ComputeButtonColors(FXButtonKind::Normal, false, true, 0xD47800, 0x202020, 0xFFFFFF, 0x2B2B2B, true);
    // From the interior 0x2B2B2B (43): rest is 38 (-5), hover 48 (+5) and press 33 (-10).
    EXPECT_EQ(normal.Background[0], 0x262626u);
    EXPECT_EQ(normal.Background[1], 0x303030u);
    EXPECT_EQ(normal.Background[2], 0x212121u);
    EXPECT_EQ(normal.BorderWidth, 1);
    // A flat button at rest uses the plain background.
    EXPECT_EQ(ComputeButtonColors(FXButtonKind::Flat, false, true, 0, 0x202020, 0xFFFFFF, 0x2B2B2B, true).Background[0], 0x202020u);
    // Toggles resolve through Checked.
    EXPECT_EQ(ComputeButtonColors(FXButtonKind::Toggle, true, false, 0xD47800, 0xF3F3F3, 0, 0xFBFBFB, true).Background[0], 0xD47800u);
    EXPECT_EQ(ComputeButtonColors(FXButtonKind::FlatToggle, false, false, 0xD47800, 0xF3F3F3, 0, 0xFBFBFB, true).Background[0], 0xF3F3F3u);
    // Link: accent text, no border.
    const FXButtonColors link = ComputeButtonColors(FXButtonKind::Link, false, false, 0xD47800, 0xF3F3F3, 0, 0xFBFBFB, true);
    EXPECT_EQ(link.Foreground[0], 0xD47800u);
    EXPECT_EQ(link.BorderWidth, 0);
    // Disabled: grey accent and background, text blended toward the background.
    const FXButtonColors off = ComputeButtonColors(FXButtonKind::Accent, false, false, 0xD47800, 0xF3F3F3, 0, 0xFBFBFB, false);
    // Disabled, the background is the grey of the accent, and the text is that grey blended 100 of
    // 255 toward the grey of the background.
    EXPECT_EQ(off.Background[0], GrayscaleColor(0xD47800));
    EXPECT_EQ(off.Foreground[0], BlendColors(off.Background[0], GrayscaleColor(0xF3F3F3), 100));
}

TEST_F(VfxControls, ToggleWithoutAutomaticCheckStillRaisesOnCheck)
{
    auto *b = new FXButton(&window);
    b->SetButtonKind(FXButtonKind::Toggle);
    Show();
    int checks = 0;
    b->OnCheck = [&](QWidget *) { ++checks; };
    // A click checks the toggle and colours it with the current accent.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_TRUE(b->Checked());
    EXPECT_EQ(b->StateColors().Background[0], ThemeManager->AccentColor());
    // With AutomaticCheck off the click leaves Checked alone but still fires OnCheck, so two
    // checks are counted.
    b->AutomaticCheck = false;
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_TRUE(b->Checked());
    EXPECT_EQ(checks, 2);
    // Space and Enter click too.
    b->AutomaticCheck = true;
    b->setFocus();
    // Space and Return each toggle the check, and the key press leaves no Press state behind.
    QTest::keyClick(b, Qt::Key_Space);
    EXPECT_FALSE(b->Checked());
    QTest::keyClick(b, Qt::Key_Return);
    EXPECT_TRUE(b->Checked());
    EXPECT_EQ(b->InteractionState(), FXControlState::None);
}

TEST_F(VfxControls, StateTextShowsForItsDurationAfterEachClick)
{
    auto *b = new FXButton(&window);
    b->SetText(QStringLiteral("Copy error"));
    b->SetStateText(QStringLiteral("Copied!"));
    b->StateImage()->SetGlyphs(IconGlyph(0xE001));
    b->AutoStateToggle = true;
    // StateDuration is in milliseconds; with 400 the state text turns off 400 ms after the last
    // click.
    b->StateDuration = 400;
    Show();
    // From here time moves only through FXAnimationClock::Advance, so the timings below are exact.
    FXManualAnimationClock clock;
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_TRUE(b->StateEnabled());
    FXAnimationClock::Advance(250);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(20, 10)); // restarts the timer
    // The second click at 250 ms restarted the 400 ms: 399 ms after it the state is still on, and
    // 1 ms later it is off.
    FXAnimationClock::Advance(399);
    EXPECT_TRUE(b->StateEnabled());
    FXAnimationClock::Advance(1);
    EXPECT_FALSE(b->StateEnabled());
    // Without a duration each click toggles.
    b->StateDuration = 0;
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_TRUE(b->StateEnabled());
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_FALSE(b->StateEnabled());
}

TEST_F(VfxControls, RepeatWhenPressedClicksWhileHeld)
{
    auto *b = new FXButton(&window);
    b->SetRepeatWhenPressed(true);
    int clicks = 0;
    b->OnClick = [&](QWidget *) { ++clicks; };
    Show();
    FXManualAnimationClock clock;
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(20, 10));
    // Holding the button fires nothing for 499 ms; the first repeat comes at 500 ms.
    FXAnimationClock::Advance(499);
    EXPECT_EQ(clicks, 0);
    FXAnimationClock::Advance(1);
    EXPECT_EQ(clicks, 1); // after 500 ms, then every 50 ms
    // 200 ms more at one click per 50 ms adds 4, giving 5.
    FXAnimationClock::Advance(200);
    EXPECT_EQ(clicks, 5);
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(clicks, 6); // and the release click
    // Once released, no further repeats fire.
    FXAnimationClock::Advance(500);
    EXPECT_EQ(clicks, 6);
}

TEST_F(VfxControls, ButtonLayoutPlacesImageAndText)
{
    auto *b = new FXButton(&window);
    b->resize(200, 40);
    b->Image()->SetGlyphs(IconGlyph(0xE8C8));
    EXPECT_FALSE(b->ImageRect().isEmpty());
    // By default the image sits left of the text; Right swaps the two.
    EXPECT_LT(b->ImageRect().right(), b->TextRect().left());
    b->SetImageLayout(FXDrawLayout::Right);
    EXPECT_GT(b->ImageRect().left(), b->TextRect().right());
    b->SetButtonKind(FXButtonKind::Dropdown);
    // A dropdown reserves at least 30 px on the right for its indicator, and the caption ends
    // before it.
    EXPECT_GE(b->IndicatorRect().width(), 30);
    EXPECT_LT(b->CaptionRect().right(), b->IndicatorRect().left());
}

TEST_F(VfxControls, ModalResultClosesADialogUnlessVetoed)
{
    QDialog dialog;
    auto *b = new FXButton(&dialog);
    b->ModalResult = 7;
    bool veto = true;
    // The handler sets send to false while veto holds, which keeps the button from closing the
    // dialog.
    b->OnBeforeModalResult = [&](QWidget *, bool &send) { send = !veto; };
    dialog.show();
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_TRUE(dialog.isVisible());
    veto = false;
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(20, 10));
    // With the veto lifted the click closes the dialog with the button's result, 7.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 7);
}

TEST_F(VfxControls, EnablingCustomColorsRecoloursTheOwner)
{
    auto *b = new FXButton(&window);
    b->SetButtonKind(FXButtonKind::Accent);
    b->CustomColors()->SetAccent(0x00FF00); // the accent alone never notifies
    EXPECT_EQ(b->StateColors().Background[0], ThemeManager->AccentColor());
    // Enabling the custom set makes the owner recolour, and the accent stored earlier now shows.
    b->CustomColors()->SetEnabled(true);
    EXPECT_EQ(b->StateColors().Background[0], 0x00FF00u);
    b->CustomColors()->SetLightBackGround(0x111111);
    // For an accent button the light background becomes the text colour, as in the computed
    // colours.
    EXPECT_EQ(b->StateColors().Foreground[0], 0x111111u);
    b->CustomColors()->SetEnabled(false);
    // Disabling the custom set goes back to the theme accent.
    EXPECT_EQ(b->StateColors().Background[0], ThemeManager->AccentColor());
    // Custom state colours replace the derived ones.
    b->CustomButtonColors()->SetEnabled(true);
    // With custom state colours on, hover uses their default 0x9F9F9F, the same as the default
    // hover in FXColorStateSets.
    EXPECT_EQ(b->StateColors().Background[1], 0x9F9F9Fu);
}

// A menu that records where it was asked to open (the toolkit's popup menu is another unit).
class RecordingMenu : public IFXPopupMenu
{
public:
    // Each request is stored in global coordinates for the test to compare.
    void PopupAtPoint(const QPoint &p) override { Points << p; }
    QList<QPoint> Points;
};

TEST_F(VfxControls, DropdownOpensItsMenuUnderTheButtonAndSecondaryClickTheContextMenu)
{
    auto *b = new FXButton(&window);
    b->move(30, 40);
    b->SetButtonKind(FXButtonKind::Dropdown);
    RecordingMenu drop, context;
    b->DropDown = &drop;
    b->PopupMenu = &context;
    int dropped = 0;
    b->OnDropDown = [&](QWidget *) { ++dropped; };
    Show();
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(20, 10));
    ASSERT_EQ(drop.Points.size(), 1);
    // The dropdown opens 5 px below the button's bottom-left corner, in global coordinates, and
    // OnDropDown fires.
    EXPECT_EQ(drop.Points.first(), b->mapToGlobal(QPoint(0, b->height() + 5)));
    EXPECT_EQ(dropped, 1);
    // A right click opens the context menu at the click point and leaves the dropdown unopened.
    QTest::mouseClick(b, Qt::RightButton, {}, QPoint(20, 10));
    ASSERT_EQ(context.Points.size(), 1);
    EXPECT_EQ(context.Points.first(), b->mapToGlobal(QPoint(20, 10)));
    EXPECT_EQ(drop.Points.size(), 1);
}

TEST_F(VfxControls, LinkButtonUsesTheHandPointer)
{
    auto *b = new FXButton(&window);
    b->SetButtonKind(FXButtonKind::Link);
    // A link button turns on the hand pointer, and turning the automatic pointer off gives the
    // arrow back.
    EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor);
    b->SetAutomaticCursorPointer(false);
    EXPECT_EQ(b->cursor().shape(), Qt::ArrowCursor);
    int opened = 0;
    b->SetAutomaticCursorPointer(true);
    b->OnOpenLink = [&](QWidget *) { ++opened; };
    Show();
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(20, 10)); // no URL: nothing is launched
    EXPECT_EQ(opened, 1);
}

TEST_F(VfxControls, IconSelectDrawsMappedGlyphsOnly)
{
    // Counts pixels with alpha above 128 after drawing the icon in black into a clear 40 by 40
    // image.
    auto inked = [](const FXIconSelect &icon) {
        QImage img(40, 40, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setPen(Qt::black);
        icon.DrawIcon(p, QRect(0, 0, 40, 40));
        p.end();
        int n = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                n += qAlpha(img.pixel(x, y)) > 128;
        return n;
    };
    FXIconSelect icon;
    int changes = 0;
    icon.OnChange = [&] { ++changes; };
    icon.SetGlyphs(IconGlyph(0xE8C8));
    // A mapped glyph draws more than 50 inked pixels.
    EXPECT_GT(inked(icon), 50);
    icon.SetSelectSegoe(IconGlyph(0xE000)); // not in the table
    EXPECT_EQ(inked(icon), 0);
    // With the icon type None nothing is drawn even for a mapped glyph, and the icon reports
    // itself disabled.
    icon.SetIconType(FXIconType::None);
    icon.SetSelectSegoe(IconGlyph(0xE8C8));
    EXPECT_EQ(inked(icon), 0);
    EXPECT_FALSE(icon.Enabled());
    // Each of the four setters above raised OnChange once.
    EXPECT_EQ(changes, 4);
}

TEST_F(VfxControls, GetCheckedTag)
{
    auto *a = new FXButton(&window);
    auto *b = new FXButton(&window);
    a->SetTag(1);
    b->SetTag(2);
    // With nothing checked a button reports its own tag; once b is checked, a reports b's tag, so
    // the lookup spans the siblings.
    EXPECT_EQ(a->GetCheckedTag(), 1);
    b->SetChecked(true);
    EXPECT_EQ(a->GetCheckedTag(), 2);
}

TEST_F(VfxControls, CheckBoxCyclesWithMouseAndKeys)
{
    auto *c = new FXCheckBox(&window);
    Show();
    std::vector<FXCheckBoxState> seen;
    int changes = 0;
    c->OnChangeValue = [&](QWidget *) { seen.push_back(c->State()); };
    c->OnChange = [&](QWidget *) { ++changes; };
    c->SetAllowGrayed(true);
    // With grayed allowed, clicks cycle Unchecked, Checked, Grayed and back to Unchecked;
    // OnChangeValue already sees the new state.
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(seen, (std::vector<FXCheckBoxState>{FXCheckBoxState::Checked, FXCheckBoxState::Grayed, FXCheckBoxState::Unchecked}));
    EXPECT_EQ(changes, 3);
    c->SetAllowGrayed(false);
    c->setFocus();
    // Without grayed, Space and Return flip between Checked and Unchecked.
    QTest::keyClick(c, Qt::Key_Space);
    EXPECT_EQ(c->State(), FXCheckBoxState::Checked);
    QTest::keyClick(c, Qt::Key_Return);
    EXPECT_EQ(c->State(), FXCheckBoxState::Unchecked);
    // Switching grayed off clears a grayed box; a disabled box ignores clicks.
    c->SetAllowGrayed(true);
    c->SetState(FXCheckBoxState::Grayed);
    c->SetAllowGrayed(false);
    EXPECT_EQ(c->State(), FXCheckBoxState::Unchecked);
    c->setEnabled(false);
    QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(c->State(), FXCheckBoxState::Unchecked);
    // A disabled box draws its icon in 0x808080 at rest.
    EXPECT_EQ(c->IconColor(FXControlState::None), 0x808080u);
}

TEST_F(VfxControls, CheckMarkAnimatesOnlyFromUncheckedToChecked)
{
    auto *c = new FXCheckBox(&window);
    Show();
    c->SetState(FXCheckBoxState::Checked);
    // Going from Unchecked to Checked starts the check-mark animation below 100, and it reaches
    // 100.
    EXPECT_LT(c->AnimationProgress(), 100);
    EXPECT_TRUE(WaitFor([&] { return c->AnimationProgress() == 100; }));
    c->SetAllowGrayed(true);
    c->SetState(FXCheckBoxState::Grayed);
    // Going from Grayed to Checked shows the mark at once.
    c->SetState(FXCheckBoxState::Checked);
    EXPECT_EQ(c->AnimationProgress(), 100);
    // With animation off even Unchecked to Checked jumps straight to 100.
    c->AnimationEnabled = false;
    c->SetState(FXCheckBoxState::Unchecked);
    c->SetState(FXCheckBoxState::Checked);
    EXPECT_EQ(c->AnimationProgress(), 100);
}

TEST_F(VfxControls, SliderFollowsTheDragAndShowsItsHint)
{
    auto *s = new FXSlider(&window);
    s->setGeometry(10, 10, 222, 40); // track 200 px long
    Show();
    int userChanges = 0;
    s->OnChange = [&](QWidget *) { ++userChanges; };
    s->OnHint = [](QWidget *, QString &hint) { hint += QStringLiteral(" %"); };
    // The track starts at x = 11 and runs 200 px for 0..100, so 100 px in gives 100 / 200 * 100 =
    // 50. OnHint then appends " %" to the text.
    QTest::mousePress(s, Qt::LeftButton, {}, QPoint(11 + 100, 20));
    EXPECT_EQ(s->Position(), 50);
    EXPECT_TRUE(s->HintVisible());
    EXPECT_EQ(s->HintText(), QStringLiteral("50 %"));
    QTest::mouseMove(s, QPoint(11 + 150, 20));
    // QTest::mouseMove carries no held button, so a move with the left button held is sent by hand
    // to drive the drag; x = 161 gives 75.
    QMouseEvent move(QEvent::MouseMove, QPointF(11 + 150, 20), s->mapToGlobal(QPointF(11 + 150, 20)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(s, &move);
    EXPECT_EQ(s->Position(), 75);
    QTest::mouseMove(s, QPoint(500, 20));
    QMouseEvent beyond(QEvent::MouseMove, QPointF(500, 20), s->mapToGlobal(QPointF(500, 20)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(s, &beyond);
    // A move past the track end is clamped to the maximum.
    EXPECT_EQ(s->Position(), 100);
    QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(500, 20));
    EXPECT_TRUE(WaitFor([&] { return !s->HintVisible(); }, 500));
    // The user changed the value three times (50, 75, 100), and the hint hides within 500 ms of
    // the release.
    EXPECT_EQ(userChanges, 3);
    // Free thumb while dragging; with AlwaysSnap it sits on the position's place.
    QTest::mousePress(s, Qt::LeftButton, {}, QPoint(11 + 101, 20));
    // While dragging, the thumb follows the mouse to the pixel; on release it moves to where
    // position 50 sits.
    EXPECT_EQ(s->ThumbCenter(), 11 + 101);
    QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(11 + 101, 20));
    EXPECT_EQ(s->ThumbCenter(), 11 + 100);
    s->SetMax(10);
    s->AlwaysSnap = true;
    // With max 10 and AlwaysSnap, 108 px gives 5.4, which becomes 5, and the thumb sits at once on
    // 5's place, 100 px in.
    QTest::mousePress(s, Qt::LeftButton, {}, QPoint(11 + 108, 20));
    EXPECT_EQ(s->Position(), 5);
    EXPECT_EQ(s->ThumbCenter(), 11 + 100);
    QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(11 + 108, 20));
    s->SetMax(100);
    s->SetPosition(100);
    // Keys step by SmallChange.
    s->SetSmallChange(5);
    s->setFocus();
    QTest::keyClicks(s, QStringLiteral("-"));
    // Each key step is 5: "-" gives 95; the two upward keys would reach 105 but stop at the
    // maximum.
    EXPECT_EQ(s->Position(), 95);
    QTest::keyClicks(s, QStringLiteral("=+"));
    EXPECT_EQ(s->Position(), 100);
}

TEST_F(VfxControls, SliderThumbDotGrowsOnHoverAndShrinksOnPress)
{
    auto *s = new FXSlider(&window);
    Show();
    Enter(s);
    // The thumb dot animates to 65 on hover, 45 while pressed and back to 50 at rest.
    EXPECT_TRUE(WaitFor([&] { return s->FillPercent() == 65; }));
    QTest::mousePress(s, Qt::LeftButton, {}, QPoint(50, 20));
    EXPECT_TRUE(WaitFor([&] { return s->FillPercent() == 45; }));
    QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(50, 20));
    Leave(s);
    EXPECT_TRUE(WaitFor([&] { return s->FillPercent() == 50; }));
}

TEST_F(VfxControls, ProgressIgnoresOutOfRangeAndGlides)
{
    auto *p = new FXProgress(&window);
    Show();
    FXManualAnimationClock clock;
    // Values outside 0..100 are ignored, so Value stays 0.
    p->SetValue(150);
    EXPECT_EQ(p->Value(), 0);
    p->SetValue(-1);
    EXPECT_EQ(p->Value(), 0);
    p->SetValue(100);
    EXPECT_EQ(p->Value(), 100);
    // Value changes at once, but the drawn value starts gliding from 0.
    EXPECT_DOUBLE_EQ(p->ShownValue(), 0);
    // 25 steps of 10 ms.
    FXAnimationClock::Advance(120);
    // At 4 per 10 ms step, 120 ms gives 12 steps, which is 48.
    EXPECT_DOUBLE_EQ(p->ShownValue(), 48);
    // At 249 ms the glide is one step short; at 250 ms it ends at 100 and the bar fills the width
    // less 1 px.
    FXAnimationClock::Advance(129);
    EXPECT_TRUE(p->Gliding());
    FXAnimationClock::Advance(1);
    EXPECT_FALSE(p->Gliding());
    EXPECT_DOUBLE_EQ(p->ShownValue(), 100);
    EXPECT_EQ(p->ActiveLength(), p->width() - 1);
    // A newer value during a glide continues from what is shown.
    p->SetValue(0);
    FXAnimationClock::Advance(100);
    const double shown = p->ShownValue();
    // Falling from 100, 100 ms is 10 steps of 4, giving 60.
    EXPECT_DOUBLE_EQ(shown, 60);
    p->SetValue(50);
    // A new value starts its glide from the shown 60, not from the old target.
    EXPECT_DOUBLE_EQ(p->ShownValue(), shown);
}

TEST_F(VfxControls, ProgressKindsAndIndeterminateSegment)
{
    auto *p = new FXProgress(&window);
    Show();
    FXManualAnimationClock clock;
    p->SetProgressKind(FXProgressKind::Error);
    EXPECT_EQ(p->ActiveColor(), 0x1C2BC4u);
    p->SetProgressKind(FXProgressKind::Paused);
    EXPECT_EQ(p->ActiveColor(), 0x005D9Du);
    EXPECT_EQ(p->LineColor(), 0x2B2B2Bu);
    p->SetProgressKind(FXProgressKind::Intermediate);
    const int L = p->width();
    // The indeterminate segment is a third of the width, rounded up: a width of 100 gives 34.
    EXPECT_EQ(p->SegmentLength(), (L + 2) / 3);
    const int before = p->SegmentOffset();
    FXAnimationClock::Advance(60);
    EXPECT_GT(p->SegmentOffset(), before);
    // Reset clears the segment and stops its motion.
    p->Reset();
    EXPECT_EQ(p->SegmentLength(), 0);
    const int after = p->SegmentOffset();
    FXAnimationClock::Advance(40);
    EXPECT_EQ(p->SegmentOffset(), after);
}

TEST_F(VfxControls, ScrollbarValuesAndDragging)
{
    auto *s = new FXScrollbar(&window);
    s->setGeometry(10, 10, 12, 225);
    Show();
    s->SetMax(0);
    // Recording the thumb with an empty range lets the test compare it with position 0 later.
    EXPECT_EQ(s->GetPercentage(), 0); // an empty range divides by nothing
    const QRect emptyRangeThumb = s->ThumbRect();
    s->SetMax(100);
    s->SetPosition(150);
    // Setting a position above the maximum clamps it to 100.
    EXPECT_EQ(s->Position(), 100);
    // Raising the minimum above the maximum pulls the maximum and the position up to 120.
    s->SetMin(120);
    EXPECT_EQ(s->Max(), 120);
    EXPECT_EQ(s->Position(), 120);
    s->SetMin(0);
    s->SetMax(100);
    s->SetPosition(0);
    // With an empty range the thumb stood where position 0 puts it, at the start of the track.
    EXPECT_EQ(s->ThumbRect(), emptyRangeThumb);
    EXPECT_GT(emptyRangeThumb.top(), 0);
    // Arrow press: one small change at once.
    int changes = 0;
    s->OnChange = [&](QWidget *) { ++changes; };
    // A press near the bottom end at y = 220 moves the position by one small change at once.
    QTest::mousePress(s, Qt::LeftButton, {}, QPoint(6, 220));
    EXPECT_EQ(s->Position(), 1);
    QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(6, 220));
    // Dragging to the middle of the bar.
    QTest::mousePress(s, Qt::LeftButton, {}, QPoint(6, 112));
    EXPECT_NEAR(s->Position(), 50, 1);
    QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(6, 112));
    EXPECT_EQ(changes, 2);
    // Hover expands, leaving minimises (animated through FXIntAnim).
    FXManualAnimationClock clock;
    // Under the manual clock, 1000 ms of hover expands fully to 255, and 1000 ms after leaving it
    // is back to 0.
    Enter(s);
    FXAnimationClock::Advance(1000);
    EXPECT_EQ(s->ExpandValue(), 255);
    Leave(s);
    FXAnimationClock::Advance(1000);
    EXPECT_EQ(s->ExpandValue(), 0);
}

TEST_F(VfxControls, StandardIconStaysSquare)
{
    auto *icon = new FXStandardIcon(&window);
    Show();
    icon->resize(80, 60);
    // A proportional icon forces its height to its width, so 80 by 60 becomes 80 by 80.
    EXPECT_EQ(icon->size(), QSize(80, 80));
    icon->SetProportional(false);
    icon->resize(80, 40);
    EXPECT_EQ(icon->size(), QSize(80, 40));
    icon->SetUseAccentColor(false);
    icon->SetSelectedIcon(FXStandardIconType::Error);
    // Without the accent colour the error icon's circle is 0xA499FF.
    EXPECT_EQ(icon->CircleColor(), 0xA499FFu);
}

TEST_F(VfxControls, OpacityMultipliesThroughTransparentParents)
{
    auto *panel = new FXContainerWindowsControl(&window);
    auto *button = new FXButton(panel);
    panel->SetOpacity(50);
    button->SetOpacity(50);
    // Opacities multiply down the parent chain: 50 % of 50 % is 0.25.
    EXPECT_DOUBLE_EQ(button->EffectiveOpacity(), 0.25);
    panel->SetTransparent(false);
    // Making the panel non-transparent does not change the product.
    EXPECT_DOUBLE_EQ(button->EffectiveOpacity(), 0.25);
    button->SetInvisible(true);
    // Invisible forces the control's own opacity to 0.
    EXPECT_EQ(button->Opacity(), 0);
}

// A toolkit panel that paints a solid colour, to see what shows through a child.
class SolidPanel : public FXContainerWindowsControl
{
public:
    using FXContainerWindowsControl::FXContainerWindowsControl;
    // Reports the same colour that PaintBuffer fills with.
    FXColor Background() const override { return 0x0000FF; }

protected:
    // FXColor 0x0000FF comes out as QColor red, which the grab below checks.
    void PaintBuffer(QPainter &c) override { c.fillRect(rect(), ToQColor(0x0000FF)); }
};

TEST_F(VfxControls, TransparentButtonShowsThePanelAtItsCorners)
{
    auto *panel = new SolidPanel(&window);
    panel->setGeometry(0, 0, 200, 100);
    auto *b = new FXButton(panel);
    b->setGeometry(20, 20, 140, 35);
    Show();
    const QImage img = window.grab().toImage();
    // The button's top-left pixel at (20, 20) still shows the panel's red, so the corner is left
    // unpainted.
    EXPECT_EQ(img.pixelColor(20, 20), QColor(255, 0, 0)); // the corner shows the panel
    // (90, 37) is the button's centre, (20 + 70, 20 + 17).
    EXPECT_NE(img.pixelColor(90, 37), QColor(255, 0, 0)); // the body covers it
    // Drawn at half opacity inside a half-opaque panel the body blends with what is behind.
    const QImage body = b->Buffer();
    // In the button's own buffer the corner is fully clear and the centre fully opaque.
    EXPECT_EQ(body.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(body.pixelColor(70, 17).alpha(), 255);
}

TEST_F(VfxControls, SideValuesAndRectangles)
{
    auto *c = new FXWindowsControl(&window);
    c->resize(100, 50);
    c->InnerMarginsFill()->SetAround(2);
    c->PaddingFill()->SetHorizontal(5);
    c->PaddingFill()->SetTop(1);
    // Inner margins of 2 shrink 100 by 50 to (2, 2, 96, 46).
    EXPECT_EQ(c->ClientRect(), QRect(2, 2, 96, 46));
    // The padding then takes 5 from each side and 1 from the top: (7, 3, 86, 45).
    EXPECT_EQ(c->ContentRect(), QRect(7, 3, 86, 45));
    // Expand grows a rectangle by the padding: left and right 5, top 1, bottom 0.
    EXPECT_EQ(c->PaddingFill()->Expand(QRect(10, 10, 10, 10)), QRect(5, 9, 20, 11));
    c->PaddingFill()->ScaleBy(1.5);
    // 5 * 1.5 = 7.5 is stored as 7.
    EXPECT_EQ(c->PaddingFill()->Horizontal(), 7);
    c->move(10, 10);
    c->Inflate(5, 5, 10, 10);
    // From (10, 10, 100, 50) the control moves up and left by 5 and grows by 10 each way.
    EXPECT_EQ(c->geometry(), QRect(5, 5, 110, 60));
}

TEST_F(VfxControls, AlignDocksChildrenWithMargins)
{
    window.resize(300, 200);
    auto *top = new FXWindowsControl(&window);
    top->resize(10, 30);
    top->MarginsFill()->SetAround(5);
    top->SetAlign(FXAlign::Top);
    auto *left = new FXWindowsControl(&window);
    left->resize(40, 10);
    left->SetAlign(FXAlign::Left);
    auto *bottom = new FXWindowsControl(&window);
    bottom->resize(10, 20);
    bottom->SetAlign(FXAlign::Bottom);
    auto *client = new FXWindowsControl(&window);
    client->SetAlign(FXAlign::Client);
    Show();
    // Top docks first inside its 5 px margins: (5, 5, 290, 30).
    EXPECT_EQ(top->geometry(), QRect(5, 5, 290, 30));
    EXPECT_EQ(bottom->geometry(), QRect(0, 180, 300, 20));
    // Bottom docks before Left even though Left was made first, so Left runs from 5 + 30 + 5 = 40
    // down to the bottom control at 180, a height of 140.
    EXPECT_EQ(left->geometry(), QRect(0, 40, 40, 140));
    // Client takes what is left, and a resize of the window docks everything again.
    EXPECT_EQ(client->geometry(), QRect(40, 40, 260, 140));
    window.resize(400, 300);
    EXPECT_EQ(client->geometry(), QRect(40, 40, 360, 240));
    top->SetAlignWithMargins(false);
    // Turning margins off puts the top control flush at (0, 0) across the full width.
    EXPECT_EQ(top->geometry(), QRect(0, 0, 400, 30));
}

TEST_F(VfxControls, ControlsAboveAndChildren)
{
    auto *a = new FXWindowsControl(&window);
    a->setGeometry(0, 0, 50, 50);
    auto *b = new FXWindowsControl(&window);
    b->setGeometry(40, 40, 50, 50);
    auto *c = new FXWindowsControl(&window);
    c->setGeometry(200, 200, 10, 10);
    auto *child = new FXWindowsControl(a);
    // Only later siblings that overlap are counted: b overlaps a at 40..50, c is far away, and
    // nothing lies above b.
    EXPECT_EQ(a->GetControlsAbove(), QList<FXWindowsControl *>{b});
    EXPECT_TRUE(b->GetControlsAbove().isEmpty());
    // GetChildControls lists direct child controls only.
    EXPECT_EQ(a->GetChildControls(), QList<FXWindowsControl *>{child});
    (void)c;
}

} // namespace
