// The fill forms, the task window and the update window; the download runs against a real HTTPS
// server on 127.0.0.1 with a certificate made by openssl for the test.
#include "DialogTestSupport.h"
#include "VFX.Button.h"
#include "VFX.Colors.h"
#include "VFX.AppManager.h"
#include "VFX.FormTemplates.h"
#include "VFX.Forms.h"
#include "VFX.Layouts.h"
#include "VFX.TextBox.h"
#include "VFX.ThemeManager.h"

#include "support/Screenshot.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QRegularExpression>
#include <QSet>
#include <QWindow>
#include <QPainter>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {


// A one-page HTTPS server: every request gets Status and Body.
class TestHttpsServer : public QObject
{
public:
    // Bytes sent after the headers, with Content-Length set to their size; an empty Body gives
    // Content-Length 0.
    QByteArray Body;
    int Status = 200;
    // Counted once per request whose headers have fully arrived, also when Stall holds the answer
    // back, so a test can wait until the client has asked.
    int Requests = 0;
    bool Stall = false; // never answer

    bool Start(const QString &Folder)
    {
        const QString key = Folder + "/key.pem", cert = Folder + "/cert.pem";
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "2",
                       "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
            return false;
        QFile kf(key), cf(cert);
        if (!kf.open(QIODevice::ReadOnly) || !cf.open(QIODevice::ReadOnly))
            return false;
        Certificate = QSslCertificate(cf.readAll());
        // The PEM path is kept so TrustServer can hand it to the download through
        // VTR_HTTPS_EXTRA_CA.
        CertificateFile = cert;
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setLocalCertificate(Certificate);
        conf.setPrivateKey(QSslKey(kf.readAll(), QSsl::Rsa));
        FServer.setSslConfiguration(conf);
        connect(&FServer, &QSslServer::pendingConnectionAvailable, this, [this] {
            // One signal can stand for several queued connections, so all of them are taken here.
            while (QTcpSocket *s = FServer.nextPendingConnection())
                Serve(s);
        });
        // Port 0 lets the system choose a free port; Url reads it back with serverPort.
        return FServer.listen(QHostAddress::LocalHost, 0);
    }
    QString Url(const QString &Path = QStringLiteral("/installer")) const
    {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(FServer.serverPort()).arg(Path);
    }
    QSslCertificate Certificate;
    QString CertificateFile;

private:
    void Serve(QTcpSocket *s)
    {
        // Each connection gets its own heap buffer, shared by both lambdas and freed with the
        // socket on disconnect.
        auto *buffer = new QByteArray;
        connect(s, &QTcpSocket::disconnected, s, [s, buffer] {
            delete buffer;
            s->deleteLater();
        });
        connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
            buffer->append(s->readAll());
            // Waits for the blank line that ends the HTTP headers, since a request can arrive in
            // pieces; a request body is never read.
            if (!buffer->contains("\r\n\r\n"))
                return;
            ++Requests;
            // The client is left waiting on an open connection until it gives up or closes it.
            if (Stall)
                return;
            // One answer per connection; Connection: close plus the disconnect after flush end it,
            // so a 404 still carries the whole Body.
            s->write("HTTP/1.1 " + QByteArray::number(Status) + " X\r\nContent-Type: application/octet-stream\r\n"
                     "Content-Length: " + QByteArray::number(Body.size()) + "\r\nConnection: close\r\n\r\n" + Body);
            s->flush();
            s->disconnectFromHost();
        });
    }
    QSslServer FServer;
};

