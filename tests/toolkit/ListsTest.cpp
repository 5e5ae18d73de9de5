// The item lists: line layout, selection by real mouse and key events, hidden items, the empty
// text, wheel scrolling and the template rendered once per drawn item.
#include "ToolkitTestSupport.h"
#include "VFX.Button.h"
#include "VFX.Checkbox.h"
#include "VFX.Colors.h"
#include "VFX.Layouts.h"
#include "VFX.Lists.h"
#include "VFX.StandardIcon.h"
#include "VFX.ThemeManager.h"
#include "support/Screenshot.h"

#include "Platform.Exceptions.h"

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <set>

namespace {

class VfxLists : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The environment is set before UpdateThemeInformation, so every test starts from the same
        // light theme with the automatic accent, and the pixel checks further down compare against
        // fixed colours.
        qputenv("VTR_DARK_MODE", "light");
        qunsetenv("VTR_ACCENT_COLOR");
        ThemeManager->SetDarkThemeMode(FXDarkSetting::Auto);
        ThemeManager->SetAutoAccentColor(true);
        ThemeManager->UpdateThemeInformation();
        // Three lines per wheel notch; the wheel tests' expected offsets (150 and 75) are built on
        // this.
        QApplication::setWheelScrollLines(3);
        window.resize(400, 500);
    }
    // Waits for exposure and activates the window so QTest mouse and key events reach its widgets;
    // an ASSERT failing here returns only from this helper, not from the calling test.
    void Show()
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QApplication::setActiveWindow(&window);
    }
    // A strings list of one 40-pixel line per item (48 with the row spacing), 300 wide.
    FXLinearStringsList *Lines(int Count)
    {
        auto *list = new FXLinearStringsList(&window);
        // 312 x 412 leaves a 300 x 400 client area once the 12-pixel scrollbar bands are taken, so
        // one item fills each line and lines start at 0, 48, 96 and so on.
        list->setGeometry(0, 0, 312, 412);
        QStringList items;
        for (int i = 0; i < Count; ++i)
            items << QStringLiteral("Item %1").arg(i);
        list->SetItems(items);
        return list;
    }
    // Uses the display rectangle, which follows scrolling, so clicks land on the item where it is
    // drawn now.
    static QPoint Centre(FXDrawList *list, int i) { return list->GetItemDisplayRect(i).center(); }
    static void Click(FXDrawList *list, int i, Qt::KeyboardModifiers mods = {})
    {
        // The pointer is moved before the click so the list sees a hover at that point first, as
        // with a real user.
        QTest::mouseMove(list, Centre(list, i));
        QTest::mouseClick(list, Qt::LeftButton, mods, Centre(list, i));
    }
    static void Wheel(QWidget *w, int amount, Qt::KeyboardModifiers mods = {})
    {
        const QPointF at(50, 50);
        // Angle delta only, no pixel delta: 120 is one notch, and negative values scroll towards
        // the end of the list; sent straight to the widget at a point inside it.
        QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, amount), Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    }
    // Parent of the widgets the tests create with new, so they are deleted with the fixture.
    QWidget window;
};

// --- layout -----------------------------------------------------------------------------------

struct LayoutCase
{
    // Shown by SCOPED_TRACE so a failing expectation names its case.
    const char *Name;
    int Width, Height;
    FXOrientation Orientation;
    FXContentJustify Justify;
    bool FullLine;
    // Expected rectangles of the first four of the six items; ActualSize is the item size after
    // stretching.
    QRect Items[4];
    QPoint ActualSize;
};

