#pragma once
// Console connection of a program that is usually windowed: when it was started from an
// interactive command shell (or its output is a terminal) it may write progress lines there.

#include <QString>

class sysconsole
{
public:
    sysconsole() = delete;

    // Full executable path of the parent process; empty when it cannot be read.
    static QString GetParentProcessName();
    // True when standard output is a terminal, or the parent is a command shell (sh, bash,
    // dash, zsh, fish, ksh, tcsh, csh, pwsh, ...) that has a terminal: an interactive shell,
    // not a launcher's "sh -c" wrapper. A desktop launcher or file manager counts as no console.
    static bool ConsoleCalled();
    // False when already connected, or when not Force and not ConsoleCalled; else connects.
    static bool Connect(bool Force);
    // Writes Text and a line end to standard output when connected (connecting first if the
    // program was started from a shell); otherwise writes nothing.
    static void QuickOutput(const QString &Text);
    static void Disconnect();
    static bool Connected();

private:
    static bool FConnected;
};
