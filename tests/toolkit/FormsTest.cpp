// Toolkit windows (caption bar, modal dialogs, smoke, theme) driven by real mouse and key events
// through the window (the platform's input path) on the offscreen platform.
#include "ToolkitTestSupport.h"
#include "VFX.Animations.h"
#include "VFX.Button.h"
#include "VFX.Checkbox.h"
#include "VFX.Graphics.h"
#include "VFX.Progress.h"
#include "VFX.TextBox.h"
#include "support/Screenshot.h"
#include "VFX.Colors.h"
#include "VFX.Forms.h"
#include "VFX.Dialogs.h"
#include "VFX.ThemeManager.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class VfxForms : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("VTR_DARK_MODE", "light");
        qunsetenv("VTR_ACCENT_COLOR");
        ThemeManager->SetDarkThemeMode(FXDarkSetting::Auto);
        ThemeManager->SetAutoAccentColor(true);
        ThemeManager->UpdateThemeInformation();
    }
    static void Show(QWidget *w)
    {
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        w->activateWindow();
        QApplication::setActiveWindow(w);
    }
    // Mouse through the window at a point given in the coordinates of widget `at`.
    static QPoint InWindow(QWidget *at, QPoint p) { return at->mapTo(at->window(), p); }
    static void Press(QWidget *at, QPoint p)
    {
        QTest::mousePress(at->window()->windowHandle(), Qt::LeftButton, {}, InWindow(at, p));
    }
    static void Release(QWidget *at, QPoint p)
    {
        QTest::mouseRelease(at->window()->windowHandle(), Qt::LeftButton, {}, InWindow(at, p));
    }
    static void Move(QWidget *at, QPoint p) { QTest::mouseMove(at->window()->windowHandle(), InWindow(at, p)); }
    // A mouse that stays where it is on the screen while the window under it moves.
    static void MoveTo(QWidget *w, QPoint global)
    {
        QWindow *h = w->window()->windowHandle();
        QTest::mouseMove(h, h->mapFromGlobal(global));
    }
    static void Click(QWidget *at, QPoint p)
    {
        Press(at, p);
        Release(at, p);
    }
    static void Key(QWidget *w, Qt::Key k) { QTest::keyClick(w->window()->windowHandle(), k); }
    // Runs `fn` once the modal loop that the next statement starts is running.
    static void WhileModal(std::function<void()> fn) { QTimer::singleShot(0, qApp, std::move(fn)); }
};

// Counts the toolkit messages a control receives.
class Listener : public FXWindowsControl
{
public:
    using FXWindowsControl::FXWindowsControl;
    int Moved = 0, Resized = 0;
    QWidget *From = nullptr;

protected:
    bool event(QEvent *e) override
    {
        if (int(e->type()) == WM_WINDOW_MOVED || int(e->type()) == WM_WINDOW_RESIZED) {
            (int(e->type()) == WM_WINDOW_MOVED ? Moved : Resized)++;
            From = static_cast<FXWindowMessage *>(e)->Window();
            return true;
        }
        return FXWindowsControl::event(e);
    }
};

TEST_F(VfxForms, CaptionBarSitsOnTopAndDockedControlsFillTheRestBelowIt)
{
    FXForm form;
    form.SetCaption(QStringLiteral("Caption"));
    form.resize(600, 400);
    auto *content = new FXWindowsControl(&form);
    content->SetAlign(FXAlign::Client);
    Show(&form);
    FXTitleBarPanel *bar = form.TitleBarPanel();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 600, form.GetTitlebarHeight()));
    EXPECT_GT(form.GetTitlebarHeight(), 20);
    EXPECT_EQ(content->geometry(), QRect(0, form.GetTitlebarHeight(), 600, 400 - form.GetTitlebarHeight()));

    // Without caption alignment the content reaches up under the caption bar, which stays above.
    form.SetDisableTitlebarAlign(true);
    EXPECT_EQ(content->geometry(), QRect(0, 0, 600, 400));
    EXPECT_EQ(form.childAt(300, 5), bar);
    form.SetDisableTitlebarAlign(false);

    // A main window without size limits gets the default minimum.
    EXPECT_EQ(form.minimumSize(), QSize(500, 325));
    FXForm limited;
    limited.setMinimumSize(400, 500);
    Show(&limited);
    EXPECT_EQ(limited.minimumSize(), QSize(400, 500));
}

