// Helper program of the services tests, started as a real child process.
//   argv <file> [args...]   writes its working folder and arguments to <file>, NUL-separated
//   console                 reports the parent and ConsoleCalled on stderr and writes a line with QuickOutput
//   console-forced          connects with Force and writes a line
//   kill-zero               calls CloseProcess/KillProcess of a TProcess with PID 0, then
//                           prints "alive"
#include "Vtr.Console.h"
#include "Vtr.Windows.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    const char *mode = argv[1];
    if (std::strcmp(mode, "argv") == 0 && argc >= 3) {
        QByteArray out = QFile::encodeName(QDir::currentPath());
        for (int i = 3; i < argc; ++i) {
            out += '\0';
            out += argv[i];
        }
        QFile tmp(QFile::decodeName(argv[2]) + ".part");
        if (!tmp.open(QIODevice::WriteOnly) || tmp.write(out) != out.size())
            return 1;
        tmp.close();
        // Appears complete or not at all, so the test never reads half of it.
        return QFile::rename(tmp.fileName(), QFile::decodeName(argv[2])) ? 0 : 1;
    }
    if (std::strcmp(mode, "console") == 0) {
        std::fprintf(stderr, "parent=%s\n", sysconsole::GetParentProcessName().toUtf8().constData());
        std::fprintf(stderr, "called=%d\n", sysconsole::ConsoleCalled() ? 1 : 0);
        sysconsole::QuickOutput("line from helper");
        std::fprintf(stderr, "connected=%d\n", sysconsole::Connected() ? 1 : 0);
        return 0;
    }
    if (std::strcmp(mode, "console-forced") == 0) {
        const bool first = sysconsole::Connect(true);
        const bool second = sysconsole::Connect(true);
        sysconsole::QuickOutput("forced line");
        sysconsole::Disconnect();
        std::fprintf(stderr, "first=%d second=%d after=%d\n", first, second, sysconsole::Connected() ? 1 : 0);
        return 0;
    }
    if (std::strcmp(mode, "kill-zero") == 0) {
        TProcess none;
        none.CloseProcess();
        none.KillProcess();
        std::printf("alive\n");
        return 0;
    }
    return 2;
}
