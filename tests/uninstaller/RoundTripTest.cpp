// Install -> uninstall through the real programs in a sandboxed home and registry store.
#include "UninstallerTestSupport.h"

#include "support/TestSupport.h"

#include "Vtr.Registry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

const QString kUserEntry = "/.local/share/applications/Rovatune.desktop";
const QString kDesktopShortcut = "/Desktop/Rovatune.desktop";
const QString kUserIcon = "/.local/share/vantor/app-icons/com.vantorsoft.rovatune.png";
const QString kModelKey = "HKEY_CURRENT_USER\\Software\\Classes\\AppUserModelId\\com.vantorsoft.rovatune";

QStringList SilentLines()
{
    QStringList lines = {""};
    if (::geteuid() != 0)
        lines << "(!) User Install Type: false";
    return lines;
}

QStringList FilesNamed(const QString &root, const QString &prefix)
{
    QStringList found;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (QFileInfo(f).fileName().startsWith(prefix))
            found << f;
    }
    return found;
}

} // namespace

TEST(UninstallRoundTrip, PerUserSilentRunRemovesTheInstall)
{
    for (bool keepData : {true, false}) {
        SCOPED_TRACE(keepData ? "-keep-app-data" : "app data removed");
        TSandbox box;
        box.Enter();
        const QString folder = box.Install(box.Root() + "/Rovatune app", false);
        vtrtest::WriteFile(box.AppData() + "/settings.ini", "[General]\n");
        vtrtest::WriteFile(box.Root() + "/Rovatune/keep.txt", "neighbour");
        vtrtest::WriteFile(box.Home() + "/Music/song.mp3", "music");
        for (const QString &f : {folder + "rovatune", folder + "tidara", folder + "rovatune.png",
                                 box.Home() + kUserEntry, box.Home() + kDesktopShortcut, box.Home() + kUserIcon})
            ASSERT_TRUE(QFileInfo::exists(f)) << f.toStdString();
        ASSERT_TRUE(RecordExists(false));
        ASSERT_EQ(TWinRegistry().GetStringValue(UninstallKey(false), "InstallLocation"), folder);
        ASSERT_TRUE(TWinRegistry().KeyExists(kModelKey));

        QStringList args = {"-silent"};
        if (keepData)
            args << "-keep-app-data";
        else
            args << "-start";  // silent wins
        const TRunResult r = box.Run(TidaraProgram(), args, true);

        EXPECT_EQ(r.Code, 0);
        EXPECT_EQ(r.Lines, SilentLines() + QStringList({"(!) Uninstall type: silent", "(!) Successfully uninstalled!"}));
        EXPECT_FALSE(QFileInfo::exists(folder));
        EXPECT_FALSE(QFileInfo::exists(box.Home() + kUserEntry));
        EXPECT_FALSE(QFileInfo::exists(box.Home() + kDesktopShortcut));
        EXPECT_FALSE(QFileInfo::exists(box.Home() + kUserIcon));
        EXPECT_FALSE(RecordExists(false));
        EXPECT_FALSE(TWinRegistry().KeyExists(kModelKey));
        EXPECT_EQ(QFileInfo::exists(box.AppData() + "/settings.ini"), keepData);
        EXPECT_TRUE(QFileInfo::exists(box.Root() + "/Rovatune/keep.txt"));
        EXPECT_TRUE(QFileInfo::exists(box.Home() + "/Music/song.mp3"));
    }
}

// Started from the folder it deletes, the uninstaller hands over to a copy in the temporary
// folder, which deletes itself after it has ended.
TEST(UninstallRoundTrip, RunsFromATemporaryCopyThatDeletesItself)
{
    TSandbox box;
    box.Enter();
    const QString folder = box.Install(box.Root() + "/app", false);
    const QString copy = box.Temp() + "/uninstaller_temp";

    // No copy can be written over a folder: the run ends with 1 and removes nothing.
    vtrtest::WriteFile(copy + "/blocker", "x");
    TRunResult r = box.Run(folder + "tidara", {"/silent"}, false);
    EXPECT_EQ(r.Code, 1);
    EXPECT_TRUE(QFileInfo::exists(folder + "rovatune"));
    EXPECT_TRUE(RecordExists(false));
    ASSERT_TRUE(QDir(copy).removeRecursively());

    // A stale copy: only a fresh copy started with -auto-delete makes it go.
    vtrtest::WriteFile(copy, "stale");
    r = box.Run(folder + "tidara", {"/silent"}, false);
    EXPECT_EQ(r.Code, 0);
    EXPECT_TRUE(WaitUntil([&] { return !QFileInfo::exists(folder) && !RecordExists(false); }));
    EXPECT_TRUE(WaitUntil([&] { return !QFileInfo::exists(copy); }));
}