TEST_F(VfxForms, CaptionButtonsMaximiseRestoreMinimiseAndClose)
{
    FXForm form;
    form.setGeometry(100, 100, 600, 400);
    Show(&form);
    FXTitleBarPanel *bar = form.TitleBarPanel();
    const QRect closeR = bar->ButtonRect(FXTitleBarButton::Close);
    const QRect maxR = bar->ButtonRect(FXTitleBarButton::Maximize);
    const QRect minR = bar->ButtonRect(FXTitleBarButton::Minimize);
    ASSERT_FALSE(closeR.isEmpty());
    EXPECT_EQ(closeR.right(), bar->width() - 1);
    EXPECT_LT(maxR.right(), closeR.left());
    EXPECT_LT(minR.right(), maxR.left());

    // Hovering a button lights it; leaving it puts it out.
    Move(bar, maxR.center());
    EXPECT_EQ(bar->HotButton(), FXTitleBarButton::Maximize);

    Click(bar, maxR.center());
    ASSERT_TRUE(WaitFor([&] { return form.isMaximized(); }));
    EXPECT_EQ(form.geometry(), form.screen()->availableGeometry());
    Click(bar, bar->ButtonRect(FXTitleBarButton::Maximize).center());
    ASSERT_TRUE(WaitFor([&] { return !form.isMaximized(); }));
    EXPECT_EQ(form.geometry(), QRect(100, 100, 600, 400));

    // A press that leaves the button before the release does nothing.
    Press(bar, closeR.center());
    Move(bar, QPoint(closeR.left() - 100, 10));
    Release(bar, QPoint(closeR.left() - 100, 10));
    EXPECT_TRUE(form.isVisible());

    Click(bar, minR.center());
    ASSERT_TRUE(WaitFor([&] { return form.isMinimized(); }));
    form.showNormal();

    Click(bar, bar->ButtonRect(FXTitleBarButton::Close).center());
    EXPECT_FALSE(form.isVisible());
}

TEST_F(VfxForms, DraggingTheCaptionMovesTheWindowAndDoubleClickMaximises)
{
    FXForm form;
    form.setGeometry(100, 120, 600, 400);
    auto *listener = new Listener(&form);
    listener->SetAlign(FXAlign::Client);
    Show(&form);
    FXTitleBarPanel *bar = form.TitleBarPanel();
    const int movedBefore = listener->Moved;
    Press(bar, QPoint(200, 10));
    for (int i = 1; i <= 5; ++i)
        MoveTo(&form, QPoint(300 + 10 * i, 130 + 6 * i));
    QTest::mouseRelease(form.windowHandle(), Qt::LeftButton, {}, form.windowHandle()->mapFromGlobal(QPoint(350, 160)));
    EXPECT_EQ(form.pos(), QPoint(150, 150));
    // The controls heard of the move, with the window as the sender.
    EXPECT_GT(listener->Moved, movedBefore);
    EXPECT_EQ(listener->From, &form);

    QTest::mouseDClick(form.windowHandle(), Qt::LeftButton, {}, QPoint(200, 10));
    ASSERT_TRUE(WaitFor([&] { return form.isMaximized(); }));
    QTest::mouseDClick(form.windowHandle(), Qt::LeftButton, {}, QPoint(200, 10));
    ASSERT_TRUE(WaitFor([&] { return !form.isMaximized(); }));

    // A dialog border has no maximise: a double click leaves it as it is.
    FXDialogForm dialog(&form);
    Show(&dialog);
    EXPECT_TRUE(dialog.TitleBarPanel()->ButtonRect(FXTitleBarButton::Maximize).isEmpty());
    EXPECT_FALSE(dialog.TitleBarPanel()->ButtonRect(FXTitleBarButton::Close).isEmpty());
    QTest::mouseDClick(dialog.windowHandle(), Qt::LeftButton, {}, QPoint(50, 10));
    QTest::qWait(20);
    EXPECT_FALSE(dialog.isMaximized());
}

