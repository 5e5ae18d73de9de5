#include "FileCache.h"
#include "Platform.FileNames.h"

#include "AppState.h"
#include "MediaScan.h"
#include "Platform.Files.h"
#include "Vtr.Tag.GenericEncodeEditor.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QEvent>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QObject>
#include <QSemaphore>
#include <QThread>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// A picture larger than this (decoded) is not read: a damaged or hostile tag cannot make several
// loaders each hold a hundred megabytes or more at once (a 4096 x 4096 cover still decodes).
constexpr int kDecodeLimitMB = 64;

// Loader threads of every cache in the process that have not ended.
std::atomic<int> gThreadsAlive{0};

const QEvent::Type kHandOverEvent = QEvent::Type(QEvent::registerEventType());

// The blocking hand-over: the loader waits on Done, which the event releases when it is
// delivered or discarded (its receiver destroyed, the application ended).
class THandOverEvent : public QEvent
{
public:
    THandOverEvent(std::function<void()> fn, QSemaphore *done)
        : QEvent(kHandOverEvent), Fn(std::move(fn)), Done(done) {}
    ~THandOverEvent() override { Done->release(); }
    std::function<void()> Fn;
    QSemaphore *Done;
};

class THandOverReceiver : public QObject
{
public:
    bool event(QEvent *e) override
    {
        if (e->type() != kHandOverEvent)
            return QObject::event(e);
        auto *h = static_cast<THandOverEvent *>(e);
        if (h->Fn)
            h->Fn();
        return true;
    }
};

void LowestPriority()
{
    // Linux keeps a nice value per thread; 19 is the lowest. Failure leaves normal priority.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 19);
}

QImage ScaledArtwork(const QImage &image, int size)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return {};
    QImage scaled = image;
    if (image.width() > size || image.height() > size)
        scaled = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Detach from the decoded picture, so only the small copy stays.
    const QImage::Format format =
        scaled.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    QImage result = scaled.convertToFormat(format);
    if (result.constBits() == image.constBits())
        result = result.copy();
    return result;
}

} // namespace

struct TTrackInfoCache::Shared
{
    // FileCacheEntries. The vector is touched by the UI thread only; a loader holds a pointer to
    // its own entry, which never moves.
    std::vector<std::unique_ptr<TFileCache>> Entries;
    QHash<QString, TFileCache *> Index;  // first entry per FilePath (UI thread)
    QHash<QByteArray, QImage> Pictures;  // shared pictures by content (UI thread)

    std::atomic<int> Running{0};         // CacheLoadersRunning
    std::atomic<int> Alive{0};           // loader threads not yet ended
    std::atomic<int> Started{0};
    std::atomic<int> ArtworkSize{64};

    // Hand-over target; null once detached. The mutex only guards posting to it.
    std::mutex ReceiverLock;
    QObject *Receiver = nullptr;
    std::function<void()> OnLoaded;      // UI thread

    std::mutex AliveLock;
    std::condition_variable AliveChanged;
};

