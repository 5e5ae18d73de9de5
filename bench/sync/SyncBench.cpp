// Figures of the sync engine: scan against a bare listing, the model at 10,000 and 100,000
// tracks, the search filter, a transfer against cp + sync, and the comparison of copies with their
// library files on real files.
// Usage: sync_bench [scan|model|search|transfer|updates ...]   (all when none is named)
#include "AppState.h"
#include "CopyCompare.h"
#include "DriveConfig.h"
#include "MediaScan.h"
#include "Platform.Files.h"
#include "SyncModel.h"
#include "SyncUI.h"
#include "Transfer.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Answers Yes, never cancels, waits for nothing.
class TBenchUI : public ISyncUI
{
public:
    // Counts calls to Sleep, which returns at once; Transfer reports the count instead of the
    // waits.
    int Sleeps = 0;
    void QuickMessage(const QString &title, const QString &text) override
    {
        std::printf("message: %s: %s\n", qPrintable(title), qPrintable(text));
    }
    bool QuickQuestion(const QString &, const QString &) override { return true; }
    int QuickChoice(const QString &, const QString &, const QStringList &) override { return 2; }
    void TaskShow() override {}
    void TaskClose() override {}
    // Where a transfer's time goes: the task window's step titles with the time they were shown.
    QElapsedTimer Clock;
    // Each step title with the Clock time it was set, "0.000" while the clock has not been
    // started.
    QStringList Steps;
    void TaskSetTitle(const QString &title) override
    {
        Steps << QStringLiteral("%1 at %2 s").arg(title).arg(Clock.isValid() ? Clock.nsecsElapsed() / 1e9 : 0.0, 0, 'f', 3);
    }
    void TaskSetText(const QString &) override {}
    void TaskSetProgress(int) override {}
    void TaskSetProgressText(const QString &) override {}
    bool TaskCanceled() override { return false; }
    void ProcessMessages() override {}
    bool AppWantsClose() override { return false; }
    void Sleep(int) override { ++Sleeps; }
    void ShowNoDriveScreen() override {}
    void ShowDriveScreen(const QString &) override {}
    void ShowLastDriveButton() override {}
};

// Elapsed time of t in seconds.
double Seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

QString TrackPath(int i)
{
    // Artist from i / 1000, album from i / 10 % 100, track from i % 10, e.g. 12345 gives "Artist
    // 12/Album 34/05 Some Track Title.mp3"; each i gets its own path.
    return QStringLiteral("Artist %1/Album %2/%3 Some Track Title.mp3").arg(i / 1000).arg(i / 10 % 100).arg(i % 10, 2, 10, QChar('0'));
}