// Items 150 x 100, spacing 8 both ways; the client area is the list itself (no scrollbar bands).
const LayoutCase kLayout[] = {
    {"start, 3 per line", 500, 400, FXOrientation::Vertical, FXContentJustify::Start, false,
     {{0, 0, 150, 100}, {158, 0, 150, 100}, {316, 0, 150, 100}, {0, 108, 150, 100}}, {150, 100}},
    {"centre, 1 per line", 302, 400, FXOrientation::Vertical, FXContentJustify::Center, false,
     {{76, 0, 150, 100}, {76, 108, 150, 100}, {76, 216, 150, 100}, {76, 324, 150, 100}}, {150, 100}},
    {"stretch, 1 per line", 302, 400, FXOrientation::Vertical, FXContentJustify::Stretch, false,
     {{0, 0, 302, 100}, {0, 108, 302, 100}, {0, 216, 302, 100}, {0, 324, 302, 100}}, {302, 100}},
    {"space between", 500, 400, FXOrientation::Vertical, FXContentJustify::SpaceBetween, false,
     {{0, 0, 150, 100}, {175, 0, 150, 100}, {350, 0, 150, 100}, {0, 108, 150, 100}}, {150, 100}},
    {"space around", 500, 400, FXOrientation::Vertical, FXContentJustify::SpaceAround, false,
     {{6, 0, 150, 100}, {175, 0, 150, 100}, {344, 0, 150, 100}, {6, 108, 150, 100}}, {150, 100}},
    {"space evenly", 500, 400, FXOrientation::Vertical, FXContentJustify::SpaceEvenly, false,
     {{8, 0, 150, 100}, {174, 0, 150, 100}, {340, 0, 150, 100}, {8, 108, 150, 100}}, {150, 100}},
    {"ending", 500, 400, FXOrientation::Vertical, FXContentJustify::Ending, false,
     {{34, 0, 150, 100}, {192, 0, 150, 100}, {350, 0, 150, 100}, {34, 108, 150, 100}}, {150, 100}},
    {"full line ignores justification", 500, 400, FXOrientation::Vertical, FXContentJustify::Center, true,
     {{0, 0, 500, 100}, {0, 108, 500, 100}, {0, 216, 500, 100}, {0, 324, 500, 100}}, {150, 100}},
    {"narrower than an item, centred", 100, 400, FXOrientation::Vertical, FXContentJustify::Center, false,
     {{-25, 0, 150, 100}, {-25, 108, 150, 100}, {-25, 216, 150, 100}, {-25, 324, 150, 100}}, {150, 100}},
    {"horizontal, columns of 2", 500, 250, FXOrientation::Horizontal, FXContentJustify::Start, false,
     {{0, 0, 150, 100}, {0, 108, 150, 100}, {158, 0, 150, 100}, {158, 108, 150, 100}}, {150, 100}},
    {"horizontal, stretched", 500, 250, FXOrientation::Horizontal, FXContentJustify::Stretch, false,
     {{0, 0, 150, 121}, {0, 129, 150, 121}, {158, 0, 150, 121}, {158, 129, 150, 121}}, {150, 121}},
};

TEST_F(VfxLists, LinearLayoutRules)
{
    // Worked numbers: in 302 pixels two items would need 308, so one fits and centring gives (302
    // - 150) / 2 = 76; space between splits 500 - 450 = 50 into two gaps of 25; ending shifts by
    // 500 - 466 = 34; a 100-wide list centres at -25; horizontal stretch gives (250 - 8) / 2 =
    // 121.
    for (const LayoutCase &c : kLayout) {
        SCOPED_TRACE(c.Name);
        FXCustomLinearDrawList list;
        // No scrollbar bands, so the client area is the whole widget.
        list.SetShowScrollbars(false);
        list.resize(c.Width, c.Height);
        list.SetOrientation(c.Orientation);
        list.SetJustifyContent(c.Justify);
        list.SetFullLine(c.FullLine);
        // Six items so that a second line exists; only the first four are checked.
        list.SetItemCount(6);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(list.GetItemRect(i), c.Items[i]) << "item " << i;
        // Full line widens the drawn rectangles to 500 while ActualSize stays at the item size.
        EXPECT_EQ(list.ActualSize(), c.ActualSize);
    }
}

TEST_F(VfxLists, ScrollbarBandsNarrowTheClientAreaAndSizesAreRefused)
{
    FXCustomLinearDrawList list;
    list.resize(512, 400);
    list.SetItemCount(4);
    // 500 wide once the 12-pixel band is taken: three per line.
    EXPECT_EQ(list.DrawRect(), QRect(0, 0, 500, 388));
    // Item 3 opens the second line at 100 + 8.
    EXPECT_EQ(list.GetItemRect(3), QRect(0, 108, 150, 100));
    // A zero width and a negative height are refused and the 150 x 100 defaults remain.
    list.SetItemWidth(0);
    list.SetItemHeight(-5);
    EXPECT_EQ(list.ItemWidth(), 150);
    EXPECT_EQ(list.ItemHeight(), 100);
}

