// The stick's play order: after every write and after "Sort the stick" the root's tracks stand in
// the list's order in the FAT directory, read back from the unmounted image by fatsort; a pull in
// the middle of sorting loses nothing; a folder stick is not sorted.

#include "SyncScenario.h"

#include "DriveConfig.h"
#include "MediaScan.h"
#include "PlayOrder.h"
#include "SyncModel.h"
#include "Transfer.h"

#include "Platform.Exceptions.h"
#include "Platform.Files.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <random>
#include <unistd.h>

namespace {

// Media names among names, in their order.
QStringList MediaOnly(const QStringList &names, const QStringList &extensions)
{
    QStringList media;
    for (const QString &n : names)
        if (IsMediaFileName(n, extensions))
            media.append(n);
    return media;
}

// The root's tracks as the USB Drive list shows them.
QStringList ListedRootTracks(const TAppState &s)
{
    QStringList names;
    for (const QString &f : s.DriveFiles.Strings()) {
        const QString rel = f.mid(s.DrivePath.size());
        if (!rel.contains('/'))
            names.append(rel);
    }
    return names;
}

// Everything in a folder, hidden names too.
QStringList AllNames(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class PlayOrderFat : public SyncFatScenario
{
protected:
    // Files made straight on the stick, in the order given (each takes the first free entries).
    void Put(const QStringList &names)
    {
        for (const QString &n : names)
            MakeFile(Root() + n, "bytes of " + n.toUtf8());
    }
    void Remove(const QStringList &names)
    {
        for (const QString &n : names)
            ASSERT_TRUE(QFile::remove(Root() + n)) << n.toStdString();
    }
    QStringList Tracks() const { return RootTracks(Root(), s.Extensions); }
    // The root's media names in directory order as fatsort reads them from the image.
    QStringList TracksOnImage()
    {
        const QStringList names = stick->RootOrderFromImage();
        EXPECT_FALSE(names.isEmpty()) << stick->Why().toStdString();
        return MediaOnly(names, s.Extensions);
    }
};

// Rounds of random ticks and unticks with a write after each: deletions free entries the next
// copies would take out of order. The list's order and the image's directory order agree after
// every write, on FAT32 and on FAT16 (whose root folder is a fixed table).
class PlayOrderRounds : public SyncStickTest, public ::testing::WithParamInterface<int>
{
protected:
    PlayOrderRounds() : SyncStickTest(TStickKind::Fat) {}
};

TEST_P(PlayOrderRounds, EveryWriteLeavesTheRootInListOrder)
{
    MakeStick(GetParam() == 16 ? 16 * 1024 : 40 * 1024, GetParam());
    ASSERT_TRUE(stick->Ready()) << stick->Why().toStdString();
    // Names of every length, so that a freed gap often fits the next name and sometimes not; list
    // order ignores case where the bytes do not (fusefat refuses names beyond ASCII).
    const QStringList albums = {"A", "Beatles/Abbey Road", "Zed/An album with a rather long name indeed", "angstrom",
                                "mix"};
    for (int i = 0; i < 40; ++i) {
        const QString album = albums[i % albums.size()];
        Track(QString("%1/%2 %3.mp3").arg(album).arg(i, 2, 10, QChar('0')).arg(QString(i % 7 * 3, QChar('x'))));
    }
    Open();
    ASSERT_EQ(s.LibraryFiles.Count(), 40);

    std::mt19937 random(24);
    for (int round = 0; round < 6; ++round) {
        for (const QString &p : s.LibraryFiles.Strings())
            if (random() % 100 < (round == 0 ? 70 : 35))
                FlipWanted(s, p);
        ui.QuestionAnswers = {true};
        ASSERT_TRUE(TransferToDrive(s, ui)) << "round " << round << ": " << ui.Messages.join(" / ").toStdString();
        ASSERT_FALSE(QDir(Root() + kSortFolder).exists());

        const QStringList listed = ListedRootTracks(s);
        EXPECT_EQ(RootTracks(Root(), s.Extensions), listed) << "round " << round;
        EXPECT_EQ(s.PlayOrder, TPlayOrder::InOrder) << "round " << round;
        // Read by another reader from the image itself, and the stick opened again after.
        const QStringList onImage = MediaOnly(stick->RootOrderFromImage(), s.Extensions);
        ASSERT_FALSE(onImage.isEmpty()) << stick->Why().toStdString();
        EXPECT_EQ(onImage, listed) << "round " << round;
        Open();
        EXPECT_EQ(ListedRootTracks(s), listed);
        // The moves kept each copy's date: nothing looks changed to the next comparison.
        EXPECT_EQ(BuildPlan(s).Operations.size(), 0) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Fat, PlayOrderRounds, ::testing::Values(32, 16),
                         [](const ::testing::TestParamInfo<int> &i) { return "FAT" + std::to_string(i.param); });

// A gap before a file that stays (the drive file, any non-media file) too small for the next
// track's long name, but big enough for a later short one: the second pass fills it for the time
// the tracks come back.
TEST_F(PlayOrderFat, ALongNameThatDoesNotFitAGapStillComesFirst)
{
    const QString longName = "m -- a long album name -- and a longer title.mp3";
    Put({"a -- first.mp3", "g -- gone.mp3", "notes.txt", "z -- last.mp3", longName});
    Remove({"g -- gone.mp3"});
    ASSERT_EQ(Tracks(), QStringList({"a -- first.mp3", "z -- last.mp3", longName}));

    const TSortResult r = SortRootTracks(Root(), s.Extensions);
    EXPECT_TRUE(r.InOrder);
    EXPECT_EQ(r.Passes, 2);
    EXPECT_EQ(Tracks(), QStringList({"a -- first.mp3", longName, "z -- last.mp3"}));
    // Nothing of the sort is left, and what was not a track stayed.
    EXPECT_EQ(AllNames(Root()), QStringList({"a -- first.mp3", "m -- a long album name -- and a longer title.mp3",
                                             "notes.txt", "z -- last.mp3"}));
    EXPECT_EQ(vtrtest::ReadFile(Root() + longName), "bytes of " + longName.toUtf8());
    EXPECT_EQ(TracksOnImage(), QStringList({"a -- first.mp3", longName, "z -- last.mp3"}));
}

// Only the tracks from the first one out of place move, each out and back once, and keep their
// dates (fusefat stamps a renamed file with the rename's time).
TEST_F(PlayOrderFat, OnlyTheTracksFromTheFirstOneOutOfPlaceMove)
{
    QStringList names;
    for (int i = 0; i < 20; ++i)
        names.append(QString("track %1.mp3").arg(i, 2, 10, QChar('0')));
    QStringList written = names.mid(0, 15);
    for (int i = 19; i >= 15; --i)
        written.append(names[i]);
    Put(written);
    ASSERT_EQ(FirstOutOfPlace(Tracks()), 15);
    const QDateTime date(QDate(2021, 6, 1), QTime(12, 0, 0));
    for (const QString &n : names) {
        const timespec times[2] = {{date.toSecsSinceEpoch(), 0}, {date.toSecsSinceEpoch(), 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (Root() + n).toUtf8().constData(), times, 0), 0);
        ASSERT_EQ(QFileInfo(Root() + n).lastModified(), date);
    }

    const TSortResult r = SortRootTracks(Root(), s.Extensions);
    EXPECT_TRUE(r.InOrder);
    EXPECT_EQ(r.TracksMoved, 5);
    EXPECT_EQ(r.Renames, 10);
    EXPECT_EQ(Tracks(), names);
    for (const QString &n : names)
        EXPECT_EQ(QFileInfo(Root() + n).lastModified(), date) << n.toStdString();
}

// A pull in the middle of sorting (the FUSE driver killed): the rename that meets it fails, and
// the next opening of the stick brings every track back to the root, whole, with the sort folder
// gone. Cut during the way back, the opening finishes the sort.
TEST_F(PlayOrderFat, APullInTheMiddleLosesNothingAndTheNextOpeningFinishes)
{
    struct Case
    {
        int PullAtStep;  // of 60: 30 out, 30 back
        bool InOrderAfter;
    };
    for (const Case c : {Case{10, false}, Case{45, true}}) {
        SCOPED_TRACE(c.PullAtStep);
        MakeStick();
        ASSERT_TRUE(stick->Ready()) << stick->Why().toStdString();
        QStringList names;
        for (int i = 0; i < 30; ++i)
            names.append(QString("Artist -- Album -- %1 Title.mp3").arg(i, 2, 10, QChar('0')));
        QStringList reversed(names.rbegin(), names.rend());
        Put(reversed);

        TSortProgress progress;
        progress.Step = [&](int step, int, const QString &) {
            if (step == c.PullAtStep)
                stick->KillDriver();
            return true;
        };
        EXPECT_THROW(SortRootTracks(Root(), s.Extensions, progress), EOSError);
        ASSERT_TRUE(stick->Replug());

        ui = TScriptedUI();
        Open();
        EXPECT_FALSE(QDir(Root() + kSortFolder).exists());
        EXPECT_EQ(InListOrder(Tracks()), names);
        for (const QString &n : names)
            EXPECT_EQ(vtrtest::ReadFile(Root() + n), "bytes of " + n.toUtf8()) << n.toStdString();
        // The drive list never showed a track inside the sort folder.
        EXPECT_EQ(s.DriveFiles.Count(), 30);
        EXPECT_EQ(s.PlayOrder == TPlayOrder::InOrder, c.InOrderAfter);
        if (!c.InOrderAfter) {
            ui.QuestionAnswers = {};
            EXPECT_TRUE(SortDrive(s, ui)) << ui.Messages.join(" / ").toStdString();
        }
        EXPECT_EQ(TracksOnImage(), names);
    }
}

// "Sort the stick" with the task window: a cancel brings back what went out; a read-only stick
// and a FAT16 root with no entry left for the sort folder say so, and nothing is lost.
TEST_F(PlayOrderFat, SortTheStickCancelReadOnlyAndFullRoot)
{
    QStringList names;
    for (int i = 0; i < 12; ++i)
        names.append(QString("Artist -- Album -- %1.mp3").arg(i, 2, 10, QChar('0')));
    Put(QStringList(names.rbegin(), names.rend()));
    Open();
    EXPECT_EQ(s.PlayOrder, TPlayOrder::OutOfOrder);

    ui.CancelAt = "Putting tracks in play order 5/";
    EXPECT_FALSE(SortDrive(s, ui));
    EXPECT_EQ(InListOrder(Tracks()), names);
    EXPECT_FALSE(QDir(Root() + kSortFolder).exists());
    EXPECT_TRUE(ui.Events.contains("title:Sorting the stick"));

    ASSERT_TRUE(stick->SetReadOnly(true));
    ui = TScriptedUI();
    Open();
    ui.Messages.clear();  // the empty library is told at the opening
    EXPECT_FALSE(SortDrive(s, ui));
    ASSERT_EQ(ui.Messages.size(), 1);
    EXPECT_TRUE(ui.Messages[0].startsWith("Play order|The tracks could not be put in play order")) << ui.Messages[0].toStdString();
    EXPECT_EQ(InListOrder(Tracks()), names);

    // A FAT16 root folder holds 512 entries: filled to the last one, out of order.
    MakeStick(16 * 1024, 16);
    ASSERT_TRUE(stick->Ready()) << stick->Why().toStdString();
    QStringList filled;
    for (int i = 999;; --i) {
        const QString n = QString("Artist -- Album -- %1 A title of some length.mp3").arg(i);
        const int fd = ::open((Root() + n).toUtf8().constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0)
            break;
        ::close(fd);
        filled.append(n);
    }
    ASSERT_GT(filled.size(), 40);
    ASSERT_TRUE(QFile::remove(Root() + filled.takeLast()));  // room for the drive file
    ui = TScriptedUI();
    Open();
    ASSERT_EQ(s.PlayOrder, TPlayOrder::OutOfOrder);
    // The entries the drive file left free taken too.
    for (int i = 0;; ++i) {
        const int fd = ::open((Root() + QString("n%1.txt").arg(i)).toUtf8().constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0)
            break;
        ::close(fd);
    }
    ui.Messages.clear();
    EXPECT_FALSE(SortDrive(s, ui));
    ASSERT_EQ(ui.Messages.size(), 1);
    EXPECT_TRUE(ui.Messages[0].startsWith("Play order|The tracks could not be put in play order")) << ui.Messages[0].toStdString();
    EXPECT_EQ(InListOrder(Tracks()), InListOrder(filled));
}

// A folder stick keeps no directory order a player follows: the write does not sort, and "Sort
// the stick" says why instead.
TEST(PlayOrderFolder, AFolderStickIsNotSorted)
{
    QTemporaryDir dir;
    TStick stick(dir.path(), TStickKind::Folder);
    ASSERT_TRUE(stick.Ready()) << stick.Why().toStdString();
    TAppState s;
    s.Drives = stick.Sources();
    s.LibraryPath = dir.path() + "/library/";
    MakeFile(s.LibraryPath + "b.mp3");
    MakeFile(s.LibraryPath + "a.mp3");
    // A link in the sort folder's place, to a folder off the stick: nothing is moved through it.
    MakeFile(dir.path() + "/elsewhere/outside.mp3");
    ASSERT_TRUE(QFile::link(dir.path() + "/elsewhere", stick.Root() + kSortFolder));
    TScriptedUI ui;
    ui.ChoiceAnswers = {2};
    LoadDriveFrom(s, ui, stick.Root());
    EXPECT_EQ(s.PlayOrder, TPlayOrder::NoPlayOrder);
    EXPECT_TRUE(QFile::exists(dir.path() + "/elsewhere/outside.mp3"));
    EXPECT_FALSE(QFile::exists(stick.Root() + "outside.mp3"));
    ASSERT_EQ(ui.Messages.size(), 1);
    EXPECT_TRUE(ui.Messages[0].startsWith("Play order|A sort of this stick was cut short")) << ui.Messages[0].toStdString();
    QFile::remove(stick.Root() + kSortFolder);
    ui.Messages.clear();
    for (const QString &p : s.LibraryFiles.Strings())
        FlipWanted(s, p);
    ui.QuestionAnswers = {true};
    bool sortFolderSeen = false;
    ui.OnTaskMessages = [&](const QString &) { sortFolderSeen |= QDir(stick.Root() + kSortFolder).exists(); };
    ASSERT_TRUE(TransferToDrive(s, ui));
    EXPECT_FALSE(sortFolderSeen);
    EXPECT_FALSE(ui.Events.join('\n').contains("play order"));

    ui.Messages.clear();
    EXPECT_FALSE(SortDrive(s, ui));
    ASSERT_EQ(ui.Messages.size(), 1);
    EXPECT_TRUE(ui.Messages[0].startsWith("Play order|This drive's file system (ext4) keeps no play order"))
        << ui.Messages[0].toStdString();
}
