// Rovatune's main window, timed as a user meets it:
//   app_bench startup [pairs]   process start -> first painted frame of the main window, beside an
//                               empty Qt window (runs alternate; medians and the ratio)
//   app_bench drive [tracks]    opening a drive with that many library tracks (100,000): the
//                               library scan, the model rebuild, the first paint, the UI thread's
//                               longest stall
//   app_bench write [MiB]       "Write to disk" of one track of that size (200) to a FAT image:
//                               the UI thread's longest stall
// The stall is what a timer on the UI thread measures of its own lateness. Offscreen platform
// unless QT_QPA_PLATFORM says otherwise.
#include "SyncTestSupport.h"

#include "AppDialogs.h"
#include "AppState.h"
#include "DriveConfig.h"
#include "MainUI.h"
#include "MediaScan.h"
#include "Platform.Files.h"
#include "SyncModel.h"
#include "VFX.AppManager.h"
#include "VFX.Button.h"
#include "VFX.Edit.h"
#include "VFX.ErrorReport.h"
#include "VFX.FormTemplates.h"
#include "VFX.Lists.h"
#include "VFX.TextBox.h"
#include "VFX.ThemeManager.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <vector>

namespace {

// CLOCK_MONOTONIC is one clock for the whole machine, so the parent's reading passed through the
// environment can be subtracted from the child's own reading.
qint64 MonotonicNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The vector is taken by value so sorting leaves the caller's samples alone; an even count
// averages the middle two, e.g. {1,3,5,7} gives (3+5)/2 = 4.
double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A timer on the UI thread that notes how late it fires: a gap between two firings longer than
// its interval is a time the thread ran no events. Each stall keeps what the window showed
// before and after it.
class StallMeter
{
public:
    // The timer asks to fire every 5 ms; any gap beyond that, past a further 5 ms of slack, is
    // counted as a stall.
    static constexpr int kIntervalMs = 5;
    struct Stall
    {
        double Ms;
        QString Before, After;
    };
    // When Describe is unset, stalls are kept with empty before/after texts.
    std::function<QString()> Describe;  // what the window is doing, for the stall list

