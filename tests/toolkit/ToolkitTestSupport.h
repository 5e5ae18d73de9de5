#pragma once
// Helpers shared by the toolkit's GUI tests.

#include <QElapsedTimer>
#include <QRect>
#include <QTest>

#include <ostream>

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

// Readable points, sizes and rectangles in GoogleTest failure messages.
inline void PrintTo(const QPoint &p, std::ostream *os) { *os << '(' << p.x() << ", " << p.y() << ')'; }
inline void PrintTo(const QSize &s, std::ostream *os) { *os << s.width() << 'x' << s.height(); }
inline void PrintTo(const QRect &r, std::ostream *os)
{
    *os << '(' << r.x() << ", " << r.y() << ", " << r.width() << 'x' << r.height() << ')';
}
