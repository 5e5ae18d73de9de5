// The dialogs: sizing rules, and real modal windows driven by mouse and key events.
#include "DialogTestSupport.h"
#include "VFX.Button.h"
#include "VFX.Colors.h"
#include "VFX.Dialogs.h"
#include "VFX.Edit.h"
#include "VFX.FormClasses.h"
#include "VFX.Forms.h"
#include "VFX.Graphics.h"
#include "VFX.QuickDialogs.h"
#include "VFX.StandardIcon.h"
#include "VFX.TextBox.h"
#include "VFX.ThemeManager.h"

#include "support/Screenshot.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QPixmap>
#include <QScreen>
#include <gtest/gtest.h>

#include <algorithm>

namespace {


// Fixture that gives each dialog test a shown, active 900 × 650 parent form at (50, 40) in the
// light look, so the dialogs have a window to centre on and to darken.
class VfxDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Forces the light look and drops any accent override before the theme is reread, so
        // colours and fonts do not depend on the environment running the tests.
        qputenv("VTR_DARK_MODE", "light");
        qunsetenv("VTR_ACCENT_COLOR");
        // Auto defers to the environment variable set just above; UpdateThemeInformation must come
        // after both so the theme is rebuilt from them.
        ThemeManager->SetDarkThemeMode(FXDarkSetting::Auto);
        ThemeManager->UpdateThemeInformation();
        main.resize(900, 650);
        main.move(50, 40);
        main.show();
        // Activation is asserted, not just exposure: the quick dialogs are expected to take the
        // active window as their parent, which later checks rely on.
        QApplication::setActiveWindow(&main);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    }
    // A member, so it outlives every dialog the test body opens over it.
    FXForm main;
};

// --- sizing -------------------------------------------------------------------------------------

TEST(DialogSizing, StandardButtonsTable)
{
    // Each row pairs a button with its expected label and modal result; the loop also checks that
    // a row's position equals the enum's integer value, so rows must stay in enum order.
    const struct { StandardButton B; const char *Label; int Result; } rows[] = {
        {StandardButton::Yes, "Yes", 6},       {StandardButton::No, "No", 7},
        {StandardButton::Ok, "Ok", 1},         {StandardButton::Cancel, "Cancel", 2},
        {StandardButton::Abort, "Abort", 3},   {StandardButton::Retry, "Retry", 4},
        {StandardButton::Ignore, "Ignore", 5}, {StandardButton::All, "All", 12},
        {StandardButton::NoToAll, "No to All", 13}, {StandardButton::YesToAll, "Yes to All", 14},
        {StandardButton::Help, "Help", 9},     {StandardButton::Close, "Close", 8},
    };
    // 12 is the row count above; a new button needs both a row and a larger bound.
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(int(rows[i].B), i);
        EXPECT_EQ(StandardButtonLabel(rows[i].B), QString::fromLatin1(rows[i].Label));
        EXPECT_EQ(StandardButtonModalResult(rows[i].B), rows[i].Result);
    }
    // ButtonBit is expected to be 1 shifted by the enum value: Yes (0) gives 1, No (1) gives 2,
    // together 3; Ok (2) gives 4.
    EXPECT_EQ(ButtonBit(StandardButton::Yes) | ButtonBit(StandardButton::No), 3u);
    EXPECT_EQ(ButtonBit(StandardButton::Ok), 4u);
}