    StallMeter()
    {
        // A precise timer keeps its firings close to the interval, so the lateness measured is the
        // thread's and not the timer's coarseness.
        FTimer.setTimerType(Qt::PreciseTimer);
        FTimer.setInterval(kIntervalMs);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
    }
    void Start()
    {
        // Start forgets the previous run's stalls and restarts the clock at zero, so the first
        // tick measures from Start itself.
        FStalls.clear();
        FLastState = Describe ? Describe() : QString();
        FClock.start();
        FLast = 0;
        FTimer.start();
    }
    void Stop()
    {
        // A job that blocks the thread lets no tick run until it returns; this last tick records
        // that whole gap before the timer stops.
        Tick();
        FTimer.stop();
    }
    double Longest() const
    {
        // Longest is 0 when no stall was recorded.
        double m = 0;
        for (const Stall &s : FStalls)
            m = std::max(m, s.Ms);
        return m;
    }
    // The n longest stalls, longest first.
    std::vector<Stall> Top(size_t n) const
    {
        std::vector<Stall> s = FStalls;
        std::sort(s.begin(), s.end(), [](const Stall &a, const Stall &b) { return a.Ms > b.Ms; });
        if (s.size() > n)
            s.resize(n);
        return s;
    }
    // Only stalls strictly longer than overMs are counted.
    int Count(double overMs) const
    {
        return int(std::count_if(FStalls.begin(), FStalls.end(), [&](const Stall &s) { return s.Ms > overMs; }));
    }
    void Print(const char *what) const
    {
        std::printf("  UI thread's longest stall %s: %.0f ms (%d stalls over 100 ms)\n", what, Longest(), Count(100));
        // Of the five longest stalls, only those over 20 ms are listed, each with the window's
        // state before and after.
        for (const Stall &s : Top(5))
            if (s.Ms > 20)
                std::printf("    %7.0f ms  [%s] -> [%s]\n", s.Ms, qPrintable(s.Before), qPrintable(s.After));
    }

private:
    void Tick()
    {
        const qint64 now = FClock.nsecsElapsed();
        // Late is the gap since the previous tick minus the interval: a tick at 130 ms after one
        // at 100 ms gives 30 - 5 = 25 ms, which passes the 5 ms threshold and is stored.
        const double late = (now - FLast) / 1e6 - kIntervalMs;
        const QString state = Describe ? Describe() : QString();
        if (late > 5)
            FStalls.push_back({late, FLastState, state});
        // Updated on every tick, so a stall's Before is the state seen at the tick just before the
        // gap.
        FLastState = state;
        FLast = now;
    }
    QTimer FTimer;
    QElapsedTimer FClock;
    qint64 FLast = 0;
    QString FLastState;
    std::vector<Stall> FStalls;
};

// Clicks "Yes" (or the given button) in every modal dialog that opens while it lives.
class ModalAnswerer
{
public:
    explicit ModalAnswerer(QString button) : FButton(std::move(button))
    {
        // It polls every 10 ms. A modal dialog runs its own event loop, and this timer keeps
        // firing inside it.
        FTimer.setInterval(10);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            // The property marks a dialog once its button is queued, so the click is not queued
            // again while the dialog closes.
            if (!modal || modal->property("_bench_answered").toBool() || !modal->isVisible())
                return;
            // The button is found by its exact visible text; a dialog without such a button is
            // left open.
            for (FXButton *b : modal->findChildren<FXButton *>())
                if (b->Text() == FButton && b->isVisible()) {
                    modal->setProperty("_bench_answered", true);
                    auto *title = modal->findChild<FXTextBox *>(QStringLiteral("DialogTitle"));
                    // The dialog's title box is preferred over the window title, for the "dialogs
                    // answered" report.
                    Titles << (title ? title->Text() : modal->windowTitle());
                    // The click runs from a zero-delay call rather than inside this slot; with the
                    // button as context, the call is dropped if the button is gone first.
                    QTimer::singleShot(0, b, [b] { QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center()); });
                    return;
                }
        });
        FTimer.start();
    }
    QStringList Titles;

private:
    QString FButton;
    QTimer FTimer;
};

bool WaitFor(const std::function<bool()> &pred, int ms)
{
    QElapsedTimer t;
    t.start();
    // qWait runs the event loop, so timers, paints and the stall meter keep working while this
    // waits.
    while (!pred() && t.elapsed() < ms)
        QTest::qWait(5);
    // The predicate is checked once more, so a timeout returns false.
    return pred();
}

// --- start-up -----------------------------------------------------------------------------------