namespace {

void RunLoader(std::shared_ptr<TTrackInfoCache::Shared> shared, TFileCache *entry, bool loadArtwork,
               int artworkSize)
{
    LowestPriority();
    shared->Running.fetch_add(1);
    QString displayName = entry->DisplayName;
    QImage artwork;
    bool loaded = false;
    try {
        const QString path = entry->FilePath;
        const QString suffix = QFileInfo(path).suffix();
        std::unique_ptr<TGenericEncodingEditor> editor =
            TGenericEncodingEditor::CreateNew(QLatin1Char('.') + suffix);
        editor->LoadFromFile(path);
        const QString title = editor->Title();
        const QString artist = editor->Artist();
        if (!title.isEmpty()) {
            displayName = title;
            if (!artist.isEmpty())
                displayName = title + QStringLiteral(" - ") + artist;
        }
        if (loadArtwork) {
            try {
                if (editor->ArtworkCount() > 0) {
                    std::unique_ptr<TGraphic> picture = editor->GetArtwork(0);
                    if (picture)
                        artwork = ScaledArtwork(picture->Image(), artworkSize);
                }
            } catch (...) {
                artwork = QImage();
            }
        }
        editor.reset();
        loaded = true;
    } catch (...) {
        loaded = false;
    }
    if (loaded) {
        entry->DisplayName = displayName;
        entry->Artwork = artwork;
        entry->Loaded.store(true, std::memory_order_release);
    }
    shared->Running.fetch_sub(1);

    QByteArray pictureKey;
    if (loaded && !artwork.isNull()) {
        QCryptographicHash hash(QCryptographicHash::Sha1);
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(artwork.constBits()), artwork.sizeInBytes()));
        pictureKey = QByteArray::number(artwork.width()) + 'x' + QByteArray::number(artwork.height()) + ':' +
                     hash.result();
    }

    // Hand-over: the UI thread refreshes the lists; this thread waits for it (or for the
    // receiver to go away, which releases the wait too).
    QSemaphore done;
    bool posted = false;
    {
        std::lock_guard<std::mutex> lock(shared->ReceiverLock);
        if (shared->Receiver) {
            std::weak_ptr<TTrackInfoCache::Shared> weak = shared;
            QCoreApplication::postEvent(shared->Receiver, new THandOverEvent([weak, entry, pictureKey] {
                auto s = weak.lock();
                if (!s)
                    return;
                // Identical pictures (tracks of one album) share one image.
                if (!pictureKey.isEmpty() && entry->Loaded.load(std::memory_order_acquire)) {
                    const auto it = s->Pictures.constFind(pictureKey);
                    if (it == s->Pictures.cend())
                        s->Pictures.insert(pictureKey, entry->Artwork);
                    else if (*it == entry->Artwork)
                        entry->Artwork = *it;
                }
                if (s->OnLoaded)
                    s->OnLoaded();
            }, &done));
            posted = true;
        }
    }
    if (posted)
        done.acquire();

    {
        std::lock_guard<std::mutex> lock(shared->AliveLock);
        shared->Alive.fetch_sub(1);
    }
    shared->AliveChanged.notify_all();
    gThreadsAlive.fetch_sub(1);
}

} // namespace

TTrackInfoCache::TTrackInfoCache(TAppState &state, std::function<void()> onLoaded)
    : FState(state), FShared(std::make_shared<Shared>())
{
    FShared->OnLoaded = std::move(onLoaded);
    FShared->Receiver = new THandOverReceiver;
    if (QImageReader::allocationLimit() == 0 || QImageReader::allocationLimit() > kDecodeLimitMB)
        QImageReader::setAllocationLimit(kDecodeLimitMB);
}

TTrackInfoCache::~TTrackInfoCache()
{
    Detach();
    // Loaders still reading a file end soon; none of them waits for this thread any more.
    std::unique_lock<std::mutex> lock(FShared->AliveLock);
    FShared->AliveChanged.wait_for(lock, std::chrono::seconds(3),
                                   [this] { return FShared->Alive.load() == 0; });
}

void TTrackInfoCache::Detach()
{
    QObject *receiver = nullptr;
    {
        std::lock_guard<std::mutex> lock(FShared->ReceiverLock);
        receiver = FShared->Receiver;
        FShared->Receiver = nullptr;
    }
    FShared->OnLoaded = nullptr;
    // Deleting the receiver discards its pending hand-overs, which releases their loaders.
    delete receiver;
}

void TTrackInfoCache::SetArtworkSize(int pixels)
{
    FShared->ArtworkSize.store(qMax(1, pixels));
}

int TTrackInfoCache::ArtworkSize() const
{
    return FShared->ArtworkSize.load();
}