TEST_F(VfxLists, HiddenItemsTakeNoRoomUntilShownOrRecounted)
{
    FXCustomLinearDrawList list;
    list.SetShowScrollbars(false);
    list.resize(500, 400);
    list.SetItemCount(5);
    const QRect second = list.GetItemRect(1);
    // Hides item 1 without clearing; the third argument true clears the earlier hidden set first.
    list.SetVisibility({1}, false, false);
    EXPECT_FALSE(list.ItemVisible(1));
    EXPECT_EQ(list.GetItemRect(2), second);         // moved up into the gap
    EXPECT_EQ(list.GetItemRect(1), second);         // keeps its old rectangle
    // With item 1 hidden, item 4 is the fourth visible item and starts the second line of three.
    EXPECT_EQ(list.GetItemRect(4), QRect(0, 108, 150, 100));
    list.SetVisibility({0, 4}, false, true);        // Clear shows item 1 again first
    EXPECT_TRUE(list.ItemVisible(1));
    EXPECT_FALSE(list.ItemVisible(0));
    // Only item 0 is hidden now, so item 1 is the first visible item and takes the origin.
    EXPECT_EQ(list.GetItemRect(1), QRect(0, 0, 150, 100));
    // Setting a new count makes every item visible again.
    list.SetItemCount(7);
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(list.ItemVisible(i)) << i;
}

// --- selection --------------------------------------------------------------------------------

