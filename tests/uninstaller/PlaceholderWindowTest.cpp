// The engine driven through the window: Uninstall starts the 750 ms tick, the steps run one per
// tick, the result page shows, Close ends with the exit code.
#include "UninstallerTestSupport.h"

#include "support/Screenshot.h"
#include "support/TestSupport.h"

#include "InstallerShared.h"
#include "MainUnit.h"
#include "UninstallerWindow.h"
#include "VFX.Button.h"
#include "Vtr.Registry.h"

#include <QApplication>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The first visible button whose right edge lies in the window's right half is taken as the
// forward button.
FXButton *NextButton(QWidget *window)
{
    for (FXButton *b : window->findChildren<FXButton *>())
        if (b->isVisible() && b->geometry().right() > window->width() / 2)
            return b;
    return nullptr;
}

bool WaitForPage(TUninstallerPlaceholder &w, int page)
{
    return WaitUntil([&] {
        // WaitUntil only sleeps, so events are processed here; without this the window's tick
        // timer would never fire and the page would never change.
        QApplication::processEvents();
        return w.CurrentPage() == page;
    });
}

} // namespace

TEST(UninstallerWindow, UninstallThenClose)
{
    TSandbox box;
    box.Enter();
    const QString folder = box.Install(box.Root() + "/app", false);
    LoadAppInfo();
    // The run also deletes program data.
    RemoveProgramData = true;

    TUninstallerPlaceholder window;
    window.show();
    window.SetPage(1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    vtrtest::SaveScreenshot(&window, "tidara_placeholder_welcome");
    QTest::mouseClick(NextButton(&window), Qt::LeftButton);
    // The click switches to the progress page at once; the result page, 4, comes only after the
    // timed steps have run.
    EXPECT_EQ(window.CurrentPage(), 3);
    ASSERT_TRUE(WaitForPage(window, 4));
    vtrtest::SaveScreenshot(&window, "tidara_placeholder_success");
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_FALSE(RecordExists(false));
    EXPECT_TRUE(Succeeded);
    EXPECT_EQ(UninstallStep, 4);

    QTest::mouseClick(NextButton(&window), Qt::LeftButton);
    // Closing from the result page sets Closing, exit code 0 and hides the window.
    EXPECT_TRUE(Closing);
    EXPECT_EQ(ExitCode, 0);
    EXPECT_FALSE(window.isVisible());
}
