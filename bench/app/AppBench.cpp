// Figures of Rovatune's main window:
//   startup   start-up to the first painted frame, beside an empty Qt window in the same run;
//   library   opening a drive screen with 100,000 library tracks: the scan, the model rebuild, the
//             first paint, and the UI thread's longest stall outside the scan's progress steps;
//   write     "Write to disk" of one 200 MB track to a FAT image (fusefat): the UI thread's longest
//             stall (a 5 ms timer measuring its own lateness).
// Usage: app_bench [startup|library|write ...]   (all when none is named; QT_QPA_PLATFORM=offscreen)
#include "AppState.h"
#include "MainUI.h"
#include "MediaScan.h"
#include "SyncModel.h"
#include "VFX.Button.h"
#include "VFX.ErrorReport.h"
#include "VFX.Lists.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {

// Paint events of one widget.
class TPaintWatch : public QObject
{
public:
    explicit TPaintWatch(QWidget *w) { w->installEventFilter(this); }
    bool Painted = false;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            Painted = true;
        return false;
    }
};

void WaitPaint(TPaintWatch &w)
{
    while (!w.Painted)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The UI thread's lateness: a 5 ms timer notes the longest gap beyond its interval.
class TStallMeter
{
public:
    explicit TStallMeter(std::function<bool()> excluded = {}) : FExcluded(std::move(excluded))
    {
        FTimer.setInterval(5);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            const qint64 gap = FClock.restart() - 5;
            const bool ex = FExcluded && (FExcluded() || FWasExcluded);
            FWasExcluded = FExcluded && FExcluded();
            if (gap > Longest && !ex)
                Longest = gap;
            if (gap > LongestAll)
                LongestAll = gap;
        });
        FClock.start();
        FTimer.start();
    }
    qint64 Longest = 0;     // outside the excluded stretches
    qint64 LongestAll = 0;

private:
    QTimer FTimer;
    QElapsedTimer FClock;
    std::function<bool()> FExcluded;
    bool FWasExcluded = false;
};

// Clicks the named button of each modal dialog that opens.
class TAnswerer
{
public:
    explicit TAnswerer(QStringList answers) : FAnswers(std::move(answers))
    {
        FTimer.setInterval(5);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            QWidget *m = QApplication::activeModalWidget();
            if (!m || m->property("_bench").toBool())
                return;
            for (FXButton *b : m->findChildren<FXButton *>())
                if (FAnswers.contains(b->Text())) {
                    m->setProperty("_bench", true);
                    QTimer::singleShot(0, b, [b] { b->Click(); });
                    return;
                }
        });
        FTimer.start();
    }

private:
    QStringList FAnswers;
    QTimer FTimer;
};

void WriteFakeUsb(const QString &folder, const QString &root, const QString &fsType, const QString &source)
{
    const QString dev = "devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdz/sdz1";
    QDir().mkpath(folder + "/sys/" + dev);
    QDir().mkpath(folder + "/sys/dev/block");
    QFile::link("../../" + dev, folder + "/sys/dev/block/8:161");
    QFile f(folder + "/mountinfo");
    f.open(QIODevice::WriteOnly);
    QString r = root;
    r.chop(1);
    f.write(QString("90 1 8:161 / %1 rw,relatime shared:40 - %2 %3 rw\n").arg(r, fsType, source).toUtf8());
    AppState().Drives.SysRoot = folder + "/sys";
    AppState().Drives.MountInfo = folder + "/mountinfo";
}

void WriteSettings(const QString &appData, const QString &lib)
{
    QDir().mkpath(appData);
    QFile f(appData + "settings.ini");
    f.open(QIODevice::WriteOnly);
    f.write(("[Database]\nLibrary path=" + lib + "\n").toUtf8());
}

void Startup()
{
    QElapsedTimer t;
    t.start();
    QWidget empty;
    empty.resize(760, 560);
    TPaintWatch we(&empty);
    empty.show();
    WaitPaint(we);
    const double emptyMs = t.nsecsElapsed() / 1e6;

    QTemporaryDir dir;
    t.restart();
    TForm1 form(dir.path() + "/appdata/", false);
    const double ctorMs = t.nsecsElapsed() / 1e6;
    TPaintWatch wf(&form);
    form.show();
    WaitPaint(wf);
    const double formMs = t.nsecsElapsed() / 1e6;
    std::printf("startup: empty Qt window %.1f ms, main window %.1f ms to first paint (%.2fx; building it %.1f ms)\n",
                emptyMs, formMs, formMs / emptyMs, ctorMs);
}

