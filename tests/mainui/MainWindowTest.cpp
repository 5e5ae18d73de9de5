// The main window end to end: a user's run from an empty start to a written stick, the lists'
// ticking by mouse and keys, filters, the task window, cancel, a full stick, closing mid-work.
#include "MainUITestSupport.h"

#include "AppDialogs.h"
#include "AppState.h"
#include "MainUI.h"
#include "SelectUSBUI.h"
#include "VFX.Button.h"
#include "VFX.Checkbox.h"
#include "VFX.Edit.h"
#include "VFX.FormTemplates.h"
#include "VFX.Lists.h"
#include "VFX.PopupMenu.h"
#include "VFX.TextBox.h"
#include "VFX.ThemeManager.h"
#include "support/Screenshot.h"

#include "Platform.IniFile.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class MainWindowTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    std::unique_ptr<TStick> stick;
    std::unique_ptr<TForm1> form;
    QString lib, config, xdgHome;

    void SetUp() override
    {
        TSelectUSBForm::EnumerationDelayMs = 0;
        lib = dir.path() + "/library/";
        // The program's own folders (settings.ini, windows.ini): the application manager fixes
        // them once per process, so one folder serves every test and is emptied for each.
        static QTemporaryDir xdg;
        qputenv("XDG_CONFIG_HOME", xdg.path().toLocal8Bit());
        xdgHome = xdg.path() + "/";
        for (const QString &f : {xdgHome + "Vantor Software", xdgHome + "Packages"})
            QDir(f).removeRecursively();
        config = xdgHome + "Vantor Software/Rovatune/";
        QDir().mkpath(lib);
        QDir().mkpath(config);
        UseStick(40 * 1024, 32);
    }
    void TearDown() override
    {
        form.reset();
        AppState() = TAppState();
    }

    // A FAT image stick (a folder where FUSE is refused); false when neither can be made.
    bool UseStick(int sizeKiB, int fatBits, bool fatOnly = false)
    {
        form.reset();
        stick.reset();
        QFile::remove(dir.path() + "/fat.img");
        stick = std::make_unique<TStick>(dir.path(), TStickKind::Fat, sizeKiB, fatBits);
        if (!stick->Ready() && !fatOnly)
            stick = std::make_unique<TStick>(dir.path(), TStickKind::Folder);
        return stick->Ready();
    }
    QString Root() const { return stick->Root(); }

    void Track(const QString &rel, int bytes = 40000)
    {
        QByteArray data(bytes, '\0');
        for (int i = 0; i < bytes; ++i)
            data[i] = char((i * 31 + rel.size()) & 0xff);
        MakeFile(lib + rel, data);
    }
    void Tracks(int n, int bytes = 40000)
    {
        for (int i = 1; i <= n; ++i)
            Track(QString("Album %1/%2 - Song.mp3").arg(i % 3).arg(i, 2, 10, QChar('0')), bytes);
    }
    void WriteSettings()
    {
        vtrtest::WriteFile(config + "settings.ini", ("[Database]\nLibrary path=" + lib + "\n").toUtf8());
    }

    // A new window as the program starts it.
    void Start()
    {
        AppState() = TAppState();
        AppState().Drives = stick->Sources();
        form = std::make_unique<TForm1>(QString(), /*singleInstance=*/false);
        ASSERT_EQ(form->AppDataFolder(), config);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    // The script's next step: the picker lists the stick, and it is clicked and selected.
    static void PickStick(TModalScript &script)
    {
        script.Then([](QWidget *d) {
            auto *picker = qobject_cast<TSelectUSBForm *>(d);
            ASSERT_NE(picker, nullptr);
            ASSERT_TRUE(WaitUntil([&] { return picker->FXLinearControlList1->ItemCount() == 1; }));
            Click(picker->FXLinearControlList1, ItemPoint(picker->FXLinearControlList1, 0, 100));
            ClickButton(picker, "Select");
        });
    }
    // Picks the stick in the picker; choice answers the unconfigured-drive question when given.
    void OpenStick(TModalScript &script, const QString &choice = QString())
    {
        PickStick(script);
        if (!choice.isEmpty())
            script.Answer(choice);
        Click(form->FXButton1);
        ASSERT_TRUE(WaitUntil([&] { return script.Pending() == 0 && !form->Busy(); }));
        ASSERT_TRUE(form->FXLayout7->isVisible());
    }

    FXLinearControlList *Library() const { return form->FXLinearControlList2; }
    FXLinearControlList *Drive() const { return form->FXLinearControlList1; }
    QString LibraryItem(int i) const { return AppState().LibraryFiles[i]; }
    bool Wanted(int i) const { return AppState().WantedFiles.Contains(LibraryItem(i)); }
    // Press on the item's check box.
    void ClickCheckBox(int i)
    {
        if (!Library()->GetInBounds(i))
            Library()->SetItemIndex(i);  // scrolls it into view
        Click(Library(), ItemPoint(Library(), i, 15));
        QApplication::processEvents();
    }
    // Ticks the first count library tracks by their check boxes.
    void ClickCheckBoxes(int count)
    {
        for (int i = 0; i < count; ++i)
            ClickCheckBox(i);
    }
    // From no window to the drive screen of the stick, which gets its config file.
    void StartOnNewStick(TModalScript &script)
    {
        WriteSettings();
        Start();
        OpenStick(script, "Keep data and write config");
    }
    QStringList StickTracks() const
    {
        QStringList out;
        for (const QString &f : FilesIn(Root()))
            if (f.compare("rovatune.ini", Qt::CaseInsensitive) != 0)
                out << f;
        return out;
    }
    // Nothing half-written: no temporary names, no staging folder, each track as long as its source.
    void ExpectNoPartialTrack()
    {
        for (const QString &f : QDir(Root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            EXPECT_FALSE(f.endsWith(".tmp")) << f.toStdString();
            EXPECT_NE(f, ".rovatune-copying");
        }
        for (const QString &f : StickTracks()) {
            const QString source = lib + QString(f).replace(" -- ", "/");
            EXPECT_EQ(QFileInfo(Root() + f).size(), QFileInfo(source).size()) << f.toStdString();
        }
    }
    // Writes to disk, answering the question with Yes; during runs at every event pass while
    // the task window is up.
    void WriteToDisk(TModalScript &script, const std::function<void()> &during = {})
    {
        script.Answer("Yes");
        QTimer spy;
        bool sawTask = false;
        spy.setInterval(0);
        QObject::connect(&spy, &QTimer::timeout, [&] {
            if (form && form->TaskWindow() && form->TaskWindow()->isVisible()) {
                sawTask = true;
                if (during)
                    during();
            }
        });
        spy.start();
        Click(form->FXButton8);
        ASSERT_TRUE(WaitUntil([&] { return script.Pending() == 0 && !form->Busy(); }, 60000));
        spy.stop();
        EXPECT_TRUE(sawTask);
        EXPECT_EQ(form->TaskWindow(), nullptr);
    }
};

// A new user: no settings, picks the stick, prepares it, chooses the library, ticks tracks with
// the check box, a double click and Space, writes them, closes and comes back.
TEST_F(MainWindowTest, FirstRunToWrittenStickAndBack)
{
    Tracks(5);
    Start();
    EXPECT_TRUE(form->FXLayout5->isVisible());
    EXPECT_FALSE(form->FXLayout7->isVisible());
    EXPECT_FALSE(form->FXButton3->isVisible());

    TModalScript script;
    OpenStick(script, "Keep data and write config");
    EXPECT_EQ(script.Titles, QStringList({"Select a USB device", "Unconfigured USB drive"}));
    EXPECT_TRUE(QFile::exists(Root() + "rovatune.ini"));
    EXPECT_EQ(Library()->ItemCount(), 0);
    EXPECT_FALSE(form->FXButton3->isHidden());

    form->PickFolder = [&] { return lib; };
    Click(form->FXButton7);
    ASSERT_TRUE(WaitUntil([&] { return !form->Busy(); }));
    ASSERT_EQ(Library()->ItemCount(), 5);
    EXPECT_EQ(form->FXValueTextBox5->Text(), "Local library (5)");

    // Check box: on, off, on again; the drive list follows with a planned copy.
    ClickCheckBox(0);
    EXPECT_TRUE(Wanted(0));
    EXPECT_EQ(Drive()->ItemCount(), 1);
    EXPECT_EQ(AppState().FilesToAdd.Count(), 1);
    ClickCheckBox(0);
    EXPECT_FALSE(Wanted(0));
    EXPECT_EQ(Drive()->ItemCount(), 0);
    ClickCheckBox(0);
    EXPECT_TRUE(Wanted(0));

    // Double click on the text.
    DoubleClick(Library(), ItemPoint(Library(), 1, 150));
    EXPECT_TRUE(Wanted(1));

    // Space on a selection whose first item is unticked ticks all of it.
    Click(Library(), ItemPoint(Library(), 2, 150));
    QTest::mouseClick(Library(), Qt::LeftButton, Qt::ControlModifier, ItemPoint(Library(), 3, 150));
    ASSERT_EQ(Library()->GetSelectedItems(), QList<int>({2, 3}));
    QTest::keyClick(Library(), Qt::Key_Space);
    EXPECT_TRUE(Wanted(2));
    EXPECT_TRUE(Wanted(3));
    EXPECT_FALSE(Wanted(4));
    EXPECT_EQ(AppState().FilesToAdd.Count(), 4);
    EXPECT_EQ(form->FXValueTextBox6->Text(), "USB Drive (4)");

    WriteToDisk(script);
    EXPECT_EQ(StickTracks().size(), 4);
    EXPECT_EQ(AppState().FilesToAdd.Count(), 0);
    EXPECT_EQ(AppState().DriveFiles.Count(), 4);
    ExpectNoPartialTrack();

    form->close();
    EXPECT_FALSE(form->isVisible());
    TMemIniFile settings(config + "settings.ini");
    EXPECT_EQ(settings.ReadString("Status", "Last loaded drive", ""), Root());
    EXPECT_EQ(settings.ReadString("Database", "Library path", ""), lib);
    EXPECT_TRUE(QFile::exists(xdgHome + "Packages/rovatune/windows.ini"));

    // Back again: the last drive opens with the tracks on it ticked.
    form.reset();
    Start();
    EXPECT_TRUE(form->FXButton3->isVisible());
    Click(form->FXButton3);
    ASSERT_TRUE(WaitUntil([&] { return !form->Busy() && form->FXLayout7->isVisible(); }));
    EXPECT_EQ(AppState().WantedFiles.Count(), 4);
    EXPECT_EQ(Drive()->ItemCount(), 4);
}

// Unticking three of the four tracks on the stick: the question says so with the numbers and
// Enter answers No (the default button), so nothing is deleted; Yes deletes them.
TEST_F(MainWindowTest, BigDeletionQuestionSaysTheNumbersAndDefaultsToNo)
{
    Tracks(4, 2000);
    TModalScript script;
    StartOnNewStick(script);
    ClickCheckBoxes(4);
    WriteToDisk(script);
    ASSERT_EQ(StickTracks().size(), 4);
    for (int i = 0; i < 3; ++i)
        ClickCheckBox(i);
    ASSERT_EQ(AppState().FilesToDelete.Count(), 3);

    QString text;
    script.Then([&](QWidget *dialog) {
        auto *box = dialog->findChild<FXTextBox *>(QStringLiteral("DialogText"));
        text = box ? box->Text() : QString();
        FXButton *no = FindButton(dialog, "No");
        EXPECT_TRUE(no && no->Default);
        const QByteArray look = qgetenv("VTR_DARK_MODE");
        EXPECT_FALSE(vtrtest::SaveScreenshot(dialog, "rovatune-big-deletion-" + QString::fromLatin1(look.isEmpty() ? "auto" : look)).isEmpty());
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog, Qt::Key_Return);
    });
    Click(form->FXButton8);
    ASSERT_TRUE(WaitUntil([&] { return script.Pending() == 0 && !form->Busy(); }, 20000));
    EXPECT_EQ(script.Titles.last(), "Start writing to disk?");
    EXPECT_TRUE(text.startsWith("This will delete 3 of 4 tracks on the USB drive.")) << text.toStdString();
    EXPECT_EQ(StickTracks().size(), 4);
    EXPECT_EQ(form->TaskWindow(), nullptr);

    WriteToDisk(script);
    EXPECT_EQ(StickTracks().size(), 1);
}