// Gives each test a shown, active 900×600 main form with a 35-high caption bar, in the light look,
// for the templates to cover.
class VfxTemplates : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The look is set before UpdateThemeInformation so colour checks and screenshots do not
        // depend on the desktop's setting.
        qputenv("VTR_DARK_MODE", "light");
        ThemeManager->UpdateThemeInformation();
        main.resize(900, 600);
        main.TitleBarPanel()->SetHeight(35);
        main.show();
        QApplication::setActiveWindow(&main);
        // Key and focus tests need the window active, or the clicks and keys go elsewhere.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
        // Cleared in both SetUp and TearDown so the trust given to one test's server never reaches
        // the next test.
        qunsetenv("VTR_HTTPS_EXTRA_CA");
    }
    void TearDown() override { qunsetenv("VTR_HTTPS_EXTRA_CA"); }
    // Trust the test server's certificate through the download's own CA setting.
    void TrustServer(const TestHttpsServer &Server) { qputenv("VTR_HTTPS_EXTRA_CA", Server.CertificateFile.toUtf8()); }
    // Builds an update window that frees itself on close, with all three waits at 0 so download,
    // start and close follow one another at once; the "-ad" parameters are what the installer test
    // expects back.
    FXFormUpdateTemplate *NewUpdateWindow(const QString &Url)
    {
        auto *t = new FXFormUpdateTemplate(&main);
        t->CloseAction = FXFormCloseAction::Free;
        t->SetAppName(QStringLiteral("Rovatune"));
        t->DownloadURL = Url;
        t->InstallParameters = QStringLiteral("-ad");
        t->WaitBeforeDownload = t->WaitBeforeStart = t->WaitBeforeClose = 0;
        // Tests take this call as the end of a successful update and check that it stays false
        // after every error.
        t->OnCloseApplication = [this] { closedApplication = true; };
        t->show();
        return t;
    }
    FXForm main;
    bool closedApplication = false;
};

// Also checks the default texts and the progress kind the template has before any setter runs.
TEST_F(VfxTemplates, TaskWindowCoversTheParentAndWritesThrough)
{
    auto *t = new FXTaskExecutingTemplate(&main);
    EXPECT_FALSE(t->isVisible()); // shown by the caller
    t->show();
    // Below the parent's caption bar, all of the rest.
    EXPECT_EQ(t->geometry(), QRect(0, 35, 900, 565));
    EXPECT_EQ(t->Title(), QStringLiteral("Title"));
    EXPECT_EQ(t->Text(), QStringLiteral("Text"));
    EXPECT_EQ(t->ProgressKind(), FXProgressKind::Intermediate);
    EXPECT_EQ(t->ProgressTextBox()->Text(), QStringLiteral("Loading"));

    t->SetTitle(QStringLiteral("Writing to disk"));
    t->SetText(QStringLiteral("Copying the tracks"));
    t->SetProgressKind(FXProgressKind::Normal);
    t->SetProgressValue(40);
    t->SetProgressText(QStringLiteral("Copying"));
    EXPECT_EQ(t->TitleBox()->Text(), QStringLiteral("Writing to disk"));
    EXPECT_EQ(t->TextBox()->Text(), QStringLiteral("Copying the tracks"));
    EXPECT_EQ(t->Progress()->Value(), 40);
    EXPECT_EQ(t->Progress()->ProgressKind(), FXProgressKind::Normal);
    // The text grows by dots, one every tick.
    EXPECT_EQ(t->ProgressTextBox()->Text(), QStringLiteral("Copying"));
    // The dots come from a timer, so the text is polled instead of read at once.
    EXPECT_TRUE(WaitFor([&] { return t->ProgressTextBox()->Text() == QStringLiteral("Copying."); }));

    // Following the parent's size.
    main.resize(700, 500);
    // The new height 465 is 500 less the 35 of the caption bar, seen without waiting for events.
    EXPECT_EQ(t->geometry(), QRect(0, 35, 700, 465));
    // The text boxes sit right of the icon, below one another.
    EXPECT_EQ(t->TitleBox()->x(), 75);
    EXPECT_EQ(t->TitleBox()->y(), 50);
    EXPECT_GT(t->TextBox()->y(), t->TitleBox()->y() + t->TitleBox()->height());
    EXPECT_TRUE(t->Icon()->isVisible());

    // Without an icon the texts start 5 from the left.
    t->SetSelectedIcon(FXStandardIconType::None);
    EXPECT_FALSE(t->Icon()->isVisible());
    EXPECT_EQ(t->TitleBox()->x(), 5);
    EXPECT_EQ(t->TextBox()->x(), 5);

    // Texts that do not fit scroll.
    auto *area = t->findChild<FXScrollLayout *>(QStringLiteral("ScrollArea"));
    ASSERT_TRUE(area);
    EXPECT_EQ(area->RangeY(), 0);
    // Sixty copies of a 32-character sentence make 1920 characters, far more than the window's
    // height can show.
    t->SetText(QString(QStringLiteral("A long explanation of the work. ")).repeated(60));
    // Pending events are handled first so the range is read after the layout has taken the new
    // text.
    QApplication::processEvents();
    EXPECT_GT(area->RangeY(), 0);

    // Close action Hide (the default) keeps it.
    QPointer<FXTaskExecutingTemplate> guard(t);
    t->close();
    QApplication::processEvents();
    ASSERT_TRUE(guard);
    EXPECT_FALSE(t->isVisible());
    t->CloseAction = FXFormCloseAction::Free;
    t->show();
    t->close();
    // The deletion under Free is waited for rather than expected at once.
    EXPECT_TRUE(WaitFor([&] { return guard.isNull(); }));
}

