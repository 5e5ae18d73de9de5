// The edit driven by real key, mouse and input-method events.
#include "ToolkitTestSupport.h"
#include "VFX.Colors.h"
#include "VFX.Edit.h"
#include "VFX.PopupMenu.h"
#include "VFX.TextBox.h"
#include "VFX.ThemeManager.h"

#include "Platform.Exceptions.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QPainter>
#include <QSet>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <variant>

namespace {

// The look the screenshot run asked for, read before any test changes it.
const QByteArray RequestedLook = qgetenv("VTR_DARK_MODE");

class VfxEdit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("VTR_DARK_MODE", "light");
        ThemeManager->UpdateThemeInformation();
        window.resize(400, 200);
        edit = new FXEdit(&window);
        edit->setGeometry(10, 10, 300, 35);
        other = new FXEdit(&window);
        other->setGeometry(10, 80, 300, 35);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        edit->setFocus();
        ASSERT_TRUE(WaitFor([&] { return edit->hasFocus(); }));
    }
    void Key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(edit, k, m); }
    // Middle of the x range of character i in window coordinates of the edit, at fraction f.
    QPoint CharPoint(int i, double f) const
    {
        const QFontMetrics fm(edit->font());
        const QString d = edit->DisplayedText();
        const int left = fm.horizontalAdvance(d.left(i));
        const int w = fm.horizontalAdvance(d.mid(i, 1));
        return QPoint(edit->TextRect().left() - edit->CutPosition() + left + int(w * f), edit->height() / 2);
    }
    // Opens the edit's menu with a secondary click and waits until it has unfolded.
    FXPopupMenu *OpenMenu(FXEdit *e, QPoint at = QPoint(30, 15))
    {
        QTest::mouseClick(e, Qt::RightButton, {}, at);
        FXPopupMenu *menu = e->DefaultMenu();
        EXPECT_TRUE(WaitFor([&] { return menu->IsOpen() && menu->MenuRect().height() == menu->NormalHeight(); }));
        return menu;
    }
    static void ClickItem(FXPopupMenu *menu, int index)
    {
        QWidget *w = menu->MenuWindow();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->mapFromGlobal(menu->ItemScreenRect(index).center()));
    }
    static std::vector<bool> Shown(FXPopupMenu *menu)
    {
        std::vector<bool> v;
        for (int i = 0; i < menu->Items()->Count(); ++i)
            v.push_back(menu->Items()->Item(i)->Visible);
        return v;
    }

    // A double click as the window system delivers it.
    void DoubleClick(const QPoint &p)
    {
        QTest::mouseClick(edit, Qt::LeftButton, {}, p);
        QTest::mouseDClick(edit, Qt::LeftButton, {}, p);
        QTest::mouseRelease(edit, Qt::LeftButton, {}, p);
    }
    void Commit(const QString &commit, const QString &preedit = QString())
    {
        QInputMethodEvent e(preedit, {});
        e.setCommitString(commit);
        QApplication::sendEvent(edit, &e);
    }

    // What an input method reads from the focused widget.
    QVariant Query(Qt::InputMethodQuery q)
    {
        QInputMethodQueryEvent e(q);
        QApplication::sendEvent(edit, &e);
        return e.value(q);
    }

    QWidget window;
    FXEdit *edit = nullptr;
    FXEdit *other = nullptr;
};

// Types text key by key as a keyboard layout with these characters would: each character is a key
// press carrying its text (QTest::keyClicks only knows ASCII keys).
void TypeText(QWidget *w, const QString &text)
{
    for (char32_t cp : text.toUcs4()) {
        const QString ch = QString::fromUcs4(&cp, 1);
        const Qt::Key key = cp < 0x100 ? Qt::Key(ch.toUpper().at(0).unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, w, key, ch, Qt::NoModifier);
    }
}

// One step of a key table: a key with modifiers, or text typed key by key.
struct Press
{
    Qt::Key key;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
};
using Step = std::variant<Press, const char *>;

