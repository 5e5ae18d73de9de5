// Install -> uninstall through the real programs in a sandboxed home and registry store.
#include "UninstallerTestSupport.h"

#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include "Vtr.Registry.h"
#include "Vtr.Windows.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>
#include <cstdio>
#include <functional>
#include <sys/stat.h>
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

// A folder's entries, hidden ones and dangling links included.
QStringList Entries(const QString &Folder)
{
    return QDir(Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// What lies at Path, to see that it was left alone: its kind and its content or link target.
QString Describe(const QString &Path)
{
    const QFileInfo info(Path);
    if (info.isSymLink())
        return "link to " + info.symLinkTarget();
    if (info.isDir())
        return "folder holding " + Entries(Path).join(',');
    if (info.isFile()) {
        QFile f(Path);
        return f.open(QIODevice::ReadOnly) ? "file " + QString::fromUtf8(f.readAll()) : "unreadable file";
    }
    return "nothing";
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
        ASSERT_TRUE(QDir().mkpath(box.Home() + "/.config/Packages/rovatune"));  // the update packages' folder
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
        // The folders made for the program go once empty; kept settings keep theirs.
        EXPECT_EQ(QFileInfo::exists(box.Home() + "/.config/Vantor Software"), keepData);
        EXPECT_FALSE(QFileInfo::exists(box.Home() + "/.config/Packages"));
        EXPECT_TRUE(QFileInfo::exists(box.Home() + "/.config"));
        EXPECT_TRUE(QFileInfo::exists(box.Root() + "/Rovatune/keep.txt"));
        EXPECT_TRUE(QFileInfo::exists(box.Home() + "/Music/song.mp3"));
    }
}

// Started from the folder it deletes, the uninstaller hands over to a copy in a private folder of
// its own in the temporary folder; the copy deletes itself and that folder after it has ended.
// Whatever lies in the temporary folder under the copy's name (a stale copy, another user's file,
// a link, a folder) neither stops the run nor is touched. As root also for an all-users install,
// started as the elevated relaunch starts it.
TEST(UninstallRoundTrip, RunsFromAPrivateTemporaryCopyThatDeletesItself)
{
    struct TCase
    {
        const char *Name;
        bool AllUsers;
        std::function<void(const QString &Path, const QString &Root)> Plant;
    };
    const QList<TCase> cases = {
        {"nothing planted", false, [](const QString &, const QString &) {}},
        {"a file", false, [](const QString &p, const QString &) { vtrtest::WriteFile(p, "stale"); }},
        {"a link to a file", false,
         [](const QString &p, const QString &root) {
             vtrtest::WriteFile(root + "/elsewhere.txt", "keep");
             QFile::link(root + "/elsewhere.txt", p);
         }},
        {"a dangling link", false, [](const QString &p, const QString &root) { QFile::link(root + "/nowhere", p); }},
        {"a folder", false, [](const QString &p, const QString &) { vtrtest::WriteFile(p + "/blocker", "x"); }},
        {"a file, all users", true, [](const QString &p, const QString &) { vtrtest::WriteFile(p, "stale"); }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.AllUsers && ::geteuid() != 0) {
            // Without root an all-users install is only elevated (AllUsersInstallWithoutRootAsksForElevation).
            std::printf("%s: needs root, not run\n", c.Name);
            continue;
        }
        TSandbox box;
        box.Enter();
        const QString folder = box.Install(box.Root() + "/app", c.AllUsers);
        const QString foreign = box.Temp() + "/uninstaller_temp";
        c.Plant(foreign, box.Root());
        const QString before = Describe(foreign);
        const QStringList planted = Entries(box.Temp());

        QStringList args = {"/silent"};
        if (c.AllUsers)
            args = QStringList{"-alluser", "-force"} + args;
        const TRunResult r = box.Run(folder + "tidara", args, false);
        EXPECT_EQ(r.Code, 0) << r.Lines.join('\n').toStdString();
        EXPECT_TRUE(WaitUntil([&] { return !QFileInfo::exists(folder) && !RecordExists(c.AllUsers); }));
        EXPECT_TRUE(WaitUntil([&] { return Entries(box.Temp()) == planted; }))
            << Entries(box.Temp()).join(',').toStdString();
        EXPECT_EQ(Describe(foreign), before);
        if (QFileInfo::exists(box.Root() + "/elsewhere.txt")) {
            EXPECT_EQ(Describe(box.Root() + "/elsewhere.txt"), "file keep");
        }
    }
}

// Each run makes a fresh folder only its user may enter (mode 0700) and runs its copy from there,
// also root for an all-users install (as the elevated relaunch does). The wizard keeps the copies
// running, so their folders can be looked at.
TEST(UninstallRoundTrip, EachRunCopiesItselfIntoAFreshPrivateFolder)
{
    for (bool allUsers : {false, true}) {
        SCOPED_TRACE(allUsers ? "all users" : "per user");
        if (allUsers && ::geteuid() != 0) {
            std::printf("all users: needs root, not run\n");
            continue;
        }
        TSandbox box;
        box.Enter();
        const QString folder = box.Install(box.Root() + "/app", allUsers);
        const QString temp = QFileInfo(box.Temp()).canonicalFilePath();
        QList<TProcess> copies;
        auto findCopies = [&] {
            copies.clear();
            for (const TProcess &p : GetRunningProcesses())
                if (p.FileName.startsWith(temp + '/'))
                    copies << p;
            return copies.size();
        };
        for (int run = 1; run <= 2; ++run) {
            EXPECT_EQ(box.Run(folder + "tidara", {}, false).Code, 0);
            EXPECT_TRUE(WaitUntil([&] { return findCopies() >= run; })) << run;
        }
        QSet<QString> folders;
        for (const TProcess &p : copies) {
            const QFileInfo exe(p.FileName);
            EXPECT_EQ(exe.fileName(), "uninstaller_temp");
            EXPECT_EQ(QFileInfo(exe.absolutePath()).absolutePath(), temp);
            struct stat st = {};
            EXPECT_EQ(::lstat(QFile::encodeName(exe.absolutePath()).constData(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_EQ(st.st_mode & 07777, 0700u) << exe.absolutePath().toStdString();
            EXPECT_EQ(st.st_uid, ::geteuid());
            folders << exe.absolutePath();
        }
        EXPECT_EQ(folders.size(), 2);
        for (const TProcess &p : copies)
            p.KillProcess();
        EXPECT_TRUE(WaitUntil([&] { return findCopies() == 0; }));
        // Nothing was removed: the copies were only showing their Welcome page.
        EXPECT_TRUE(QFileInfo::exists(folder + "rovatune"));
        EXPECT_TRUE(RecordExists(allUsers));
    }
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
    // (Qt's runtime folder may stay: the sandbox sets no XDG_RUNTIME_DIR.)
    const QRegularExpression copies("^(tidara-|uninstaller_temp)");
    EXPECT_TRUE(WaitUntil([&] { return Entries(box.Temp()).filter(copies).isEmpty(); }))
        << Entries(box.Temp()).join(',').toStdString();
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

// Without root an all-users install only asks for elevation: exit code 3, nothing removed, no
// copy made, and the relaunch is pkexec with the installed program (root's, never a copy the user
// could replace) and its switches as separate arguments.
TEST(UninstallRoundTrip, AllUsersInstallWithoutRootAsksForElevation)
{
    TSandbox box;
    box.Enter();
    const QString folder = box.Install(box.Root() + "/system app", true);
    EXPECT_TRUE(QFileInfo::exists(box.Root() + "/system-share/applications/Rovatune.desktop"));
    EXPECT_FALSE(QFileInfo::exists(box.Home() + kDesktopShortcut));
    ASSERT_TRUE(RecordExists(true));

    // Another build of the program, and the installed one started from the install folder.
    for (const QString &program : {TidaraProgram(), folder + "tidara"}) {
        SCOPED_TRACE(program.toStdString());
        const TRunResult r = box.Run(program, {"-silent"}, true, true);
        EXPECT_EQ(r.Code, 3);
        EXPECT_EQ(r.Lines, (QStringList{"", "(!) Restarting as administrator"}));
        EXPECT_TRUE(RecordExists(true));
        EXPECT_TRUE(QFileInfo::exists(folder + "rovatune"));
        EXPECT_EQ(Entries(box.Temp()), QStringList());
    }

    const QStringList relaunch = {folder + "tidara", "-alluser", "-force", "-silent", "-keep-app-data", "a b"};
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
    const QString stale = box.Temp() + "/uninstaller_temp";
    vtrtest::WriteFile(stale, "stale");

    const TRunResult r = box.Run(hostile + "/tidara", {"-silent"}, false);
    EXPECT_EQ(r.Code, 0);
    EXPECT_TRUE(WaitUntil([&] { return !QFileInfo::exists(hostile) && !RecordExists(false); }));
    // The copy and its private folder went; the stale file was in no one's way.
    EXPECT_TRUE(WaitUntil([&] { return Entries(box.Temp()) == QStringList{"uninstaller_temp"}; }));
    EXPECT_EQ(Describe(stale), "file stale");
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
