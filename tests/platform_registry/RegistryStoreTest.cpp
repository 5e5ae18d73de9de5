/*
 * Tests the file-backed registry store. Each root key is kept as one JSON file in a folder taken
 * from VTR_REGISTRY_DIR, from XDG_CONFIG_HOME, or from a fixed default, and TRegistry reads and
 * writes keys and values through that file. The fixture points VTR_REGISTRY_DIR at a fresh
 * temporary folder in SetUp and clears it in TearDown, so each test starts with no store files.
 * The tests cover read-back through a new accessor, case-insensitive names, listing order, deletes
 * and moves, read-only access, lock and temporary files, damaged or unusable stores, and several
 * writer processes at once.
 */
#include "Platform.Exceptions.h"
#include "Platform.RegistryStore.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Every test gets its own empty store folder through VTR_REGISTRY_DIR.
class RegistryStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // QTemporaryDir can fail to create its folder; stopping here keeps the variable from
        // pointing at a folder that does not exist.
        ASSERT_TRUE(FDir.isValid());
        // This is set before the test body creates any TRegistry, so every accessor in the test
        // resolves its store inside FDir.
        qputenv("VTR_REGISTRY_DIR", FDir.path().toUtf8());
    }
    // Unsetting it keeps later tests from seeing a folder that is removed together with FDir.
    void TearDown() override { qunsetenv("VTR_REGISTRY_DIR"); }

    // Most tests only touch the current-user root, so that is the default.
    QString Store(HKEY root = HKEY_CURRENT_USER) const { return platform::RegistryStoreFile(root); }
    // Only files are listed, sorted by name, so they can be compared with an exact list; the lock
    // file counts, subfolders do not.
    QStringList StoreFolderEntries() const { return QDir(FDir.path()).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir FDir;
};