TEST(DialogSizing, ButtonRowAndHeader)
{
    // Default sizing: no buttons, title, text or icon.
    FXDialogSizing s;
    // Without buttons, title or text: the base 400 × 0.
    EXPECT_EQ(DialogContentSize(s), QSize(400, 0));
    // Fixed width: (110 + 10) · n + 10; the row is 2 · 10 + 35 high.
    s.ButtonWidths = {110, 110};
    // Two fixed buttons: (110 + 10) · 2 + 10 = 250, below the 400 base, so the content stays 400
    // wide.
    EXPECT_EQ(DialogButtonsWidth(s), 250);
    EXPECT_EQ(DialogContentSize(s), QSize(400, 55));
    s.ButtonWidths = QList<int>(5, 110);
    // Five fixed buttons: (110 + 10) · 5 + 10 = 610, wider than the base, so the row sets the
    // width.
    EXPECT_EQ(DialogContentSize(s), QSize(610, 55));
    // Dynamic: the sum of width + spacing.
    s.ButtonDynamicSizing = true;
    s.ButtonWidths = {150, 110, 260};
    // Dynamic: (150 + 10) + (110 + 10) + (260 + 10) = 550, without the extra 10 the fixed formula
    // adds.
    EXPECT_EQ(DialogButtonsWidth(s), 550);
    EXPECT_EQ(DialogContentSize(s), QSize(550, 55));

    // A title adds the height of "Abc." + 8 and the 25 below the header.
    s.ButtonWidths = {110};
    s.ButtonDynamicSizing = false;
    s.Title = QStringLiteral("Missing drive");
    s.TitleFont = DialogTitleFont();
    // The title height is measured on a fixed sample string, not on the title itself.
    const int titleH = LineHeight(QStringLiteral("Abc."), QFontMetrics(s.TitleFont));
    EXPECT_EQ(DialogContentSize(s), QSize(400, 55 + titleH + 8 + 25));
    // An icon widens by its size + 10 and makes the header at least that tall.
    s.IconSize = 50;
    // The header is the larger of the title block (titleH + 33) and the icon's 50 + 10 = 60.
    EXPECT_EQ(DialogContentSize(s).height(), 55 + std::max(titleH + 8 + 25, 60));
    // The input box adds 60.
    s.InputBox = true;
    // The input box row adds a fixed 60 under the header.
    EXPECT_EQ(DialogContentSize(s).height(), 55 + std::max(titleH + 8 + 25, 60) + 60);
}

TEST(DialogSizing, LongTextWidensInStepsUpToTheLimit)
{
    FXDialogSizing s;
    s.ButtonWidths = {110, 110};
    s.TextFont = DialogTextFont();
    // B is 250 here (two fixed 110 buttons), the width the widening search starts from.
    const int B = DialogButtonsWidth(s);
    // L is one text line's height, measured on the same sample string as the title.
    const int L = LineHeight(QStringLiteral("Abc."), QFontMetrics(s.TextFont));

    // A short text fits at the button row's width: no widening.
    s.Text = QStringLiteral("Start writing?");
    // One short line fits in 400 pixels, so the height is the row's 55 + one line + the 25 gap.
    EXPECT_EQ(DialogContentSize(s), QSize(400, 55 + L + 25));

    // A long text: the width grows in 50-pixel steps from B until the block is no taller than a
    // third of its width.
    s.Text = QString(QStringLiteral("All files marked for deletion will be removed. ")).repeated(24);
    // Replays the expected search: from B, widen by 50 while the wrapped text is taller than a
    // third of the width, up to 1000. Stopping at 650 means the text is at most 216 high there but
    // over 200 at 600.
    int x = B;
    while (x < 1000 && DialogTextHeight(s.Text, s.TextFont, x) > x / 3)
        x += 50;
    // The later checks only mean something if the search ended strictly between the 400 base and
    // the 1000 cap, so a font change cannot make them pass trivially.
    ASSERT_GT(x, 400); // wider than the button row's minimum, so the width shows the steps
    ASSERT_LT(x, 1000);
    // Steps count from B, not from 400, so x − 250 must be a multiple of 50.
    EXPECT_EQ((x - B) % 50, 0);
    EXPECT_LE(DialogTextHeight(s.Text, s.TextFont, x), x / 3);
    // x is the first width that fits: one step narrower still breaks the third rule.
    EXPECT_GT(DialogTextHeight(s.Text, s.TextFont, x - 50), (x - 50) / 3);
    EXPECT_EQ(DialogContentSize(s), QSize(x, 55 + DialogTextHeight(s.Text, s.TextFont, x) + 25));

    // A very long text stops at 1000 pixels and grows in height instead.
    s.Text = s.Text.repeated(20);
    const QSize big = DialogContentSize(s);
    EXPECT_EQ(big.width(), 1000);
    EXPECT_EQ(big.height(), 55 + DialogTextHeight(s.Text, s.TextFont, 1000) + 25);
    // Shows the cap was reached with the ratio still broken, not by a fit at exactly 1000.
    EXPECT_GT(DialogTextHeight(s.Text, s.TextFont, 1000), 1000 / 3);
}