// The unconfigured-drive question starts on "Keep data and write config": the first Tab does not
// reach "Format drive", and Enter keeps the data.
TEST_F(MainWindowTest, UnconfiguredDriveQuestionStartsOnTheSafeChoice)
{
    MakeFile(Root() + "precious.txt", "keep me");
    TModalScript script;
    WriteSettings();
    Start();
    PickStick(script);
    QString first, afterTab;
    script.Then([&](QWidget *dialog) {
        const auto focused = [] {
            auto *b = qobject_cast<FXButton *>(QApplication::focusWidget());
            return b ? b->Text() : QString();
        };
        first = focused();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        afterTab = focused();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog, Qt::Key_Return);
    });
    Click(form->FXButton1);
    ASSERT_TRUE(WaitUntil([&] { return script.Pending() == 0 && !form->Busy(); }, 20000));
    EXPECT_EQ(script.Titles.last(), "Unconfigured USB drive");
    EXPECT_EQ(first, "Keep data and write config");
    EXPECT_NE(afterTab, "Format drive");
    EXPECT_EQ(vtrtest::ReadFile(Root() + "precious.txt"), "keep me");
    EXPECT_TRUE(QFile::exists(Root() + "rovatune.ini"));
    EXPECT_TRUE(form->FXLayout7->isVisible());
}

