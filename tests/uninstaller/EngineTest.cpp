// The uninstaller's pieces in this process: the install record lookup, the folder guard, the
// running-instance test and its termination.
#include "UninstallerTestSupport.h"

#include "support/TestSupport.h"

#include "InstallerShared.h"
#include "MainUnit.h"
#include "Vtr.Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

TEST(InstalledRecord, PerUserRecordWinsAndTheVersionIsRead)
{
    TSandbox box;
    box.Enter();
    TWinRegistry reg;
    // The sandbox's registry store starts empty, so no record is found.
    EXPECT_FALSE(GetPreviousInstall("Rovatune", TInstallSupport::Both).Exists);

    // Only the all-users record exists at first; its version string "2,5,1,9" is split at the
    // commas into four numbers.
    reg.WriteValue(UninstallKey(true), "InstallLocation", "/opt/rovatune/");
    reg.WriteValue(UninstallKey(true), "DisplayVersion", "2,5,1,9");
    TPreviousInstall p = GetPreviousInstall("Rovatune", TInstallSupport::Both);
    EXPECT_TRUE(p.Exists);
    EXPECT_FALSE(p.UserInstall());
    EXPECT_EQ(p.InstallPath, "/opt/rovatune/");
    EXPECT_EQ((QList<qint32>{p.Version.Major, p.Version.Minor, p.Version.Maintenance, p.Version.Build}), (QList<qint32>{2, 5, 1, 9}));
    QString key, hive;
    // GetRegistryKey returns the hive and the key path separately, the path without the hive
    // prefix.
    GetRegistryKey(key, hive, "Rovatune", p.UserInstall());
    EXPECT_EQ(hive, "HKEY_LOCAL_MACHINE");
    EXPECT_EQ(key, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Rovatune");

    // A per-user record holding only an unreadable version wins over the all-users one, leaving an
    // empty path and version 0.
    reg.WriteValue(UninstallKey(false), "DisplayVersion", "not a version");
    p = GetPreviousInstall("Rovatune", TInstallSupport::Both);
    EXPECT_TRUE(p.UserInstall());
    EXPECT_EQ(p.InstallPath, "");
    EXPECT_EQ(p.Version.Major, 0);
}

TEST(InstallFolderGuard, RefusesRootsHomesAndSystemFolders)
{
    TSandbox box;
    box.Enter();
    QDir().mkpath(box.Home() + "/Music");
    // The link resolves to the home folder, so the guard must refuse it just like home itself;
    // "x/../" likewise reduces to home.
    QFile::link(box.Home(), box.Root() + "/home-link");
    const QStringList refused = {
        "/", "//", "/usr", "/usr/local/", "/home/", "/etc/", "/var/lib/", box.Home(), box.Home() + "/",
        box.Home() + "/Music", box.Home() + "/.config/", box.Home() + "/.local", box.Home() + "/x/../",
        box.Home() + "/Desktop", box.Root() + "/home-link/", box.Root(), box.Temp(), box.Root() + "/registry",
        "relative/folder/", "",
    };
    for (const QString &f : refused)
        EXPECT_NE(ProtectedFolderReason(f), "") << f.toStdString();
    // Subfolders of otherwise refused places, such as Music and the temporary folder, are allowed.
    const QStringList allowed = {
        box.Root() + "/apps/Rovatune/", box.Home() + "/.local/opt/rovatune/", "/opt/rovatune/",
        box.Home() + "/Music/rovatune", box.Temp() + "/x/",
    };
    for (const QString &f : allowed)
        EXPECT_EQ(ProtectedFolderReason(f), "") << f.toStdString();
}

// A process running the install folder's program is found and ended; one of the same name from
// another folder is not, and an ExeLocation that names no file finds nothing.
TEST(RunningInstance, FoundAndTerminated)
{
    TSandbox box;
    box.Enter();
    const QString folder = box.Root() + "/inst/";
    QDir().mkpath(folder);
    QDir().mkpath(box.Root() + "/other");
    // Two identical programs with the same file name, so only their full paths tell them apart.
    ASSERT_TRUE(QFile::copy("/bin/sleep", folder + "rovatune"));
    ASSERT_TRUE(QFile::copy("/bin/sleep", box.Root() + "/other/rovatune"));
    QProcess namesake;
    namesake.start(box.Root() + "/other/rovatune", {"600"});
    ASSERT_TRUE(namesake.waitForStarted());
    // FindRunningInstance matches against ExeLocation, so the namesake from the other folder alone
    // is not found.
    AppInfo.ExeLocation = folder + "rovatune";
    EXPECT_FALSE(FindRunningInstance());

    QProcess product;
    product.start(folder + "rovatune", {"600"});
    ASSERT_TRUE(product.waitForStarted());

    // This path differs from the folder only by the missing '/', and must not match the running
    // program.
    AppInfo.ExeLocation = box.Root() + "/instrovatune";  // a record without the trailing separator
    EXPECT_FALSE(FindRunningInstance());
    AppInfo.ExeLocation = folder + "rovatune";
    ASSERT_TRUE(FindRunningInstance());
    // FindRunningInstance fills BlockingProcess with the matched process's PID and module name.
    ASSERT_EQ(BlockingProcess.PID, product.processId());
    EXPECT_EQ(BlockingProcess.Module, "rovatune");
    TerminateBlockingProcess();
    EXPECT_TRUE(product.waitForFinished(60000));
    // QProcess reports CrashExit when its child is ended by a signal, as happens here.
    EXPECT_EQ(product.exitStatus(), QProcess::CrashExit);
    EXPECT_FALSE(FindRunningInstance());
    EXPECT_EQ(namesake.state(), QProcess::Running);
    namesake.kill();
    namesake.waitForFinished();
}
