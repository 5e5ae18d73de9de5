// Colour arithmetic, colour sets and the theme manager.
#include "VFX.Button.h"
#include "VFX.Colors.h"
#include "VFX.IconFont.h"
#include "VFX.ThemeManager.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

namespace {

// Each case adds d to every 8-bit channel and clamps to 0..255. For 0xD47800 + 50 the top byte 212
// + 50 = 262 clamps to 0xFF, 0x78 + 50 = 0xAA and 0x00 + 50 = 0x32, giving 0xFFAA32. For 0x101010
// - 30 each channel would be -14 and stops at 0.
TEST(VfxColors, ShiftsEveryChannelAndClamps)
{
    const struct { FXColor in; int d; FXColor out; } cases[] = {
        {0xF3F3F3, 25, 0xFFFFFF}, {0xD47800, 50, 0xFFAA32}, {0x101010, -30, 0x000000},
        {0x202020, 10, 0x2A2A2A}, {0xD47800, -10, 0xCA6E00}};
    // The input prints in hex and the delta in decimal, so a failing case names itself.
    for (const auto &c : cases)
        EXPECT_EQ(ShiftColorLightness(c.in, c.d), c.out) << std::hex << c.in << " " << std::dec << c.d;
}

TEST(VfxColors, BlendBrightnessGreyAndContrast)
{
    // The weight runs 0..255 toward the second colour: 0 + 255 * 128 / 255 = 128 = 0x80 per
    // channel.
    EXPECT_EQ(BlendColors(0x000000, 0xFFFFFF, 128), 0x808080u);
    // Weight 0 returns the first colour unchanged and weight 255 the second, with no rounding loss
    // at either end.
    EXPECT_EQ(BlendColors(0x123456, 0xABCDEF, 0), 0x123456u);
    EXPECT_EQ(BlendColors(0x123456, 0xABCDEF, 255), 0xABCDEFu);
    // Falling channels truncate toward zero: 255 + trunc(-255 * 100 / 255) = 155.
    EXPECT_EQ(BlendColors(0xFFFFFF, 0x000000, 100), 0x9B9B9Bu);
    // For a grey the brightness equals its channel value, 0x96 = 150.
    EXPECT_EQ(ColorBrightness(0x969696), 150);
    // The background choice flips between 150 and 151: a grey of 150 gets the light 0xF3F3F3, and
    // one of 151 gets the dark 0x202020.
    EXPECT_EQ(ContrastBackground(0x969696), 0xF3F3F3u);
    EXPECT_EQ(ContrastBackground(0x979797), 0x202020u);
    // Pure blue becomes 0x55 = 85 = 255 / 3 on every channel, which matches an equal-weight
    // average of the three channels.
    EXPECT_EQ(GrayscaleColor(0x0000FF), 0x555555u);
    // A system colour is resolved by the shifting helpers, not by ColorBrightness.
    EXPECT_EQ(ShiftColorLightness(0x80000005, 0), 0xFFFFFFu);
}

TEST(VfxColors, TitleBarColorsFollowBrightness)
{
    // On the light background hover lightens by 15 and press darkens by 30, while the inactive
    // title text is the foreground moved by 30.
    const FXTitleBarColors light = ComputeTitleBarColors(0xF3F3F3, 0x1B1B1A);
    EXPECT_EQ(light.ButtonHoverBackground, ShiftColorLightness(0xF3F3F3, 15));
    EXPECT_EQ(light.ButtonPressedBackground, ShiftColorLightness(0xF3F3F3, -30));
    EXPECT_EQ(light.InactiveForeground, ShiftColorLightness(0x1B1B1A, 30));
    // On a dark background the signs swap: hover darkens by 15 and press lightens by 30.
    const FXTitleBarColors dark = ComputeTitleBarColors(0x202020, 0xFFFFFF);
    EXPECT_EQ(dark.ButtonHoverBackground, ShiftColorLightness(0x202020, -15));
    EXPECT_EQ(dark.ButtonPressedBackground, ShiftColorLightness(0x202020, 30));
}

TEST(VfxColorSets, DefaultsAndStateLookups)
{
    // The constructor flag picks one of two default palettes: false gives 0xF3F3F3 and 0x202020,
    // true gives 0xFBFBFB and 0x2B2B2B.
    FXColorSets ordinary(false), focus(true);
    EXPECT_EQ(ordinary.LightBackGround(), 0xF3F3F3u);
    EXPECT_EQ(ordinary.DarkBackGround(), 0x202020u);
    EXPECT_EQ(focus.LightBackGround(), 0xFBFBFBu);
    EXPECT_EQ(focus.DarkBackGround(), 0x2B2B2Bu);
    FXColorStateSets states;
    EXPECT_EQ(states.GetColor(false, false, FXControlState::Hover), 0x9F9F9Fu);
    EXPECT_EQ(states.GetColor(true, true, FXControlState::Press), 0xCECECEu);
    // A state value outside the named states yields 0, not a fallback colour.
    EXPECT_EQ(states.GetColor(true, false, FXControlState(7)), 0u);
    FXSingleColorStateSets single;
    EXPECT_EQ(single.GetColor(true, FXControlState::None), 0xA29F9Du);
    // The single set is built from one side of the state sets, picked by the flag; here false.
    FXSingleColorStateSet loaded(single, false);
    EXPECT_EQ(loaded.GetColor(FXControlState::Press), 0x757575u);
    // State 3 has no entry in a single set and reads as 0.
    EXPECT_EQ(loaded.GetColor(FXControlState(3)), 0u);
    FXCompleteColorSets complete;
    // The flag selects the dark side of the complete sets: background 0x202020, foreground
    // 0xFFFFFF, interior 0x2B2B2B.
    FXCompleteColorSet dark(complete, true);
    EXPECT_EQ(dark.BackGround(), 0x202020u);
    EXPECT_EQ(dark.ForeGround(), 0xFFFFFFu);
    EXPECT_EQ(dark.BackGroundInterior(), 0x2B2B2Bu);
}

TEST(VfxColorSets, AssignCopiesByNameAndKeepsType)
{
    FXCompleteColorSet from;
    from.SetAccent(0x112233);
    from.SetBackGround(0x445566);
    from.SetForeGround(0x778899);
    from.SetBackGroundInterior(0xAABBCC);
    FXColorSet to;
    // Assign copies the properties the target also has. The target stays a plain FXColorSet, so it
    // gains no interior colour, and GetThemeColor then reports 0 for that kind on the target but
    // the real value on the source.
    to.Assign(from);
    EXPECT_EQ(to.Accent(), 0x112233u);
    EXPECT_EQ(to.BackGround(), 0x445566u);
    EXPECT_EQ(to.ForeGround(), 0x778899u);
    EXPECT_EQ(qobject_cast<FXCompleteColorSet *>(&to), nullptr);
    EXPECT_EQ(GetThemeColor(to, FXColorKind::BackgroundInterior), 0u);
    EXPECT_EQ(GetThemeColor(from, FXColorKind::BackgroundInterior), 0xAABBCCu);
}

// An owner that counts theme updates.
class CountingOwner : public QObject, public IFXComponent
{
public:
    // The dark flag is ignored; only the number of calls matters to these tests.
    void UpdateTheme(bool) override { ++Updates; }
    // Setting Reading to true lets a test check that colour sets stay quiet while their owner is
    // loading.
    bool IsReading() const override { return Reading; }
    int Updates = 0;
    bool Reading = false;
};

TEST(VfxColorSets, SettersAndEnabledNotifyTheOwnerAccentDoesNot)
{
    CountingOwner owner;
    FXColorSets sets(&owner, false);
    // Changing only the accent leaves the owner alone.
    sets.SetAccent(0x123456);
    EXPECT_EQ(owner.Updates, 0);
    // A background setter tells the owner once.
    sets.SetLightBackGround(0x010203);
    EXPECT_EQ(owner.Updates, 1);
    // Switching Enabled notifies, but setting it to the value it already holds does not.
    sets.SetEnabled(true);
    EXPECT_EQ(owner.Updates, 2);
    sets.SetEnabled(true); // unchanged
    EXPECT_EQ(owner.Updates, 2);
    // While the owner reports reading, setters change the colour without calling UpdateTheme.
    owner.Reading = true;
    sets.SetDarkForeGround(0x111111);
    EXPECT_EQ(owner.Updates, 2);
    // Draw colour sets (no "Sets" suffix) never notify.
    FXColorSet draw(&owner);
    draw.SetBackGround(1);
    draw.SetEnabled(!draw.Enabled());
    owner.Reading = false;
    EXPECT_EQ(owner.Updates, 2);
}

// --- theme manager ------------------------------------------------------------------------------

class VfxTheme : public ::testing::Test
{
protected:
    // ThemeManager is one shared object, so each test starts from a light desktop, no accent
    // override, automatic dark mode and automatic accent. Auto is set before the reread so that
    // UpdateThemeInformation applies the desktop value rather than a forced one.
    void SetUp() override
    {
        qputenv("VTR_DARK_MODE", "light");
        qunsetenv("VTR_ACCENT_COLOR");
        ThemeManager->SetDarkThemeMode(FXDarkSetting::Auto);
        ThemeManager->UpdateThemeInformation();
        ThemeManager->SetAutoAccentColor(true);
    }
    // Restoring the same state afterwards keeps a dark or forced look from leaking into later
    // tests.
    void TearDown() override { SetUp(); }
};

TEST_F(VfxTheme, LookFollowsTheDesktopSetting)
{
    // VTR_DARK_MODE stands for the desktop setting: "0" and "light" give the light look, "1" and
    // "dark" the dark one.
    const struct { const char *env; bool dark; } cases[] = {{"0", false}, {"1", true}, {"dark", true}, {"light", false}};
    for (const auto &c : cases) {
        qputenv("VTR_DARK_MODE", c.env);
        ThemeManager->UpdateThemeInformation();
        EXPECT_EQ(ThemeManager->DarkTheme(), c.dark) << c.env;
        EXPECT_EQ(ThemeManager->SystemColor()->BackGround(), c.dark ? 0x202020u : 0xF3F3F3u) << c.env;
        // The primary colour is black in the dark look and white in the light one.
        EXPECT_EQ(ThemeManager->GetThemePrimaryColor(), c.dark ? 0u : 0xFFFFFFu);
    }
}

TEST_F(VfxTheme, AccentIsLightenedAndWritingItStopsFollowingTheDesktop)
{
    // "#0078D4" is read as red 00, green 78, blue D4 and stored as 0xD47800, blue in the high
    // byte. It is then lightened by 50 per channel, as traced in the first test.
    qputenv("VTR_ACCENT_COLOR", "#0078D4");
    ThemeManager->UpdateSettings();
    EXPECT_EQ(ThemeManager->AccentColor(), 0xFFAA32u); // 0xD47800 + 50, blue clamped
    EXPECT_EQ(ThemeManager->SystemColor()->Accent(), 0xFFAA32u);
    // The accent's hover state lightens the already lightened accent by a further 25.
    EXPECT_EQ(ThemeManager->SystemAccentInteractStates()->Hover(), ShiftColorLightness(0xFFAA32, 25));
    qunsetenv("VTR_ACCENT_COLOR");
    ThemeManager->UpdateSettings();
    // With no override the accent comes from 0xD77800 + 50, which also clamps to 0xFFAA32.
    EXPECT_EQ(ThemeManager->AccentColor(), ShiftColorLightness(0xD77800, 50));
    // An explicit accent turns automatic accent off, so the override read by the next
    // UpdateSettings is ignored and the accent stays exactly 0x00FF00, not lightened.
    ThemeManager->SetAccentColor(0x00FF00);
    EXPECT_FALSE(ThemeManager->AutoAccentColor());
    qputenv("VTR_ACCENT_COLOR", "#FF0000");
    ThemeManager->UpdateSettings();
    EXPECT_EQ(ThemeManager->AccentColor(), 0x00FF00u);
}

TEST_F(VfxTheme, ForcedLookIgnoresTheMonitorUntilAutoAndTheNextTick)
{
    // ForceDark takes effect at once, without waiting for the monitor.
    ThemeManager->SetDarkThemeMode(FXDarkSetting::ForceDark);
    EXPECT_TRUE(ThemeManager->DarkTheme());
    // The wait assumes the monitor ticks at least once within 250 ms; the forced mode must outlast
    // that tick even though the desktop says light.
    QTest::qWait(250); // monitor ticks; the desktop says light
    EXPECT_TRUE(ThemeManager->DarkTheme());
    ThemeManager->SetDarkThemeMode(FXDarkSetting::Auto);
    // Going back to Auto does not reread the desktop itself; only the next monitor tick brings
    // back the light look.
    EXPECT_TRUE(ThemeManager->DarkTheme()); // unchanged until the next tick
    QTest::qWait(250);
    EXPECT_FALSE(ThemeManager->DarkTheme());
}

TEST_F(VfxTheme, MeasuredUpdatesCoalesceWithinASecond)
{
    // This direct update starts the one-second window that MeasuredUpdateSettings measures
    // against.
    ThemeManager->UpdateSettings();
    const int before = ThemeManager->UpdateCount();
    // Both calls fall inside that second and are dropped.
    ThemeManager->MeasuredUpdateSettings();
    ThemeManager->MeasuredUpdateSettings();
    EXPECT_EQ(ThemeManager->UpdateCount(), before);
    QTest::qWait(1050);
    // After 1050 ms the first call runs and starts a new window, so the second is dropped: one
    // update in all.
    ThemeManager->MeasuredUpdateSettings();
    ThemeManager->MeasuredUpdateSettings();
    EXPECT_EQ(ThemeManager->UpdateCount(), before + 1);
}

TEST_F(VfxTheme, TwoColourisationChangesWithinASecondUpdateOnce)
{
    // The wait lets any window opened by an earlier update run out, so the first notification is
    // counted.
    QTest::qWait(1010);
    const int before = ThemeManager->UpdateCount();
    int refreshes = 0;
    // ThemeManager dereferences to the manager object; &* gives the sender pointer that connect
    // needs.
    auto c = QObject::connect(&*ThemeManager, &FXThemeManager::ColorizationChanged, [&] { ++refreshes; });
    ThemeManager->NotifyColorizationChanged();
    ThemeManager->NotifyColorizationChanged();
    // The lambda captures a local by reference, and the manager outlives the test, so the
    // connection must end here.
    QObject::disconnect(c);
    EXPECT_EQ(ThemeManager->UpdateCount(), before + 1);
    EXPECT_EQ(refreshes, 2); // each window still refreshes itself
}

TEST_F(VfxTheme, ChangePushReachesControlsInsidePlainWindows)
{
    QWidget window;
    auto *holder = new QWidget(&window);
    auto *button = new FXButton(holder);
    // An accent button's text uses the look's background colour, so it shows which look has
    // reached the button.
    button->SetButtonKind(FXButtonKind::Accent);
    window.show();
    EXPECT_EQ(button->StateColors().Foreground[0], 0xF3F3F3u);
    qputenv("VTR_DARK_MODE", "1");
    // The rereading alone reaches a button nested two plain widgets deep, with no toolkit window
    // in between.
    ThemeManager->UpdateThemeInformation();
    EXPECT_EQ(button->StateColors().Foreground[0], 0x202020u);
}

// The icon font's package installs it as TTF, WOFF and WOFF2; the process's font list offers only
// the TTF, which needs no decompressing before the first icon.
TEST(VfxIconFont, ReadFromItsTtfFile)
{
    // The test only applies where the package has put the TTF at this path.
    const QString ttf = QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
    if (!QFileInfo::exists(ttf))
        GTEST_SKIP() << "the icon font package is not installed";
    // Resolving the family first makes the process register the icon font before fontconfig is
    // asked.
    ASSERT_FALSE(IconFontFamily().isEmpty());
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>("Material Icons"));
    FcObjectSet *objects = FcObjectSetBuild(FC_FILE, nullptr);
    // The query lists every file that fontconfig offers for the family, with only the file name in
    // each pattern.
    FcFontSet *set = FcFontList(nullptr, pattern, objects);
    QStringList files;
    // FcFontList may return null, so the loop checks the set before reading nfont.
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8 *file = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
            files << QString::fromUtf8(reinterpret_cast<const char *>(file));
    }
    // Each fontconfig object made above is released; the set only when it was returned.
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    // Exactly one file must match: the TTF, not the WOFF or WOFF2 variants.
    EXPECT_EQ(files, QStringList{ttf});
}

