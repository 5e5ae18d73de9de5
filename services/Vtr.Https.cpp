/*
 * Runs blocking HTTPS requests on the calling thread. Every public call goes through Exchange,
 * which checks the address, builds a request whose TLS configuration verifies the peer, and runs a
 * local event loop until the reply finishes or a size limit, timer or cancel flag stops it. Text
 * calls collect the body in memory. The download streams the body into a new file in a fresh
 * temporary folder and removes that folder on any failure. The time limit is shared by the whole
 * process, while the cancel flag belongs to one thread, so each worker thread installs its own
 * flag before calling.
 */
#include "Vtr.Https.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>
#include <functional>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Shared by all threads, hence atomic; SetHttpsTimeoutMs keeps it positive.
std::atomic_int gTimeoutMs{30000};
// Per thread: an exchange sees only the flag installed on its own thread, and an empty pointer
// means it cannot be cancelled.
thread_local THttpsCancelFlag tCancel;

// 1 << 20 is 1 MiB for replies held in memory; 512 << 20 is 512 MiB for downloads written to disk.
constexpr qint64 kTextLimit = qint64(1) << 20;
constexpr qint64 kDownloadLimit = qint64(512) << 20;

QUrl CheckedUrl(const QString &Url)
{
    const QUrl url(Url, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 ||
        url.host().isEmpty())
        throw EHttpsError(QStringLiteral("Only secure (https) addresses can be used: \"%1\"").arg(Url));
    return url;
}

QList<QSslCertificate> ExtraCertificates()
{
    // Read on every call, so a changed variable applies to the next exchange; a set variable whose
    // file yields no PEM certificate is an error, not ignored.
    const QString extra = qEnvironmentVariable("VTR_HTTPS_EXTRA_CA");
    if (extra.isEmpty())
        return {};
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(extra, QSsl::Pem);
    if (certs.isEmpty())
        throw EHttpsError(QStringLiteral("No certificate could be read from \"%1\"").arg(extra));
    return certs;
}

QSslConfiguration SecureConfiguration()
{
    // Starts from the process default, which includes anything
    // AddExtraCertificatesToDefaultConfiguration added, then requires TLS 1.2 or newer and peer
    // verification.
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setProtocol(QSsl::TlsV1_2OrLater);
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    ssl.addCaCertificates(ExtraCertificates());
    return ssl;
}

