/*
 * Runs one X11 check named on the command line. Checks register themselves by name through static
 * X11CheckRegistration objects. main starts openbox, waits until the window manager announces
 * itself on the root window, then runs the check with an X11Context. The context moves the pointer
 * with xdotool and reads window geometry with xwininfo, both through RunAsync, so the probe's own
 * windows keep handling events while those tools run. Failures are counted in the context and
 * printed as FAIL lines, and the exit code is 0 only if none were recorded.
 */
#include "X11Probe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QWidget>

#include <cstdio>
#include <map>
#include <string>

namespace {

// A function-local static is built on first use, so registrations made by static objects in other
// files find the map ready, whatever order static initialisation takes.
std::map<std::string, X11Check> &Checks()
{
    static std::map<std::string, X11Check> checks;
    return checks;
}

// Runs a program to its end while the event loop keeps serving the window manager's requests.
int RunAsync(const QString &Program, const QStringList &Args, QByteArray *Out = nullptr, int TimeoutMs = 10000)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(Program, Args);
    if (!p.waitForStarted(3000))
        return -1;
    QElapsedTimer t;
    t.start();
    // Polls in 5 ms slices and handles events in between, so the probe keeps answering the window
    // manager while the tool runs.
    while (p.state() != QProcess::NotRunning && t.elapsed() < TimeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        p.waitForFinished(5);
    }
    // A timeout is killed and reported as -1, the same as a failed start; Out is left untouched in
    // both cases.
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (Out)
        *Out = p.readAll();
    return p.exitCode();
}

} // namespace

X11CheckRegistration::X11CheckRegistration(const char *Name, X11Check Check)
{
    // A second registration under the same name replaces the first.
    Checks()[Name] = std::move(Check);
}

bool X11Context::XDoTool(const QStringList &Args)
{
    QByteArray out;
    const int rc = RunAsync(QStringLiteral("xdotool"), Args, &out);
    if (rc != 0)
        Fail(QStringLiteral("xdotool %1 failed: %2").arg(Args.join(QLatin1Char(' ')), QString::fromLocal8Bit(out)));
    QCoreApplication::processEvents();
    return rc == 0;
}

void X11Context::PointerTo(QPoint Global, int Steps)
{
    QByteArray out;
    RunAsync(QStringLiteral("xdotool"), {QStringLiteral("getmouselocation"), QStringLiteral("--shell")}, &out);
    const auto x = QRegularExpression(QStringLiteral("X=(\\d+)")).match(QString::fromLatin1(out));
    const auto y = QRegularExpression(QStringLiteral("Y=(\\d+)")).match(QString::fromLatin1(out));
    // If the location cannot be read, the start is taken as Global itself, so every step goes
    // straight to the target.
    const QPoint from = x.hasMatch() && y.hasMatch() ? QPoint(x.captured(1).toInt(), y.captured(1).toInt()) : Global;
    for (int i = 1; i <= Steps; ++i) {
        // Interpolates from the start towards the target; at i == Steps the offset is multiplied
        // and divided by the same number, so the last move lands exactly on Global.
        const QPoint p = from + (Global - from) * i / Steps;
        XDoTool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
        Settle(15);
    }
}

void X11Context::ButtonDown()
{
    XDoTool({QStringLiteral("mousedown"), QStringLiteral("1")});
    Settle(30);
}

void X11Context::ButtonUp()
{
    XDoTool({QStringLiteral("mouseup"), QStringLiteral("1")});
    Settle(30);
}

void X11Context::Click(int Count)
{
    // Presses are 150 ms apart, so Count 2 gives a double click.
    XDoTool({QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(Count), QStringLiteral("--delay"),
             QStringLiteral("150"), QStringLiteral("1")});
}

bool X11Context::WaitUntil(const std::function<bool()> &Done, int Ms)
{
    QElapsedTimer t;
    t.start();
    while (!Done() && t.elapsed() < Ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Checks Done once more after the deadline, so a condition met during the last slice still
    // counts.
    return Done();
}

void X11Context::Settle(int Ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < Ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

QRect X11Context::ServerGeometry(QWidget *Window)
{
    QByteArray out;
    RunAsync(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(Window->winId())}, &out);
    const QString s = QString::fromLatin1(out);
    auto num = [&](const char *key) {
        const auto m = QRegularExpression(QLatin1String(key) + QStringLiteral(":\\s+(-?\\d+)")).match(s);
        // A missing field reads as -1, so a failed query never equals a real geometry.
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    return QRect(num("Absolute upper-left X"), num("Absolute upper-left Y"), num("Width"), num("Height"));
}

void X11Context::Fail(const QString &What)
{
    ++Failures;
    std::fprintf(stdout, "FAIL %s\n", qPrintable(What));
    std::fflush(stdout);
}

int main(int argc, char **argv)
{
    // Set before QApplication is constructed, so the xcb platform is used even if the environment
    // names another.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    // Exit code 2 and the list of known checks for a missing or unknown name; 3 below means the
    // window manager never came up.
    if (argc < 2 || !Checks().count(argv[1])) {
        std::fprintf(stderr, "usage: toolkit_x11_probe <check>; checks:");
        for (const auto &c : Checks())
            std::fprintf(stderr, " %s", c.first.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    // The window manager of a plain desktop session; the checks need one to place, move and
    // maximise windows.
    QProcess wm;
    wm.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!wm.waitForStarted(5000)) {
        std::fprintf(stdout, "FAIL openbox did not start\n");
        return 3;
    }
    X11Context x;
    const bool wmUp = x.WaitUntil([] {
        QByteArray out;
        RunAsync(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}, &out, 2000);
        // The root property holds a window id only once the window manager has set it.
        return out.contains("window id");
    }, 10000);
    if (!wmUp) {
        std::fprintf(stdout, "FAIL the window manager did not come up\n");
        return 3;
    }
    Checks()[argv[1]](x);
    wm.terminate();
    wm.waitForFinished(3000);
    std::fprintf(stdout, "%s %s\n", x.Failures ? "FAILED" : "PASSED", argv[1]);
    return x.Failures ? 1 : 0;
}