TEST_F(VfxForms, EdgesResizeASizeableWindowOnly)
{
    FXForm form;
    form.setGeometry(100, 100, 600, 400);
    Show(&form);
    QWindow *h = form.windowHandle();
    QTest::mousePress(h, Qt::LeftButton, {}, QPoint(599, 200));
    QTest::mouseMove(h, QPoint(640, 200));
    QTest::mouseMove(h, QPoint(679, 230));
    QTest::mouseRelease(h, Qt::LeftButton, {}, QPoint(679, 230));
    EXPECT_EQ(form.geometry(), QRect(100, 100, 680, 400));
    // Not below the minimum size.
    QTest::mousePress(h, Qt::LeftButton, {}, QPoint(300, 399));
    QTest::mouseMove(h, QPoint(300, 10));
    QTest::mouseRelease(h, Qt::LeftButton, {}, QPoint(300, 10));
    EXPECT_EQ(form.height(), 325);

    form.SetBorderStyle(FXFormBorderStyle::Single);
    const QRect before = form.geometry();
    QTest::mousePress(h, Qt::LeftButton, {}, QPoint(form.width() - 1, 200));
    QTest::mouseMove(h, QPoint(form.width() + 40, 200));
    QTest::mouseRelease(h, Qt::LeftButton, {}, QPoint(form.width() + 40, 200));
    EXPECT_EQ(form.geometry(), before);
}

