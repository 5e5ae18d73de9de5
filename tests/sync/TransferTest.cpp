// "Write to disk" end to end, and the plan check that runs before it.
#include "SyncScenario.h"

#include "DriveConfig.h"
#include "MediaScan.h"
#include "Platform.Drives.h"
#include "Platform.Exceptions.h"
#include "Platform.IniFile.h"
#include "SyncModel.h"
#include "Transfer.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <unistd.h>

namespace {
QStringList ProgressTexts(const TScriptedUI &ui, const QString &prefix)
{
    QStringList out;
    for (const QString &e : ui.Events)
        if (e.startsWith("progress-text:" + prefix))
            out.append(e.mid(14));
    return out;
}

} // namespace

using SyncTransfer = SyncScenario;
VTR_STICK_KINDS(SyncTransfer);

TEST_P(SyncTransfer, FullTransferOfAwkwardNames)
{
    // fusefat refuses names beyond ASCII (the kernel's vfat takes them); there the mixed-case
    // track stands alone.
    const QString accented = OnFat() ? "BeyONce/DeJA vu.ogg" : "Beyonc\u00e9/D\u00c9J\u00c0 vu.ogg";
    const QStringList tracks = {
        "Rock/Band/Song.flac",
        "Artist -- Title.mp3",                // own separator in the name
        "AC:DC/Live? \"Wow\".mp3",            // characters FAT cannot hold
        accented,                             // accents and mixed case
        "Jazz/Take Five.mp3",
    };
    for (const QString &t : tracks)
        Track(t, QByteArray(3000, 'a' + char(tracks.indexOf(t))));
    MakeFile(Root() + "stray.mp3");
    Open({2});
    TickAll();
    FlipWanted(s, lib + "Jazz/Take Five.mp3");  // left out
    ASSERT_EQ(s.FilesToAdd.Count(), 4);
    const QStringList plan = s.FilesToAdd.Strings();
    const TSyncPlan operations = BuildPlan(s);
    ui.QuestionAnswers = {true};
    ASSERT_TRUE(TransferToDrive(s, ui));
    ExpectStickMatchesPlan(operations);

    // The stray file is the one track on the stick: deleting it is deleting more than half.
    EXPECT_TRUE(ui.Events.contains("risky-question:Start writing to disk?"));
    EXPECT_EQ(ui.RiskyQuestions.size(), 1);
    EXPECT_TRUE(ui.RiskyQuestions.value(0).contains("This will delete 1 of 1 tracks on the USB drive."));
    EXPECT_EQ(ProgressTexts(ui, "Deleting"), QStringList{"Deleting file 1/1 (stray.mp3)"});
    QStringList copying = ProgressTexts(ui, "Copying");
    ASSERT_EQ(copying.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(copying[i], QString("Copying file %1/4 (%2)").arg(i + 1).arg(QFileInfo(plan[i]).fileName()));
    EXPECT_TRUE(ui.Events.contains("title:Step 3/3 Writing drive configuration"));
    EXPECT_FALSE(ui.TaskOpen);

    QStringList expected = {"Rock -- Band -- Song.flac", "Artist -- Title.mp3", "AC_DC -- Live_ _Wow_.mp3",
                            QString(accented).replace("/", " -- ")};
    QStringList got = StickTracks();
    got.sort();
    expected.sort();
    EXPECT_EQ(got, expected);
    for (const QString &t : tracks.mid(0, 4))
        EXPECT_EQ(vtrtest::ReadFile(LibraryFileToLocal(s, lib + t)), vtrtest::ReadFile(lib + t)) << t.toStdString();

    // The plan holds nothing more; the drive file lists the track left out.
    EXPECT_EQ(s.FilesToAdd.Count(), 0);
    EXPECT_EQ(s.FilesToDelete.Count(), 0);
    EXPECT_EQ(s.WantedFiles.Count(), 4);
    const QString digest = TrackNameDigest("Jazz -- Take Five.mp3");
    EXPECT_EQ(TMemIniFile(Root() + "rovatune.ini").ReadString("Library", "Ignored tracks", ""), digest);
    EXPECT_EQ(s.IgnoredTracks, QStringList{digest});
    s.FilterKindLibrary = 3;
    EXPECT_EQ(FilterLeft(s, "").size(), s.LibraryFiles.Count());  // "Newly added" shows nothing

    // A new track in the library is "newly added" after a reload.
    Track("New/Fresh.mp3");
    LoadTreeLibrary(s, ui);
    RebuildComparison(s, ui);
    const QList<int> hidden = FilterLeft(s, "");
    EXPECT_EQ(hidden.size(), s.LibraryFiles.Count() - 1);
    EXPECT_FALSE(hidden.contains(s.LibraryFiles.IndexOf(lib + "New/Fresh.mp3")));

    // The next open of this stick finds every copy wanted, whatever their names.
    TAppState again;
    again.LibraryPath = lib;
    again.Drives = stick->Sources();
    TScriptedUI ui2;
    LoadDriveFrom(again, ui2, Root());
    EXPECT_FALSE(ui2.Events.contains("choice:Unconfigured USB drive"));
    EXPECT_EQ(again.WantedFiles.Count(), 4);
    EXPECT_EQ(again.FilesToDelete.Count(), 0);
}

TEST_P(SyncTransfer, NotConfirmedChangesNothing)
{
    Track("a.mp3");
    Open({2});
    TickAll();
    const QByteArray ini = vtrtest::ReadFile(Root() + "rovatune.ini");
    ui.QuestionAnswers = {false};
    EXPECT_FALSE(TransferToDrive(s, ui));
    EXPECT_FALSE(ui.Events.contains("task:show"));
    EXPECT_TRUE(StickTracks().isEmpty());
    EXPECT_EQ(vtrtest::ReadFile(Root() + "rovatune.ini"), ini);
    EXPECT_EQ(s.FilesToAdd.Count(), 1);
}

TEST_P(SyncTransfer, EmptyPlanStillRewritesTheDriveFile)
{
    Track("a.mp3");
    Track("b/c.mp3");
    Open({2});
    ui.QuestionAnswers = {true};
    ui.Events.clear();
    ASSERT_TRUE(TransferToDrive(s, ui));
    EXPECT_TRUE(ProgressTexts(ui, "").isEmpty());
    EXPECT_EQ(SplitByDelimiter(TMemIniFile(Root() + "rovatune.ini").ReadString("Library", "Ignored tracks", ""), ','),
              (QStringList{TrackNameDigest("a.mp3"), TrackNameDigest("b -- c.mp3")}));
    EXPECT_TRUE(ui.Events.contains("scan-end:drive"));  // the drive was scanned again
}

TEST_P(SyncTransfer, CancelDuringDeleteKeepsWhatWasDoneAndReloads)
{
    for (const char *t : {"a.mp3", "b.mp3", "c.mp3", "new.mp3"})
        Track(t);
    for (const char *t : {"a.mp3", "b.mp3", "c.mp3"})
        MakeFile(Root() + t);
    Open({2});
    const QByteArray ini = vtrtest::ReadFile(Root() + "rovatune.ini");
    for (const char *t : {"a.mp3", "b.mp3", "c.mp3", "new.mp3"})
        FlipWanted(s, lib + t);  // untick the three, tick the new one
    ui.QuestionAnswers = {true};
    ui.CancelAt = "Deleting file 2/";
    EXPECT_THROW(TransferToDrive(s, ui), EAbort);
    EXPECT_FALSE(ui.TaskOpen);
    EXPECT_EQ(StickTracks(), (QStringList{"b.mp3", "c.mp3"}));  // cancel seen before b was touched
    EXPECT_EQ(vtrtest::ReadFile(Root() + "rovatune.ini"), ini);
    // Reloaded: the stick's content is wanted again, the unsaved ticks are gone.
    EXPECT_EQ(s.WantedFiles.Strings(), (QStringList{lib + "b.mp3", lib + "c.mp3"}));
    EXPECT_EQ(s.FilesToAdd.Count(), 0);
    EXPECT_EQ(s.FilesToDelete.Count(), 0);
}

TEST_P(SyncTransfer, CancelDuringCopyKeepsCompleteCopies)
{
    for (int i = 1; i <= 5; ++i)
        Track(QString("t%1.mp3").arg(i), QByteArray(100000, char('0' + i)));
    Open({2});
    TickAll();
    ui.QuestionAnswers = {true};
    ui.CancelAt = "Copying file 3/";
    EXPECT_THROW(TransferToDrive(s, ui), EAbort);
    EXPECT_EQ(StickTracks(), (QStringList{"t1.mp3", "t2.mp3"}));
    for (const QString &t : StickTracks())
        EXPECT_EQ(vtrtest::ReadFile(Root() + t), vtrtest::ReadFile(lib + t));
    EXPECT_EQ(s.WantedFiles.Count(), 2);
    EXPECT_TRUE(TMemIniFile(Root() + "rovatune.ini").ReadString("Library", "Ignored tracks", "").isEmpty());
    // The window was told of the two copies that landed; their sources are known, though the drive
    // file is not rewritten by a cancelled write: the next write records them with its own.
    EXPECT_EQ(ui.Done.size(), 2);
    QStringList kept = s.CopySources.keys();
    kept.sort();
    QStringList expected = {TrackNameDigest("t1.mp3"), TrackNameDigest("t2.mp3")};
    expected.sort();
    EXPECT_EQ(kept, expected);
    kept = s.CopyHashes.keys();  // and their hashes
    kept.sort();
    EXPECT_EQ(kept, expected);
    EXPECT_FALSE(TMemIniFile(Root() + "rovatune.ini").SectionExists("Copy sources"));
    ui.QuestionAnswers = {true};
    ui.CancelAt.clear();
    TickAll();
    ASSERT_TRUE(TransferToDrive(s, ui));
    EXPECT_EQ(TMemIniFile(Root() + "rovatune.ini").ReadSection("Copy sources").size(), 5);
    EXPECT_EQ(TMemIniFile(Root() + "rovatune.ini").ReadSection("Copy hashes").size(), 5);
}

// An error in the middle: the window closes, the error goes up, the drive is scanned again and
// the plan shows what is left; the drive file is not rewritten.
TEST_P(SyncTransfer, CopyErrorInTheMiddleLeavesNoStalePlan)
{
    for (const char *t : {"a.mp3", "b.mp3", "c.mp3"})
        Track(t);
    Open({2});
    TickAll();
    const QByteArray ini = vtrtest::ReadFile(Root() + "rovatune.ini");
    QDir().mkpath(Root() + "b.mp3");  // something else took the name
    ui.QuestionAnswers = {true};
    EXPECT_THROW(TransferToDrive(s, ui), EOSError);
    EXPECT_FALSE(ui.TaskOpen);
    EXPECT_TRUE(ui.ControlsEnabled);
    EXPECT_EQ(StickTracks(), QStringList{"a.mp3"});
    EXPECT_EQ(s.DriveFiles.Strings(), QStringList{Root() + "a.mp3"});
    EXPECT_EQ(s.FilesToAdd.Strings(), (QStringList{Root() + "b.mp3", Root() + "c.mp3"}));
    EXPECT_EQ(s.WantedFiles.Count(), 3);  // the user's ticks stay
    EXPECT_EQ(vtrtest::ReadFile(Root() + "rovatune.ini"), ini);
}

TEST_P(SyncTransfer, UndeletableFileStopsTheTransfer)
{
    Track("keep.mp3");
    MakeFile(Root() + "a.mp3");
    MakeFile(Root() + "locked.mp3");
    Open({2});
    FlipWanted(s, lib + "keep.mp3");
    if (OnFat()) {
        // FAT has no immutable files: the stick turns write-protected just before the second one.
        ui.OnTaskMessages = [&](const QString &progress) {
            if (progress.startsWith("Deleting file 2/")) {
                ASSERT_TRUE(stick->SetReadOnly(true));
            }
        };
    } else if (!MakeUndeletable(Root() + "locked.mp3")) {
        GTEST_SKIP() << "chattr +i needs root";
    }
    ui.QuestionAnswers = {true};
    if (OnFat()) {
        // Mounted anew (read-only), the stick is another mount than the plan's: said so and read
        // again before anything more is touched.
        EXPECT_FALSE(TransferToDrive(s, ui));
        EXPECT_EQ(ui.Messages.filter(QRegularExpression("^Drive changed\\|")).size(), 1);
    } else {
        EXPECT_THROW(TransferToDrive(s, ui), EOSError);
        MakeDeletable(Root() + "locked.mp3");
        EXPECT_EQ(s.FilesToAdd.Strings(), QStringList{Root() + "keep.mp3"});
    }
    EXPECT_FALSE(ui.TaskOpen);
    EXPECT_EQ(StickTracks(), QStringList{"locked.mp3"});  // a.mp3 went first; nothing was copied
    EXPECT_EQ(s.FilesToDelete.Strings(), QStringList{Root() + "locked.mp3"});
}

using SyncFatTransfer = SyncFatScenario;

TEST_F(SyncFatTransfer, StickFilledByOthersMidTransferLeavesNoPartialTrack)
{
    MakeStick(2048, 12);
    ASSERT_TRUE(stick->Ready()) << stick->Why().toStdString();
    for (int i = 1; i <= 3; ++i)
        Track(QString("t%1.mp3").arg(i), QByteArray(300 * 1024, char('0' + i)));
    Open({2});
    TickAll();
    ui.QuestionAnswers = {true};
    bool filled = false;
    ui.OnTaskMessages = [&](const QString &progress) {
        // Events run on during a copy too: fill once (opening the filler again would empty it).
        if (progress.startsWith("Copying file 2/") && !filled) {
            filled = true;
            // Another program fills the stick between the check and the copy.
            QFile filler(Root() + "FILLER.BIN");
            filler.open(QIODevice::WriteOnly);
            const QByteArray chunk(64 * 1024, 'f');
            while (filler.write(chunk) == chunk.size() && filler.flush()) {
            }
        }
    };
    EXPECT_THROW(TransferToDrive(s, ui), EOSError);
    EXPECT_FALSE(ui.TaskOpen);
    QStringList left = StickTracks();
    left.removeAll("FILLER.BIN");
    EXPECT_EQ(left, QStringList{"t1.mp3"});  // no partial t2, no temporary
    EXPECT_EQ(vtrtest::ReadFile(Root() + "t1.mp3"), vtrtest::ReadFile(lib + "t1.mp3"));
    EXPECT_EQ(s.FilesToAdd.Count(), 2);
}

// A big track takes a while on a FAT stick: the window's events keep running while it is copied
// and flushed, not only between files.
TEST_F(SyncFatTransfer, EventsRunWhileABigTrackIsCopied)
{
    MakeStick(40 * 1024, 32);
    ASSERT_TRUE(stick->Ready()) << stick->Why().toStdString();
    Track("big.mp3", QByteArray(8 * 1024 * 1024, 'b'));
    Open({2});
    TickAll();
    ui.QuestionAnswers = {true};
    int passes = 0;
    ui.OnTaskMessages = [&](const QString &progress) {
        if (progress.startsWith("Copying file 1/1"))
            ++passes;
    };
    EXPECT_TRUE(TransferToDrive(s, ui));
    EXPECT_EQ(vtrtest::ReadFile(Root() + "big.mp3"), vtrtest::ReadFile(lib + "big.mp3"));
    // One pass is the step before the copy; the copy and the flush add their own.
    EXPECT_GT(passes, 1);
}

TEST_P(SyncTransfer, StickUnpluggedMidTransfer)
{
    for (int i = 1; i <= 4; ++i)
        Track(QString("t%1.mp3").arg(i), QByteArray(50000, char('0' + i)));
    MakeFile(Root() + "stray.mp3");
    Open({2});
    TickAll();
    ui.QuestionAnswers = {true};
    ui.OnTaskMessages = [&](const QString &progress) {
        if (progress.startsWith("Copying file 3/"))
            stick->Unplug();
    };
    // Noticed before the next file: said so, and the drive is closed, nothing more written.
    EXPECT_FALSE(TransferToDrive(s, ui));
    EXPECT_TRUE(ui.Messages.filter(QRegularExpression("^Drive changed\\|.*Nothing more was written")).size() == 1)
        << ui.Messages.join("\n").toStdString();
    EXPECT_FALSE(ui.TaskOpen);
    EXPECT_TRUE(ui.ControlsEnabled);
    EXPECT_FALSE(ui.DriveProgressVisible);
    EXPECT_TRUE(ui.DriveLabel.isEmpty());
    EXPECT_EQ(s.DriveFiles.Count(), 0);
    EXPECT_EQ(s.FilesToAdd.Count(), 0);
    EXPECT_FALSE(QDir(Root()).exists());  // nothing made where the stick was
    if (OnFat()) {
        // What reached the stick before it went is whole, and nothing else is there.
        const QString look = dir.path() + "/look";
        QDir().mkpath(look);
        ASSERT_EQ(vtrtest::RunProgram("fusefat", {"-o", "ro", stick->ImagePath(), look}), 0);
        QStringList onStick = FilesIn(look);
        onStick.removeAll("rovatune.ini");
        EXPECT_EQ(onStick, (QStringList{"t1.mp3", "t2.mp3"}));
        for (const QString &t : onStick)
            EXPECT_EQ(vtrtest::ReadFile(look + "/" + t), vtrtest::ReadFile(lib + t));
        vtrtest::RunProgram("fusermount", {"-u", look});
    }
}

TEST_P(SyncTransfer, MissingLibraryFileIsSkippedAndStaysPlanned)
{
    Track("a.mp3");
    Track("b.mp3");
    Open({2});
    TickAll();
    QFile::remove(lib + "a.mp3");
    ui.QuestionAnswers = {true};
    ASSERT_TRUE(TransferToDrive(s, ui));
    EXPECT_EQ(StickTracks(), QStringList{"b.mp3"});
    EXPECT_EQ(s.FilesToAdd.Strings(), QStringList{Root() + "a.mp3"});
    EXPECT_TRUE(ui.Messages.isEmpty());
}

TEST_P(SyncTransfer, PlanThatCannotFitIsRefusedBeforeTheQuestion)
{
    MakeStick(2048, 12);
    ASSERT_TRUE(stick->Ready()) << stick->Why().toStdString();
    Track("small.mp3", QByteArray(1000, 's'));
    Open({2});
    TickAll();
    const platform::VolumeInfo v = platform::QueryVolume(Root(), s.Drives);
    ASSERT_GT(v.FreeBytes, 0);
    ASSERT_LT(v.FreeBytes, 2048 * 1024);
    // Sparse: takes no room in the library, but its copy would.
    QFile big(lib + "big.mp3");
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(v.FreeBytes + 1));
    big.close();
    LoadTreeLibrary(s, ui);
    FlipWanted(s, lib + "big.mp3");
    ui.QuestionAnswers = {true};
    EXPECT_FALSE(TransferToDrive(s, ui));
    EXPECT_FALSE(ui.Events.contains("question:Start writing to disk?"));
    ASSERT_EQ(ui.Messages.size(), 1);
    EXPECT_TRUE(ui.Messages[0].startsWith("Cannot write to disk|"));
    EXPECT_TRUE(ui.Messages[0].contains("big.mp3")) << ui.Messages[0].toStdString();
    EXPECT_TRUE(StickTracks().isEmpty());
}

