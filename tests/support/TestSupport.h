#pragma once
// Small helpers shared by every test program.

#include <QString>
#include <QTemporaryDir>

namespace vtrtest {

// Root of the source tree (for fixtures) and of the build tree.
QString SourceDir();
QString BinaryDir();
// tests/fixtures/<relative>
QString FixturePath(const QString &relative);

// Writes bytes to a file, creating missing folders; fails the current test on error.
void WriteFile(const QString &path, const QByteArray &data);
QByteArray ReadFile(const QString &path);

// Runs a program with an argument vector; returns its exit code (-1 when it cannot start).
int RunProgram(const QString &program, const QStringList &args, QByteArray *output = nullptr,
               int timeoutMs = 60000);
// True when the program is on PATH.
bool HaveProgram(const QString &program);

} // namespace vtrtest
