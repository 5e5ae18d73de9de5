#include "VFX.Instances.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QString gName;
int gLockFd = -1;  // held for the life of the process; never closed
QLocalServer *gServer = nullptr;
std::function<void(const QStringList &)> gHandler;

QString RuntimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return runtime + QChar('/');
    return QDir::tempPath() + QChar('/');
}

QString BaseName()
{
    QString base = QStringLiteral("vantor-") + gName;
    // A shared temporary folder: one name per user.
    if (qEnvironmentVariable("XDG_RUNTIME_DIR").isEmpty() ||
        !QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).exists())
        base += QStringLiteral("-") + QString::number(::getuid());
    return base;
}

QString SocketPath()
{
    return RuntimeFolder() + BaseName() + QStringLiteral(".sock");
}

void ReadHandOver(QLocalSocket *Socket)
{
    // One message: the number of arguments, then each argument (QDataStream), then the reply.
    QDataStream in(Socket);
    in.startTransaction();
    QStringList arguments;
    in >> arguments;
    if (!in.commitTransaction())
        return;
    Socket->write("ok");
    Socket->flush();
    Socket->disconnectFromServer();
    if (gHandler)
        gHandler(arguments);
}

void Listen()
{
    if (gServer)
        return;
    gServer = new QLocalServer(QCoreApplication::instance());
    gServer->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock: a socket file left by a crashed holder is stale.
    QLocalServer::removeServer(SocketPath());
    if (!gServer->listen(SocketPath()))
        return;  // later starts still end; they just cannot bring us to the front
    QObject::connect(gServer, &QLocalServer::newConnection, gServer, [] {
        while (QLocalSocket *socket = gServer->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket,
                             [socket] { ReadHandOver(socket); });
            if (socket->bytesAvailable() > 0)
                ReadHandOver(socket);
        }
    });
}

} // namespace

void SetInstanceName(const QString &Name)
{
    QString clean;
    for (QChar c : Name.toLower())
        clean += (c.isLetterOrNumber() && c.unicode() < 128) || c == '-' || c == '_' || c == '.'
                     ? c
                     : QChar('_');
    gName = clean;
}

QString InstanceName()
{
    return gName;
}

QString InstanceLockPath()
{
    return RuntimeFolder() + BaseName() + QStringLiteral(".lock");
}

bool OtherInstanceRunning()
{
    if (gLockFd >= 0)
        return false;  // we hold it already
    const QByteArray path = QFile::encodeName(InstanceLockPath());
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;  // cannot tell: let this instance run rather than refuse to start
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held;
    }
    gLockFd = fd;
    Listen();
    return false;
}

bool HandOverToOtherInstance(const QStringList &Arguments, int TimeoutMs)
{
    const QDeadlineTimer deadline(TimeoutMs);
    // The holder may still be starting: try again until the deadline.
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(SocketPath());
        if (socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime())))) {
            QByteArray message;
            QDataStream out(&message, QIODevice::WriteOnly);
            out << Arguments;
            socket.write(message);
            socket.flush();
            while (socket.bytesAvailable() < 2 &&
                   socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
                ;
            return socket.read(2) == "ok";
        }
        QThread::msleep(50);
    }
    return false;
}

void SetOtherInstanceHandler(std::function<void(const QStringList &)> Handler)
{
    gHandler = std::move(Handler);
}
