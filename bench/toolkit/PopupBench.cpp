// Opens a popup menu of 20 items and prints the median time from the call to its first painted
// frame, with the backdrop's screen capture kept (less than a second old, as when a menu opens
// again soon) and with a fresh one (a second after the last, as when a menu opens after a pause).
// Goal: under 30 ms. Under a real X server (xvfb-run) the capture and its blur are part of the
// figure; the offscreen platform refuses captures (plain backdrop).
//   vfx_popup_bench [rounds] [fresh-capture rounds]
#include "VFX.BlurMaterial.h"
#include "VFX.Button.h"
#include "VFX.PopupMenu.h"
#include "VFX.ThemeManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

class PaintWatch : public QObject
{
public:
    bool painted = false;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// CPU time of the process in ms (the X server's share of a capture is not in it).
double ProcessCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}
std::vector<double> GCpu;

// Milliseconds from Popup to the backdrop's first paint.
double OpenOnce(FXPopupMenu *menu)
{
    const double c0 = ProcessCpuMs();
    PaintWatch watch;
    menu->OnPopup = [&](QObject *) { menu->Backdrop()->installEventFilter(&watch); };
    QElapsedTimer t;
    t.start();
    menu->Popup(200, 150);
    while (!watch.painted && t.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    const double ms = t.nsecsElapsed() / 1e6;
    GCpu.push_back(ProcessCpuMs() - c0);
    if (menu->Backdrop())
        menu->Backdrop()->removeEventFilter(&watch);
    menu->OnPopup = nullptr;
    return watch.painted ? ms : -1;
}

} // namespace

int main(int argc, char **argv)
{
    // The real window system when there is one (xvfb-run), else offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    const int freshRounds = argc > 2 ? std::max(1, atoi(argv[2])) : 7;
    // A form as the programs have one open before any menu: its text has loaded the fonts.
    QWidget form;
    form.resize(400, 300);
    auto *button = new FXButton(&form);
    button->SetText(QStringLiteral("Filter"));
    button->SetButtonKind(FXButtonKind::Dropdown);
    form.show();
    form.activateWindow();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();

    auto *menu = new FXPopupMenu(&form);
    for (int i = 0; i < 20; ++i) {
        FXPopupItem *item = menu->Items()->AddNew();
        item->SetText(QStringLiteral("Menu entry number %1").arg(i + 1));
        if (i % 5 == 4)
            menu->Items()->AddNew()->SetIsSeparator(true);
        if (i < 3)
            item->RadioItem = item->AutoCheck = true;
        if (i == 6)
            item->Shortcut = QStringLiteral("Ctrl+S");
    }
    menu->Items()->Item(0)->Checked = true;

    std::vector<double> kept, rebuilt;
    std::vector<double> cpuRebuilt, cpuKept;
    double first = 0;
    for (int r = 0; r < rounds; ++r) {
        rebuilt.push_back(OpenOnce(menu));
        cpuRebuilt.push_back(GCpu.back());
        if (r == 0)
            first = rebuilt.back();
        menu->CloseMenu(false);
        QApplication::processEvents();
        kept.push_back(OpenOnce(menu));
        cpuKept.push_back(GCpu.back());
        menu->CloseMenu(true);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The first round built the fonts' caches and took the first capture.
    if (rounds > 1) {
        rebuilt.erase(rebuilt.begin());
        cpuRebuilt.erase(cpuRebuilt.begin());
    }
    // More than a second after the last capture a menu captures anew; its window is built anew
    // too (the slower of the two window cases). The capture alone is timed in rounds of its own.
    std::vector<double> captured, cpuCaptured, captureOnly, cpuCaptureOnly;
    for (int r = 0; r < freshRounds; ++r) {
        QThread::msleep(1100);
        captured.push_back(OpenOnce(menu));
        cpuCaptured.push_back(GCpu.back());
        const QRect body = menu->MenuRect();
        menu->CloseMenu(true);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1100);
        const double c0 = ProcessCpuMs();
        QElapsedTimer t;
        t.start();
        FXBlurPictures::Synchronise(FXBlurVersion::Screenshot, body);
        captureOnly.push_back(t.nsecsElapsed() / 1e6);
        cpuCaptureOnly.push_back(ProcessCpuMs() - c0);
    }
    QFile load(QStringLiteral("/proc/loadavg"));
    const QByteArray loadavg = load.open(QIODevice::ReadOnly) ? load.readAll().trimmed() : QByteArray("?");
    const bool capture = FXBlurPictures::CaptureAllowed();
    std::printf("platform %s, screen capture %s, load average %s\n", qPrintable(QGuiApplication::platformName()),
                capture ? "on" : "refused (plain backdrop)", loadavg.constData());
    std::printf("popup menu of 20 items, call to first painted frame (goal < 30 ms); medians, wall and CPU of this process:\n");
    auto line = [](const char *what, const std::vector<double> &wall, const std::vector<double> &cpu) {
        std::printf("  %-48s %7.2f ms wall %6.2f ms CPU  %s\n", what, Median(wall), Median(cpu),
                    Median(wall) < 30 ? "ok" : "MISSED");
    };
    line(capture ? "kept capture, window kept" : "window kept", kept, cpuKept);
    line(capture ? "kept capture, window built anew" : "window built anew", rebuilt, cpuRebuilt);
    line(capture ? "FRESH capture, window built anew" : "window built anew after a 1 s pause", captured, cpuCaptured);
    if (capture)
        std::printf("  %-48s %7.2f ms wall %6.2f ms CPU\n", "  of which the fresh capture and its blur",
                    Median(captureOnly), Median(cpuCaptureOnly));
    std::printf("  first opening of the process (window, caches, capture): %.2f ms\n", first);
    std::printf("  rounds: %d kept, %d fresh\n", rounds, freshRounds);
    delete menu;
    return 0;
}