TEST_F(VfxEdit, KeyboardTable)
{
    const auto Ctrl = Qt::ControlModifier, Shift = Qt::ShiftModifier;
    struct Case
    {
        QString text;
        int position;
        std::vector<Step> steps;
        QString result;
        int resultPosition, resultLength;
    } cases[] = {
        // Word jumps: after the blank, to the end, and Ctrl+Backspace back to the word start.
        {"Hello World!", 0, {Press{Qt::Key_Right, Ctrl}}, "Hello World!", 6, 0},
        {"Hello World!", 6, {Press{Qt::Key_Right, Ctrl | Shift}}, "Hello World!", 6, 6},
        {"Hello World!", 6, {Press{Qt::Key_Backspace, Ctrl}}, "World!", 0, 0},
        {"Hello World!", 12, {Press{Qt::Key_Left, Ctrl}, Press{Qt::Key_Left, Ctrl}}, "Hello World!", 0, 0},
        {"snake_case word", 15, {Press{Qt::Key_Left, Ctrl}, Press{Qt::Key_Left, Ctrl}}, "snake_case word", 6, 0},
        // After Ctrl+Shift+Right the right end keeps moving.
        {"Hello World!", 6, {Press{Qt::Key_Right, Ctrl | Shift}, Press{Qt::Key_Left, Shift}}, "Hello World!", 6, 5},
        // Shift+arrows grow and shrink from the moving end; the start is a hard stop.
        {"Hello World!", 12, {Press{Qt::Key_Left, Shift}, Press{Qt::Key_Left, Shift}, Press{Qt::Key_Left, Shift},
                              Press{Qt::Key_Right, Shift}}, "Hello World!", 10, 2},
        {"Hi", 1, {Press{Qt::Key_Left, Shift}, Press{Qt::Key_Left, Shift}}, "Hi", 0, 1},
        {"Hello", 3, {Press{Qt::Key_Home, Shift}}, "Hello", 0, 3},
        {"Hello", 3, {Press{Qt::Key_End, Shift}}, "Hello", 3, 2},
        {"Hello", 3, {Press{Qt::Key_Home}}, "Hello", 0, 0},
        {"Hello", 1, {Press{Qt::Key_End}}, "Hello", 5, 0},
        // Plain arrows end a selection at its lower or upper end.
        {"Hello", 0, {Press{Qt::Key_A, Ctrl}, Press{Qt::Key_Left}}, "Hello", 0, 0},
        {"Hello", 0, {Press{Qt::Key_A, Ctrl}, Press{Qt::Key_Right}}, "Hello", 5, 0},
        // Up and Down act as Left and Right.
        {"ab", 1, {Press{Qt::Key_Up}}, "ab", 0, 0},
        {"ab", 1, {Press{Qt::Key_Down}}, "ab", 2, 0},
        // Deleting.
        {"Hello", 5, {Press{Qt::Key_Backspace}}, "Hell", 4, 0},
        {"Hello", 0, {Press{Qt::Key_Backspace}}, "Hello", 0, 0},
        {"Hello", 0, {Press{Qt::Key_Delete}}, "ello", 0, 0},
        {"Hello", 5, {Press{Qt::Key_Delete}}, "Hello", 5, 0},
        {"Hello", 0, {Press{Qt::Key_A, Ctrl}, Press{Qt::Key_Delete}}, "", 0, 0},
        {"Hello", 5, {Press{Qt::Key_Left, Shift}, Press{Qt::Key_Left, Shift}, Press{Qt::Key_Backspace}}, "Hel", 3, 0},
        // Typing replaces the selection and moves the caret.
        {"Hello", 5, {Press{Qt::Key_Left, Shift}, "p!"}, "Hellp!", 6, 0},
        {"", 0, {"Árvíz ñandú, ça, 日本"}, "Árvíz ñandú, ça, 日本", 19, 0},
        // Whole characters: a letter with a combining accent and a surrogate pair.
        {"nai\u0308ve", 5, {Press{Qt::Key_Left}, Press{Qt::Key_Backspace}}, "nave", 2, 0},
        {"a\U0001F600b", 1, {Press{Qt::Key_Right}}, "a\U0001F600b", 3, 0},
        {"a\U0001F600b", 3, {Press{Qt::Key_Backspace}}, "ab", 1, 0},
        // Ctrl/Alt chords and Escape type nothing.
        {"ab", 2, {Press{Qt::Key_Q, Ctrl}, Press{Qt::Key_Q, Qt::AltModifier}, Press{Qt::Key_Escape}}, "ab", 2, 0},
    };
    for (const Case &c : cases) {
        edit->SetText(c.text);
        edit->ClearSelection();
        edit->SetPosition(0);
        edit->SetPosition(c.position);
        for (const Step &s : c.steps) {
            if (const auto *p = std::get_if<Press>(&s))
                Key(p->key, p->mods);
            else
                TypeText(edit, QString::fromUtf8(std::get<const char *>(s)));
        }
        const std::string tag = c.text.toStdString();
        EXPECT_EQ(edit->Text(), c.result) << tag;
        EXPECT_EQ(edit->Position(), c.resultPosition) << tag;
        EXPECT_EQ(edit->SelectionLength(), c.resultLength) << tag;
    }
}

