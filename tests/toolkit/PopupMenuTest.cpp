// The popup menu through real events on the offscreen platform. Mouse events go through the
// window system layer (QTEST_QPA_MOUSE_HANDLING), so Qt routes them to the open popup as it does
// for a user.
#define QTEST_QPA_MOUSE_HANDLING
#include "ToolkitTestSupport.h"

#include "VFX.BlurMaterial.h"
#include "VFX.Button.h"
#include "VFX.PopupMenu.h"
#include "VFX.ThemeManager.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class VfxPopupMenu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("VTR_DARK_MODE", "light");
        ThemeManager->SetDarkThemeMode(FXDarkSetting::Auto);
        ThemeManager->UpdateThemeInformation();
        // The window the menus belong to: without an active window the application counts as
        // inactive and Qt closes every popup.
        form.resize(200, 150);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        form.activateWindow();
        QApplication::setActiveWindow(&form);
    }
    void TearDown() override
    {
        delete menu;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Items from a spec: "-" separator, "(r)" radio auto-check, "(c)" check auto-check,
    // "(d)" disabled.
    static FXPopupItem *Add(FXPopupComponent *level, QString text)
    {
        FXPopupItem *it = level->Items()->AddNew();
        auto flag = [&text](const char *f) {
            if (!text.startsWith(QLatin1String(f)))
                return false;
            text.remove(0, 3);
            return true;
        };
        it->RadioItem = it->AutoCheck = flag("(r)");
        if (flag("(c)"))
            it->AutoCheck = true;
        it->Enabled = !flag("(d)");
        it->SetText(text);
        return it;
    }
    void Build(const QStringList &texts)
    {
        menu = new FXPopupMenu;
        for (const QString &t : texts)
            Add(menu, t);
    }
    void Open(FXPopupComponent *level, QPoint at = QPoint(100, 100))
    {
        if (level == menu && !menu->IsOpen())
            menu->Popup(at.x(), at.y());
        ASSERT_TRUE(WaitFor([&] { return level->IsOpen() && level->MenuRect().height() == level->NormalHeight(); }));
    }
    // A real mouse move onto an item's row (from the body's corner first: the window system
    // drops a move to where the pointer already is).
    static void Hover(FXPopupComponent *level, int index)
    {
        QWidget *w = level->MenuWindow();
        QTest::mouseMove(w, w->mapFromGlobal(level->MenuRect().topLeft()));
        QTest::mouseMove(w, w->mapFromGlobal(level->ItemScreenRect(index).center()));
    }
    static void ClickItem(FXPopupComponent *level, int index)
    {
        Hover(level, index);
        QWidget *w = level->MenuWindow();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->mapFromGlobal(level->ItemScreenRect(index).center()));
    }
    // Keys go where the window system sends them: the newest open popup.
    static void Key(Qt::Key key)
    {
        QWidget *target = QApplication::activePopupWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key);
    }
    QList<bool> CheckedStates() const
    {
        QList<bool> out;
        for (int i = 0; i < menu->Items()->Count(); ++i)
            out << menu->Items()->Item(i)->Checked;
        return out;
    }
    QWidget form;
    FXPopupMenu *menu = nullptr;
};

TEST_F(VfxPopupMenu, RadioGroupsEndAtTheFirstOtherItem)
{
    struct Case
    {
        QStringList items;
        QList<bool> before;
        int click;
        QList<bool> after;
    };
    const Case cases[] = {
        // A separator splits the groups: "All" stays checked.
        {{"(r)All", "-", "(r)Tracks"}, {true, false, false}, 2, {true, false, true}},
        // Inside one group every other radio item is unchecked.
        {{"(r)A", "(r)B", "(r)C"}, {true, true, false}, 2, {false, false, true}},
        // A checked radio item stays checked.
        {{"(r)A", "(r)B"}, {false, true}, 1, {false, true}},
        // A check item toggles and leaves its neighbours alone.
        {{"(r)A", "(c)Shuffle", "(r)B"}, {true, true, true}, 1, {true, false, true}},
    };
    for (const Case &c : cases) {
        Build(c.items);
        for (int i = 0; i < c.before.size(); ++i)
            menu->Items()->Item(i)->Checked = c.before[i];
        int checks = 0;
        menu->Items()->Item(c.click)->OnCheck = [&](QObject *) { ++checks; };
        Open(menu);
        ClickItem(menu, c.click);
        EXPECT_EQ(CheckedStates(), c.after) << c.items.join(',').toStdString();
        EXPECT_EQ(checks, 1);
        // CloseOnCheck is off: the menu stays open for more choices.
        EXPECT_TRUE(menu->IsOpen());
        delete menu;
        menu = nullptr;
    }
}