// One exchange; each arriving piece of the body goes to Sink. Throws on failure.
void Exchange(const QByteArray &Method, const QString &Url, const QByteArray *Body,
              const THttpsOptions &Options, qint64 Limit,
              const std::function<void(const QByteArray &)> &Sink)
{
    const QUrl url = CheckedUrl(Url);
    // A flag that is already set stops the call before any connection is attempted.
    if (tCancel && tCancel->load())
        throw EAbort();

    QNetworkAccessManager nam;
    // Redirects only to https, a few at most.
    nam.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkRequest request(url);
    request.setSslConfiguration(SecureConfiguration());
    request.setMaximumRedirectsAllowed(5);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray("Rovatune update client"));
    for (const auto &[name, value] : Options.Headers)
        request.setRawHeader(name, value);
    if (Options.NoCache) {
        request.setRawHeader("Cache-Control", "no-cache");
        // AlwaysNetwork keeps Qt's own cache from answering; the header asks caches along the way
        // to do the same.
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                             QNetworkRequest::AlwaysNetwork);
    }

    QNetworkReply *reply = Body ? nam.sendCustomRequest(request, Method, *Body)
                                : nam.sendCustomRequest(request, Method);
    QEventLoop loop;
    enum class Stop { None, TooLarge, TimedOut, Stalled, Cancelled, Sink } stop = Stop::None;
    QString sinkError;
    qint64 received = 0;
    // Only the first reason is recorded, so a timer that fires after a size overrun still reports
    // the overrun; abort makes the reply emit finished, which ends the loop.
    auto halt = [&](Stop why) {
        if (stop == Stop::None)
            stop = why;
        reply->abort();
    };
    // One deadline until the answer's start; in the body only a pause counts, so a large download
    // may take as long as it keeps arriving.
    const int answerMs = Options.TimeoutMs > 0 ? Options.TimeoutMs : HttpsTimeoutMs();
    const int idleMs = Options.IdleTimeoutMs > 0 ? Options.IdleTimeoutMs : HttpsTimeoutMs();
    bool inBody = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop,
                     [&] { halt(inBody ? Stop::Stalled : Stop::TimedOut); });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // A declared length over Limit stops the exchange before any body byte is read; a missing
        // or wrong length is caught later by counting bytes.
        if (length.isValid() && length.toLongLong() > Limit)
            halt(Stop::TooLarge);
        // A redirect's head is not the answer yet: the next server still has to start in time.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool redirect = status >= 300 && status <= 399 &&
                              reply->hasRawHeader("Location");
        // The phase switch happens once. The head of a redirect leaves the first deadline running,
        // so the whole redirect chain shares answerMs.
        if (!inBody && !redirect) {
            inBody = true;
            deadline.start(idleMs);
        }
    });
    QObject::connect(reply, &QIODevice::readyRead, &loop, [&] {
        if (inBody)
            deadline.start(idleMs);
        if (stop != Stop::None)
            return;
        const QByteArray piece = reply->readAll();
        received += piece.size();
        // The count is cumulative, so a server that sent no length or a wrong one is still cut at
        // Limit; the piece that crosses Limit never reaches Sink.
        if (received > Limit)
            return halt(Stop::TooLarge);
        try {
            Sink(piece);
        } catch (const Exception &e) {
            sinkError = e.Message();
            halt(Stop::Sink);
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(answerMs);
    QTimer cancelPoll;
    QObject::connect(&cancelPoll, &QTimer::timeout, &loop, [&] {
        if (tCancel && tCancel->load())
            halt(Stop::Cancelled);
    });
    // Polling every 50 ms bounds how long a set cancel flag takes to end a running exchange.
    cancelPoll.start(50);
    if (!reply->isFinished())
        loop.exec();

    // Whatever is left after the last readyRead.
    if (stop == Stop::None && reply->bytesAvailable() > 0) {
        // Same limit check as in readyRead; here, though, an exception from Sink leaves Exchange
        // with its own type.
        const QByteArray piece = reply->readAll();
        received += piece.size();
        if (received > Limit)
            stop = Stop::TooLarge;
        else
            Sink(piece);
    }
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    delete reply;

    // Stop reasons are checked first because the abort in halt also leaves an error on the reply,
    // which would otherwise be reported instead of the actual reason.
    switch (stop) {
    case Stop::Cancelled:
        throw EAbort();
    case Stop::TooLarge:
        throw EHttpsError(QStringLiteral("The reply from \"%1\" is larger than %2 bytes")
                              .arg(Url)
                              .arg(Limit));
    case Stop::TimedOut:
        throw EHttpsError(QStringLiteral("\"%1\" did not answer in time").arg(Url));
    case Stop::Stalled:
        throw EHttpsError(QStringLiteral("\"%1\" stopped sending: nothing arrived for %2 s")
                              .arg(Url)
                              .arg(idleMs / 1000.0));
    case Stop::Sink:
        throw EHttpsError(sinkError);
    case Stop::None:
        break;
    }
    // A non-2xx status takes precedence over the network error Qt also sets for it, so a 404 reads
    // "answered with status 404". Status 0 without an error means no HTTP answer arrived.
    if (status != 0 && (status < 200 || status > 299))
        throw EHttpsError(QStringLiteral("\"%1\" answered with status %2").arg(Url).arg(status));
    if (error != QNetworkReply::NoError)
        throw EHttpsError(QStringLiteral("The request to \"%1\" failed: %2").arg(Url, errorText));
    if (status == 0)
        throw EHttpsError(QStringLiteral("\"%1\" sent no answer").arg(Url));
}

QByteArray ExchangeToMemory(const QByteArray &Method, const QString &Url, const QByteArray *Body,
                            const THttpsOptions &Options)
{
    QByteArray result;
    // Example: with MaxReplyBytes 0 the limit is 1048576, so a 2 MiB reply fails with the size
    // message.
    const qint64 limit = Options.MaxReplyBytes > 0 ? Options.MaxReplyBytes : kTextLimit;
    Exchange(Method, Url, Body, Options, limit, [&](const QByteArray &piece) { result += piece; });
    return result;
}

QString SafeFileName(const QString &FileName)
{
    QString name;
    // Keeps letters, digits, '.', '-' and '_', and turns every other character, including '/',
    // into '_'. Example: "../setup v2.run" becomes ".._setup_v2.run", then loses its leading dots
    // and underscores to give "setup_v2.run".
    for (QChar c : FileName)
        name += (c.isLetterOrNumber() || c == '.' || c == '-' || c == '_') ? c : QChar('_');
    while (name.startsWith('.') || name.startsWith('_'))
        name.remove(0, 1);
    // A name with nothing left, such as "..", falls back to "installer"; longer names are cut to
    // 100 characters.
    return name.isEmpty() ? QStringLiteral("installer") : name.left(100);
}

} // namespace

int HttpsTimeoutMs()
{
    return gTimeoutMs.load();
}

void SetHttpsTimeoutMs(int Milliseconds)
{
    // Zero or negative values restore the 30000 ms default instead of turning the limits off.
    gTimeoutMs.store(Milliseconds > 0 ? Milliseconds : 30000);
}

void SetThreadCancelFlag(THttpsCancelFlag Flag)
{
    // Affects only the calling thread; an empty pointer turns cancellation off there.
    tCancel = std::move(Flag);
}

void AddExtraCertificatesToDefaultConfiguration()
{
    const QList<QSslCertificate> certs = ExtraCertificates();
    if (certs.isEmpty())
        return;
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.addCaCertificates(certs);
    QSslConfiguration::setDefaultConfiguration(ssl);
}

QByteArray HttpsGet(const QString &Url, const THttpsOptions &Options)
{
    return ExchangeToMemory("GET", Url, nullptr, Options);
}

QByteArray HttpsPost(const QString &Url, const QByteArray &Body, const THttpsOptions &Options)
{
    return ExchangeToMemory("POST", Url, &Body, Options);
}

QString HttpsDownloadProgram(const QString &Url, const QString &FileName,
                             const THttpsOptions &Options)
{
    // The address is checked before any folder is made, so a bad address leaves nothing on disk.
    CheckedUrl(Url);
    // mkdtemp makes the folder with mode 700 and a name nobody can guess or take first.
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/vantor-update-XXXXXX"));
    // mkdtemp replaces the X's of pattern in place; the changed buffer is the folder's name.
    if (!mkdtemp(pattern.data()))
        throw EHttpsError(QStringLiteral("The download folder could not be created: %1")
                              .arg(QString::fromLocal8Bit(strerror(errno))));
    const QString folder = QFile::decodeName(pattern);
    const QString path = folder + QChar('/') + SafeFileName(FileName);
    // O_EXCL and O_NOFOLLOW make open fail when the name already exists or is a symbolic link; the
    // umask may narrow 0700, hence the chmod below.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (fd < 0) {
        QDir(folder).removeRecursively();
        throw EHttpsError(QStringLiteral("The download file could not be created: %1")
                              .arg(QString::fromLocal8Bit(strerror(errno))));
    }
    QFile file;
    // AutoCloseHandle hands fd to the QFile, so closing the QFile closes the descriptor; fd stays
    // usable for fsync until then.
    file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
    try {
        const qint64 limit = Options.MaxReplyBytes > 0 ? Options.MaxReplyBytes : kDownloadLimit;
        Exchange("GET", Url, nullptr, Options, limit, [&](const QByteArray &piece) {
            if (file.write(piece) != piece.size())
                throw EHttpsError(QStringLiteral("The download could not be written: %1")
                                      .arg(file.errorString()));
        });
        // The data is flushed and synced to disk before the file is reported complete.
        if (!file.flush() || ::fsync(fd) != 0)
            throw EHttpsError(QStringLiteral("The download could not be written"));
        file.close();
        // The umask may have narrowed the mode: the user alone reads, writes and runs it.
        if (::chmod(QFile::encodeName(path).constData(), 0700) != 0)
            throw EHttpsError(QStringLiteral("The download could not be made executable"));
    } catch (...) {
        // Closes the file, removes the folder together with the partial file, and rethrows the
        // original exception unchanged.
        file.close();
        QDir(folder).removeRecursively();
        throw;
    }
    return path;
}

bool StartDownloadedProgram(const QString &Path, const QStringList &Arguments)
{
    const QFileInfo info(Path);
    // Anything that is not a regular executable file is refused before a process is started.
    if (!info.isFile() || !info.isExecutable())
        return false;
    return QProcess::startDetached(info.absoluteFilePath(), Arguments, info.absolutePath());
}
