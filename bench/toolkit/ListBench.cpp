// Cost of an FXLinearControlList of 150 x 40 items whose template holds a check box and an icon:
// one full repaint and one wheel-scroll step (the position moves by 25 and the list repaints) with
// 100 and with 100,000 items, and the time to set ItemCount and to hide items with
// SetVisibility. Goals: the 100,000-item figures within 1.2x the 100-item ones, a full repaint
// of a 1920 x 1080 list under 16 ms, ItemCount and SetVisibility for 100,000 items under 50 ms.
//   vfx_list_bench [rounds]
#include "VFX.Checkbox.h"
#include "VFX.Lists.h"
#include "VFX.StandardIcon.h"
#include "VFX.ThemeManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Sorts a copy and takes the element at size / 2, the upper median: for four values, the third
// smallest. Returns 0 when empty.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Times in ms for one list size. Scroll stays -1 when the list cannot scroll far enough. Drawn is
// how many items the settled repaint drew.
struct Figures
{
    double Count = 0, Visibility = 0, Repaint = 0, Scroll = -1;
    int Drawn = 0;
};

// Builds a window with one list whose items are all drawn from the same check box and icon; the
// hook below restyles them by item index before each item is drawn.
Figures Measure(int Width, int Height, int Items, int Rounds)
{
    QWidget window;
    window.resize(Width, Height);
    auto *list = new FXLinearControlList(&window);
    list->setGeometry(0, 0, Width, Height);
    list->SetItemWidth(150);
    list->SetItemHeight(40);
    auto *check = new FXCheckBox;
    check->AnimationEnabled = false;
    check->setGeometry(4, 5, 110, 30);
    list->AddControlToItem(check);
    auto *icon = new FXStandardIcon;
    icon->setGeometry(118, 8, 24, 24);
    list->AddControlToItem(icon);
    // Reads check and icon through references to locals of Measure, which stay valid while Measure
    // runs.
    list->OnBeforeDrawItem = [&](QWidget *, int i, const QRect &, QPainter &) {
        check->SetText(QStringLiteral("Track %1").arg(i));
        check->SetChecked(i % 3 == 0);
        icon->SetSelectedIcon(i % 2 ? FXStandardIconType::Checkmark : FXStandardIconType::Star);
    };
    window.show();
    // Lets the window show and lay out before any timing.
    QApplication::processEvents();

    Figures f;
    QElapsedTimer t;
    t.start();
    list->SetItemCount(Items);
    f.Count = t.nsecsElapsed() / 1e6;
    // Every third index (0, 3, 6 and so on): 34 indices for 100 items, 33,334 for 100,000.
    QList<int> every3rd;
    for (int i = 0; i < Items; i += 3)
        every3rd << i;
    t.start();
    list->SetVisibility(every3rd, false, true);
    f.Visibility = t.nsecsElapsed() / 1e6;
    // Hidden items are shown again so the repaints below measure the full list.
    list->ClearHidden();
    // Three repaints with event processing let the list settle before DrawnItems is read.
    for (int i = 0; i < 3; ++i) {
        list->repaint();
        QApplication::processEvents();
    }
    f.Drawn = int(list->DrawnItems().size());

    std::vector<double> repaint, scroll;
    for (int r = 0; r < Rounds; ++r) {
        t.start();
        list->repaint();
        repaint.push_back(t.nsecsElapsed() / 1e6);
    }
    FXScrollbar *bar = list->VertScrollbar();
    // The scroll steps need a range of at least 50; otherwise Scroll stays -1 and Print shows n/a.
    if (bar->Max() >= 50) {
        for (int r = 0; r < Rounds; ++r) {
            // Even rounds move down 25 and odd rounds move back up, so the position swings between
            // two values and stays in range.
            const int to = r % 2 ? bar->Position() - 25 : bar->Position() + 25;
            t.start();
            bar->SetPosition(to);
            list->repaint();
            scroll.push_back(t.nsecsElapsed() / 1e6);
        }
        f.Scroll = Median(scroll);
    }
    f.Repaint = Median(repaint);
    return f;
}

void Print(const char *Title, int Items, const Figures &f)
{
    std::printf("%-12s %7d items: ItemCount %7.3f ms, SetVisibility %7.3f ms, repaint %7.3f ms, ", Title, Items,
                f.Count, f.Visibility, f.Repaint);
    if (f.Scroll >= 0)
        std::printf("wheel step %7.3f ms", f.Scroll);
    else
        std::printf("wheel step    n/a (all items fit)");
    std::printf(" (%d items drawn)\n", f.Drawn);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    std::printf("FXLinearControlList, 150 x 40 items, template: check box and icon, rounds: %d (medians)\n", rounds);

    const Figures small100 = Measure(800, 600, 100, rounds);
    const Figures small100k = Measure(800, 600, 100000, rounds);
    Print("800 x 600", 100, small100);
    Print("800 x 600", 100000, small100k);
    // A ratio prints as 0 when the 100-item figure is not above 0, as when its wheel step was not
    // measured.
    std::printf("ratio 100,000 / 100: repaint %.2f, wheel step %.2f (goal: under 1.2)\n",
                small100.Repaint > 0 ? small100k.Repaint / small100.Repaint : 0,
                small100.Scroll > 0 ? small100k.Scroll / small100.Scroll : 0);

    const Figures big100 = Measure(1920, 1080, 100, rounds);
    const Figures big100k = Measure(1920, 1080, 100000, rounds);
    Print("1920 x 1080", 100, big100);
    Print("1920 x 1080", 100000, big100k);
    std::printf("full repaint of a 1920 x 1080 list with 100,000 items: %.3f ms (goal: under 16 ms)\n", big100k.Repaint);
    std::printf("ItemCount / SetVisibility for 100,000 items: %.3f / %.3f ms (goal: under 50 ms)\n", big100k.Count,
                big100k.Visibility);
    return 0;
}
