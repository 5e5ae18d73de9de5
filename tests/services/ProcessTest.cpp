#include "ServicesTestSupport.h"
#include "Vtr.Windows.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

namespace {

QString Helper() { return QCoreApplication::applicationDirPath() + "/services_helper"; }

bool WaitForFile(const QString &path, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!QFile::exists(path) && !deadline.hasExpired())
        QThread::msleep(20);
    return QFile::exists(path);
}

std::optional<TProcess> FindProcess(qint64 pid)
{
    for (const TProcess &p : GetRunningProcesses())
        if (p.PID == pid)
            return p;
    return std::nullopt;
}

// Waits until no running process has the text in its command line: a program started with a
// path of the test's own in its arguments, and any shell that would have wrapped it, have ended.
bool WaitUntilNoProcessMentions(const QString &text, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    for (;;) {
        const auto running = GetRunningProcesses();
        if (std::none_of(running.begin(), running.end(), [&](const TProcess &p) { return p.Command.contains(text); }))
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
}

TEST(Processes, ListingShowsAChildAndKillEndsIt)
{
    QProcess sleeper;
    sleeper.start(QStandardPaths::findExecutable("sleep"), {"30"});
    ASSERT_TRUE(sleeper.waitForStarted());

    const QList<TProcess> all = GetRunningProcesses();
    ASSERT_FALSE(all.isEmpty());
    for (int i = 1; i < all.size(); ++i)
        ASSERT_LT(all[i - 1].PID, all[i].PID);
    const auto self = FindProcess(QCoreApplication::applicationPid());
    ASSERT_TRUE(self);
    EXPECT_EQ(self->FileName, QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());

    const auto child = FindProcess(sleeper.processId());
    ASSERT_TRUE(child);
    EXPECT_EQ(child->Module, "sleep");
    EXPECT_EQ(child->FileName, QFileInfo(QStandardPaths::findExecutable("sleep")).canonicalFilePath());
    EXPECT_EQ(child->ParentPID, QCoreApplication::applicationPid());
    EXPECT_TRUE(child->Command.endsWith("sleep 30")) << child->Command.toStdString();
    EXPECT_EQ(child->Threads, 1);

    child->KillProcess();
    ASSERT_TRUE(sleeper.waitForFinished(10000));
    EXPECT_EQ(sleeper.exitStatus(), QProcess::CrashExit);
}

// CloseProcess asks politely (SIGTERM): a program that ignores it keeps running; KillProcess
// (SIGKILL) cannot be ignored.
TEST(Processes, CloseAsksKillForces)
{
    QProcess stubborn;
    // The handler says when the signal has arrived; the program goes on running.
    stubborn.start("bash", {"-c", "trap 'echo term' TERM; echo ready; while :; do sleep 0.05; done"});
    ASSERT_TRUE(stubborn.waitForReadyRead(10000));
    ASSERT_EQ(stubborn.readLine().trimmed(), "ready");
    TProcess p;
    p.PID = qint32(stubborn.processId());
    p.CloseProcess();
    QDeadlineTimer deadline(10000);
    while (!stubborn.canReadLine() && stubborn.state() == QProcess::Running && !deadline.hasExpired())
        stubborn.waitForReadyRead(100);
    EXPECT_EQ(stubborn.readLine().trimmed(), "term");
    EXPECT_EQ(stubborn.state(), QProcess::Running);
    p.KillProcess();
    EXPECT_TRUE(stubborn.waitForFinished(10000));

    QProcess polite;
    polite.start(QStandardPaths::findExecutable("sleep"), {"30"});
    ASSERT_TRUE(polite.waitForStarted());
    TProcess q;
    q.PID = qint32(polite.processId());
    q.CloseProcess();
    EXPECT_TRUE(polite.waitForFinished(10000));
}

TEST(Processes, KillingAGoneProcessDoesNothing)
{
    QProcess quick;
    quick.start(QStandardPaths::findExecutable("true"), {});
    ASSERT_TRUE(quick.waitForFinished(10000));
    TProcess gone;
    gone.PID = qint32(quick.processId());
    ASSERT_FALSE(FindProcess(gone.PID));
    gone.KillProcess();
    gone.CloseProcess();

    // PID 0 would signal our whole process group: run it in a session of its own so a
    // fault cannot take the test runner with it.
    QByteArray out;
    EXPECT_EQ(vtrtest::RunProgram("setsid", {"-w", Helper(), "kill-zero"}, &out), 0);
    EXPECT_EQ(out.trimmed(), "alive");
}

QStringList ReadRecorded(const QString &file)
{
    const QByteArray data = vtrtest::ReadFile(file);
    QStringList parts;
    for (const QByteArray &p : data.split('\0'))
        parts.append(QString::fromUtf8(p));
    return parts;  // working folder, then the arguments
}

// Parameters are an argument vector: shell syntax inside them is passed on as text.
TEST(ShellRun, ParametersAreLiteralArguments)
{
    QTemporaryDir dir;
    const QString record = dir.filePath("args");
    const QString canary1 = dir.filePath("canary1"), canary2 = dir.filePath("canary2"),
                  canary3 = dir.filePath("canary3");
    const QStringList tricky = {"; touch " + canary1,
                                "$(touch " + canary2 + ")",
                                "`touch " + canary3 + "`",
                                "a b",
                                "",
                                "*",
                                "'quoted' \"double\"",
                                "| cat /etc/passwd",
                                QString::fromUtf8("Zoë ☃")};
    ShellRun(Helper(), false, QStringList{"argv", record} + tricky, false, dir.path());
    ASSERT_TRUE(WaitForFile(record));
    EXPECT_EQ(ReadRecorded(record), QStringList{dir.path()} + tricky);
    // A shell around the helper would have run the touches before it ended.
    ASSERT_TRUE(WaitUntilNoProcessMentions(record));
    EXPECT_FALSE(QFile::exists(canary1));
    EXPECT_FALSE(QFile::exists(canary2));
    EXPECT_FALSE(QFile::exists(canary3));
}

TEST(ShellRun, ProgramLookup)
{
    QTemporaryDir dir;
    // A path with a folder is taken relative to the working folder.
    QFile::copy(Helper(), dir.filePath("helper-copy"));
    QFile::setPermissions(dir.filePath("helper-copy"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ShellRun("./helper-copy", true, {"argv", dir.filePath("relative")}, false, dir.path());
    ASSERT_TRUE(WaitForFile(dir.filePath("relative")));

    // A bare name is looked up on PATH only, never in the working folder.
    EXPECT_TRUE(ShellRunCommand("helper-copy", {"argv", dir.filePath("bare")}, false, dir.path()).Program.isEmpty());
    ShellRun("helper-copy", true, {"argv", dir.filePath("bare")}, false, dir.path());
    ASSERT_TRUE(WaitUntilNoProcessMentions(dir.filePath("bare")));
    EXPECT_FALSE(QFile::exists(dir.filePath("bare")));

    // ShellOpen runs in the current folder.
    ShellOpen(Helper(), {"argv", dir.filePath("open")});
    ASSERT_TRUE(WaitForFile(dir.filePath("open")));
    EXPECT_EQ(ReadRecorded(dir.filePath("open")).value(0), QDir::currentPath());

    // Nothing to start: no crash, nothing happens.
    ShellRun(dir.filePath("missing-program"), false, {}, false, "");
    ShellRun("", false, {}, false, "");
}

TEST(ShellRun, ElevatedWhenAlreadyAdministratorRunsDirectly)
{
    if (!IsAdministrator())
        GTEST_SKIP() << "needs root: otherwise elevation goes through pkexec and its prompt";
    QTemporaryDir dir;
    ShellRun(Helper(), false, {"argv", dir.filePath("elevated")}, true, dir.path());
    ASSERT_TRUE(WaitForFile(dir.filePath("elevated")));
}

} // namespace