// 10,000 library tracks: open, tick some, write, reopen. fusefat takes a good part of a second
// per new file, so the FAT stick gets fewer copies.
TEST_P(SyncTransfer, LargeLibrary)
{
    const int step = OnFat() ? 500 : 100;
    const int ticked = 10000 / step;
    for (int i = 0; i < 10000; ++i)
        MakeFile(lib + QString("Artist %1/Album %2/%3 Track.mp3").arg(i / 100).arg(i / 10 % 10).arg(i % 10), QByteArray::number(i));
    Open({2});
    ASSERT_EQ(s.LibraryFiles.Count(), 10000);
    for (int i = 0; i < 10000; i += step)
        FlipWanted(s, s.LibraryFiles[i]);
    ASSERT_EQ(s.FilesToAdd.Count(), ticked);
    ui.QuestionAnswers = {true};
    ASSERT_TRUE(TransferToDrive(s, ui));
    EXPECT_EQ(StickTracks().size(), ticked);
    EXPECT_EQ(s.FilesToAdd.Count(), 0);
    EXPECT_EQ(s.IgnoredTracks.size(), 10000 - ticked);
    TAppState again;
    again.LibraryPath = lib;
    again.Drives = stick->Sources();
    TScriptedUI ui2;
    LoadDriveFrom(again, ui2, Root());
    EXPECT_EQ(again.IgnoredTracks.size(), 10000 - ticked);
    EXPECT_EQ(again.WantedFiles.Count(), ticked);
    again.FilterKindLibrary = 3;
    EXPECT_EQ(FilterLeft(again, "").size(), 10000);  // nothing new since the transfer
}