// The child: a window of the given kind, timed from the parent's clock reading taken just before
// the process was started to the end of the first paint pass over the window.
int StartupChild(int argc, char **argv, const QString &kind)
{
    // The parent's clock reading at process start; mainMs is how long it took to get from there to
    // this point.
    const qint64 t0 = qEnvironmentVariable("VTR_BENCH_T0").toLongLong();
    const double mainMs = (MonotonicNs() - t0) / 1e6;
    std::unique_ptr<QApplication> app;
    // The main window gets the program's own application class; the empty window gets a plain
    // QApplication to compare against.
    if (kind == "main")
        app = std::make_unique<FXApplication>(argc, argv);
    else
        app = std::make_unique<QApplication>(argc, argv);
    std::unique_ptr<QWidget> window;
    std::unique_ptr<TForm1> form;
    if (kind == "main") {
        // As the program's entry does, with a settings folder of the bench's own.
        QApplication::setApplicationName(QStringLiteral("Rovatune"));
        ThemeManager->UpdateSettings();
        InstallUpdateWindows();
        form = std::make_unique<TForm1>(qEnvironmentVariable("VTR_BENCH_APPDATA"), /*singleInstance=*/false);
    } else {
        window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("Empty"));
        window->resize(760, 560);
    }
    QWidget *top = form ? static_cast<QWidget *>(form.get()) : window.get();
    // Time at which the window object is fully built, before it is shown.
    const double builtMs = (MonotonicNs() - t0) / 1e6;

    // The first paint event of the window; the pass over its children ends before the next
    // queued call runs.
    struct PaintSpy : QObject
    {
        QWidget *Top;
        double BuiltMs, MainMs;
        qint64 T0;
        bool Seen = false;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            // The first paint event of any widget in the top window starts the measurement; the
            // zero-delay call runs only after that paint pass has finished.
            if (!Seen && e->type() == QEvent::Paint && o->isWidgetType() && static_cast<QWidget *>(o)->window() == Top) {
                Seen = true;
                QTimer::singleShot(0, [this] {
                    // The parent reads this line by position: fields 1, 3 and 5 are the three
                    // times.
                    std::printf("main %.2f built %.2f frame %.2f\n", MainMs, BuiltMs, (MonotonicNs() - T0) / 1e6);
                    std::fflush(stdout);
                    std::_Exit(0);  // the figure is taken; the rest of a run is no part of it
                });
            }
            return false;
        }
    } spy;
    spy.Top = top;
    spy.BuiltMs = builtMs;
    spy.MainMs = mainMs;
    spy.T0 = t0;
    // Installed on the application, the filter sees the events of every object, child widgets
    // included.
    app->installEventFilter(&spy);
    top->show();
    // Normally never returns, since the child leaves through _Exit after the first frame.
    return app->exec();
}

struct StartupRun
{
    double Main = 0, Built = 0, Frame = 0;
    bool Ok = false;
};

StartupRun RunStartupChild(const QString &kind, const QString &appData)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VTR_BENCH_APPDATA", appData);
    // The child's settings go under the temporary folder, away from the user's own.
    env.insert("XDG_CONFIG_HOME", appData + "/xdg");
    // The clock is read just before the start, so process creation counts toward the child's
    // times.
    const qint64 t0 = MonotonicNs();
    env.insert("VTR_BENCH_T0", QString::number(t0));
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {"--startup-child", kind});
    StartupRun r;
    // A child that has not finished within 60 s is killed and its run counts as failed.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    const QStringList f = QString::fromUtf8(p.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
    // Output with fewer than six fields leaves Ok false and the pair is reported as failed.
    if (f.size() >= 6) {
        r.Main = f[1].toDouble();
        r.Built = f[3].toDouble();
        r.Frame = f[5].toDouble();
        r.Ok = true;
    }
    return r;
}

int Startup(int pairs)
{
    QTemporaryDir dir;
    std::printf("start-up to the first painted frame (%d pairs after one warm-up, alternating order, platform %s)\n", pairs,
                qgetenv("QT_QPA_PLATFORM").constData());
    std::vector<double> emptyFrame, mainFrame, mainBuilt, mainMain, emptyMain, ratios;
    // i = -1 is a warm-up pair. Since -1 % 2 is -1 in C++, the warm-up starts with the main
    // window; after it, pairs alternate, empty first on even i.
    for (int i = -1; i < pairs; ++i) {
        StartupRun e, m;
        if (i % 2 == 0) {
            e = RunStartupChild("empty", dir.path());
            m = RunStartupChild("main", dir.path());
        } else {
            m = RunStartupChild("main", dir.path());
            e = RunStartupChild("empty", dir.path());
        }
        if (!e.Ok || !m.Ok) {
            std::printf("  run %d failed\n", i);
            continue;
        }
        // Failures of the warm-up pair are still printed, but its times are not kept.
        if (i < 0)
            continue;
        emptyFrame.push_back(e.Frame);
        emptyMain.push_back(e.Main);
        mainFrame.push_back(m.Frame);
        mainBuilt.push_back(m.Built);
        mainMain.push_back(m.Main);
        // The ratio is taken per pair, and its median is printed, not the ratio of the two
        // medians.
        ratios.push_back(m.Frame / e.Frame);
        std::printf("  pair %2d: empty %7.1f ms   main window %7.1f ms   ratio %.2f\n", i + 1, e.Frame, m.Frame, m.Frame / e.Frame);
    }
    std::printf("  median empty Qt window:       %7.1f ms (main() reached at %.1f ms)\n", Median(emptyFrame), Median(emptyMain));
    std::printf("  median Rovatune main window:  %7.1f ms (main() at %.1f ms, window built at %.1f ms)\n", Median(mainFrame),
                Median(mainMain), Median(mainBuilt));
    std::printf("  median ratio (pair by pair):  %7.2f   (goal: 2 or less)\n", Median(ratios));
    return 0;
}

