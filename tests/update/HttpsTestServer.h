#pragma once
// A real HTTPS server on 127.0.0.1 and a free port, running on its own thread, for the update
// client's tests. Certificates are made with openssl when first needed.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class QThread;
class QSslServer;

namespace updatetest {

// A self-signed certificate for 127.0.0.1 and its key (PEM files), made by openssl.
struct TCertificate
{
    QString CertFile;
    QString KeyFile;
};
// The trusted one (its file goes into VTR_HTTPS_EXTRA_CA) and one nobody trusts.
const TCertificate &TrustedCertificate();
const TCertificate &UntrustedCertificate();
// Points VTR_HTTPS_EXTRA_CA at the trusted certificate.
void TrustTestCertificate();

struct TReply
{
    // Paced: the head at once, then the body in Pauses.size() equal pieces, each sent after its
    // pause in milliseconds.
    enum class TMode { Answer, NeverAnswer, Endless, Paced };
    TMode Mode = TMode::Answer;
    int Status = 200;
    QByteArray ContentType = "application/json";
    QByteArray Body;
    QByteArray Location;  // sent as "Location" when set
    QList<int> Pauses;
};

struct TRequest
{
    QByteArray Method;
    QByteArray Path;
    QMap<QByteArray, QByteArray> Headers;  // names in lower case
    QByteArray Body;
};

class HttpsTestServer
{
public:
    explicit HttpsTestServer(const TCertificate &Certificate = TrustedCertificate());
    ~HttpsTestServer();

    quint16 Port() const { return FPort; }
    QString Url(const QString &Path = QStringLiteral("/")) const;
    void SetReply(const QByteArray &Path, const TReply &Reply);
    QList<TRequest> Requests() const;

    // Called on the server's thread.
    TReply ReplyFor(const QByteArray &Path) const;
    void Record(const TRequest &Request);

private:
    std::unique_ptr<QThread> FThread;
    std::unique_ptr<QObject> FContext;  // lives on FThread
    QSslServer *FServer = nullptr;
    quint16 FPort = 0;
    mutable QMutex FMutex;
    QMap<QByteArray, TReply> FReplies;
    QList<TRequest> FRequests;
};

// A port on 127.0.0.1 where nothing listens.
quint16 ClosedPort();

} // namespace updatetest