TEST_F(VfxPopupMenu, ShortItemsGiveTheMinimumWidthAndLongOnesWiden)
{
    Build({"(r)All", "-", "(r)Tracks"});
    Open(menu);
    EXPECT_EQ(menu->MenuRect().width(), 215);
    EXPECT_EQ(menu->NormalHeight(), 5 + 35 + 1 + 35 + 5);
    menu->CloseMenu();
    Add(menu, "A rather long entry that needs more room than the minimum");
    Open(menu);
    EXPECT_GT(menu->MenuRect().width(), 215);
}

TEST_F(VfxPopupMenu, UpAndDownSkipSeparatorsAndDisabledItemsAndStopAtTheEnds)
{
    Build({"One", "-", "(d)Off", "Two", "-", "Three"});
    Open(menu);
    const int expected[] = {0, 3, 5, 5};
    for (int e : expected) {
        Key(Qt::Key_Down);
        EXPECT_EQ(menu->HoverIndex(), e);
    }
    const int back[] = {3, 0, 0};
    for (int e : back) {
        Key(Qt::Key_Up);
        EXPECT_EQ(menu->HoverIndex(), e);
    }
    int clicked = -1;
    menu->OnItemClick = [&](QObject *, FXPopupItem *, int i) { clicked = i; };
    Key(Qt::Key_Return);
    EXPECT_EQ(clicked, 0);
    EXPECT_FALSE(menu->IsOpen());
}

TEST_F(VfxPopupMenu, EscapeAndLeftCloseOnlyTheSubmenuLeftNeverTheRoot)
{
    Build({"Open", "More"});
    FXPopupItem *more = menu->Items()->Item(1);
    Add(more, "Inner one");
    Add(more, "Inner two");
    Open(menu);

    Key(Qt::Key_Left); // in the root: nothing
    EXPECT_TRUE(menu->IsOpen());

    for (Qt::Key closeKey : {Qt::Key_Escape, Qt::Key_Left}) {
        Key(Qt::Key_Down);
        Key(Qt::Key_Down);
        Key(Qt::Key_Right);
        ASSERT_TRUE(WaitFor([&] { return more->IsOpen(); }));
        EXPECT_EQ(QApplication::activePopupWidget(), more->MenuWindow());
        Key(closeKey);
        EXPECT_FALSE(more->IsOpen());
        EXPECT_TRUE(menu->IsOpen());
    }
    Key(Qt::Key_Escape);
    EXPECT_FALSE(menu->IsOpen());
}

TEST_F(VfxPopupMenu, HoverOpensTheSubmenuBesideItsRowAndAClickThereClosesEveryLevel)
{
    Build({"First", "More", "Last"});
    FXPopupItem *more = menu->Items()->Item(1);
    Add(more, "Inner");
    QStringList events;
    more->Items()->Item(0)->OnClick = [&](QObject *) { events << "item"; };
    menu->OnItemClick = [&](QObject *, FXPopupItem *item, int i) {
        events << QStringLiteral("menu %1 %2").arg(item->Text()).arg(i);
    };
    Open(menu);
    QWidget *w = menu->MenuWindow();
    Hover(menu, 1);
    ASSERT_TRUE(WaitFor([&] { return more->IsOpen(); }));
    EXPECT_EQ(more->MenuRect().topLeft(), QPoint(menu->MenuRect().right() + 1 - 10, menu->ItemScreenRect(1).top()));

    // Hovering another row of the root closes the submenu; coming back opens it again.
    QTest::mouseMove(w, w->mapFromGlobal(menu->ItemScreenRect(2).center()));
    EXPECT_FALSE(more->IsOpen());
    QTest::mouseMove(w, w->mapFromGlobal(menu->ItemScreenRect(1).center()));
    ASSERT_TRUE(WaitFor([&] { return more->IsOpen() && more->MenuRect().height() == more->NormalHeight(); }));

    ClickItem(more, 0);
    EXPECT_EQ(events, QStringList({"menu Inner 0", "item"}));
    EXPECT_FALSE(more->IsOpen());
    EXPECT_FALSE(menu->IsOpen());
}

