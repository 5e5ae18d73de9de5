// Screenshots of an open popup menu with a submenu and check items, and of a hint bubble, in both
// looks, composed as the screen shows them: the window, then every open top-level popup over it.
#define QTEST_QPA_MOUSE_HANDLING
#include "ToolkitTestSupport.h"

#include "VFX.Button.h"
#include "VFX.Colors.h"
#include "VFX.Graphics.h"
#include "VFX.Hint.h"
#include "VFX.IconSelect.h"
#include "VFX.Layouts.h"
#include "VFX.PopupMenu.h"
#include "VFX.Slider.h"
#include "VFX.ThemeManager.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Builds the PNG path for a screenshot: the directory comes from VTR_SCREENSHOT_DIR, or from the
// binary directory's screenshots folder when that is unset or empty, so "popup-dark" becomes
// ".../screenshots/popup-dark.png".
QString ScreenshotPath(const QString &name)
{
    QString dir = qEnvironmentVariable("VTR_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = vtrtest::BinaryDir() + "/screenshots";
    // Creates the directory and any missing parents; the result is not checked, so a failure only
    // shows when the later save returns false.
    QDir().mkpath(dir);
    return dir + "/" + name + ".png";
}

// The area of Base and the popups, each drawn where it is on the screen.
QImage Compose(QWidget *Base, const QList<QWidget *> &Popups, const QRect &Area)
{
    // Pixels that neither Base nor a popup covers stay transparent.
    QImage out(Area.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    // Each widget is placed at its screen position minus Area's corner: with Area at (40,40), a
    // popup at (100,200) lands at (60,160).
    p.drawPixmap(Base->geometry().topLeft() - Area.topLeft(), Base->grab());
    // Popups are painted in list order over the window, so a later entry covers an earlier one;
    // null or hidden entries are skipped.
    for (QWidget *w : Popups)
        if (w && w->isVisible())
            p.drawPixmap(w->geometry().topLeft() - Area.topLeft(), w->grab());
    return out;
}

// A window as the programs' forms look: a themed layout with a few controls.
struct Form
{
    QWidget window;
    // The layout, panel and button are children of window and are deleted with it.
    VFX::Layouts::FXLayout *layout;
    FXButton *button;
    explicit Form(const QString &Caption)
    {
        window.setGeometry(40, 40, 600, 320);
        layout = new VFX::Layouts::FXLayout(&window);
        layout->SetAlign(FXAlign::Client);
        // The layout fills the whole window, and the panel and the hint test's slider sit inside
        // it.
        layout->setGeometry(window.rect());
        auto *panel = new FXPanel(layout);
        panel->setGeometry(20, 20, 560, 60);
        panel->SetAccentLine(true);
        panel->SetBackgroundColor(FXBackgroundColor::Content);
        button = new FXButton(panel);
        button->setGeometry(40, 12, 160, 35);
        button->SetText(Caption);
        // A dropdown button opens the menu assigned to its DropDown when clicked.
        button->SetButtonKind(FXButtonKind::Dropdown);
    }
};

// The parameter is the VTR_DARK_MODE value that selects the look, either "light" or "dark".
class VfxScreenshots : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        qputenv("VTR_DARK_MODE", GetParam());
        ThemeManager->SetDarkThemeMode(FXDarkSetting::Auto);
        ThemeManager->UpdateThemeInformation();
    }
    void TearDown() override
    {
        // Restores the light look so that tests run later in the same process do not inherit the
        // dark theme.
        qputenv("VTR_DARK_MODE", "light");
        ThemeManager->UpdateThemeInformation();
    }
};

