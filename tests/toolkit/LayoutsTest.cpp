// The containers (scroll layout ranges, wheel animation and scrolling by moving pixels, panel,
// scroll box) and the icon view, through real windows on the offscreen platform.
#include "ToolkitTestSupport.h"

#include "VFX.Button.h"
#include "VFX.Colors.h"
#include "VFX.FormClasses.h"
#include "VFX.IconSelect.h"
#include "VFX.IconView.h"
#include "VFX.Layouts.h"
#include "VFX.Lists.h"
#include "VFX.ThemeManager.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

namespace {

class VfxLayouts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("VTR_DARK_MODE", "light");
        ThemeManager->UpdateThemeInformation();
        QApplication::setWheelScrollLines(3);
        window.resize(400, 400);
    }
    void Show()
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // One wheel event as the window system delivers it (spontaneous, as QTest sends keys): to
    // the widget under the pointer, which passes what it does not use on to its parents.
    static bool Wheel(QWidget *w, int amount, Qt::KeyboardModifiers mods = {}, bool sideways = false)
    {
        const QPointF at(5, 5);
        const QPoint angle = sideways ? QPoint(amount, 0) : QPoint(0, amount);
        QWheelEvent e(at, w->mapToGlobal(at), QPoint(), angle, Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&e);
        qApp->notify(w, &e);
        return e.isAccepted();
    }
    // A scroll layout 300 x 300 holding a button whose bottom is at Bottom and right at Right.
    FXScrollLayout *MakeScrollLayout(int Bottom, int Right = 100)
    {
        auto *layout = new FXScrollLayout(&window);
        layout->setGeometry(10, 10, 300, 300);
        content = new FXButton(layout);
        content->setGeometry(0, Bottom - 35, Right, 35);
        return layout;
    }
    QWidget window;
    FXButton *content = nullptr;
};

TEST(VfxScrollRange, TableOfChildren)
{
    using E = FXScrollChildExtent;
    struct Case
    {
        const char *name;
        std::vector<E> children;
        int position, visible, extend, expected;
    };
    const Case cases[] = {
        {"content 500 below a 300 view", {{true, false, 0, 500}}, 0, 300, 100, 300},
        {"content that fits", {{true, false, 0, 280}}, 0, 300, 100, 0},
        {"exactly the view", {{true, false, 0, 300}}, 0, 300, 100, 0},
        {"one pixel more", {{true, false, 0, 301}}, 0, 300, 100, 101},
        {"scrolled: offsets are relative to the view", {{true, false, -200, 500}}, 200, 300, 100, 300},
        {"end-aligned children add their size", {{true, false, 0, 350}, {false, true, 0, 120}}, 0, 300, 0, 170},
        {"end-aligned children alone do not scroll", {{true, false, 0, 250}, {false, true, 0, 120}}, 0, 300, 0, 0},
        {"right-anchored children do not count", {{false, false, 0, 900}}, 0, 300, 100, 0},
        {"content shrank under a scrolled view", {{true, false, -250, 300}}, 250, 300, 100, 0},
        {"no extension", {{true, false, 0, 450}}, 0, 300, 0, 150},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ComputeScrollRange(c.children, c.position, c.visible, c.extend), c.expected) << c.name;
}

