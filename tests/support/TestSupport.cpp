/*
 * Implements the shared helpers. The source and build roots come from VTR_SOURCE_DIR and
 * VTR_BINARY_DIR, falling back to compile-time defaults. RunProgram runs a child with stdout and
 * stderr merged into one output.
 */
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace vtrtest {

QString SourceDir() { return qEnvironmentVariable("VTR_SOURCE_DIR", QStringLiteral(VTR_DEFAULT_SOURCE_DIR)); }
QString BinaryDir() { return qEnvironmentVariable("VTR_BINARY_DIR", QStringLiteral(VTR_DEFAULT_BINARY_DIR)); }
QString FixturePath(const QString &relative) { return SourceDir() + "/tests/fixtures/" + relative; }

void WriteFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // ASSERT in a void helper returns only from the helper; the test is marked failed, but the
    // caller keeps running.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(data), data.size());
}

QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file gives empty bytes, the same as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

int RunProgram(const QString &program, const QStringList &args, QByteArray *output, int timeoutMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted())
        return -1;
    // Closing stdin means a child that reads input sees end of file instead of waiting until the
    // timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        // On timeout the child is killed and reaped before returning -1.
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (output)
        *output = p.readAll();
    // A crash also gives -1, so -1 covers a failed start, a timeout and a crash.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool HaveProgram(const QString &program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

} // namespace vtrtest
