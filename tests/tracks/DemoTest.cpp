// The demo: a sample library and a stick that only the demo's own drive sources call USB.
#include "AppState.h"
#include "Demo.h"
#include "DriveConfig.h"
#include "FileCache.h"
#include "SyncModel.h"
#include "SyncUI.h"
#include "TracksTestSupport.h"
#include "USBDrives.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Records what the drive opening asks; any question is a fault in a prepared demo stick.
class TQuietUI : public ISyncUI
{
public:
    QStringList Asked;
    void QuickMessage(const QString &t, const QString &x) override { Asked.append(t + '|' + x); }
    bool QuickQuestion(const QString &t, const QString &) override { Asked.append(t); return false; }
    int QuickChoice(const QString &t, const QString &, const QStringList &) override { Asked.append(t); return 0; }
    void TaskShow() override {}
    void TaskClose() override {}
    void TaskSetTitle(const QString &) override {}
    void TaskSetText(const QString &) override {}
    void TaskSetProgress(int) override {}
    void TaskSetProgressText(const QString &) override {}
    bool TaskCanceled() override { return false; }
    void ProcessMessages() override {}
    bool AppWantsClose() override { return false; }
    void ShowNoDriveScreen() override {}
    void ShowDriveScreen(const QString &) override { DriveScreen = true; }
    void ShowLastDriveButton() override {}
    bool DriveScreen = false;
};

} // namespace

TEST(Demo, OpensASampleStickWithTaggedTracksAndAPlan)
{
    QTemporaryDir parent;
    ASSERT_TRUE(parent.isValid());
    EXPECT_TRUE(DemoRequested({"rovatune", "--demo"}));
    EXPECT_FALSE(DemoRequested({"rovatune"}));
    EXPECT_FALSE(DemoRequested({"--demo"}));  // the program's own name is not an argument

    const TDemo demo = MakeDemo(DemoSampleFolder(), parent.path());
    EXPECT_TRUE(demo.Folder.startsWith(QFileInfo(parent.path()).canonicalFilePath()));
    // Only the demo's sources call the folder a USB stick; the normal ones never do.
    EXPECT_TRUE(IsUSBDrive(demo.StickRoot, demo.Drives));
    EXPECT_FALSE(IsUSBDrive(demo.StickRoot, platform::DriveSources()));
    EXPECT_EQ(GetUSBDrives(demo.Drives), QStringList{demo.StickRoot});

    TAppState state;
    ApplyDemo(state, demo);
    TQuietUI ui;
    LoadDriveFrom(state, ui, demo.StickRoot);
    EXPECT_EQ(ui.Asked, QStringList());
    EXPECT_TRUE(ui.DriveScreen);
    EXPECT_EQ(state.LibraryFiles.Count(), 11);
    EXPECT_EQ(state.DriveFiles.Count(), 4);
    EXPECT_EQ(state.WantedFiles.Count(), 3);
    EXPECT_EQ(state.FilesToDelete.Strings(), QStringList{demo.StickRoot + "Old Mixtape -- Forgotten Song.mp3"});
    EXPECT_EQ(state.FilesToAdd.Count(), 0);

    // Every drive item shows its title and, where the track has one, its cover.
    TTrackInfoCache cache(state, [] {});
    QStringList paths;
    for (int i = 0; i < DriveItemCount(state); ++i)
        paths.append(DriveItemPath(state, i));
    const QStringList names = vtrtest::DrawUntilLoaded(cache, paths);
    EXPECT_EQ(names, (QStringList{"Harbour Morning - Mira Vale", "Neon Underpass - The Late Trains",
                                  "Old Mixtape -- Forgotten Song.mp3", "Mile Marker 42 - Dust & Chrome"}));
    for (int i : {0, 1, 3}) {
        QString name;
        QImage picture;
        cache.GetFileCache(paths[i], name, picture);
        EXPECT_FALSE(picture.isNull()) << names[i].toStdString();
    }
    QDir(demo.Folder).removeRecursively();
}