// The plan check against volumes described directly.
namespace {
struct SyncPlanCheck : ::testing::Test
{
    QTemporaryDir dir;
    TAppState s;
    QString lib, drive;
    void SetUp() override
    {
        lib = dir.path() + "/lib/";
        drive = dir.path() + "/drive/";
        QDir().mkpath(lib);
        QDir().mkpath(drive);
        s.LibraryPath = lib;
        s.DrivePath = drive;
    }
    void Plan(const QString &rel, qint64 size)
    {
        QFile f(lib + rel);
        QDir().mkpath(QFileInfo(f).absolutePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size));
        f.close();
        s.LibraryFiles.Add(lib + rel);
        RebuildFlattenedIndex(s);
        FlipWanted(s, lib + rel);
    }
};
platform::VolumeInfo Fat(int bits, qint64 freeBytes, qint64 cluster = 4096)
{
    platform::VolumeInfo v;
    v.FatBits = bits;
    v.FreeBytes = freeBytes;
    v.ClusterBytes = cluster;
    v.RootEntries = bits == 32 ? 0 : 512;
    v.MaxFileBytes = 0xFFFFFFFFLL;
    return v;
}
} // namespace

TEST_F(SyncPlanCheck, SpaceCountsWholeClustersAndPlannedDeletions)
{
    Plan("a.mp3", 4097);  // two clusters
    Plan("b.mp3", 1);     // one
    // The drive file, the staging folder, and a cluster more for the root folder's new entries.
    const qint64 driveFile = 4096, stagingFolder = 4096, rootGrowth = 4096;
    const qint64 enough = 3 * 4096 + driveFile + stagingFolder + rootGrowth;
    EXPECT_TRUE(CheckTransferPlan(s, Fat(32, enough)).isEmpty());
    const QStringList problems = CheckTransferPlan(s, Fat(32, enough - 1));
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains("b.mp3"));   // the copy that runs out, in plan order
    EXPECT_FALSE(problems[0].contains("a.mp3"));
    // Deleting a file of one cluster first makes room.
    MakeFile(drive + "old.mp3", "x");
    s.FilesToDelete.Add(drive + "old.mp3");
    EXPECT_TRUE(CheckTransferPlan(s, Fat(32, enough - 1)).isEmpty());
}

