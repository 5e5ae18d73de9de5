// Figures of the track information cache.
//   page:   5,000 generated tagged MP3s (ten per album, one 500x500 cover per album); the time
//           until every item of a visible page shows its title and picture, and the UI thread's
//           longest lateness (a 2 ms timer measuring itself) while the loaders run.
//   memory: the cache for 100,000 tracks with pictures (hard links to the 5,000 files, so each
//           is its own entry with its own loader), against keeping each picture at file size.
// Usage: tracks_bench [page|memory ...]   (all when none is named)
#include "AppState.h"
#include "FileCache.h"
#include "VFX.Checkbox.h"
#include "VFX.IconSelect.h"
#include "VFX.IconView.h"
#include "VFX.Lists.h"
#include "VFX.Scrollbar.h"
#include "VFX.TextBox.h"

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
#include <time.h>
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

class TPaintWatch : public QObject
{
public:
    explicit TPaintWatch(std::function<void()> onPaint) : FOnPaint(std::move(onPaint)) {}
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            FOnPaint();
        return false;
    }

private:
    std::function<void()> FOnPaint;
};

// The library list as the drive screen shows it: items 150 x 40 one per line, 8 apart, drawn only
// where visible, a template of check box, picture and text filled per item from the cache.
struct TBenchList
{
    QWidget Window;
    FXLinearControlList *List;
    FXCheckBox *Check;
    FXIconView *Picture;
    FXTextBox *Text;

    TBenchList()
    {
        Window.resize(580, 461);
        List = new FXLinearControlList(&Window);
        List->setGeometry(8, 100, 281, 353);
        List->SetItemWidth(150);
        List->SetItemHeight(40);
        List->SetFullLine(true);
        List->SetSpacingRow(8);
        List->SetNoOutOfBoundsDraw(true);
        Check = new FXCheckBox;
        Check->AnimationEnabled = false;
        Check->setGeometry(0, 4, 33, 32);
        List->AddControlToItem(Check);
        Picture = new FXIconView;
        Picture->setGeometry(40, 4, 32, 32);
        List->AddControlToItem(Picture);
        Text = new FXTextBox;
        Text->SetAutoSize(false);
        Text->setGeometry(80, 0, 190, 40);
        List->AddControlToItem(Text);
    }
};

void PageBench(const QString &root)
{
    QElapsedTimer made;
    made.start();
    TAppState state;
    state.LibraryPath = root + "/Music/";
    const QStringList paths = MakeLibrary(root + "/Music", 5000, 500);
    state.LibraryFiles.AddStrings(paths);
    std::printf("page: 5000 tagged files made in %lld ms\n", made.elapsed());

    TBenchList view;
    std::unique_ptr<TTrackInfoCache> cache;
    QElapsedTimer clock;
    int drawn = 0, labelled = 0, refreshes = 0;
    qint64 labelledAt = -1;
    view.List->OnBeforeDrawItem = [&](QWidget *, int i, const QRect &, QPainter &) {
        QString name;
        QImage picture;
        cache->GetFileCache(state.LibraryFiles[i], name, picture);
        view.Text->SetText(name);
        if (picture.isNull()) {
            view.Picture->Image()->SetIconType(FXIconType::SegoeIcon);
        } else {
            view.Picture->Image()->SetSelectPicture(picture);
            view.Picture->Image()->SetIconType(FXIconType::Image);
        }
        ++drawn;
        if (!picture.isNull() && name.startsWith(QLatin1String("Track ")))
            ++labelled;
    };
    // Each paint of the list starts the counts anew; after it, every item it drew shows its title
    // and picture when labelled == drawn.
    TPaintWatch watch([&] { drawn = labelled = 0; });
    view.List->installEventFilter(&watch);
    auto paintedPage = [&] {
        if (drawn > 0 && labelled == drawn && labelledAt < 0)
            labelledAt = clock.elapsed();
    };
    cache = std::make_unique<TTrackInfoCache>(state, [&] {
        ++refreshes;
        view.List->Redraw();  // the lists' full refresh
    });
    cache->SetArtworkSize(32 * int(view.Window.devicePixelRatio()));

    // A 2 ms timer on the UI thread: how late it fires is how long the thread was kept from it.
    // The thread's own CPU time over the same gap tells work done on it from time the machine
    // gave to other processes.
    qint64 worst = 0, worstCpu = 0, busiest = 0, last = 0, lastCpu = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        timespec ts;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        const qint64 cpu = qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
        if (last) {
            const qint64 late = now - last - 2'000'000;
            if (late > worst) {
                worst = late;
                worstCpu = cpu - lastCpu;
            }
            busiest = qMax(busiest, cpu - lastCpu);
        }
        last = now;
        lastCpu = cpu;
    });
    view.Window.show();
    QCoreApplication::processEvents();
    // The same timer before any loader: what the machine itself costs the UI thread.
    clock.start();
    tick.start(2);
    while (clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    tick.stop();
    const qint64 baseline = worst;
    worst = last = busiest = worstCpu = 0;
    clock.restart();
    view.List->SetItemCount(state.LibraryFiles.Count());
    tick.start(2);
    while (labelledAt < 0 && clock.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        paintedPage();
    }
    const int visible = int(view.List->DrawnItems().size());
    std::printf("page: %d visible items labelled (title and picture) after %lld ms (goal: 1000 ms)\n", visible,
                labelledAt);
    // Scroll page by page through the first 40 pages while loaders run.
    const qint64 scrollStart = clock.elapsed();
    for (int page = 1; page < 40; ++page) {
        view.List->VertScrollbar()->SetPosition(page * visible * 48);
        const qint64 until = clock.elapsed() + 30000;
        labelledAt = -1;
        while (labelledAt < 0 && clock.elapsed() < until) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            paintedPage();
        }
    }
    tick.stop();
    std::printf("page: 39 more pages labelled in %lld ms (%d hand-overs); UI thread longest stall %.2f ms "
                "(goal: 50 ms; the same timer without loaders: %.2f ms)\n",
                clock.elapsed() - scrollStart, refreshes, worst / 1e6, baseline / 1e6);
    std::printf("page: the UI thread's own work in that longest gap %.2f ms; its longest stretch of work between "
                "two ticks %.2f ms\n", worstCpu / 1e6, busiest / 1e6);
    QFile load(QStringLiteral("/proc/loadavg"));
    load.open(QIODevice::ReadOnly);
    std::printf("page: machine load %s", load.readAll().constData());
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
    if (what.isEmpty())
        what = {QStringLiteral("page"), QStringLiteral("memory")};
    QTemporaryDir dir;
    if (what.contains(QStringLiteral("page")))
        PageBench(dir.path());
    if (what.contains(QStringLiteral("memory")))
        MemoryBench(dir.path());
    return 0;
}