void Scan()
{
    const int total = 100000;
    QTemporaryDir work;
    const QString root = work.path() + "/lib/";
    std::printf("scan: making %d files (80 %% media, 3 levels)...\n", total);
    for (int i = 0; i < total; ++i) {
        // Three folder levels from i, and every fifth file jpg, other odd ones mp3, other even
        // ones FLAC, e.g. i = 5 jpg, 7 mp3, 8 FLAC, giving 80 % media.
        const QString rel = QStringLiteral("a%1/b%2/c%3/f%4.%5")
                                .arg(i % 20)
                                .arg(i / 20 % 10)
                                .arg(i / 200 % 10)
                                .arg(i)
                                .arg(i % 5 == 0 ? "jpg" : (i % 2 ? "mp3" : "FLAC"));
        const QString path = root + rel;
        QFile f(path);
        // A failed open means the folder is missing; it is created and the open retried, so mkpath
        // only runs for the first file of a folder.
        if (!f.open(QIODevice::WriteOnly)) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            f.open(QIODevice::WriteOnly);
        }
    }
    // Best of three rounds for each of the three listings.
    double bare = 1e9, ours = 1e9, iter = 1e9;
    qsizetype listed = 0;
    int found = 0;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer t;
        t.start();
        listed = platform::ListFilesRecursive(root).size();
        bare = std::min(bare, Seconds(t));
        t.restart();
        qsizetype n = 0;
        for (QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
            ++n;
        iter = std::min(iter, Seconds(t));
        t.restart();
        TSortedStringList list;
        // The progress callback does nothing, so only the scan itself is timed.
        GetMediaFiles(root, list, [](int, int) {}, DefaultExtensions());
        ours = std::min(ours, Seconds(t));
        found = list.Count();
    }
    // Where the time beyond the listing goes: the sorted list's collation keys.
    double sorted = 1e9;
    {
        // Non-jpg names are collected once beforehand, so the rounds time only adding them to a
        // sorted list.
        QStringList media;
        for (const QString &f : platform::ListFilesRecursive(root))
            if (!f.endsWith(".jpg"))
                media.append(f);
        for (int round = 0; round < 3; ++round) {
            QElapsedTimer t;
            t.start();
            TSortedStringList list;
            list.AddStrings(media);
            sorted = std::min(sorted, Seconds(t));
        }
    }
    std::printf("scan: bare listing (ListFilesRecursive) %lld files %.3f s; QDirIterator %.3f s\n", qlonglong(listed), bare, iter);
    std::printf("scan: of which adding the media files to a sorted list alone takes %.3f s\n", sorted);
    std::printf("scan: GetMediaFiles %d media files %.3f s; ratio to bare listing %.2f (goal <= 1.5)\n", found, ours, ours / bare);
}

struct ModelFigures
{
    // Seconds of the rebuild and of the flips.
    double rebuild, flips;
};

ModelFigures Model(int libraryCount, int driveCount)
{
    TAppState s;
    TBenchUI ui;
    s.LibraryPath = "/home/user/Music/";
    s.DrivePath = "/media/user/STICK/";
    QStringList lib;
    for (int i = 0; i < libraryCount; ++i)
        lib.append(s.LibraryPath + TrackPath(i));
    s.LibraryFiles.AddStrings(lib);
    RebuildFlattenedIndex(s);
    QStringList drive;
    // Every 50th entry is a file without a library counterpart; the rest map library track (i * 2)
    // % libraryCount to the stick, e.g. i = 3 gives lib[6].
    for (int i = 0; i < driveCount; ++i)  // every other track on the stick, and a few strangers
        drive.append(i % 50 == 0 ? s.DrivePath + QStringLiteral("stray %1.mp3").arg(i) : LibraryFileToLocal(s, lib[(i * 2) % libraryCount]));
    s.DriveFiles.AddStrings(drive);

    QElapsedTimer t;
    t.start();
    // Both rebuilds are timed together as one figure.
    RebuildWantedItems(s, ui);
    RebuildComparison(s, ui);
    const double rebuild = Seconds(t);
    t.restart();
    for (int i = 0; i < 1000; ++i)
        FlipWanted(s, lib[(i * 7919) % libraryCount]);
    const double flips = Seconds(t);
    std::printf("model %6d library / %6d drive: rebuild wanted + comparison %.3f s, 1,000 flips %.3f s, total %.3f s "
                "(wanted %d, add %d, delete %d)\n",
                libraryCount, driveCount, rebuild, flips, rebuild + flips, s.WantedFiles.Count(), s.FilesToAdd.Count(),
                s.FilesToDelete.Count());
    return {rebuild, flips};
}

void Models()
{
    const ModelFigures small = Model(10000, 5000);
    const ModelFigures large = Model(100000, 50000);
    const double a = small.rebuild + small.flips, b = large.rebuild + large.flips;
    // Ten times the tracks; a ratio up to 15 allows somewhat more than linear growth.
    std::printf("model: 100,000 total %.3f s (goal < 1 s); ratio to 10,000 %.1f (goal <= 15)\n", b, b / a);
}

