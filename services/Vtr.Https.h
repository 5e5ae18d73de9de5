#pragma once
// Blocking HTTPS exchanges for the update client and the installer download: https addresses
// only, TLS 1.2 or newer, the peer's certificate verified against the system's authorities plus
// the PEM file named by the environment variable VTR_HTTPS_EXTRA_CA (when set), replies bounded
// in size and bounded in time (see THttpsOptions). Each call runs its own event loop on the calling
// thread, so the UI thread must not call them.

#include "Platform.Exceptions.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <utility>

struct THttpsOptions
{
    QList<std::pair<QByteArray, QByteArray>> Headers;
    bool NoCache = false;        // "Cache-Control: no-cache", never served from a cache
    qint64 MaxReplyBytes = 0;    // 0: 1 MiB for text replies, 512 MiB for downloads
    int TimeoutMs = 0;           // connecting, sending and the answer's start; 0: HttpsTimeoutMs()
    int IdleTimeoutMs = 0;       // longest pause within the reply's body; 0: HttpsTimeoutMs()
};

// A failed exchange: not https, no connection, TLS or certificate failure, error status,
// oversized reply, no answer in time, a body that stopped arriving. The message says which.
class EHttpsError : public Exception
{
public:
    using Exception::Exception;
};

// Process-wide default of both time limits of an exchange (30 s): until the answer's status and
// headers, and for each pause within its body, so a long download fails only once it stalls.
int HttpsTimeoutMs();
void SetHttpsTimeoutMs(int Milliseconds);

// A flag that stops the exchanges of the thread it is installed on: once set, the running
// exchange ends within about 50 ms with EAbort. Used so that closing the program never waits for
// the network.
using THttpsCancelFlag = std::shared_ptr<std::atomic_bool>;
void SetThreadCancelFlag(THttpsCancelFlag Flag);

// Adds the certificates of VTR_HTTPS_EXTRA_CA to the process's default TLS configuration, so other
// network users of the program (the update window's download) trust the same servers. Nothing
// when it is unset; throws EHttpsError when the file holds no certificate.
void AddExtraCertificatesToDefaultConfiguration();

QByteArray HttpsGet(const QString &Url, const THttpsOptions &Options);
QByteArray HttpsPost(const QString &Url, const QByteArray &Body, const THttpsOptions &Options);

// Downloads Url into a new folder under the temporary folder that only the user may open
// (mode 700), as FileName (a plain name: folders and odd characters are cleaned out), made
// executable for the user only (mode 700). Returns the file's full path. On failure nothing is
// left behind.
QString HttpsDownloadProgram(const QString &Url, const QString &FileName,
                             const THttpsOptions &Options);
// Starts a downloaded program with an argument vector (never through a shell), detached, its
// folder as working folder. False when it cannot be started.
bool StartDownloadedProgram(const QString &Path, const QStringList &Arguments);