// --- a window over a stick ------------------------------------------------------------------------

struct Fixture
{
    QTemporaryDir Dir;
    QString Lib, AppData;
    std::unique_ptr<TStick> Stick;
    std::unique_ptr<TForm1> Form;

    // The stick defaults to 40 MiB. XDG_CONFIG_HOME is set on the process itself, so the form
    // built later reads its settings from the temporary folder.
    explicit Fixture(TStickKind kind, int sizeKiB = 40 * 1024)
    {
        Lib = Dir.path() + "/library/";
        AppData = Dir.path() + "/appdata/";
        QDir().mkpath(Lib);
        QDir().mkpath(AppData);
        qputenv("XDG_CONFIG_HOME", (Dir.path() + "/xdg").toLocal8Bit());
        Stick = std::make_unique<TStick>(Dir.path(), kind, sizeKiB, 32);
    }
    ~Fixture()
    {
        // The form is destroyed before the global state is reset. Members then go in reverse
        // order, so the stick is torn down before the temporary folder is removed.
        Form.reset();
        // Clears the global state so the next fixture starts from nothing.
        AppState() = TAppState();
    }
    // The stick already prepared (its drive file written), so opening it asks nothing.
    void PrepareStick()
    {
        TAppState s;
        s.DrivePath = Stick->Root();
        s.DriveUUID = GenerateUUID();
        // Writes the drive file with a fresh UUID, so the stick opens as one already known.
        DriveConfig(s, false);
    }
    void Start()
    {
        // The settings file points the window at this fixture's library folder.
        vtrtest::WriteFile(AppData + "settings.ini", ("[Database]\nLibrary path=" + Lib + "\n").toUtf8());
        AppState() = TAppState();
        // The window's drive list is limited to the stick's sources.
        AppState().Drives = Stick->Sources();
        Form = std::make_unique<TForm1>(AppData, /*singleInstance=*/false);
        Form->show();
        if (!QTest::qWaitForWindowExposed(Form.get()))
            std::printf("the window was not exposed\n");
        // Replaces the drive picker, so opening a drive chooses the stick without a dialog.
        Form->PickDrive = [this] { return Stick->Root(); };
    }
    // What the window shows: scan progress, task progress, busy.
    QString Describe() const
    {
        QStringList parts;
        if (Form->FXLayout16->isVisible())
            parts << "library " + Form->FXValueTextBox3->Text();
        if (Form->FXLayout18->isVisible())
            parts << "drive " + Form->FXValueTextBox4->Text();
        if (TAppTaskWindow *t = Form->TaskWindow())
            parts << "task " + t->ProgressText();
        if (QWidget *m = QApplication::activeModalWidget(); m && m != Form->TaskWindow())
            parts << "dialog";
        // "busy" or "idle" appears only when no scan, task or dialog is showing; the library list
        // count is always appended.
        if (parts.isEmpty())
            parts << (Form->Busy() ? "busy" : "idle");
        parts << QString("library list %1").arg(Form->FXLinearControlList2->ItemCount());
        return parts.join(", ");
    }
};