TEST(DialogSizing, DynamicButtonWidth)
{
    // The form font at its theme height, the font the button widths are expected to be measured
    // with.
    const QFontMetrics fm(FontFromHeight(ThemeManager->FormFont, ThemeManager->FormFontHeight));
    const QString longText = QStringLiteral("Keep data and write config");
    // Without an icon: the text's advance plus 20.
    EXPECT_EQ(DynamicButtonWidth(longText, false, 110), fm.horizontalAdvance(longText) + 20);
    // With an icon: the advance plus 1.25 × a sample line's height, rounded, plus 25 instead of
    // 20.
    EXPECT_EQ(DynamicButtonWidth(longText, true, 110),
              fm.horizontalAdvance(longText) + VFX::Round(1.25 * fm.boundingRect(QStringLiteral("Aa.")).height()) + 25);
    // A short label never goes below the fixed width passed in, here 110.
    EXPECT_EQ(DynamicButtonWidth(QStringLiteral("OK"), false, 110), 110);
}

// --- real windows -------------------------------------------------------------------------------

TEST_F(VfxDialogs, QuestionYesNoButtonsAndResults)
{
    // One dialog per pick: 0 clicks Yes, 1 clicks No.
    for (int pick : {0, 1}) {
        // Written in the timer callback and read after QuickQuestion returns, since the dialog's
        // event loop runs inside the call; −1 tells a callback that never ran apart from a count.
        int buttons = -1;
        bool yesRightmostAndAccent = false;
        WhenDialogOpens([&](QWidget *w) {
            const QList<FXButton *> b = DialogButtons(w);
            buttons = int(b.size());
            // Returns before indexing, so a wrong count fails the check after the call instead of
            // crashing.
            if (b.size() != 2)
                return;
            EXPECT_EQ(b[0]->Text(), QStringLiteral("Yes"));
            EXPECT_EQ(b[1]->Text(), QStringLiteral("No"));
            // DialogButtons orders by name index, not by position: Yes is button 0 yet must sit
            // right of No and be the accent one.
            yesRightmostAndAccent = b[0]->ButtonKind() == FXButtonKind::Accent &&
                                    b[1]->ButtonKind() == FXButtonKind::Normal &&
                                    b[0]->mapTo(w, QPoint()).x() > b[1]->mapTo(w, QPoint()).x();
            // The last button ends ButtonSpacing from the right edge.
            EXPECT_EQ(w->width() - (b[0]->mapTo(w, QPoint()).x() + b[0]->width()), 10);
            Click(b[pick]);
        });
        // 3 equals ButtonBit(Yes) | ButtonBit(No) as checked earlier, and exactly those two
        // buttons are expected.
        const int r = QuickQuestion(QStringLiteral("Start writing to disk?"),
                                    QStringLiteral("Are you sure you want to begin the transfer?"), 3);
        EXPECT_EQ(buttons, 2);
        EXPECT_TRUE(yesRightmostAndAccent);
        EXPECT_EQ(r, pick == 0 ? FXModalResult::Yes : FXModalResult::No);
    }
}