void Search()
{
    TAppState s;
    s.LibraryPath = "/home/user/Music/";
    s.DrivePath = "/media/user/STICK/";
    QStringList lib;
    for (int i = 0; i < 100000; ++i)
        lib.append(s.LibraryPath + TrackPath(i));
    s.LibraryFiles.AddStrings(lib);
    for (const QString &text : {QStringLiteral("track"), QStringLiteral("artist 42"), QStringLiteral("sone trakc titel"),
                                QStringLiteral("nothing like it")}) {
        double best = 1e9;
        int hidden = 0;
        for (int round = 0; round < 3; ++round) {
            QElapsedTimer t;
            t.start();
            // The size of FilterLeft's result is reported as the number hidden.
            hidden = int(FilterLeft(s, text).size());
            best = std::min(best, Seconds(t));
        }
        std::printf("search over 100,000 keys for \"%s\": %.3f s, %d hidden (goal < 0.2 s)\n", qPrintable(text), best, hidden);
    }
}

void Transfer()
{
    const int count = 100, mib = 4;
    QTemporaryDir work;
    const QString lib = work.path() + "/lib/";
    QDir().mkpath(lib + "Artist/Album");
    QByteArray data(mib << 20, Qt::Uninitialized);
    QStringList files;
    for (int i = 0; i < count; ++i) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
        const QString path = lib + QStringLiteral("Artist/Album/%1 Track.mp3").arg(i, 3, 10, QChar('0'));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(data);
        files.append(path);
    }
    QProcess::execute("sync", {});

    auto measure = [&](const QString &base) {
        // Best of three rounds for our transfer, cp under the stick's names and cp under the
        // library's names.
        double ours = 1e9, cp = 1e9, cpShort = 1e9;
        int sleeps = 0;
        QStringList steps;
        for (int round = 0; round < 3; ++round) {
            const QString drive = QStringLiteral("%1/ours%2/").arg(base).arg(round);
            QDir().mkpath(drive);
            TAppState s;
            TBenchUI ui;
            s.LibraryPath = lib;
            s.DrivePath = drive;
            DriveConfig(s, false);
            LoadTreeLibrary(s, ui);
            LoadTreeDrive(s, ui);
            for (const QString &p : s.LibraryFiles.Strings())
                FlipWanted(s, p);
            // cp gets the same names as the transfer writes (long names cost a FAT folder more
            // entries): links named like the stick's files, which cp follows.
            const QString links = QStringLiteral("%1/links%2/").arg(work.path()).arg(round);
            QDir().mkpath(links);
            QStringList named;
            for (const QString &target : s.FilesToAdd.Strings()) {
                const QString link = links + QFileInfo(target).fileName();
                // Each link points at the library file and carries the name the transfer gives the
                // copy on the stick.
                QFile::link(LocalFileToLibrary(s, target), link);
                named.append(link);
            }
            // Reset each round, so the printed sleeps and steps are those of the last round.
            ui.Sleeps = 0;
            ui.Steps.clear();
            ui.Clock.start();
            QElapsedTimer t;
            t.start();
            TransferToDrive(s, ui);
            ui.Steps << QStringLiteral("done at %1 s").arg(Seconds(t), 0, 'f', 3);
            ours = std::min(ours, Seconds(t));
            sleeps = ui.Sleeps;
            steps = ui.Steps;
            // Removed before cp runs, so both copies write into the same emptied medium.
            platform::DeleteTree(drive);

            const QString target = QStringLiteral("%1/cp%2/").arg(base).arg(round);
            // Creates the target, times cp plus sync into it, then deletes it; both cp calls of a
            // round reuse the same target.
            const auto timeCp = [&](const QStringList &sources) {
                QDir().mkpath(target);
                QElapsedTimer clock;
                clock.start();
                QProcess::execute("cp", QStringList(sources) << target);
                QProcess::execute("sync", {});
                const double seconds = Seconds(clock);
                platform::DeleteTree(target);
                return seconds;
            };
            cp = std::min(cp, timeCp(named));
            // For reference: cp under the library's own, shorter names.
            cpShort = std::min(cpShort, timeCp(files));
        }
        const double mb = double(count) * mib;
        std::printf("transfer %d x %d MiB -> %s\n", count, mib, qPrintable(base));
        std::printf("  TransferToDrive: %.3f s  %.1f MiB/s (the rescan's %d waits of 10 ms not counted)\n", ours, mb / ours, sleeps);
        std::printf("  cp + sync:       %.3f s  %.1f MiB/s\n", cp, mb / cp);
        std::printf("  cp + sync under the library's shorter names: %.3f s  %.1f MiB/s (ratio %.2f)\n", cpShort,
                    mb / cpShort, cpShort / ours);
        std::printf("  last TransferToDrive: %s\n", qPrintable(steps.join(QStringLiteral("; "))));
        // cp time over our time, so above 1 means our transfer is faster.
        std::printf("  throughput ratio %.2f (goal >= 0.9)\n", cp / ours);
    };
    measure(work.path());
    const QString image = work.path() + "/stick.img", mount = work.path() + "/stick";
    QDir().mkpath(mount);
    // Image sized as twice the data plus 64 MiB, in KiB.
    const qint64 kib = qint64(count) * mib * 1024 * 2 + 64 * 1024;
    if (QProcess::execute("mkfs.vfat", {"-F", "32", "-C", image, QString::number(kib)}) == 0
        && QProcess::execute("fusefat", {"-o", "rw+", image, mount}) == 0) {
        measure(mount);
        QProcess::execute("fusermount", {"-u", mount});
    } else {
        std::printf("transfer: FAT image could not be mounted here, skipped\n");
    }
}

} // namespace