TEST_F(VfxLists, MouseSelection)
{
    FXLinearStringsList *list = Lines(8);
    list->MultiSelect = true;
    int selects = 0, clicks = 0;
    list->OnItemSelect = [&](QWidget *) { ++selects; };
    list->OnItemClick = [&](QWidget *) { ++clicks; };
    Show();

    // A plain click makes item 7 current and the only selection, raises one select and one click
    // event, and takes the focus.
    Click(list, 7);
    EXPECT_EQ(list->ItemIndex(), 7);
    EXPECT_EQ(list->GetSelectedItems(), QList<int>({7}));
    EXPECT_EQ(selects, 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(list->hasFocus());

    // Ctrl adds and toggles.
    Click(list, 2, Qt::ControlModifier);
    EXPECT_EQ(list->GetSelectedItems(), QList<int>({2, 7}));
    Click(list, 4, Qt::ControlModifier);
    // Two Ctrl clicks on item 4 select it and then deselect it again.
    Click(list, 4, Qt::ControlModifier);
    EXPECT_EQ(list->GetSelectedItems(), QList<int>({2, 7}));
    // Toggling item 2 off and on again leaves it selected and current.
    Click(list, 2, Qt::ControlModifier);
    Click(list, 2, Qt::ControlModifier);
    EXPECT_EQ(list->ItemIndex(), 2);

    // Shift from the current item 2 to 5 selects 2..5 and keeps 7.
    selects = 0;
    Click(list, 5, Qt::ShiftModifier);
    EXPECT_EQ(list->GetSelectedItems(), QList<int>({2, 3, 4, 5, 7}));
    EXPECT_EQ(list->ItemIndex(), 5);
    EXPECT_EQ(selects, 1);
    // Shift on the current item changes nothing.
    Click(list, 5, Qt::ShiftModifier);
    EXPECT_EQ(list->SelectedItemCount(), 5);
    EXPECT_EQ(selects, 1);

    // A plain click starts over.
    Click(list, 0);
    EXPECT_EQ(list->GetSelectedItems(), QList<int>({0}));

    // Without MultiSelect the modifiers do nothing special.
    list->MultiSelect = false;
    Click(list, 3, Qt::ControlModifier);
    EXPECT_EQ(list->GetSelectedItems(), QList<int>({3}));
}

TEST_F(VfxLists, EmptySpaceClearsTheSelectionOnlyWithCanDeselect)
{
    FXLinearStringsList *list = Lines(3);
    int selects = 0;
    list->OnItemSelect = [&](QWidget *) { ++selects; };
    Show();
    Click(list, 1);
    // Three 40-pixel items end at y 136, so y 300 is below every item.
    const QPoint empty(100, 300);
    QTest::mouseMove(list, empty);
    EXPECT_EQ(list->ItemIndexHover(), -1);
    // Without CanDeselect a click on empty space keeps item 1 and raises no event.
    QTest::mouseClick(list, Qt::LeftButton, {}, empty);
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_EQ(selects, 1);
    list->CanDeselect = true;
    QTest::mouseClick(list, Qt::LeftButton, {}, empty);
    EXPECT_EQ(list->ItemIndex(), -1);
    EXPECT_EQ(list->SelectedItemCount(), 0);
    EXPECT_EQ(selects, 2);
}

TEST_F(VfxLists, HoverAndDoubleClick)
{
    FXLinearStringsList *list = Lines(5);
    int hovers = 0, doubles = 0;
    list->OnItemHover = [&](QWidget *) { ++hovers; };
    list->OnItemDoubleClick = [&](QWidget *) { ++doubles; };
    Show();
    const QRect r = list->GetItemDisplayRect(3);
    // An offset inside item 3; the local position is taken from the item's top-left corner.
    QTest::mouseMove(list, r.topLeft() + QPoint(10, 7));
    EXPECT_EQ(list->ItemIndexHover(), 3);
    EXPECT_EQ(list->ItemHoverLocalPosition(), QPoint(10, 7));
    // A second move within the same item raises no new hover event.
    QTest::mouseMove(list, r.topLeft() + QPoint(20, 8));
    EXPECT_EQ(hovers, 1);
    // The gap between two items hovers nothing, silently.
    QTest::mouseMove(list, QPoint(20, r.bottom() + 4));
    EXPECT_EQ(list->ItemIndexHover(), -1);
    EXPECT_EQ(hovers, 1);
    // A double click makes the item current and raises the double-click event once.
    QTest::mouseDClick(list, Qt::LeftButton, {}, Centre(list, 2));
    EXPECT_EQ(list->ItemIndex(), 2);
    EXPECT_EQ(doubles, 1);
}

TEST_F(VfxLists, AClickAfterScrollingSelectsWhatIsUnderThePointer)
{
    FXLinearStringsList *list = Lines(50);
    Show();
    const QPoint at = Centre(list, 0);
    QTest::mouseMove(list, at);
    ASSERT_EQ(list->ItemIndexHover(), 0);
    list->VertScrollbar()->SetPosition(96); // two lines up, the pointer stays
    // No move comes between the scroll and the click, so the hit test has to use the new scroll
    // position and not the hover found before it.
    QTest::mouseClick(list, Qt::LeftButton, {}, at);
    EXPECT_EQ(list->ItemIndex(), 2);
}

TEST_F(VfxLists, KeyboardSelection)
{
    FXLinearStringsList *list = Lines(8);
    // A second focusable widget, so the test can see that arrow keys leave the focus on the list.
    auto *other = new FXButton(&window);
    other->move(330, 10);
    list->MultiSelect = true;
    int selects = 0;
    list->OnItemSelect = [&](QWidget *) { ++selects; };
    // Items 0 and 4 are hidden; keys must step over them.
    list->SetVisibility({0, 4}, false, false);
    Show();
    list->setFocus(Qt::TabFocusReason);

    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(list->ItemIndex(), -1); // Up with nothing current does nothing
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->ItemIndex(), 1); // the first visible item
    // Right moves to 2 in this one-item-per-line list, then Down goes to 3 and to 5.
    QTest::keyClick(list, Qt::Key_Right);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->ItemIndex(), 5); // over the hidden item 4
    // A plain arrow key leaves only the new current item selected.
    EXPECT_EQ(list->GetSelectedItems(), QList<int>({5}));
    QTest::keyClick(list, Qt::Key_Left);
    EXPECT_EQ(list->ItemIndex(), 3);
    EXPECT_TRUE(list->hasFocus()); // arrows do not move the focus

    // Shift grows the range and shrinks it when going back.
    QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(list->GetSelectedItems(), QList<int>({3, 5, 6}));
    EXPECT_EQ(list->ItemIndex(), 6);
    // Going back to 5 shrinks the range to 3 to 5.
    QTest::keyClick(list, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(list->GetSelectedItems(), QList<int>({3, 5}));
    EXPECT_EQ(list->ItemIndex(), 5);

    // The last item stays current at the end.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->ItemIndex(), 7);

    // Ctrl+A selects what can be seen.
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(list->GetSelectedItems(), QList<int>({1, 2, 3, 5, 6, 7}));
    EXPECT_EQ(list->ItemIndex(), 7);
    EXPECT_EQ(selects, 0); // keys never raise OnItemSelect
}