TEST_F(VfxDialogs, WindowSizeFollowsContentAndCentresOnParent)
{
    FXModalDialog d;
    d.Title = QStringLiteral("Confirmation");
    d.Text = QStringLiteral("Are you sure? All the data on the drive will be lost");
    // Yes | No, so the sizing below uses two fixed 110 buttons.
    d.Buttons = 3;
    FXDialogSizing s;
    s.ButtonWidths = {110, 110};
    s.Title = d.Title;
    s.Text = d.Text;
    s.TitleFont = d.TitleFont;
    s.TextFont = d.TextFont;
    s.IconSize = 50;
    // Computed before Execute, so the expected size does not depend on the window under test.
    const QSize content = DialogContentSize(s);
    QSize got;
    QPoint centre;
    QRect icon, text;
    bool smoke = false;
    WhenDialogOpens([&](QWidget *w) {
        // Sampled while the dialog is open; checked against false after Execute to show the
        // darkening is undone.
        smoke = main.SmokeEffect();
        got = w->size();
        centre = w->frameGeometry().center();
        if (auto *i = w->findChild<FXStandardIcon *>())
            icon = i->geometry();
        if (auto *t = w->findChild<FXTextBox *>(QStringLiteral("DialogText")))
            text = t->geometry();
        // Return with the focus where the dialog put it on opening.
        Key(w, Qt::Key_Return);
    });
    EXPECT_EQ(d.Execute(), FXModalResult::Yes); // Enter: the highlighted Yes
    // The parent is darkened while the dialog is open.
    EXPECT_TRUE(smoke);
    EXPECT_FALSE(main.SmokeEffect());
    // Content plus padding: left 20 + icon 60 on both sides, 5 above and below, caption 35.
    EXPECT_EQ(got, QSize(content.width() + 2 * 80, content.height() + 2 * 5 + 35));
    // Two pixels allow for rounding when odd sizes are halved.
    EXPECT_LE((centre - main.frameGeometry().center()).manhattanLength(), 2);
    // The icon sits 10 left of the content, at its top; the text starts at the content's left.
    EXPECT_EQ(icon, QRect(20, 40, 50, 50));
    EXPECT_EQ(text.left(), 80);
    EXPECT_EQ(text.width(), content.width());
}

TEST_F(VfxDialogs, NoTitleNoTextIsAsTallAsTheButtonRow)
{
    // Plain dialog with one button and no title or text.
    FXDialog d;
    d.AddButton(QStringLiteral("One"));
    QSize got;
    QRect row;
    WhenDialogOpens([&](QWidget *w) {
        got = w->size();
        row = w->findChild<QWidget *>(QStringLiteral("ButtonRow"))->geometry();
        Click(DialogButtons(w).value(0));
    });
    // A clicked button returns its index, so the only button gives 0.
    EXPECT_EQ(d.Execute(), 0);
    // Button row 55 + 2 · 5 padding + 35 caption = 100.
    EXPECT_EQ(got.height(), 55 + 2 * 5 + 35);
    // The button row spans the full width at the bottom of the window.
    EXPECT_EQ(row, QRect(0, got.height() - 55, got.width(), 55));
}

TEST_F(VfxDialogs, QuickChoiceClickedIndexOrMinusOne)
{
    // Cancel is index 0 here: QuickChoice is expected to return the clicked index, with no special
    // cancel code.
    const QStringList texts = {QStringLiteral("Cancel"), QStringLiteral("Format drive"),
                               QStringLiteral("Keep data and write config")};
    // Each button by mouse, then Escape and a window close without a button.
    for (int pick = 0; pick < 5; ++pick) {
        WhenDialogOpens([&](QWidget *w) {
            // Each over the window that was active: after a dialog closes, it is active again.
            EXPECT_EQ(w->parentWidget(), &main) << pick;
            // Centred on the parent within 2 pixels of rounding.
            EXPECT_LE((w->geometry().center() - main.geometry().center()).manhattanLength(), 2) << pick;
            const QList<FXButton *> b = DialogButtons(w);
            // An ASSERT inside the callback only leaves the lambda; the dialog then stays open
            // until the 5 s guard in WhenDialogOpens closes it, so the run does not hang.
            ASSERT_EQ(b.size(), 3);
            // Dynamic widths: the long label gets a wider button.
            EXPECT_GT(b[2]->width(), b[1]->width());
            EXPECT_GE(b[1]->width(), 110);
            // Picks 0–2 click a button, 3 presses Escape, 4 closes the window; the last two press
            // no button and must give −1.
            if (pick < 3)
                Click(b[pick]);
            else if (pick == 3)
                Key(w, Qt::Key_Escape);
            else
                w->close();
        });
        const int r = QuickChoice(QStringLiteral("Unconfigured USB drive"), QStringLiteral("How should the drive be initiated?"), texts);
        EXPECT_EQ(r, pick < 3 ? pick : -1) << pick;
    }
}