// "Format drive" asks once more, and Enter there keeps the data: No is the default.
TEST_F(MainWindowTest, FormatConfirmationDefaultsToKeepingTheData)
{
    MakeFile(Root() + "precious.txt", "keep me");
    TModalScript script;
    WriteSettings();
    Start();
    PickStick(script);
    script.Answer("Format drive");
    bool noIsDefault = false;
    script.Then([&](QWidget *dialog) {
        FXButton *no = FindButton(dialog, "No");
        noIsDefault = no && no->Default;
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog, Qt::Key_Return);
    });
    Click(form->FXButton1);
    ASSERT_TRUE(WaitUntil([&] { return script.Pending() == 0 && !form->Busy(); }, 20000));
    EXPECT_EQ(script.Titles.last(), "Confirmation");
    EXPECT_TRUE(noIsDefault);
    EXPECT_EQ(vtrtest::ReadFile(Root() + "precious.txt"), "keep me");
    EXPECT_FALSE(QFile::exists(Root() + "rovatune.ini"));
}

// The keyboard focus stays where the user works: a scan or the task window disables the focused
// control and a screen switch hides it, and the focus must not fall on the header's About button
// (where the next Space would open the dialog).
TEST_F(MainWindowTest, FocusComesBackAfterWorkAndMovesWithTheScreen)
{
    Tracks(3);
    TModalScript script;
    StartOnNewStick(script);
    EXPECT_EQ(form->focusWidget(), Library()) << (form->focusWidget() ? form->focusWidget()->metaObject()->className() : "none");

    // Reload by keyboard: the scan disables the button, then it has the focus back, line shown.
    form->FXButton5->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(form->FXButton5->FocusLineVisible());
    QTest::keyClick(form->FXButton5, Qt::Key_Space);
    ASSERT_TRUE(WaitUntil([&] { return !form->Busy() && form->FXButton5->isEnabled(); }));
    EXPECT_EQ(form->focusWidget(), form->FXButton5);
    EXPECT_TRUE(form->FXButton5->FocusLineVisible());

    // "Write to disk": the task window covers everything, then the button has the focus again.
    ClickCheckBox(0);
    form->FXButton8->setFocus(Qt::OtherFocusReason);
    WriteToDisk(script);
    EXPECT_EQ(form->focusWidget(), form->FXButton8) << (form->focusWidget() ? form->focusWidget()->metaObject()->className() : "none");
    EXPECT_FALSE(form->FXButton8->FocusLineVisible());

    // Tab reads the drive screen as it stands: the top bar, then each pane's buttons left to
    // right, its search box and button and its list; the footer's copy button comes last.
    AppState().DisplayCopyPath = true;
    form->UpdateUISettings();
    form->FXButton2->setFocus(Qt::TabFocusReason);
    QList<QWidget *> tabbed;
    for (int i = 0; i < 15; ++i) {
        QTest::keyClick(form->focusWidget(), Qt::Key_Tab);
        tabbed << form->focusWidget();
    }
    EXPECT_EQ(tabbed, QList<QWidget *>({form->FXButton4, form->FXButton8, form->FXButton12, form->FXButton7,
                                        form->FXButton5, form->FXEdit1, form->FXButton10, Library(), form->FXButton13,
                                        form->FXButton6, form->FXButton15, form->FXEdit2, form->FXButton11, Drive(), form->FXButton14}));

    // Closing the drive: the no-drive screen's first button.
    Click(form->FXButton4);
    ASSERT_TRUE(form->FXLayout5->isVisible());
    EXPECT_EQ(form->focusWidget(), form->FXButton1);

    // Tab takes the header's buttons as they stand, left to right, then the screen's.
    form->FXButton9->setFocus(Qt::TabFocusReason);
    QList<QWidget *> order;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(form->focusWidget(), Qt::Key_Tab);
        order << form->focusWidget();
    }
    EXPECT_EQ(order, QList<QWidget *>({form->FXButton2, form->FXButton1, form->FXButton3}));
}

