// Scanning for media files and the mapping between library files and their copies on the drive.
#include "AppState.h"
#include "MediaScan.h"

#include "Platform.Exceptions.h"
#include "SyncTestSupport.h"

#include <QTemporaryDir>
#include <thread>
#include <gtest/gtest.h>

namespace {
TAppState Mapped(const QString &library = "/home/me/Music/", const QString &drive = "/media/me/STICK/")
{
    TAppState s;
    s.LibraryPath = library;
    s.DrivePath = drive;
    return s;
}
} // namespace

TEST(SyncMapping, RoundTripOfPlainNames)
{
    TAppState s = Mapped();
    struct Case { QString library; QString drive; };
    const QList<Case> cases = {
        {"/home/me/Music/Rock/Band/Song.flac", "/media/me/STICK/Rock -- Band -- Song.flac"},
        {"/home/me/Music/top.mp3", "/media/me/STICK/top.mp3"},
        {"/home/me/Music/Été/Ça va, l'ami (live) [2001].mp3", "/media/me/STICK/Été -- Ça va, l'ami (live) [2001].mp3"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(LibraryFileToLocal(s, c.library), c.drive);
        EXPECT_EQ(LocalFileToLibrary(s, c.drive), c.library);  // no index: the string rule
    }
}

TEST(SyncMapping, FatIllegalCharactersAreReplacedAndMappedBackThroughTheIndex)
{
    TAppState s = Mapped();
    struct Case { QString library; QString flattened; };
    const QList<Case> cases = {
        {"/home/me/Music/AC:DC/Why?.mp3", "AC_DC -- Why_.mp3"},
        {"/home/me/Music/a\"b*c<d>e\\f|g.mp3", "a_b_c_d_e_f_g.mp3"},
        {QString("/home/me/Music/tab") + QChar(9) + "bed.mp3", "tab_bed.mp3"},
        {"/home/me/Music/Band./x.mp3", "Band. -- x.mp3"},  // only a trailing dot of the name is illegal
        {"/home/me/Music/Mr. Big/Live.mp3", "Mr. Big -- Live.mp3"},  // names Windows allows are unchanged
    };
    for (const Case &c : cases) {
        s.LibraryFiles.Add(c.library);
        EXPECT_EQ(FlattenedName(s, c.library), c.flattened);
    }
    RebuildFlattenedIndex(s);
    for (const Case &c : cases)
        EXPECT_EQ(LocalFileToLibrary(s, s.DrivePath + c.flattened), c.library);
    EXPECT_EQ(FlattenedName(s, "/home/me/Music/ends with. "), "ends with__");
}

TEST(SyncMapping, OwnSeparatorInNameFoundThroughIndex)
{
    TAppState s = Mapped();
    const QString own = "/home/me/Music/Artist -- Title.mp3";
    // Without the index the string rule leads to a different path...
    EXPECT_EQ(LocalFileToLibrary(s, LibraryFileToLocal(s, own)), "/home/me/Music/Artist/Title.mp3");
    // ...with it the library file is found, whatever the case of the drive-side name.
    s.LibraryFiles.Add(own);
    RebuildFlattenedIndex(s);
    EXPECT_EQ(LocalFileToLibrary(s, LibraryFileToLocal(s, own)), own);
    EXPECT_EQ(LocalFileToLibrary(s, "/media/me/STICK/ARTIST -- title.MP3"), own);
    // A name no library file flattens to still goes through the string rule.
    EXPECT_EQ(LocalFileToLibrary(s, "/media/me/STICK/Other -- x.mp3"), "/home/me/Music/Other/x.mp3");
    // A file in a folder of the stick maps below the library folder.
    EXPECT_EQ(LocalFileToLibrary(s, "/media/me/STICK/Folder/x.mp3"), "/home/me/Music/Folder/x.mp3");
}

TEST(SyncMapping, SharedFlattenedNameFirstInListOrderWins)
{
    TAppState s = Mapped();
    const QString nested = "/home/me/Music/a/b.mp3";
    const QString flat = "/home/me/Music/a -- b.mp3";
    s.LibraryFiles.AddStrings({nested, flat});
    RebuildFlattenedIndex(s);
    const QString first = s.LibraryFiles[0];
    EXPECT_EQ(LocalFileToLibrary(s, "/media/me/STICK/a -- b.mp3"), first);
    // Illegal characters make names collide too.
    TAppState t = Mapped();
    t.LibraryFiles.AddStrings({"/home/me/Music/x?.mp3", "/home/me/Music/x_.mp3"});
    RebuildFlattenedIndex(t);
    EXPECT_EQ(LocalFileToLibrary(t, "/media/me/STICK/x_.mp3"), t.LibraryFiles[0]);
}

TEST(SyncMapping, AccentsInEitherNormalisationAndMixedCase)
{
    TAppState s = Mapped();
    const QString composed = "/home/me/Music/Beyonc\u00e9/D\u00e9j\u00e0 Vu.mp3";
    s.LibraryFiles.Add(composed);
    RebuildFlattenedIndex(s);
    // A stick written elsewhere may hold the decomposed form; FAT keeps the name as written.
    EXPECT_EQ(LocalFileToLibrary(s, "/media/me/STICK/BEYONCE\u0301 -- de\u0301ja\u0300 vu.mp3"), composed);
}

// Scanning real folders.
class SyncMediaScan : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString root() const { return dir.path() + "/"; }
    QStringList scan(const QStringList &extensions = DefaultExtensions(), QList<QPair<int, int>> *calls = nullptr)
    {
        TSortedStringList list;
        GetMediaFiles(root(), list, calls ? TItemCallProc([calls](int i, int n) { calls->append({i, n}); }) : TItemCallProc(),
                      extensions);
        QStringList rel;
        for (const QString &p : list.Strings())
            rel.append(p.mid(root().size()));
        return rel;
    }
};

