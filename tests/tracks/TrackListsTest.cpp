// The two track lists of the main window on the demo's real tagged tracks: titles and covers after
// loading, the state markers, ticking by the check-box column (any button), double click and Space,
// the hand cursor, the copy-path button, and closing while loaders run.
#include "AppState.h"
#include "Demo.h"
#include "FileCache.h"
#include "AboutUI.h"
#include "MainUI.h"
#include "SettingsUI.h"
#include "VFX.AppManager.h"
#include "VFX.Slider.h"
#include "MainUITestSupport.h"
#include "SyncModel.h"
#include "MediaScan.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"

#include "VFX.Button.h"
#include "VFX.Checkbox.h"
#include "VFX.Colors.h"
#include "VFX.IconFont.h"
#include "VFX.IconSelect.h"
#include "VFX.Lists.h"
#include "VFX.TextBox.h"
#include "VFX.ThemeManager.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// What one item shows: its text, whether its picture slot holds a picture, and its marker (the
// plan's on the drive list, an update's on the library list).
struct TShown
{
    QString Text;
    bool Picture = false;
    bool Checked = false;
    bool Marker = false;
    QString MarkerGlyph;
    FXColor MarkerColor = 0;
};

class TrackLists : public ::testing::Test
{
protected:
    QTemporaryDir Dir;
    std::unique_ptr<TDemo> Demo;
    std::unique_ptr<TForm1> Form;

    QTemporaryDir Xdg;  // the application manager's folders (windows.ini, configurations.ini)

    void SetUp() override
    {
        qputenv("XDG_CONFIG_HOME", Xdg.path().toLocal8Bit());
        qputenv("VTR_DARK_MODE", "light");
        ThemeManager->UpdateThemeInformation();
        AppState() = TAppState();
        Demo = std::make_unique<TDemo>(MakeDemo(DemoSampleFolder(), Dir.path()));
        ApplyDemo(AppState(), *Demo);
    }
    void TearDown() override
    {
        Form.reset();
        EXPECT_TRUE(TTrackInfoCache::WaitForAllLoaders(20000));
        AppState() = TAppState();
    }

    void Open()
    {
        Form = std::make_unique<TForm1>(Demo->AppDataFolder, /*singleInstance=*/false);
        Form->resize(900, 700);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        Form->LoadDriveFrom(Demo->StickRoot);
        ASSERT_TRUE(Form->FXLayout7->isVisible());
    }

    FXLinearControlList *Library() const { return Form->FXLinearControlList2; }
    FXLinearControlList *Drive() const { return Form->FXLinearControlList1; }

    // Runs the list's before-draw for item i and reads the template.
    TShown Item(FXLinearControlList *list, int i)
    {
        QImage scratch(10, 10, QImage::Format_ARGB32);
        QPainter p(&scratch);
        list->OnBeforeDrawItem(list, i, list->GetItemDisplayRect(i), p);
        TShown s;
        if (list == Library()) {
            s.Text = Form->FXTextBox9->Text();
            s.Picture = Form->FXIconView4->Image()->IconType() == FXIconType::Image;
            s.Checked = Form->FXCheckBox1->Checked();
            s.Marker = !Form->FXIconView6->isHidden();
            s.MarkerGlyph = Form->FXIconView6->Image()->SelectSegoe();
            s.MarkerColor = Form->FXIconView6->DrawColors()->Accent();
        } else {
            s.Text = Form->FXTextBox8->Text();
            s.Picture = Form->FXIconView3->Image()->IconType() == FXIconType::Image;
            s.Marker = !Form->FXIconView5->isHidden();
            s.MarkerGlyph = Form->FXIconView5->Image()->SelectSegoe();
            s.MarkerColor = Form->FXIconView5->DrawColors()->Accent();
        }
        return s;
    }

    // Waits until the loaders labelled every track that has a title.
    void WaitLoaded()
    {
        ASSERT_TRUE(WaitUntil([&] {
            for (int i = 0; i < Library()->ItemCount(); ++i)
                Item(Library(), i);  // as the list's own draws do: starts the next loaders
            return Form->FileCache()->LoadersAlive() == 0 &&
                   Item(Library(), 0).Text == QStringLiteral("Harbour Morning - Mira Vale") &&
                   Item(Library(), 9).Text == QStringLiteral("Overpass Sunset - Dust & Chrome");
        }, 30000));
    }

    int LibraryIndex(const QString &relative) const { return AppState().LibraryFiles.IndexOf(Demo->LibraryPath + relative); }
};

