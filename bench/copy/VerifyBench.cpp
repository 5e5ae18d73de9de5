// "Write to disk" of 100 x 4 MiB to a FAT32 stick image (fusefat) with and without reading every
// copy back, in one run, rounds alternating which goes first; prints the best time of each, the
// added share, and the UI thread's longest stall (the longest time between two event passes
// while the write runs).
// Usage: verify_bench [files=100] [MiB each=4] [rounds=3]
#include "AppState.h"
#include "DriveConfig.h"
#include "MediaScan.h"
#include "Platform.Files.h"
#include "SyncModel.h"
#include "SyncUI.h"
#include "Transfer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Answers Yes, never cancels; times the gaps between event passes.
class TBenchUI : public ISyncUI
{
public:
    // Longest time seen in nanoseconds between two event passes, counting from TaskShow to the
    // first pass and from the last pass to TaskClose.
    qint64 LongestGapNs = 0;
    QString LongestAfter;  // what the task window last showed when the longest gap began
    // Valid only while the task window is open; started at the beginning of each gap.
    QElapsedTimer Last;
    // Last title or progress text set, read when a gap ends so the longest stall can be tied to a
    // step.
    QString Shown;
    // Titles of every message the write showed; printed after the run, since no message is
    // expected.
    QStringList Told;
    void QuickMessage(const QString &title, const QString &) override { Told << title; }
    bool QuickQuestion(const QString &, const QString &) override { return true; }
    int QuickChoice(const QString &, const QString &, const QStringList &) override { return 2; }
    // Starting the clock here makes the time before the first event pass count as a gap.
    void TaskShow() override { Last.start(); }
    // Closes the last gap, then invalidates the clock so passes outside a task window measure
    // nothing.
    void TaskClose() override { Gap(); Last.invalidate(); }
    void TaskSetTitle(const QString &title) override { Shown = title; }
    void TaskSetText(const QString &) override {}
    void TaskSetProgress(int) override {}
    void TaskSetProgressText(const QString &text) override { Shown = text; }
    bool TaskCanceled() override { return false; }
    // Ends the current gap and starts the next one from now; does nothing while no task window is
    // open.
    void ProcessMessages() override
    {
        Gap();
        if (Last.isValid())
            Last.start();
    }
    bool AppWantsClose() override { return false; }
    void Sleep(int) override {}
    void ShowNoDriveScreen() override {}
    void ShowDriveScreen(const QString &) override {}
    void ShowLastDriveButton() override {}

private:
    void Gap()
    {
        // Only a longer gap replaces the record, e.g. gaps of 12, 40 and 8 ms leave 40 ms and the
        // text Shown held as that 40 ms gap ended.
        if (Last.isValid() && Last.nsecsElapsed() > LongestGapNs) {
            LongestGapNs = Last.nsecsElapsed();
            LongestAfter = Shown;
        }
    }
};

// Figures of one mode over all rounds: Seconds keeps the shortest run, starting at 1e9 so the
// first run replaces it, while StallMs keeps the longest stall.
struct Figures
{
    double Seconds = 1e9;
    double StallMs = 0;
    QString StallAfter;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? args[1].toInt() : 100;
    const int mib = args.size() > 2 ? args[2].toInt() : 4;
    // Each round runs both modes, so rounds = 3 gives six writes.
    const int rounds = args.size() > 3 ? args[3].toInt() : 3;
    QTemporaryDir work;
    const QString lib = work.path() + "/lib/";
    QDir().mkpath(lib + "Artist/Album");
    QByteArray data(mib << 20, Qt::Uninitialized);
    for (int i = 0; i < count; ++i) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
        QFile f(lib + QStringLiteral("Artist/Album/%1 Track.mp3").arg(i, 3, 10, QChar('0')));
        f.open(QIODevice::WriteOnly);
        f.write(data);
    }
    QProcess::execute("sync", {});

    const QString image = work.path() + "/stick.img", mount = work.path() + "/stick";
    QDir().mkpath(mount);
    const qint64 kib = qint64(count) * mib * 1024 * 2 + 64 * 1024;
    // With ||, fusefat only runs once mkfs.vfat succeeded; without a mounted image there is
    // nothing to measure, so the exit code is 1.
    if (QProcess::execute("mkfs.vfat", {"-F", "32", "-C", image, QString::number(kib)}) != 0
        || QProcess::execute("fusefat", {"-o", "rw+", image, mount}) != 0) {
        std::printf("FAT image: could not be mounted here\n");
        return 1;
    }

    Figures best[2];  // without, with verification
    for (int round = 0; round < rounds; ++round) {
        for (int which = 0; which < 2; ++which) {
            // Even rounds write without verification first, odd rounds with it first, e.g. round 1
            // with which 0 gives verify = true.
            const bool verify = (round % 2) ? which == 0 : which == 1;  // alternate who goes first
            const QString drive = QStringLiteral("%1/drive-%2-%3/").arg(mount).arg(verify).arg(round);
            QDir().mkpath(drive);
            // A fresh state and UI each run, so neither the plan nor the stall record carries over
            // from an earlier write.
            TAppState s;
            TBenchUI ui;
            s.LibraryPath = lib;
            s.DrivePath = drive;
            s.VerifyCopies = verify;
            DriveConfig(s, false);
            LoadTreeLibrary(s, ui);
            LoadTreeDrive(s, ui);
            // Flips each library file once so the write has the tracks to copy.
            for (const QString &p : s.LibraryFiles.Strings())
                FlipWanted(s, p);
            QElapsedTimer t;
            t.start();
            // Only the write is timed; loading the library and drive trees stays outside.
            TransferToDrive(s, ui);
            const double seconds = t.nsecsElapsed() / 1e9;
            if (!ui.Told.isEmpty())
                std::printf("told: %s\n", qPrintable(ui.Told.join(", ")));
            Figures &b = best[verify ? 1 : 0];
            b.Seconds = std::min(b.Seconds, seconds);
            // The stall is kept as the worst over all rounds, together with the text that went
            // with it.
            if (ui.LongestGapNs / 1e6 > b.StallMs) {
                b.StallMs = ui.LongestGapNs / 1e6;
                b.StallAfter = ui.LongestAfter;
            }
            // The copies are removed and flushed so the next run starts on an empty folder with no
            // pending writes.
            platform::DeleteTree(drive);
            QProcess::execute("sync", {});
        }
    }
    QProcess::execute("fusermount", {"-u", mount});

    const double mb = double(count) * mib;
    std::printf("write to disk, %d x %d MiB -> FAT32 image (fusefat), best of %d\n", count, mib, rounds);
    std::printf("  without verification: %.3f s  %.1f MiB/s  longest UI stall %.1f ms\n", best[0].Seconds,
                mb / best[0].Seconds, best[0].StallMs);
    std::printf("  with verification:    %.3f s  %.1f MiB/s  longest UI stall %.1f ms\n", best[1].Seconds,
                mb / best[1].Seconds, best[1].StallMs);
    for (const Figures &b : best)
        std::printf("  longest stall began after: %s\n", qPrintable(b.StallAfter));
    // Added share, e.g. 10 s without and 12.5 s with verification give 25 %; the stall quoted is
    // the larger of the two modes.
    std::printf("  verification adds %.1f %% (goal <= 30 %%); longest stall %.1f ms (goal < 50 ms)\n",
                (best[1].Seconds / best[0].Seconds - 1) * 100, std::max(best[0].StallMs, best[1].StallMs));
    return 0;
}