TEST_F(VfxLayouts, ScrollRangesFollowTheChildren)
{
    FXScrollLayout *layout = MakeScrollLayout(500);
    Show();
    // 500 - 300 + 100.
    EXPECT_EQ(layout->RangeY(), 300);
    EXPECT_EQ(layout->RangeX(), 0);
    FXScrollViewScrollbar *v = layout->VertScrollbar();
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(v->geometry(), QRect(300 - 12, 0, 12, 300));
    EXPECT_FALSE(layout->HorzScrollbar()->isVisible());
    EXPECT_EQ(layout->VisibleClientRect(), QRect(0, 0, 288, 300));

    // A child reaching past the right edge: the horizontal bar shows and narrows the vertical
    // view by its height.
    auto *wide = new FXButton(layout);
    wide->setGeometry(0, 0, 450, 35);
    wide->show();
    // The vertical bar covers 12 pixels of the view's width.
    EXPECT_EQ(layout->RangeX(), 450 - (300 - 12) + 100);
    EXPECT_TRUE(layout->HorzScrollbar()->isVisible());
    EXPECT_EQ(layout->HorzScrollbar()->geometry(), QRect(0, 300 - 12, 300 - 12, 12));
    EXPECT_EQ(layout->RangeY(), 500 - (300 - 12) + 100);

    // Children that move, hide or go change the ranges at once.
    wide->hide();
    EXPECT_EQ(layout->RangeX(), 0);
    EXPECT_FALSE(layout->HorzScrollbar()->isVisible());
    EXPECT_EQ(layout->RangeY(), 300);
    content->move(0, 200);
    EXPECT_EQ(layout->RangeY(), 0);
    EXPECT_FALSE(v->isVisible());
    delete wide;
    content->move(0, 600);
    EXPECT_EQ(layout->RangeY(), 635 - 300 + 100);

    // Switches.
    layout->SetScrollExtendY(0);
    EXPECT_EQ(layout->RangeY(), 335);
    layout->SetEnableVertical(false);
    EXPECT_FALSE(v->isVisible());
    EXPECT_EQ(v->height(), 0);
    layout->SetEnableVertical(true);
    layout->SetShowScrollbars(false);
    EXPECT_FALSE(v->isVisible());
    EXPECT_EQ(layout->RangeY(), 335); // still scrolls by the wheel
}

TEST_F(VfxLayouts, AlignedChildrenScrollWithTheContentAndKeepClearOfTheScrollbar)
{
    auto *layout = new FXScrollLayout(&window);
    layout->setGeometry(0, 0, 300, 300);
    layout->SetScrollExtendY(0);
    QList<FXButton *> rows;
    for (int i = 0; i < 10; ++i) {
        auto *b = new FXButton(layout);
        b->resize(100, 50);
        b->SetAlign(FXAlign::Top);
        rows << b;
    }
    Show();
    EXPECT_EQ(layout->RangeY(), 10 * 50 - 300);
    EXPECT_EQ(rows[0]->geometry(), QRect(0, 0, 300 - 12, 50));
    EXPECT_EQ(rows[9]->geometry(), QRect(0, 450, 300 - 12, 50));
    layout->SetPositionY(120);
    EXPECT_EQ(rows[0]->y(), -120);
    EXPECT_EQ(rows[9]->y(), 450 - 120);
    EXPECT_EQ(layout->RangeY(), 200); // unchanged by scrolling
    // Ten rows become five: the view comes back to show the end of the shorter content.
    for (int i = 5; i < 10; ++i)
        delete rows[i];
    EXPECT_EQ(layout->RangeY(), 0);
    EXPECT_EQ(layout->PositionY(), 0);
    EXPECT_EQ(rows[0]->geometry(), QRect(0, 0, 300, 50));
    // KeepScrollAlignment keeps the room for the bar even while it is hidden.
    layout->SetKeepScrollAlignment(true);
    EXPECT_EQ(rows[0]->width(), 300 - 12);
}