TEST_F(TrackLists, TitlesAndCoversAfterLoading)
{
    Open();
    WaitLoaded();
    QStringList texts;
    QList<bool> pictures;
    for (int i = 0; i < Library()->ItemCount(); ++i) {
        const TShown s = Item(Library(), i);
        texts.append(s.Text);
        pictures.append(s.Picture);
    }
    EXPECT_EQ(texts, (QStringList{"Harbour Morning - Mira Vale", "Salt and Static - Mira Vale",
                                  "Lighthouse Radio - Mira Vale", "Untitled Jam - Garage Session",
                                  "Last Tram Home - The Late Trains", "Neon Underpass - The Late Trains",
                                  "Sodium Lamps - The Late Trains", "Cruise Control - Dust & Chrome",
                                  "Mile Marker 42 - Dust & Chrome", "Overpass Sunset - Dust & Chrome",
                                  "memo 2024-06-01.mp3"}));
    EXPECT_EQ(pictures, (QList<bool>{true, true, true, false, true, true, true, true, true, true, false}));
    // Drive items show their library copy's information; the stale one its own file name.
    QStringList drive;
    for (int i = 0; i < Drive()->ItemCount(); ++i)
        drive.append(Item(Drive(), i).Text);
    EXPECT_EQ(drive, (QStringList{"Harbour Morning - Mira Vale", "Neon Underpass - The Late Trains",
                                  "Old Mixtape -- Forgotten Song.mp3", "Mile Marker 42 - Dust & Chrome"}));

    // The drive screen for people to look at, in both looks, with one copy planned.
    const int cruise = LibraryIndex(QStringLiteral("Open Road/Cruise Control.mp3"));
    QTest::mouseMove(Library(), ItemPoint(Library(), cruise, 12));
    QTest::mouseClick(Library(), Qt::LeftButton, Qt::NoModifier, ItemPoint(Library(), cruise, 12));
    ASSERT_TRUE(WaitUntil([&] { return Drive()->ItemCount() == 5; }));
    for (const char *look : {"light", "dark"}) {
        qputenv("VTR_DARK_MODE", look);
        ThemeManager->UpdateThemeInformation();
        QApplication::processEvents();
        Form->repaint();
        EXPECT_FALSE(vtrtest::SaveScreenshot(Form.get(), QStringLiteral("drive-screen-%1").arg(look)).isEmpty());
    }
    qputenv("VTR_DARK_MODE", "light");
    ThemeManager->UpdateThemeInformation();
}

TEST_F(TrackLists, SettingsSwitchesOffNamesAndPictures)
{
    AppState().LoadArtworkMediaInfo = false;
    Open();
    WaitLoaded();
    EXPECT_EQ(Item(Library(), 0).Text, QStringLiteral("Harbour Morning - Mira Vale"));
    EXPECT_FALSE(Item(Library(), 0).Picture);
    Form.reset();

    AppState().LoadMediaInfo = false;
    Open();
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < Library()->ItemCount(); ++i)
            EXPECT_EQ(Item(Library(), i).Text, QFileInfo(AppState().LibraryFiles[i]).fileName());
        QTest::qWait(20);
    }
    EXPECT_EQ(Form->FileCache()->LoadersStarted(), 0);
}

TEST_F(TrackLists, MarkersPerState)
{
    Open();
    // Kept on the stick: no marker. No longer in the library: the deletion marker.
    const TShown kept = Item(Drive(), 0);
    EXPECT_FALSE(kept.Marker);
    const TShown stale = Item(Drive(), 2);
    EXPECT_TRUE(stale.Marker);
    EXPECT_EQ(stale.MarkerGlyph, IconGlyph(0xECC9));
    EXPECT_EQ(stale.MarkerColor, MakeColor(255, 69, 0));
    EXPECT_NE(MapIconCodePoint(0xECC9), 0u);

    // Ticking a track by its check box (right button) plans a copy: the add marker.
    const int cruise = LibraryIndex(QStringLiteral("Open Road/Cruise Control.mp3"));
    ASSERT_GE(cruise, 0);
    QTest::mouseMove(Library(), ItemPoint(Library(), cruise, 12));
    QTest::mouseClick(Library(), Qt::RightButton, Qt::NoModifier, ItemPoint(Library(), cruise, 12));
    ASSERT_TRUE(WaitUntil([&] { return Drive()->ItemCount() == 5; }));
    EXPECT_TRUE(Item(Library(), cruise).Checked);
    const TShown planned = Item(Drive(), 4);
    EXPECT_TRUE(planned.Marker);
    EXPECT_EQ(planned.MarkerGlyph, IconGlyph(0xECC8));
    EXPECT_EQ(planned.MarkerColor, MakeColor(50, 205, 50));
    EXPECT_NE(MapIconCodePoint(0xECC8), 0u);

    // Unticking a track on the stick marks its copy for deletion (never a planned copy).
    QTest::mouseMove(Library(), ItemPoint(Library(), 0, 12));
    QTest::mouseClick(Library(), Qt::MiddleButton, Qt::NoModifier, ItemPoint(Library(), 0, 12));
    ASSERT_TRUE(WaitUntil([&] { return Item(Drive(), 0).Marker; }));
    EXPECT_EQ(Item(Drive(), 0).MarkerGlyph, IconGlyph(0xECC9));

    // A second click on the planned track takes the copy back out.
    QTest::mouseMove(Library(), ItemPoint(Library(), cruise, 12));
    QTest::mouseClick(Library(), Qt::LeftButton, Qt::NoModifier, ItemPoint(Library(), cruise, 12));
    ASSERT_TRUE(WaitUntil([&] { return Drive()->ItemCount() == 4; }));
    EXPECT_FALSE(Item(Library(), cruise).Checked);
}

