// Figures of putting a stick in play order: 1,000 tracks on a FAT32 image (fusefat), written in an
// order that puts the last 10 % out of place, the first 10 %, or every track (reversed); the time of
// the sort and its renames; and a write that adds the last 10 % to a stick holding the rest, with
// the part of its time the sort took. The images are filled by mtools' mcopy before they are
// mounted (fusefat takes seconds a file to create in a folder of a thousand).
// Usage: play_order_bench [tracks]   (1000 when not given)
#include "AppState.h"
#include "DriveConfig.h"
#include "PlayOrder.h"
#include "SyncModel.h"
#include "SyncUI.h"
#include "Transfer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <random>

namespace {

class TBenchUI : public ISyncUI
{
public:
    void QuickMessage(const QString &title, const QString &text) override
    {
        std::printf("message: %s: %s\n", qPrintable(title), qPrintable(text));
    }
    bool QuickQuestion(const QString &, const QString &) override { return true; }
    int QuickChoice(const QString &, const QString &, const QStringList &) override { return 2; }
    void TaskShow() override {}
    void TaskClose() override {}
    void TaskSetTitle(const QString &) override {}
    void TaskSetText(const QString &) override {}
    void TaskSetProgress(int) override {}
    void TaskSetProgressText(const QString &) override {}
    bool TaskCanceled() override { return false; }
    void ProcessMessages() override {}
    bool AppWantsClose() override { return false; }
    void Sleep(int) override {}
    void ShowNoDriveScreen() override {}
    void ShowDriveScreen(const QString &) override {}
    void ShowLastDriveButton() override {}
};

bool Run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A FAT32 image mounted through fusefat, announced as a USB stick by a fake sysfs tree.
struct TFatStick
{
    QString Image, Root;
    bool Mounted = false;
    // files are copied into the root in the order given, before the image is mounted.
    TFatStick(const QString &folder, const QStringList &files = {})
        : Image(folder + "/stick.img"), Root(folder + "/stick/")
    {
        QDir().mkpath(Root);
        QFile::remove(Image);
        if (!Run("mkfs.vfat", {"-F", "32", "-C", Image, QString::number(128 * 1024)}))
            return;
        for (qsizetype i = 0; i < files.size(); i += 200)
            if (!Run("mcopy", QStringList{"-i", Image} + files.mid(i, 200) + QStringList{"::/"}))
                return;
        Mounted = Run("fusefat", {"-o", "rw+", Image, Root});
    }
    ~TFatStick()
    {
        if (Mounted)
            Run("fusermount", {"-u", Root});
    }
};

platform::DriveSources FakeUsb(const QString &folder, const QString &root, const QString &image)
{
    const QString usb = "devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdz/sdz1";
    QDir().mkpath(folder + "/sys/" + usb);
    QDir().mkpath(folder + "/sys/dev/block");
    QFile::link("../../" + usb, folder + "/sys/dev/block/8:161");
    QFile m(folder + "/mountinfo");
    m.open(QIODevice::WriteOnly);
    QString r = root;
    r.chop(1);
    m.write(QStringLiteral("90 1 8:161 / %1 rw,relatime shared:40 - vfat %2 rw\n").arg(r, image).toUtf8());
    platform::DriveSources s;
    s.SysRoot = folder + "/sys";
    s.MountInfo = folder + "/mountinfo";
    return s;
}

QString Name(int i)
{
    return QStringLiteral("Artist %1 -- Album %2 -- %3 Some Track Title.mp3").arg(i / 100).arg(i / 10 % 10).arg(i % 10, 2, 10, QChar('0'));
}

// The tracks as files to copy onto a stick, in the order given.
QStringList MakeTracks(const QString &folder, const QList<int> &order)
{
    QDir().mkpath(folder);
    const QByteArray bytes(4096, 'x');
    QStringList files;
    for (int i : order) {
        QFile f(folder + "/" + Name(i));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        files << f.fileName();
    }
    return files;
}

void SortCase(const char *what, const QString &work, int tracks, const std::function<QList<int>(int)> &order)
{
    TFatStick stick(work, MakeTracks(work + "/src", order(tracks)));
    if (!stick.Mounted) {
        std::printf("%s: no FAT image (mkfs.vfat, mcopy or fusefat refused)\n", what);
        return;
    }
    const QStringList exts{"mp3"};
    const int first = FirstOutOfPlace(RootTracks(stick.Root, exts));
    QElapsedTimer t;
    t.start();
    const TSortResult r = SortRootTracks(stick.Root, exts);
    const double s = t.nsecsElapsed() / 1e9;
    std::printf("%-28s first out of place %4d  tracks moved %4d  renames %4d  passes %d  %s  %.2f s (%.2f ms a rename)\n",
                what, first, r.TracksMoved, r.Renames, r.Passes, r.InOrder ? "in order" : "NOT in order", s,
                r.Renames ? s * 1000 / r.Renames : 0.0);
}

// Where a write's time went: the moment its sort began, from the progress texts.
class TTimedUI : public TBenchUI
{
public:
    QElapsedTimer Clock;
    double SortStarted = -1;
    int SortSteps = 0;
    void TaskSetProgressText(const QString &text) override
    {
        if (text.startsWith(QLatin1String("Putting tracks in play order"))) {
            if (SortStarted < 0)
                SortStarted = Clock.nsecsElapsed() / 1e9;
            ++SortSteps;
        }
    }
};

// A stick holding every track but every tenth one, in list order, and a write that adds those: they
// land behind the others and are put in place.
void WriteCase(const QString &work, int tracks)
{
    QList<int> held, added;
    for (int i = 0; i < tracks; ++i)
        (i % 10 == 5 ? added : held) << i;
    TFatStick stick(work, MakeTracks(work + "/src", held));
    if (!stick.Mounted)
        return;
    for (int i = 0; i < tracks; ++i) {
        const QString path = work + "/lib/" + Name(i).replace(" -- ", "/");
        QDir().mkpath(path.left(path.lastIndexOf('/')));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(4096, 'x'));
    }
    TAppState &s = AppState();
    s = TAppState();
    s.Drives = FakeUsb(work, stick.Root, stick.Image);
    s.LibraryPath = work + "/lib/";
    TTimedUI ui;
    LoadDriveFrom(s, ui, stick.Root);
    for (const QString &p : s.LibraryFiles.Strings())
        if (!IsWanted(s, p))
            FlipWanted(s, p);
    ui.Clock.start();
    const bool written = TransferToDrive(s, ui);
    if (!written || s.FilesToAdd.Count() != 0)
        std::printf("write adding 10 %%: the write did not run to its end (%lld still to copy)\n",
                    (long long)s.FilesToAdd.Count());
    const double all = ui.Clock.nsecsElapsed() / 1e9;
    const double sort = ui.SortStarted < 0 ? 0 : all - ui.SortStarted;
    std::printf("%-28s %lld tracks copied to a stick of %lld: %.2f s, of which the sort %.2f s (%d renames), "
                "%s; without the sort %.2f s\n",
                "write adding 10 %", (long long)added.size(), (long long)held.size(), all, sort, ui.SortSteps,
                s.PlayOrder == TPlayOrder::InOrder ? "in order" : "NOT in order", all - sort);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int tracks = argc > 1 ? std::max(10, std::atoi(argv[1])) : 1000;
    QTemporaryDir work;
    const int tenth = tracks / 10;
    SortCase("last 10 % out of place", work.path() + "/a", tracks, [tenth](int n) {
        QList<int> o;
        for (int i = 0; i < n - tenth; ++i)
            o << i;
        for (int i = n - 1; i >= n - tenth; --i)
            o << i;
        return o;
    });
    SortCase("first 10 % out of place", work.path() + "/b", tracks, [tenth](int n) {
        QList<int> o;
        for (int i = tenth - 1; i >= 0; --i)
            o << i;
        for (int i = tenth; i < n; ++i)
            o << i;
        return o;
    });
    SortCase("reversed", work.path() + "/c", tracks, [](int n) {
        QList<int> o;
        for (int i = n - 1; i >= 0; --i)
            o << i;
        return o;
    });
    WriteCase(work.path() + "/d", tracks);
    return 0;
}
