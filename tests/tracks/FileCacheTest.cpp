// The track information cache with real tagged files: names and pictures after loading, the
// settings switches, drive items, damaged input, and loaders outliving their window.
#include "AppState.h"
#include "FileCache.h"
#include "MediaScan.h"
#include "TracksTestSupport.h"
#include "Vtr.Tag.GenericEncodeEditor.h"
#include "support/QtPrinters.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <zlib.h>
#include "support/TestSupport.h"

using namespace vtrtest;

namespace {

struct CacheFixture : ::testing::Test
{
    QTemporaryDir Dir;
    TAppState State;
    QString Library;
    int Refreshes = 0;

    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Library = Dir.filePath(QStringLiteral("Music")) + '/';
        QDir().mkpath(Library);
        State.LibraryPath = Library;
    }

    QString Add(const QString &fixture, const QString &relative = QString())
    {
        const QString path = CopyTrack(fixture, Library, relative.isEmpty() ? fixture : relative);
        State.LibraryFiles.Add(path);
        return path;
    }

    std::unique_ptr<TTrackInfoCache> MakeCache()
    {
        auto cache = std::make_unique<TTrackInfoCache>(State, [this] { ++Refreshes; });
        cache->SetArtworkSize(64);
        return cache;
    }
};

const TFileCache *EntryOf(const TTrackInfoCache &cache, const QString &path)
{
    for (int i = 0; i < cache.EntryCount(); ++i)
        if (cache.Entry(i).FilePath == path)
            return &cache.Entry(i);
    return nullptr;
}

} // namespace

TEST_F(CacheFixture, NamesAndPicturesFromTagsOfEveryKindOfTrack)
{
    struct Case {
        const char *file;
        const char *name;    // after loading
        int pictureWidth;    // 0: no picture
        int pictureHeight;
        bool loaded;
    };
    const Case cases[] = {
        {"title-artist.mp3", "Morning Road - The Drivers", 64, 64, true},
        {"title-only.mp3", "Only A Title", 0, 0, true},
        {"artist-only.mp3", "artist-only.mp3", 0, 0, true},   // an artist alone does not name it
        {"untagged.mp3", "untagged.mp3", 0, 0, true},
        {"title-artist.flac", "Flac Song - Flac Band", 64, 32, true},  // 200x100 kept in shape
        {"title-only.ogg", "Vorbis Song", 0, 0, true},
        {"title-artist.opus", "Opus Song - Opus Band", 0, 0, true},
        {"no-editor.m4a", "no-editor.m4a", 0, 0, false},      // no tag editor: file name for good
        {"large-picture.mp3", "Large Picture - Wide Band", 64, 48, true},  // 2000x1500 scaled down
        {"huge-picture.mp3", "Huge Picture - Big Band", 0, 0, true},       // 5000x5000: not decoded
        {"broken-picture.mp3", "Broken Picture - Bad Band", 0, 0, true},
        {"damaged.flac", "damaged.flac", 0, 0, false},
        {"empty.mp3", "empty.mp3", 0, 0, true},
    };
    QStringList paths;
    for (const Case &c : cases)
        paths.append(Add(QString::fromLatin1(c.file)));

    auto cache = MakeCache();
    // Before any loader finished every item shows its file name.
    for (const QString &p : paths) {
        QString name;
        QImage picture;
        cache->GetFileCache(p, name, picture);
        EXPECT_EQ(name, QFileInfo(p).fileName());
        EXPECT_TRUE(picture.isNull());
    }
    DrawUntilLoaded(*cache, paths);
    EXPECT_GT(Refreshes, 0);
    EXPECT_EQ(cache->CacheLoadersRunning(), 0);

    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.file);
        QString name;
        QImage picture;
        cache->GetFileCache(paths[i], name, picture);
        EXPECT_EQ(name, QString::fromUtf8(c.name));
        EXPECT_EQ(picture.width(), c.pictureWidth);
        EXPECT_EQ(picture.height(), c.pictureHeight);
        const TFileCache *entry = EntryOf(*cache, paths[i]);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->Loaded.load(), c.loaded);
        EXPECT_TRUE(entry->Title.isEmpty());
        EXPECT_TRUE(entry->Album.isEmpty());
    }
    // One entry per file, each loaded once.
    EXPECT_EQ(cache->EntryCount(), int(std::size(cases)));
    EXPECT_EQ(cache->LoadersStarted(), int(std::size(cases)));
}