// A search starts its result at the top, finds letters without their accents, shows on the pane's
// count that it hides tracks, and says when nothing matches.
TEST_F(MainWindowTest, SearchResultsStartAtTheTopAndIgnoreAccents)
{
    Tracks(40, 2000);
    Track("Zz/Ångström - Live.mp3", 2000);
    TModalScript script;
    StartOnNewStick(script);
    ASSERT_EQ(Library()->ItemCount(), 41);
    Library()->SetItemIndex(40);  // scrolled to the end
    ASSERT_GT(Library()->ScrollPositionY(), 0);

    form->FXEdit1->setFocus();
    QTest::keyClicks(form->FXEdit1, "angstrom");
    QTest::keyClick(form->FXEdit1, Qt::Key_Return);
    EXPECT_TRUE(Library()->ItemVisible(40));
    EXPECT_FALSE(Library()->ItemVisible(0));
    EXPECT_EQ(Library()->ScrollPositionY(), 0);
    EXPECT_EQ(form->FXValueTextBox5->Text(), "Local library (1 of 41)");

    form->FXEdit1->SetText("no such track at all");
    QTest::keyClick(form->FXEdit1, Qt::Key_Return);
    EXPECT_FALSE(Library()->ItemVisible(40));
    EXPECT_EQ(form->FXValueTextBox5->Text(), "Local library (0 of 41)");
    EXPECT_EQ(Library()->NoVisibleItemsOutputText(), "No matching tracks");
    const QByteArray look = qgetenv("VTR_DARK_MODE");
    EXPECT_FALSE(vtrtest::SaveScreenshot(form.get(), "rovatune-no-matches-" + QString::fromLatin1(look.isEmpty() ? "auto" : look)).isEmpty());

    form->FXEdit1->SetText(QString());
    QTest::keyClick(form->FXEdit1, Qt::Key_Return);
    EXPECT_EQ(form->FXValueTextBox5->Text(), "Local library (41)");
}

// A title cut short in a list shows whole in the hint of the row under the pointer; a title that
// fits has none.
TEST_F(MainWindowTest, LongTitlesShowWholeInTheHint)
{
    const QString longName = "A very long album name that goes on and on/01 - And a track title longer still than that";
    Track(longName + ".mp3", 2000);
    Track("Short/02 - Hi.mp3", 2000);
    TModalScript script;
    StartOnNewStick(script);
    ASSERT_EQ(Library()->ItemCount(), 2);
    // The dialogs' smoke fades out before the pointer reaches the list.
    ASSERT_TRUE(WaitUntil([&] { return !form->SmokeWindow()->isVisible(); }));
    QTest::mouseMove(Library(), ItemPoint(Library(), 0, 120));
    ASSERT_TRUE(WaitUntil([&] { return Library()->ItemIndexHover() == 0; }));
    EXPECT_TRUE(Library()->Hint().contains("And a track title longer still than that")) << Library()->Hint().toStdString();
    QTest::mouseMove(Library(), ItemPoint(Library(), 1, 120));
    ASSERT_TRUE(WaitUntil([&] { return Library()->ItemIndexHover() == 1; }));
    EXPECT_EQ(Library()->Hint(), "");
}

