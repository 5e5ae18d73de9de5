// The update client against a real HTTPS server on 127.0.0.1: the request as sent, the replies it
// accepts and every kind of bad answer, and the installer download.
#include "HttpsTestServer.h"
#include "VFX.Version.h"
#include "Vtr.Https.h"
#include "Vtr.Version.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "support/QtPrinters.h"

#include <sys/stat.h>

using namespace updatetest;

namespace {

// Every test trusts the test certificate and shortens the HTTPS timeout to 20 s; TearDown sets it
// back to 30 s.
class UpdateClient : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TrustTestCertificate();
        SetHttpsTimeoutMs(20000);
    }
    void TearDown() override { SetHttpsTimeoutMs(30000); }

    // A reply with the given status and body, sent as application/json, the TReply default.
    static TReply Json(const QByteArray &Body, int Status = 200)
    {
        TReply r;
        r.Status = Status;
        r.Body = Body;
        return r;
    }
};

TEST_F(UpdateClient, RequestIsOneCompactJsonPostWithEscapedText)
{
    HttpsTestServer server;
    // Both loads below use this path; the server keeps each request in order for the checks at the
    // end.
    server.SetReply("/api/", Json(R"({"version":"1.2.0.0"})"));

    FXVersion v;
    v.APILoad("rovatune", FXVersion(1, 1, 0, 0), server.Url("/api/"));
    EXPECT_EQ(v, FXVersion(1, 2, 0, 0));
    // A reply without the member gives an empty link rather than an error.
    EXPECT_EQ(v.GetDownloadLink("updateurl"), "") << "a reply without the member";

    // Non-ASCII and control characters as \u escapes of UTF-16 units; quotes and backslashes
    // escaped; an empty running version sends no "client-version".
    FXVersion().APILoad(QString::fromUtf8("r\u00f6va\"\\\n\U0001F3B5"), server.Url("/api/"));

    const QList<TRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].Method, "POST");
    EXPECT_EQ(requests[0].Path, "/api/") << "the endpoint is used unchanged";
    EXPECT_EQ(requests[0].Headers.value("content-type"), "application/json");
    // The body is compact JSON with its keys in this order, and the running version is sent as
    // four dotted parts.
    EXPECT_EQ(requests[0].Body,
              R"({"mode":"getversion","app":"rovatune","client-version":"1.1.0.0"})");
    EXPECT_EQ(requests[1].Body,
              R"({"mode":"getversion","app":"r\u00F6va\"\\\u000A\uD83C\uDFB5"})");
}

