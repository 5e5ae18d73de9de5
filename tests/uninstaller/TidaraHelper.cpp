// Prints what the uninstaller would start, one item a line, without starting it:
//   tidara_test_helper relaunch-command SWITCH...   the elevated relaunch of the recorded install
//                                                   with these switches
#include "MainUnit.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.size() < 2 || args[1] != "relaunch-command")
        return 2;
    args.removeAt(1);
    SetProgramArguments(args);
    LoadAppInfo();
    const TShellCommand command = ElevatedRelaunchCommand(QStringLiteral("-alluser"));
    std::printf("%s\n", qPrintable(command.Program));
    for (const QString &a : command.Arguments)
        std::printf("%s\n", qPrintable(a));
    return 0;
}