// What the comparison of every copy with its library file adds to a rebuilt plan: real files on
// both sides (a folder stick on the same disk), every track on the stick, none changed.
void Updates()
{
    // Two sizes, each with its own work folder, state and files.
    for (const int count : {5000, 20000}) {
        QTemporaryDir work;
        TAppState s;
        TBenchUI ui;
        s.LibraryPath = work.path() + "/lib/";
        s.DrivePath = work.path() + "/stick/";
        QDir().mkpath(s.DrivePath);
        QStringList lib;
        for (int i = 0; i < count; ++i)
            lib.append(s.LibraryPath + TrackPath(i));
        QStringList drive;
        for (const QString &f : lib) {
            QDir().mkpath(QFileInfo(f).path());
            QFile out(f);
            out.open(QIODevice::WriteOnly);
            // One byte per file is enough, since only the comparison of copies is timed.
            out.write("x");
            out.close();
            const QString copy = LibraryFileToLocal(s, f);
            QFile::copy(f, copy);  // within FAT's two seconds of its library file
            drive.append(copy);
        }
        s.LibraryFiles.AddStrings(lib);
        RebuildFlattenedIndex(s);
        s.DriveFiles.AddStrings(drive);
        // The wanted items are rebuilt once, outside the timed rounds.
        RebuildWantedItems(s, ui);
        double whole = 1e9, compare = 1e9;
        for (int round = 0; round < 3; ++round) {
            QElapsedTimer t;
            t.start();
            RebuildComparison(s, ui);
            whole = std::min(whole, Seconds(t));
            t.restart();
            // Timed alone after the whole comparison, giving its share of the rebuilt plan.
            RebuildUpdates(s);
            compare = std::min(compare, Seconds(t));
        }
        std::printf("updates: %6d copies: rebuilt comparison %.3f s, of which comparing the copies %.3f s (%d to update)\n",
                    count, whole, compare, s.FilesToUpdate.Count());
    }
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList parts = app.arguments().mid(1);
    // Without arguments every part runs, in this order.
    if (parts.isEmpty())
        parts = {"scan", "model", "search", "transfer", "updates"};
    // A name that matches no part is passed over without output.
    for (const QString &p : parts) {
        if (p == "scan")
            Scan();
        else if (p == "model")
            Models();
        else if (p == "search")
            Search();
        else if (p == "transfer")
            Transfer();
        else if (p == "updates")
            Updates();
        // Flushing after each part makes its output appear as soon as it ends, also when stdout is
        // piped.
        std::fflush(stdout);
    }
    return 0;
}