// An update needs its new size while the old copy is still there, adds no name to the root but
// sets the old copy aside in the staging folder; the old copy's clusters count for what comes
// after it.
TEST_F(SyncPlanCheck, UpdatesNeedTheirNewSizeAndFreeTheOldAfterwards)
{
    auto file = [&](const QString &path, qint64 size) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size));
    };
    file(lib + "a.mp3", 3 * 4096);
    file(drive + "a.mp3", 2 * 4096);
    file(lib + "b.mp3", 4096);
    file(drive + "b.mp3", 3 * 4096);
    s.LibraryFiles.AddStrings({lib + "a.mp3", lib + "b.mp3"});
    RebuildFlattenedIndex(s);
    s.WantedFiles.AddStrings({lib + "a.mp3", lib + "b.mp3"});
    s.DriveFiles.AddStrings({drive + "a.mp3", drive + "b.mp3"});
    s.FilesToUpdate.AddStrings({drive + "a.mp3", drive + "b.mp3"});
    const TSyncPlan plan = BuildPlan(s);
    ASSERT_EQ(plan.Count(TPlanKind::Update), 2);
    // The drive file, the staging folder (two temporary names per update with "." and ".." fit one
    // cluster) and a cluster for the drive file's temporary name in the root: the tracks' names
    // are there already.
    const qint64 driveFile = 4096, stagingFolder = 4096, rootGrowth = 4096;
    const qint64 enough = 3 * 4096 + driveFile + stagingFolder + rootGrowth;  // b fits in what a gives back
    EXPECT_TRUE(CheckTransferPlan(s, plan, Fat(32, enough)).isEmpty());
    const QStringList problems = CheckTransferPlan(s, plan, Fat(32, enough - 1));
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains("a.mp3"));
    // A FAT16 root full to its last entry still takes updates.
    platform::VolumeInfo fat16 = Fat(16, qint64(1) << 30);
    fat16.RootEntries = 2 + 2 + 3 + 3;  // a.mp3, b.mp3, the staging folder, the drive file's temporary name
    EXPECT_TRUE(CheckTransferPlan(s, plan, fat16).isEmpty()) << CheckTransferPlan(s, plan, fat16).join("\n").toStdString();
}

