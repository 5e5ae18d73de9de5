// Paints a window of 200 buttons and check boxes on the offscreen platform and prints the time of
// one full repaint, the time of one hover change (which repaints only the hovered control and what
// overlaps it) and their ratio. Goal: a hover change costs under 5 % of a full repaint.
//   vfx_paint_bench [rounds]
#include "VFX.Button.h"
#include "VFX.Checkbox.h"
#include "VFX.ThemeManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 50;
    QWidget window;
    window.resize(1300, 700);
    std::vector<FXButton *> buttons;
    for (int i = 0; i < 200; ++i) {
        const int col = i % 10, row = i / 10;
        if (i % 2 == 0) {
            auto *b = new FXButton(&window);
            b->SetText(QStringLiteral("Button %1").arg(i));
            b->Animation = false; // one repaint per hover change, no tween frames
            b->setGeometry(10 + col * 128, 10 + row * 34, 124, 32);
            buttons.push_back(b);
        } else {
            auto *c = new FXCheckBox(&window);
            c->SetText(QStringLiteral("Check %1").arg(i));
            c->setGeometry(10 + col * 128, 10 + row * 34, 124, 32);
        }
    }
    window.show();
    for (int i = 0; i < 5; ++i) {
        window.repaint();
        QApplication::processEvents();
    }

    std::vector<double> full, hover;
    long fullPaints = 0, hoverPaints = 0;
    QElapsedTimer t;
    for (int r = 0; r < rounds; ++r) {
        long before = FXWindowsControl::PaintCount();
        t.start();
        window.repaint();
        full.push_back(t.nsecsElapsed() / 1e6);
        fullPaints += FXWindowsControl::PaintCount() - before;

        FXButton *b = buttons[(r * 7) % buttons.size()];
        before = FXWindowsControl::PaintCount();
        t.start();
        b->SetInteractionState(FXControlState::Hover);
        QApplication::sendPostedEvents(); // the update request repaints the dirty region
        QApplication::processEvents();
        hover.push_back(t.nsecsElapsed() / 1e6);
        hoverPaints += FXWindowsControl::PaintCount() - before;
        b->SetInteractionState(FXControlState::None);
        QApplication::processEvents();
    }
    const double f = Median(full), h = Median(hover);
    std::printf("controls: 200 (100 buttons, 100 check boxes), rounds: %d\n", rounds);
    std::printf("full repaint:  %8.3f ms  (%ld control paints per repaint)\n", f, fullPaints / rounds);
    std::printf("hover change:  %8.3f ms  (%.1f control paints per change)\n", h, double(hoverPaints) / rounds);
    std::printf("ratio:         %8.2f %%  (goal: under 5 %%)\n", f > 0 ? 100.0 * h / f : 0.0);
    return 0;
}
