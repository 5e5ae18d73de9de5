/*
 * Tests path-macro expansion: %NAME% environment tokens, shell:Name folder tokens, user shell
 * folders and file-name sanitising. The fixture moves HOME, the XDG folders, TMPDIR and the
 * registry store into a temporary folder through ScopedEnv members, and these are restored when
 * the fixture ends. The shell: names are resolved from values written to the registry store,
 * machine key first, otherwise from the XDG user folders.
 */
#include "ServicesTestSupport.h"
#include "Vtr.Registry.h"
#include "Vtr.Windows.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The registry paths use both the full root name and the HKCU and HKLM abbreviations, so both
// spellings are exercised.
const char *const kUserShellFolders =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
const char *const kUserShellFoldersExpanded =
    "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char *const kMachineShellFolders =
    "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// A home, XDG folders and registry store of our own, so nothing depends on the machine.
class PathMacros : public ::testing::Test
{
protected:
    // Members are built in declaration order, and FDir is declared before the ScopedEnv members,
    // so its path exists when they use it.
    PathMacros()
        : FHome("HOME", FDir.path().toUtf8() + "/home"),
          FConfig("XDG_CONFIG_HOME", FDir.path().toUtf8() + "/home/cfg"),
          FData("XDG_DATA_HOME", FDir.path().toUtf8() + "/home/data"),
          FTmp("TMPDIR", FDir.path().toUtf8() + "/tmp"),
          FRegistry("VTR_REGISTRY_DIR", FDir.path().toUtf8() + "/registry")
    {
    }
    QString Home() const { return FDir.path() + "/home"; }

    QTemporaryDir FDir;
    ScopedEnv FHome, FConfig, FData, FTmp, FRegistry;
};

