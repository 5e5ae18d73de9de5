// Single instance with real processes: a second start hands over to the first and ends without
// showing its window; the lock goes with the process, however it ends.
#include "HttpsTestServer.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "support/QtPrinters.h"

namespace {

// Each test gets fresh runtime and configuration folders, so the processes started within one test
// share them while no test sees another's or the user's own.
class Instances : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Env = QProcessEnvironment::systemEnvironment();
        // Every child started by this fixture gets these folders; offscreen lets the helper create
        // its windows with no display.
        Env.insert("XDG_RUNTIME_DIR", Runtime.path());
        Env.insert("XDG_CONFIG_HOME", Config.path());
        Env.insert("QT_QPA_PLATFORM", "offscreen");
    }

    // A failed start is only recorded as a failure and the process is still returned, so the
    // caller's later waits fail too.
    std::unique_ptr<QProcess> Start(const QString &Id)
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(Env);
        p->start(UPDATE_HELPER, {"instance", Id, "--from-test"});
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }

    // Polls standard output in 20 ms steps and keeps what it has read, since each read consumes
    // it: text read here is gone for later reads of the same process. Only a line ending in a
    // newline matches, not one still being written.
    static bool WaitForLine(QProcess &P, const QByteArray &Line, int TimeoutMs = 20000)
    {
        QByteArray seen;
        return QTest::qWaitFor(
            [&] {
                P.waitForReadyRead(20);
                seen += P.readAllStandardOutput();
                return seen.contains(Line + "\n");
            },
            TimeoutMs);
    }

    QTemporaryDir Runtime, Config;
    QProcessEnvironment Env;
};

TEST_F(Instances, SecondStartHandsOverAndEnds)
{
    auto first = Start("rovatune");
    // Standard error is shown if the first start never prints its line.
    ASSERT_TRUE(WaitForLine(*first, "first")) << first->readAllStandardError().toStdString();

    const QString windowsIni = Config.filePath("Packages/rovatune/windows.ini");
    auto second = Start("rovatune");
    // The second start must end by itself after handing over, without saving window placement.
    ASSERT_TRUE(second->waitForFinished(20000));
    EXPECT_FALSE(QFile::exists(windowsIni)) << "the second start saves nothing";
    EXPECT_EQ(second->exitCode(), 0);
    const QByteArray out = second->readAllStandardOutput();
    EXPECT_TRUE(out.contains("second\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("never shown\n")) << out.toStdString();

    // The first comes to the front (it waits minimised for that) with the second's arguments.
    ASSERT_TRUE(WaitForLine(*first, "activated instance rovatune --from-test"));
    EXPECT_FALSE(QFile::exists(windowsIni));
    // The first is expected to quit normally once its standard input is closed, and only then to
    // write windows.ini.
    first->closeWriteChannel();
    ASSERT_TRUE(first->waitForFinished(20000));
    EXPECT_EQ(first->exitCode(), 0);
    EXPECT_TRUE(QFile::exists(windowsIni)) << "the first saves its placement as it quits";

    // Another identifier is another program.
    auto other = Start("tidara-test");
    EXPECT_TRUE(WaitForLine(*other, "first"));
    // Killed rather than asked to quit, as only its start as a first instance is checked.
    other->kill();
    other->waitForFinished();
}

TEST_F(Instances, LockGoesWithAKilledProcess)
{
    auto first = Start("rovatune");
    ASSERT_TRUE(WaitForLine(*first, "first"));
    first->kill();  // SIGKILL: no clean-up runs
    ASSERT_TRUE(first->waitForFinished(10000));

    // Had the killed process left its lock behind, this start would hand over instead of printing
    // "first".
    auto next = Start("rovatune");
    EXPECT_TRUE(WaitForLine(*next, "first"));
    next->kill();
    next->waitForFinished();
}

TEST_F(Instances, QuittingDuringACheckEndsAtOnce)
{
    // The server takes the request and never answers; the client's own limit is 30 s.
    updatetest::HttpsTestServer server;
    updatetest::TReply never;
    never.Mode = updatetest::TReply::TMode::NeverAnswer;
    server.SetReply("/", never);
    // Only the child's environment gets the variable; the test's own process is unchanged.
    Env.insert("VTR_HTTPS_EXTRA_CA", updatetest::TrustedCertificate().CertFile);
    QProcess p;
    p.setProcessEnvironment(Env);
    p.start(UPDATE_HELPER, {"check", server.Url()});
    // Ending within 20 s, below the client's 30 s limit, shows it did not wait for the reply.
    ASSERT_TRUE(p.waitForFinished(20000)) << "the program waited for the server";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << p.readAllStandardError().toStdString();
    EXPECT_EQ(p.exitCode(), 0);
    const QByteArray out = p.readAllStandardOutput();
    EXPECT_EQ(out, "checking\n") << "no completion after the close";
    // Exactly one request arrived, so the check had started before the program ended, and the
    // configuration file was still written.
    EXPECT_EQ(server.Requests().size(), 1);
    EXPECT_TRUE(QFile::exists(Config.filePath("Packages/rovatune/configurations.ini")));
}

} // namespace