TEST_F(VfxEdit, EnterReachesTheHookAndTheKeyUpEvent)
{
    struct EnterEdit : FXEdit
    {
        using FXEdit::FXEdit;
        bool entered = false;
        void EnterPressed() override { entered = true; }
    };
    auto *e = new EnterEdit(&window);
    e->show();
    e->setFocus();
    ASSERT_TRUE(WaitFor([&] { return e->hasFocus(); }));
    int released = 0;
    e->OnKeyUp = [&](QWidget *, int &key, Qt::KeyboardModifiers) { released = key; };
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_TRUE(e->entered);
    EXPECT_EQ(released, Qt::Key_Return);
    EXPECT_EQ(e->Text(), "Hello World!");
}

TEST_F(VfxEdit, ClipboardKeys)
{
    QClipboard *cb = QGuiApplication::clipboard();
    edit->SetText(QStringLiteral("Hello World!"));
    Key(Qt::Key_A, Qt::ControlModifier);
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(cb->text(), "Hello World!");
    // Copying nothing keeps what the clipboard holds.
    Key(Qt::Key_End);
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(cb->text(), "Hello World!");
    cb->setText(QStringLiteral(" again\nand again"));
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->Text(), "Hello World! again and again");
    EXPECT_EQ(edit->Position(), edit->TextLength());
    // Cut takes the selection out; undo brings it back.
    Key(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(cb->text(), "again");
    EXPECT_EQ(edit->Text(), "Hello World! again and ");
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->Text(), "Hello World! again and again");

    // Read-only: copying works, nothing changes the text.
    edit->SetReadOnly(true);
    Key(Qt::Key_A, Qt::ControlModifier);
    Key(Qt::Key_X, Qt::ControlModifier);
    Key(Qt::Key_V, Qt::ControlModifier);
    Key(Qt::Key_Z, Qt::ControlModifier);
    Key(Qt::Key_Backspace);
    QTest::keyClicks(edit, QStringLiteral("xyz"));
    Commit(QStringLiteral("é"));
    EXPECT_EQ(edit->Text(), "Hello World! again and again");
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(cb->text(), "Hello World! again and again");
}

TEST_F(VfxEdit, UndoHasOneStepPerTypedCharacter)
{
    edit->SetText(QString());
    int changes = 0, values = 0;
    edit->OnChange = [&](QWidget *) { ++changes; };
    edit->OnChangeValue = [&](QWidget *) { ++values; };
    QTest::keyClicks(edit, QStringLiteral("ab"));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(values, 2);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->Text(), "a");
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->Text(), "");
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->Text(), "");
    // Undo raises no event; SetText raises OnChangeValue only and empties the history.
    EXPECT_EQ(changes, 2);
    QTest::keyClicks(edit, QStringLiteral("xy"));
    edit->SetText(QStringLiteral("set"));
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(values, 5);
    EXPECT_TRUE(edit->History().isEmpty());
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->Text(), "set");
    // A caret left past the end by an undo stands at the end.
    edit->SetPosition(3);
    QTest::keyClicks(edit, QStringLiteral("tle"));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->Text(), "settl");
    EXPECT_EQ(edit->Position(), 5);
    // Without undo there is no history.
    edit->SetCanUndo(false);
    QTest::keyClicks(edit, QStringLiteral("e"));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->Text(), "settle");
}

