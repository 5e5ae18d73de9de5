// The plan as a value: what BuildPlan makes of a selection, and what a write records of each copy.
#include "SyncScenario.h"

#include "DriveConfig.h"
#include "Platform.Exceptions.h"
#include "Platform.Files.h"
#include "Platform.IniFile.h"
#include "SyncModel.h"
#include "SyncPlan.h"
#include "Transfer.h"
#include "support/TestSupport.h"

#include <QFile>

using SyncPlanValue = SyncScenario;
VTR_STICK_KINDS(SyncPlanValue);

TEST_P(SyncPlanValue, BuildPlanNamesEachOperationWithItsSourceAndChangesNothing)
{
    Track("Band/Song.mp3", QByteArray(1234, 's'));
    Track("AC:DC.mp3", QByteArray(10, 'a'));   // both are "AC_DC.mp3" on the drive
    Track("AC_DC.mp3", QByteArray(20, 'b'));
    Track("gone.mp3");
    MakeFile(Root() + "stray.mp3", QByteArray(77, 'x'));
    Open({2});
    FlipWanted(s, lib + "Band/Song.mp3");
    FlipWanted(s, lib + "AC_DC.mp3");
    FlipWanted(s, lib + "gone.mp3");
    QFile::remove(lib + "gone.mp3");
    const QStringList adds = s.FilesToAdd.Strings();

    const TSyncPlan plan = BuildPlan(s);
    const QList<TPlannedOperation> expected = {
        {TPlanKind::Delete, QString(), Root() + "stray.mp3", 77, 0},
        {TPlanKind::Copy, lib + "AC_DC.mp3", Root() + "AC_DC.mp3", 20, 0},  // the ticked one of the two
        {TPlanKind::Copy, lib + "Band/Song.mp3", Root() + "Band -- Song.mp3", 1234, 1},
        {TPlanKind::Copy, lib + "gone.mp3", Root() + "gone.mp3", -1, 2},
    };
    EXPECT_EQ(plan.Operations, expected);
    EXPECT_EQ(plan.Count(TPlanKind::Copy), 3);
    EXPECT_EQ(plan.OfKind(TPlanKind::Delete), expected.mid(0, 1));
    EXPECT_EQ(s.FilesToAdd.Strings(), adds);
    EXPECT_TRUE(QFile::exists(Root() + "stray.mp3"));
    EXPECT_TRUE(StickTracks() == QStringList{"stray.mp3"});
}

TEST_P(SyncPlanValue, AWriteRecordsWhereEachCopyCameFrom)
{
    Track("Band/Song.mp3", QByteArray(1500, 's'));
    Track("Other.mp3", QByteArray(700, 'o'));
    Open({2});
    // Another program's section, and an older drive file's keys, stay as they are.
    {
        TMemIniFile ini(Root() + "rovatune.ini");
        ini.WriteString("Mine", "Key", "kept");
        ini.UpdateFile();
    }
    TickAll();
    ui.QuestionAnswers = {true, true};
    ASSERT_TRUE(TransferToDrive(s, ui));

    const auto recorded = [&](const QString &rel) {
        qint64 size = 0, modified = 0;
        EXPECT_TRUE(platform::FileSizeAndTime(lib + rel, size, modified));
        return TCopySource{rel, size, modified};
    };
    const QString song = TrackNameDigest("Band -- Song.mp3");
    const QString other = TrackNameDigest("Other.mp3");
    TMemIniFile ini(Root() + "rovatune.ini");
    EXPECT_EQ(ini.ReadSection("Copy sources").size(), 2);
    EXPECT_EQ(ini.ReadString("Mine", "Key", ""), "kept");
    EXPECT_EQ(s.CopySources.value(song), recorded("Band/Song.mp3"));
    EXPECT_EQ(s.CopySources.value(other), recorded("Other.mp3"));

    // Read back by the next opening of the stick.
    TAppState again;
    again.LibraryPath = lib;
    again.Drives = stick->Sources();
    TScriptedUI ui2;
    LoadDriveFrom(again, ui2, Root());
    EXPECT_EQ(again.CopySources, s.CopySources);

    // A copy deleted from the stick takes its record with it.
    FlipWanted(s, lib + "Other.mp3");
    ASSERT_TRUE(TransferToDrive(s, ui));
    EXPECT_EQ(s.CopySources.keys(), QStringList{song});
    EXPECT_EQ(TMemIniFile(Root() + "rovatune.ini").ReadSection("Copy sources"), QStringList{song});
}

TEST_P(SyncPlanValue, ADriveFileWithoutCopySourcesStillOpensAndWrites)
{
    Track("a.mp3");
    MakeFile(Root() + "a.mp3", "track a.mp3");
    MakeFile(Root() + "rovatune.ini", "[Serial]\nUUID=12345678-1234-1234-1234-123456789ABC\n[Library]\nIgnored tracks=\n");
    Open();
    EXPECT_TRUE(s.CopySources.isEmpty());
    EXPECT_TRUE(IsWanted(s, lib + "a.mp3"));
    ui.QuestionAnswers = {true};
    ASSERT_TRUE(TransferToDrive(s, ui));
    // A copy made before sources were kept has none; nothing is made up for it.
    TMemIniFile ini(Root() + "rovatune.ini");
    EXPECT_FALSE(ini.SectionExists("Copy sources"));
    EXPECT_EQ(ini.ReadString("Serial", "UUID", ""), "12345678-1234-1234-1234-123456789ABC");
}
