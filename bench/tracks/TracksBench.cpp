// Figures of the track information cache.
//   page:   5,000 generated tagged MP3s (ten per album, one 500x500 cover per album); the time
//           until every item of a visible page shows its title and picture, and the UI thread's
//           longest lateness (a 2 ms timer measuring itself) while the loaders run.
//   memory: the cache for 100,000 tracks with pictures (hard links to the 5,000 files, so each
//           is its own entry with its own loader), against keeping each picture at file size.
// Usage: tracks_bench [page|memory ...] [--page-size N]   (all when none is named)
#include "AppState.h"
#include "FileCache.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

namespace {

QByteArray Be32(quint32 v)
{
    QByteArray b;
    b.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
    return b;
}

QByteArray Frame(const char *id, const QByteArray &body)
{
    return QByteArray(id, 4) + Be32(quint32(body.size())) + QByteArray(2, '\0') + body;
}

// An ID3v2.3 tag with title, artist and a front cover.
QByteArray Tag(const QString &title, const QString &artist, const QByteArray &jpeg)
{
    const QByteArray frames = Frame("TIT2", '\3' + title.toUtf8()) + Frame("TPE1", '\3' + artist.toUtf8()) +
                              Frame("APIC", QByteArray("\0image/jpeg\0\x03\0", 14) + jpeg);
    const quint32 n = quint32(frames.size());
    QByteArray h("ID3\x03\x00\x00", 6);
    h.append(char((n >> 21) & 0x7f)).append(char((n >> 14) & 0x7f)).append(char((n >> 7) & 0x7f)).append(char(n & 0x7f));
    return h + frames;
}

QByteArray Cover(int album, int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, side, side);
    g.setColorAt(0, QColor::fromHsv((album * 37) % 360, 200, 220));
    g.setColorAt(1, QColor::fromHsv((album * 37 + 120) % 360, 160, 90));
    p.fillRect(image.rect(), g);
    p.setPen(Qt::white);
    p.drawText(image.rect(), Qt::AlignCenter, QString::number(album));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// The library: count tracks in album folders of ten.
QStringList MakeLibrary(const QString &folder, int count, int coverSide)
{
    const QByteArray audio = [] {
        QFile f(QStringLiteral(VTR_BENCH_SOURCE_DIR "/tests/fixtures/tracks/untagged.mp3"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    QStringList paths;
    QByteArray cover;
    for (int i = 0; i < count; ++i) {
        const int album = i / 10;
        if (i % 10 == 0) {
            cover = Cover(album, coverSide);
            QDir().mkpath(QStringLiteral("%1/Album %2").arg(folder).arg(album, 4, 10, QChar('0')));
        }
        const QString path = QStringLiteral("%1/Album %2/%3 Track.mp3").arg(folder).arg(album, 4, 10, QChar('0')).arg(i % 10);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(Tag(QStringLiteral("Track %1").arg(i), QStringLiteral("Artist %1").arg(album), cover) + audio);
        paths.append(path);
    }
    return paths;
}

qint64 RssKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

void PageBench(const QString &root, int pageSize)
{
    QElapsedTimer made;
    made.start();
    TAppState state;
    state.LibraryPath = root + "/Music/";
    const QStringList paths = MakeLibrary(root + "/Music", 5000, 500);
    state.LibraryFiles.AddStrings(paths);
    std::printf("page: 5000 tagged files made in %lld ms\n", made.elapsed());

    // The page the list shows: its first pageSize items, drawn again after every hand-over.
    QStringList page;
    for (int i = 0; i < pageSize; ++i)
        page.append(state.LibraryFiles[i]);
    int labelled = 0;
    QElapsedTimer clock;
    qint64 labelledAt = -1;
    int refreshes = 0;
    std::unique_ptr<TTrackInfoCache> cache;
    auto draw = [&] {
        labelled = 0;
        for (const QString &p : page) {
            QString name;
            QImage picture;
            cache->GetFileCache(p, name, picture);
            if (!picture.isNull() && name.startsWith(QLatin1String("Track ")))
                ++labelled;
        }
        if (labelled == page.size() && labelledAt < 0)
            labelledAt = clock.elapsed();
    };
    cache = std::make_unique<TTrackInfoCache>(state, [&] { ++refreshes; draw(); });
    cache->SetArtworkSize(40);

    // A 2 ms timer on the UI thread: how late it fires is how long the thread was kept busy.
    qint64 worst = 0, last = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last)
            worst = qMax(worst, now - last - 2'000'000);
        last = now;
    });
    clock.start();
    tick.start(2);
    draw();
    while (labelledAt < 0 && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    // Keep drawing further pages while loaders run, to see the stall over a longer stretch.
    for (int at = pageSize; at < 40 * pageSize && at < paths.size(); at += pageSize) {
        page.clear();
        for (int i = at; i < at + pageSize; ++i)
            page.append(state.LibraryFiles[i]);
        const qint64 until = clock.elapsed() + 30000;
        qint64 before = labelledAt;
        labelledAt = -1;
        draw();
        while (labelledAt < 0 && clock.elapsed() < until)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        labelledAt = labelledAt < 0 ? -1 : before;
    }
    tick.stop();
    std::printf("page: %d visible items labelled (title and picture) after %lld ms (goal: 1000 ms)\n", pageSize,
                labelledAt);
    std::printf("page: 40 pages loaded in %lld ms, %d hand-overs; UI thread longest stall %.2f ms (goal: 50 ms)\n",
                clock.elapsed(), refreshes, worst / 1e6);
    cache.reset();
    TTrackInfoCache::WaitForAllLoaders(10000);
}

void MemoryBench(const QString &root)
{
    const int files = 5000, tracks = 100000;
    TAppState state;
    state.LibraryPath = root + "/Big/";
    // Small covers here: what is kept is the list-size copy either way, and 100,000 decodes of
    // large pictures at the lowest priority take long on a busy machine.
    const QStringList originals = MakeLibrary(root + "/Big/originals", files, 120);
    QStringList paths;
    for (int i = 0; i < tracks; ++i) {
        const QString link = QStringLiteral("%1/Big/links/%2/%3.mp3").arg(root).arg(i / 1000).arg(i);
        if (i % 1000 == 0)
            QDir().mkpath(QFileInfo(link).absolutePath());
        ::link(QFile::encodeName(originals[i % files]).constData(), QFile::encodeName(link).constData());
        paths.append(link);
    }
    state.LibraryFiles.AddStrings(paths);
    const qint64 rssBefore = RssKiB();
    QElapsedTimer clock;
    clock.start();
    TTrackInfoCache cache(state, [] {});
    cache.SetArtworkSize(40);
    // Draw pages of 16 as a scrolling list would, each after the previous page's loaders ended.
    for (int at = 0; at < tracks; at += 16) {
        for (int i = at; i < at + 16 && i < tracks; ++i) {
            QString name;
            QImage picture;
            cache.GetFileCache(paths[i], name, picture);
        }
        if (cache.EntryCount() < qMin(at + 16, tracks)) {
            at -= 16;  // some were refused while two loaders ran: draw the page again
        }
        while (cache.LoadersAlive() > 2)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        if (at % 20000 == 0 && at > 0)
            std::printf("memory: %d entries after %lld ms\n", cache.EntryCount(), clock.elapsed()), std::fflush(stdout);
    }
    cache.WaitForLoaders(60000);
    int withPicture = 0;
    for (int i = 0; i < cache.EntryCount(); ++i)
        withPicture += cache.Entry(i).Artwork.isNull() ? 0 : 1;
    const qint64 used = cache.MemoryUsed();
    std::printf("memory: %d tracks cached in %lld ms, %d with pictures\n", cache.EntryCount(), clock.elapsed(),
                withPicture);
    std::printf("memory: cache holds %.1f MB (%.0f bytes per track; covers of an album shared), process grew %.1f MB\n",
                used / 1048576.0, double(used) / tracks, (RssKiB() - rssBefore) / 1024.0);
    std::printf("memory: if every track had a cover of its own: %.1f MB more at list size (40x40); at file size "
                "(a 500x500 cover) the pictures alone would take %.1f MB\n",
                tracks * 40.0 * 40 * 4 / 1048576.0, tracks * 500.0 * 500 * 4 / 1048576.0);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList what = app.arguments().mid(1);
    int pageSize = 12;
    const int at = what.indexOf(QStringLiteral("--page-size"));
    if (at >= 0 && at + 1 < what.size()) {
        pageSize = what[at + 1].toInt();
        what.remove(at, 2);
    }
    if (what.isEmpty())
        what = {QStringLiteral("page"), QStringLiteral("memory")};
    QTemporaryDir dir;
    if (what.contains(QStringLiteral("page")))
        PageBench(dir.path(), pageSize);
    if (what.contains(QStringLiteral("memory")))
        MemoryBench(dir.path());
    return 0;
}