TEST_F(VfxTemplates, TaskWindowCancel)
{
    FXTaskExecutingTemplate t(&main);
    int raised = 0;
    t.OnCancel = [&](QWidget *) { ++raised; };
    t.show();
    ASSERT_TRUE(t.CancelButton()->isVisible());
    // The click point 100,25 used below is the centre of this 200×50 button.
    EXPECT_EQ(t.CancelButton()->size(), QSize(200, 50));
    EXPECT_FALSE(t.Canceled());
    QTest::mouseClick(t.CancelButton(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 25));
    EXPECT_TRUE(t.Canceled());
    EXPECT_EQ(raised, 1);
    // Escape on the window presses it too.
    QTest::keyClick(&t, Qt::Key_Escape);
    EXPECT_EQ(raised, 2);

    // Without the Cancel button the progress panel moves to the bottom.
    const int progressTop = t.Progress()->mapTo(&t, QPoint()).y();
    t.SetShowCancel(false);
    EXPECT_FALSE(t.CancelButton()->isVisible());
    // The panel moves down by exactly the 50 that the hidden button's height took.
    EXPECT_EQ(t.Progress()->mapTo(&t, QPoint()).y(), progressTop + 50);
}

// Over six Tabs the covered button must never get focus, every focused widget must lie inside the
// template, and both of its buttons must be reached.
TEST_F(VfxTemplates, TabStaysOnTheFillForm)
{
    auto *below = new FXButton(&main); // a control of the covered window
    below->setGeometry(10, 50, 100, 35);
    below->show();
    FXFormUpdateTemplate t(&main);
    t.show();
    QApplication::processEvents();
    QSet<QWidget *> seen;
    for (int i = 0; i < 6; ++i) {
        // Keys go to the main window's handle, as a user's would, not to the template itself.
        QTest::keyClick(main.windowHandle(), Qt::Key_Tab);
        seen << QApplication::focusWidget();
    }
    EXPECT_FALSE(seen.contains(below));
    EXPECT_TRUE(seen.contains(t.DownloadButton()));
    EXPECT_TRUE(seen.contains(t.SnoozeButton()));
    for (QWidget *w : seen)
        EXPECT_TRUE(t.isAncestorOf(w));
}

TEST_F(VfxTemplates, PressingTheFillFormDragsItsWindow)
{
    FXTaskExecutingTemplate t(&main);
    t.show();
    QApplication::processEvents();
    const QPoint p0 = main.pos();
    QWindow *h = main.windowHandle();
    // On the title text: the body of the template, not a control.
    const QPoint start = t.TitleBox()->mapTo(&main, QPoint(5, 5)), startGlobal = main.mapToGlobal(start);
    QTest::mousePress(h, Qt::LeftButton, {}, start);
    // Five steps of (-4, 5) add up to (-20, 25), the offset the window must have moved by.
    for (int i = 1; i <= 5; ++i)
        QTest::mouseMove(h, h->mapFromGlobal(startGlobal + QPoint(-4 * i, 5 * i)));
    QTest::mouseRelease(h, Qt::LeftButton, {}, h->mapFromGlobal(startGlobal + QPoint(-20, 25)));
    EXPECT_EQ(main.pos() - p0, QPoint(-20, 25));
}

TEST_F(VfxTemplates, FollowsTheLook)
{
    FXTaskExecutingTemplate t(&main);
    int raised = 0;
    // Only AppTheme notices are counted; the check below allows more than one.
    t.OnThemeChange = [&](QWidget *, FXThemeType Kind) { raised += Kind == FXThemeType::AppTheme; };
    t.show();
    EXPECT_EQ(t.Background(), ThemeManager->SystemColor()->BackGround());
    const FXColor light = t.Background();
    // A switch of the desktop's look reaches the template through its window.
    qputenv("VTR_DARK_MODE", "dark");
    ThemeManager->UpdateThemeInformation();
    QApplication::processEvents();
    EXPECT_NE(t.Background(), light);
    EXPECT_EQ(t.Background(), ThemeManager->SystemColor()->BackGround());
    EXPECT_GE(raised, 1);
    // Its own colours when enabled.
    t.CustomColors()->SetDarkBackGround(0x102030);
    t.CustomColors()->SetEnabled(true);
    t.UpdateTheme(true);
    EXPECT_EQ(t.Background(), FXColor(0x102030));
    // Back to light so later tests in the same process start from the fixture's look.
    qputenv("VTR_DARK_MODE", "light");
    ThemeManager->UpdateThemeInformation();
}

