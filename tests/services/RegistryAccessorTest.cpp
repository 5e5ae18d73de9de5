/*
 * Tests two registry accessors whose store lives in a per-test temporary folder, selected through
 * VTR_REGISTRY_DIR. TWinRegistry is checked for root-name parsing and aliases, the manual hive,
 * key and value operations, missing parents, and errors that are either returned or thrown.
 * FXRegistry is the older accessor, which accepts only full upper-case root names and sends
 * failures to a hook. The fixture's Raw reads a value straight through platform::TRegistry, so a
 * test can confirm where an accessor actually wrote.
 */
#include "Platform.Exceptions.h"
#include "Platform.RegistryStore.h"
#include "ServicesTestSupport.h"
#include "VFX.Registry.h"
#include "Vtr.Registry.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class RegistryAccessor : public ::testing::Test
{
protected:
    // FDir is declared before FStore, so it is already built when its path is read here; swapping
    // the two declarations would read an unconstructed directory. ScopedEnv restores the variable
    // when the fixture is destroyed.
    RegistryAccessor() : FStore("VTR_REGISTRY_DIR", FDir.path().toUtf8()) {}

    // What the store holds at root\path, read without any accessor logic.
    static QString Raw(HKEY root, const QString &path, const QString &name)
    {
        platform::TRegistry reg;
        reg.SetRootKey(root);
        // A missing key gives "<no key>" rather than empty text, so a test can tell an absent key
        // from an absent or empty value.
        return reg.OpenKey("\\" + path, false) ? reg.ReadString(name) : QString("<no key>");
    }

    QTemporaryDir FDir;
    ScopedEnv FStore;
};

TEST(StringToHive, NamesAndAliases)
{
    // Each row gives a text, whether StringToHiveEx should recognise it, and the hive expected
    // afterwards; unknown rows expect HKEY_USERS, the value the output holds before the call.
    const struct
    {
        const char *Text;
        bool Known;
        HKEY Hive;
    } cases[] = {
        {"HKEY_CLASSES_ROOT", true, HKEY_CLASSES_ROOT},   {"HKCR", true, HKEY_CLASSES_ROOT},
        {"HKEY_CLASSES", true, HKEY_CLASSES_ROOT},        {"HKEY_CURRENT_USER", true, HKEY_CURRENT_USER},
        {"HKCU", true, HKEY_CURRENT_USER},                {"HKEY_USER", true, HKEY_CURRENT_USER},
        {"HKEY_LOCAL_MACHINE", true, HKEY_LOCAL_MACHINE}, {"HKLM", true, HKEY_LOCAL_MACHINE},
        {"HKEY_MACHINE", true, HKEY_LOCAL_MACHINE},       {"HKEY_USERS", true, HKEY_USERS},
        {"HKU", true, HKEY_USERS},                        {"HKEY_CURRENT_CONFIG", true, HKEY_CURRENT_CONFIG},
        {"HKCC", true, HKEY_CURRENT_CONFIG},              {"HKEY_CONFIG", true, HKEY_CURRENT_CONFIG},
        {"HKEY_PERFORMANCE_DATA", true, HKEY_PERFORMANCE_DATA}, {"HKPD", true, HKEY_PERFORMANCE_DATA},
        {"HKEY_DYN_DATA", true, HKEY_DYN_DATA},           {"HKEY_DD", true, HKEY_DYN_DATA},
        {"hklm", false, HKEY_USERS},                      {"HKLM ", false, HKEY_USERS},
        {"SOFTWARE", false, HKEY_USERS},                  {"", false, HKEY_USERS},
    };
    for (const auto &c : cases) {
        // Starting from HKEY_USERS shows that a failed lookup leaves the output untouched, and it
        // is also the default passed to StringToHive. Matching is exact: "hklm" and "HKLM " with
        // its trailing blank both fail.
        HKEY hive = HKEY_USERS;
        EXPECT_EQ(StringToHiveEx(c.Text, hive), c.Known) << c.Text;
        EXPECT_EQ(hive, c.Hive) << c.Text;
        EXPECT_EQ(StringToHive(c.Text, HKEY_USERS), c.Hive) << c.Text;
    }
}