TEST_F(VfxLayouts, OneWheelNotchAnimatesThePositionBySeventyFive)
{
    FXScrollLayout *layout = MakeScrollLayout(500);
    Show();
    const int top = content->y();
    // The wheel over a child reaches the layout.
    EXPECT_TRUE(Wheel(content, -120));
    // The animation hands its values to the UI thread: nothing has moved yet.
    EXPECT_TRUE(layout->Scrolling());
    EXPECT_EQ(layout->PositionY(), 0);
    ASSERT_TRUE(WaitFor([&] { return !layout->Scrolling(); }));
    EXPECT_EQ(layout->PositionY(), 75);
    EXPECT_EQ(content->y(), top - 75);

    // Notches within one run add up; the end is clamped to the range.
    for (int i = 0; i < 6; ++i)
        Wheel(layout, -120);
    ASSERT_TRUE(WaitFor([&] { return !layout->Scrolling(); }));
    EXPECT_EQ(layout->PositionY(), 300);
    EXPECT_EQ(content->y(), top - 300);
    Wheel(layout, 120);
    Wheel(layout, 120);
    ASSERT_TRUE(WaitFor([&] { return !layout->Scrolling(); }));
    EXPECT_EQ(layout->PositionY(), 150);

    // Dragging the scrollbar (a user change) stops the wheel animation where it is.
    Wheel(layout, 120);
    QTest::mouseClick(layout->VertScrollbar(), Qt::LeftButton, {}, QPoint(6, 295));
    EXPECT_FALSE(layout->Scrolling());

    // Ctrl+wheel is not for the layout: it goes on to the parent.
    const int before = layout->PositionY();
    EXPECT_FALSE(Wheel(layout, -120, Qt::ControlModifier));
    EXPECT_EQ(layout->PositionY(), before);
    EXPECT_FALSE(layout->Scrolling());
}

TEST_F(VfxLayouts, ShiftOrAVerticallyFullLayoutScrollsSideways)
{
    FXScrollLayout *layout = MakeScrollLayout(500, 700);
    layout->ScrollAnimation = false;
    Show();
    ASSERT_GT(layout->RangeX(), 0);
    Wheel(layout, -120, Qt::ShiftModifier);
    EXPECT_EQ(layout->PositionX(), 75);
    EXPECT_EQ(layout->PositionY(), 0);
    Wheel(layout, -120);
    EXPECT_EQ(layout->PositionY(), 75);
    // A layout with only horizontal content scrolls sideways without Shift.
    content->move(content->x(), 0);
    ASSERT_EQ(layout->RangeY(), 0);
    EXPECT_EQ(layout->PositionY(), 0);
    Wheel(layout, -120);
    EXPECT_EQ(layout->PositionX(), 150);
    // Nothing to scroll: the wheel goes on to the parent (an outer scrolling container).
    content->resize(100, 35);
    ASSERT_EQ(layout->RangeX(), 0);
    EXPECT_FALSE(Wheel(layout, -120));
}

TEST_F(VfxLayouts, AListWithNothingToScrollPassesTheWheelToTheLayoutAroundIt)
{
    // The settings' extension list inside its scrolling page: the wheel over a list whose
    // items all show scrolls the page instead of doing nothing.
    FXScrollLayout *layout = MakeScrollLayout(700);
    layout->ScrollAnimation = false;
    auto *list = new FXLinearStringsList(layout);
    list->setGeometry(0, 0, 280, 100);
    list->SetItems({QStringLiteral("mp3"), QStringLiteral("flac")});
    Show();
    ASSERT_EQ(list->VertScrollbar()->Max(), 0);
    ASSERT_EQ(list->HorzScrollbar()->Max(), 0);
    ASSERT_GT(layout->RangeY(), 0);
    Wheel(list, -120);
    EXPECT_EQ(layout->PositionY(), 75);
    // A list that scrolls keeps the wheel to itself.
    QStringList many;
    for (int i = 0; i < 50; ++i)
        many << QString::number(i);
    list->SetItems(many);
    ASSERT_GT(list->VertScrollbar()->Max(), 0);
    EXPECT_TRUE(Wheel(list, -120));
    EXPECT_EQ(layout->PositionY(), 75);
}

// Records what the layout paints.
class PaintSpy : public QObject
{
public:
    QRegion painted;
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent *>(e)->region();
            ++paints;
        }
        return false;
    }
};