TEST_F(VfxTemplates, CompleteFillCoversTheCaptionBarToo)
{
    FXTaskExecutingTemplate t(&main);
    t.SetFillMode(FXFormFill::Complete);
    t.show();
    // The whole 900×600 client area, caption bar included.
    EXPECT_EQ(t.geometry(), QRect(0, 0, 900, 600));
    // The contents keep clear of the caption bar: margin 20 plus its 35.
    EXPECT_EQ(t.Content()->geometry().top(), 55);
}

TEST_F(VfxTemplates, UpdateWindowSnoozeAndForced)
{
    // With snooze allowed, a click on Snooze must leave the window hidden or deleted; when it is
    // forced, the disabled button ignores the click and the window is deleted by hand.
    for (bool allow : {true, false}) {
        // Port 1 on loopback; this test never starts a download.
        FXFormUpdateTemplate *t = NewUpdateWindow(QStringLiteral("https://127.0.0.1:1/x"));
        QPointer<FXFormUpdateTemplate> guard(t);
        EXPECT_EQ(t->TitleBox()->Text(),
                  QStringLiteral("Rovatune needs an update. Would you like to download the update now?"));
        t->SetAllowSnooze(allow);
        EXPECT_EQ(t->SnoozeButton()->isEnabled(), allow);
        EXPECT_TRUE(t->DownloadButton()->isEnabled());
        // The accent "Download" is the rightmost button.
        EXPECT_GT(t->DownloadButton()->x(), t->SnoozeButton()->x());
        QTest::mouseClick(t->SnoozeButton(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 25));
        QApplication::processEvents();
        EXPECT_EQ(guard.isNull() || !guard->isVisible(), allow);
        // Deleting through the QPointer deletes the window it points to.
        if (guard && guard->isVisible())
            delete guard;
        WaitFor([&] { return guard.isNull(); }, 500);
        // Both paths must end with the window deleted within 500 ms.
        EXPECT_TRUE(guard.isNull());
    }
}

TEST_F(VfxTemplates, DownloadRefusesNonHttpsAndShowsTheError)
{
    // The http scheme must be refused; on port 1 nothing would answer anyway.
    FXFormUpdateTemplate *t = NewUpdateWindow(QStringLiteral("http://127.0.0.1:1/installer"));
    QPointer<FXFormUpdateTemplate> guard(t);
    QTest::mouseClick(t->DownloadButton(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 25));
    // The error panel is waited for, as it need not show up during the click.
    ASSERT_TRUE(WaitFor([&] { return t->ErrorPanel()->isVisible(); }));
    EXPECT_FALSE(t->ProgressPanel()->isVisible());
    EXPECT_FALSE(t->ButtonPanel()->isVisible());
    EXPECT_TRUE(t->ErrorButtonPanel()->isVisible());
    // The error text names https, so the user learns why the URL was refused.
    EXPECT_TRUE(t->LastError().contains(QStringLiteral("https"))) << t->LastError().toStdString();
    EXPECT_FALSE(closedApplication);

    // "Copy error" copies the text and says so for a moment.
    QApplication::clipboard()->clear();
    QTest::mouseClick(t->CopyErrorButton(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 25));
    EXPECT_EQ(QApplication::clipboard()->text(), t->LastError());
    EXPECT_TRUE(t->CopyErrorButton()->StateEnabled());
    EXPECT_EQ(t->CopyErrorButton()->StateText(), QStringLiteral("Copied!"));
    // "Copied!" is shown only for a time, and goes away within 3000 ms.
    EXPECT_TRUE(WaitFor([&] { return !t->CopyErrorButton()->StateEnabled(); }, 3000));

    // "Close" ends the window.
    QTest::mouseClick(t->CloseButton(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 25));
    EXPECT_TRUE(WaitFor([&] { return guard.isNull(); }));
}

