// Blurs a 1920 x 1080 picture as the blur material does and prints the median time per picture.
// Goal: the screenshot blur (radius 3, reduced by 8) under 16 ms, one frame.
//   vfx_blur_bench [rounds]
#include "VFX.BlurMaterial.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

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

// A desktop-like picture: gradients, windows and some noise, in the capture's format.
QImage Desktop()
{
    QImage img(1920, 1080, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 1920, 1080);
    g.setColorAt(0, QColor(30, 60, 120));
    g.setColorAt(1, QColor(200, 120, 60));
    p.fillRect(img.rect(), g);
    QRandomGenerator rng(7);
    for (int i = 0; i < 40; ++i)
        p.fillRect(rng.bounded(1700), rng.bounded(900), 100 + rng.bounded(400), 60 + rng.bounded(300),
                   QColor::fromRgb(rng.generate() | 0xFF000000u));
    p.end();
    return img;
}

// CPU time of the process (all its threads) in ms: on a machine shared with other work the wall time says more
// about the load than about the blur.
double ProcessCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct Figures
{
    double Wall, Cpu;
};

Figures Run(const QImage &source, double radius, int scale, int rounds)
{
    std::vector<double> wall, cpu;
    for (int r = 0; r < rounds; ++r) {
        QImage img = source; // the capture is a fresh picture every time
        img.detach();
        QElapsedTimer t;
        t.start();
        const double c0 = ProcessCpuMs();
        BlurBitmap(img, radius, scale, false);
        cpu.push_back(ProcessCpuMs() - c0);
        wall.push_back(t.nsecsElapsed() / 1e6);
    }
    return {Median(wall), Median(cpu)};
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    const QImage source = Desktop();
    Run(source, 3, 8, 3); // warm-up
    const Figures screenshot = Run(source, 3, 8, rounds);
    const Figures wallpaper = Run(source, 8, 10, rounds);
    QImage full(1920, 1080, QImage::Format_RGB888);
    full.fill(Qt::gray);
    QElapsedTimer t;
    t.start();
    GaussianBlur(full, 3);
    const double unreduced = t.nsecsElapsed() / 1e6;
    std::printf("blur 1920x1080, screenshot (radius 3, reduced by 8): median %.2f ms CPU, %.2f ms wall (goal < 16 ms) %s\n",
                screenshot.Cpu, screenshot.Wall, screenshot.Cpu < 16 ? "ok" : "MISSED");
    std::printf("blur 1920x1080, wallpaper (radius 8, reduced by 10): median %.2f ms CPU, %.2f ms wall\n",
                wallpaper.Cpu, wallpaper.Wall);
    std::printf("for comparison, GaussianBlur radius 3 on the unreduced picture: %.2f ms\n", unreduced);
    return 0;
}