// --- opening a drive with a big library ---------------------------------------------------------

void MakeLibrary(const QString &lib, int tracks)
{
    for (int i = 0; i < tracks; ++i) {
        // Each block of 50 tracks shares one folder: i = 1234 goes to "Artist 0012/Album 1/"
        // (1234/50 = 24, even) as "35 - Track number 1234.mp3".
        const QString folder = QString("%1Artist %2/Album %3/").arg(lib).arg(i / 100, 4, 10, QChar('0')).arg(i / 50 % 2 + 1);
        // Blocks of 50 start on multiples of 50, so the folder is made once, at the first track of
        // each block.
        if (i % 50 == 0)
            QDir().mkpath(folder);
        QFile f(folder + QString("%1 - Track number %2.mp3").arg(i % 50 + 1, 2, 10, QChar('0')).arg(i));
        f.open(QIODevice::WriteOnly);
        f.write("x");
    }
}

int Drive(int tracks)
{
    Fixture fx(TStickKind::Folder);
    if (!fx.Stick->Ready()) {
        std::printf("no stick: %s\n", qPrintable(fx.Stick->Why()));
        return 1;
    }
    QElapsedTimer t;
    t.start();
    MakeLibrary(fx.Lib, tracks);
    // A hundred of them on the stick already, so the plan has both kinds of entries.
    {
        TAppState s;
        s.LibraryPath = fx.Lib;
        s.DrivePath = fx.Stick->Root();
        const QStringList files = platform::ListFilesRecursive(fx.Lib);
        for (int i = 0; i < 100 && i < files.size(); ++i)
            MakeFile(LibraryFileToLocal(s, files[i]));
    }
    fx.PrepareStick();
    std::printf("opening a drive with %d library tracks (library made in %.1f s; platform %s)\n", tracks, t.elapsed() / 1000.0,
                qPrintable(QGuiApplication::platformName()));
    fx.Start();

    StallMeter meter;
    meter.Describe = [&] { return fx.Describe(); };

    // 1. As the user does it: the button, the picker's answer, the whole opening, up to the
    //    first paint of the filled library list.
    {
        bool painted = false;
        qint64 paintedAt = 0;
        struct PaintSpy : QObject
        {
            std::function<void()> OnPaint;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Paint)
                    OnPaint();
                return false;
            }
        } spy;
        QElapsedTimer clock;
        spy.OnPaint = [&] {
            // Only a paint after the opening, with the list holding every track, counts; paints of
            // a partly filled list are ignored.
            if (!painted && !fx.Form->Busy() && fx.Form->FXLinearControlList2->ItemCount() == tracks) {
                painted = true;
                paintedAt = clock.nsecsElapsed();
            }
        };
        fx.Form->FXLinearControlList2->installEventFilter(&spy);
        meter.Start();
        clock.start();
        qint64 doneAt = 0;
        // The click is queued so it runs inside WaitFor's event loop with the meter already
        // ticking; doneAt is when the click handler returns.
        QTimer::singleShot(0, [&] {
            fx.Form->FXButton1Click(fx.Form->FXButton1);
            doneAt = clock.nsecsElapsed();
        });
        // Waits up to ten minutes for the filled list's first paint.
        WaitFor([&] { return painted; }, 600000);
        meter.Stop();
        std::printf(" a) the user's way (\"Select a USB drive...\" -> drive screen):\n");
        std::printf("  open (scans, plan, lists): %8.0f ms\n", doneAt / 1e6);
        std::printf("  first paint of the list:   %8.0f ms after the click (%s)\n", paintedAt / 1e6,
                    painted ? "filled" : "not seen");
        meter.Print("during the opening");
        fx.Form->FXLinearControlList2->removeEventFilter(&spy);
    }

    // 2. The same steps one by one on the same window, each timed with its stalls.
    {
        std::printf(" b) step by step, as the opening runs them:\n");
        TAppState &s = AppState();
        ISyncUI &ui = fx.Form->SyncUI();
        const auto timed = [&](const char *what, const std::function<void()> &job) {
            meter.Start();
            QElapsedTimer c;
            c.start();
            job();
            const double ms = c.nsecsElapsed() / 1e6;
            // Pending events, such as queued paints, run before the meter stops, so their stalls
            // fall into this step.
            QCoreApplication::processEvents();
            meter.Stop();
            std::printf("  %-38s %8.0f ms, longest stall %5.0f ms\n", what, ms, meter.Longest());
            for (const auto &st : meter.Top(3))
                if (st.Ms > 20)
                    std::printf("    %7.0f ms  [%s] -> [%s]\n", st.Ms, qPrintable(st.Before), qPrintable(st.After));
        };
        timed("library scan (with its progress steps)", [&] { LoadTreeLibrary(s, ui); });
        timed("drive scan", [&] { LoadTreeDrive(s, ui); });
        timed("model rebuild (wanted, plan)", [&] {
            RebuildWantedItems(s, ui);
            RebuildComparison(s, ui);
        });
        timed("list rebuild (UpdateComparisonUI)", [&] {
            // Emptying the list first makes the step time a full rebuild.
            fx.Form->FXLinearControlList2->SetItemCount(0);
            fx.Form->UpdateComparisonUI();
        });
        timed("first paint (whole window)", [&] { fx.Form->repaint(); });
        timed("search \"track number 99999\"", [&] {
            fx.Form->FXEdit1->SetText("track number 99999");
            fx.Form->FilterLeft();
        });
    }

    // 3. The library scan's parts without the window.
    {
        std::printf(" c) the library scan's parts, no window:\n");
        // A fresh state with only the library path, so nothing of the window's state is reused.
        TAppState s;
        s.LibraryPath = fx.Lib;
        QElapsedTimer c;
        c.start();
        const QStringList files = platform::ListFilesRecursive(fx.Lib);
        std::printf("  listing the folder tree:   %8.0f ms (%lld files)\n", c.nsecsElapsed() / 1e6, qlonglong(files.size()));
        c.start();
        GetMediaFiles(fx.Lib, s.LibraryFiles, {}, s.Extensions, &s.LibraryDuplicates);
        std::printf("  listing, filter and sort:  %8.0f ms\n", c.nsecsElapsed() / 1e6);
        c.start();
        RebuildFlattenedIndex(s);
        std::printf("  drive-name index:          %8.0f ms\n", c.nsecsElapsed() / 1e6);
        // The third search text is misspelled on purpose, to time scoring that finds no exact
        // match.
        for (const char *text : {"track number 99999", "artist 12", "trakc nubmer 5"}) {
            c.start();
            const QList<int> hidden = FilterLeft(s, QString::fromLatin1(text));
            // The padding width is 18 minus the text's length, which lines up the times; "track
            // number 99999" is exactly 18 characters, so its width is 0.
            std::printf("  search scores \"%s\":%*s%6.0f ms (%lld hidden)\n", text, int(18 - std::strlen(text)), "",
                        c.nsecsElapsed() / 1e6, qlonglong(hidden.size()));
        }
    }
    return 0;
}

