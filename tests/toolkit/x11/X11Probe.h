#pragma once
// A program run under a real X server (xvfb-run) with a real window manager (openbox), where
// top-level windows do what they really do: the window manager places, moves, resizes and
// maximises them. Each check is a function registered by name; X11Test runs the program once per
// check ("toolkit_x11_probe <check>") and expects exit code 0.
//
// Adding a check (e.g. the popup menu's): put a source file with
//   static X11CheckRegistration reg("popup-submenu", [](X11Context &x) { ...; return ok; });
// into the toolkit_x11_probe target and add the name to the list in X11Test.cpp.

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

struct X11Context
{
    // Runs xdotool with the arguments while this program's event loop keeps running.
    bool XDoTool(const QStringList &Args);
    // Moves the pointer (screen coordinates) in steps, as a hand would.
    void PointerTo(QPoint Global, int Steps = 1);
    void ButtonDown();
    void ButtonUp();
    void Click(int Count = 1);
    // Lets the event loop run until Done holds (or Ms pass); returns Done().
    bool WaitUntil(const std::function<bool()> &Done, int Ms = 5000);
    // Lets the event loop run Ms (for window-manager round trips that have no end state to poll).
    void Settle(int Ms = 200);
    // The window's frame as the X server sees it (xwininfo): absolute position and size.
    QRect ServerGeometry(QWidget *Window);
    // A failed expectation: printed, and the check fails.
    void Fail(const QString &What);
    int Failures = 0;
};

using X11Check = std::function<void(X11Context &)>;

struct X11CheckRegistration
{
    X11CheckRegistration(const char *Name, X11Check Check);
};

#define X11_EXPECT(cond, ctx, text)                                                                                  \
    do {                                                                                                             \
        if (!(cond))                                                                                                 \
            (ctx).Fail(QStringLiteral("%1:%2: %3 (%4)").arg(QString::fromLatin1(__FILE__)).arg(__LINE__).arg(text, QString::fromLatin1(#cond))); \
    } while (0)
