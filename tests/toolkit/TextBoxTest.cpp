// The text labels: formatted values, the cycling text box and automatic sizing.
#include "ToolkitTestSupport.h"
#include "VFX.TextBox.h"
#include "VFX.ThemeManager.h"

#include <QFontMetrics>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class VfxTextBox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("VTR_DARK_MODE", "light");
        ThemeManager->UpdateThemeInformation();
        window.resize(500, 300);
    }
    void Show()
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QWidget window;
};

TEST_F(VfxTextBox, ValueTextFollowsFormatNameValueAndOrder)
{
    auto *b = new FXValueTextBox(&window);
    EXPECT_EQ(b->Text(), "Value: none");
    b->SetValueFormat(QStringLiteral("%S (%S)"));
    b->SetValueName(QStringLiteral("USB Drive"));
    b->SetValue(QStringLiteral("12"));
    EXPECT_EQ(b->Text(), "USB Drive (12)");
    b->SetFlipOrder(true);
    EXPECT_EQ(b->Text(), "12 (USB Drive)");
    b->SetValueFormat(QStringLiteral("%s %% %s"));
    EXPECT_EQ(b->Text(), "12 % USB Drive");
}

TEST_F(VfxTextBox, AnimatedTextCyclesWhileVisible)
{
    auto *b = new FXAnimatedTextBox(&window);
    EXPECT_EQ(b->Text(), "No items");
    b->SetDelay(20);
    b->SetItems({"A", "B", "C"});
    EXPECT_EQ(b->Text(), "A");
    Show();
    // Each tick shows the next item, wrapping after the last.
    for (const char *next : {"B", "C", "A", "B"})
        EXPECT_TRUE(WaitFor([&] { return b->Text() == next; })) << next;

    b->SetAdderText(QStringLiteral("Now: "));
    b->SetAdderMode(true);
    EXPECT_TRUE(WaitFor([&] { return b->Text() == "Now: C"; }));

    // Removing the items the position points past resets it and shows the current item.
    b->SetAnimating(false);
    b->SetAdderMode(false);
    b->DeleteItem(2);
    b->DeleteItem(1);
    EXPECT_EQ(b->Text(), "A");
    b->ClearItems();
    EXPECT_EQ(b->Text(), "No items");
}

TEST_F(VfxTextBox, AutoSizeFitsTheText)
{
    auto *b = new FXTextBox(&window);
    const QFontMetrics fm(b->font());
    b->SetText(QStringLiteral("A label that is rather long"));
    EXPECT_EQ(b->size(), QSize(fm.horizontalAdvance(b->Text()), fm.height()));

    // Word-wrapped: the width stays, the height takes every line.
    b->SetAutoSize(false);
    b->resize(120, 20);
    b->SetWordWrap(true);
    b->SetAutoSize(true);
    const int lines = WrapTextLines(b->Text(), 120, fm).size();
    EXPECT_GT(lines, 1);
    EXPECT_EQ(b->size(), QSize(120, lines * fm.height()));

    // Docked at the top, the parent decides the width.
    auto *top = new FXTextBox(&window);
    top->SetAlign(FXAlign::Top);
    top->SetText(QStringLiteral("Short"));
    EXPECT_EQ(top->width(), window.width());
    EXPECT_EQ(top->height(), fm.height());
}

} // namespace