TEST_F(VfxLists, HidingDropsSelectionHoverAndCurrent)
{
    FXLinearStringsList *list = Lines(6);
    list->MultiSelect = true;
    Show();
    // Selects 1, 3 and 4, with 4 current.
    Click(list, 1);
    Click(list, 3, Qt::ControlModifier);
    Click(list, 4, Qt::ControlModifier);
    const QPoint whereTwoWas = Centre(list, 2);
    QTest::mouseMove(list, whereTwoWas);
    ASSERT_EQ(list->ItemIndexHover(), 2);
    // Hiding 2 and 3 takes 3 out of the selection and clears the hover that was on 2, while
    // current item 4 stays.
    list->SetVisibility({2, 3}, false, false);
    EXPECT_EQ(list->ItemIndex(), 4);
    EXPECT_EQ(list->GetSelectedItems(), QList<int>({1, 4}));
    EXPECT_EQ(list->ItemIndexHover(), -1);
    // Hiding the current item clears it through the ItemIndex writer, which drops the rest.
    list->SetItemVisible(4, false);
    EXPECT_EQ(list->ItemIndex(), -1);
    EXPECT_EQ(list->SelectedItemCount(), 0);
    // A hidden item cannot become current or selected; out-of-range values are ignored.
    list->SetItemIndex(3);
    list->SetItemSelected(2, true);
    // Six items means valid indices 0 to 5, so 6 is out of range.
    list->SetItemIndex(6);
    list->SetItemIndex(-2);
    EXPECT_EQ(list->ItemIndex(), -1);
    EXPECT_FALSE(list->ItemSelected(2));
    // Item 5 now lies where item 2 was, and a click there picks it.
    QTest::mouseMove(list, whereTwoWas + QPoint(1, 0));
    QTest::mouseClick(list, Qt::LeftButton, {}, whereTwoWas + QPoint(1, 0));
    EXPECT_EQ(list->ItemIndex(), 5);
    // A new count drops selection and hover, with their events, and shows every item.
    int selects = 0, hovers = 0;
    list->OnItemSelect = [&](QWidget *) { ++selects; };
    list->OnItemHover = [&](QWidget *) { ++hovers; };
    // Before this, item 5 is selected and hovered, so clearing both raises one select and one
    // hover event.
    list->SetItems({"a", "b", "c", "d", "e", "f", "g"});
    EXPECT_EQ(list->ItemCount(), 7);
    EXPECT_EQ(list->ItemIndex(), -1);
    EXPECT_EQ(list->ItemIndexHover(), -1);
    EXPECT_EQ(list->SelectedItemCount(), 0);
    EXPECT_TRUE(list->ItemVisible(3));
    EXPECT_EQ(selects, 1);
    EXPECT_EQ(hovers, 1);
}

// --- drawing ----------------------------------------------------------------------------------

// Pixels of a grabbed list that differ from the list's own background.
int Ink(FXDrawList *list)
{
    // Alpha is masked off on both sides so only the colour is compared.
    const QImage img = list->grab().toImage();
    const QRgb bg = ToQColor(list->Background()).rgb();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += (img.pixel(x, y) & 0xFFFFFF) != (bg & 0xFFFFFF);
    return n;
}

TEST_F(VfxLists, EmptyTextShowsOnlyWithoutItems)
{
    auto *list = new FXCustomLinearDrawList(&window);
    list->resize(300, 200);
    // Opaque, so the grab paints the background and untouched pixels match it.
    list->SetTransparent(false);
    Show();
    EXPECT_EQ(Ink(list), 0);
    list->SetNoItemsOutputText(QStringLiteral("No tracks here"));
    // More than 50 differing pixels means the text was drawn.
    EXPECT_GT(Ink(list), 50);
    // Items that are all hidden show neither items nor the text.
    list->SetItemCount(3);
    list->SetVisibility({0, 1, 2}, false, false);
    EXPECT_EQ(Ink(list), 0);
    // Showing the items again puts ink back.
    list->ClearHidden();
    EXPECT_GT(Ink(list), 50);
}