TEST_F(RegistryAccessor, RootKeyAliasesAddressTheSameKey)
{
    TWinRegistry reg;
    ASSERT_TRUE(reg.WriteValue("HKLM\\Software\\X", "v", "machine"));
    ASSERT_TRUE(reg.WriteValue("Software\\X", "v", "user"));
    // Through TWinRegistry, root names match in any case, key names match in any case, a trailing
    // backslash is ignored, and the "Computer\" prefix is removed.
    for (const char *path : {"HKLM\\Software\\X", "hklm\\Software\\X", "Computer\\HKEY_LOCAL_MACHINE\\Software\\X",
                             "HKEY_MACHINE\\Software\\X", "HKEY_LOCAL_MACHINE\\software\\x\\", "HkLm\\SOFTWARE\\X"}) {
        EXPECT_EQ(reg.GetStringValue(path, "v"), "machine") << path;
        EXPECT_TRUE(reg.KeyExists(path)) << path;
    }
    // A path with no root name, or one starting with HKEY_USER, addresses HKCU.
    for (const char *path : {"Software\\X", "HKCU\\Software\\X", "Computer\\Software\\X", "HKEY_USER\\Software\\X"})
        EXPECT_EQ(reg.GetStringValue(path, "v"), "user") << path;
    // Raw confirms that the two writes landed in different hives rather than one overwriting the
    // other.
    EXPECT_EQ(Raw(HKEY_LOCAL_MACHINE, "Software\\X", "v"), "machine");
    EXPECT_EQ(Raw(HKEY_CURRENT_USER, "Software\\X", "v"), "user");
    // Only "Computer\" in this exact case is the registry editor's prefix.
    EXPECT_EQ(reg.GetStringValue("computer\\HKLM\\Software\\X", "v"), "");
}

TEST_F(RegistryAccessor, ManualHiveReadsTheFirstSegmentAsAKeyName)
{
    TWinRegistry reg;
    reg.SetManualHive(HKEY_LOCAL_MACHINE);
    // SetManualHive turns off automatic root parsing, so the leading "HKCU" becomes an ordinary
    // key name under HKEY_LOCAL_MACHINE.
    EXPECT_FALSE(reg.AutomaticHive());
    ASSERT_TRUE(reg.WriteValue("HKCU\\Software", "v", "1"));
    EXPECT_EQ(Raw(HKEY_LOCAL_MACHINE, "HKCU\\Software", "v"), "1");
    EXPECT_EQ(Raw(HKEY_CURRENT_USER, "Software", "v"), "<no key>");
}

TEST_F(RegistryAccessor, Operations)
{
    TWinRegistry reg;
    const QString key = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Rovatune";
    EXPECT_FALSE(reg.KeyExists(key));
    EXPECT_TRUE(reg.CreateKey(key));  // with its missing parents
    EXPECT_TRUE(reg.KeyExists(key));
    EXPECT_TRUE(reg.WriteValue(key, "InstallPath", "/opt/rovatune/"));
    EXPECT_TRUE(reg.WriteValue(key, "UserInstall", 1));
    // Value names match regardless of case.
    EXPECT_TRUE(reg.GetValueExists(key, "installpath"));
    EXPECT_FALSE(reg.GetValueExists(key, "Missing"));
    EXPECT_EQ(reg.GetStringValue(key, "InstallPath"), "/opt/rovatune/");
    EXPECT_EQ(reg.GetStringValue(key, "UserInstall"), "");  // an integer is no text: silenced error
    EXPECT_EQ(TQuickReg::GetStringValue(key, "InstallPath"), "/opt/rovatune/");
    EXPECT_TRUE(TQuickReg::KeyExists(key));
    EXPECT_TRUE(reg.DeleteValue(key, "InstallPath"));
    // The value is already gone, so the second delete reports false.
    EXPECT_FALSE(reg.DeleteValue(key, "InstallPath"));
    // Deleting the parent also removes its subkey, while the grandparent stays.
    EXPECT_TRUE(reg.DeleteKey("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"));
    EXPECT_FALSE(reg.KeyExists(key));
    EXPECT_TRUE(reg.KeyExists("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion"));
    EXPECT_FALSE(reg.DeleteKey(key));
}

// A missing parent must not let the operation fall through to a same-named key under the root.
TEST_F(RegistryAccessor, MissingParentDoesNotReachTheRootKey)
{
    TWinRegistry reg;
    ASSERT_TRUE(reg.CreateKey("HKCU\\Target"));
    EXPECT_FALSE(reg.KeyExists("HKCU\\Missing\\Target"));
    EXPECT_FALSE(reg.DeleteKey("HKCU\\Missing\\Target"));
    EXPECT_TRUE(reg.KeyExists("HKCU\\Target"));
    // Even after the root-level Target gets a value, a path through the missing parent must still
    // read as empty.
    EXPECT_EQ(reg.GetStringValue("HKCU\\Missing", "v"), "");
    ASSERT_TRUE(reg.WriteValue("HKCU\\Target", "v", "root level"));
    EXPECT_EQ(reg.GetStringValue("HKCU\\Missing\\Target", "v"), "");
}

TEST_F(RegistryAccessor, ErrorsAreDroppedOnlyWhileSilenced)
{
    // A store folder under /proc cannot be created, so every write fails. This inner ScopedEnv is
    // destroyed before the fixture's, so the variable returns to the fixture's folder.
    ScopedEnv unwritable("VTR_REGISTRY_DIR", "/proc/no-such-place");
    TWinRegistry reg;
    // Errors are silenced by default, so failures come back as false.
    EXPECT_TRUE(reg.SilenceErrors());
    EXPECT_FALSE(reg.WriteValue("HKCU\\Software\\X", "v", "1"));
    EXPECT_FALSE(reg.CreateKey("HKCU\\Software\\X"));
    // With silencing off, the same failures throw EOSError.
    reg.SetSilenceErrors(false);
    EXPECT_THROW(reg.WriteValue("HKCU\\Software\\X", "v", "1"), EOSError);
    EXPECT_THROW(reg.CreateKey("HKCU\\Software\\X"), EOSError);
    EXPECT_EQ(reg.GetStringValue("HKCU\\Software\\X", "v"), "");  // reads never fail
}