TEST_F(SyncPlanCheck, FileTooLargeForFat)
{
    Plan("huge.flac", 0x100000000LL);  // 4 GiB, one byte over
    Plan("fine.flac", 0xFFFFFFFFLL);
    QStringList problems = CheckTransferPlan(s, Fat(32, qint64(1) << 40));
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains("huge.flac"));
    EXPECT_FALSE(problems[0].contains("fine.flac"));
    platform::VolumeInfo exfat;
    exfat.ExFat = true;
    exfat.FreeBytes = qint64(1) << 40;
    EXPECT_TRUE(CheckTransferPlan(s, exfat).isEmpty());
}

TEST_F(SyncPlanCheck, NameLongerThan255Units)
{
    Plan(QString(120, 'a') + "/" + QString(127, 'b') + ".mp3", 10);  // 120 + 4 + 127 + 4 = 255
    EXPECT_TRUE(CheckTransferPlan(s, Fat(32, qint64(1) << 30)).isEmpty());
    Plan(QString(120, 'a') + "/" + QString(128, 'c') + ".mp3", 10);  // 256
    const QStringList problems = CheckTransferPlan(s, Fat(32, qint64(1) << 30));
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains(QString(128, 'c')));
    EXPECT_FALSE(problems[0].contains(QString(127, 'b')));
}