// A track re-tagged on disk (a title fixed, a cover added: the file grows) shows its new name
// and picture once the cache was told of a rescan; a track that did not change is not read again.
TEST_F(CacheFixture, ChangedFilesAreReadAgainAfterARescan)
{
    const QString song = Add("title-only.mp3");
    const QString same = Add("title-artist.mp3");
    auto cache = MakeCache();
    DrawUntilLoaded(*cache, {song, same});
    EXPECT_EQ(cache->ForgetChanged(), 0);

    auto editor = TGenericEncodingEditor::CreateNew(".mp3");
    ASSERT_EQ(editor->LoadFromFile(song), TEncodingProcessStatus::Success);
    editor->SetTitle(QStringLiteral("Fixed Title"));
    editor->SetArtist(QStringLiteral("Right Band"));
    QImage cover(40, 40, QImage::Format_RGB32);
    cover.fill(Qt::red);
    TJPEGImage jpeg;
    jpeg.SetImage(cover);
    editor->AddArtwork(jpeg, TArtworkType::Cover, QStringLiteral("front"));
    ASSERT_EQ(editor->SaveToFile(song), TEncodingProcessStatus::Success);
    editor.reset();
    // Until the rescan the lists keep what they showed.
    QString name;
    QImage picture;
    cache->GetFileCache(song, name, picture);
    EXPECT_EQ(name, QStringLiteral("Only A Title"));

    EXPECT_EQ(cache->ForgetChanged(), 1);
    const QStringList names = DrawUntilLoaded(*cache, {song, same});
    EXPECT_EQ(names, (QStringList{QStringLiteral("Fixed Title - Right Band"), QStringLiteral("Morning Road - The Drivers")}));
    cache->GetFileCache(song, name, picture);
    EXPECT_EQ(picture.size(), QSize(40, 40));
    EXPECT_EQ(cache->LoadersStarted(), 3);

    // A track gone from the disk is forgotten too; one that stayed is kept.
    QFile::remove(same);
    EXPECT_EQ(cache->ForgetChanged(), 1);
    EXPECT_EQ(cache->ForgetChanged(), 0);
}