TEST_F(VfxDialogs, DefaultAndCancelKeys)
{
    // Enter presses the default button, Escape the cancel button, wherever the focus is.
    const struct { Qt::Key K; bool FocusOther; int Expected; } cases[] = {
        {Qt::Key_Return, false, 1}, {Qt::Key_Enter, false, 1}, {Qt::Key_Escape, false, 2},
        {Qt::Key_Escape, true, 2},
    };
    // A fresh dialog per case, each run once with the same default and cancel indices.
    for (const auto &c : cases) {
        FXDialog d;
        d.Title = QStringLiteral("Keys");
        d.AddButton(QStringLiteral("Zero"));
        d.AddButton(QStringLiteral("One"), QString(), true);
        d.AddButton(QStringLiteral("Two"));
        // Default is index 1 and cancel index 2, so Return and Enter give 1 and Escape gives 2.
        d.ButtonDefault = 1;
        d.ButtonCancel = 2;
        bool defaultFocused = false;
        WhenDialogOpens([&](QWidget *w) {
            const QList<FXButton *> b = DialogButtons(w);
            // Sampled before any focus change: the default button is expected to hold focus on
            // opening.
            defaultFocused = QApplication::focusWidget() == b.value(1);
            // Moves focus to button 0 so Escape must still reach the cancel button rather than the
            // focused one.
            if (c.FocusOther)
                b[0]->setFocus();
            Key(w, c.K);
        });
        EXPECT_EQ(d.Execute(), c.Expected);
        EXPECT_TRUE(defaultFocused);
    }
    // Space presses the focused button.
    FXDialog d;
    d.AddButton(QStringLiteral("Zero"));
    d.AddButton(QStringLiteral("One"));
    WhenDialogOpens([&](QWidget *w) {
        // No default or cancel is set here, so Space alone decides and must press button 1.
        DialogButtons(w)[1]->setFocus();
        Key(w, Qt::Key_Space);
    });
    EXPECT_EQ(d.Execute(), 1);
}

TEST_F(VfxDialogs, ModalDialogResultsAndClosedWithoutButton)
{
    // Highlight −1 means no accent button; Click −1 closes the window instead. Clicking Ignore
    // (index 2) gives 5 from the standard table while Retry is highlighted.
    const struct { StandardButtons Set; int Click; QStringList Labels; int Highlight; int Expected; } cases[] = {
        {ButtonBit(StandardButton::Ok), 0, {"Ok"}, 0, 1},
        {ButtonBit(StandardButton::Ok) | ButtonBit(StandardButton::Cancel), 1, {"Ok", "Cancel"}, 0, 2},
        {ButtonBit(StandardButton::Abort) | ButtonBit(StandardButton::Retry) | ButtonBit(StandardButton::Ignore), 2,
         {"Abort", "Retry", "Ignore"}, 1, 5},
        {ButtonBit(StandardButton::No) | ButtonBit(StandardButton::NoToAll) | ButtonBit(StandardButton::Help), 1,
         {"No", "No to All", "Help"}, -1, 13},
        {ButtonBit(StandardButton::Yes) | ButtonBit(StandardButton::No), -1, {"Yes", "No"}, 0, 0},
    };
    for (const auto &c : cases) {
        FXModalDialog d;
        d.Text = QStringLiteral("Text");
        d.Buttons = c.Set;
        QStringList labels;
        // Reset each case, so a dialog without an accent button reads −1.
        int highlight = -1;
        WhenDialogOpens([&](QWidget *w) {
            const QList<FXButton *> b = DialogButtons(w);
            for (int i = 0; i < b.size(); ++i) {
                labels << b[i]->Text();
                if (b[i]->ButtonKind() == FXButtonKind::Accent)
                    highlight = i;
            }
            if (c.Click >= 0)
                Click(b[c.Click]);
            else
                w->close(); // no close box: the window manager's close
        });
        // Closed without a button, this dialog returns 0, where FXDialog gives −1 in the other
        // tests.
        EXPECT_EQ(d.Execute(), c.Expected);
        EXPECT_EQ(labels, c.Labels);
        EXPECT_EQ(highlight, c.Highlight);
    }
}

