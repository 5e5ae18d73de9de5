// The manager's update check with the toolkit's real windows: the checking window over the main
// form, the message of a failed check, and the update window for a newer version.
#include "HttpsTestServer.h"
#include "ManagerTestSupport.h"

#include "VFX.Button.h"
#include "VFX.FormTemplates.h"
#include "VFX.TextBox.h"
#include "Vtr.Https.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "support/QtPrinters.h"

using namespace updatetest;

namespace {

// Each test gets a new, shown 700x500 form named Form1 and a manager built on it, reporting
// version 1.1.0.0. OnUpdateChecked counts the finished checks and records whether a checking
// window was a child of the form at that moment.
class UpdateWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetManagerState();
        // The HTTPS test server's certificate has to be accepted before any check can reach it.
        TrustTestCertificate();
        InstallUpdateWindows();
        qunsetenv("VTR_UPDATE_ENDPOINT");
        Form = std::make_unique<QWidget>();
        Form->setObjectName("Form1");
        Form->resize(700, 500);
        Form->show();
        Manager = new FXAppManager(Form.get());
        Manager->SetApplicationIdentifier("rovatune");
        Manager->SetApplicationName("Rovatune");
        Manager->SetAppVersion("1.1.0.0");
        Manager->SetAPIName("rovatune");
        Manager->SetUpdateCheckInterval(-1);
        Manager->SetUserUpdateWaitDelay(100);
        Manager->SetAutomaticTasks({FXAppTask::UpdatePrompt, FXAppTask::UpdateShowUserScreen});
        Manager->OnUpdateChecked = [this](QObject *) {
            ++Checked;
            ScreenAtCompletion = Form->findChild<FXTaskExecutingTemplate *>() != nullptr;
        };
    }
    // Dropping the form ends the test's windows before the next test starts.
    void TearDown() override { Form.reset(); }

    // A user's check against the server: the window the newer version opens, null when none.
    FXFormUpdateTemplate *UserCheck(HttpsTestServer &Server)
    {
        // The endpoint has to be set before Loaded, which then runs with it.
        Manager->SetAPIEndpoint(Server.Url());
        Manager->Loaded();
        Manager->InitiateUserUpdateCheck();
        // Null when no check finishes within 20 s, and also when the check opens no update window.
        if (!QTest::qWaitFor([&] { return Checked == 1; }, 20000))
            return nullptr;
        return Form->findChild<FXFormUpdateTemplate *>();
    }

    std::unique_ptr<QWidget> Form;
    FXAppManager *Manager = nullptr;
    int Checked = 0;
    bool ScreenAtCompletion = false;
};

TEST_F(UpdateWindows, FailedUserCheckShowsTheCheckingWindowThenTheMessage)
{
    // With no endpoint the check fails and the manager shows its error message.
    Manager->SetAPIEndpoint("");  // no update service
    Manager->Loaded();
    QString title, text;
    QTimer answer;
    // Polls every 20 ms for a modal dialog, reads its title and text, and presses Return. This
    // closes the dialog, whose modal loop would otherwise hold the test.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            if (auto *t = w->findChild<FXTextBox *>("DialogTitle"))
                title = t->Text();
            if (auto *t = w->findChild<FXTextBox *>("DialogText"))
                text = t->Text();
            QTest::keyClick(w, Qt::Key_Return);
        }
    });
    // Started before the check so it is already polling when the dialog appears.
    answer.start(20);
    Manager->InitiateUserUpdateCheck();
    // The checking window is over the form while the manager waits.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Checked == 1; }, 20000));
    // The title is read a moment after the check completes, when the message dialog opens.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !title.isEmpty(); }, 20000));
    EXPECT_TRUE(ScreenAtCompletion) << "the checking window was shown during the check";
    EXPECT_EQ(title, "An error occured");
    EXPECT_EQ(text, "We could not check for updates");
    // Waits up to 5 s for the checking window to leave the form.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Form->findChild<FXTaskExecutingTemplate *>(); }, 5000))
        << "closed after the check";
}

TEST_F(UpdateWindows, NewerVersionOpensTheUpdateWindow)
{
    HttpsTestServer server;
    TReply reply;
    reply.Body = R"({"version":"1.3.0.0","updateurl":"https://127.0.0.1:1/setup"})";
    server.SetReply("/", reply);
    auto *window = UserCheck(server);
    ASSERT_EQ(Checked, 1);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->AppName(), "Rovatune");
    EXPECT_EQ(window->DownloadURL, "https://127.0.0.1:1/setup");
    EXPECT_EQ(window->InstallParameters, "-ad");
    EXPECT_TRUE(window->AllowSnooze());
}

TEST_F(UpdateWindows, DownloadStartsTheServedInstallerWithItsParameters)
{
    QTemporaryDir tmp;
    // TMPDIR points at the test's own directory for the length of the test.
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    const QString marker = tmp.filePath("started-with.txt");
    qputenv("VTR_TEST_INSTALLER_OUT", QFile::encodeName(marker));
    HttpsTestServer server;
    TReply script;
    script.ContentType = "application/octet-stream";
    script.Body = "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$VTR_TEST_INSTALLER_OUT.part\"\n"
                  "mv \"$VTR_TEST_INSTALLER_OUT.part\" \"$VTR_TEST_INSTALLER_OUT\"\n";
    server.SetReply("/setup", script);
    TReply reply;
    reply.Body = QStringLiteral(R"({"version":"2.0.0.0","updateurl":"%1"})").arg(server.Url("/setup")).toUtf8();
    server.SetReply("/", reply);
    auto *window = UserCheck(server);
    ASSERT_EQ(Checked, 1);
    ASSERT_NE(window, nullptr);
    // Zero waits, so the download, start and close follow each other without pauses.
    window->WaitBeforeDownload = window->WaitBeforeStart = window->WaitBeforeClose = 0;
    bool closed = false;
    // Records the close request.
    window->OnCloseApplication = [&] { closed = true; };
    EXPECT_FALSE(QFile::exists(marker)) << "nothing runs before the user presses Download";
    // The click only lands once the form is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    QTest::mouseClick(window->DownloadButton(), Qt::LeftButton, {},
                      window->DownloadButton()->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker) || !window->LastError().isEmpty(); }, 20000));
    EXPECT_EQ(window->LastError(), "");
    QFile out(marker);
    out.open(QIODevice::ReadOnly);
    EXPECT_EQ(out.readAll(), "-ad\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }, 20000)) << "the program closes for the installer";
    qunsetenv("TMPDIR");
}

} // namespace