TEST_F(UpdateClient, ReplyIsKeptForTheDownloadLink)
{
    HttpsTestServer server;
    // Members beyond version are kept in APIResponse, from which GetDownloadLink reads updateurl.
    server.SetReply("/", Json(R"({"version":"2.0.1.7","updateurl":"https://127.0.0.1/setup","extra":[1]})"));
    FXVersion v;
    v.APILoad("rovatune", FXVersion(1, 1, 0, 0), server.Url());
    EXPECT_EQ(v, FXVersion(2, 0, 1, 7));
    EXPECT_EQ(v.GetDownloadLink("updateurl"), "https://127.0.0.1/setup");
    EXPECT_TRUE(v.APIResponse.contains("extra"));
}

struct BadCase
{
    const char *Name;
    TReply Reply;
    const char *Error;  // part of the error's message
};

TEST_F(UpdateClient, EveryBadAnswerFailsTheCheck)
{
    TReply text = Json("hello", 200);
    text.ContentType = "text/plain";
    TReply never;
    never.Mode = TReply::TMode::NeverAnswer;
    TReply endless;
    endless.Mode = TReply::TMode::Endless;
    // 2 << 20 is 2 MiB of padding in an otherwise valid reply, so the error comes from its size
    // rather than from parsing; the Endless reply checks the same limit without a length.
    TReply huge = Json("{\"version\":\"1.0.0.0\",\"pad\":\"" + QByteArray(2 << 20, 'p') + "\"}");
    const BadCase cases[] = {
        {"not JSON", text, "not a JSON object"},
        {"JSON array", Json("[\"1.2.0.0\"]"), "not a JSON object"},
        {"truncated JSON", Json("{\"version\":\"1.2"), "not a JSON object"},
        {"version is a number", Json(R"({"version":1.2})"), "has no version"},
        {"no version", Json(R"({"updateurl":"https://x/"})"), "has no version"},
        {"version not numeric", Json(R"({"version":"1.2.beta"})"), "not a valid integer"},
        {"error status", Json(R"({"version":"9.0.0.0"})", 500), "status 500"},
        {"not found", Json(R"({"version":"9.0.0.0"})", 404), "status 404"},
        {"oversized with length", huge, "larger than"},
        {"oversized without length", endless, "larger than"},
        {"never answers", never, "did not answer in time"},
    };
    HttpsTestServer server;
    // One server serves all cases; each case replaces the reply at "/" before its request.
    for (const BadCase &c : cases) {
        SCOPED_TRACE(c.Name);
        server.SetReply("/", c.Reply);
        // Only the never-answering case gets a 1.5 s limit, so the loop does not wait 20 s for it.
        SetHttpsTimeoutMs(c.Reply.Mode == TReply::TMode::NeverAnswer ? 1500 : 20000);
        FXVersion v(5, 5, 5, 5);
        try {
            v.APILoad("rovatune", FXVersion(1, 1, 0, 0), server.Url());
            ADD_FAILURE() << "no error";
        } catch (const Exception &e) {
            // Only part of the message is compared, so wording around it does not fail the case.
            EXPECT_TRUE(e.Message().contains(c.Error)) << e.Message().toStdString();
        }
    }
}

TEST_F(UpdateClient, RefusedUntrustedAndPlainAddressesFail)
{
    FXVersion v;
    // Nothing listens.
    EXPECT_THROW(v.APILoad("rovatune", QStringLiteral("https://127.0.0.1:%1/").arg(ClosedPort())),
                 EHttpsError);

    // A certificate nobody trusts, however good its reply.
    HttpsTestServer untrusted(UntrustedCertificate());
    untrusted.SetReply("/", Json(R"({"version":"9.9.9.9"})"));
    // Either word in the message is accepted as the sign of a TLS refusal.
    try {
        v.APILoad("rovatune", untrusted.Url());
        ADD_FAILURE() << "an untrusted certificate was accepted";
    } catch (const EHttpsError &e) {
        EXPECT_TRUE(e.Message().contains("SSL") || e.Message().contains("certificate"))
            << e.Message().toStdString();
    }
    // Both failures leave v empty: no version is stored from a refused exchange.
    EXPECT_TRUE(v.Empty());

    // The trusted server is refused too once its certificate is no longer trusted.
    HttpsTestServer server;
    server.SetReply("/", Json(R"({"version":"9.9.9.9"})"));
    // Trust is read from the environment at each load: without the variable the same server is
    // refused, and once it is set again the next load succeeds.
    qunsetenv("VTR_HTTPS_EXTRA_CA");
    EXPECT_THROW(v.APILoad("rovatune", server.Url()), EHttpsError);
    TrustTestCertificate();
    v.APILoad("rovatune", server.Url());
    EXPECT_EQ(v, FXVersion(9, 9, 9, 9));

    // Only https: plain http, other schemes and no host are refused before any connection.
    for (const QString &url : {QStringLiteral("http://127.0.0.1:%1/").arg(server.Port()),
                               QStringLiteral("ftp://127.0.0.1/"), QStringLiteral("https:///x"),
                               QStringLiteral("127.0.0.1"), QString()})
        EXPECT_THROW(FXVersion().APILoad("rovatune", url), EHttpsError) << url.toStdString();
}

// TVersion also needs "result":true; when it is false the reply's "message" becomes the whole
// exception message, and a reply without "result" throws even though its version is valid.
TEST_F(UpdateClient, UninstallerCopyNeedsAnAcceptedResult)
{
    HttpsTestServer server;
    TVersion v;
    server.SetReply("/", Json(R"({"result":true,"version":"3.1.0.0"})"));
    v.APILoad("rovatune", TVersion(1, 1, 0, 0), server.Url());
    EXPECT_EQ(v, TVersion(3, 1, 0, 0));

    server.SetReply("/", Json(R"({"result":false,"message":"Unknown application","version":"3.1.0.0"})"));
    try {
        v.APILoad("rovatune", server.Url());
        ADD_FAILURE() << "a refused request was accepted";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Unknown application");
    }
    server.SetReply("/", Json(R"({"version":"3.1.0.0"})"));
    EXPECT_THROW(v.APILoad("rovatune", server.Url()), Exception) << "\"result\" missing";
}

TEST_F(UpdateClient, PlainTextVersionsByGet)
{
    HttpsTestServer server;
    // Json fills only status and body; the content type is changed after.
    TReply plain = Json("4.5.6.7");
    plain.ContentType = "text/plain";
    server.SetReply("/plain", plain);
    // Spaces, single quotes and CRLF around the version are stripped by HtmlLoad and not by
    // NetworkLoad, hence the EConvertError below.
    TReply quoted = Json("  '4.5.6.8'\r\n");
    quoted.ContentType = "text/html";
    server.SetReply("/html", quoted);

    FXVersion v;
    v.NetworkLoad(server.Url("/plain"));
    EXPECT_EQ(v, FXVersion(4, 5, 6, 7));
    v.HtmlLoad(server.Url("/html"));
    EXPECT_EQ(v, FXVersion(4, 5, 6, 8));
    TVersion t;
    t.HtmlLoad(server.Url("/html"));
    EXPECT_EQ(t, TVersion(4, 5, 6, 8));
    EXPECT_THROW(v.NetworkLoad(server.Url("/html")), EConvertError) << "NetworkLoad does not clean";

    // Four GETs arrive in call order: the plain one, two HtmlLoad calls and the failing
    // NetworkLoad; only HtmlLoad's request asks for no-cache.
    const QList<TRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 4);
    EXPECT_EQ(requests[0].Method, "GET");
    EXPECT_FALSE(requests[0].Headers.contains("cache-control"));
    EXPECT_EQ(requests[1].Headers.value("cache-control"), "no-cache");
}

TEST_F(UpdateClient, InstallerIsDownloadedPrivatelyAndStartedWithItsArguments)
{
    QTemporaryDir tmp;
    // TMDIR points the download at a folder this test owns and inspects; it is unset at the end.
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    const QString marker = tmp.filePath("started-with.txt");
    qputenv("VTR_TEST_INSTALLER_OUT", QFile::encodeName(marker));

    HttpsTestServer server;
    TReply script;
    script.ContentType = "application/octet-stream";
    // The script writes its arguments and working folder to a .part file and then renames it, so
    // the marker appears only when complete and the poll below never reads half a file.
    script.Body = "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$VTR_TEST_INSTALLER_OUT.part\"\n"
                  "pwd >> \"$VTR_TEST_INSTALLER_OUT.part\"\n"
                  "mv \"$VTR_TEST_INSTALLER_OUT.part\" \"$VTR_TEST_INSTALLER_OUT\"\n";
    server.SetReply("/setup", script);

    // The suggested name "../Rovatune Setup" comes back as Rovatune_Setup: the ../ is dropped and
    // the space replaced, so the file stays inside its folder.
    const QString path = HttpsDownloadProgram(server.Url("/setup"), "../Rovatune Setup", {});
    const QFileInfo file(path);
    EXPECT_EQ(file.fileName(), "Rovatune_Setup") << "a plain name of our choosing";
    // Either form is accepted because TMPDIR may reach the folder through a symbolic link.
    EXPECT_TRUE(file.absolutePath().startsWith(QDir(tmp.path()).canonicalPath()) ||
                file.absolutePath().startsWith(tmp.path()));
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // Masking with 07777 keeps only the permission bits: the installer may be read, written and
    // run by its owner only.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(file.absolutePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u) << "the folder is the user's alone";
    // The folder holds the installer and nothing else.
    EXPECT_EQ(QDir(file.absolutePath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 1);

    ASSERT_TRUE(StartDownloadedProgram(path, {"-ad"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker); }, 20000));
    QFile out(marker);
    out.open(QIODevice::ReadOnly);
    // One line per argument, then the working folder, which must be the installer's own folder.
    EXPECT_EQ(out.readAll(), "-ad\n" + QFile::encodeName(file.absolutePath()) + "\n");

    // Failed downloads leave nothing: an error status, an untrusted server, plain http.
    const auto folders = [&] {
        return QDir(tmp.path()).entryList({"vantor-update-*"}, QDir::Dirs | QDir::NoDotAndDotDot).size();
    };
    const qsizetype before = folders();
    EXPECT_THROW(HttpsDownloadProgram(server.Url("/missing"), "setup", {}), EHttpsError);
    HttpsTestServer untrusted(UntrustedCertificate());
    untrusted.SetReply("/setup", script);
    EXPECT_THROW(HttpsDownloadProgram(untrusted.Url("/setup"), "setup", {}), EHttpsError);
    EXPECT_THROW(HttpsDownloadProgram(QStringLiteral("http://127.0.0.1:%1/setup").arg(server.Port()),
                                      "setup", {}),
                 EHttpsError);
    // A 16-byte limit is below the script's size, so this download fails after it began, and must
    // still remove its folder.
    THttpsOptions small;
    small.MaxReplyBytes = 16;
    EXPECT_THROW(HttpsDownloadProgram(server.Url("/setup"), "setup", small), EHttpsError);
    EXPECT_EQ(folders(), before);
    // A missing file makes StartDownloadedProgram return false rather than throw.
    EXPECT_FALSE(StartDownloadedProgram(tmp.filePath("nothing-here"), {"-ad"}));
    qunsetenv("TMPDIR");
}

struct PaceCase
{
    const char *Name;
    QList<int> Pauses;  // before each piece of the body (ms); empty: the server never answers
    int AnswerMs;       // limit for connecting and the answer's start
    int IdleMs;         // limit for a pause within the body
    bool Redirected;    // reached through a redirect
    const char *Error;  // part of the error's message; null: the download succeeds
};

TEST_F(UpdateClient, DownloadFailsOnlyWhenTheBodyStalls)
{
    QTemporaryDir tmp;
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    QByteArray body;
    // 64 KiB of bytes cycling through 0 to 250, so a lost, doubled or reordered piece changes the
    // content compared below.
    for (int i = 0; i < 64 * 1024; ++i)
        body += char(i % 251);
    // Eight pauses split the body into eight pieces of 8 KiB each.
    const QList<int> steady(8, 300);  // 2.4 s in all, longer than either limit
    const int off = 10 * 60 * 1000;   // a limit that must not be the one that ends the exchange
    // TimeoutMs bounds connecting and the answer's start and IdleMs each gap within the body; a
    // case that must fail by one limit sets the other to off. Paced sends the head at once, so a 3
    // s first pause is a gap in the body and ends with the idle error.
    const PaceCase cases[] = {
        {"slow but steady", steady, 1000, 1000, false, nullptr},
        {"slow but steady after a redirect", steady, 1000, 1000, true, nullptr},
        {"stalls mid-body", {300, 300, 3000, 300}, off, 1000, false, "nothing arrived for 1 s"},
        {"stalls before the first byte", {3000, 300}, off, 1000, false, "nothing arrived for 1 s"},
        {"never answers", {}, 1000, off, false, "did not answer in time"},
        {"redirect to one that never answers", {}, 1000, off, true, "did not answer in time"},
    };
    // Bounds each wait: an exchange still running after 20 s is ended by the cancel flag.
    auto cancel = std::make_shared<std::atomic_bool>(false);
    SetThreadCancelFlag(cancel);
    QTimer bound;
    bound.setSingleShot(true);
    // Setting the flag after 20 s turns a wait that outlasted both limits into EAbort.
    QObject::connect(&bound, &QTimer::timeout, [cancel] { cancel->store(true); });
    HttpsTestServer server;
    TReply moved;
    moved.Status = 302;
    moved.ContentType = "text/plain";
    moved.Body = "moved";
    moved.Location = server.Url("/setup").toUtf8();
    server.SetReply("/moved", moved);
    for (const PaceCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TReply reply;
        reply.Mode = c.Pauses.isEmpty() ? TReply::TMode::NeverAnswer : TReply::TMode::Paced;
        reply.ContentType = "application/octet-stream";
        reply.Body = body;
        reply.Pauses = c.Pauses;
        server.SetReply("/setup", reply);
        THttpsOptions options;
        options.TimeoutMs = c.AnswerMs;
        options.IdleTimeoutMs = c.IdleMs;
        const QString url = server.Url(c.Redirected ? "/moved" : "/setup");
        // Cleared before each case, as an earlier case's timer may have set it.
        cancel->store(false);
        bound.start(20000);
        try {
            const QString path = HttpsDownloadProgram(url, "setup", options);
            EXPECT_FALSE(c.Error) << "no error";
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_TRUE(file.readAll() == body) << "the whole body, in order";
            // The successful download's folder is removed here so the emptiness check below holds
            // for it too.
            QDir(QFileInfo(path).absolutePath()).removeRecursively();
        } catch (const EHttpsError &e) {
            EXPECT_TRUE(c.Error && e.Message().contains(c.Error)) << e.Message().toStdString();
        } catch (const EAbort &) {
            ADD_FAILURE() << "still waiting after 20 s: the other limit applied";
        }
        // Stopped so it cannot cancel the next case.
        bound.stop();
        EXPECT_TRUE(QDir(tmp.path()).isEmpty()) << "a failed download leaves nothing";
    }
    // Cleared so the flag does not reach later tests on this thread.
    SetThreadCancelFlag(nullptr);
    qunsetenv("TMPDIR");
}

TEST_F(UpdateClient, CancelFlagEndsAWaitingExchange)
{
    HttpsTestServer server;
    TReply never;
    never.Mode = TReply::TMode::NeverAnswer;
    server.SetReply("/", never);
    auto cancel = std::make_shared<std::atomic_bool>(false);
    SetThreadCancelFlag(cancel);
    // After 300 ms the flag is set, and the never-answering exchange ends with EAbort well before
    // its 20 s timeout.
    QTimer::singleShot(300, [cancel] { cancel->store(true); });
    EXPECT_THROW(FXVersion().APILoad("rovatune", server.Url()), EAbort);
    SetThreadCancelFlag(nullptr);
}

} // namespace