TEST_F(VfxDialogs, MessageBoxOkAndEscape)
{
    // Return, Escape and Space must each dismiss the one-button message.
    for (Qt::Key k : {Qt::Key_Return, Qt::Key_Escape, Qt::Key_Space}) {
        QString label;
        bool closed = false;
        WhenDialogOpens([&](QWidget *w) {
            label = DialogButtons(w).value(0)->Text();
            Key(w, k);
            // Checked inside the callback, since QuickMessage returns nothing; waits at most 1000
            // ms.
            closed = WaitFor([&] { return !w->isVisible(); }, 1000);
        });
        QuickMessage(QStringLiteral("Missing drive"), QStringLiteral("That drive is no longer avalabile."));
        EXPECT_EQ(label, QStringLiteral("OK"));
        EXPECT_TRUE(closed);
    }
}

TEST_F(VfxDialogs, QuickInputTypedConfirmedOrCancelled)
{
    // OK by mouse after typing: the value is written back.
    QString value = QStringLiteral("mp");
    WhenDialogOpens([&](QWidget *w) {
        auto *edit = w->findChild<FXEdit *>();
        ASSERT_TRUE(edit);
        // The edit must have focus on opening, or the typed key would go elsewhere.
        EXPECT_EQ(QApplication::focusWidget(), edit);
        Type(w, QStringLiteral("c"));
        Click(DialogButtons(w).value(0));
    });
    // True on confirm, with the edit's text written into value: "mp" plus "c" gives "mpc".
    EXPECT_TRUE(QuickInput(QStringLiteral("Add extension"), QStringLiteral("Add a new extension type"), value));
    EXPECT_EQ(value, QStringLiteral("mpc"));

    // Enter in the edit confirms too.
    WhenDialogOpens([&](QWidget *w) {
        Type(w, QStringLiteral("4"));
        Key(w, Qt::Key_Return);
    });
    // An empty text argument; value carries over from the previous run, so "4" is appended to
    // "mpc".
    EXPECT_TRUE(QuickInput(QStringLiteral("Add extension"), QString(), value));
    EXPECT_EQ(value, QStringLiteral("mpc4"));

    // Cancel by button, by Escape, or closed: the caller's value stays.
    for (int how = 0; how < 3; ++how) {
        WhenDialogOpens([&](QWidget *w) {
            // Typing before cancelling shows the edited text is not written back.
            Type(w, QStringLiteral("xyz"));
            if (how == 0)
                Click(DialogButtons(w).value(1));
            else if (how == 1)
                Key(w, Qt::Key_Escape);
            else
                w->close();
        });
        EXPECT_FALSE(QuickInput(QStringLiteral("Add extension"), QString(), value)) << how;
        EXPECT_EQ(value, QStringLiteral("mpc4"));
    }
}

TEST_F(VfxDialogs, InputBoxOptions)
{
    FXInputBox d;
    d.Title = QStringLiteral("Number");
    d.Value = QStringLiteral("12");
    // SelectAll makes typing replace "12"; NumbersOnly refuses letters; CanCancel false leaves one
    // button.
    d.SelectAll = true;
    d.NumbersOnly = true;
    d.CanCancel = false;
    int buttons = -1;
    WhenDialogOpens([&](QWidget *w) {
        buttons = int(DialogButtons(w).size());
        // Typing replaces the selected text; letters are refused.
        Type(w, QStringLiteral("7a5"));
        // With no cancel button, Escape closes without a button: Execute gives false and Value
        // stays.
        Key(w, Qt::Key_Escape); // no cancel button: closes without a button
    });
    EXPECT_FALSE(d.Execute());
    EXPECT_EQ(buttons, 1);
    EXPECT_EQ(d.Value, QStringLiteral("12"));

    // A second run of the same dialog, again starting from "12" selected.
    WhenDialogOpens([&](QWidget *w) {
        Type(w, QStringLiteral("7a5"));
        Key(w, Qt::Key_Return);
    });
    EXPECT_TRUE(d.Execute());
    // "7a5" over the selected "12": 7 replaces it, a is refused, 5 follows, giving "75".
    EXPECT_EQ(d.Value, QStringLiteral("75"));
}

