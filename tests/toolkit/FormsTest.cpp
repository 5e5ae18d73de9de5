// Toolkit windows (caption bar, modal dialogs, smoke, theme) driven by real mouse and key events
// through the window (the platform's input path) on the offscreen platform.
#include "ToolkitTestSupport.h"
#include "VFX.Button.h"
#include "VFX.Colors.h"
#include "VFX.Forms.h"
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

} // namespace