// A track on the stick re-tagged in the library: after "Reload listing" its copy is marked for an
// update in both lists (the sync glyph, blue, a lighter blue on the dark look), and both show the
// new title once it was read again.
TEST_F(TrackLists, RetaggedTrackIsMarkedForAnUpdateAndShowsItsNewTitle)
{
    Open();
    WaitLoaded();
    const TAppState &s = AppState();
    const QString onStick = DriveItemPath(s, 0);
    const int index = s.LibraryFiles.IndexOf(LocalFileToLibrary(s, onStick));
    ASSERT_GE(index, 0);
    const QString track = s.LibraryFiles[index];
    const QString before = Item(Library(), index).Text;
    EXPECT_FALSE(Item(Library(), index).Marker);
    EXPECT_FALSE(Item(Drive(), 0).Marker);

    ASSERT_TRUE(RetitleTrack(track, QStringLiteral("A Title Fixed At Last")));

    Click(Form->FXButton5);  // "Reload listing" of the library
    ASSERT_TRUE(WaitUntil([&] { return AppState().FilesToUpdate.Count() == 1; }));
    EXPECT_EQ(AppState().FilesToUpdate.Strings(), QStringList{onStick});
    const TShown drive = Item(Drive(), 0);
    EXPECT_TRUE(drive.Marker);
    EXPECT_EQ(drive.MarkerGlyph, IconGlyph(0xE895));
    EXPECT_EQ(drive.MarkerColor, MakeColor(0, 110, 220));
    const TShown library = Item(Library(), index);
    EXPECT_TRUE(library.Marker);
    EXPECT_EQ(library.MarkerGlyph, IconGlyph(0xE895));
    EXPECT_EQ(library.MarkerColor, MakeColor(0, 110, 220));
    EXPECT_FALSE(Item(Library(), index == 0 ? 1 : 0).Marker);

    const QString after = QStringLiteral("A Title Fixed At Last");
    ASSERT_TRUE(WaitUntil([&] { return Item(Library(), index).Text.startsWith(after); }, 30000)) << before.toStdString();
    EXPECT_TRUE(Item(Drive(), 0).Text.startsWith(after));

    // A copy planned too, so the three markers stand side by side in the pictures.
    const int cruise = LibraryIndex(QStringLiteral("Open Road/Cruise Control.mp3"));
    QTest::mouseMove(Library(), ItemPoint(Library(), cruise, 12));
    QTest::mouseClick(Library(), Qt::LeftButton, Qt::NoModifier, ItemPoint(Library(), cruise, 12));
    ASSERT_TRUE(WaitUntil([&] { return Drive()->ItemCount() == 5; }));
    for (const char *look : {"light", "dark"}) {
        qputenv("VTR_DARK_MODE", look);
        ThemeManager->UpdateThemeInformation();
        const FXColor expected = QByteArray(look) == "dark" ? MakeColor(77, 166, 255) : MakeColor(0, 110, 220);
        EXPECT_EQ(Item(Drive(), 0).MarkerColor, expected);
        EXPECT_EQ(Item(Library(), index).MarkerColor, expected);
        QApplication::processEvents();
        Form->repaint();
        EXPECT_FALSE(vtrtest::SaveScreenshot(Form.get(), QStringLiteral("drive-screen-update-%1").arg(look)).isEmpty());
    }
    qputenv("VTR_DARK_MODE", "light");
    ThemeManager->UpdateThemeInformation();
}