TEST_F(VfxDialogs, DraggingTheDialogDragsTheParent)
{
    // MoveParent is expected to be on by default, since only the second half clears it.
    FXMessageBox d;
    d.Title = QStringLiteral("Drag");
    QPoint dialogMoved, parentMoved;
    d.Text = QStringLiteral("Press anywhere on the dialog to move it");
    WhenDialogOpens([&](QWidget *w) {
        // Lets the window settle first, so d0 and p0 are final positions.
        QTest::qWait(20); // the window takes its place first
        const QPoint d0 = w->pos(), p0 = main.pos();
        // A real drag that starts on the text (the body of the dialog, not a control).
        QWindow *h = w->windowHandle();
        auto *text = w->findChild<QWidget *>(QStringLiteral("DialogText"));
        // Later moves are computed from the global start, because the window moves during the drag
        // and window-local points would shift under the pointer.
        const QPoint start = text->mapTo(w, QPoint(5, 5)), startGlobal = w->mapToGlobal(start);
        QTest::mousePress(h, Qt::LeftButton, {}, start);
        // Five moves of (6, 4) add up to (30, 20), the release offset.
        for (int i = 1; i <= 5; ++i)
            QTest::mouseMove(h, h->mapFromGlobal(startGlobal + QPoint(6 * i, 4 * i)));
        QTest::mouseRelease(h, Qt::LeftButton, {}, h->mapFromGlobal(startGlobal + QPoint(30, 20)));
        dialogMoved = w->pos() - d0;
        parentMoved = main.pos() - p0;
        Click(DialogButtons(w).value(0));
    });
    d.Execute();
    EXPECT_EQ(dialogMoved, QPoint(30, 20));
    EXPECT_EQ(parentMoved, QPoint(30, 20));

    // Without MoveParent the parent stays.
    d.Flags &= ~FXDialogFlags(FXDialogFlag::MoveParent);
    WhenDialogOpens([&](QWidget *w) {
        QTest::qWait(20);
        const QPoint p0 = main.pos();
        // Moves the window directly, without a drag; the parent must stay put.
        w->move(w->pos() + QPoint(30, 20));
        parentMoved = main.pos() - p0;
        Click(DialogButtons(w).value(0));
    });
    d.Execute();
    EXPECT_EQ(parentMoved, QPoint(0, 0));
}

TEST_F(VfxDialogs, ButtonAlignment)
{
    // Only Beginning puts the first button leftmost; with Center and Ending it lies right of the
    // second, as Yes lay right of No.
    const struct { FXLayout Align; bool FirstLeftmost; } cases[] = {
        {FXLayout::Beginning, true}, {FXLayout::Center, false}, {FXLayout::Ending, false}};
    for (const auto &c : cases) {
        FXDialog d;
        d.AddButton(QStringLiteral("A"));
        d.AddButton(QStringLiteral("B"));
        d.ButtonAlignment = c.Align;
        QList<QRect> r;
        int width = 0;
        WhenDialogOpens([&](QWidget *w) {
            width = w->width();
            for (FXButton *b : DialogButtons(w))
                r << QRect(b->mapTo(w, QPoint()), b->size());
            w->close();
        });
        d.Execute();
        ASSERT_EQ(r.size(), 2);
        EXPECT_EQ(r[0].left() < r[1].left(), c.FirstLeftmost);
        // QRect::right is inclusive, so the + 1 makes right the first column after the buttons.
        const int left = std::min(r[0].left(), r[1].left()), right = std::max(r[0].right(), r[1].right()) + 1;
        if (c.Align == FXLayout::Beginning)
            EXPECT_EQ(left, 10);
        else if (c.Align == FXLayout::Ending)
            EXPECT_EQ(width - right, 10);
        else // centred: the row's free space is shared out evenly (within the spacing)
            EXPECT_LE(std::abs(left - (width - right)), 10);
    }
}

TEST_F(VfxDialogs, CloseBoxClosesWithoutAButton)
{
    FXDialog d;
    d.TitlebarText = QStringLiteral("Caption");
    // Asks for a close box in the caption.
    d.TitlebarClose = true;
    d.AddButton(QStringLiteral("A"));
    bool visible = false;
    WhenDialogOpens([&](QWidget *w) {
        auto *bar = w->findChild<FXTitleBarPanel *>();
        ASSERT_TRUE(bar);
        visible = bar->ButtonVisible(FXTitleBarButton::Close);
        // The same 35-pixel caption counted in the window sizes above.
        EXPECT_EQ(bar->height(), 35);
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->ButtonRect(FXTitleBarButton::Close).center());
    });
    // The close box presses no button, so the result is −1.
    EXPECT_EQ(d.Execute(), -1);
    EXPECT_TRUE(visible);
    // Without TitlebarClose there is no close box.
    d.TitlebarClose = false;
    WhenDialogOpens([&](QWidget *w) {
        visible = w->findChild<FXTitleBarPanel *>()->ButtonVisible(FXTitleBarButton::Close);
        w->close();
    });
    d.Execute();
    EXPECT_FALSE(visible);
}

