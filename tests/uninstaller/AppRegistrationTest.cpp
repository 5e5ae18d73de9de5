// Start-menu registration: the desktop entries, the AppUserModelId keys and the icon files.
#include "UninstallerTestSupport.h"

#include "support/TestSupport.h"

#include "Platform.Exceptions.h"
#include "Vtr.Registry.h"
#include "Vtr.WindowsRT.AppRegistration.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// A program with its icon beside it.
QString MakeProgram(const QString &folder, const QByteArray &script)
{
    const QString program = folder + "/prog";
    vtrtest::WriteFile(program, script);
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    QFile::copy(vtrtest::SourceDir() + "/uninstaller/rovatune.png", folder + "/prog.png");
    return program;
}

} // namespace

TEST(AppRegistration, BothScopesRegisteredAndRemoved)
{
    TSandbox box;
    box.Enter();
    TAppRegistration reg;
    // With no id, name or executable set yet, RegisterApp throws instead of writing anything.
    EXPECT_THROW(reg.RegisterApp(false), Exception);
    reg.SetAppUserModelID("com.example.test");
    // The name holds '/', ':' and '*', which each become '_' in the entry's file name
    // (Te_st_App_.desktop), while DisplayName keeps the name as given.
    reg.SetAppName("Te/st:App*");
    reg.SetAppExecutable(MakeProgram(box.Root(), "#!/bin/sh\n"));
    reg.SetAppShowInSettings(TWinBoolean::WinTrue);
    EXPECT_FALSE(reg.RegisteredAny());
    reg.UnRegisterAll();  // nothing there: no error

    // False is the per-user scope and true the all-users one: the user entry goes under HOME, the
    // other under the sandbox's system-share folder.
    reg.RegisterApp(false);
    reg.RegisterApp(true);
    const QString userEntry = box.Home() + "/.local/share/applications/Te_st_App_.desktop";
    const QString systemEntry = box.Root() + "/system-share/applications/Te_st_App_.desktop";
    EXPECT_EQ(reg.ShortcutFile(false), userEntry);
    EXPECT_EQ(reg.ShortcutFile(true), systemEntry);
    EXPECT_TRUE(reg.Registered(false));
    EXPECT_TRUE(reg.Registered(true));
    // The AppUserModelId key is read from HKEY_CURRENT_USER here; after removal the same id is
    // also checked as absent under HKEY_LOCAL_MACHINE.
    const QString key = "HKEY_CURRENT_USER\\Software\\Classes\\AppUserModelId\\com.example.test";
    TWinRegistry r;
    EXPECT_EQ(r.GetStringValue(key, "DisplayName"), "Te/st:App*");
    const QString icon = r.GetStringValue(key, "IconUri");
    // The icon beside the program is copied into the user's app-icons folder under the id's name,
    // and the entry's Icon line points at that copy.
    EXPECT_EQ(icon, box.Home() + "/.local/share/vantor/app-icons/com.example.test.png");
    EXPECT_TRUE(QFileInfo(icon).size() > 0);
    const QString entry = QString::fromUtf8(vtrtest::ReadFile(userEntry));
    EXPECT_TRUE(entry.contains("\nStartupWMClass=com.example.test\n"));
    EXPECT_TRUE(entry.contains("\nIcon=" + icon + "\n"));

    // One call clears both scopes: the two entries, the keys and the copied icon all go.
    reg.UnRegisterAll();
    EXPECT_FALSE(reg.RegisteredAny());
    EXPECT_FALSE(QFileInfo::exists(userEntry));
    EXPECT_FALSE(QFileInfo::exists(systemEntry));
    EXPECT_FALSE(r.KeyExists(key));
    EXPECT_FALSE(r.KeyExists("HKEY_LOCAL_MACHINE\\Software\\Classes\\AppUserModelId\\com.example.test"));
    EXPECT_FALSE(QFileInfo::exists(icon));
}

// The desktop's own launcher (gio) starts the program of a hostile-named folder with exactly the
// arguments given, and runs nothing else. ('%' stays out of the folder name: GLib looks the
// program up before it undoes the "%%" the entry rules ask for.)
TEST(AppRegistration, DesktopEntryStartsTheProgramWithItsArguments)
{
    if (!vtrtest::HaveProgram("gio"))
        GTEST_SKIP() << "gio (libglib2.0-bin) is needed to launch a desktop entry as a desktop does";
    TSandbox box;
    box.Enter();
    // Blanks, quotes, $(...), backticks, a backslash and ';' in the folder name: if a shell ever
    // ran the path, a PWNED file would appear.
    const QString folder = box.Root() + "/a b \"c\" 'd' $(touch PWNED1) `touch PWNED2` \\e ;x";
    QDir().mkpath(folder);
    const QString marker = box.Root() + "/marker";
    // The script writes each argument followed by '|' to a .tmp file and then renames it, so the
    // marker exists only once it is complete.
    const QString program =
        MakeProgram(folder, "#!/bin/sh\nprintf '%s|' \"$@\" > '" + marker.toUtf8() + ".tmp'; mv '" + marker.toUtf8() +
                                ".tmp' '" + marker.toUtf8() + "'\n");
    TAppRegistration reg;
    reg.SetAppUserModelID("com.example.hostile");
    reg.SetAppExecutable(program);
    // Quoted words must stay one argument and '%' must arrive as written, giving the marker
    // "--flag|two words|100%|".
    reg.SetAppLaunchArguments("--flag \"two words\" 100%");
    reg.RegisterApp(false);

    QProcess gio;
    gio.setProcessEnvironment(box.Environment());
    gio.setWorkingDirectory(box.Root());
    gio.start("gio", {"launch", reg.ShortcutFile(false)});
    ASSERT_TRUE(gio.waitForFinished(60000));
    ASSERT_EQ(gio.exitCode(), 0) << gio.readAllStandardError().toStdString();
    // The launched program can still be running when gio ends, hence the wait for the marker.
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(marker); }));
    EXPECT_EQ(vtrtest::ReadFile(marker), "--flag|two words|100%|");
    // These are the folders where the touch commands would drop their files if a shell ran them.
    for (const QString &f : {box.Root(), folder, QDir::currentPath(), QString("/")})
        for (const char *name : {"/PWNED1", "/PWNED2"})
            EXPECT_FALSE(QFileInfo::exists(f + name)) << f.toStdString();
}

TEST(AppRegistration, CurrentProcessDescribesItself)
{
    // By default the shared registration describes this test binary: its path, with its file name
    // as both id and name.
    TCurrentAppRegistration &current = CurrentAppRegistration();
    const QString own = QCoreApplication::applicationFilePath();
    EXPECT_EQ(current.AppExecutable(), own);
    EXPECT_EQ(current.AppUserModelID(), QFileInfo(own).fileName());
    EXPECT_EQ(current.AppName(), QFileInfo(own).fileName());
    current.SetAppUserModelID("com.example.self");
    EXPECT_EQ(current.AppUserModelID(), "com.example.self");
    EXPECT_TRUE(current.RegistryKey(false).endsWith("\\AppUserModelId\\com.example.self"));
    // The object is shared by the whole process, so the id is cleared again.
    current.SetAppUserModelID(QString());
}