TEST(VfxIconFont, EveryCodePointTheProgramsUseIsMapped)
{
    // Code points named by the windows and controls of both programs.
    const char32_t used[] = {0xE001, 0xE003, 0xE005, 0xE101, 0xE107, 0xE10A, 0xE118, 0xE16F, 0xE70D,
                             0xE711, 0xE73B, 0xE73C, 0xE73E, 0xE76C, 0xE77F, 0xE7A7, 0xE8B3, 0xE8C6,
                             0xE895, 0xE8C8, 0xE915, 0xEA39, 0xEA3A, 0xECC8, 0xECC9, 0xECE4, 0xF259, 0xF2A8};
    QFont font(IconFontFamily());
    const QFontMetrics fm(font);
    for (char32_t c : used) {
        // MapIconCodePoint turns a code point used by the programs into one in the icon font, and
        // 0 means no mapping.
        const char32_t m = MapIconCodePoint(c);
        ASSERT_NE(m, 0u) << std::hex << unsigned(c);
        // inFontUcs4 confirms that the loaded family really has a glyph at the mapped point.
        EXPECT_TRUE(fm.inFontUcs4(m)) << std::hex << unsigned(c) << " -> " << unsigned(m) << " is not in " << IconFontFamily().toStdString();
    }
    // 0xE000 is not in the table, so it maps to 0.
    EXPECT_EQ(MapIconCodePoint(0xE000), 0u);
    // MapIconText drops glyphs without a mapping and keeps ordinary text, leaving "a".
    EXPECT_EQ(MapIconText(QStringLiteral("a") + IconGlyph(0xE000)), QStringLiteral("a"));
}

} // namespace
