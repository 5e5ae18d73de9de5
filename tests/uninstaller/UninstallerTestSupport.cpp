/*
 * Shared helpers for the uninstaller tests, centred on a sandbox that gives each test its own
 * home, temporary folder, registry store and system data folder through environment variables.
 * Environment builds those variables for child processes, and Enter sets the same paths in this
 * process through ScopedEnv objects the sandbox holds. Install installs the built tree into a
 * folder with cmake and registers it by running the installed program. Run starts a program with
 * the sandbox environment, optionally under a pseudo-terminal and, as root, as uid 65534, and
 * returns its exit code and output lines. WaitUntil polls a condition for up to 60 seconds.
 */
#include "UninstallerTestSupport.h"

#include "support/TestSupport.h"
#include "services/ServicesTestSupport.h"

#include "Vtr.Registry.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>
#include <functional>
#include <unistd.h>

namespace {

QString ShellQuote(const QString &s)
{
    // Wraps the text in single quotes and turns each ' into '\'' (close, escaped quote, reopen),
    // so "it's" becomes 'it'\''s' and sh expands nothing in it.
    QString q = s;
    q.replace('\'', "'\\''");
    return '\'' + q + '\'';
}

void OpenToEveryone(const QString &root)
{
    // In Qt's flags 0x7777 is read, write and execute for owner, user, group and others; the root
    // and every folder below it get it so uid 65534 can reach the sandbox, while files are left
    // unchanged.
    QFile::setPermissions(root, QFileDevice::Permissions(0x7777));
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        QFile::setPermissions(it.next(), QFileDevice::Permissions(0x7777));
}

} // namespace

QString TidaraProgram() { return QStringLiteral(TIDARA_BIN); }
QString HelperProgram() { return QStringLiteral(TIDARA_HELPER_BIN); }

QString UninstallKey(bool AllUsers)
{
    return QString(AllUsers ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER") +
           "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Rovatune";
}

bool RecordExists(bool AllUsers) { return TWinRegistry().KeyExists(UninstallKey(AllUsers)); }

bool WaitUntil(const std::function<bool()> &Condition)
{
    QElapsedTimer t;
    t.start();
    while (!Condition()) {
        // The limit is 60 seconds, polled every 50 ms on the calling thread, so a condition that
        // needs Qt events must process them itself.
        if (t.elapsed() > 60000)
            return false;
        QThread::msleep(50);
    }
    return true;
}

TSandbox::TSandbox()
{
    QDir().mkpath(Home());
    // The temporary folder is "tmp" unless SetTempName is called again later.
    SetTempName("tmp");
}

TSandbox::~TSandbox() = default;

void TSandbox::SetTempName(const QString &Name)
{
    FTemp = Root() + '/' + Name;
    QDir().mkpath(FTemp);
}

void TSandbox::SetDisplay(const QString &Display, const QString &XAuthority)
{
    FDisplay = Display;
    FXAuthority = XAuthority;
}

QProcessEnvironment TSandbox::Environment() const
{
    // XDG overrides and display variables are removed so paths follow HOME and programs run
    // offscreen unless SetDisplay has given a display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", Home());
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
        env.remove(name);
    env.insert("VTR_REGISTRY_DIR", Root() + "/registry");
    env.insert("VTR_SYSTEM_DATA_DIR", Root() + "/system-share");
    env.insert("TMPDIR", FTemp);
    env.remove("DISPLAY");
    env.remove("XAUTHORITY");
    env.remove("WAYLAND_DISPLAY");
    if (!FDisplay.isEmpty()) {
        env.insert("DISPLAY", FDisplay);
        env.insert("XAUTHORITY", FXAuthority);
    }
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("SHELL", "/bin/sh");
    return env;
}

void TSandbox::Enter()
{
    const QProcessEnvironment env = Environment();
    // Only the four path variables are set, and the XDG ones are handed to ScopedEnv with no
    // value; DISPLAY and the Qt platform stay as they are in this process.
    for (const char *name : {"HOME", "VTR_REGISTRY_DIR", "VTR_SYSTEM_DATA_DIR", "TMPDIR"})
        FEnv.push_back(std::make_unique<ScopedEnv>(name, env.value(name).toLocal8Bit()));
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        FEnv.push_back(std::make_unique<ScopedEnv>(name, QByteArray(), true));
}

QString TSandbox::Install(const QString &Folder, bool AllUsers)
{
    QProcess p;
    p.setProcessEnvironment(Environment());
    // Installs the build tree's output with Folder as the prefix, using this sandbox's
    // environment.
    p.start(QStringLiteral(CMAKE_BIN), {"--install", QStringLiteral(BUILD_DIR), "--prefix", Folder});
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QStringList args = {"--register"};
    if (AllUsers)
        args << "--all-users";
    const TRunResult r = Run(Folder + "/tidara", args, false);
    EXPECT_EQ(r.Code, 0) << r.Lines.join('\n').toStdString();
    // cleanPath drops any trailing or doubled '/', then exactly one is added, so "/r/app" and
    // "/r/app/" both give "/r/app/" and callers can append file names directly.
    return QDir::cleanPath(Folder) + '/';
}

TRunResult TSandbox::Run(const QString &Program, const QStringList &Args, bool Console, bool AsNobody)
{
    QString program = Program;
    QStringList args = Args;
    // For a console run the command is rebuilt as one sh string for script -qec, which runs it on
    // a pseudo-terminal, throws away the typescript and returns the child's exit code.
    if (Console) {
        QStringList words = {ShellQuote(Program)};
        for (const QString &a : Args)
            words << ShellQuote(a);
        program = "script";
        args = {"-qec", words.join(' '), "/dev/null"};
    }
    // Only as root does setpriv switch to uid and gid 65534 with no supplementary groups;
    // otherwise the program runs as the current user.
    if (AsNobody && ::geteuid() == 0) {
        OpenToEveryone(Root());
        args = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", "--", program} + args;
        program = "setpriv";
    }
    QProcess p;
    p.setProcessEnvironment(Environment());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setWorkingDirectory(Root());
    p.start(program, args);
    TRunResult r;
    // On a start or finish timeout the failure is recorded, the process is killed and a default
    // TRunResult is returned.
    if (!p.waitForStarted(30000) || !p.waitForFinished(120000)) {
        ADD_FAILURE() << "could not run " << program.toStdString();
        p.kill();
        p.waitForFinished();
        return r;
    }
    // A run ended by a crash or signal reports -1.
    r.Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    QString out = QString::fromUtf8(p.readAll());
    // The terminal writes CRLF, so '\r' is removed and one final newline dropped: "a\r\nb\r\n"
    // gives {"a","b"}, and empty output gives {""}.
    out.remove('\r');
    if (out.endsWith('\n'))
        out.chop(1);
    r.Lines = out.split('\n');
    return r;
}