TEST_P(VfxScreenshots, PopupMenuWithSubmenuAndCheckItems)
{
    Form form(QStringLiteral("Filter"));
    form.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form.window));
    form.window.activateWindow();
    // Without an active window Qt closes every popup, so the menu would not stay open for the
    // grab.
    QApplication::setActiveWindow(&form.window);

    FXPopupMenu menu;
    auto add = [](FXPopupComponent *level, const QString &text) {
        FXPopupItem *it = level->Items()->AddNew();
        it->SetText(text);
        return it;
    };
    FXPopupItem *sort = add(&menu, QStringLiteral("Sort by"));
    for (const char *t : {"Name", "Artist", "Date added"}) {
        FXPopupItem *r = add(sort, QString::fromLatin1(t));
        // These radio items are checked automatically; "Artist" starts checked.
        r->RadioItem = r->AutoCheck = true;
    }
    sort->Items()->Item(1)->Checked = true;
    add(&menu, QStringLiteral("-"));
    FXPopupItem *copies = add(&menu, QStringLiteral("Show planned copies"));
    copies->AutoCheck = copies->Checked = true;
    FXPopupItem *deletions = add(&menu, QStringLiteral("Show planned deletions"));
    deletions->AutoCheck = true;
    add(&menu, QStringLiteral("-"));
    FXPopupItem *all = add(&menu, QStringLiteral("Select all"));
    all->Shortcut = QStringLiteral("Ctrl+A");
    FXPopupItem *off = add(&menu, QStringLiteral("Clear the drive"));
    off->Enabled = false;

    form.button->DropDown = &menu;
    // The click lands inside the button's 160 by 35 area and opens the menu under it.
    QTest::mouseClick(form.button, Qt::LeftButton, {}, QPoint(20, 15));
    // Waits for the opening animation to end, which is when the height reaches NormalHeight.
    ASSERT_TRUE(WaitFor([&] { return menu.IsOpen() && menu.MenuRect().height() == menu.NormalHeight(); }));
    QWidget *w = menu.MenuWindow();
    // The pointer first moves to the body's corner, because the window system drops a move to
    // where the pointer already is.
    QTest::mouseMove(w, w->mapFromGlobal(menu.MenuRect().topLeft()));
    QTest::mouseMove(w, w->mapFromGlobal(menu.ItemScreenRect(0).center()));
    ASSERT_TRUE(WaitFor([&] { return sort->IsOpen() && sort->MenuRect().height() == sort->NormalHeight(); }));
    // Hover the checked radio item of the submenu.
    QWidget *sw = sort->MenuWindow();
    // Hovering the checked item makes the shot show the hover and the check mark together.
    QTest::mouseMove(sw, sw->mapFromGlobal(sort->ItemScreenRect(1).center()));

    // The menus lie inside the window, shadows included.
    const QRect area = form.window.geometry();
    // Compose crops to the window, so any part of a menu outside it would be missing from the
    // image.
    EXPECT_TRUE(area.contains(w->geometry()));
    EXPECT_TRUE(area.contains(sw->geometry()));
    // The submenu comes last so it is drawn over the root menu.
    const QImage shot = Compose(&form.window, {w, sw}, area);
    const QString path = ScreenshotPath(QStringLiteral("popup-%1").arg(GetParam()));
    ASSERT_TRUE(shot.save(path));
    std::printf("saved %s\n", qPrintable(path));
    menu.CloseMenu();
}

TEST_P(VfxScreenshots, HintBubble)
{
    Form form(QStringLiteral("Volume"));
    auto *slider = new FXSlider(form.layout);
    slider->setGeometry(40, 160, 300, 40);
    slider->SetPosition(42);
    form.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form.window));

    FXHintPopup hint;
    hint.Text = QStringLiteral("Volume 42 %");
    hint.CenterToPosition = true;
    // Auto-hide is off so the bubble is still shown when it is grabbed.
    hint.SetAutoHide(false);
    hint.SetFont(FontFromPoints(ThemeManager->FormFont, 11));
    // Where the slider shows its position: centred two thumb sizes above the thumb.
    hint.ShowAtPoint(slider->mapToGlobal(QPoint(slider->ThumbCenter(), slider->height() / 2 - 2 * slider->IconSize())));
    // Lets the bubble's window be shown and painted before the containment check and the grab.
    QApplication::processEvents();

    const QRect area = form.window.geometry();
    EXPECT_TRUE(area.contains(hint.Tooltip()->geometry()));
    const QImage shot = Compose(&form.window, {hint.Tooltip()}, area);
    const QString path = ScreenshotPath(QStringLiteral("hint-%1").arg(GetParam()));
    ASSERT_TRUE(shot.save(path));
    std::printf("saved %s\n", qPrintable(path));
}

// Runs every test once per look, saving light and dark files side by side.
INSTANTIATE_TEST_SUITE_P(Looks, VfxScreenshots, ::testing::Values("light", "dark"));

} // namespace
