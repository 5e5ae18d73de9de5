#pragma once
// Helpers shared by the toolkit's GUI tests.

#include <QElapsedTimer>
#include <QTest>

#include <functional>

// Lets the event loop run until done() holds or ms have passed; done() at the end.
inline bool WaitFor(const std::function<bool()> &done, int ms = 3000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QTest::qWait(5);
    return done();
}