// The program's own wizard window (offscreen): -start opens it on the Uninstall page, -auto-close
// closes it at the end, and the temporary copy that ran it deletes itself.
TEST(UninstallRoundTrip, WizardWithStartAndAutoClose)
{
    TSandbox box;
    box.Enter();
    const QString folder = box.Install(box.Root() + "/app", false);
    QDir().mkpath(box.AppData());
    const TRunResult r = box.Run(folder + "tidara", {"-start", "-auto-close", "-keep-app-data"}, false);
    EXPECT_EQ(r.Code, 0);
    EXPECT_TRUE(WaitUntil([&] { return !QFileInfo::exists(folder) && !RecordExists(false); }));
    EXPECT_TRUE(WaitUntil([&] { return !QFileInfo::exists(box.Temp() + "/uninstaller_temp"); }));
    EXPECT_TRUE(QFileInfo::exists(box.AppData()));
}

TEST(UninstallRoundTrip, NothingInstalledEndsWithCode10)
{
    TSandbox box;
    for (bool console : {true, false}) {
        const TRunResult r = box.Run(TidaraProgram(), {"-silent"}, console);
        EXPECT_EQ(r.Code, 10);
        EXPECT_TRUE(r.Lines.contains("There is no version of this software installed.")) << r.Lines.join('|').toStdString();
    }
}

TEST(UninstallRoundTrip, HelpOnATerminal)
{
    TSandbox box;
    box.Enter();
    box.Install(box.Root() + "/app", false);
    const TRunResult r = box.Run(TidaraProgram(), {"/help", "-silent"}, true);
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(r.Lines, (QStringList{"Avalabile Parameters:", "", "------------------------",
                                    "-help -> Shows this information",
                                    "-silent -> Installs the program in the background with no GUI",
                                    "-start -> Starts the instalation process after opening the program",
                                    "-auto-close -> Close the uninstaller after the operation completed",
                                    "-keep-app-data -> Set the install path",
                                    "-auto-delete -> Auto-delete installer when closed",
                                    "-r <filename> -> Load installer report"}));
    EXPECT_TRUE(RecordExists(false));
}

// Without root an all-users install only asks for elevation: exit code 3, nothing removed, and
// the relaunch is pkexec with the program and its switches as separate arguments.
TEST(UninstallRoundTrip, AllUsersInstallWithoutRootAsksForElevation)
{
    TSandbox box;
    box.Enter();
    const QString folder = box.Install(box.Root() + "/system app", true);
    EXPECT_TRUE(QFileInfo::exists(box.Root() + "/system-share/applications/Rovatune.desktop"));
    EXPECT_FALSE(QFileInfo::exists(box.Home() + kDesktopShortcut));
    ASSERT_TRUE(RecordExists(true));

    const TRunResult r = box.Run(TidaraProgram(), {"-silent"}, true, true);
    EXPECT_EQ(r.Code, 3);
    EXPECT_EQ(r.Lines, (QStringList{"", "(!) Restarting as administrator"}));
    EXPECT_TRUE(RecordExists(true));
    EXPECT_TRUE(QFileInfo::exists(folder + "rovatune"));

    const QStringList relaunch = {HelperProgram(), "-alluser", "-force", "-silent", "-keep-app-data", "a b"};
    const QStringList args = {"relaunch-command", "-silent", "/keep-app-data", "a b"};
    TRunResult command = box.Run(HelperProgram(), args, false, true);
    ASSERT_EQ(command.Code, 0);
    EXPECT_EQ(QFileInfo(command.Lines.value(0)).fileName(), "pkexec");
    EXPECT_EQ(command.Lines.mid(1), relaunch);
    // With an X display, only the display is handed through pkexec's cleared environment.
    box.SetDisplay(":7", box.Root() + "/xauth");
    command = box.Run(HelperProgram(), args, false, true);
    EXPECT_EQ(QFileInfo(command.Lines.value(1)).fileName(), "env");
    EXPECT_EQ(command.Lines.mid(2), QStringList({"DISPLAY=:7", "XAUTHORITY=" + box.Root() + "/xauth"}) + relaunch);
}

