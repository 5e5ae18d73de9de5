/*
 * Runs a local HTTPS server on its own thread for the update tests: each connection's bytes are
 * gathered into one request, recorded, and answered with the reply set for its path, a 404
 * otherwise, or held open, streamed endlessly or sent in paced pieces. Certificates are made once
 * per process with the openssl command line into a shared temporary folder, and the trusted one is
 * handed to the client through VTR_HTTPS_EXTRA_CA. The constructor and destructor make and delete
 * the server on the worker thread with blocking calls, and the reply table and request log are
 * shared across threads behind FMutex.
 */
#include "HttpsTestServer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMutexLocker>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

namespace updatetest {

namespace {

// A function-local static, made on first use and kept until the process exits, so the certificate
// files stay for every server.
QTemporaryDir &CertFolder()
{
    static QTemporaryDir dir;
    return dir;
}

TCertificate MakeCertificate(const QString &Name)
{
    TCertificate c{CertFolder().filePath(Name + ".crt"), CertFolder().filePath(Name + ".key")};
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                              "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                              "subjectAltName=IP:127.0.0.1", "-keyout", c.KeyFile, "-out", c.CertFile});
    openssl.waitForFinished(30000);
    if (openssl.exitCode() != 0 || !QFile::exists(c.CertFile))
        ADD_FAILURE() << "openssl could not make a certificate: "
                      << openssl.readAllStandardError().toStdString();
    return c;
}

// Piece Index of a paced body after its pause, then the next; the connection closes after the last.
// The socket is the timer's context, so a client that hung up ends the sending.
void SendPaced(QSslSocket *Socket, const TReply &Reply, int Index)
{
    // Reply is copied into the lambda, so the pieces outlive the caller's reply.
    QTimer::singleShot(Reply.Pauses[Index], Socket, [Socket, Reply, Index] {
        const qsizetype count = Reply.Pauses.size();
        // Integer proportions split the body: 10 bytes with 3 pauses give 0-3, 3-6 and 6-10, the
        // last piece always ending at the body's end.
        const qsizetype from = Reply.Body.size() * Index / count;
        const qsizetype to = Reply.Body.size() * (Index + 1) / count;
        Socket->write(Reply.Body.mid(from, to - from));
        if (Index + 1 < count)
            SendPaced(Socket, Reply, Index + 1);
        else
            Socket->disconnectFromHost();
    });
}

// Reads one request at a time from a connection and answers it.
void Serve(HttpsTestServer *Owner, QSslSocket *Socket)
{
    // Shared with the lambda so bytes gather across readyRead calls until a full head and body are
    // in.
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(Socket, &QSslSocket::disconnected, Socket, &QObject::deleteLater);
    QObject::connect(Socket, &QSslSocket::readyRead, Socket, [Owner, Socket, buffer] {
        *buffer += Socket->readAll();
        // Until the blank line that ends the headers arrives, the partial request stays buffered.
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        TRequest request;
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        // The request line is split on spaces; value() yields empty for a missing method or path.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.Method = first.value(0);
        request.Path = first.value(1);
        // Header names are lower-cased so the content-length lookup ignores case; trimmed() drops
        // the trailing carriage return.
        for (int i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.Headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        // A missing content-length means no body; end + 4 skips the blank line, so a head ending
        // at 120 with length 50 needs 174 bytes.
        const qsizetype length = request.Headers.value("content-length", "0").toLongLong();
        if (buffer->size() < end + 4 + length)
            return;
        request.Body = buffer->mid(end + 4, length);
        // The whole buffer is cleared, so the next request on this connection starts empty.
        buffer->clear();
        Owner->Record(request);
        const TReply reply = Owner->ReplyFor(request.Path);
        // Nothing is written and the connection stays open, so the client ends only by its own
        // timeout or by closing.
        if (reply.Mode == TReply::TMode::NeverAnswer)
            return;
        if (reply.Mode == TReply::TMode::Endless) {
            // No length: the body goes on until the client gives up.
            Socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n");
            auto *pump = new QTimer(Socket);
            QObject::connect(pump, &QTimer::timeout, Socket, [Socket] {
                // Keeps at most about 1 MiB queued, topping up 256 KiB per 1 ms tick; the timer is
                // the socket's child and stops with it.
                if (Socket->bytesToWrite() < (1 << 20))
                    Socket->write(QByteArray(256 * 1024, 'x'));
            });
            pump->start(1);
            return;
        }
        // The reason phrase is always "Status"; only the number varies.
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.Status) + " Status\r\n";
        head += "Content-Type: " + reply.ContentType + "\r\n";
        head += "Content-Length: " + QByteArray::number(reply.Body.size()) + "\r\n";
        if (!reply.Location.isEmpty())
            head += "Location: " + reply.Location + "\r\n";
        head += "Connection: close\r\n\r\n";
        // Paced with no pauses falls through to the single write below.
        if (reply.Mode == TReply::TMode::Paced && !reply.Pauses.isEmpty()) {
            Socket->write(head);
            SendPaced(Socket, reply, 0);
            return;
        }
        Socket->write(head + reply.Body);
        Socket->disconnectFromHost();
    });
}

} // namespace

// Made on first call and kept for the process, so every server shares the same file.
const TCertificate &TrustedCertificate()
{
    static const TCertificate c = MakeCertificate("trusted");
    return c;
}

const TCertificate &UntrustedCertificate()
{
    static const TCertificate c = MakeCertificate("untrusted");
    return c;
}

void TrustTestCertificate()
{
    // encodeName gives the path in the local file-name encoding an environment variable carries.
    qputenv("VTR_HTTPS_EXTRA_CA", QFile::encodeName(TrustedCertificate().CertFile));
}

// FContext lives on the worker thread, so lambdas invoked on it run there and the server and its
// sockets are made and signal there.
HttpsTestServer::HttpsTestServer(const TCertificate &Certificate)
    : FThread(new QThread), FContext(new QObject)
{
    FContext->moveToThread(FThread.get());
    FThread->start();
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    QFile certFile(Certificate.CertFile), keyFile(Certificate.KeyFile);
    certFile.open(QIODevice::ReadOnly);
    keyFile.open(QIODevice::ReadOnly);
    ssl.setLocalCertificate(QSslCertificate(certFile.readAll(), QSsl::Pem));
    ssl.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem));
    ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
    // BlockingQueuedConnection returns only after listen, so FPort is set before the check below;
    // port 0 lets the system pick a free one.
    QMetaObject::invokeMethod(
        FContext.get(),
        [this, ssl] {
            FServer = new QSslServer;
            FServer->setSslConfiguration(ssl);
            QObject::connect(FServer, &QTcpServer::pendingConnectionAvailable, FServer, [this] {
                while (QTcpSocket *socket = FServer->nextPendingConnection())
                    Serve(this, static_cast<QSslSocket *>(socket));
            });
            FServer->listen(QHostAddress::LocalHost, 0);
            FPort = FServer->serverPort();
        },
        Qt::BlockingQueuedConnection);
    EXPECT_NE(FPort, 0) << "the test server could not listen";
}