// Search by Enter in the box, and the filter menu of each pane.
TEST_F(MainWindowTest, SearchAndFilterMenu)
{
    Track("Rock/Thunder Road.mp3");
    Track("Rock/Highway Star.mp3");
    Track("Jazz/Blue Train.mp3");
    TModalScript script;
    StartOnNewStick(script);
    ASSERT_EQ(Library()->ItemCount(), 3);  // Jazz/Blue Train, Rock/Highway Star, Rock/Thunder Road

    form->FXEdit1->setFocus();
    QTest::keyClicks(form->FXEdit1, "thunder");
    EXPECT_TRUE(Library()->ItemVisible(0));  // typing alone does not filter
    QTest::keyClick(form->FXEdit1, Qt::Key_Return);
    EXPECT_FALSE(Library()->ItemVisible(0));
    EXPECT_FALSE(Library()->ItemVisible(1));
    EXPECT_TRUE(Library()->ItemVisible(2));
    form->FXEdit1->SetText(QString());
    Click(form->FXButton10);
    EXPECT_TRUE(Library()->ItemVisible(0));

    ClickCheckBox(0);
    // Library filter "Added": only the ticked track stays.
    Click(form->FXButton12);
    FXPopupMenu *menu = form->FXPopupMenu1;
    ASSERT_TRUE(WaitUntil([&] { return menu->IsOpen(); }));
    EXPECT_TRUE(menu->Items()->Item(0)->Checked);
    QTest::qWait(300);  // the opening animation
    const QPoint added = menu->MenuWindow()->mapFromGlobal(menu->ItemScreenRect(1).center());
    QTest::mouseMove(menu->MenuWindow(), added);
    QTest::mouseClick(menu->MenuWindow(), Qt::LeftButton, Qt::NoModifier, added);
    ASSERT_TRUE(WaitUntil([&] { return !menu->IsOpen(); }));
    EXPECT_EQ(AppState().FilterKindLibrary, 1);
    EXPECT_TRUE(Library()->ItemVisible(0));
    EXPECT_FALSE(Library()->ItemVisible(1));
    EXPECT_FALSE(Library()->ItemVisible(2));

    // The drive pane's menu shows its own kind, "All".
    Click(form->FXButton13);
    ASSERT_TRUE(WaitUntil([&] { return menu->IsOpen(); }));
    EXPECT_TRUE(menu->Items()->Item(0)->Checked);
    EXPECT_FALSE(menu->Items()->Item(1)->Checked);
    menu->CloseMenu();
    EXPECT_EQ(AppState().FilterKindDrive, 0);
}

// A stick another program wrote out of order: the drive screen says so, and "Sort the stick" in
// the USB Drive pane's menu puts it in order with the task window.
TEST_F(MainWindowTest, SortTheStickFromThePaneMenu)
{
    QStringList names;
    for (int i = 1; i <= 8; ++i)
        names << QString("Album -- %1 - Song.mp3").arg(i, 2, 10, QChar('0'));
    for (int i = names.size() - 1; i >= 0; --i)
        MakeFile(Root() + names[i], "track");
    TModalScript script;
    StartOnNewStick(script);
    if (stick->Kind() == TStickKind::Folder) {
        EXPECT_EQ(form->FXTextBox10->Text(), "Played by name");
        GTEST_SKIP() << "FUSE is refused here: a folder stick has no play order to sort";
    }
    EXPECT_EQ(form->FXTextBox10->Text(), "Not in play order");

    Click(form->FXButton15);
    FXPopupMenu *menu = form->FXPopupMenu2;
    ASSERT_TRUE(WaitUntil([&] { return menu->IsOpen(); }));
    EXPECT_EQ(menu->Items()->Item(0)->Text(), "Sort the stick");
    QTest::qWait(300);  // the opening animation
    const QPoint sort = menu->MenuWindow()->mapFromGlobal(menu->ItemScreenRect(0).center());
    QTest::mouseMove(menu->MenuWindow(), sort);
    QTest::mouseClick(menu->MenuWindow(), Qt::LeftButton, Qt::NoModifier, sort);
    ASSERT_TRUE(WaitUntil([&] { return !menu->IsOpen() && !form->Busy() && !form->TaskWindow(); }, 30000));
    EXPECT_EQ(script.Pending(), 0);

    EXPECT_EQ(form->FXTextBox10->Text(), "Plays in list order");
    QStringList order;
    for (const QString &f : QDir(Root()).entryList(QDir::Files, QDir::Unsorted))
        if (f.endsWith(".mp3"))
            order << f;
    EXPECT_EQ(order, names);
}