class VfxTemplatesHttps : public VfxTemplates
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first so the main window exists even when the test is skipped.
        VfxTemplates::SetUp();
        ASSERT_TRUE(folder.isValid());
        if (!QSslSocket::supportsSsl())
            GTEST_SKIP() << "Qt has no TLS backend on this machine";
        // A failure here is most often a missing openssl tool, as the message says.
        ASSERT_TRUE(server.Start(folder.path())) << "openssl could not make the test certificate";
    }
    QTemporaryDir folder;
    TestHttpsServer server;
};

TEST_F(VfxTemplatesHttps, DownloadsAndStartsTheInstallerWithItsParameters)
{
    TrustServer(server);
    const QString marker = folder.filePath(QStringLiteral("started.txt"));
    // The body is a shell script writing each argument on its own line into the marker file; arg
    // fills only %1, so the '%s' reaches the shell untouched.
    server.Body = QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n").arg(marker).toUtf8();
    FXFormUpdateTemplate *t = NewUpdateWindow(server.Url());
    QTest::mouseClick(t->DownloadButton(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 25));
    // Right after the click the buttons already give way to the progress panel.
    EXPECT_FALSE(t->ButtonPanel()->isVisible());
    EXPECT_TRUE(t->ProgressPanel()->isVisible());
    // Allows 15 s for the handshake, download and start; the last error is printed if it never
    // gets there.
    ASSERT_TRUE(WaitFor([&] { return closedApplication; }, 15000)) << t->LastError().toStdString();
    EXPECT_FALSE(t->ErrorPanel()->isVisible());
    EXPECT_EQ(server.Requests, 1);
    // The installer ran with "-ad".
    ASSERT_TRUE(WaitFor([&] { return QFileInfo(marker).size() > 0; }, 5000));
    QFile f(marker);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("-ad\n"));
    // It lies alone in a private folder, executable by the user only.
    const QFileInfo installer(t->InstallerPath());
    // "updateinstall_" followed by eight lower-case letters or digits, and nothing else.
    EXPECT_TRUE(installer.fileName().contains(QRegularExpression("^updateinstall_[a-z0-9]{8}$")));
    // No read, write or execute bit for group or others.
    EXPECT_EQ(installer.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther |
                                         QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_TRUE(installer.permissions() & QFile::ExeOwner);
    // The folder can be neither read nor entered by others.
    EXPECT_EQ(QFileInfo(installer.absolutePath()).permissions() & (QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup),
              QFile::Permissions());
    // Removed here because the window's own close is never reached in this test.
    QDir(installer.absolutePath()).removeRecursively();
    delete t;
}

TEST_F(VfxTemplatesHttps, ClosingDuringTheDownloadStopsItAndLeavesNothing)
{
    TrustServer(server);
    server.Stall = true;
    const QString tmp = folder.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(tmp));
    // TMPDIR points into the test folder so the download's private folder can be seen and its
    // removal checked; the old value is put back at the end.
    const QByteArray savedTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", tmp.toUtf8());
    FXFormUpdateTemplate *t = NewUpdateWindow(server.Url());
    // Starts the download, as the Download button does in the other tests.
    t->ButtonClick(1);
    // The server stalls, so once the request is counted the download is in flight and cannot
    // finish.
    ASSERT_TRUE(WaitFor([&] { return server.Requests == 1; }, 10000));
    EXPECT_FALSE(QDir(tmp).isEmpty()); // the download's private folder
    delete t;
    // The thread stops at once and removes its folder; nothing reaches a window.
    EXPECT_TRUE(WaitFor([&] { return QDir(tmp).isEmpty(); }, 3000));
    // Gives any late signal from the stopped thread 100 ms to arrive before closedApplication is
    // checked.
    QTest::qWait(100);
    EXPECT_FALSE(closedApplication);
    qputenv("TMPDIR", savedTmp);
}