void TTrackInfoCache::GetFileCache(const QString &aFilePath, QString &aDisplayName, QImage &aArtwork)
{
    aDisplayName.clear();
    QString path = aFilePath;
    // A track on the stick, or planned for it, shows its library copy's information. Whether the
    // copy exists is taken from the library scan, so a draw opens no file.
    if (!FState.DrivePath.isEmpty() && path.startsWith(FState.DrivePath)) {
        const QString lib = LocalFileToLibrary(FState, path);
        const int at = FState.LibraryFiles.IndexOf(lib);
        if (at >= 0)
            path = FState.LibraryFiles[at];
    }
    aDisplayName = platform::DisplayName(QFileInfo(path).fileName());
    aArtwork = QImage();
    if (!FState.LoadMediaInfo)
        return;

    Shared &s = *FShared;
    const auto found = s.Index.constFind(path);
    if (found != s.Index.cend()) {
        const TFileCache *entry = found.value();
        if (entry->Loaded.load(std::memory_order_acquire)) {
            aDisplayName = entry->DisplayName;
            aArtwork = entry->Artwork;
        }
        return;
    }
    if (s.Running.load() > 1)
        return;

    auto entry = std::make_unique<TFileCache>();
    entry->FilePath = path;
    entry->DisplayName = aDisplayName;
    // Once per entry, not per draw: the loader reads the file right after anyway.
    platform::FileSizeAndTime(path, entry->Size, entry->Modified);
    TFileCache *raw = entry.get();
    s.Entries.push_back(std::move(entry));
    s.Index.insert(path, raw);

    s.Alive.fetch_add(1);
    s.Started.fetch_add(1);
    gThreadsAlive.fetch_add(1);
    try {
        std::thread(RunLoader, FShared, raw, FState.LoadArtworkMediaInfo, s.ArtworkSize.load()).detach();
    } catch (...) {
        // No thread to be had: the entry stays unloaded and shows its file name.
        std::lock_guard<std::mutex> lock(s.AliveLock);
        s.Alive.fetch_sub(1);
        gThreadsAlive.fetch_sub(1);
    }
}

int TTrackInfoCache::ForgetChanged()
{
    QList<QString> changed;
    for (auto it = FShared->Index.cbegin(); it != FShared->Index.cend(); ++it) {
        qint64 size = -1, modified = 0;
        platform::FileSizeAndTime(it.key(), size, modified);
        if (size != it.value()->Size || modified != it.value()->Modified)
            changed.append(it.key());
    }
    for (const QString &path : changed)
        FShared->Index.remove(path);
    return int(changed.size());
}

int TTrackInfoCache::EntryCount() const
{
    return int(FShared->Entries.size());
}

const TFileCache &TTrackInfoCache::Entry(int index) const
{
    return *FShared->Entries.at(size_t(index));
}

int TTrackInfoCache::CacheLoadersRunning() const
{
    return FShared->Running.load();
}

int TTrackInfoCache::LoadersAlive() const
{
    return FShared->Alive.load();
}

int TTrackInfoCache::LoadersStarted() const
{
    return FShared->Started.load();
}

bool TTrackInfoCache::WaitForLoaders(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (FShared->Alive.load() > 0) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, kHandOverEvent);
        QThread::msleep(1);
    }
    QCoreApplication::sendPostedEvents(nullptr, kHandOverEvent);
    return true;
}

int TTrackInfoCache::LoaderThreadsAlive()
{
    return gThreadsAlive.load();
}

bool TTrackInfoCache::WaitForAllLoaders(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (gThreadsAlive.load() > 0) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(2);
    }
    return true;
}

qint64 TTrackInfoCache::MemoryUsed() const
{
    qint64 bytes = qint64(FShared->Entries.capacity() * sizeof(void *));
    QHash<qint64, bool> seen;
    for (const auto &e : FShared->Entries) {
        bytes += qint64(sizeof(TFileCache)) + 32;  // the block and the allocator's share
        bytes += qint64(e->FilePath.capacity() + e->DisplayName.capacity()) * 2 + 2 * 24;
        if (!e->Artwork.isNull() && !seen.contains(e->Artwork.cacheKey() >> 32)) {
            seen.insert(e->Artwork.cacheKey() >> 32, true);
            bytes += e->Artwork.sizeInBytes() + 128;
        }
    }
    // The index: one node per entry.
    bytes += qint64(FShared->Index.size()) * (sizeof(QString) + sizeof(void *) + 16);
    return bytes;
}