// The USB Drive pane's menu of actions holds "Verify stick" and "Check this stick"; chosen with the
// mouse, each runs in the task window and tells its result.
TEST_F(MainWindowTest, DrivePaneMenuVerifiesAndChecksTheStick)
{
    Tracks(3);
    TModalScript script;
    StartOnNewStick(script);
    ClickCheckBoxes(3);
    WriteToDisk(script);
    ASSERT_EQ(StickTracks().size(), 3);
    FXPopupMenu *menu = form->FXPopupMenu2;
    const auto itemIndex = [&](const QString &text) {
        for (int i = 0; i < menu->Items()->Count(); ++i)
            if (menu->Items()->Item(i)->Text() == text)
                return i;
        return -1;
    };
    const int verify = itemIndex("Verify stick");
    const int check = itemIndex("Check this stick");
    ASSERT_GE(verify, 0);
    ASSERT_GE(check, 0);

    for (const int item : {verify, check}) {
        Click(form->FXButton15);
        ASSERT_TRUE(WaitUntil([&] { return menu->IsOpen(); }));
        EXPECT_TRUE(menu->Items()->Item(item)->Visible);
        EXPECT_TRUE(menu->Items()->Item(item)->Enabled);
        QTest::qWait(300);  // the opening animation
        bool sawTask = false;
        QTimer spy;
        spy.setInterval(0);
        const QString shot = item == verify ? "rovatune-verify-stick" : "rovatune-check-stick";
        bool shotTaken = false;
        QObject::connect(&spy, &QTimer::timeout, [&] {
            if (!(form->TaskWindow() && form->TaskWindow()->isVisible()))
                return;
            sawTask = true;
            // For a person to look at: the task window once it shows where it is.
            const QString text = form->TaskWindow()->ProgressText();
            if (!shotTaken && (text.contains("MB/s") || text.startsWith("Checking file"))) {
                shotTaken = true;
                QTest::qWait(200);  // the progress text animates in
                vtrtest::SaveScreenshot(form.get(), shot + "-task");
            }
        });
        spy.start();
        script.Then([&](QWidget *d) {
            vtrtest::SaveScreenshot(d, shot + "-result");
            ClickButton(d, "OK");
        });
        const QPoint at = menu->MenuWindow()->mapFromGlobal(menu->ItemScreenRect(item).center());
        QTest::mouseMove(menu->MenuWindow(), at);
        QTest::mouseClick(menu->MenuWindow(), Qt::LeftButton, Qt::NoModifier, at);
        ASSERT_TRUE(WaitUntil([&] { return script.Pending() == 0 && !form->Busy(); }, 120000));
        spy.stop();
        EXPECT_TRUE(sawTask);
        EXPECT_EQ(script.Titles.last(), item == verify ? "Verify stick" : "Check this stick");
    }
    EXPECT_EQ(StickTracks().size(), 3);
    EXPECT_FALSE(QFileInfo::exists(Root() + ".rovatune-check"));
}

// While the task window covers the window, keys and clicks on the lists change nothing: the plan
// the transfer walks stays as it was.
TEST_F(MainWindowTest, NothingBehindTheTaskWindowTakesInput)
{
    Tracks(12, 120000);
    TModalScript script;
    StartOnNewStick(script);
    ClickCheckBoxes(6);
    // A selection for Space to act on: items 0 and 1 (ticked) and 6 (not).
    Library()->SetItemSelected(0, true);
    Library()->SetItemSelected(1, true);
    const QStringList wanted = AppState().WantedFiles.Strings();
    const QStringList planned = AppState().FilesToAdd.Strings();
    ASSERT_EQ(planned.size(), 6);

    int injected = 0;
    WriteToDisk(script, [&] {
        if (injected > 3)
            return;
        ++injected;
        QTest::keyClick(Library(), Qt::Key_Space);           // straight at the list
        QTest::keyClick(form.get(), Qt::Key_Space);          // where the keyboard goes
        QTest::mouseClick(Library(), Qt::LeftButton, Qt::NoModifier, ItemPoint(Library(), 7, 15));
        QTest::mouseDClick(Library(), Qt::LeftButton, Qt::NoModifier, ItemPoint(Library(), 8, 150));
        QTest::mouseClick(form->FXButton8, Qt::LeftButton);  // a second "Write to disk"
    });
    EXPECT_GT(injected, 0);
    EXPECT_EQ(AppState().WantedFiles.Strings(), wanted);
    EXPECT_EQ(StickTracks().size(), 6);
    EXPECT_EQ(AppState().FilesToAdd.Count(), 0);
    EXPECT_EQ(script.Titles, QStringList({"Select a USB device", "Unconfigured USB drive", "Start writing to disk?"}));
    // Afterwards the window takes input again.
    EXPECT_TRUE(Library()->isEnabled());
    ClickCheckBox(7);
    EXPECT_TRUE(Wanted(7));
}

// Cancel in the task window: the copies made so far stay whole, the rest is not written.
TEST_F(MainWindowTest, CancelDuringWrite)
{
    Tracks(8, 200000);
    TModalScript script;
    StartOnNewStick(script);
    ClickCheckBoxes(8);
    bool canceled = false;
    WriteToDisk(script, [&] {
        TAppTaskWindow *task = form->TaskWindow();
        if (!canceled && task->ProgressText().startsWith("Copying file 3/")) {
            canceled = true;
            Click(task->CancelButton());
        }
    });
    EXPECT_TRUE(canceled);
    const int written = StickTracks().size();
    EXPECT_GE(written, 2);
    EXPECT_LT(written, 8);
    ExpectNoPartialTrack();
    // The drive was read again: what is written is on the drive, the rest still planned.
    EXPECT_EQ(AppState().DriveFiles.Count(), written);
    EXPECT_TRUE(form->FXLayout7->isVisible());
}