TEST_F(PathMacros, EnvironmentNames)
{
    ScopedEnv a("VTR_TEST_A", "alpha"), b("VTR_TEST_B", "beta"), e("VTR_TEST_EMPTY", "");
    // The third argument unsets the variable instead of setting it.
    ScopedEnv gone("VTR_TEST_UNSET", "", true);
    // TEMP, TMP, APPDATA, LOCALAPPDATA, USERPROFILE and SYSTEMROOT are mapped to the fixture's
    // folders; unset or empty variables, "%%" and a lone '%' are left as text.
    const struct
    {
        QString In, Out;
    } cases[] = {
        {"%TEMP%/uninstaller_temp", FDir.path() + "/tmp/uninstaller_temp"},
        {"%tmp%", FDir.path() + "/tmp"},
        {"%APPDATA%/Vantor Software/Rovatune/", Home() + "/cfg/Vantor Software/Rovatune/"},
        {"%localappdata%/x", Home() + "/data/x"},
        {"%UserProfile%", Home()},
        {"%SYSTEMROOT%", "/"},
        {"%VTR_TEST_UNSET%/x", "%VTR_TEST_UNSET%/x"},
        {"%VTR_TEST_EMPTY%/x", "%VTR_TEST_EMPTY%/x"},
        {"%VTR_TEST_A%%VTR_TEST_B%", "alphabeta"},
        {"%VTR_TEST_A%-%VTR_TEST_B%", "alpha-beta"},
        // Every occurrence of a token is replaced, ignoring case.
        {"%VTR_TEST_A%/%vtr_test_a%", "alpha/alpha"},
        {"100%% %VTR_TEST_A%", "100%% alpha"},
        {"50% off", "50% off"},
        {"no macros", "no macros"},
        {"", ""},
        // Names other than the mapped ones are looked up as written.
        {"%vtr_test_b%", "%vtr_test_b%"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExpandEnvironmentNames(c.In), c.Out) << c.In.toStdString();
}

TEST_F(PathMacros, AppDataFolders)
{
    EXPECT_EQ(GetAppDataFolder(), Home() + "/cfg/");
    EXPECT_EQ(GetAppPackagesFolder(), Home() + "/cfg/Packages/");
    // Without XDG_CONFIG_HOME the folder falls back to ~/.config with a trailing slash.
    ScopedEnv unset("XDG_CONFIG_HOME", "", true);
    EXPECT_EQ(GetAppDataFolder(), Home() + "/.config/");
}

TEST_F(PathMacros, ShellNamesUseTheRegistryStoreMachineFirst)
{
    TWinRegistry reg;
    ASSERT_TRUE(reg.WriteValue(kUserShellFoldersExpanded, "Start Menu", "/user/start"));
    ASSERT_TRUE(reg.WriteValue(kUserShellFoldersExpanded, "Fonts", "%USERPROFILE%/.fonts"));
    ASSERT_TRUE(reg.WriteValue(kUserShellFoldersExpanded, "Desktop", "/user/desktop"));
    // The machine Desktop value wins over the user one.
    ASSERT_TRUE(reg.WriteValue(kMachineShellFolders, "Desktop", "/machine/desktop"));
    const struct
    {
        // Only a lower-case "shell:" prefix is expanded, the folder name ignores case, and unknown
        // names are left unchanged.
        QString In, Out;
    } cases[] = {
        {"shell:Start Menu/Programs/", "/user/start/Programs/"},
        {"shell:start menu", "/user/start"},
        {"shell:START MENU and shell:Start Menu", "/user/start and /user/start"},
        {"Shell:Start Menu", "Shell:Start Menu"},
        {"shell:Desktop", "/machine/desktop"},
        {"shell:NoSuchFolder/x", "shell:NoSuchFolder/x"},
        // shell: names first, then environment names, also inside the stored value.
        {"shell:Fonts", Home() + "/.fonts"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExpandPathMacros(c.In), c.Out) << c.In.toStdString();
    // ExpandShellFolderNames stops after the shell: step, so the stored %USERPROFILE% stays
    // unexpanded.
    EXPECT_EQ(ExpandShellFolderNames("shell:Fonts"), "%USERPROFILE%/.fonts");
}

TEST_F(PathMacros, ShellNamesFallBackToLinuxFolders)
{
    // In user-dirs.dirs, $HOME is expanded, absolute paths are taken as they are, and the relative
    // Videos entry is dropped in favour of the default.
    vtrtest::WriteFile(Home() + "/cfg/user-dirs.dirs",
                       "# written by xdg-user-dirs-update\n"
                       "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                       "XDG_MUSIC_DIR=\"/srv/music\"\n"
                       "XDG_VIDEOS_DIR=\"relative/ignored\"\n");
    const struct
    {
        QString In, Out;
    } cases[] = {
        {"shell:Desktop", Home() + "/Schreibtisch"},
        {"shell:My Music", "/srv/music"},
        {"shell:My Video", Home() + "/Videos"},
        {"shell:Personal", Home() + "/Documents"},
        {"shell:{374DE290-123F-4565-9164-39C4925E467B}", Home() + "/Downloads"},
        {"shell:Start Menu", Home() + "/data/applications"},
        {"shell:Programs", Home() + "/data/applications"},
        {"shell:Startup", Home() + "/cfg/autostart"},
        {"shell:AppData", Home() + "/cfg"},
        {"shell:Local AppData", Home() + "/data"},
        {"shell:NetHood", "shell:NetHood"},
    };
    // NetHood has no Linux folder, so its token stays as written.
    for (const auto &c : cases)
        EXPECT_EQ(ExpandPathMacros(c.In), c.Out) << c.In.toStdString();
}

TEST_F(PathMacros, UserShellFolders)
{
    TWinRegistry reg;
    // These go under User Shell Folders, and their %USERPROFILE% is expanded when read.
    ASSERT_TRUE(reg.WriteValue(kUserShellFolders, "My Music", "%USERPROFILE%/Tunes"));
    ASSERT_TRUE(reg.WriteValue(kUserShellFolders, "Recent", "%USERPROFILE%/.recent"));
    const struct
    {
        TUserFolder Kind;
        QString Out;
    } cases[] = {
        {TUserFolder::Profile, Home()},
        {TUserFolder::Music, Home() + "/Tunes"},        // from the store, expanded
        {TUserFolder::Recent, Home() + "/.recent"},     // no Linux folder, but stored
        {TUserFolder::Desktop, Home() + "/Desktop"},    // XDG default
        {TUserFolder::Documents, Home() + "/Documents"},
        {TUserFolder::Pictures, Home() + "/Pictures"},
        {TUserFolder::Videos, Home() + "/Videos"},
        {TUserFolder::Downloads, Home() + "/Downloads"},
        {TUserFolder::AppData, Home() + "/cfg"},
        {TUserFolder::LocalAppData, Home() + "/data"},
        {TUserFolder::StartMenu, Home() + "/data/applications"},
        {TUserFolder::Programs, Home() + "/data/applications"},
        {TUserFolder::Startup, Home() + "/cfg/autostart"},
        {TUserFolder::NetHood, ""},
    };
    // A folder with neither a stored value nor a Linux counterpart gives an empty string here,
    // unlike ExpandPathMacros.
    for (const auto &c : cases)
        EXPECT_EQ(GetUserShellFolder(c.Kind), c.Out) << int(c.Kind);
}

TEST(SanitizeFileName, ReplacesReservedCharacters)
{
    // Each reserved character, and the NUL, becomes one underscore.
    EXPECT_EQ(SanitizeFileName(QString("a/b|c<d>e\\f?g:h*i\"j") + QChar(0) + "k"), "a_b_c_d_e_f_g_h_i_j_k");
    // Non-ASCII letters, the en dash, the apostrophe and a trailing dot are kept.
    EXPECT_EQ(SanitizeFileName(QString::fromUtf8("Rovatune – Zoë's mix.")), QString::fromUtf8("Rovatune – Zoë's mix."));
    EXPECT_EQ(SanitizeFileName(""), "");
}

} // namespace