TEST_F(VfxLists, OnlyItemsMeetingTheClientAreaAreDrawnAndHit)
{
    FXLinearStringsList *list = Lines(100);
    std::vector<int> drawn;
    list->OnBeforeDrawItem = [&](QWidget *, int i, const QRect &, QPainter &) { drawn.push_back(i); };
    Show();
    // Item 0 (0..40) is wholly above the view, and the view starts 20 pixels into item 1.
    list->VertScrollbar()->SetPosition(68); // item 1 (48..88) is cut at the top
    drawn.clear();
    // The grab forces a paint, which calls OnBeforeDrawItem once for each drawn item.
    list->grab();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.front(), 1);
    std::vector<int> listed;
    for (const TRectSet &s : list->DrawnItems()) {
        listed.push_back(s.Index);
        EXPECT_TRUE(list->GetInBounds(s.Index));
    }
    // DrawnItems lists the same indices, in the same order, as the paint callbacks.
    EXPECT_EQ(drawn, listed);
    EXPECT_FALSE(list->GetInBounds(0));
    EXPECT_FALSE(list->GetInBounds(drawn.back() + 1));
    // Window y 5 is content y 73, inside item 1's visible strip.
    QTest::mouseMove(list, QPoint(30, 5)); // on the visible strip of item 1
    EXPECT_EQ(list->ItemIndexHover(), 1);

    // Drawing out of bounds too still lists only the in-bounds items.
    list->SetNoOutOfBoundsDraw(false);
    drawn.clear();
    list->grab();
    EXPECT_EQ(drawn.size(), 100u);
    EXPECT_EQ(list->DrawnItems().size(), listed.size());
}

TEST_F(VfxLists, ControlListRendersItsTemplateIntoEveryDrawnItem)
{
    auto *list = new FXLinearControlList(&window);
    list->setGeometry(20, 30, 340, 300); // not at the window's origin: items must not shift
    list->SetItemHeight(40);
    // Created without a parent; AddControlToItem places it in the template.
    auto *icon = new FXStandardIcon;
    icon->setGeometry(10, 8, 24, 24);
    list->AddControlToItem(icon);
    auto *check = new FXCheckBox(list); // put on the list itself: moves into the template
    check->AnimationEnabled = false;
    check->setGeometry(40, 5, 100, 30);
    // One shared template is restyled before each item is drawn, so each item shows its own state.
    list->OnBeforeDrawItem = [&](QWidget *, int i, const QRect &, QPainter &) {
        icon->SetSelectedIcon(i % 2 ? FXStandardIconType::Error : FXStandardIconType::Checkmark);
        check->SetChecked(i % 2);
    };
    // A large count; only the items meeting the client area are drawn.
    list->SetItemCount(100000);
    Show();
    // The checkbox moves into the container later, so the test waits for it.
    EXPECT_TRUE(WaitFor([&] { return check->parent() == list->Container(); }));
    // The container itself stays hidden; the icons in the grab come from item drawing.
    EXPECT_FALSE(list->Container()->isVisible());

    // Two per line, about seven lines: every drawn item shows its own icon colour.
    const QImage img = window.grab().toImage();
    // The 328-pixel client area fits two 150-pixel items per line, and the 288-pixel height holds
    // six full 48-pixel lines.
    ASSERT_GE(list->DrawnItems().size(), 10u);
    for (const TRectSet &s : list->DrawnItems()) {
        // Items cut at the bottom are skipped, since the sample point could be clipped.
        if (s.Rectangle.bottom() >= list->DrawRect().bottom())
            continue;
        // Odd items expect the Error colour and even ones the Checkmark colour; (22, 11) lies
        // inside the icon placed at (10, 8) with size 24.
        const QRgb want = ToQColor(s.Index % 2 ? 0xA499FF : 0x5FCB6C).rgb();
        // Item rectangles are in list coordinates, and the list sits at (20, 30) in the window.
        const QRgb got = img.pixel(list->mapTo(&window, s.Rectangle.topLeft() + QPoint(22, 11)));
        EXPECT_EQ(got & 0xFFFFFF, want & 0xFFFFFF) << "item " << s.Index;
    }

    QWidget plain;
    // A plain QWidget must be refused with this exception and left without a parent.
    try {
        list->AddControlToItem(&plain);
        ADD_FAILURE() << "a plain widget was accepted";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Only VFX Base control are accepted"));
    }
    EXPECT_EQ(plain.parent(), nullptr);
}