// A stick too small for the plan: told before anything is written.
TEST_F(MainWindowTest, StickThatFillsUp)
{
    if (!UseStick(2048, 12, /*fatOnly=*/true))
        GTEST_SKIP() << "needs a FAT image: " << stick->Why().toStdString();
    Tracks(4, 700 * 1024);
    TModalScript script;
    StartOnNewStick(script);
    ClickCheckBoxes(4);
    script.Answer("OK");
    Click(form->FXButton8);
    ASSERT_TRUE(WaitUntil([&] { return script.Pending() == 0 && !form->Busy(); }));
    EXPECT_EQ(script.Titles.last(), "Cannot write to disk");
    EXPECT_TRUE(StickTracks().isEmpty());
    EXPECT_EQ(AppState().FilesToAdd.Count(), 4);
}

// The library folder cannot lie on the stick, in any letter case.
TEST_F(MainWindowTest, LibraryOnTheStickIsRefused)
{
    Tracks(2);
    TModalScript script;
    StartOnNewStick(script);
    QDir().mkpath(Root() + "Music");
    form->PickFolder = [&] { return Root() + "Music"; };
    script.Answer("OK");
    Click(form->FXButton7);
    ASSERT_TRUE(WaitUntil([&] { return script.Pending() == 0 && !form->Busy(); }));
    EXPECT_EQ(script.Titles.last(), "Error");
    EXPECT_EQ(AppState().LibraryPath, lib);
    EXPECT_EQ(Library()->ItemCount(), 2);
}

// Closing while the tracks are written: asked, the transfer stops after the file in hand, the
// window closes and settings.ini is written; no partial track is left.
TEST_F(MainWindowTest, CloseDuringWrite)
{
    Tracks(8, 200000);
    TModalScript script;
    StartOnNewStick(script);
    ClickCheckBoxes(8);
    bool closing = false;
    script.Answer("Yes");  // the transfer's question
    script.Answer("Yes");  // "Close Rovatune?"
    QTimer spy;
    spy.setInterval(0);
    QObject::connect(&spy, &QTimer::timeout, [&] {
        if (!closing && form->TaskWindow() && form->TaskWindow()->ProgressText().startsWith("Copying file 2/")) {
            closing = true;
            form->close();
        }
    });
    spy.start();
    Click(form->FXButton8);
    ASSERT_TRUE(WaitUntil([&] { return !form->isVisible(); }, 60000));
    spy.stop();
    EXPECT_EQ(script.Titles.last(), "Close Rovatune?");
    EXPECT_FALSE(form->Busy());
    EXPECT_LT(StickTracks().size(), 8);
    ExpectNoPartialTrack();
    EXPECT_TRUE(QFile::exists(config + "settings.ini"));
}

// Closing while a scan runs, answered No: the scan goes on; answered Yes: it stops and the
// window closes.
TEST_F(MainWindowTest, CloseDuringScan)
{
    Tracks(400, 10);
    WriteSettings();
    Start();
    TModalScript script;
    script.Then([](QWidget *d) {
        auto *picker = qobject_cast<TSelectUSBForm *>(d);
        ASSERT_TRUE(WaitUntil([&] { return picker->FXLinearControlList1->ItemCount() == 1; }));
        Click(picker->FXLinearControlList1, ItemPoint(picker->FXLinearControlList1, 0, 100));
        ClickButton(picker, "Select");
    });
    script.Answer("Keep data and write config");
    script.Answer("No");
    script.Answer("Yes");
    int asked = 0;
    QTimer spy;
    spy.setInterval(0);
    QObject::connect(&spy, &QTimer::timeout, [&] {
        if (form->FXLayout16->isVisible() && asked < 2 && !form->AskingClose() && !QApplication::activeModalWidget()) {
            ++asked;
            form->close();
        }
    });
    spy.start();
    Click(form->FXButton1);
    ASSERT_TRUE(WaitUntil([&] { return !form->isVisible(); }, 30000));
    spy.stop();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(script.Titles.mid(2), QStringList({"Close Rovatune?", "Close Rovatune?"}));
    EXPECT_FALSE(form->Busy());
}