TEST_F(VfxTemplatesHttps, FailedDownloadsShowTheErrorPanel)
{
    // Each case breaks one thing: trust, status, size or content. The 1 << 20 limit is 1048576
    // bytes, which leaves room for the 4096-byte body, while 100 is below it, so only the size
    // check fails that case.
    const struct { const char *Name; bool Trust; int Status; qint64 Limit; } cases[] = {
        {"untrusted certificate", false, 200, 1 << 20},
        {"error status", true, 404, 1 << 20},
        {"oversized", true, 200, 100},
        {"empty file", true, 200, 1 << 20},
    };
    for (const auto &c : cases) {
        // Trust is reset for every case so the untrusted case really has no extra CA set.
        qunsetenv("VTR_HTTPS_EXTRA_CA");
        if (c.Trust)
            TrustServer(server);
        server.Status = c.Status;
        // The empty case sends a 0-byte body with status 200, so an empty download must count as a
        // failure by itself.
        server.Body = QString::compare(c.Name, "empty file") == 0 ? QByteArray() : QByteArray(4096, 'x');
        FXFormUpdateTemplate *t = NewUpdateWindow(server.Url());
        // Set after the window is made and before the download starts, so the limit is in force
        // for it.
        t->MaxDownloadSize = c.Limit;
        t->ButtonClick(1);
        EXPECT_TRUE(WaitFor([&] { return t->ErrorPanel()->isVisible(); }, 15000)) << c.Name;
        EXPECT_FALSE(t->LastError().isEmpty()) << c.Name;
        EXPECT_TRUE(t->InstallerPath().isEmpty()) << c.Name; // nothing kept
        EXPECT_FALSE(closedApplication) << c.Name;
        delete t;
    }
}

TEST_F(VfxTemplates, UpdateWindowsPluggedIntoTheManager)
{
    // Fills the four hooks; the empty FXUpdateWindows set at the end clears them again for later
    // tests.
    InstallUpdateWindows();
    const FXUpdateWindows &w = UpdateWindows();
    ASSERT_TRUE(w.ShowMessage && w.ShowUpdateCheckScreen && w.CloseUpdateCheckScreen && w.ShowUpdateWindow);

    // The message box over the owner.
    QString title, text;
    QWidget *parent = nullptr;
    // The handler is set before ShowMessage and answers the box with Return, so the call comes
    // back with title, text and parent recorded.
    WhenDialogOpens([&](QWidget *d) {
        title = d->findChild<FXTextBox *>(QStringLiteral("DialogTitle"))->Text();
        text = d->findChild<FXTextBox *>(QStringLiteral("DialogText"))->Text();
        parent = d->parentWidget();
        Key(d, Qt::Key_Return);
    });
    w.ShowMessage(&main, QStringLiteral("An error occured"), QStringLiteral("We could not check for updates"));
    EXPECT_EQ(title, QStringLiteral("An error occured"));
    EXPECT_EQ(text, QStringLiteral("We could not check for updates"));
    EXPECT_EQ(parent, &main);

    // The checking window, closed and freed by the manager's call.
    QPointer<QWidget> screen = w.ShowUpdateCheckScreen(&main, QStringLiteral("Checking for updates"),
                                                       QStringLiteral("Checking..."), QStringLiteral("Now contacting"));
    auto *task = qobject_cast<FXTaskExecutingTemplate *>(screen.data());
    ASSERT_TRUE(task);
    EXPECT_TRUE(task->isVisible());
    EXPECT_FALSE(task->ShowCancel());
    EXPECT_EQ(task->Title(), QStringLiteral("Checking for updates"));
    // The pointer is null right after the call, so the screen is deleted at once, not later.
    w.CloseUpdateCheckScreen(screen);
    EXPECT_TRUE(screen.isNull());

    // The update window with the offer's settings, snooze unless forced.
    for (bool allow : {true, false}) {
        FXUpdateOffer offer;
        offer.Kind = FXUpdateOffer::TKind::Offer;
        offer.AllowSnooze = allow;
        offer.AppName = QStringLiteral("Rovatune");
        offer.DownloadURL = QStringLiteral("https://127.0.0.1:1/i");
        offer.InstallParameters = QStringLiteral("-ad");
        w.ShowUpdateWindow(&main, offer);
        // Found as a child of main; the delete at the end of each pass leaves only the new window
        // for the next search.
        auto *t = main.findChild<FXFormUpdateTemplate *>();
        ASSERT_TRUE(t);
        EXPECT_TRUE(t->isVisible());
        EXPECT_EQ(t->DownloadURL, offer.DownloadURL);
        EXPECT_EQ(t->InstallParameters, QStringLiteral("-ad"));
        EXPECT_EQ(t->AllowSnooze(), allow);
        EXPECT_EQ(t->SnoozeButton()->isEnabled(), allow);
        EXPECT_EQ(t->CloseAction, FXFormCloseAction::Free);
        EXPECT_TRUE(t->TitleBox()->Text().startsWith(QStringLiteral("Rovatune needs an update.")));
        delete t;
    }
    SetUpdateWindows(FXUpdateWindows());
}