TEST_F(VfxLayouts, ScrollingMovesTheVisiblePixelsAndRepaintsOnlyTheUncoveredStrip)
{
    FXScrollLayout *layout = MakeScrollLayout(900);
    layout->SetShowScrollbars(false);
    // Stripes drawn by children, so the picture can be compared after moving.
    for (int i = 0; i < 30; ++i) {
        auto *b = new FXButton(layout);
        b->setGeometry(0, i * 30, 250, 28);
        b->SetText(QString::number(i));
    }
    Show();
    QTest::qWait(50);
    const QImage before = window.grab().toImage();
    PaintSpy spy;
    layout->installEventFilter(&spy);
    layout->SetPositionY(40);
    QApplication::processEvents();
    QTest::qWait(20);
    layout->removeEventFilter(&spy);
    const QImage after = window.grab().toImage();
    // Only a strip of 40 pixels at the bottom had to be painted; the rest was moved.
    EXPECT_GT(spy.paints, 0);
    const QRect bounds = spy.painted.boundingRect();
    EXPECT_LE(bounds.height(), 40) << bounds.y() << " " << bounds.height();
    EXPECT_GE(bounds.top(), 300 - 40);
    // And the picture moved up by 40.
    const QPoint origin = layout->mapTo(&window, QPoint(0, 0));
    int differing = 0;
    for (int y = 0; y < 300 - 40; y += 7)
        for (int x = 0; x < 300; x += 5)
            differing += before.pixel(origin + QPoint(x, y + 40)) != after.pixel(origin + QPoint(x, y));
    EXPECT_EQ(differing, 0);
}

TEST_F(VfxLayouts, AHiddenLayoutMovesItsChildrenByHand)
{
    FXScrollLayout *layout = MakeScrollLayout(500);
    auto *filler = new FXButton(layout);
    filler->SetAlign(FXAlign::Client);
    layout->SetPositionY(100);
    EXPECT_FALSE(layout->isVisible());
    EXPECT_EQ(content->y(), 465 - 100);
    EXPECT_EQ(filler->y(), -100); // placed by alignment, with the content
    layout->SetPositionY(0);
    EXPECT_EQ(content->y(), 465);
    EXPECT_EQ(filler->y(), 0);
}

// A child that records the toolkit's messages reaching it.
class MessageSpy : public QWidget
{
public:
    using QWidget::QWidget;
    QList<int> seen;
    bool event(QEvent *e) override
    {
        if (e->type() >= QEvent::User)
            seen << int(e->type());
        return QWidget::event(e);
    }
};

TEST_F(VfxLayouts, PanelsPassToolkitMessagesOnAndDrawTheirAccentLine)
{
    auto *panel = new FXPanel(&window);
    panel->setGeometry(0, 0, 200, 100);
    auto *inner = new FXPanel(panel);
    auto *spy = new MessageSpy(inner);
    Show();
    for (int type : {1535, 1536, 1537, 2036, 2037}) {
        QEvent e{QEvent::Type(type)};
        QApplication::sendEvent(panel, &e);
    }
    EXPECT_EQ(spy->seen, QList<int>({1536, 1537, 2036}));
    // A form's broadcast reaches every widget itself: the panels do not pass it on again.
    spy->seen.clear();
    BroadcastToolkitMessage(&window, WM_WINDOW_RESIZED, &window);
    EXPECT_EQ(spy->seen, QList<int>({WM_WINDOW_RESIZED}));
    FXWindowMessage direct(WM_WINDOW_MOVED, &window);
    QApplication::sendEvent(panel, &direct);
    EXPECT_EQ(spy->seen, QList<int>({WM_WINDOW_RESIZED, WM_WINDOW_MOVED}));

    const QImage plain = panel->grab().toImage();
    EXPECT_EQ(FromQColor(plain.pixelColor(14, 50)), ThemeManager->SystemColor()->BackGround());
    panel->SetAccentLine(true);
    panel->SetAccentLineWidth(8);
    const QImage lined = panel->grab().toImage();
    EXPECT_EQ(FromQColor(lined.pixelColor(14, 50)), ThemeManager->AccentColor());
    EXPECT_EQ(FromQColor(lined.pixelColor(14, 5)), ThemeManager->SystemColor()->BackGround());
    EXPECT_EQ(FromQColor(lined.pixelColor(22, 50)), ThemeManager->SystemColor()->BackGround());
    panel->SetBackgroundColor(FXBackgroundColor::Content);
    EXPECT_EQ(FromQColor(panel->grab().toImage().pixelColor(100, 50)), ThemeManager->SystemColor()->BackGroundInterior());
}