// Reloading a library: the progress the window shows only moves forward, its text and bar agree,
// and it reaches the last file before the area goes away; a close confirmed during a reload ends
// it and the window.
TEST_F(MainWindowTest, LibraryReloadProgressAndClose)
{
    Tracks(60);
    for (int i = 0; i < 1500; ++i)
        MakeFile(lib + QString("Covers/%1.jpg").arg(i), QByteArray("x"));
    TModalScript script;
    StartOnNewStick(script);
    ASSERT_EQ(Library()->ItemCount(), 60);
    const int files = 1560;

    struct Seen
    {
        int Index, Count, Bar;
    };
    QList<Seen> seen;
    std::function<void()> during;
    QTimer spy;
    spy.setInterval(0);
    QObject::connect(&spy, &QTimer::timeout, [&] {
        if (!form || !form->FXLayout16->isVisible())
            return;
        const QStringList parts = form->FXValueTextBox3->Text().remove("Loading file ").split('/');
        ASSERT_EQ(parts.size(), 2) << form->FXValueTextBox3->Text().toStdString();
        seen.append({parts[0].toInt(), parts[1].toInt(), form->FXProgress1->Value()});
        if (during)
            during();
    });
    spy.start();
    Click(form->FXButton5);
    ASSERT_TRUE(WaitUntil([&] { return !form->Busy(); }));
    ASSERT_FALSE(seen.isEmpty());
    // While the folder is listed the area shows no count yet (not the scan before's).
    EXPECT_EQ(seen.first().Index, 0);
    EXPECT_EQ(seen.first().Count, 0);
    for (int i = 1; i < seen.size(); ++i) {
        EXPECT_GE(seen[i].Index, seen[i - 1].Index);
        if (seen[i].Count != 0) {
            EXPECT_EQ(seen[i].Count, files);
            EXPECT_EQ(seen[i].Bar, qRound(seen[i].Index * 100.0 / files));
        }
    }
    EXPECT_EQ(seen.last().Index, files);
    EXPECT_EQ(seen.last().Bar, 100);
    EXPECT_FALSE(form->FXLayout16->isVisible());
    EXPECT_TRUE(form->FXButton5->isEnabled());
    EXPECT_EQ(Library()->ItemCount(), 60);

    // Closing during the next reload, confirmed: the scan stops at its next step and the window
    // closes; the list is not filled again.
    script.Answer("Yes");
    seen.clear();
    during = [&] {
        if (seen.last().Index > 0 && !form->AskingClose() && !QApplication::activeModalWidget() && script.Pending() > 0)
            form->close();
    };
    Click(form->FXButton5);
    ASSERT_TRUE(WaitUntil([&] { return !form->isVisible(); }, 30000));
    spy.stop();
    EXPECT_EQ(script.Titles.mid(2), QStringList({"Close Rovatune?"}));
    EXPECT_FALSE(form->Busy());
    EXPECT_EQ(AppState().LibraryFiles.Count(), 0);
    EXPECT_LT(seen.last().Index, files);
}

} // namespace

namespace {

// The windows a user meets, in both looks: the no-drive screen, the drive screen with a plan
// (copies and a deletion), the picker and the task window while writing. Saved as PNGs
// ($VTR_SCREENSHOT_DIR, else build/screenshots) for a person to look at.
TEST_F(MainWindowTest, Screenshots)
{
    Tracks(7, 60000);
    WriteSettings();
    for (const bool dark : {false, true}) {
        const QString look = dark ? "dark" : "light";
        qputenv("VTR_DARK_MODE", dark ? "dark" : "light");
        ThemeManager->UpdateThemeInformation(); // at once, not at the theme monitor's next tick
        ThemeManager->UpdateSettings();
        QFile::remove(Root() + "rovatune.ini");
        for (const QString &f : StickTracks())
            QFile::remove(Root() + f);
        form.reset();
        Start();
        form->resize(820, 600);
        QTest::qWait(50);
        EXPECT_FALSE(vtrtest::SaveScreenshot(form.get(), "rovatune-nodrive-" + look).isEmpty());

        TModalScript script;
        script.Then([&](QWidget *d) {
            auto *picker = qobject_cast<TSelectUSBForm *>(d);
            ASSERT_TRUE(WaitUntil([&] { return picker->FXLinearControlList1->ItemCount() == 1; }));
            Click(picker->FXLinearControlList1, ItemPoint(picker->FXLinearControlList1, 0, 100));
            QTest::qWait(50);
            EXPECT_FALSE(vtrtest::SaveScreenshot(picker, "rovatune-picker-" + look).isEmpty());
            ClickButton(picker, "Select");
        });
        script.Answer("Keep data and write config");
        Click(form->FXButton1);
        ASSERT_TRUE(WaitUntil([&] { return script.Pending() == 0 && !form->Busy(); }));
        for (int i : {0, 1, 2})
            ClickCheckBox(i);
        bool shot = false;
        WriteToDisk(script, [&] {
            if (!shot && form->TaskWindow()->ProgressText().startsWith("Copying file 2/")) {
                shot = true;
                QTest::qWait(600);  // the question's smoke fades out
                EXPECT_FALSE(vtrtest::SaveScreenshot(form.get(), "rovatune-task-" + look).isEmpty());
            }
        });
        // A plan: one track to delete, two to copy.
        ClickCheckBox(1);
        ClickCheckBox(4);
        ClickCheckBox(5);
        ASSERT_EQ(AppState().FilesToDelete.Count(), 1);
        ASSERT_EQ(AppState().FilesToAdd.Count(), 2);
        Library()->SetItemIndex(5);
        QTest::qWait(50);
        EXPECT_FALSE(vtrtest::SaveScreenshot(form.get(), "rovatune-drive-" + look).isEmpty());
    }
    qunsetenv("VTR_DARK_MODE");
    ThemeManager->UpdateSettings();
}

} // namespace