TEST_F(TrackLists, DoubleClickSpaceCursorAndCopyPath)
{
    AppState().DisplayCopyPath = true;
    Open();
    const int salt = LibraryIndex(QStringLiteral("Coastal Lights/02 Salt and Static.mp3"));
    // Double click on the text ticks, again unticks.
    DoubleClick(Library(), ItemPoint(Library(), salt, 150));
    EXPECT_TRUE(IsWanted(AppState(), AppState().LibraryFiles[salt]));
    DoubleClick(Library(), ItemPoint(Library(), salt, 150));
    EXPECT_FALSE(IsWanted(AppState(), AppState().LibraryFiles[salt]));

    // Nothing selected: Space changes nothing, and the copy-path button is off.
    Library()->ClearSelection();
    Library()->OnItemSelect(Library());
    EXPECT_FALSE(Form->FXButton14->isEnabled());
    const int wanted = AppState().WantedFiles.Count();
    Library()->setFocus();
    QTest::keyClick(Library(), Qt::Key_Space);
    EXPECT_EQ(AppState().WantedFiles.Count(), wanted);

    // First of three ticked (01 is on the stick): Space unticks all three.
    Click(Library(), ItemPoint(Library(), 0, 150));
    QTest::mouseClick(Library(), Qt::LeftButton, Qt::ShiftModifier, ItemPoint(Library(), 2, 150));
    ASSERT_EQ(Library()->GetSelectedItems(), (QList<int>{0, 1, 2}));
    EXPECT_TRUE(Form->FXButton14->isEnabled());
    QTest::keyClick(Library(), Qt::Key_Space);
    for (int i : {0, 1, 2})
        EXPECT_FALSE(IsWanted(AppState(), AppState().LibraryFiles[i])) << i;
    // Now the first is unticked: Space ticks all three.
    QTest::mouseClick(Library(), Qt::LeftButton, Qt::NoModifier, ItemPoint(Library(), 1, 150));
    QTest::keyClick(Library(), Qt::Key_Space);  // 1 alone: ticked
    QTest::mouseClick(Library(), Qt::LeftButton, Qt::NoModifier, ItemPoint(Library(), 0, 150));
    QTest::mouseClick(Library(), Qt::LeftButton, Qt::ShiftModifier, ItemPoint(Library(), 2, 150));
    QTest::keyClick(Library(), Qt::Key_Space);
    for (int i : {0, 1, 2})
        EXPECT_TRUE(IsWanted(AppState(), AppState().LibraryFiles[i])) << i;

    // The hand over the check-box column of an item, the arrow elsewhere.
    QTest::mouseMove(Library(), ItemPoint(Library(), 3, 12));
    QApplication::processEvents();
    EXPECT_EQ(Library()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(Library(), ItemPoint(Library(), 3, 150));
    QApplication::processEvents();
    EXPECT_EQ(Library()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(TrackLists, SettingsFromTheHeaderActOnTheWindow)
{
    Open();
    EXPECT_FALSE(Form->FXButton14->isVisible());
    const int before = Form->FXAppManager1->UpdateCheckInterval();
    TModalScript script;
    script.Then([](QWidget *d) {
        auto *settings = qobject_cast<TSettingsForm *>(d);
        ASSERT_NE(settings, nullptr);
        Click(settings->FXCheckBox3);  // Display "copy path"
        FXSlider *s = settings->FXSlider1;
        QTest::mousePress(s, Qt::LeftButton, Qt::NoModifier, QPoint(1, s->height() / 2));
        QTest::mouseRelease(s, Qt::LeftButton, Qt::NoModifier, QPoint(1, s->height() / 2));
        Click(settings->FXButton1);  // Done
    });
    Click(Form->FXButton9);
    ASSERT_TRUE(WaitUntil([&] { return script.Pending() == 0 && !QApplication::activeModalWidget(); }));
    EXPECT_TRUE(AppState().DisplayCopyPath);
    EXPECT_TRUE(Form->FXButton14->isVisible());
    EXPECT_EQ(Form->FXAppManager1->UpdateCheckInterval(), -1);
    EXPECT_NE(before, -1);

    // About shows the manager's version without the build number; Close changes nothing.
    script.Then([](QWidget *d) {
        auto *about = qobject_cast<TAboutForm *>(d);
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(about->FXValueTextBox1->Text(), QStringLiteral("Version 1.1.0"));
        Click(about->FXButton1);
    });
    Click(Form->FXButton2);
    ASSERT_TRUE(WaitUntil([&] { return script.Pending() == 0 && !QApplication::activeModalWidget(); }));
}

TEST_F(TrackLists, ClosingWhileLoadersRunNeitherHangsNorCrashes)
{
    Open();
    // Draw the page so loaders start, then close and destroy the window at once.
    for (int i = 0; i < Library()->ItemCount(); ++i)
        Item(Library(), i);
    EXPECT_GT(Form->FileCache()->LoadersStarted(), 0);
    Form->close();
    Form.reset();
    EXPECT_TRUE(TTrackInfoCache::WaitForAllLoaders(20000));
    QApplication::processEvents();
}

} // namespace