TEST_F(VfxLayouts, LayoutsFillWithTheirColourAndTellItToTheirChildren)
{
    auto *layout = new VFX::Layouts::FXLayout(&window);
    layout->setGeometry(0, 0, 100, 100);
    Show();
    EXPECT_EQ(layout->size(), QSize(100, 100));
    EXPECT_EQ(layout->Background(), ThemeManager->SystemColor()->BackGround());
    EXPECT_EQ(FromQColor(layout->grab().toImage().pixelColor(50, 50)), layout->Background());
    layout->SetBackgroundColor(FXBackgroundColor::Content);
    EXPECT_EQ(layout->Background(), ThemeManager->SystemColor()->BackGroundInterior());
    auto *b = new FXButton(layout);
    EXPECT_EQ(b->GetParentBackgroundColor(0), layout->Background());
    layout->CustomColors()->SetEnabled(true);
    layout->CustomColors()->SetLightBackGround(0x123456);
    layout->UpdateTheme(false);
    EXPECT_EQ(FromQColor(layout->grab().toImage().pixelColor(99, 99)), FXColor(0x123456));
}

TEST_F(VfxLayouts, RoundedLayoutsShowTheirParentInTheCornersAndReportResizes)
{
    auto *outer = new VFX::Layouts::FXLayout(&window);
    outer->setGeometry(0, 0, 200, 200);
    outer->SetBackgroundColor(FXBackgroundColor::Content);
    auto *inner = new VFX::Layouts::FXLayout(outer);
    inner->setGeometry(20, 20, 100, 100);
    QList<QSize> sizes;
    inner->OnResize = [&](QWidget *s) { sizes << s->size(); };
    Show();
    const FXColor back = ThemeManager->SystemColor()->BackGround();
    const FXColor content = ThemeManager->SystemColor()->BackGroundInterior();
    ASSERT_NE(back, content);
    auto at = [&](int x, int y) { return FromQColor(window.grab().toImage().pixelColor(x, y)); };
    EXPECT_EQ(at(20, 20), back); // square by default
    inner->SetRoundness(24);
    EXPECT_EQ(at(20, 20), content);
    EXPECT_EQ(at(119, 119), content);
    EXPECT_EQ(at(70, 70), back);
    EXPECT_EQ(at(70, 20), back); // the edges stay straight
    // KeepSolid fills the corners too.
    inner->SetKeepSolid(true);
    EXPECT_EQ(at(20, 20), back);

    inner->resize(150, 60);
    EXPECT_EQ(sizes.value(sizes.size() - 1), QSize(150, 60));
    // An aligned layout reports the size its parent's alignment gave it.
    inner->SetAlign(FXAlign::Client);
    EXPECT_EQ(sizes.value(sizes.size() - 1), QSize(200, 200));
}