TEST_F(SyncPlanCheck, Fat16RootFolderEntries)
{
    // 60-unit names take 1 + 5 entries: 84 of them fill 504, leaving room for the copy's
    // temporary name (3) but not for an 85th.
    for (int i = 0; i < 84; ++i)
        Plan(QString("%1 ").arg(i, 3, 10, QChar('0')) + QString(52, 'x') + ".mp3", 1);
    EXPECT_TRUE(CheckTransferPlan(s, Fat(16, qint64(1) << 30)).isEmpty());
    EXPECT_TRUE(CheckTransferPlan(s, Fat(32, qint64(1) << 30)).isEmpty());
    MakeFile(drive + "ABC.MP3");  // counted with a long-name entry too, as fusefat writes one
    EXPECT_TRUE(CheckTransferPlan(s, Fat(16, qint64(1) << 30)).isEmpty());
    MakeFile(drive + "abcdefghijklmnopqrstuvwxyz0123456789.mp3");  // 40 units: five entries, 513 in all
    const QStringList problems = CheckTransferPlan(s, Fat(16, qint64(1) << 30));
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains("083 ")) << problems[0].toStdString();
    EXPECT_FALSE(problems[0].contains("082 "));
    // Deleting it frees its entries again.
    s.FilesToDelete.Add(drive + "abcdefghijklmnopqrstuvwxyz0123456789.mp3");
    EXPECT_TRUE(CheckTransferPlan(s, Fat(16, qint64(1) << 30)).isEmpty());
}

// A real FAT16 stick: its root folder's 512 entries run out before its space does.
TEST_F(SyncFatTransfer, Fat16RootFolderFullIsRefused)
{
    MakeStick(16384, 16);
    ASSERT_TRUE(stick->Ready()) << stick->Why().toStdString();
    for (int i = 0; i < 100; ++i)
        Track(QString("Some Artist Name/Some Album Title/%1 A Rather Long Track Title.mp3").arg(i, 3, 10, QChar('0')), "x");
    Open({2});
    TickAll();
    ui.QuestionAnswers = {true};
    EXPECT_FALSE(TransferToDrive(s, ui));
    ASSERT_EQ(ui.Messages.size(), 1);
    EXPECT_TRUE(ui.Messages[0].contains("512 entries")) << ui.Messages[0].toStdString();
    // About 70 units: seven entries each, so some 73 names fit; the rest are named, ten at most.
    EXPECT_TRUE(ui.Messages[0].contains(" A Rather Long Track Title.mp3\n... and ")) << ui.Messages[0].toStdString();
    EXPECT_FALSE(ui.Messages[0].contains("000 A Rather Long"));
    EXPECT_TRUE(StickTracks().isEmpty());
}

namespace {
// Grows or shrinks a file on the stick to size bytes, in place.
void ResizeFiller(const QString &path, qint64 size)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 from = f.size();
    if (size > from) {
        f.seek(from);
        const QByteArray chunk(64 * 1024, 'f');
        for (qint64 left = size - from; left > 0; left -= chunk.size())
            ASSERT_EQ(f.write(chunk.constData(), std::min<qint64>(left, chunk.size())), std::min<qint64>(left, chunk.size()));
    } else {
        ASSERT_TRUE(f.resize(size));
    }
}
} // namespace