TEST_F(RegistryStore, FolderFollowsOverrideAndXdgConfigHome)
{
    EXPECT_EQ(Store(HKEY_CURRENT_USER), FDir.path() + "/HKEY_CURRENT_USER.json");
    EXPECT_EQ(Store(HKEY_LOCAL_MACHINE), FDir.path() + "/HKEY_LOCAL_MACHINE.json");

    // Without the override the XDG rules decide the folder; TearDown unsetting the variable again
    // does no harm.
    qunsetenv("VTR_REGISTRY_DIR");
    // isNull tells an unset variable from an empty one, so the restore below brings back exactly
    // the earlier state.
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/somewhere/config");
    EXPECT_EQ(platform::RegistryStoreFolder(HKEY_CURRENT_USER), "/somewhere/config/vantor/registry");
    // A relative value is not used, so the folder falls back to ~/.config under the home path.
    qputenv("XDG_CONFIG_HOME", "relative/is/ignored");
    EXPECT_EQ(platform::RegistryStoreFolder(HKEY_CURRENT_USER), QDir::homePath() + "/.config/vantor/registry");
    // The machine root ignores XDG_CONFIG_HOME and always uses the fixed system folder.
    EXPECT_EQ(platform::RegistryStoreFolder(HKEY_LOCAL_MACHINE), "/var/lib/vantor/registry");
    // EXPECT failures do not end the test, so this restore still runs after a failed check.
    if (savedConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", savedConfig);
}

// The writer lives in an inner scope and is gone before the reader is made, so the values must
// come back from the file, not from memory.
TEST_F(RegistryStore, WrittenValuesReadBackFromAFreshAccessor)
{
    {
        platform::TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Vantor\\Rovatune", true));
        reg.WriteString("InstallPath", "/opt/rovatune/");
        reg.WriteInteger("UserInstall", 1);
        reg.WriteInteger("Negative", -5);
        // An empty value name is stored as the key's default value and reads back like any other
        // name.
        reg.WriteString("", "default value");
        reg.WriteString("Unicode", QString::fromUtf8("Zoë ☃ 音楽"));
    }
    platform::TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Vantor\\Rovatune", false));
    EXPECT_EQ(reg.ReadString("InstallPath"), "/opt/rovatune/");
    EXPECT_EQ(reg.ReadInteger("UserInstall"), 1);
    EXPECT_EQ(reg.ReadInteger("Negative"), -5);
    EXPECT_EQ(reg.ReadString(""), "default value");
    EXPECT_EQ(reg.ReadString("Unicode"), QString::fromUtf8("Zoë ☃ 音楽"));
    EXPECT_EQ(reg.GetDataType("UserInstall"), platform::TRegDataType::Integer);
    EXPECT_EQ(reg.GetDataType("InstallPath"), platform::TRegDataType::String);
    EXPECT_EQ(reg.GetDataType("Missing"), platform::TRegDataType::None);
    // A missing value reads as an empty string, yet a missing integer throws, as checked below.
    EXPECT_EQ(reg.ReadString("Missing"), "");
    // Reads are typed: reading a value as the other type throws instead of converting it.
    EXPECT_THROW(reg.ReadString("UserInstall"), Exception);
    EXPECT_THROW(reg.ReadInteger("InstallPath"), Exception);
    EXPECT_THROW(reg.ReadInteger("Missing"), Exception);
    // Root keys are separate stores.
    EXPECT_TRUE(QFile::exists(Store(HKEY_CURRENT_USER)));
    // Only the store of the root that was written to has a file.
    EXPECT_FALSE(QFile::exists(Store(HKEY_LOCAL_MACHINE)));
    // Switching the root on the same accessor reads the machine store, which has no file, so it
    // has no keys.
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(reg.KeyExists("Software\\Vantor"));
}

TEST_F(RegistryStore, KeyAndValueNamesIgnoreCaseAndKeepTheirFirstSpelling)
{
    platform::TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Vantor", true));
    reg.WriteString("DisplayName", "one");
    // A write under another spelling updates the existing value, and the name keeps the spelling
    // it was first given.
    reg.WriteString("DISPLAYNAME", "two");  // same value, rewritten
    EXPECT_EQ(reg.GetValueNames(), QStringList{"DisplayName"});
    EXPECT_EQ(reg.ReadString("displayname"), "two");

    // A leading backslash makes the path absolute from the root, whatever key is open.
    EXPECT_TRUE(reg.KeyExists("\\SOFTWARE\\vantor"));
    ASSERT_TRUE(reg.OpenKey("\\software\\VANTOR", false));
    // CurrentPath gives the path as it was passed, minus the leading backslash, not the stored
    // spelling.
    EXPECT_EQ(reg.CurrentPath(), "software\\VANTOR");
    EXPECT_EQ(reg.ReadString("DisplayName"), "two");
    // CloseKey returns to the root, so the next relative OpenKey starts from there.
    reg.CloseKey();
    ASSERT_TRUE(reg.OpenKey("SOFTWARE", false));
    // Key listings show the stored spelling, not the spelling used to open the key.
    EXPECT_EQ(reg.GetKeyNames(), QStringList{"Vantor"});
}

TEST_F(RegistryStore, ListingOrderIsStable)
{
    platform::TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Order", true));
    for (const char *v : {"zeta", "Alpha", "mid"})
        reg.WriteString(v, v);
    // CreateKey works relative to the open key "Order" and leaves it open.
    for (const char *k : {"zeta", "Beta", "alpha", "Ärger", "10", "9"})
        ASSERT_TRUE(reg.CreateKey(k));
    // Values in the order first written; subkeys alphabetical without regard to case.
    EXPECT_EQ(reg.GetValueNames(), (QStringList{"zeta", "Alpha", "mid"}));
    // Names are compared as text, so "10" sorts before "9", and the non-ASCII name comes after
    // "zeta", as a code-point order gives rather than a locale order.
    EXPECT_EQ(reg.GetKeyNames(), (QStringList{"10", "9", "alpha", "Beta", "zeta", QString::fromUtf8("Ärger")}));
    reg.WriteString("Alpha", "rewritten");  // rewriting keeps the place
    EXPECT_EQ(reg.GetValueNames(), (QStringList{"zeta", "Alpha", "mid"}));
}

TEST_F(RegistryStore, DeleteKeyRemovesTheWholeTreeAndOnlyIt)
{
    platform::TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\App\\Sub\\Deeper", true));
    reg.WriteString("x", "1");
    reg.CloseKey();
    // A sibling whose name starts with the deleted key's name checks that only whole path parts
    // match.
    ASSERT_TRUE(reg.CreateKey("Software\\AppSibling"));
    ASSERT_TRUE(reg.OpenKey("Software", false));
    reg.WriteString("kept", "yes");
    reg.CloseKey();

    // The path is matched without regard to case, and true means something was removed.
    EXPECT_TRUE(reg.DeleteKey("software\\APP"));
    EXPECT_FALSE(reg.KeyExists("Software\\App"));
    EXPECT_FALSE(reg.KeyExists("Software\\App\\Sub\\Deeper"));
    EXPECT_TRUE(reg.KeyExists("Software\\AppSibling"));
    ASSERT_TRUE(reg.OpenKey("Software", false));
    EXPECT_EQ(reg.ReadString("kept"), "yes");
    reg.CloseKey();

    // Deleting a key that no longer exists returns false and does not throw.
    EXPECT_FALSE(reg.DeleteKey("Software\\App"));  // already gone
    EXPECT_FALSE(reg.DeleteKey("Missing\\Parent\\Key"));
    // An empty path names the root, which cannot be deleted.
    EXPECT_FALSE(reg.DeleteKey(""));  // the root key stays
}

TEST_F(RegistryStore, DeleteValueAndMissingKeys)
{
    platform::TRegistry reg;
    // A failed open without create leaves the accessor at the root.
    EXPECT_FALSE(reg.OpenKey("Nope", false));
    EXPECT_EQ(reg.CurrentPath(), "");
    // Failed lookups never write, so the store file does not exist yet.
    EXPECT_FALSE(QFile::exists(Store()));  // queries create nothing
    ASSERT_TRUE(reg.OpenKey("K", true));
    reg.WriteString("a", "1");
    reg.WriteString("b", "2");
    // Value names ignore case here too; the second delete finds nothing and returns false.
    EXPECT_TRUE(reg.DeleteValue("A"));
    EXPECT_FALSE(reg.DeleteValue("a"));
    EXPECT_EQ(reg.GetValueNames(), QStringList{"b"});
}

TEST_F(RegistryStore, MoveKeyCopiesTheTree)
{
    platform::TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Old\\Child", true));
    reg.WriteInteger("n", 7);
    reg.CloseKey();
    // With the last argument true the source is removed after its tree has been copied, as the
    // next check shows.
    reg.MoveKey("Old", "New\\Place", true);
    EXPECT_FALSE(reg.KeyExists("Old"));
    ASSERT_TRUE(reg.OpenKey("New\\Place\\Child", false));
    EXPECT_EQ(reg.ReadInteger("n"), 7);
    reg.CloseKey();
    EXPECT_THROW(reg.MoveKey("Old", "Other", true), Exception);                // source missing
    // A target inside the source's own tree is refused with an exception.
    EXPECT_THROW(reg.MoveKey("New", "New\\Place\\Inside", false), Exception);  // into itself
}

TEST_F(RegistryStore, ReadOnlyAccessRefusesWrites)
{
    platform::TRegistry writer;
    ASSERT_TRUE(writer.CreateKey("K"));
    // KEY_READ gives an accessor that can open and read but not change anything.
    platform::TRegistry reg(KEY_READ);
    ASSERT_TRUE(reg.OpenKey("K", false));
    EXPECT_THROW(reg.WriteString("a", "1"), EOSError);
    // Opening with create on a read-only accessor throws instead of returning false.
    EXPECT_THROW(reg.OpenKey("\\Other", true), EOSError);
    EXPECT_FALSE(reg.KeyExists("\\Other"));
    // The failed open leaves the key that was open before.
    EXPECT_EQ(reg.CurrentPath(), "K");
}

TEST_F(RegistryStore, WritesAreAtomicAndLeaveNoTemporaryFiles)
{
    platform::TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("K", true));
    for (int i = 0; i < 20; ++i)
        reg.WriteInteger(QString("v%1").arg(i), i);
    // Twenty writes leave only the store and its lock file; any temporary file left behind by a
    // write would show up in this list.
    EXPECT_EQ(StoreFolderEntries(), (QStringList{"HKEY_CURRENT_USER.json", "HKEY_CURRENT_USER.json.lock"}));
}

