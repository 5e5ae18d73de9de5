/*
 * Tests console detection by running the services_helper program as a child, so that detection
 * sees a real parent process and real standard streams. The helper writes its findings ("called=",
 * "connected=", "parent=") to standard error, and to standard output when it is a console run. A
 * run from a program through pipes or a terminal-less shell is no console run, while a run from a
 * shell inside a terminal is one, even with output redirected. The last test checks the in-process
 * Connect/Disconnect state.
 */
#include "ServicesTestSupport.h"
#include "Vtr.Console.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString Helper() { return QCoreApplication::applicationDirPath() + "/services_helper"; }

struct TOutput
{
    QByteArray Out, Err;
};

// A timeout is recorded as a failure, but whatever output exists is still returned.
TOutput Start(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(20000));
    return {p.readAllStandardOutput(), p.readAllStandardError()};
}

TEST(Console, NotCalledFromALauncher)
{
    // Started by a program (as a desktop launcher does), output to a pipe.
    TOutput r = Start(Helper(), {"console"});
    EXPECT_TRUE(r.Err.contains("called=0")) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains("connected=0"));
    EXPECT_EQ(r.Out, "");
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    // The helper reports its parent's canonical path; the trailing newline makes only a whole-line
    // match count.
    EXPECT_TRUE(r.Err.contains("parent=" + self.toUtf8() + "\n")) << r.Err.toStdString();

    // A launcher's "sh -c" wrapper without a terminal is no interactive shell.
    r = Start("setsid", {"-w", "bash", "-c", "\"$0\" console; exit $?", Helper()});
    EXPECT_TRUE(r.Err.contains("called=0")) << r.Err.toStdString();
    EXPECT_EQ(r.Out, "");
}

TEST(Console, CalledFromAShellInATerminal)
{
    if (!vtrtest::HaveProgram("script"))
        GTEST_SKIP() << "script (util-linux) is needed to give the helper a terminal";
    QTemporaryDir dir;
    const QString redirected = dir.filePath("out");
    // Standard output is the terminal.
    TOutput r = Start("script", {"-qec", "'" + Helper() + "' console", "/dev/null"});
    EXPECT_TRUE(r.Out.contains("line from helper")) << r.Out.toStdString();
    EXPECT_TRUE(r.Out.contains("called=1")) << r.Out.toStdString();

    // Output redirected to a file, parent an interactive shell: still a console run.
    r = Start("script", {"-qec", "bash -c \"'" + Helper() + "' console > '" + redirected + "'; true\"", "/dev/null"});
    EXPECT_TRUE(r.Out.contains("called=1")) << r.Out.toStdString();
    // The file holds only the helper's own line; its "called=" report goes elsewhere.
    EXPECT_EQ(vtrtest::ReadFile(redirected), "line from helper\n");
}

TEST(Console, ForcedConnectionWritesAndConnectsOnce)
{
    TOutput r = Start(Helper(), {"console-forced"});
    EXPECT_EQ(r.Out, "forced line\n");
    // Only the first forced Connect reports a new connection.
    EXPECT_TRUE(r.Err.contains("first=1 second=0 after=0")) << r.Err.toStdString();
}

TEST(Console, InProcessState)
{
    // Disconnecting first makes the result independent of earlier tests in this process.
    sysconsole::Disconnect();
    EXPECT_FALSE(sysconsole::Connected());
    EXPECT_TRUE(sysconsole::Connect(true));
    EXPECT_TRUE(sysconsole::Connected());
    // Connecting while already connected returns false.
    EXPECT_FALSE(sysconsole::Connect(true));
    sysconsole::Disconnect();
    EXPECT_FALSE(sysconsole::Connected());
}

} // namespace
