/*
 * Works out whether the program was started from an interactive shell, and if so writes plain
 * lines to standard output. A terminal on standard output is enough. Otherwise the parent process
 * is looked up in /proc, and a known shell name with a controlling terminal counts. FConnected
 * keeps the result, so QuickOutput runs the test only until it connects.
 */
#include "Vtr.Console.h"

#include "Vtr.Windows.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cstdio>
#include <unistd.h>

bool sysconsole::FConnected = false;

namespace {

QByteArray ReadSmallFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool IsShellName(const QString &name)
{
    static const QSet<QString> shells = {"sh",  "bash", "rbash", "dash", "ash",  "zsh",  "fish", "ksh",
                                         "mksh", "lksh", "pdksh", "tcsh", "csh", "yash", "pwsh", "nu"};
    return shells.contains(name);
}

// The controlling terminal field of /proc/<pid>/stat (0: none).
bool HasTerminal(pid_t pid)
{
    const QByteArray stat = ReadSmallFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // The command name in parentheses may hold spaces or ')', so the fields are split after the
    // last ')'.
    const int close = stat.lastIndexOf(')');
    if (close < 0)
        return false;
    // The +2 skips ") ", so fields[0] is the state and fields[4] is tty_nr.
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    return fields.size() > 4 && fields[4].toLongLong() != 0;  // field 7: tty_nr
}

} // namespace

QString sysconsole::GetParentProcessName() { return ProcessFileName(::getppid()); }

bool sysconsole::ConsoleCalled()
{
    if (::isatty(STDOUT_FILENO))
        return true;
    // Reached when standard output is not a terminal, for example when it is piped; the parent
    // decides then.
    const pid_t parent = ::getppid();
    QString name = QFileInfo(GetParentProcessName()).fileName();
    if (name.isEmpty())  // another user's process: its command name is still readable
        name = QString::fromUtf8(ReadSmallFile(QStringLiteral("/proc/%1/comm").arg(parent))).trimmed();
    return IsShellName(name.toLower()) && HasTerminal(parent);
}

bool sysconsole::Connect(bool Force)
{
    // Returns false when already connected, so true marks only the first connection.
    if (FConnected)
        return false;
    if (!Force && !ConsoleCalled())
        return false;
    // Standard output is inherited from the parent already; there is nothing to attach.
    FConnected = true;
    return true;
}

void sysconsole::QuickOutput(const QString &Text)
{
    // Without a console the text is dropped silently.
    if (!FConnected && !Connect(false))
        return;
    const QByteArray line = Text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

void sysconsole::Disconnect() { FConnected = false; }

bool sysconsole::Connected() { return FConnected; }