// The older accessor: full root names only, and failures go to the error hook.
class OldRegistryAccessor : public RegistryAccessor
{
protected:
    void SetUp() override
    {
        // Reports is cleared here so entries from an earlier test cannot leak in.
        Reports().clear();
        // The lambda captures nothing, so it reaches the list only through the static accessor.
        SetFXRegistryErrorHook([](const QString &text) { Reports().append(text); });
    }
    // Removing the hook keeps later tests from appending to the list.
    void TearDown() override { SetFXRegistryErrorHook(nullptr); }
    static QStringList &Reports()
    {
        // A function-local static, shared by every test of this fixture.
        static QStringList reports;
        return reports;
    }
};

TEST_F(OldRegistryAccessor, OnlyFullUpperCaseRootNames)
{
    FXRegistry reg;
    ASSERT_TRUE(reg.WriteValue("HKEY_LOCAL_MACHINE\\Software\\X", "v", "full"));
    // Neither "HKLM" nor the lower-case full name is taken as a root; each becomes a key name
    // under HKCU, as the Raw checks below show.
    ASSERT_TRUE(reg.WriteValue("HKLM\\Software\\X", "v", "alias"));
    ASSERT_TRUE(reg.WriteValue("hkey_local_machine\\Software\\X", "v", "lower"));
    EXPECT_EQ(Raw(HKEY_LOCAL_MACHINE, "Software\\X", "v"), "full");
    EXPECT_EQ(Raw(HKEY_CURRENT_USER, "HKLM\\Software\\X", "v"), "alias");
    EXPECT_EQ(Raw(HKEY_CURRENT_USER, "hkey_local_machine\\Software\\X", "v"), "lower");
    // The "Computer\" prefix is still accepted by the older accessor's quick reader.
    EXPECT_EQ(FXQuickReg::GetStringValue("Computer\\HKEY_LOCAL_MACHINE\\Software\\X", "v"), "full");
    EXPECT_TRUE(FXQuickReg::KeyExists("HKEY_LOCAL_MACHINE\\Software\\X"));
    EXPECT_TRUE(Reports().isEmpty());
}

TEST_F(OldRegistryAccessor, FailuresAreReportedMissingValuesAreNot)
{
    FXRegistry reg;
    // A missing key or value is reported neither here nor by KeyExists.
    EXPECT_EQ(reg.GetStringValue("HKEY_CURRENT_USER\\Software\\Nothing", "v"), "");
    EXPECT_FALSE(reg.KeyExists("HKEY_CURRENT_USER\\Software\\Nothing"));
    EXPECT_TRUE(Reports().isEmpty());

    ASSERT_TRUE(reg.WriteValue("HKEY_CURRENT_USER\\Software\\X", "n", 5));
    // Reading an integer value as text fails and sends exactly one report.
    EXPECT_EQ(reg.GetStringValue("HKEY_CURRENT_USER\\Software\\X", "n"), "");
    EXPECT_EQ(Reports(), QStringList{"Windows Registry Error: Cannot read from the Windows Registry"});
    Reports().clear();

    EXPECT_FALSE(reg.RenameKey("HKEY_CURRENT_USER\\Software\\Nothing", "Other"));
    EXPECT_EQ(Reports(), QStringList{"Windows Registry Error: The specified key does not exist"});
    Reports().clear();

    // The second argument is the new name, not a path: the key becomes the sibling Software\Y and
    // takes its values with it.
    ASSERT_TRUE(reg.RenameKey("HKEY_CURRENT_USER\\Software\\X", "Y"));
    EXPECT_FALSE(reg.KeyExists("HKEY_CURRENT_USER\\Software\\X"));
    EXPECT_TRUE(reg.GetValueExists("HKEY_CURRENT_USER\\Software\\Y", "n"));
    EXPECT_TRUE(Reports().isEmpty());

    ScopedEnv unwritable("VTR_REGISTRY_DIR", "/proc/no-such-place");
    // Without a writable store, WriteValue and CreateKey each return false and each send one
    // "Access Denied" report.
    EXPECT_FALSE(reg.WriteValue("HKEY_CURRENT_USER\\Software\\X", "v", "1"));
    EXPECT_FALSE(reg.CreateKey("HKEY_CURRENT_USER\\Software\\Z"));
    EXPECT_EQ(Reports(), (QStringList{"Windows Registry Error: Access Denied", "Windows Registry Error: Access Denied"}));
}

} // namespace