TEST_F(VfxEdit, InputMethodCommitsAndComposes)
{
    edit->SetText(QStringLiteral("Hello World!"));
    edit->SetPosition(6);
    Key(Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
    // A composition shows at the caret and changes nothing until it is committed.
    Commit(QString(), QStringLiteral("にほ"));
    EXPECT_EQ(edit->Text(), "Hello World!");
    Commit(QStringLiteral("日本"));
    EXPECT_EQ(edit->Text(), "Hello 日本");
    EXPECT_EQ(edit->Position(), 8);
    Commit(QStringLiteral("ő"));
    EXPECT_EQ(edit->Text(), "Hello 日本ő");
    EXPECT_EQ(Query(Qt::ImSurroundingText).toString(), "Hello 日本ő");
    EXPECT_EQ(Query(Qt::ImCursorPosition).toInt(), 9);
    // One undo step per commit.
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->Text(), "Hello 日本");
    // A password edit gives the input method nothing to read.
    edit->SetPasswordChar(QLatin1Char('*'));
    EXPECT_TRUE(Query(Qt::ImSurroundingText).toString().isEmpty());
    EXPECT_TRUE(Qt::InputMethodHints(Query(Qt::ImHints).toInt()) & Qt::ImhHiddenText);
}

TEST_F(VfxEdit, NumbersOnly)
{
    edit->SetNumbersOnly(true);
    EXPECT_EQ(edit->Text(), "0"); // "Hello World!" is no number
    edit->SetText(QStringLiteral("12"));
    edit->SetPosition(2);
    QTest::keyClicks(edit, QStringLiteral("a3b"));
    Commit(QStringLiteral("x4"));
    EXPECT_EQ(edit->Text(), "1234");
    EXPECT_EQ(edit->Value(), 1234);

    // A paste that is no integer pastes nothing and reports why.
    QGuiApplication::clipboard()->setText(QStringLiteral("5a"));
    EXPECT_THROW(edit->PasteFromClipBoard(), Exception);
    EXPECT_EQ(edit->Text(), "1234");
    QGuiApplication::clipboard()->setText(QStringLiteral("56"));
    edit->PasteFromClipBoard();
    EXPECT_EQ(edit->Text(), "123456");

    // Left empty, it reads "0" again.
    Key(Qt::Key_A, Qt::ControlModifier);
    Key(Qt::Key_Delete);
    EXPECT_EQ(edit->Text(), "");
    QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(20, 15));
    ASSERT_TRUE(WaitFor([&] { return other->hasFocus(); }));
    EXPECT_EQ(edit->Text(), "0");
    edit->SetValue(-42);
    EXPECT_EQ(edit->Text(), "-42");
}