TEST_F(VfxForms, ShowModalReturnsTheResultOfTheButtonEnterAndEscape)
{
    FXForm owner;
    owner.setGeometry(200, 150, 800, 600);
    Show(&owner);

    FXDialogForm dialog(&owner);
    dialog.resize(300, 200);
    auto *ok = new FXButton(&dialog);
    ok->SetText(QStringLiteral("OK"));
    ok->move(20, 120);
    ok->ModalResult = mrOk;
    ok->Default = true;
    auto *cancel = new FXButton(&dialog);
    cancel->SetText(QStringLiteral("Cancel"));
    cancel->move(160, 120);
    cancel->ModalResult = mrCancel;
    cancel->Cancel = true;
    auto *other = new FXButton(&dialog);
    other->move(20, 60);
    other->ModalResult = mrRetry;
    auto *field = new FXWindowsControl(&dialog);
    field->setGeometry(160, 60, 100, 30);

    // A mouse click on a button ends the dialog with its modal result; the dialog was centred on
    // its owner and the owner darkened meanwhile.
    QRect seen;
    int smokeWhileOpen = -1;
    WhileModal([&] {
        seen = dialog.geometry();
        smokeWhileOpen = owner.SmokeAlpha();
        Click(other, QPoint(10, 10));
    });
    EXPECT_EQ(dialog.ShowModal(), mrRetry);
    EXPECT_EQ(seen, QRect(200 + (800 - 300) / 2, 150 + (600 - 200) / 2, 300, 200));
    EXPECT_EQ(smokeWhileOpen, 150);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(owner.SmokeEffect());
    // The smoke fades out and then goes away.
    EXPECT_TRUE(WaitFor([&] { return !owner.SmokeWindow()->isVisible(); }));

    // Enter reaches the default button wherever the focus is (unless a button has it).
    WhileModal([&] {
        field->setFocus();
        Key(&dialog, Qt::Key_Return);
    });
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    WhileModal([&] {
        field->setFocus();
        Key(&dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
    // A focused button takes Enter itself.
    WhileModal([&] {
        other->setFocus();
        Key(&dialog, Qt::Key_Return);
    });
    EXPECT_EQ(dialog.ShowModal(), mrRetry);
    // Without a cancel button Escape still closes a dialog, with the cancel result.
    cancel->Cancel = false;
    WhileModal([&] { Key(&dialog, Qt::Key_Escape); });
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
    // Closing through the caption's close button gives the cancel result too.
    WhileModal([&] {
        FXTitleBarPanel *bar = dialog.TitleBarPanel();
        Click(bar, bar->ButtonRect(FXTitleBarButton::Close).center());
    });
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
}

TEST_F(VfxForms, ThemeColoursAndThemeChangeEvents)
{
    FXForm form;
    int appTheme = 0, redraw = 0;
    form.OnThemeChange = [&](QObject *, FXThemeType k, bool, FXColor) { (k == FXThemeType::AppTheme ? appTheme : redraw)++; };
    Show(&form);
    appTheme = redraw = 0;
    EXPECT_EQ(form.Background(), 0xF3F3F3u);
    form.SetBackgroundColor(FXBackgroundColor::Content);
    EXPECT_EQ(form.Background(), 0xFBFBFBu);
    EXPECT_EQ(appTheme, 1);
    form.UpdateTheme(true);
    EXPECT_EQ(redraw, 1);
    // The caption bar takes the window's colour.
    EXPECT_EQ(form.TitleBarPanel()->CaptionBackground(), 0xFBFBFBu);

    ThemeManager->SetDarkTheme(true);
    EXPECT_EQ(form.Background(), ThemeManager->SystemColorSet()->DarkBackGroundInterior());
    EXPECT_EQ(appTheme, 2);
    ThemeManager->SetDarkTheme(false);
}

TEST_F(VfxForms, ThemeCrossFadeStepsEightTimesOverTheClock)
{
    FXManualAnimationClock clock;
    FXForm form;
    Show(&form);
    form.AllowThemeChangeAnimation = true;
    const FXColor light = form.Background();
    ThemeManager->SetDarkTheme(true);
    const FXColor dark = ThemeManager->SystemColorSet()->DarkBackGround();
    std::vector<FXColor> seen{form.Background()};
    for (int i = 0; i < 7; ++i) {
        FXAnimationClock::Advance(25);
        seen.push_back(form.Background());
    }
    EXPECT_EQ(seen.front(), light); // step 0 blends nothing
    EXPECT_EQ(seen.back(), dark);
    // Exponential: most of the change comes at the end; every step moves toward the target.
    EXPECT_GT(ColorBrightness(seen[4]), (ColorBrightness(light) + ColorBrightness(dark)) / 2);
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_LE(ColorBrightness(seen[i]), ColorBrightness(seen[i - 1])) << i;
    EXPECT_EQ(form.TitleBarPanel()->CaptionBackground(), dark);
    // A window closed mid-fade takes its fade with it.
    ThemeManager->SetDarkTheme(false);
    FXAnimationClock::Advance(50);
    form.hide();
    EXPECT_EQ(FXAnimationClock::ScheduledCount(), 1);
    {
        FXForm gone;
        Show(&gone);
        gone.AllowThemeChangeAnimation = true;
        ThemeManager->SetDarkTheme(true);
    }
    FXAnimationClock::Advance(300);
    EXPECT_EQ(FXAnimationClock::ScheduledCount(), 0);
    ThemeManager->SetDarkTheme(false);
}

TEST_F(VfxForms, SmokeDarkensAtOnceFadesInAHundredMillisecondsAndBlocksResizing)
{
    FXManualAnimationClock clock;
    FXForm form;
    form.setGeometry(100, 100, 700, 500);
    Show(&form);
    form.SetSmokeEffect(true);
    EXPECT_EQ(form.SmokeAlpha(), 150);
    EXPECT_EQ(form.SmokeWindow()->geometry(), form.rect());
    EXPECT_EQ(form.minimumSize(), QSize(700, 500));
    EXPECT_EQ(form.maximumSize(), QSize(700, 500));
    // The smoke covers the window's controls, caption bar included.
    EXPECT_EQ(form.childAt(300, 10), form.SmokeWindow());
    form.SetSmokeEffect(false);
    EXPECT_EQ(form.minimumSize(), QSize(500, 325));
    FXAnimationClock::Advance(48);
    EXPECT_GT(form.SmokeAlpha(), 60);
    EXPECT_LT(form.SmokeAlpha(), 90);
    FXAnimationClock::Advance(51);
    EXPECT_TRUE(form.SmokeWindow()->isVisible());
    FXAnimationClock::Advance(1);
    EXPECT_FALSE(form.SmokeWindow()->isVisible());
    // Switched on again mid-fade: dark again at once, and the fade does not hide it later.
    form.SetSmokeEffect(true);
    form.SetSmokeEffect(false);
    FXAnimationClock::Advance(50);
    form.SetSmokeEffect(true);
    FXAnimationClock::Advance(200);
    EXPECT_EQ(form.SmokeAlpha(), 150);
    form.SetSmokeEffect(false);
}

TEST_F(VfxForms, FullScreenAndBackBringTheBoundsAndBorderBack)
{
    FXForm form;
    form.setGeometry(120, 80, 640, 420);
    form.SetBorderStyle(FXFormBorderStyle::Single);
    auto *content = new FXWindowsControl(&form);
    content->SetAlign(FXAlign::Client);
    Show(&form);
    form.SetFullScreen(true);
    ASSERT_TRUE(WaitFor([&] { return form.isFullScreen(); }));
    EXPECT_EQ(form.geometry(), form.screen()->geometry());
    EXPECT_EQ(form.GetTitlebarHeight(), 0);
    EXPECT_FALSE(form.TitleBarPanel()->isVisible());
    EXPECT_EQ(content->geometry(), form.rect());
    EXPECT_EQ(form.BorderStyle(), FXFormBorderStyle::None);
    form.SetFullScreen(false);
    ASSERT_TRUE(WaitFor([&] { return !form.isFullScreen(); }));
    EXPECT_EQ(form.geometry(), QRect(120, 80, 640, 420));
    EXPECT_EQ(form.BorderStyle(), FXFormBorderStyle::Single);
    EXPECT_TRUE(form.TitleBarPanel()->isVisible());
    EXPECT_EQ(content->y(), form.GetTitlebarHeight());
}

TEST_F(VfxForms, BackdropTranslucencyAndItsRemembering)
{
    FXForm form;
    EXPECT_TRUE(form.MicaEffect());
    EXPECT_NEAR(form.windowOpacity(), 251 / 255.0, 0.002);
    form.SetMicaEffect(false);
    EXPECT_DOUBLE_EQ(form.windowOpacity(), 1.0);
}

TEST_F(VfxForms, MovingTheDialogDragsItsParentAlongAndResizingRecentres)
{
    FXForm owner;
    owner.setGeometry(200, 150, 800, 600);
    Show(&owner);
    FXDialogForm dialog(&owner);
    dialog.resize(300, 200);
    QPoint ownerAfterDrag, ownerAfterResize;
    QRect dialogAfterResize;
    WhileModal([&] {
        // Drag the dialog's caption by (+40, +30): the owner follows.
        FXTitleBarPanel *bar = dialog.TitleBarPanel();
        Press(bar, QPoint(60, 10));
        const QPoint start = bar->mapToGlobal(QPoint(60, 10));
        for (int i = 1; i <= 4; ++i)
            MoveTo(&dialog, start + QPoint(10 * i, 7 * i + (i == 4 ? 2 : 0)));
        QTest::mouseRelease(dialog.windowHandle(), Qt::LeftButton, {}, dialog.windowHandle()->mapFromGlobal(start + QPoint(40, 30)));
        ownerAfterDrag = owner.pos();
        // Growing the dialog centres it on the owner again.
        dialog.resize(400, 300);
        dialogAfterResize = dialog.geometry();
        ownerAfterResize = owner.pos();
        dialog.SetModalResult(mrOk);
    });
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_EQ(ownerAfterDrag, QPoint(240, 180));
    EXPECT_EQ(ownerAfterResize, ownerAfterDrag);
    EXPECT_EQ(dialogAfterResize.center(), QRect(ownerAfterDrag, owner.size()).center());
    // Without a parent a dialog is centred on the screen.
    FXDialogForm alone;
    alone.resize(300, 200);
    QRect aloneAt;
    WhileModal([&] {
        aloneAt = alone.geometry();
        alone.close();
    });
    QApplication::setActiveWindow(nullptr);
    EXPECT_EQ(alone.ShowModal(), mrCancel);
    const QRect screen = alone.screen()->availableGeometry();
    EXPECT_EQ(aloneAt.topLeft(), QPoint(screen.left() + (screen.width() - 300) / 2, screen.top() + (screen.height() - 200) / 2));
}

TEST_F(VfxForms, TheOwnerIsActiveAgainAtOnceWhenADialogCloses)
{
    // A question asked right after a dialog closes (the drive picker, then "Unconfigured USB
    // drive") finds the owner as its parent: smoked, centred and stacked above it. A window
    // manager hands the focus back only later, so the dialog must not wait for it.
    FXForm owner;
    owner.setGeometry(200, 150, 800, 600);
    Show(&owner);
    FXDialogForm dialog(&owner);
    dialog.resize(300, 200);
    WhileModal([&] {
        // The window system has not handed the focus back yet when the dialog ends.
        dialog.SetModalResult(mrOk);
        QApplication::setActiveWindow(nullptr);
    });
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_EQ(QApplication::activeWindow(), &owner);
    EXPECT_EQ(FindDialogParent(), &owner);
}

TEST_F(VfxForms, TheSmokeGivesTheKeyboardFocusBack)
{
    // Left on the smoke, the focus would fall on the next control once it hides (a keyboard
    // user's next Space then pressed a button never chosen).
    FXForm owner;
    owner.setGeometry(200, 150, 400, 300);
    auto *first = new FXButton(&owner);
    auto *second = new FXButton(&owner);
    first->setGeometry(20, 60, 100, 30);
    second->setGeometry(20, 100, 100, 30);
    Show(&owner);
    second->setFocus(Qt::TabFocusReason);
    owner.SetSmokeEffect(true);
    EXPECT_EQ(owner.focusWidget(), owner.SmokeWindow());
    // A second dialog right after the first (the smoke on again before it faded) keeps the place.
    owner.SetSmokeEffect(false);
    owner.SetSmokeEffect(true);
    owner.SetSmokeEffect(false);
    EXPECT_EQ(owner.focusWidget(), second);
}

TEST_F(VfxForms, ClickHandlersMayDeleteTheirButtonOrCloseTheirDialog)
{
    FXForm owner;
    owner.setGeometry(100, 100, 800, 600);
    Show(&owner);
    // A button deleting itself from its click handler.
    auto *doomed = new FXButton(&owner);
    doomed->setGeometry(50, 100, 140, 35);
    QPointer<FXButton> watch(doomed);
    doomed->OnClick = [&](QWidget *Sender) { delete Sender; };
    doomed->show();
    Click(doomed, QPoint(20, 10));
    EXPECT_TRUE(watch.isNull());
    // A dialog freed from its button's click handler while it runs modally.
    auto *dialog = new FXDialogForm(&owner);
    dialog->resize(300, 200);
    auto *close = new FXButton(dialog);
    close->move(20, 100);
    close->OnClick = [dialog](QWidget *) { dialog->deleteLater(); };
    QPointer<FXDialogForm> dwatch(dialog);
    WhileModal([&] { Click(close, QPoint(10, 10)); });
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    EXPECT_TRUE(dwatch.isNull());
    EXPECT_FALSE(owner.SmokeEffect());
    // A dialog closed by its handler.
    FXDialogForm closing(&owner);
    auto *closer = new FXButton(&closing);
    closer->move(20, 100);
    closer->OnClick = [&](QWidget *) { closing.close(); };
    WhileModal([&] { Click(closer, QPoint(10, 10)); });
    EXPECT_EQ(closing.ShowModal(), mrCancel);
}

TEST_F(VfxForms, SpaceHeldDownClicksOnce)
{
    FXForm form;
    auto *b = new FXButton(&form);
    b->move(40, 60);
    int clicks = 0;
    b->OnClick = [&](QWidget *) { ++clicks; };
    Show(&form);
    b->setFocus();
    QWindow *h = form.windowHandle();
    QTest::sendKeyEvent(QTest::KeyAction::Press, h, Qt::Key_Space, ' ', Qt::NoModifier);
    for (int i = 0; i < 5; ++i) {
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
        QApplication::sendEvent(b, &repeat);
    }
    EXPECT_EQ(b->InteractionState(), FXControlState::Press);
    QTest::sendKeyEvent(QTest::KeyAction::Release, h, Qt::Key_Space, ' ', Qt::NoModifier);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(b->InteractionState(), FXControlState::None);
}

TEST_F(VfxForms, Screenshots)
{
    for (const char *look : {"light", "dark"}) {
        qputenv("VTR_DARK_MODE", look);
        ThemeManager->UpdateThemeInformation();
        FXForm form;
        form.SetCaption(QStringLiteral("Rovatune"));
        form.resize(620, 400);
        auto *title = new FXTextBox(&form);
        title->setFont(FontFromHeight(ThemeManager->FormFont, -26, true));
        title->SetText(QStringLiteral("Write to disk"));
        title->setGeometry(28, form.GetTitlebarHeight() + 20, 560, 40);
        auto *text = new FXTextBox(&form);
        text->SetWordWrap(true);
        text->SetText(QStringLiteral("12 tracks will be copied to the stick and 3 removed from it. "
                                     "The stick keeps 4.2 GB free afterwards."));
        text->setGeometry(28, form.GetTitlebarHeight() + 68, 560, 52);
        auto *check = new FXCheckBox(&form);
        check->AnimationEnabled = false;
        check->SetText(QStringLiteral("Read titles and artists from the tags"));
        check->SetChecked(true);
        check->setGeometry(24, form.GetTitlebarHeight() + 134, 400, 32);
        auto *check2 = new FXCheckBox(&form);
        check2->AnimationEnabled = false;
        check2->SetText(QStringLiteral("Show cover pictures"));
        check2->setGeometry(24, form.GetTitlebarHeight() + 170, 400, 32);
        auto *progress = new FXProgress(&form);
        progress->Animations = false;
        progress->SetValue(60);
        progress->setGeometry(28, form.GetTitlebarHeight() + 228, 564, 8);
        auto *status = new FXTextBox(&form);
        status->SetText(QStringLiteral("Copying \"Albums -- Night Drive -- 07 Lights.flac\""));
        status->setGeometry(28, form.GetTitlebarHeight() + 244, 564, 26);
        auto *ok = new FXButton(&form);
        ok->SetText(QStringLiteral("Write to disk"));
        ok->SetButtonKind(FXButtonKind::Accent);
        ok->setGeometry(620 - 28 - 150, 400 - 28 - 36, 150, 36);
        auto *cancel = new FXButton(&form);
        cancel->SetText(QStringLiteral("Cancel"));
        cancel->setGeometry(620 - 28 - 150 - 12 - 120, 400 - 28 - 36, 120, 36);
        Show(&form);
        // The pointer over the close button shows its hover colour (Qt drops a move to where the
        // pointer already is: come from elsewhere).
        Move(&form, QPoint(300, 200));
        Move(form.TitleBarPanel(), form.TitleBarPanel()->ButtonRect(FXTitleBarButton::Close).center());
        const QString path = vtrtest::SaveScreenshot(&form, QStringLiteral("form-%1").arg(look));
        EXPECT_FALSE(path.isEmpty());
    }
    qputenv("VTR_DARK_MODE", "light");
    ThemeManager->UpdateThemeInformation();
}

} // namespace