TEST_F(VfxLists, TheTemplateIsALayoutThatDocksItsControlsInsideEachItem)
{
    auto *list = new FXLinearControlList(&window);
    list->setGeometry(0, 0, 340, 300);
    // Full line makes each item as wide as the client area.
    list->SetFullLine(true);
    list->SetItemHeight(40);
    ASSERT_NE(qobject_cast<VFX::Layouts::FXLayout *>(list->Container()), nullptr);
    // A 6-pixel padding around the template's content.
    list->ItemPaddding()->SetAround(6);
    // A solid green layout docked to fill the item, less the template's padding.
    auto *fill = new VFX::Layouts::FXLayout;
    fill->CustomColors()->SetLightBackGround(0x00C000);
    fill->CustomColors()->SetEnabled(true);
    fill->UpdateTheme(false);
    // Client alignment makes the layout fill whatever the padding leaves.
    fill->SetAlign(FXAlign::Client);
    list->AddControlToItem(fill);
    list->SetItemCount(5);
    Show();
    list->SetItemSelected(1, true);
    const QImage img = list->grab().toImage();
    std::vector<QRgb> ring;
    for (int i : {0, 1, 2}) {
        const QRect r = list->GetItemDisplayRect(i);
        // The fill's geometry is relative to the template: inset by 6 on each side, so 12 less in
        // each dimension, for every item.
        EXPECT_EQ(fill->geometry(), QRect(6, 6, r.width() - 12, r.height() - 12)) << i;
        EXPECT_EQ(img.pixel(r.center()) & 0xFFFFFF, 0x00C000u) << i;
        // (2, 2) lies inside the padding, where the item's own background shows.
        ring.push_back(img.pixel(r.topLeft() + QPoint(2, 2)) & 0xFFFFFF);
    }
    // The padding shows each item's own colour: the selected one differs from the others.
    EXPECT_EQ(ring[0], ring[2]);
    EXPECT_NE(ring[0], ring[1]);
    EXPECT_NE(ring[0], 0x00C000u);
    // An unselected item shows the list's interior background.
    EXPECT_EQ(ring[0], ToQColor(list->DrawColors()->BackGroundInterior()).rgb() & 0xFFFFFF);
}

// --- scrolling --------------------------------------------------------------------------------

TEST_F(VfxLists, WheelNotchesAddUpWithinOneAnimation)
{
    FXLinearStringsList *list = Lines(200);
    Show();
    ASSERT_GT(list->VertScrollbar()->Max(), 0);
    ASSERT_TRUE(list->VertScrollbar()->isVisible());
    // Two notches sent before the first animation ends add up to one target.
    Wheel(list, -120);
    Wheel(list, -120);
    EXPECT_TRUE(list->Scrolling());
    ASSERT_TRUE(WaitFor([&] { return !list->Scrolling(); }, 30000));
    EXPECT_EQ(list->ScrollPositionY(), 150); // 2 notches x 3 lines x 25
    // Back up past the start: clamped to 0.
    Wheel(list, 120);
    Wheel(list, 120);
    Wheel(list, 120);
    ASSERT_TRUE(WaitFor([&] { return !list->Scrolling(); }, 30000));
    EXPECT_EQ(list->ScrollPositionY(), 0);
    // With Ctrl the list leaves the wheel alone; at a range end nothing starts.
    Wheel(list, -120, Qt::ControlModifier);
    Wheel(list, 120);
    EXPECT_FALSE(list->Scrolling());
    EXPECT_EQ(list->ScrollPositionY(), 0);
}

TEST_F(VfxLists, WheelScrollsSidewaysWithoutAVerticalRange)
{
    auto *list = new FXCustomLinearDrawList(&window);
    list->setGeometry(0, 0, 312, 412);
    list->SetOrientation(FXOrientation::Horizontal); // columns of three, side by side
    list->SetItemCount(100);
    Show();
    // Columns of three fit the 400-pixel client height (316 pixels), so only the horizontal range
    // exists.
    ASSERT_EQ(list->VertScrollbar()->Max(), 0);
    ASSERT_GT(list->HorzScrollbar()->Max(), 0);
    Wheel(list, -120);
    ASSERT_TRUE(WaitFor([&] { return !list->Scrolling(); }, 30000));
    // One notch is 3 lines of 25 pixels.
    EXPECT_EQ(list->ScrollPositionX(), 75);
    EXPECT_EQ(list->GetItemDisplayRect(0).left(), -75);
}