TEST_F(VfxEdit, PasswordCaseAndSelectionModes)
{
    edit->SetText(QStringLiteral("secret word"));
    edit->SetPasswordChar(QLatin1Char('*'));
    EXPECT_EQ(edit->DisplayedText(), "***********");
    Key(Qt::Key_End);
    Key(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(edit->Position(), 0);
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    Key(Qt::Key_A, Qt::ControlModifier);
    Key(Qt::Key_C, Qt::ControlModifier);
    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
    EXPECT_EQ(edit->Text(), "secret word");
    edit->SetPasswordChar(QChar());

    edit->SetCharCase(FXCharCase::Uppercase);
    EXPECT_EQ(edit->Text(), "SECRET WORD");
    Key(Qt::Key_End);
    TypeText(edit, QStringLiteral("é"));
    EXPECT_EQ(edit->Text(), "SECRET WORDÉ");
    edit->SetCharCase(FXCharCase::Both);

    // Without selection Shift just moves; turning it off clears a selection.
    Key(Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_TRUE(edit->HasSelection());
    edit->SetEnableSelection(false);
    EXPECT_FALSE(edit->HasSelection());
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_FALSE(edit->HasSelection());
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(edit->HasSelection());
}

TEST_F(VfxEdit, MouseSelection)
{
    edit->SetText(QStringLiteral("Hello World!"));
    // The right half of a character puts the caret after it, the left half before it.
    QTest::mouseClick(edit, Qt::LeftButton, {}, CharPoint(1, 0.8));
    EXPECT_EQ(edit->Position(), 2);
    QTest::mouseClick(edit, Qt::LeftButton, {}, CharPoint(1, 0.2));
    EXPECT_EQ(edit->Position(), 1);
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 8, edit->height() / 2));
    EXPECT_EQ(edit->Position(), 12);

    // Dragging selects between the press and the pointer, either way.
    QTest::mousePress(edit, Qt::LeftButton, {}, CharPoint(6, 0.1));
    QTest::mouseMove(edit, CharPoint(10, 0.9));
    QTest::mouseRelease(edit, Qt::LeftButton, {}, CharPoint(10, 0.9));
    EXPECT_EQ(edit->Selection(), "World");
    QTest::mousePress(edit, Qt::LeftButton, {}, CharPoint(4, 0.9));
    QTest::mouseMove(edit, CharPoint(0, 0.1));
    QTest::mouseRelease(edit, Qt::LeftButton, {}, CharPoint(0, 0.1));
    EXPECT_EQ(edit->Selection(), "Hello");
    EXPECT_EQ(edit->SelectionEnd(), 0);
    // Shift+Right then shrinks from the pointer's end.
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(edit->Selection(), "ello");

    // A double click selects the word under the pointer.
    DoubleClick(CharPoint(8, 0.4));
    EXPECT_EQ(edit->Selection(), "World!");
    DoubleClick(CharPoint(2, 0.4));
    EXPECT_EQ(edit->Selection(), "Hello ");

    // Leaving the edit clears the selection.
    QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(20, 15));
    ASSERT_TRUE(WaitFor([&] { return other->hasFocus(); }));
    EXPECT_FALSE(edit->HasSelection());
}

TEST_F(VfxEdit, LongTextScrollsTheCaretIntoView)
{
    edit->SetText(QString(80, QLatin1Char('w')) + QStringLiteral(" end"));
    EXPECT_TRUE(edit->ExtendsBounds());
    Key(Qt::Key_End);
    EXPECT_GT(edit->CutPosition(), 0);
    EXPECT_GE(edit->DrawPosition(), 0);
    EXPECT_LE(edit->DrawPosition(), edit->TextRect().width());
    // A click still finds the character under the pointer after scrolling.
    QTest::mouseClick(edit, Qt::LeftButton, {}, CharPoint(81, 0.8));
    EXPECT_EQ(edit->Position(), 82);
    Key(Qt::Key_Home);
    EXPECT_EQ(edit->CutPosition(), 0);
    EXPECT_EQ(edit->DrawPosition(), 0);
    // Emptied, the text starts at the left again.
    Key(Qt::Key_End);
    Key(Qt::Key_A, Qt::ControlModifier);
    Key(Qt::Key_Delete);
    EXPECT_EQ(edit->CutPosition(), 0);
    // Auto size: one line of text, the line and the margins.
    EXPECT_EQ(edit->height(), QFontMetrics(edit->font()).height() + edit->LineSize() + 2 * edit->TextMarginY());
}

TEST_F(VfxEdit, FocusColoursTheLine)
{
    EXPECT_EQ(edit->LineColor(), edit->DrawColors()->Accent());
    EXPECT_EQ(other->LineColor(), other->DrawColors()->BackGroundInterior());
    // The interior is the theme's, 40 darker in the light look.
    EXPECT_EQ(other->DrawColors()->BackGroundInterior(),
              ShiftColorLightness(ThemeManager->SystemColor()->BackGroundInterior(), -40));
    EXPECT_EQ(other->StateColor(FXControlState::None),
              ShiftColorLightness(ThemeManager->SystemColor()->BackGroundInterior(), 10));
}