void Library()
{
    QTemporaryDir dir;
    const QString lib = dir.path() + "/library/", stick = dir.path() + "/stick/", appData = dir.path() + "/appdata/";
    QDir().mkpath(stick);
    QElapsedTimer t;
    t.start();
    const int n = 100000;
    for (int a = 0; a < 500; ++a) {
        const QString folder = lib + QString("Artist %1/Album/").arg(a);
        QDir().mkpath(folder);
        for (int i = 0; i < n / 500; ++i) {
            QFile f(folder + QString("%1 - Track.mp3").arg(i, 3, 10, QChar('0')));
            f.open(QIODevice::WriteOnly);
        }
    }
    std::printf("library: %d tracks made in %.1f s\n", n, t.elapsed() / 1000.0);
    WriteFakeUsb(dir.path(), stick, "vfat", "/dev/sdz1");
    QFile ini(stick + "rovatune.ini");
    ini.open(QIODevice::WriteOnly);
    ini.close();
    WriteSettings(appData, lib);

    TForm1 form(appData, false);
    form.show();
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();

    // The whole open as the user starts it, with the UI thread's lateness measured throughout.
    TStallMeter meter;
    QElapsedTimer total;
    total.start();
    form.PickDrive = [&] { return stick; };
    form.FXButton1Click(form.FXButton1);
    QApplication::processEvents();  // the meter's tick after the last step
    const double openMs = total.nsecsElapsed() / 1e6;
    const qint64 openStall = meter.LongestAll;

    // The phases one by one, on the open window.
    TStallMeter scanMeter;
    QElapsedTimer t2;
    t2.start();
    LoadTreeLibrary(AppState(), form.SyncUI());
    QApplication::processEvents();
    const double scanMs = t2.nsecsElapsed() / 1e6;
    const qint64 scanStall = scanMeter.LongestAll;
    // Half the library ticked, then the plan rebuilt from it.
    for (int i = 0; i < AppState().LibraryFiles.Count(); i += 2)
        FlipWanted(AppState(), AppState().LibraryFiles[i]);
    QElapsedTimer m;
    m.start();
    RebuildComparison(AppState(), form.SyncUI());
    const double modelMs = m.nsecsElapsed() / 1e6;
    QElapsedTimer p;
    p.start();
    const QImage frame = form.grab().toImage();
    const double paintMs = p.nsecsElapsed() / 1e6;
    std::printf("library: %d tracks; whole open %.0f ms, longest UI stall during it %lld ms\n", AppState().LibraryFiles.Count(),
                openMs, openStall);
    std::printf("library: scan %.0f ms (longest stall %lld ms), model rebuild with %d planned copies %.1f ms, "
                "paint %.1f ms\n",
                scanMs, scanStall, AppState().FilesToAdd.Count(), modelMs, paintMs);
}

void Write()
{
    QTemporaryDir dir;
    const QString lib = dir.path() + "/library/", stick = dir.path() + "/stick/", appData = dir.path() + "/appdata/";
    const QString image = dir.path() + "/stick.img";
    QDir().mkpath(lib);
    QDir().mkpath(stick);
    if (QProcess::execute("mkfs.vfat", {"-F", "32", "-C", image, QString::number(300 * 1024)}) != 0 ||
        QProcess::execute("fusefat", {"-o", "rw+", image, stick}) != 0) {
        std::printf("write: skipped, a FAT image cannot be made or mounted here\n");
        return;
    }
    {
        QFile f(lib + "Big Track.flac");
        f.open(QIODevice::WriteOnly);
        QByteArray chunk(1 << 20, '\0');
        for (int i = 0; i < chunk.size(); ++i)
            chunk[i] = char(i * 7);
        for (int i = 0; i < 200; ++i)
            f.write(chunk);
    }
    WriteFakeUsb(dir.path(), stick, "vfat", image);
    {
        QFile ini(stick + "rovatune.ini");
        ini.open(QIODevice::WriteOnly);
    }
    WriteSettings(appData, lib);
    {
        TForm1 form(appData, false);
        form.show();
        form.PickDrive = [&] { return stick; };
        form.FXButton1Click(form.FXButton1);
        FlipWanted(AppState(), AppState().LibraryFiles[0]);
        form.UpdateComparisonUI();
        TAnswerer answers({"Yes"});
        TStallMeter meter;
        QElapsedTimer t;
        t.start();
        form.FXButton8Click(form.FXButton8);
        std::printf("write: 200 MB track to a FAT image in %.1f s; longest UI stall %lld ms; on the stick: %s\n",
                    t.elapsed() / 1000.0, meter.LongestAll, QFile::exists(stick + "Big Track.flac") ? "yes" : "no");
    }
    QProcess::execute("fusermount", {"-u", stick});
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    FXApplication app(argc, argv);
    QStringList parts = app.arguments().mid(1);
    if (parts.isEmpty())
        parts = {"startup", "library", "write"};
    for (const QString &p : parts) {
        if (p == "startup")
            Startup();
        else if (p == "library")
            Library();
        else if (p == "write")
            Write();
    }
    return 0;
}