TEST_F(VfxLists, TheFocusLineShowsWhenTabReachesTheList)
{
    // Without a current item nothing else would tell a keyboard user where the focus is.
    FXLinearStringsList *list = Lines(3);
    auto *before = new FXButton(&window);
    before->setGeometry(320, 0, 60, 30);
    before->stackUnder(list);
    // Tab from the button leads into the list, so the focus arrives with the tab reason.
    QWidget::setTabOrder(before, list);
    Show();
    before->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(list->hasFocus());
    EXPECT_TRUE(list->FocusLineVisible());
    // A click gives the focus without the line.
    before->setFocus(Qt::OtherFocusReason);
    // A mouse click gives the focus with a different reason, and no focus line appears.
    Click(list, 1);
    ASSERT_TRUE(list->hasFocus());
    EXPECT_FALSE(list->FocusLineVisible());
}

TEST_F(VfxLists, CurrentItemIsBroughtIntoView)
{
    FXLinearStringsList *list = Lines(200);
    Show();
    // Item 50 is below the view; the list scrolls just far enough to bring its bottom to the
    // view's bottom.
    list->SetItemIndex(50);
    const QRect d = list->GetItemDisplayRect(50);
    EXPECT_EQ(d.bottom(), list->DrawRect().bottom());
    // Item 3 is above the view, so its top is aligned with the view's top.
    list->SetItemIndex(3);
    EXPECT_EQ(list->GetItemDisplayRect(3).top(), list->DrawRect().top());
}

TEST_F(VfxLists, ScrollRangeFollowsTheItems)
{
    FXLinearStringsList *list = Lines(200);
    Show();
    // 200 lines of 48 (the last without spacing) less the 412-pixel control, plus the extension.
    EXPECT_EQ(list->VertScrollbar()->Max(), 200 * 48 - 8 - 412 + 100);
    list->SetItems({QStringLiteral("one"), QStringLiteral("two")});
    // Two items fit, so there is no range and the scrollbar is hidden.
    EXPECT_EQ(list->VertScrollbar()->Max(), 0);
    EXPECT_FALSE(list->VertScrollbar()->isVisible());
}

// --- look -------------------------------------------------------------------------------------

// A window in the theme's background colour, as a toolkit form would be.
class ThemedWindow : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Fills with the theme's background so the screenshot shows the list on its form colour.
        p.fillRect(rect(), ToQColor(ThemeManager->SystemColor()->BackGround()));
    }
};

TEST_F(VfxLists, Screenshots)
{
    for (const char *look : {"light", "dark"}) {
        // Each pass switches the look and refreshes the theme before building its window.
        qputenv("VTR_DARK_MODE", look);
        ThemeManager->UpdateThemeInformation();
        // A new window each pass; it is destroyed with its list at the end of the pass, after the
        // screenshot.
        ThemedWindow w;
        w.resize(560, 420);
        auto *list = new FXLinearControlList(&w);
        list->setGeometry(10, 10, 540, 400);
        list->SetItemWidth(256);
        list->SetItemHeight(44);
        list->SetSpacingRow(4);
        list->SetJustifyContent(FXContentJustify::Stretch);
        list->MultiSelect = true;
        auto *icon = new FXStandardIcon;
        icon->setGeometry(10, 10, 24, 24);
        list->AddControlToItem(icon);
        auto *check = new FXCheckBox;
        check->AnimationEnabled = false;
        check->setGeometry(42, 7, 200, 30);
        list->AddControlToItem(check);
        // The callback captures the pass's icon and checkbox, which live until the window is
        // destroyed.
        list->OnBeforeDrawItem = [&](QWidget *, int i, const QRect &, QPainter &) {
            check->SetText(QStringLiteral("Track %1.flac").arg(i + 1, 2, 10, QLatin1Char('0')));
            check->SetChecked(i % 3 != 1);
            icon->SetSelectedIcon(i % 4 == 2 ? FXStandardIconType::Warning : FXStandardIconType::Checkmark);
        };
        list->SetItemCount(20);
        // A hidden item, so the screenshot shows the gap closing up.
        list->SetVisibility({5}, false, false);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        list->SetItemIndex(2);
        list->SetItemSelected(3, true);
        list->SetItemSelected(8, true);
        // Qt drops a move to where the pointer already is: come from elsewhere.
        QTest::mouseMove(list, QPoint(1, 1));
        QTest::mouseMove(list, list->GetItemDisplayRect(10).center());
        ASSERT_EQ(list->ItemIndexHover(), 10);
        // An empty path means the screenshot was not saved.
        const QString path = vtrtest::SaveScreenshot(&w, QStringLiteral("lists-%1").arg(look));
        EXPECT_FALSE(path.isEmpty());
    }
}

} // namespace
