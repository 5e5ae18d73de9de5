// Window placement: the work-area rules and a real window saved on one work area and restored on
// a smaller one.
#include "ManagerTestSupport.h"

#include "Platform.IniFile.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "support/QtPrinters.h"

using namespace updatetest;

namespace {

// Traced against the 1024 by 768 area: a window is moved back by its overhang, so x 900 with width
// 400 becomes 1024-400 = 624 and y 600 with height 300 becomes 768-300 = 468; a side longer than
// the area is cut to it and placed at its start, so height 1000 becomes 768 at y 0 while x 300
// stays.
TEST(PlacementRules, WindowsAreMovedAndShrunkIntoTheWorkArea)
{
    const QRect area(0, 0, 1024, 768);
    struct Case
    {
        QRect In, Out;
    };
    const Case cases[] = {
        {{100, 100, 400, 300}, {100, 100, 400, 300}},    // inside: unchanged
        {{-50, 20, 400, 300}, {0, 20, 400, 300}},        // left of it
        {{900, 600, 400, 300}, {624, 468, 400, 300}},    // beyond right and bottom
        {{1500, 900, 800, 600}, {224, 168, 800, 600}},   // wholly outside
        {{-10, -10, 2000, 1000}, {0, 0, 1024, 768}},     // larger: fits, title bar reachable
        {{300, 500, 500, 1000}, {300, 0, 500, 768}},
    };
    // The input's corner in the message names the failing case.
    for (const Case &c : cases)
        EXPECT_EQ(FitIntoWorkArea(c.In, area), c.Out) << c.In.x() << "," << c.In.y();
    // A work area that does not start at the origin (a panel on the left and on top).
    EXPECT_EQ(FitIntoWorkArea({0, 0, 200, 100}, {48, 32, 800, 600}), QRect(48, 32, 200, 100));
}

// The chosen area is the one sharing most of the window: at x 1800 a 600-wide window has 120 px on
// the first area and 480 on the second, at x 1500 it has 420 and 180. With no overlap at all the
// first area is used, and fitting into it moves x -3000 to 0.
TEST(PlacementRules, TheScreenHoldingMostOfTheWindowIsUsedElseThePrimary)
{
    const QList<QRect> areas = {{0, 0, 1920, 1050}, {1920, 0, 1280, 1024}};
    EXPECT_EQ(PlacementWorkArea({2000, 100, 600, 400}, areas), areas[1]);
    EXPECT_EQ(PlacementWorkArea({1800, 100, 600, 400}, areas), areas[1]) << "most of it on the right";
    EXPECT_EQ(PlacementWorkArea({1500, 100, 600, 400}, areas), areas[0]);
    // On a monitor that is gone: the primary.
    EXPECT_EQ(PlacementWorkArea({-3000, 100, 600, 400}, areas), areas[0]);
    EXPECT_EQ(FitIntoWorkArea({-3000, 100, 600, 400}, PlacementWorkArea({-3000, 100, 600, 400}, areas)),
              QRect(0, 100, 600, 400));
}

class PlacementTest : public ::testing::Test
{
protected:
    // A clean configuration folder and an identifier, which the manager needs before it can name
    // its files, as FilesNeedAnIdentifier shows.
    void SetUp() override
    {
        ResetManagerState();
        AppManagerClass()->SetAppIdentifier("placementtest");
    }
    // Clears the forced work areas so they do not carry into a later test.
    void TearDown() override { AppManagerClass()->SetWorkAreasForTesting({}); }
    // Reads the windows file anew on each call, so it reflects the latest save.
    TMemIniFile Ini() { return TMemIniFile(AppManagerClass()->WindowsFile()); }
};

TEST_F(PlacementTest, SavedOnALargeScreenRestoredOnASmallerOne)
{
    FXAppManagerClass *m = AppManagerClass();
    // Work areas are forced so the result does not depend on the machine's screens.
    m->SetWorkAreasForTesting({{0, 0, 1920, 1080}});
    {
        QWidget form;
        form.setObjectName("Form1");
        form.setGeometry(1500, 900, 400, 150);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // Saved while shown in the normal state, so State is 0 and the bounds are stored as set.
        m->SaveFormData(&form, true);
    }
    {
        TMemIniFile ini(m->WindowsFile());
        EXPECT_EQ(ini.ReadInteger("Form1", "State", -1), 0);
        EXPECT_EQ(ini.ReadInteger("Form1", "Left", -1), 1500);
        EXPECT_EQ(ini.ReadInteger("Form1", "Top", -1), 900);
        EXPECT_EQ(ini.ReadInteger("Form1", "Width", -1), 400);
        EXPECT_EQ(ini.ReadInteger("Form1", "Height", -1), 150);
    }

    // On the smaller area the saved bounds are fitted: x 1500 becomes 1024-400 = 624 and y 900
    // becomes 768-150 = 618, with the size kept because it fits.
    m->SetWorkAreasForTesting({{0, 0, 1024, 768}});
    QWidget form;
    form.setObjectName("Form1");
    form.setGeometry(10, 10, 300, 200);
    // Loaded before show, so the window first appears at the restored place.
    m->LoadFormData(&form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.geometry(), QRect(624, 618, 400, 150));
    EXPECT_EQ(form.windowState(), Qt::WindowNoState);

    // Another window's section does not touch this one; a form without a section keeps its place.
    QWidget other;
    other.setObjectName("Other");
    other.setGeometry(5, 6, 70, 80);
    m->LoadFormData(&other);
    EXPECT_EQ(other.geometry(), QRect(5, 6, 70, 80));
}

TEST_F(PlacementTest, MinimisedComesBackNormalMaximisedKeepsItsNormalBounds)
{
    FXAppManagerClass *m = AppManagerClass();
    m->SetWorkAreasForTesting({{0, 0, 1280, 1024}});
    {
        QWidget form;
        form.setObjectName("Form1");
        form.setGeometry(100, 120, 500, 400);
        // A minimised window is saved as State 1 with its normal bounds, and on loading it comes
        // back in the normal state at those bounds.
        form.showMinimized();
        m->SaveFormData(&form, true);
        EXPECT_EQ(Ini().ReadInteger("Form1", "State", -1), 1);
        EXPECT_EQ(Ini().ReadInteger("Form1", "Width", -1), 500);
    }
    {
        QWidget form;
        form.setObjectName("Form1");
        m->LoadFormData(&form);
        form.show();
        EXPECT_FALSE(form.windowState() & Qt::WindowMinimized);
        EXPECT_EQ(form.geometry(), QRect(100, 120, 500, 400));
    }
    {
        QWidget form;
        form.setObjectName("Form1");
        form.setGeometry(200, 150, 640, 480);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // Maximised after being exposed at 640 by 480, with a short wait for the state to apply;
        // the saved Left and Width must still be these normal bounds, with State 2 for maximised.
        form.showMaximized();
        QTest::qWait(20);
        m->SaveFormData(&form, true);
        EXPECT_EQ(Ini().ReadInteger("Form1", "State", -1), 2);
        EXPECT_EQ(Ini().ReadInteger("Form1", "Left", -1), 200);
        EXPECT_EQ(Ini().ReadInteger("Form1", "Width", -1), 640);
    }
    QWidget form;
    form.setObjectName("Form1");
    m->LoadFormData(&form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(form.normalGeometry(), QRect(200, 150, 640, 480))
        << "un-maximising returns to the saved bounds";
}

TEST_F(PlacementTest, FilesNeedAnIdentifier)
{
    // With an empty identifier both loading and saving throw Exception; the loading one's message
    // is checked exactly.
    AppManagerClass()->SetAppIdentifier("");
    QWidget form;
    try {
        AppManagerClass()->LoadFormData(&form);
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "ERROR: Application identifier has not been initialised.");
    }
    EXPECT_THROW(AppManagerClass()->SaveSettings(), Exception);
}

} // namespace
