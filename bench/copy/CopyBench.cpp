// Copies one set of files with our copy and with `cp` + `sync`, and prints the throughput ratio.
// Usage: copy_bench [files=100] [MiB each=4] [target folder]
// Without a target folder it measures a local folder and a FAT32 stick image mounted through
// fusefat (the medium the program writes to); with one, both copies go below it.
#include "Platform.Files.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Returns the wall time in seconds of copying the files one at a time with
// platform::CopyFileNoOverwrite, each under its own file name directly below target.
double TimeOurs(const QStringList &files, const QString &target)
{
    QElapsedTimer t;
    t.start();
    for (const QString &f : files)
        platform::CopyFileNoOverwrite(f, target + "/" + QFileInfo(f).fileName());
    // Nanoseconds are turned into seconds as a double, e.g. 2,500,000,000 ns gives 2.5 s.
    return t.nsecsElapsed() / 1e9;
}

// Times one cp process given every file at once, followed by sync, so the figure covers the data
// reaching the medium and not only the page cache.
double TimeCp(const QStringList &files, const QString &target)
{
    QElapsedTimer t;
    t.start();
    QProcess::execute("cp", QStringList(files) << target + "/");
    QProcess::execute("sync", {});
    return t.nsecsElapsed() / 1e9;
}

void Measure(const QStringList &files, const QString &base, int count, int mib)
{
    // Best time in seconds, index 0 for ours and 1 for cp + sync; both start at 1e9 so the first
    // measured run always replaces them.
    double best[2] = {1e9, 1e9};
    for (int round = 0; round < 3; ++round) {
        for (int which = 0; which < 2; ++which) {
            // Even rounds run ours then cp, odd rounds cp then ours, e.g. round 1 with which 0
            // gives w = 1, so neither side always runs into a cache or a flush left by the other.
            const int w = (round % 2) ? 1 - which : which;  // alternate who goes first
            // Each run writes into its own empty folder, e.g. base/copy-1-2 for cp in round 2, and
            // the folder is removed afterwards so the medium does not fill over the rounds.
            const QString target = QStringLiteral("%1/copy-%2-%3").arg(base).arg(w).arg(round);
            QDir().mkpath(target);
            const double s = w == 0 ? TimeOurs(files, target) : TimeCp(files, target);
            best[w] = std::min(best[w], s);
            platform::DeleteTree(target);
        }
    }
    const double mb = double(count) * mib;
    std::printf("files: %d x %d MiB -> %s\n", count, mib, qPrintable(base));
    std::printf("ours:      %.3f s  %.1f MiB/s\n", best[0], mb / best[0]);
    std::printf("cp + sync: %.3f s  %.1f MiB/s\n", best[1], mb / best[1]);
    // The ratio is cp time over our time, so above 1 means ours is faster; e.g. cp 4.0 s and ours
    // 4.4 s give 0.91.
    std::printf("throughput ratio ours / (cp + sync): %.2f (goal >= 0.9)\n", best[1] / best[0]);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // toInt gives 0 for text that is not a number, which yields zero files.
    const int count = args.size() > 1 ? args[1].toInt() : 100;
    const int mib = args.size() > 2 ? args[2].toInt() : 4;
    QTemporaryDir work;

    const QString src = work.path() + "/source";
    QDir().mkpath(src);
    QStringList files;
    // One buffer of mib MiB is reused for every file; 4 gives 4 << 20 = 4,194,304 bytes.
    QByteArray data(mib << 20, Qt::Uninitialized);
    for (int i = 0; i < count; ++i) {
        // Refilled for each file so no two files hold the same bytes; fillRange counts 32-bit
        // words, hence size / 4.
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
        const QString path = QStringLiteral("%1/Artist -- Album -- %2 Track.mp3").arg(src).arg(i, 3, 10, QLatin1Char('0'));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(data);
        files << path;
    }
    // Flushes the freshly written sources so their write-back is not charged to the first timed
    // copy.
    QProcess::execute("sync", {});

    if (args.size() > 3) {
        Measure(files, args[3], count, mib);
        return 0;
    }
    Measure(files, work.path(), count, mib);
    const QString image = work.path() + "/stick.img", mount = work.path() + "/stick";
    QDir().mkpath(mount);
    // Image size in KiB: twice the data plus 64 MiB, e.g. 100 × 4 MiB gives 819,200 + 65,536 =
    // 884,736 KiB.
    const qint64 kib = qint64(count) * mib * 1024 * 2 + 64 * 1024;
    // With &&, fusefat is only started once mkfs.vfat has created the image; either failing skips
    // the FAT measurement.
    if (QProcess::execute("mkfs.vfat", {"-F", "32", "-C", image, QString::number(kib)}) == 0
        && QProcess::execute("fusefat", {"-o", "rw+", image, mount}) == 0) {
        Measure(files, mount, count, mib);
        // Unmounts before QTemporaryDir removes the work folder holding the mount point.
        QProcess::execute("fusermount", {"-u", mount});
    } else {
        std::printf("FAT image: could not be mounted here, skipped\n");
    }
    return 0;
}
