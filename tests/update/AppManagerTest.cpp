// The application manager's start-up, update checks against a real HTTPS server, and shutdown.
#include "HttpsTestServer.h"
#include "ManagerTestSupport.h"

#include "Platform.IniFile.h"
#include "Vtr.Https.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QLocale>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "support/QtPrinters.h"
#include <memory>

using namespace updatetest;

namespace {

// Each test starts with a fresh manager state, the test certificate trusted, a 20 s HTTPS timeout
// and a new parent form; Started and Checked count the OnUpdateStartCheck and OnUpdateChecked
// callbacks the manager fires.
class AppManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetManagerState();
        TrustTestCertificate();
        SetHttpsTimeoutMs(20000);
        // Cleared so neither DefaultUpdateEndpoint nor a new manager picks up an endpoint that
        // EndpointFromTheEnvironment set.
        qunsetenv("VTR_UPDATE_ENDPOINT");
        Form = std::make_unique<QWidget>();
        // The object name is the section windows.ini stores the placement under, which the first
        // test reads back as "Form1".
        Form->setObjectName("Form1");
        Started = Checked = 0;
    }
    void TearDown() override
    {
        // Cleared before the reset below destroys the manager along with its form, so no stale
        // pointer outlives the test.
        Manager = nullptr;
        Form.reset();  // the component goes with its form
        // Puts the timeout back, since single tests lower it to 1500 ms or raise it to ten
        // minutes.
        SetHttpsTimeoutMs(30000);
    }

    // The main form's settings.
    FXAppManager *MakeManager(const QString &Endpoint)
    {
        // The constructor throws EAbort for a second manager or a parent that is not the form, so
        // a test that needs another manager runs TearDown and SetUp first.
        Manager = new FXAppManager(Form.get());
        Manager->SetApplicationIdentifier("Rovatune");
        // Interval in days: with 7, a last check 7 days ago starts a check at Loaded and 6 days
        // ago does not.
        Manager->SetUpdateCheckInterval(7);
        Manager->SetAppVersion("1.1.0.0");
        Manager->SetAPIName("rovatune");
        Manager->SetAPIEndpoint(Endpoint);
        Manager->SetApplicationName("Rovatune");
        Manager->SetHasAppData(true);
        // With WindowSaveForm listed, destroying the form leaves its placement in windows.ini,
        // which the first test checks.
        Manager->SetAutomaticTasks({FXAppTask::UpdatePrompt, FXAppTask::UpdateShowUserScreen,
                                    FXAppTask::WindowSaveForm, FXAppTask::WindowLoadForm});
        Manager->SetUserUpdateWaitDelay(50);
        // Checked only ever grows within a test; WaitChecked polls it.
        Manager->OnUpdateStartCheck = [this](QObject *) { ++Started; };
        Manager->OnUpdateChecked = [this](QObject *) { ++Checked; };
        return Manager;
    }

    void WriteLastUpdate(const QDate &Date)
    {
        // Creates the package folder first so UpdateFile has somewhere to write
        // configurations.ini.
        QDir().mkpath(ConfigHome() + "Packages/rovatune");
        TMemIniFile ini(ConfigHome() + "Packages/rovatune/configurations.ini");
        // Stored in the locale's short format, the same string the manager's LastUpdateCheck()
        // returns; under en-US this is "M/d/yy" with a two-digit year.
        ini.WriteString("Passive", "Last update", QLocale().toString(Date, QLocale::ShortFormat));
        ini.UpdateFile();
    }

    // Count is cumulative: the third check in one test waits for Checked >= 3. The 30 s limit
    // exceeds the 20 s HTTPS timeout, so even a timed-out check reports in time.
    bool WaitChecked(int Count = 1) { return QTest::qWaitFor([&] { return Checked >= Count; }, 30000); }

    // Only status and body are set; content type and mode keep TReply's defaults.
    static TReply Json(const QByteArray &Body, int Status = 200)
    {
        TReply r;
        r.Status = Status;
        r.Body = Body;
        return r;
    }

    std::unique_ptr<QWidget> Form;
    FXAppManager *Manager = nullptr;
    int Started = 0;
    int Checked = 0;
};