// Long names make the FAT32 root folder and the staging folder grow by clusters of their own.
// With the free space just above what the copies' data takes, the plan must be refused; the
// first free space the check accepts must then carry the whole transfer.
TEST_F(SyncFatTransfer, SpaceCheckCountsTheFoldersNewEntries)
{
    const int tracks = 40;
    for (int i = 0; i < tracks; ++i)
        Track(QString("Some Artist/Some Album/%1 A Track With A Long Title.mp3").arg(i, 2, 10, QChar('0')),
              QByteArray(700, char('a' + i % 26)));
    Open({2});
    TickAll();
    platform::VolumeInfo v = platform::QueryVolume(Root(), s.Drives);
    ASSERT_EQ(v.FatBits, 32);
    const qint64 cluster = v.ClusterBytes;
    ASSERT_GT(cluster, 0);
    auto clusters = [&](qint64 bytes) { return (bytes + cluster - 1) / cluster * cluster; };
    // The data: the copies, the rewritten drive file, one cluster for the staging folder; and
    // one cluster to spare.
    const qint64 data = tracks * clusters(700) + clusters(tracks * 33 + 256) + cluster;
    const QString filler = Root() + "FILLER.BIN";
    ResizeFiller(filler, v.FreeBytes - data - cluster);
    v = platform::QueryVolume(Root(), s.Drives);
    ASSERT_EQ(v.FreeBytes, data + cluster);
    ui.QuestionAnswers = {true};
    EXPECT_FALSE(TransferToDrive(s, ui));
    ASSERT_EQ(ui.Messages.size(), 1);
    EXPECT_TRUE(ui.Messages[0].contains("would not fit")) << ui.Messages[0].toStdString();
    EXPECT_FALSE(ui.Messages[0].contains("00 A Track")) << ui.Messages[0].toStdString();  // the last ones are named
    EXPECT_EQ(StickTracks(), QStringList{"FILLER.BIN"});

    // Give back a cluster at a time until the check lets the plan run: then it runs through.
    qint64 size = QFileInfo(filler).size();
    while (!CheckTransferPlan(s, platform::QueryVolume(Root(), s.Drives)).isEmpty()) {
        ASSERT_GT(size, 0) << "the check never accepts";
        size -= cluster;
        ResizeFiller(filler, size);
    }
    ui.Messages.clear();
    ui.QuestionAnswers = {true};
    ASSERT_TRUE(TransferToDrive(s, ui));
    EXPECT_TRUE(ui.Messages.isEmpty());
    EXPECT_EQ(StickTracks().size(), tracks + 1);
    EXPECT_EQ(s.FilesToAdd.Count(), 0);
}

// A FAT16 root folder filled to its last entry by the tracks, the drive file and the staging
// folder leaves none for the drive file's temporary name: refused, naming the last track. One
// track less, and everything lands and the drive file is rewritten.
TEST_F(SyncFatTransfer, Fat16RootFolderFilledToTheLastEntry)
{
    MakeStick(16384, 16);
    ASSERT_TRUE(stick->Ready()) << stick->Why().toStdString();
    // 60 units: six entries each. 84 of them, "rovatune.ini" (2), ".rovatune-copying" (3) and
    // "last track.mp3" (3) make 512.
    for (int i = 0; i < 84; ++i)
        Track(QString("%1 ").arg(i, 3, 10, QChar('0')) + QString(52, 'x') + ".mp3", "x");
    Track("last track.mp3", "x");
    Open({2});
    TickAll();
    ui.QuestionAnswers = {true};
    EXPECT_FALSE(TransferToDrive(s, ui));
    ASSERT_EQ(ui.Messages.size(), 1);
    EXPECT_TRUE(ui.Messages[0].contains("512 entries")) << ui.Messages[0].toStdString();
    EXPECT_TRUE(ui.Messages[0].endsWith(":\nlast track.mp3")) << ui.Messages[0].toStdString();
    EXPECT_TRUE(StickTracks().isEmpty());

    FlipWanted(s, lib + "last track.mp3");
    ui.Messages.clear();
    ui.QuestionAnswers = {true};
    ASSERT_TRUE(TransferToDrive(s, ui));
    EXPECT_EQ(StickTracks().size(), 84);
    EXPECT_EQ(TMemIniFile(Root() + "rovatune.ini").ReadString("Library", "Ignored tracks", ""), TrackNameDigest("last track.mp3"));
}

// Unticked tracks on a stick that turns out write-protected: after the error and the rescan they
// are still unticked and still on the stick, so they are still to be deleted.
TEST_P(SyncTransfer, PendingDeletionSurvivesAnError)
{
    for (const char *t : {"keep.mp3", "drop.mp3", "new.mp3"})
        Track(t);
    MakeFile(Root() + "keep.mp3");
    MakeFile(Root() + "drop.mp3");
    Open({2});
    FlipWanted(s, lib + "drop.mp3");
    FlipWanted(s, lib + "new.mp3");
    ASSERT_TRUE(stick->SetReadOnly(true));
    ui.QuestionAnswers = {true};
    EXPECT_THROW(TransferToDrive(s, ui), EOSError);
    EXPECT_EQ(StickTracks(), (QStringList{"drop.mp3", "keep.mp3"}));
    EXPECT_FALSE(IsWanted(s, lib + "drop.mp3"));
    EXPECT_EQ(s.FilesToDelete.Strings(), QStringList{Root() + "drop.mp3"});
    EXPECT_EQ(s.FilesToAdd.Strings(), QStringList{Root() + "new.mp3"});

    // Writable again, the next write does what the first could not.
    ASSERT_TRUE(stick->SetReadOnly(false));
    ui.QuestionAnswers = {true};
    ASSERT_TRUE(TransferToDrive(s, ui));
    EXPECT_EQ(StickTracks(), (QStringList{"keep.mp3", "new.mp3"}));
    EXPECT_EQ(s.FilesToDelete.Count(), 0);
}