TEST_F(VfxTemplates, UpdateCheckScreen)
{
    QPointer<FXTaskExecutingTemplate> screen;
    QElapsedTimer clock;
    clock.start();
    // The last argument, 100, keeps the call from returning for at least that many milliseconds,
    // as the clock check shows.
    ShowUpdateCheckScreen(&main, screen, QStringLiteral("Rovatune"), 100);
    EXPECT_GE(clock.elapsed(), 100);
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->isVisible());
    EXPECT_EQ(screen->Title(), QStringLiteral("Checking for updates"));
    EXPECT_EQ(screen->Text(),
              QStringLiteral("Checking the update server for a new version of \"Rovatune\". Please stand by..."));
    EXPECT_TRUE(screen->ProgressTextBox()->Text().startsWith(QStringLiteral("Now contacting the update server")));
    EXPECT_FALSE(screen->ShowCancel());
    QPointer<FXTaskExecutingTemplate> watch = screen;
    // Both the pointer handed in and a second watcher go null, so the screen is deleted, not only
    // the reference cleared.
    CloseUpdateCheckScreen(screen);
    EXPECT_TRUE(screen.isNull());
    EXPECT_TRUE(watch.isNull());
    CloseUpdateCheckScreen(screen); // nothing shown: nothing happens
}

TEST_F(VfxTemplates, Screenshots)
{
    // The icon is loaded from the source tree so the caption bar in the pictures shows it.
    QApplication::setWindowIcon(QIcon(vtrtest::SourceDir() + "/uninstaller/rovatune.png"));
    for (const char *look : {"light", "dark"}) {
        qputenv("VTR_DARK_MODE", look);
        ThemeManager->UpdateThemeInformation();
        main.resize(760, 460);
        FXTaskExecutingTemplate task(&main);
        task.SetTitle(QStringLiteral("Writing to disk"));
        task.SetText(QStringLiteral("Copying 12 new tracks and deleting 3 tracks. Please do not remove the drive."));
        // Without animations the bar is drawn at its set value of 45 rather than partway there.
        task.Progress()->Animations = false;
        task.SetProgressKind(FXProgressKind::Normal);
        task.SetProgressValue(45);
        task.SetProgressText(QStringLiteral("Copying Artist -- Album -- 05 Track.flac"));
        task.show();
        QApplication::processEvents();
        EXPECT_FALSE(vtrtest::SaveScreenshot(&main, QStringLiteral("template-task-%1").arg(look)).isEmpty());
        task.hide();

        FXFormUpdateTemplate update(&main);
        update.SetAppName(QStringLiteral("Rovatune"));
        update.show();
        QApplication::processEvents();
        EXPECT_FALSE(vtrtest::SaveScreenshot(&main, QStringLiteral("template-update-%1").arg(look)).isEmpty());
        {
            FXFormUpdateTemplate downloading(&main);
            downloading.SetAppName(QStringLiteral("Rovatune"));
            // Sixty seconds keeps it in the progress state for the picture; it is deleted when the
            // block ends.
            downloading.WaitBeforeDownload = 60000; // stays in its progress state
            downloading.show();
            downloading.ButtonClick(1);
            // The text is frozen so the picture does not catch it partway through its dots.
            downloading.ProgressTextBox()->SetAnimating(false);
            downloading.ProgressTextBox()->SetText(QStringLiteral("Downloading updates..."));
            QApplication::processEvents();
            EXPECT_FALSE(vtrtest::SaveScreenshot(&main, QStringLiteral("template-update-downloading-%1").arg(look)).isEmpty());
        }
        // An http URL is refused, as the non-HTTPS test shows, which brings up the error panel for
        // the last picture; the wait is reset to 0 so this happens at once.
        update.DownloadURL = QStringLiteral("http://example.invalid/");
        update.WaitBeforeDownload = 0;
        update.ButtonClick(1);
        WaitFor([&] { return update.ErrorPanel()->isVisible(); });
        EXPECT_FALSE(vtrtest::SaveScreenshot(&main, QStringLiteral("template-update-error-%1").arg(look)).isEmpty());
    }
}

} // namespace
