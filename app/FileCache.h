#pragma once
// The track information cache: the display name and small picture of every track the two lists
// draw. GetFileCache answers at once with what is known and, when the settings allow it, starts a
// loader thread (lowest priority) that reads the track's tags and hands the result to the UI
// thread, which then refreshes the lists.
//
// Entries live at stable addresses (one heap block each, only ever appended), so a loader writes
// its own entry while the UI thread appends others. A loader publishes its writes with Loaded
// (release) and the UI thread reads an entry's name and picture only after seeing Loaded (acquire).
// Destroying the cache (or Detach) drops every later hand-over: a loader never reaches a window
// being destroyed, and one blocked in its hand-over is released at once.

#include <QImage>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

struct TAppState;

struct TFileCache
{
    QString FilePath;             // the key, compared exactly
    std::atomic<bool> Loaded{false};
    QString Title;                // not filled
    QString Album;                // not filled
    QImage Artwork;               // scaled to the list's picture size; null for none
    QString DisplayName;
    // The file's size and modification time when the entry was made (UI thread): an entry whose
    // file changed since is dropped by ForgetChanged.
    qint64 Size = -1;
    qint64 Modified = 0;
};

class TTrackInfoCache
{
public:
    // onLoaded runs on the UI thread after each loader (the lists' full refresh).
    TTrackInfoCache(TAppState &state, std::function<void()> onLoaded);
    // Detaches, then waits a short while for loaders still reading (never for a hand-over).
    ~TTrackInfoCache();
    TTrackInfoCache(const TTrackInfoCache &) = delete;
    TTrackInfoCache &operator=(const TTrackInfoCache &) = delete;

    // UI thread. aFilePath is a library path or a drive-side path (a drive file or a planned copy).
    void GetFileCache(const QString &aFilePath, QString &aDisplayName, QImage &aArtwork);

    // Largest side, in pixels, of the pictures kept (the list's picture size times the screen's
    // pixel ratio). Pictures are scaled down to it on the loader thread, never kept at file size.
    void SetArtworkSize(int pixels);
    int ArtworkSize() const;

    // After a rescan (UI thread): entries whose file's size or modification time changed (or that
    // is gone) are dropped, so the next draw reads the file again. Returns how many went.
    int ForgetChanged();

    // From now on no hand-over reaches onLoaded; loaders still running end on their own.
    void Detach();

    // FileCacheEntries, in the order they were appended (UI thread); a dropped entry stays here
    // (a loader may still write it) but is no longer found.
    int EntryCount() const;
    const TFileCache &Entry(int index) const;
    // Loaders between their start and their end.
    int CacheLoadersRunning() const;
    // Loader threads that have not ended yet (including their hand-over).
    int LoadersAlive() const;
    // Threads started by this cache since it was made.
    int LoadersStarted() const;
    // Waits until every loader of this cache ended; false after timeoutMs. Runs posted events
    // meanwhile so that hand-overs can finish (UI thread only).
    bool WaitForLoaders(int timeoutMs);

    // Loader threads of every cache that have not ended, and a wait for them at program exit
    // (after the caches were destroyed, so that no loader waits for the UI thread any more).
    static int LoaderThreadsAlive();
    static bool WaitForAllLoaders(int timeoutMs);

    // Bytes held by the cache: entries, texts and pictures (each shared picture counted once).
    qint64 MemoryUsed() const;

    struct Shared;

private:
    TAppState &FState;
    std::shared_ptr<Shared> FShared;
};