// Last check 30 days ago with interval 7 makes Loaded check at once; the server's version equals
// the client's, so nothing is shown but today becomes the last check, in memory first and on disk
// at shutdown.
TEST_F(AppManagerTest, SameVersionShowsNothingButAdvancesLastUpdate)
{
    HttpsTestServer server;
    server.SetReply("/", Json(R"({"version":"1.1.0.0","updateurl":"https://127.0.0.1/setup"})"));
    WriteLastUpdate(QDate::currentDate().addDays(-30));
    MakeManager(server.Url())->Loaded();
    ASSERT_TRUE(WaitChecked());
    EXPECT_EQ(Started, 1);
    EXPECT_TRUE(AppManagerClass()->UpdateCheckSuccess());
    EXPECT_EQ(AppManagerClass()->UpdateCheckResult(), 0);
    EXPECT_TRUE(Shown().Messages.isEmpty()) << Shown().Messages.join(";").toStdString();
    EXPECT_TRUE(Shown().Offers.isEmpty());
    EXPECT_EQ(AppManagerClass()->LastUpdateCheck().date(), QDate::currentDate());
    const QString today = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    EXPECT_EQ(Manager->LastUpdateCheck(), today);
    ASSERT_EQ(server.Requests().size(), 1);
    // The exact request body the client posts, compared as bytes, so key order and spacing matter.
    EXPECT_EQ(server.Requests()[0].Body, R"({"mode":"getversion","app":"rovatune","client-version":"1.1.0.0"})");

    // The date reaches configurations.ini at shutdown, with the placement in windows.ini.
    Form.reset();
    // Read only after Form.reset(), proving the date is written when the manager is destroyed;
    // Passive is the only section.
    TMemIniFile config(ConfigHome() + "Packages/rovatune/configurations.ini");
    EXPECT_EQ(config.ReadString("Passive", "Last update", ""), today);
    EXPECT_EQ(config.ReadSections(), QStringList{"Passive"});
    TMemIniFile windows(ConfigHome() + "Packages/rovatune/windows.ini");
    EXPECT_EQ(windows.ReadSection("Form1"), (QStringList{"State", "Left", "Top", "Width", "Height"}));
}

TEST_F(AppManagerTest, NewerVersionIsOfferedOrReportedWithoutLink)
{
    HttpsTestServer server;
    server.SetReply("/", Json(R"({"version":"1.2.0.0","updateurl":"https://127.0.0.1:1/setup.bin"})"));
    MakeManager(server.Url())->Loaded();  // no configurations.ini: the first start checks
    ASSERT_TRUE(WaitChecked());
    EXPECT_TRUE(AppManagerClass()->NewVersion());
    ASSERT_EQ(Shown().Offers.size(), 1);
    const FXUpdateOffer offer = Shown().Offers[0];
    EXPECT_TRUE(offer.AllowSnooze);
    EXPECT_EQ(offer.AppName, "Rovatune");
    EXPECT_EQ(offer.DownloadURL, "https://127.0.0.1:1/setup.bin");
    EXPECT_EQ(offer.InstallParameters, "-ad");
    EXPECT_TRUE(Shown().Messages.isEmpty());

    // Forced: no snooze. Without "updateurl": the message instead of the window.
    EXPECT_FALSE(ResolveUpdateOffer(true).AllowSnooze);
    // The second, user-started check makes Checked 2; with no link it adds the message instead of
    // a second offer, and the checking screen opens and closes once.
    server.SetReply("/", Json(R"({"version":"1.2.0.0"})"));
    Manager->InitiateUserUpdateCheck();
    ASSERT_TRUE(WaitChecked(2));
    EXPECT_TRUE(Manager->UpdateCheckUserInitiated());
    EXPECT_EQ(Shown().Offers.size(), 1);
    EXPECT_EQ(Shown().Messages,
              QStringList{"An error occured|The update link was not found. You will need to update manually."});
    EXPECT_EQ(Shown().CheckScreens, 1);
    EXPECT_EQ(Shown().ClosedScreens, 1);
    EXPECT_EQ(Shown().CheckScreenText,
              "Checking the update server for a new version of \"Rovatune\". Please stand by...");
}

// Four failures: a body that is not JSON, a version that is not a string, HTTP 503, and no answer,
// which ends by the 1500 ms timeout below. Each still counts as a finished check, records today
// and clears CheckingForUpdates.
TEST_F(AppManagerTest, FailedChecksReportAndTheProgramGoesOn)
{
    HttpsTestServer server;
    TReply never;
    never.Mode = TReply::TMode::NeverAnswer;
    const TReply replies[] = {Json("not json"), Json(R"({"version":2})"), Json("{}", 503), never};
    SetHttpsTimeoutMs(1500);
    MakeManager(server.Url());
    int expected = 0;
    for (const TReply &reply : replies) {
        server.SetReply("/", reply);
        Manager->InitiateUserUpdateCheck();
        ASSERT_TRUE(WaitChecked(++expected));
        EXPECT_FALSE(AppManagerClass()->UpdateCheckSuccess());
        EXPECT_EQ(AppManagerClass()->UpdateCheckResult(), 0);
        EXPECT_EQ(AppManagerClass()->LastUpdateCheck().date(), QDate::currentDate());
        EXPECT_FALSE(AppManagerClass()->CheckingForUpdates());
    }
    // QStringList(expected, ...) is four copies of the same message, one per failed check.
    EXPECT_EQ(Shown().Messages, QStringList(expected, "An error occured|We could not check for updates"));
    EXPECT_EQ(Shown().ClosedScreens, expected);
}

// A check starts when the days since the last one reach the interval: 7 of 7 checks, 6 of 7 does
// not, interval 0 checks on the same day, interval -1 never checks even after 400 days, and no
// date at all checks.
TEST_F(AppManagerTest, IntervalDecidesWhetherStartUpChecks)
{
    HttpsTestServer server;
    server.SetReply("/", Json(R"({"version":"1.0.0.0"})"));
    struct Case
    {
        int DaysAgo;  // -1: never checked
        int Interval;
        bool Checks;
    };
    const Case cases[] = {{7, 7, true}, {6, 7, false}, {-1, 7, true}, {400, -1, false},
                          {0, 0, true}, {1, 1, true},  {0, 1, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.DaysAgo << " days ago, interval " << c.Interval);
        // A new form and manager for each case, since a second manager on the same program throws.
        TearDown();
        SetUp();
        if (c.DaysAgo >= 0)
            WriteLastUpdate(QDate::currentDate().addDays(-c.DaysAgo));
        MakeManager(server.Url())->SetUpdateCheckInterval(c.Interval);
        Manager->Loaded();
        // Read right after Loaded without waiting, so a start-up check must begin inside Loaded
        // itself.
        EXPECT_EQ(Started, c.Checks ? 1 : 0);
        if (c.Checks) {
            ASSERT_TRUE(WaitChecked());
        }
        EXPECT_TRUE(Shown().Messages.isEmpty()) << "an older service version shows nothing";
    }
}

// With an empty endpoint Loaded starts nothing, yet a user check still finishes: one failure
// message and the checking screen closed.
TEST_F(AppManagerTest, WithoutEndpointOnlyUserChecksReportAFailure)
{
    MakeManager("")->Loaded();
    EXPECT_EQ(Started, 0) << "automatic checks are skipped";
    // A short pump so a late message from Loaded would have time to appear.
    QTest::qWait(50);
    EXPECT_TRUE(Shown().Messages.isEmpty());

    Manager->InitiateUserUpdateCheck();
    ASSERT_TRUE(WaitChecked());
    EXPECT_EQ(Shown().Messages, QStringList{"An error occured|We could not check for updates"});
    EXPECT_EQ(Shown().ClosedScreens, 1);
}

// The constructor alone takes its endpoint from DefaultUpdateEndpoint, which reads
// VTR_UPDATE_ENDPOINT; no MakeManager, so the endpoint is not overwritten.
TEST_F(AppManagerTest, EndpointFromTheEnvironment)
{
    HttpsTestServer server;
    server.SetReply("/env/", Json(R"({"version":"1.1.0.0"})"));
    qputenv("VTR_UPDATE_ENDPOINT", server.Url("/env/").toUtf8());
    EXPECT_EQ(DefaultUpdateEndpoint(), server.Url("/env/"));
    Manager = new FXAppManager(Form.get());
    EXPECT_EQ(Manager->APIEndpoint(), server.Url("/env/"));
    qunsetenv("VTR_UPDATE_ENDPOINT");
}

// The server never answers, so the check Loaded started is still running when the user asks; no
// second request goes out, the running check reports once after 1500 ms and closes the user's
// checking screen, and the 200 ms wait confirms no late second report.
TEST_F(AppManagerTest, UserCheckDuringAnAutomaticOneStartsNoSecond)
{
    HttpsTestServer server;
    TReply never;
    never.Mode = TReply::TMode::NeverAnswer;
    server.SetReply("/", never);
    SetHttpsTimeoutMs(1500);
    MakeManager(server.Url())->Loaded();
    EXPECT_TRUE(AppManagerClass()->CheckingForUpdates());
    Manager->InitiateUserUpdateCheck();
    EXPECT_EQ(Shown().CheckScreens, 1);
    ASSERT_TRUE(WaitChecked());
    EXPECT_EQ(Started, 1);
    EXPECT_EQ(server.Requests().size(), 1);
    EXPECT_EQ(Shown().ClosedScreens, 1) << "the running check's end closes the checking window";
    QTest::qWait(200);
    EXPECT_EQ(Checked, 1);
}

// The ten-minute timeout means only the close can end the check; waiting for the recorded request
// ensures the check is in flight before the form goes.
TEST_F(AppManagerTest, ClosingDuringACheckNeitherWaitsForTheServerNorReports)
{
    HttpsTestServer server;
    TReply never;
    never.Mode = TReply::TMode::NeverAnswer;
    server.SetReply("/", never);
    SetHttpsTimeoutMs(10 * 60 * 1000);
    MakeManager(server.Url())->Loaded();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Requests().size() == 1; }, 20000));
    Form.reset();  // would hang here for ten minutes if the close waited for the server
    EXPECT_FALSE(AppManagerClass()->CheckingForUpdates());
    // Gives a late callback or message 300 ms to appear; none must.
    QTest::qWait(300);
    EXPECT_EQ(Checked, 0);
    EXPECT_TRUE(Shown().Messages.isEmpty());
}

// No endpoint and interval -1 keep Loaded from checking, so only folders and construction are
// exercised.
TEST_F(AppManagerTest, FoldersAndConstructionRules)
{
    MakeManager("");
    Manager->AppDataStructure() << "covers" << "logs/old";
    EXPECT_EQ(Manager->AppData(), ConfigHome() + "Vantor Software/Rovatune/");
    EXPECT_TRUE(QDir(Manager->AppData()).exists()) << "HasAppData makes the folder";
    EXPECT_EQ(AppManagerClass()->AppSelfFolder(), ConfigHome() + "Packages/rovatune/");
    EXPECT_EQ(Manager->ApplicationIdentifier(), "rovatune");
    Manager->SetUpdateCheckInterval(-1);
    Manager->Loaded();
    // The AppDataStructure entries are checked after Loaded; nested entries such as "logs/old" are
    // made with their parents.
    EXPECT_TRUE(QDir(Manager->AppData() + "covers").exists());
    EXPECT_TRUE(QDir(Manager->AppData() + "logs/old").exists());
    EXPECT_EQ(Manager->LastUpdateCheck(), "") << "never checked";

    // One component per program, and only on a form.
    EXPECT_THROW(FXAppManager second(Form.get()), EAbort);
    QWidget child(Form.get());
    EXPECT_THROW(FXAppManager onChild(&child), EAbort);
    EXPECT_EQ(Shown().Messages,
              (QStringList{"Application Manager GUI|Hey! The Application may only have one App Manager.\r\r"
                           "Please place It on the main form.",
                           "Application Manager GUI|The Application manager must have the form as a Form."}));

    // Without a publisher or a name the folder falls back.
    Manager->SetPublisherName("");
    // With both names empty AppData falls back to ConfigHome plus the lower-case identifier.
    Manager->SetApplicationName("");
    EXPECT_EQ(Manager->AppData(), ConfigHome() + "rovatune/");
}

// A date five days ago stored as "M/d/yy" must read as this century; read as the previous one it
// would be about a hundred years old and the 7-day interval would start a check, so Started must
// stay 0. The port-1 endpoint is therefore never contacted.
TEST_F(AppManagerTest, TwoDigitYearsReadAsThisCentury)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));  // "M/d/yy"
    ASSERT_FALSE(QLocale().dateFormat(QLocale::ShortFormat).contains("yyyy"));
    const QDate fiveDaysAgo = QDate::currentDate().addDays(-5);
    WriteLastUpdate(fiveDaysAgo);
    MakeManager("https://127.0.0.1:1/")->Loaded();
    EXPECT_EQ(AppManagerClass()->LastUpdateCheck().date(), fiveDaysAgo);
    EXPECT_EQ(Started, 0) << "five days ago, not a century";
    // Restores the default locale so later tests see their own short format.
    QLocale::setDefault(before);
}

// A value that is no date counts as never checked, so Loaded checks; today's date in ISO form is
// accepted whatever the locale, so the second Loaded starts nothing.
TEST_F(AppManagerTest, UnreadableLastUpdateChecksAgain)
{
    HttpsTestServer server;
    server.SetReply("/", Json(R"({"version":"1.1.0.0"})"));
    QDir().mkpath(ConfigHome() + "Packages/rovatune");
    TMemIniFile ini(ConfigHome() + "Packages/rovatune/configurations.ini");
    ini.WriteString("Passive", "Last update", "yesterday-ish");
    ini.UpdateFile();
    MakeManager(server.Url())->Loaded();
    EXPECT_EQ(Started, 1);
    ASSERT_TRUE(WaitChecked());
    // An ISO date written under another locale still counts.
    TearDown();
    SetUp();
    TMemIniFile iso(ConfigHome() + "Packages/rovatune/configurations.ini");
    QDir().mkpath(ConfigHome() + "Packages/rovatune");
    iso.WriteString("Passive", "Last update", QDate::currentDate().toString(Qt::ISODate));
    iso.UpdateFile();
    MakeManager(server.Url())->Loaded();
    EXPECT_EQ(Started, 0);
}

} // namespace