// --- writing a big track to a FAT stick ---------------------------------------------------------

int Write(int mib)
{
    // The stick gets 64 MiB beyond the track, e.g. 264 MiB for the default 200.
    const int stickKiB = (mib + 64) * 1024;
    Fixture fx(TStickKind::Fat, stickKiB);
    if (!fx.Stick->Ready()) {
        std::printf("no FAT stick: %s\n", qPrintable(fx.Stick->Why()));
        return 1;
    }
    {
        QFile f(fx.Lib + "Big Album/Long Mix.flac");
        QDir().mkpath(fx.Lib + "Big Album");
        f.open(QIODevice::WriteOnly);
        QByteArray chunk(1 << 20, '\0');
        for (int i = 0; i < chunk.size(); ++i)
            chunk[i] = char((i * 131 + i / 7) & 0xff);
        for (int i = 0; i < mib; ++i)
            f.write(chunk);
    }
    fx.PrepareStick();
    std::printf("\"Write to disk\" of a %d MiB track to a FAT32 image of %d MiB (fusefat; platform %s)\n", mib, stickKiB / 1024,
                qPrintable(QGuiApplication::platformName()));
    fx.Start();
    fx.Form->FXButton1Click(fx.Form->FXButton1);
    // The library holds exactly one track; any other count means the drive screen did not open.
    if (AppState().LibraryFiles.Count() != 1) {
        std::printf("the drive did not open\n");
        return 1;
    }
    // Marking the track wanted puts one copy in the plan.
    FlipWanted(AppState(), AppState().LibraryFiles[0]);
    fx.Form->UpdateComparisonUI();

    StallMeter meter;
    meter.Describe = [&] { return fx.Describe(); };
    // Every question the write asks is answered "Yes" while this answerer exists.
    ModalAnswerer yes(QStringLiteral("Yes"));
    QElapsedTimer clock;
    bool done = false;
    qint64 taskShownAt = -1;
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (taskShownAt < 0 && fx.Form->TaskWindow())
            taskShownAt = clock.nsecsElapsed();
    });
    QTimer::singleShot(0, [&] {
        meter.Start();
        clock.start();
        watch.start();
        // The click returns only when the whole transfer is over, so done marks its end.
        QTest::mouseClick(fx.Form->FXButton8, Qt::LeftButton, Qt::NoModifier, fx.Form->FXButton8->rect().center());
        done = true;
    });
    WaitFor([&] { return done && !fx.Form->Busy(); }, 600000);
    const double total = clock.nsecsElapsed() / 1e6;
    meter.Stop();
    watch.stop();
    // The track must land under its flattened drive name at its full size: 200 MiB is 209715200
    // bytes.
    const bool written = QFileInfo(fx.Stick->Root() + "Big Album -- Long Mix.flac").size() == qint64(mib) * 1024 * 1024;
    std::printf("  dialogs answered: %s\n", qPrintable(yes.Titles.join(", ")));
    std::printf("  click to end of the transfer: %.1f s (%s, %.1f MiB/s)\n", total / 1000, written ? "track written" : "TRACK MISSING",
                mib / (total / 1000));
    meter.Print("from the click to the end (question and rescan included)");
    return written ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    // The child mode is checked before any setup, so the child builds its own application and
    // window.
    if (argc >= 3 && QByteArray(argv[1]) == "--startup-child")
        return StartupChild(argc, argv, QString::fromLatin1(argv[2]));
    // Children started later copy this process's environment, so they also run offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QByteArray mode = argc >= 2 ? QByteArray(argv[1]) : QByteArray();
    // atoi gives 0 for a missing or non-numeric argument, and each mode then falls back to its
    // default.
    const int arg = argc >= 3 ? std::atoi(argv[2]) : 0;
    if (mode == "startup") {
        // The parent of the start-up runs only launches processes, so a core application is
        // enough.
        QCoreApplication app(argc, argv);
        return Startup(arg > 0 ? arg : 9);
    }
    FXApplication app(argc, argv);
    ThemeManager->UpdateSettings();
    InstallUpdateWindows();
    if (mode == "drive")
        return Drive(arg > 0 ? arg : 100000);
    if (mode == "write")
        return Write(arg > 0 ? arg : 200);
    // An unknown mode prints the usage and exits with 2.
    std::fprintf(stderr, "usage: app_bench startup [pairs] | drive [tracks] | write [MiB]\n");
    return 2;
}