// A damaged file reads as empty and the next write keeps it aside instead of overwriting it.
TEST_F(RegistryStore, CorruptStoreReadsEmptyAndIsKeptAsideOnWrite)
{
    struct Case
    {
        const char *Name;
        QByteArray Bytes;
    };
    // Each case is a different way for the file to be unusable: cut short, not JSON, a foreign
    // format, a value of the wrong type, and an integer too large for a dword.
    const Case cases[] = {
        {"truncated json", R"({"format":"vantor-registry","version":1,"tree":{"name":"","values":[)"},
        {"not json", QByteArray("\x00\x01garbage\xff", 11)},
        {"other format", R"({"format":"something-else","version":1,"tree":{"name":"","values":[],"keys":[]}})"},
        {"wrong value type",
         R"({"format":"vantor-registry","version":1,"tree":{"name":"","values":[{"name":"a","type":"dword","data":"x"}],"keys":[]}})"},
        {"integer out of range",
         R"({"format":"vantor-registry","version":1,"tree":{"name":"","values":[{"name":"a","type":"dword","data":4294967296}],"keys":[]}})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // The folder is emptied for each case, so the aside copy from the previous case does not
        // make the count below two.
        QDir(FDir.path()).removeRecursively();
        QDir().mkpath(FDir.path());
        vtrtest::WriteFile(Store(), c.Bytes);

        platform::TRegistry reg;
        EXPECT_TRUE(reg.GetKeyNames().isEmpty());
        EXPECT_FALSE(reg.KeyExists("Software"));
        // Nothing is changed here, so the damaged bytes stay exactly as written, as the next check
        // confirms.
        EXPECT_FALSE(reg.DeleteKey("Software"));  // changes nothing, so nothing is rewritten
        EXPECT_EQ(vtrtest::ReadFile(Store()), c.Bytes);

        // The first real change is what moves the damaged file aside and writes a new one.
        ASSERT_TRUE(reg.OpenKey("Software\\New", true));
        reg.WriteString("v", "fresh");

        QStringList aside = QDir(FDir.path()).entryList({"HKEY_CURRENT_USER.json.corrupt-*"}, QDir::Files);
        // There must be exactly one aside copy, and it must hold the damaged bytes unchanged.
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(vtrtest::ReadFile(FDir.path() + "/" + aside.first()), c.Bytes);
        // A fresh accessor proves that the new file itself is valid and holds the write.
        platform::TRegistry again;
        ASSERT_TRUE(again.OpenKey("Software\\New", false));
        EXPECT_EQ(again.ReadString("v"), "fresh");
    }
}

TEST_F(RegistryStore, UnreadableStoreIsNeverReplaced)
{
    // As root the permission change below would not stop reads, so the check is only run as an
    // unprivileged user.
    if (geteuid() == 0) {
        // Root reads every file: this test runs again in a copy of this program as the
        // unprivileged user "nobody", where the permissions hold.
        if (!vtrtest::HaveProgram("setpriv"))
            GTEST_SKIP() << "running as root without setpriv (util-linux) to drop to an unprivileged user";
        QByteArray out;
        // The child runs only this test, as the unprivileged "nobody" user described above, with
        // no extra groups.
        const int code = vtrtest::RunProgram(
            "setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", QCoreApplication::applicationFilePath(),
                        "--gtest_filter=RegistryStore.UnreadableStoreIsNeverReplaced"},
            &out);
        EXPECT_EQ(code, 0) << out.constData();
        // The summary line is checked as well, since a run that matched no test also exits with 0.
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test.")) << out.constData();
        return;
    }
    vtrtest::WriteFile(Store(), "{}");
    // Write-only permission makes the file unreadable for the owner.
    QFile::setPermissions(Store(), QFileDevice::WriteOwner);
    platform::TRegistry reg;
    // An unreadable store answers queries as if it were empty.
    EXPECT_FALSE(reg.KeyExists("K"));
    // A write throws instead of replacing a file that could not be read.
    EXPECT_THROW(reg.CreateKey("K"), EOSError);
    // Read permission is restored so that the content can be compared and the temporary folder can
    // be removed.
    QFile::setPermissions(Store(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(vtrtest::ReadFile(Store()), "{}");
}

// Something that is not a file where the store should be is not replaced either.
TEST_F(RegistryStore, StorePathThatIsAFolderIsNeverReplaced)
{
    // Writing a file inside the store's path makes that path a folder.
    vtrtest::WriteFile(Store() + "/inside", "kept");
    platform::TRegistry reg;
    EXPECT_FALSE(reg.KeyExists("K"));
    EXPECT_THROW(reg.CreateKey("K"), EOSError);
    EXPECT_EQ(vtrtest::ReadFile(Store() + "/inside"), "kept");
}

TEST_F(RegistryStore, UnwritableFolderFailsWithAnError)
{
    // Folders cannot be created under /proc, so the store file can never be written.
    qputenv("VTR_REGISTRY_DIR", "/proc/no-such-place");
    platform::TRegistry reg;
    // Nothing to change: no error, nothing created.
    EXPECT_FALSE(reg.DeleteKey("K"));
    EXPECT_FALSE(reg.DeleteValue("v"));
    EXPECT_THROW(reg.CreateKey("K"), EOSError);
    EXPECT_THROW(reg.OpenKey("K", true), EOSError);
    // Opening without create only reads, so it returns false instead of throwing.
    EXPECT_FALSE(reg.OpenKey("K", false));
}

// Several processes adding values at once lose none of them: the lock serialises the
// read-modify-write cycles.
TEST_F(RegistryStore, ConcurrentWritersFromSeveralProcessesLoseNothing)
{
    // The writer program is built next to this test and adds 25 values per run under Shared.
    const QString writer = QCoreApplication::applicationDirPath() + "/registry_store_writer";
    QList<QProcess *> writers;
    // Four writers run at once, so 100 values are expected in the end.
    for (int w = 0; w < 4; ++w) {
        auto *p = new QProcess;
        p->start(writer, {QString::number(w), "25"});
        writers.append(p);
    }
    for (QProcess *p : writers) {
        // A writer that hangs fails the test after 60 seconds, showing the process error.
        ASSERT_TRUE(p->waitForFinished(60000)) << p->errorString().toStdString();
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
        delete p;
    }
    platform::TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Shared", false));
    // Any read-modify-write cycle that raced with another would have dropped values and made this
    // count less than 100.
    EXPECT_EQ(reg.GetValueNames().size(), 4 * 25);
}

} // namespace
