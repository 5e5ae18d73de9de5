// The theme manager in a program without windows (a console run): it resolves colours and never
// needs a GUI application.
#include "VFX.ThemeManager.h"

#include <gtest/gtest.h>

TEST(VfxThemeCore, WorksWithoutAGuiApplication)
{
    qputenv("VTR_DARK_MODE", "dark");
    qputenv("VTR_ACCENT_COLOR", "#102030");
    EXPECT_TRUE(ThemeManager->DarkTheme());
    EXPECT_EQ(ThemeManager->SystemColor()->BackGround(), 0x202020u);
    EXPECT_EQ(ThemeManager->AccentColor(), ShiftColorLightness(0x302010, 50));
    EXPECT_EQ(ThemeManager->IconFont, QStringLiteral("Material Icons"));
    ThemeManager->UpdateSettings(); // no windows to notify
    EXPECT_EQ(ThemeManager->UpdateCount(), 1);
}