TEST_F(CacheFixture, LoadMediaInfoOffOpensNoFileAndStartsNoThread)
{
    QStringList paths{Add("title-artist.mp3"), Add("title-only.ogg"), Add("title-artist.flac")};
    State.LoadMediaInfo = false;
    TOpenWatch watch(Library);
    ASSERT_TRUE(watch.Ready());
    auto cache = MakeCache();
    for (int round = 0; round < 3; ++round) {
        for (const QString &p : paths) {
            QString name;
            QImage picture;
            cache->GetFileCache(p, name, picture);
            EXPECT_EQ(name, QFileInfo(p).fileName());  // with its extension
            EXPECT_TRUE(picture.isNull());
        }
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(cache->LoadersStarted(), 0);
    EXPECT_EQ(cache->EntryCount(), 0);
    EXPECT_EQ(watch.Opened(), QStringList());
}

TEST_F(CacheFixture, LoadArtworkOffKeepsNamesWithoutPictures)
{
    QStringList paths{Add("title-artist.mp3"), Add("title-artist.flac")};
    State.LoadArtworkMediaInfo = false;
    auto cache = MakeCache();
    EXPECT_EQ(DrawUntilLoaded(*cache, paths),
              (QStringList{"Morning Road - The Drivers", "Flac Song - Flac Band"}));
    for (const QString &p : paths) {
        QString name;
        QImage picture;
        cache->GetFileCache(p, name, picture);
        EXPECT_TRUE(picture.isNull()) << p.toStdString();
    }
}

TEST_F(CacheFixture, DriveItemsShowTheirLibraryCopy)
{
    const QString lib = Add("title-artist.mp3", QStringLiteral("Album/Song.mp3"));
    State.DrivePath = Dir.filePath(QStringLiteral("Stick")) + '/';
    QDir().mkpath(State.DrivePath);
    RebuildFlattenedIndex(State);

    // On the stick and in the library: the library copy's name, then its tags.
    const QString onStick = CopyTrack("untagged.mp3", State.DrivePath, QStringLiteral("Album -- Song.mp3"));
    // Only on the stick: its flattened name, then its own tags.
    const QString stickOnly = CopyTrack("title-only.mp3", State.DrivePath, QStringLiteral("Gone -- Old.mp3"));
    // A planned copy that is not on the stick yet reads the library file.
    const QString planned = State.DrivePath + QStringLiteral("Album -- Song.mp3");

    auto cache = MakeCache();
    QString name;
    QImage picture;
    cache->GetFileCache(onStick, name, picture);
    EXPECT_EQ(name, QStringLiteral("Song.mp3"));
    DrawUntilLoaded(*cache, {onStick, stickOnly});
    cache->GetFileCache(onStick, name, picture);
    EXPECT_EQ(name, QStringLiteral("Morning Road - The Drivers"));
    EXPECT_FALSE(picture.isNull());
    cache->GetFileCache(planned, name, picture);
    EXPECT_EQ(name, QStringLiteral("Morning Road - The Drivers"));
    cache->GetFileCache(stickOnly, name, picture);
    EXPECT_EQ(name, QStringLiteral("Only A Title"));
    // The library file is the key: one entry for the library item and both drive paths.
    EXPECT_NE(EntryOf(*cache, lib), nullptr);
    EXPECT_EQ(EntryOf(*cache, onStick), nullptr);
    EXPECT_EQ(cache->EntryCount(), 2);

    // Before anything is loaded, a stick file without library copy shows its flattened name.
    auto fresh = MakeCache();
    fresh->GetFileCache(stickOnly, name, picture);
    EXPECT_EQ(name, QStringLiteral("Gone -- Old.mp3"));
}

TEST_F(CacheFixture, NoNewLoaderWhileMoreThanOneRuns)
{
    // A loader counts itself only once it runs; the draw after two counted loaders starts none.
    QStringList paths;
    for (int i = 0; i < 16; ++i)
        paths.append(Add("large-picture.mp3", QStringLiteral("t%1.mp3").arg(i)));
    auto cache = MakeCache();
    int refused = 0;
    for (int round = 0; round < 200 && cache->EntryCount() < paths.size(); ++round) {
        for (const QString &p : paths) {
            const int before = cache->EntryCount();
            const int running = cache->CacheLoadersRunning();
            QString name;
            QImage picture;
            cache->GetFileCache(p, name, picture);
            if (running > 1 && EntryOf(*cache, p) == nullptr) {
                EXPECT_EQ(cache->EntryCount(), before);
                ++refused;
            }
        }
        QCoreApplication::processEvents();
    }
    DrawUntilLoaded(*cache, paths);
    EXPECT_EQ(cache->EntryCount(), paths.size());
    EXPECT_EQ(cache->CacheLoadersRunning(), 0);
    EXPECT_EQ(cache->LoadersAlive(), 0);
}

TEST_F(CacheFixture, TracksRemovedOrReplacedWhileLoadingAreNoError)
{
    QStringList paths;
    for (int i = 0; i < 30; ++i)
        paths.append(Add("title-artist.flac", QStringLiteral("r%1.flac").arg(i)));
    auto cache = MakeCache();
    for (const QString &p : paths) {
        QString name;
        QImage picture;
        cache->GetFileCache(p, name, picture);
    }
    // Taken away or swapped under the loaders' feet.
    for (int i = 0; i < paths.size(); ++i) {
        if (i % 2)
            QFile::remove(paths[i]);
        else
            vtrtest::CopyTrack("truncated.mp3", Library, QFileInfo(paths[i]).fileName());
    }
    const QStringList names = DrawUntilLoaded(*cache, paths);
    for (int i = 0; i < paths.size(); ++i) {
        const QString file = QFileInfo(paths[i]).fileName();
        EXPECT_TRUE(names[i] == file || names[i] == QStringLiteral("Flac Song - Flac Band")) << names[i].toStdString();
    }
    EXPECT_EQ(cache->LoadersAlive(), 0);
}

TEST_F(CacheFixture, SameCoverIsKeptOnce)
{
    QStringList paths;
    for (int i = 0; i < 6; ++i)
        paths.append(Add("title-artist.mp3", QStringLiteral("Album/%1.mp3").arg(i)));
    auto cache = MakeCache();
    DrawUntilLoaded(*cache, paths);
    QList<qint64> keys;
    for (const QString &p : paths) {
        QString name;
        QImage picture;
        cache->GetFileCache(p, name, picture);
        ASSERT_FALSE(picture.isNull());
        keys.append(picture.cacheKey() >> 32);  // the shared picture data
    }
    EXPECT_EQ(keys.count(keys.first()), keys.size());
    // Six entries, one 64x64 picture.
    EXPECT_LT(cache->MemoryUsed(), 64 * 64 * 4 * 2);
}

TEST_F(CacheFixture, DestroyedCacheReleasesLoadersWaitingForTheWindow)
{
    QStringList paths;
    for (int i = 0; i < 8; ++i)
        paths.append(Add("title-artist.mp3", QStringLiteral("d%1.mp3").arg(i)));
    int refreshes = 0;
    auto cache = std::make_unique<TTrackInfoCache>(State, [&refreshes] { ++refreshes; });
    for (const QString &p : paths) {
        QString name;
        QImage picture;
        cache->GetFileCache(p, name, picture);
    }
    // Let the loaders reach their hand-over without serving it: they block on the UI thread.
    QElapsedTimer waited;
    waited.start();
    while (cache->CacheLoadersRunning() > 0 || cache->LoadersAlive() == cache->LoadersStarted()) {
        if (waited.elapsed() > 10000)
            break;
        QThread::msleep(5);
        if (cache->CacheLoadersRunning() == 0)
            break;
    }
    QThread::msleep(50);
    ASSERT_GT(cache->LoadersAlive(), 0);
    // The window goes away: its blocked loaders are released and nothing reaches it afterwards.
    cache.reset();
    EXPECT_TRUE(TTrackInfoCache::WaitForAllLoaders(20000));
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(refreshes, 0);
}

namespace {

QByteArray PngChunk(const char *kind, const QByteArray &body)
{
    QByteArray typed = QByteArray(kind, 4) + body;
    QByteArray out;
    const quint32 n = quint32(body.size());
    out.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    out.append(typed);
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size())));
    out.append(char(crc >> 24)).append(char(crc >> 16)).append(char(crc >> 8)).append(char(crc));
    return out;
}