TEST_F(VfxPopupMenu, APressOutsideClosesTheMenuAndClicksOnSeparatorsDoNothing)
{
    Build({"One", "-", "Two"});
    int clicks = 0;
    menu->OnItemClick = [&](QObject *, FXPopupItem *, int) { ++clicks; };
    Open(menu);
    QWidget *w = menu->MenuWindow();
    // The separator line lies between the two rows.
    const QPoint sep((menu->ItemScreenRect(0).center().x()), menu->ItemScreenRect(0).bottom() + 1);
    QTest::mouseMove(w, w->mapFromGlobal(sep));
    QTest::mouseClick(w, Qt::LeftButton, {}, w->mapFromGlobal(sep));
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(menu->HoverIndex(), -1);
    EXPECT_TRUE(menu->IsOpen());
    QTest::mouseClick(w, Qt::LeftButton, {}, w->mapFromGlobal(menu->MenuRect().bottomRight() + QPoint(40, 40)));
    EXPECT_FALSE(menu->IsOpen());
    EXPECT_EQ(clicks, 0);
}

TEST_F(VfxPopupMenu, NearTheBottomRightCornerItOpensUpAndLeftOfTheCursorAndGrowsUpward)
{
    const QRect desk = QGuiApplication::primaryScreen()->virtualGeometry();
    const QPoint cursor = desk.bottomRight() - QPoint(10, 10);
    QCursor::setPos(cursor);
    Build({"One", "Two", "Three", "Four"});
    // Record every placement of the body while the opening animation runs.
    QList<QRect> bodies;
    struct Spy : QObject
    {
        std::function<void()> fn;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Move || e->type() == QEvent::Resize)
                fn();
            return false;
        }
    } spy;
    menu->OnPopup = [&](QObject *) {};
    menu->PopupAtCursor();
    menu->MenuWindow()->installEventFilter(&spy);
    bodies << menu->MenuRect();
    spy.fn = [&] { bodies << menu->MenuRect(); };
    ASSERT_TRUE(WaitFor([&] { return menu->MenuRect().height() == menu->NormalHeight(); }));
    const QRect r = menu->MenuRect();
    EXPECT_EQ(r.right() + 1, QCursor::pos().x());
    EXPECT_EQ(r.bottom() + 1, QCursor::pos().y());
    EXPECT_EQ(QCursor::pos(), cursor);
    // Linear grows upward: the bottom edge stays at the cursor while the height only rises.
    for (int i = 0; i < bodies.size(); ++i) {
        EXPECT_EQ(bodies[i].bottom() + 1, cursor.y());
        if (i > 0) {
            EXPECT_GE(bodies[i].height(), bodies[i - 1].height());
        }
    }
    EXPECT_LT(bodies.first().height(), menu->NormalHeight());
}

TEST_F(VfxPopupMenu, OpeningAndClosingAThousandTimesLeavesNoWindowBehind)
{
    const int baseline = QApplication::topLevelWidgets().size();
    Build({"One", "More", "Three"});
    FXPopupItem *more = menu->Items()->Item(1);
    Add(more, "Inner");
    for (int i = 0; i < 1000; ++i) {
        menu->Popup(50, 50);
        if (i % 100 == 0) {
            // Now and then through a submenu too.
            Open(menu);
            Hover(menu, 1);
            ASSERT_TRUE(more->IsOpen());
        }
        menu->CloseMenu(i % 2 == 1);
        // As between two openings by a user: the window system's events arrive.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_FALSE(menu->IsOpen());
    EXPECT_FALSE(more->IsOpen());
    // The root's window was freed by the last FreeMem close; the submenu's stays built.
    EXPECT_EQ(QApplication::topLevelWidgets().size(), baseline + 1);
    delete menu;
    menu = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), baseline);
}

TEST_F(VfxPopupMenu, ADropdownButtonOpensItsMenuUnderItself)
{
    QWidget window;
    window.resize(300, 200);
    auto *b = new FXButton(&window);
    b->move(20, 30);
    b->SetButtonKind(FXButtonKind::Dropdown);
    Build({"Alpha", "Beta"});
    b->DropDown = menu;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(20, 10));
    ASSERT_TRUE(WaitFor([&] { return menu->IsOpen(); }));
    EXPECT_EQ(menu->MenuRect().topLeft(), b->mapToGlobal(QPoint(0, b->height() + 5)));
    QString picked;
    menu->Items()->Item(1)->OnClick = [&](QObject *s) { picked = static_cast<FXPopupItem *>(s)->Text(); };
    Open(menu, {}); // already open: waits for the animation's end
    ClickItem(menu, 1);
    EXPECT_EQ(picked, "Beta");
    EXPECT_FALSE(menu->IsOpen());
}

} // namespace