TEST_F(VfxDialogs, ReExecuteBuildsANewWindowAndFreesIt)
{
    FXDialog d;
    d.AddButton(QStringLiteral("A"));
    QPointer<QWidget> first;
    WhenDialogOpens([&](QWidget *w) {
        first = w;
        Click(DialogButtons(w).value(0));
    });
    EXPECT_EQ(d.Execute(), 0);
    // A QPointer turns null when its widget is destroyed, so this shows the first window was
    // freed, not just hidden.
    EXPECT_TRUE(first.isNull());
    // Between runs the dialog holds no form.
    EXPECT_EQ(d.Form(), nullptr);
    WhenDialogOpens([&](QWidget *w) { w->close(); });
    // −1 even though the previous run returned 0: the result starts over each run.
    EXPECT_EQ(d.Execute(), -1); // a new run starts again at -1
}

} // namespace

namespace {

// Question, choice and input box in both looks (docs/screenshots with VTR_SCREENSHOT_DIR).
TEST_F(VfxDialogs, Screenshots)
{
    // Both looks in one test; the variable is set before the theme is reread.
    for (const char *look : {"light", "dark"}) {
        qputenv("VTR_DARK_MODE", look);
        ThemeManager->UpdateThemeInformation();
        const QString suffix = QStringLiteral("-%1").arg(QLatin1String(look));
        // Arms the timer callback for the next dialog, so it must be called right before each
        // blocking quick call.
        auto shoot = [&](const QString &name) {
            // Name and suffix are copied because the timer fires after shoot has returned; this is
            // captured to reach main.
            WhenDialogOpens([this, name, suffix](QWidget *w) {
                EXPECT_FALSE(vtrtest::SaveScreenshot(w, name + suffix).isEmpty());
                // The dialog over its darkened window, as the screen shows it.
                QTest::qWait(50);
                // The smallest rectangle covering both frames.
                const QRect area = main.frameGeometry().united(w->frameGeometry());
                // Grabs that screen area (window 0 is the whole screen), so the darkened parent
                // shows behind the dialog; the grab can come back empty, hence the check below.
                const QPixmap screen = main.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
                if (!screen.isNull()) {
                    QString dir = qEnvironmentVariable("VTR_SCREENSHOT_DIR");
                    // Without the variable, pictures go to a folder under the test binary's
                    // directory.
                    if (dir.isEmpty())
                        dir = vtrtest::BinaryDir() + "/screenshots";
                    EXPECT_TRUE(screen.save(dir + "/" + name + "-over-window" + suffix + ".png"));
                }
                // Closes without a button; the quick calls' results are not checked here.
                w->close();
            });
        };
        shoot(QStringLiteral("dialog-question"));
        QuickQuestion(QStringLiteral("Start writing to disk?"),
                      QStringLiteral("Are you sure you want to begin the transfer? All files marked for deletion will be "
                                     "removed, and the new files will be copied"),
                      3);
        shoot(QStringLiteral("dialog-choice"));
        QuickChoice(QStringLiteral("Unconfigured USB drive"),
                    QStringLiteral("This drive has not been previously configured with this app, or was recently "
                                   "formatted.\r\rHow should the drive be initiated?"),
                    {QStringLiteral("Cancel"), QStringLiteral("Format drive"), QStringLiteral("Keep data and write config")});
        shoot(QStringLiteral("dialog-input"));
        QString v = QStringLiteral(".opus");
        QuickInput(QStringLiteral("Add extension"), QStringLiteral("Add a new extension type"), v);
        shoot(QStringLiteral("dialog-message"));
        QuickMessage(QStringLiteral("Missing drive"), QStringLiteral("That drive is no longer avalabile."));
    }
}

} // namespace