QByteArray Id3Frame(const char *id, const QByteArray &body)
{
    QByteArray out(id, 4);
    const quint32 n = quint32(body.size());
    out.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    out.append(2, '\0');
    return out + body;
}

} // namespace

TEST_F(CacheFixture, PictureTooLargeToDecodeIsLeftOut)
{
    // A whole, valid 5000x5000 RGB PNG of one colour: 75 KB in the file, 100 MB decoded.
    const int side = 5000;
    QByteArray raw(side * (1 + 3 * side), '\0');
    QByteArray zipped = qCompress(raw, 9).mid(4);  // zlib stream without Qt's length prefix
    raw.clear();
    QByteArray header;
    for (quint32 v : {quint32(side), quint32(side)})
        header.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
    header.append("\x08\x02\x00\x00\x00", 5);
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) +
                           PngChunk("IDAT", zipped) + PngChunk("IEND", {});
    const int limit = QImageReader::allocationLimit();  // a cache made earlier may have set it
    QImageReader::setAllocationLimit(128);              // the image library's own default
    ASSERT_FALSE(QImage::fromData(png, "PNG").isNull());
    QImageReader::setAllocationLimit(limit);

    const QByteArray frames = Id3Frame("TIT2", QByteArray("\0Huge", 5)) +
                              Id3Frame("APIC", QByteArray("\0image/png\0\x03\0", 13) + png);
    const quint32 n = quint32(frames.size());
    QByteArray tag("ID3\x03\x00\x00", 6);
    tag.append(char((n >> 21) & 0x7f)).append(char((n >> 14) & 0x7f)).append(char((n >> 7) & 0x7f)).append(char(n & 0x7f));
    const QString path = Library + QStringLiteral("huge.mp3");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(tag + frames + vtrtest::ReadFile(TrackFixture(QStringLiteral("untagged.mp3"))));
    f.close();
    State.LibraryFiles.Add(path);

    auto cache = MakeCache();
    EXPECT_EQ(DrawUntilLoaded(*cache, {path}), QStringList{"Huge"});
    QString name;
    QImage picture;
    cache->GetFileCache(path, name, picture);
    EXPECT_TRUE(picture.isNull());
}
