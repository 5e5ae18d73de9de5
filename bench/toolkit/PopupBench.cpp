// Opens a popup menu of 20 items and prints the median time from the call to its first painted
// frame: the first opening (window built) and later openings (window kept, or freed on close).
// Goal: under 30 ms. Under a real X server (xvfb-run) the backdrop's screen capture and blur are
// part of the figure; the offscreen platform refuses captures.
//   vfx_popup_bench [rounds]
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

    std::vector<double> first, kept, rebuilt, captured;
    std::vector<double> cpuRebuilt, cpuKept;
    for (int r = 0; r < rounds; ++r) {
        rebuilt.push_back(OpenOnce(menu));
        cpuRebuilt.push_back(GCpu.back());
        menu->CloseMenu(false);
        QApplication::processEvents();
        kept.push_back(OpenOnce(menu));
        cpuKept.push_back(GCpu.back());
        menu->CloseMenu(true);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    first.push_back(rebuilt.front());
    // A window built more than a second after the last capture takes a new one.
    std::vector<double> cpuCaptured;
    for (int r = 0; r < 4; ++r) {
        QThread::msleep(1100);
        captured.push_back(OpenOnce(menu));
        cpuCaptured.push_back(GCpu.back());
        menu->CloseMenu(true);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QFile load(QStringLiteral("/proc/loadavg"));
    const QByteArray loadavg = load.open(QIODevice::ReadOnly) ? load.readAll().trimmed() : QByteArray("?");
    std::printf("platform %s, capture %s, load average %s (captures wait for the X server)\n",
                qPrintable(QGuiApplication::platformName()),
                FXBlurPictures::CaptureAllowed() ? "on" : "refused (plain backdrop)", loadavg.constData());
    std::printf("popup menu of 20 items to first painted frame: first opening %.2f ms\n", first.front());
    std::printf("  window built anew (closed with FreeMem): median %.2f ms wall, %.2f ms CPU (goal < 30 ms) %s\n",
                Median(rebuilt), Median(cpuRebuilt), Median(rebuilt) < 30 ? "ok" : "MISSED");
    std::printf("  window kept from the last opening:       median %.2f ms wall, %.2f ms CPU (goal < 30 ms) %s\n",
                Median(kept), Median(cpuKept), Median(kept) < 30 ? "ok" : "MISSED");
    std::printf("  window built with a new screen capture:  median %.2f ms wall, %.2f ms CPU (goal < 30 ms) %s\n",
                Median(captured), Median(cpuCaptured), Median(captured) < 30 ? "ok" : "MISSED");
    delete menu;
    return 0;
}
