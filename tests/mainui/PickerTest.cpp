// The USB picker: listing, a drive whose size cannot be read, a drive gone before "Select", and
// a dialog closed before its worker reports.
#include "MainUITestSupport.h"

#include "SelectUSBUI.h"
#include "support/QtPrinters.h"
#include "VFX.Button.h"
#include "VFX.Lists.h"
#include "VFX.TextBox.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class PickerTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    platform::DriveSources sources;
    QString usbRoot;

    // One USB drive mounted at usbRoot (which may not exist) and one fixed disk.
    void SetUp() override
    {
        TSelectUSBForm::EnumerationDelayMs = 0;
        sources.SysRoot = dir.path() + "/sys";
        sources.MountInfo = dir.path() + "/mountinfo";
        usbRoot = dir.path() + "/stick/";
        QDir().mkpath(dir.path() + "/fixed");
    }
    void Describe() { WriteFakeDrives(sources.SysRoot, sources.MountInfo, usbRoot, "vfat", "/dev/sdz1", dir.path() + "/fixed"); }
    // The capacity text drawn for item i.
    static QString CapacityText(TSelectUSBForm &f, int i)
    {
        QImage img(300, 60, QImage::Format_ARGB32);
        QPainter p(&img);
        f.FXLinearControlList1BeforeDrawItem(f.FXLinearControlList1, i, QRect(0, 0, 300, 55), p);
        return f.FXTextBox4->Text();
    }
};

TEST_F(PickerTest, ListsTheUsbDriveWithItsCapacityAndReturnsIt)
{
    QDir().mkpath(usbRoot);
    Describe();
    TSelectUSBForm f(nullptr, sources);
    f.show();
    EXPECT_TRUE(f.FXLayout6->isVisible());  // indexing
    EXPECT_FALSE(f.FXButton2->isEnabled());
    EXPECT_EQ(f.FXLinearControlList1->NoItemsOutputText(), "");  // no "no devices" before the search ends
    ASSERT_TRUE(WaitUntil([&] { return !f.Indexing(); }));
    EXPECT_FALSE(f.FXLayout6->isVisible());
    EXPECT_EQ(f.FXLinearControlList1->NoItemsOutputText(), "There are no USB devices to display");
    EXPECT_TRUE(f.FXButton2->isEnabled());
    ASSERT_EQ(f.FXLinearControlList1->ItemCount(), 1);  // the fixed disk is not offered
    EXPECT_EQ(f.DevicesName, QStringList({usbRoot}));
    EXPECT_TRUE(CapacityText(f, 0).endsWith(" capacity"));
    EXPECT_NE(CapacityText(f, 0), "Unknown capacity");

    EXPECT_FALSE(f.FXButton1->isEnabled());
    Click(f.FXLinearControlList1, ItemPoint(f.FXLinearControlList1, 0, 100));
    EXPECT_TRUE(f.FXButton1->isEnabled());
    Click(f.FXButton1);
    EXPECT_EQ(f.ModalResult(), mrOk);
    EXPECT_EQ(f.Selected, usbRoot);
}

// Finished with the keyboard: Tab to the list, Down selects the drive ("Select" turns on), Enter
// chooses it.
TEST_F(PickerTest, KeyboardSelectsAndEnterChooses)
{
    QDir().mkpath(usbRoot);
    Describe();
    TSelectUSBForm f(nullptr, sources);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    ASSERT_TRUE(WaitUntil([&] { return !f.Indexing(); }));
    f.FXLinearControlList1->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(f.FXButton1->isEnabled());
    QTest::keyClick(f.FXLinearControlList1, Qt::Key_Down);
    EXPECT_EQ(f.FXLinearControlList1->ItemIndex(), 0);
    EXPECT_TRUE(f.FXButton1->isEnabled());
    QTest::keyClick(f.FXLinearControlList1, Qt::Key_Return);
    EXPECT_EQ(f.ModalResult(), mrOk);
    EXPECT_EQ(f.Selected, usbRoot);
}

// The space query fails (the volume is not there to ask): listed, capacity unknown, and the
// dialog leaves the indexing state. "Select" then says the drive is missing.
TEST_F(PickerTest, DriveWhoseSpaceCannotBeReadIsListedAsUnknown)
{
    Describe();  // usbRoot does not exist
    TSelectUSBForm f(nullptr, sources);
    f.show();
    ASSERT_TRUE(WaitUntil([&] { return !f.Indexing(); }));
    ASSERT_EQ(f.FXLinearControlList1->ItemCount(), 1);
    EXPECT_EQ(f.DevicesStorage.value(0), -1);
    EXPECT_EQ(CapacityText(f, 0), "Unknown capacity");
    EXPECT_TRUE(f.FXButton2->isEnabled());

    TModalScript script;
    script.Answer("OK");
    Click(f.FXLinearControlList1, ItemPoint(f.FXLinearControlList1, 0, 100));
    Click(f.FXButton1);
    ASSERT_TRUE(WaitUntil([&] { return script.Pending() == 0; }));
    EXPECT_EQ(script.Titles, QStringList({"Missing drive"}));
    EXPECT_TRUE(f.isVisible());
    EXPECT_NE(f.ModalResult(), mrOk);
}

// Closed (and freed) while the worker still waits: the late report goes nowhere.
TEST_F(PickerTest, ClosedDialogGetsNoReport)
{
    QDir().mkpath(usbRoot);
    Describe();
    TSelectUSBForm::EnumerationDelayMs = 200;
    {
        TSelectUSBForm closed(nullptr, sources);
        closed.show();
        closed.close();
        auto *freed = new TSelectUSBForm(nullptr, sources);
        freed->show();
        delete freed;
        QTest::qWait(500);
        EXPECT_TRUE(closed.DevicesName.isEmpty());
        EXPECT_EQ(closed.FXLinearControlList1->ItemCount(), 0);
    }
    // A refresh drops the report of the enumeration it replaced.
    TSelectUSBForm f(nullptr, sources);
    f.show();
    f.LoadStorageDevices();
    ASSERT_TRUE(WaitUntil([&] { return !f.Indexing(); }));
    EXPECT_EQ(f.FXLinearControlList1->ItemCount(), 1);
}

} // namespace