// Records that name folders no install may be: the step fails and nothing is deleted. Run
// without root, so that a broken guard cannot reach the system.
TEST(UninstallRoundTrip, HostileInstallLocationsDeleteNothing)
{
    TSandbox box;
    box.Enter();
    const QStringList locations = {"/", box.Home(), box.Home() + "/", box.Home() + "/Music/", box.Root() + "/home/../",
                                   "/usr/local/", "relative/folder/"};
    for (const QString &location : locations) {
        SCOPED_TRACE(location.toStdString());
        vtrtest::WriteFile(box.Home() + "/Music/song.mp3", "music");
        vtrtest::WriteFile(box.AppData() + "/settings.ini", "[General]\n");
        vtrtest::WriteFile(box.Root() + "/neighbour.txt", "x");
        TWinRegistry reg;
        ASSERT_TRUE(reg.WriteValue(UninstallKey(false), "InstallLocation", location));
        const TRunResult r = box.Run(TidaraProgram(), {"-silent"}, true, true);
        EXPECT_EQ(r.Code, 1);
        EXPECT_EQ(r.Lines.value(r.Lines.size() - 1), "<!> Error: an error occured");
        EXPECT_TRUE(QFileInfo::exists(box.Home() + "/Music/song.mp3"));
        EXPECT_TRUE(QFileInfo::exists(box.AppData() + "/settings.ini"));
        EXPECT_TRUE(QFileInfo::exists(box.Root() + "/neighbour.txt"));
    }
}

// A folder and a temporary folder whose names hold quotes, blanks, ';', '$(...)', backticks and
// '%': the install goes, the siblings stay, no command in the names runs.
TEST(UninstallRoundTrip, HostileFolderNamesAreOnlyEverPaths)
{
    TSandbox box;
    box.SetTempName("tmp \"q\" 'x'; $(touch PWNED1) `touch PWNED2`");
    box.Enter();
    const QString plain = box.Install(box.Root() + "/inst", false);
    const QString hostile = box.Root() + "/inst \"q\" 'y'; $(touch PWNED3) `touch PWNED4` %f";
    ASSERT_TRUE(QDir().rename(QDir::cleanPath(plain), hostile));
    // Register again from the new place: the record now names the hostile folder.
    ASSERT_EQ(box.Run(hostile + "/tidara", {"--register"}, false).Code, 0);
    vtrtest::WriteFile(box.Root() + "/inst/keep.txt", "same first word");
    vtrtest::WriteFile(box.Root() + "/inst \"q\" 'y'/keep.txt", "same beginning");
    const QString copy = box.Temp() + "/uninstaller_temp";
    vtrtest::WriteFile(copy, "stale");

    const TRunResult r = box.Run(hostile + "/tidara", {"-silent"}, false);
    EXPECT_EQ(r.Code, 0);
    EXPECT_TRUE(WaitUntil([&] { return !QFileInfo::exists(hostile) && !RecordExists(false); }));
    EXPECT_TRUE(WaitUntil([&] { return !QFileInfo::exists(copy); }));
    EXPECT_TRUE(QFileInfo::exists(box.Root() + "/inst/keep.txt"));
    EXPECT_TRUE(QFileInfo::exists(box.Root() + "/inst \"q\" 'y'/keep.txt"));
    EXPECT_EQ(FilesNamed(box.Root(), "PWNED"), QStringList());
    for (const QString &folder : {QString("/"), QDir::currentPath(), box.Temp()})
        for (int i = 1; i <= 4; ++i)
            EXPECT_FALSE(QFileInfo::exists(folder + "/PWNED" + QString::number(i))) << folder.toStdString();
}

// A start-menu entry that cannot be removed stops a silent run before anything is deleted: the
// error lines, exit code 1, the install and its record kept for another try.
TEST(UninstallRoundTrip, SilentRunFailingInPreparationEndsWithCode1)
{
    TSandbox box;
    box.Enter();
    const QString folder = box.Install(box.Root() + "/app", false);
    const QString entry = box.Home() + kUserEntry;
    ASSERT_TRUE(QFile::remove(entry));
    vtrtest::WriteFile(entry + "/blocker", "a folder where the entry should be");

    const TRunResult r = box.Run(TidaraProgram(), {"-silent"}, true);
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Lines.mid(r.Lines.size() - 3),
              (QStringList{"(!) Uninstall type: silent", "<!> Failed to unregister application in start menu.",
                           "<!> Error: an error occured"}));
    EXPECT_TRUE(QFileInfo::exists(folder + "rovatune"));
    EXPECT_TRUE(RecordExists(false));
}
