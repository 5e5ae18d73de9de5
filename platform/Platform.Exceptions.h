#pragma once
// Failures are exceptions carrying a fixed message text. A cancel or shutdown in the middle of
// work throws EAbort, which unwinds without any message.

#include <QByteArray>
#include <QString>
#include <exception>

class Exception : public std::exception
{
public:
    explicit Exception(const QString &message) : FMessage(message), FUtf8(message.toUtf8()) {}
    const QString &Message() const noexcept { return FMessage; }
    const char *what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// Silent abort: callers that report errors skip it.
class EAbort : public Exception
{
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

// An operation the object cannot do in its present state.
class EInvalidOperation : public Exception
{
public:
    using Exception::Exception;
};

// A failed operating-system call; the message names the operation and the object and ends
// with the system's error text.
class EOSError : public Exception
{
public:
    EOSError(const QString &message, int errorCode) : Exception(message), FErrorCode(errorCode) {}
    int ErrorCode() const noexcept { return FErrorCode; }

private:
    int FErrorCode;
};