TEST_F(SyncMediaScan, ExtensionsRecycleBinAndProgress)
{
    for (const char *f : {"a.mp3", "B.MP3", "sub/deep/c.flac", "noext", "cover.jpg", "mp3", ".mp3",
                          "$RECYCLE.BIN/S-1-5/gone.mp3", "other/$RECYCLE.BIN/kept.mp3", "x.mp3.part"})
        MakeFile(root() + f);
    QList<QPair<int, int>> calls;
    QStringList found = scan(DefaultExtensions(), &calls);
    found.sort();
    // ".mp3" is a name whose extension is mp3; "mp3" has none. Only the root's recycle bin is left out.
    EXPECT_EQ(found, (QStringList{".mp3", "B.MP3", "a.mp3", "other/$RECYCLE.BIN/kept.mp3", "sub/deep/c.flac"}));
    ASSERT_EQ(calls.size(), 10);  // every file, media or not
    for (int i = 0; i < calls.size(); ++i)
        EXPECT_EQ(calls[i], qMakePair(i + 1, 10));
}

// A window hands the walk and the sort to another thread: same list and duplicates, and the
// progress still comes on the calling thread, after the walk and before the sort.
TEST_F(SyncMediaScan, WorkHandedToAnotherThread)
{
    for (const char *f : {"b.mp3", "A.mp3", "a.mp3", "sub/c.flac", "cover.jpg"})
        MakeFile(root() + f);
    TSortedStringList inline_, handed;
    QStringList dupInline, dupHanded;
    GetMediaFiles(root(), inline_, {}, DefaultExtensions(), &dupInline);
    const auto caller = std::this_thread::get_id();
    QStringList events;
    const TWorkRunner runner = [&](const std::function<void()> &work) {
        std::thread::id ran;
        std::thread t([&] {
            ran = std::this_thread::get_id();
            work();
        });
        t.join();
        EXPECT_NE(ran, caller);
        events.append("work");
    };
    GetMediaFiles(root(), handed, [&](int, int) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        if (events.last() != "file")
            events.append("file");
    }, DefaultExtensions(), &dupHanded, runner);
    EXPECT_EQ(handed.Strings(), inline_.Strings());
    EXPECT_EQ(dupHanded, dupInline);
    EXPECT_EQ(dupHanded.size(), 1);
    EXPECT_EQ(events, (QStringList{"work", "file", "work"}));
}

TEST_F(SyncMediaScan, UpperCaseOrEmptyExtensionListsMatchNothing)
{
    MakeFile(root() + "a.mp3");
    MakeFile(root() + "b.MP3");
    EXPECT_TRUE(scan({"MP3"}).isEmpty());
    EXPECT_TRUE(scan({}).isEmpty());
}

TEST_F(SyncMediaScan, EmptyFolderEmptyPathAndMissingFolder)
{
    QList<QPair<int, int>> calls;
    EXPECT_TRUE(scan(DefaultExtensions(), &calls).isEmpty());
    EXPECT_TRUE(calls.isEmpty());
    TSortedStringList list;
    list.Add("stale");
    GetMediaFiles(QString(), list, {}, DefaultExtensions());
    EXPECT_EQ(list.Count(), 0);
    list.Add("stale");
    EXPECT_THROW(GetMediaFiles(root() + "gone", list, {}, DefaultExtensions()), EOSError);
    EXPECT_EQ(list.Count(), 0);
}