TEST_F(VfxEdit, HintShowsUntilSomethingIsTyped)
{
    edit->SetText(QString());
    edit->SetTextHint(QStringLiteral("Type here to filter"));
    const FXColor fill = edit->StateColor(FXControlState::Press); // focused
    const FXColor hint = BlendColors(edit->DrawColors()->ForeGround(), fill, 100);
    // Pixels right of where a first typed letter ends, on the text rows.
    const QRect r = edit->TextRect();
    const QRect after(r.left() + QFontMetrics(edit->font()).horizontalAdvance(QLatin1Char('a')) + 3, r.top(),
                      r.width() / 2, r.height());
    auto colours = [&] {
        const QImage img = edit->Buffer();
        QSet<FXColor> seen;
        for (int y = after.top(); y <= after.bottom(); ++y)
            for (int x = after.left(); x <= after.right(); ++x)
                seen.insert(FromQColor(img.pixelColor(x, y)));
        return seen;
    };
    // The hint's strongest ink is the blended colour (the light look: nothing darker).
    const QSet<FXColor> before = colours();
    const FXColor darkest = *std::min_element(before.begin(), before.end(), [](FXColor a, FXColor b) {
        return ColorBrightness(a) < ColorBrightness(b);
    });
    EXPECT_EQ(darkest, hint);
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_EQ(edit->Text(), "a");
    EXPECT_EQ(colours(), QSet<FXColor>{fill});
}