// Tracks that get one name on the stick are named to the user before the question; the rest of
// the plan is written, and one copy of each shared name, from a ticked track.
TEST_P(SyncTransfer, NameClashesAreToldBeforeWriting)
{
    Track("AC:DC/Live.mp3", "colon");
    Track("AC_DC/live.mp3", "underscore");   // ':' becomes '_'; case differs too
    Track("Pop -- Hit.mp3", "dashes");
    Track("Pop/Hit.mp3", "folder");
    Track("Jazz/Take.mp3", "upper");
    Track("jazz/take.mp3", "lower");          // the library list holds one of these two
    if (!OnFat()) {                           // fusefat refuses names beyond ASCII
        Track("Caf\u00e9.mp3", "composed");
        Track("Cafe\u0301.mp3", "decomposed");
    }
    Track("Solo.mp3", "solo");
    Open({2});
    TickAll();
    FlipWanted(s, lib + "Pop -- Hit.mp3");    // only one of these is ticked: no clash
    ui.QuestionAnswers = {true};
    ASSERT_TRUE(TransferToDrive(s, ui));

    ASSERT_EQ(ui.Messages.size(), 1);
    const QString message = ui.Messages[0];
    EXPECT_TRUE(message.startsWith("Tracks sharing a name|")) << message.toStdString();
    for (const char *t : {"AC:DC/Live.mp3", "AC_DC/live.mp3", "Jazz/Take.mp3", "jazz/take.mp3"})
        EXPECT_TRUE(message.contains(t)) << t << " in " << message.toStdString();
    if (!OnFat()) {
        EXPECT_TRUE(message.contains("Caf\u00e9.mp3") && message.contains("Cafe\u0301.mp3")) << message.toStdString();
    }
    EXPECT_FALSE(message.contains("Pop")) << message.toStdString();
    EXPECT_FALSE(message.contains("Solo")) << message.toStdString();
    EXPECT_LT(ui.Events.indexOf(QRegularExpression("^message:Tracks sharing a name.*", QRegularExpression::DotMatchesEverythingOption)),
              ui.Events.indexOf("question:Start writing to disk?"));

    EXPECT_EQ(StickTracks().size(), OnFat() ? 4 : 5);
    // The ticked one of "Pop -- Hit.mp3" and "Pop/Hit.mp3" was copied.
    EXPECT_EQ(vtrtest::ReadFile(Root() + "Pop -- Hit.mp3"), "folder");
    EXPECT_EQ(vtrtest::ReadFile(Root() + "Solo.mp3"), "solo");
    EXPECT_EQ(s.FilesToAdd.Count(), 0);
    EXPECT_EQ(s.FilesToDelete.Count(), 0);
}

// A copy spelled otherwise on the stick than the library name gives (letter case, or composed
// accents on a stick that keeps names as given) is deleted under its own name.
TEST_P(SyncTransfer, CopySpelledOtherwiseOnTheStickIsDeleted)
{
    Track("Pop/Hit.mp3");
    MakeFile(Root() + "POP -- HIT.MP3");
    if (!OnFat()) {
        Track("Caf\u00e9/Song.mp3");
        MakeFile(Root() + "Cafe\u0301 -- Song.mp3");
    }
    Track("Other.mp3");
    MakeFile(Root() + "Other.mp3");
    Open({2});
    ASSERT_EQ(s.WantedFiles.Count(), OnFat() ? 2 : 3);
    FlipWanted(s, lib + "Pop/Hit.mp3");
    if (!OnFat())
        FlipWanted(s, lib + "Caf\u00e9/Song.mp3");
    QStringList expected{Root() + "POP -- HIT.MP3"};
    if (!OnFat())
        expected.append(Root() + "Cafe\u0301 -- Song.mp3");
    QStringList planned = s.FilesToDelete.Strings();
    planned.sort();
    expected.sort();
    EXPECT_EQ(planned, expected);
    ui.QuestionAnswers = {true};
    ASSERT_TRUE(TransferToDrive(s, ui));
    EXPECT_EQ(StickTracks(), QStringList{"Other.mp3"});
}

// The drive file is taken away while the copies are written: the write stops before the drive file
// would be rewritten, the landed copies stay whole, nothing temporary is left, and whatever took
// the drive file's name is left alone.
TEST_P(SyncTransfer, DriveFileTakenAwayAfterTheCopiesLanded)
{
    Track("a.mp3");
    Track("b.mp3");
    Track("left out.mp3");
    Open({2});
    FlipWanted(s, lib + "a.mp3");
    FlipWanted(s, lib + "b.mp3");
    ui.OnTaskMessages = [&](const QString &progress) {
        if (progress.startsWith("Copying file 2/2")) {
            // Something else took the drive file's name.
            QFile::remove(Root() + "rovatune.ini");
            MakeFile(Root() + "rovatune.ini/inside.txt");
        }
    };
    ui.QuestionAnswers = {true};
    EXPECT_FALSE(TransferToDrive(s, ui));
    EXPECT_EQ(ui.Messages.filter(QRegularExpression("^Drive changed\\|.*Nothing more was written")).size(), 1);
    EXPECT_FALSE(ui.TaskOpen);
    EXPECT_EQ(QDir(Root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"a.mp3", "b.mp3", "rovatune.ini"}));
    EXPECT_EQ(vtrtest::ReadFile(Root() + "b.mp3"), vtrtest::ReadFile(lib + "b.mp3"));
    EXPECT_EQ(vtrtest::ReadFile(Root() + "rovatune.ini/inside.txt"), "x");
    EXPECT_TRUE(ui.DriveLabel.isEmpty());
}