TEST_F(VfxLayouts, ScrollBoxPlaysTheWheelOutInTwentyPixelTicks)
{
    auto *box = new FXScrollBox(&window);
    box->setGeometry(0, 0, 200, 150);
    auto *child = new FXButton(box);
    child->setGeometry(0, 0, 150, 400);
    Show();
    EXPECT_EQ(box->VertScrollbar()->Max(), 400 - 150 + 100);
    EXPECT_FALSE(box->HorzScrollbar()->isVisible());
    QList<int> positions;
    box->OnScroll = [&](QWidget *) { positions << box->PositionY(); };
    Wheel(box, -120);
    Wheel(box, -120);
    const bool settled = WaitFor([&] { return !box->Scrolling(); });
    if (!settled)
        box->OnScroll = nullptr;
    ASSERT_TRUE(settled);
    // 2 x 25 = 50: two ticks of 20, then the remaining 10 at once.
    EXPECT_EQ(positions, QList<int>({20, 40, 50}));
    EXPECT_EQ(child->y(), -50);
    // At the start the pending offset is dropped.
    box->AnimateScroll = false;
    Wheel(box, 120);
    EXPECT_EQ(box->PositionY(), 25);
    Wheel(box, 120);
    Wheel(box, 120);
    EXPECT_EQ(box->PositionY(), 0);
    // Only the vertical bar shows: Shift passes to it.
    Wheel(box, -120, Qt::ShiftModifier);
    EXPECT_EQ(box->PositionY(), 25);
    // Ctrl is for neither axis.
    EXPECT_FALSE(Wheel(box, -120, Qt::ControlModifier));
    box->DestroyAll();
    EXPECT_EQ(box->findChildren<QWidget *>().size(), 2);
    EXPECT_EQ(box->VertScrollbar()->Max(), 0);
    EXPECT_EQ(box->PositionY(), 0);
    // positions goes before the box does.
    box->OnScroll = nullptr;
}

TEST(VfxIconView, IconRectangleTable)
{
    struct Case
    {
        QRect client;
        double scale;
        FXLayout h, v;
        QRect expected;
    };
    const Case cases[] = {
        {{0, 0, 60, 60}, 1.0, FXLayout::Center, FXLayout::Center, {0, 0, 60, 60}},
        {{0, 0, 100, 60}, 1.0, FXLayout::Center, FXLayout::Center, {20, 0, 60, 60}},
        {{0, 0, 100, 60}, 1.0, FXLayout::Ending, FXLayout::Center, {40, 0, 60, 60}},
        {{0, 0, 100, 60}, 1.0, FXLayout::Beginning, FXLayout::Ending, {0, 0, 60, 60}},
        {{0, 0, 60, 100}, 0.5, FXLayout::Center, FXLayout::Ending, {15, 70, 30, 30}},
        {{5, 5, 50, 50}, 0.5, FXLayout::Center, FXLayout::Center, {17, 17, 25, 25}},
        {{0, 0, 61, 61}, 0.5, FXLayout::Center, FXLayout::Center, {15, 15, 30, 30}}, // 30.5 to even
    };
    for (const Case &c : cases)
        EXPECT_EQ(IconViewRect(c.client, c.scale, c.h, c.v), c.expected) << c.scale;
}

TEST_F(VfxLayouts, IconViewDrawsItsGlyphInTheForegroundOrAccent)
{
    auto *view = new FXIconView(&window);
    view->setGeometry(0, 0, 60, 60);
    view->Image()->SetGlyphs(QString(QChar(0xEA3A))); // a filled circle
    Show();
    EXPECT_EQ(view->IconRect(), QRect(0, 0, 60, 60));
    const QColor fg = view->grab().toImage().pixelColor(30, 30);
    EXPECT_EQ(FromQColor(fg), ThemeManager->SystemColor()->ForeGround());
    view->SetUseAccentAsForeground(true);
    EXPECT_EQ(FromQColor(view->grab().toImage().pixelColor(30, 30)), ThemeManager->AccentColor());
    view->SetScale(0.5);
    view->SetLayoutHorizontal(FXLayout::Beginning);
    EXPECT_EQ(view->IconRect(), QRect(0, 15, 30, 30));
    view->setEnabled(false);
    EXPECT_EQ(view->DrawColors()->ForeGround(), FXColor(0x808080));
}

} // namespace