TEST_F(VfxEdit, ContextMenuFitsTheStateAndRunsItsCommands)
{
    QClipboard *cb = QGuiApplication::clipboard();
    cb->setText(QStringLiteral("clip"));
    Key(Qt::Key_End);
    Key(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(edit->Selection(), "World!");

    FXPopupMenu *menu = OpenMenu(edit);
    const QStringList texts = {"Cut", "Copy", "Paste", "Undo", "Select All"};
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(menu->Items()->Item(i)->Text(), texts[i]);
    EXPECT_EQ(menu->Items()->Item(0)->Shortcut, "Ctrl+X");
    // Nothing to undo yet; the open menu leaves the selection alone.
    EXPECT_EQ(Shown(menu), (std::vector<bool>{true, true, true, false, true}));
    EXPECT_TRUE(edit->HasSelection());
    ClickItem(menu, 1);
    EXPECT_FALSE(menu->IsOpen());
    EXPECT_EQ(cb->text(), "World!");

    menu = OpenMenu(edit);
    ClickItem(menu, 0);
    EXPECT_EQ(edit->Text(), "Hello ");
    // Now Undo shows; without a selection Cut and Copy do not.
    menu = OpenMenu(edit);
    EXPECT_EQ(Shown(menu), (std::vector<bool>{false, false, true, true, true}));
    ClickItem(menu, 3);
    EXPECT_EQ(edit->Text(), "Hello World!");
    menu = OpenMenu(edit);
    ClickItem(menu, 2);
    EXPECT_EQ(edit->Text(), "Hello World!World!");
    // The Menu key opens it under the caret.
    Key(Qt::Key_Menu);
    ASSERT_TRUE(WaitFor([&] { return menu->IsOpen() && menu->MenuRect().height() == menu->NormalHeight(); }));
    EXPECT_LT(std::abs(menu->MenuRect().left() - edit->mapToGlobal(QPoint(edit->TextRect().left() + edit->DrawPosition(), 0)).x()), 2);
    ClickItem(menu, 4);
    EXPECT_EQ(edit->SelectionLength(), edit->TextLength());

    // Read-only: changing commands are greyed; a password hides Cut and Copy.
    edit->SetReadOnly(true);
    edit->SetPasswordChar(QLatin1Char('*'));
    menu = OpenMenu(edit);
    EXPECT_EQ(Shown(menu), (std::vector<bool>{false, false, true, true, true}));
    EXPECT_FALSE(menu->Items()->Item(2)->Enabled);
    EXPECT_FALSE(menu->Items()->Item(3)->Enabled);
    EXPECT_TRUE(menu->Items()->Item(4)->Enabled);
    QTest::keyClick(menu->MenuWindow(), Qt::Key_Escape);
    EXPECT_TRUE(WaitFor([&] { return !menu->IsOpen(); }));
}

// A window with text boxes and edits in the look VTR_DARK_MODE asks for, saved as
// text-light.png or text-dark.png.
TEST(VfxTextScreenshot, TextBoxesAndEdits)
{
    qputenv("VTR_DARK_MODE", RequestedLook.isEmpty() ? QByteArray("light") : RequestedLook);
    ThemeManager->UpdateThemeInformation();
    const bool dark = ThemeManager->DarkTheme();
    QWidget w;
    w.setAutoFillBackground(true);
    QPalette pal = w.palette();
    pal.setColor(QPalette::Window, ToQColor(ThemeManager->SystemColor()->BackGround()));
    w.setPalette(pal);
    w.resize(520, 420);

    auto *title = new FXTextBox(&w);
    title->setFont(FontFromHeight(ThemeManager->FormFont, -20, true));
    title->SetText(QStringLiteral("Text and edits"));
    title->move(20, 14);
    auto *value = new FXValueTextBox(&w);
    value->SetValueFormat(QStringLiteral("%S (%S)"));
    value->SetValueName(QStringLiteral("USB Drive"));
    value->SetValue(QStringLiteral("12"));
    value->move(20, 52);
    auto *accent = new FXTextBox(&w);
    accent->SetUseAccentAsForeground(true);
    accent->SetText(QStringLiteral("An accent label"));
    accent->move(260, 52);
    auto *wrapped = new FXTextBox(&w);
    wrapped->SetAutoSize(false);
    wrapped->SetWordWrap(true);
    wrapped->setGeometry(20, 84, 220, 70);
    wrapped->SetLayoutVertical(FXLayout::Beginning);
    wrapped->SetText(QStringLiteral("A wrapped label breaks its text at blanks to fit the width it is given."));
    auto *trimmed = new FXTextBox(&w);
    trimmed->SetAutoSize(false);
    trimmed->SetElipsis(true);
    trimmed->setGeometry(260, 84, 240, 24);
    trimmed->SetText(QStringLiteral("A label too long for its box ends with dots"));

    auto *sel = new FXEdit(&w);
    sel->setGeometry(20, 170, 230, 35);
    sel->SetText(QStringLiteral("Árvíztűrő tükörfúrógép"));
    auto *hint = new FXEdit(&w);
    hint->setGeometry(270, 170, 230, 35);
    hint->SetText(QString());
    hint->SetTextHint(QStringLiteral("Type here to filter"));
    auto *pass = new FXEdit(&w);
    pass->setGeometry(20, 225, 230, 35);
    pass->SetPasswordChar(QChar(0x2022));
    auto *outline = new FXEdit(&w);
    outline->setGeometry(270, 225, 230, 35);
    outline->SetDetail(FXDetailType::Outline);
    outline->SetText(QStringLiteral("Outlined edit"));
    auto *anim = new FXAnimatedTextBox(&w);
    anim->SetAnimating(false);
    anim->SetAdderMode(true);
    anim->SetAdderText(QStringLiteral("Now showing: "));
    anim->SetItems({QStringLiteral("first item"), QStringLiteral("second")});
    anim->move(20, 280);

    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QApplication::setActiveWindow(&w);
    sel->setFocus();
    ASSERT_TRUE(WaitFor([&] { return sel->hasFocus(); }));
    QTest::keyClick(sel, Qt::Key_Home);
    QTest::keyClick(sel, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(sel->Selection(), QStringLiteral("Árvíztűrő "));

    // The selection is filled with the accent.
    const QImage img = w.grab().toImage();
    const QFontMetrics fm(sel->font());
    const int blank = fm.horizontalAdvance(QStringLiteral("Árvíztűrő")) + fm.horizontalAdvance(QLatin1Char(' ')) / 2;
    const QPoint mid = sel->mapTo(&w, QPoint(sel->TextRect().left() + blank, sel->height() / 2));
    EXPECT_EQ(FromQColor(img.pixelColor(mid)), sel->DrawColors()->Accent());

    // The edit's own menu over the window (it is a window of its own), with Paste on offer.
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    QTest::mouseClick(sel, Qt::RightButton, {}, QPoint(120, 20));
    FXPopupMenu *menu = sel->DefaultMenu();
    ASSERT_TRUE(WaitFor([&] { return menu->IsOpen() && menu->MenuRect().height() == menu->NormalHeight(); }));
    QImage shot = w.grab().toImage();
    {
        QPainter p(&shot);
        QWidget *mw = menu->MenuWindow();
        p.drawImage(w.mapFromGlobal(mw->mapToGlobal(QPoint(0, 0))), mw->grab().toImage());
    }
    QString dir = qEnvironmentVariable("VTR_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = vtrtest::BinaryDir() + "/screenshots";
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + (dark ? "/text-dark.png" : "/text-light.png")));
}

} // namespace