HttpsTestServer::~HttpsTestServer()
{
    // The server and its context are deleted on their own thread, blocking until done; only then
    // is the thread stopped and joined.
    QMetaObject::invokeMethod(
        FContext.get(),
        [this] {
            delete FServer;
            delete FContext.release();
        },
        Qt::BlockingQueuedConnection);
    FThread->quit();
    FThread->wait();
}

QString HttpsTestServer::Url(const QString &Path) const
{
    return QStringLiteral("https://127.0.0.1:%1%2").arg(FPort).arg(Path);
}

void HttpsTestServer::SetReply(const QByteArray &Path, const TReply &Reply)
{
    QMutexLocker lock(&FMutex);
    // Replaces any earlier reply for the same path, so tests can change the answer between checks.
    FReplies[Path] = Reply;
}

QList<TRequest> HttpsTestServer::Requests() const
{
    QMutexLocker lock(&FMutex);
    // A copy, so the caller can read it while the server thread appends.
    return FRequests;
}

TReply HttpsTestServer::ReplyFor(const QByteArray &Path) const
{
    QMutexLocker lock(&FMutex);
    // Paths must match exactly; anything else gets a 404 with "not here".
    if (FReplies.contains(Path))
        return FReplies.value(Path);
    TReply missing;
    missing.Status = 404;
    missing.ContentType = "text/plain";
    missing.Body = "not here";
    return missing;
}

void HttpsTestServer::Record(const TRequest &Request)
{
    QMutexLocker lock(&FMutex);
    FRequests.append(Request);
}

// Returns a port the system handed out; once probe is destroyed on return nothing listens there,
// so connecting should be refused unless the port is reused meanwhile.
quint16 ClosedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();  // closed again when probe goes
}

} // namespace updatetest
