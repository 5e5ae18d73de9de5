// The Settings and About dialogs on real windows: the extension rules, the slider and its hints,
// the switches acting at once, the About version text, and screenshots in both looks.
#include "AboutUI.h"
#include "AppSettings.h"
#include "AppState.h"
#include "SettingsUI.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "toolkit/DialogTestSupport.h"

#include "VFX.Button.h"
#include "VFX.Checkbox.h"
#include "VFX.Edit.h"
#include "VFX.Layouts.h"
#include "VFX.Lists.h"
#include "VFX.Slider.h"
#include "VFX.TextBox.h"
#include "VFX.ThemeManager.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each case gives the list before, the typed text and the list expected after, so both what is
// kept and what is rejected are covered.
TEST(SettingsRules, AddingExtensions)
{
    struct Case {
        QStringList before;
        const char *typed;
        QStringList after;
    };
    const QStringList three{"mp3", "flac", "ogg"};
    const Case cases[] = {
        {three, ".MP3", three},                                // dot and case: already listed
        {three, ".Opus", {"mp3", "flac", "ogg", "opus"}},      // one dot off, lower-cased
        {three, "", three},
        {three, ".", three},                                   // nothing left after the dot
        {three, "..wma", {"mp3", "flac", "ogg", ".wma"}},      // only one dot goes
        {three, " aac", {"mp3", "flac", "ogg", " aac"}},       // blanks stay
        {three, "\xc3\x84PE", {"mp3", "flac", "ogg", "\xc3\x84pe"}},  // ASCII letters only
        {{}, "WAV", {"wav"}},
    };
    for (const Case &c : cases) {
        QStringList list = c.before;
        const bool added = AddExtension(list, QString::fromUtf8(c.typed));
        EXPECT_EQ(list, c.after) << c.typed;
        // Ties the return value to the list size: ".MP3" matches "mp3" and leaves three entries,
        // so added must be false, while ".Opus" gives four entries, so added must be true.
        EXPECT_EQ(added, list.size() != c.before.size()) << c.typed;
    }
}

TEST(SettingsRules, SliderHints)
{
    // Covers every slider position, -1 through 7. IntervalHint starts from the plain number and
    // must rewrite only -1 and 0; position 3, for example, must stay "3".
    for (int position = -1; position <= 7; ++position) {
        QString hint = QString::number(position);
        IntervalHint(position, hint);
        EXPECT_EQ(hint, position == -1 ? QStringLiteral("Never")
                        : position == 0 ? QStringLiteral("On startup")
                                        : QString::number(position));
    }
}

// Each test gets a fresh, shown settings window in the light look. The window works on a local
// TAppState and on a local interval reached through getter and setter lambdas, so the tests read
// straight from these what the form writes back.
class SettingsWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The variable is set before UpdateThemeInformation, so the form below is built in the
        // light look.
        qputenv("VTR_DARK_MODE", "light");
        ThemeManager->UpdateThemeInformation();
        State.Extensions = {"mp3", "flac", "wav", "ogg"};
        State.LoadMediaInfo = true;
        State.LoadArtworkMediaInfo = false;
        State.DisplayCopyPath = false;
        // Both lambdas capture this. The form is declared after State and Interval, so it is
        // destroyed before the values it reads and writes.
        Form = std::make_unique<TSettingsForm>(nullptr, State,
                                               TUpdateInterval{[this] { return Interval; }, [this](int v) { Interval = v; }});
        Form->show();
        // Waits until the window is exposed, so geometry reads and synthetic clicks hit a laid-out
        // window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    }

    // Clicks item i of the extension list.
    void ClickExtension(int i)
    {
        FXLinearStringsList *list = Form->FXLinearStringsList1;
        // Clicks the centre of the item's display rectangle, so item i must be in view.
        const QRect r = list->GetItemDisplayRect(i);
        QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, r.center());
    }

    TAppState State;
    // Starts at 3, not at an end, so reading the slider checks a value taken from the getter.
    int Interval = 3;
    std::unique_ptr<TSettingsForm> Form;
};

TEST_F(SettingsWindow, ShowsTheLiveValues)
{
    EXPECT_EQ(Form->Caption(), QStringLiteral("Settings"));
    EXPECT_EQ(Form->FXSlider1->Position(), 3);
    EXPECT_EQ(Form->FXSlider1->Min(), -1);
    EXPECT_EQ(Form->FXSlider1->Max(), 7);
    // Nine ticks match the positions -1 through 7 inclusive.
    EXPECT_EQ(Form->FXSlider1->TotalTicks(), 9);
    EXPECT_EQ(Form->FXLinearStringsList1->Items(), State.Extensions);
    EXPECT_TRUE(Form->FXCheckBox1->Checked());
    EXPECT_FALSE(Form->FXCheckBox2->Checked());
    EXPECT_FALSE(Form->FXCheckBox3->Checked());
    EXPECT_TRUE(Form->FXCheckBox4->Checked());
    EXPECT_EQ(Form->FXCheckBox4->Text(), QStringLiteral("Verify copies after writing"));
    // No extension is selected yet, so Delete starts disabled.
    EXPECT_FALSE(Form->FXButton4->isEnabled());
    EXPECT_EQ(Form->FXButton3->Hint(), QStringLiteral("Add extension"));
    EXPECT_EQ(Form->FXButton4->Hint(), QStringLiteral("Delete extension"));
    EXPECT_EQ(Form->FXButton2->Hint(), QStringLiteral("Reset defaults"));
    EXPECT_EQ(Form->FXCheckBox3->Text(), QStringLiteral("Display \"copy path\""));
}

TEST_F(SettingsWindow, ThePageScrollsToItsLastSwitchAndNoFurther)
{
    // Scrolled to the end, "Display copy path" closes the page instead of a band of nothing.
    VFX::Layouts::FXScrollLayout *page = Form->FXScrollLayout1;
    // Requires the content to be taller than the page; otherwise the scroll check below would
    // prove nothing.
    ASSERT_GT(page->RangeY(), 0);
    // With the animation off, SetPositionY lands at once, and the geometry read next is final.
    page->ScrollAnimation = false;
    page->SetPositionY(page->RangeY());
    const QRect last = Form->FXCheckBox3->geometry();
    // The last switch's bottom must lie inside the page and at most 30 pixels above its lower
    // edge.
    EXPECT_LE(last.bottom(), page->height());
    EXPECT_GE(last.bottom(), page->height() - 30);
}

TEST_F(SettingsWindow, SwitchesActAtOnce)
{
    // Each click must change State at once, with no Done pressed.
    Click(Form->FXCheckBox1);
    EXPECT_FALSE(State.LoadMediaInfo);
    // "Also load artwork" stays usable with the first switch off.
    EXPECT_TRUE(Form->FXCheckBox2->isEnabled());
    Click(Form->FXCheckBox2);
    EXPECT_TRUE(State.LoadArtworkMediaInfo);
    Click(Form->FXCheckBox3);
    EXPECT_TRUE(State.DisplayCopyPath);
    // The fourth box starts checked from the default TAppState, as ShowsTheLiveValues shows, so
    // one click turns VerifyCopies off.
    Click(Form->FXCheckBox4);
    EXPECT_FALSE(State.VerifyCopies);
    Click(Form->FXCheckBox1);
    EXPECT_TRUE(State.LoadMediaInfo);
}

TEST_F(SettingsWindow, SliderSetsTheIntervalAndNamesTheEnds)
{
    FXSlider *s = Form->FXSlider1;
    // Pressed at the far left: "Never", and the interval is -1 at once.
    QTest::mousePress(s, Qt::LeftButton, Qt::NoModifier, QPoint(1, s->height() / 2));
    EXPECT_EQ(s->Position(), -1);
    EXPECT_EQ(Interval, -1);
    EXPECT_TRUE(s->HintVisible());
    EXPECT_EQ(s->HintText(), QStringLiteral("Never"));
    // One step right: "On startup"; then a day count shows as the plain number.
    const int tick = (s->width() - s->IconSize()) / 8;
    QTest::mouseMove(s, QPoint(s->IconSize() / 2 + tick, s->height() / 2));
    EXPECT_EQ(s->Position(), 0);
    EXPECT_EQ(Interval, 0);
    EXPECT_EQ(s->HintText(), QStringLiteral("On startup"));
    // Four steps from -1 is position 3.
    QTest::mouseMove(s, QPoint(s->IconSize() / 2 + 4 * tick, s->height() / 2));
    EXPECT_EQ(s->HintText(), QStringLiteral("3"));
    QTest::mouseRelease(s, Qt::LeftButton, Qt::NoModifier, QPoint(s->IconSize() / 2 + 4 * tick, s->height() / 2));
    EXPECT_EQ(Interval, 3);
    // Closed by the title bar: the change stays.
    QTest::mousePress(s, Qt::LeftButton, Qt::NoModifier, QPoint(1, s->height() / 2));
    QTest::mouseRelease(s, Qt::LeftButton, Qt::NoModifier, QPoint(1, s->height() / 2));
    Form->close();
    EXPECT_EQ(Interval, -1);
}

TEST_F(SettingsWindow, ExtensionsAddDeleteAndReset)
{
    // Add through the real input box.
    WhenDialogOpens([](QWidget *w) {
        auto *edit = w->findChild<FXEdit *>();
        ASSERT_TRUE(edit);
        QTest::keyClicks(edit, QStringLiteral(".Opus"));
        Key(w, Qt::Key_Return);
    });
    Click(Form->FXButton3);
    EXPECT_EQ(State.Extensions, (QStringList{"mp3", "flac", "wav", "ogg", "opus"}));
    // Already there in another spelling: nothing changes, no message.
    WhenDialogOpens([](QWidget *w) {
        QTest::keyClicks(w->findChild<FXEdit *>(), QStringLiteral(".MP3"));
        Key(w, Qt::Key_Return);
    });
    Click(Form->FXButton3);
    EXPECT_EQ(State.Extensions.size(), 5);
    // No modal is left open, so the duplicate raised no message box.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Cancelled: nothing.
    WhenDialogOpens([](QWidget *w) {
        QTest::keyClicks(w->findChild<FXEdit *>(), QStringLiteral("aac"));
        Key(w, Qt::Key_Escape);
    });
    Click(Form->FXButton3);
    EXPECT_EQ(State.Extensions.size(), 5);

    // Delete: enabled only with a current item.
    ClickExtension(1);
    EXPECT_TRUE(Form->FXButton4->isEnabled());
    Click(Form->FXButton4);
    EXPECT_EQ(State.Extensions, (QStringList{"mp3", "wav", "ogg", "opus"}));
    EXPECT_FALSE(Form->FXButton4->isEnabled());
    // The loop reselects item 0 on each pass, because every delete leaves the button disabled
    // again.
    while (!State.Extensions.isEmpty()) {
        ClickExtension(0);
        Click(Form->FXButton4);
    }
    EXPECT_EQ(Form->FXLinearStringsList1->ItemCount(), 0);
    EXPECT_EQ(Form->FXLinearStringsList1->NoItemsOutputText(), QStringLiteral("No extensions scanned"));

    // Reset brings back all seven, "m4a" and "snd" too.
    Click(Form->FXButton2);
    EXPECT_EQ(State.Extensions, DefaultExtensions());
    EXPECT_TRUE(State.Extensions.contains("m4a"));
    EXPECT_TRUE(State.Extensions.contains("snd"));
    EXPECT_EQ(Form->FXLinearStringsList1->Items(), DefaultExtensions());
}

TEST_F(SettingsWindow, DoneClosesWithOk)
{
    // Hidden first so that ShowModal shows it itself; the handler checks that the modal dialog is
    // this very form before pressing Done.
    Form->hide();
    WhenDialogOpens([this](QWidget *w) {
        EXPECT_EQ(w, Form.get());
        Click(Form->FXButton1);
    });
    EXPECT_EQ(Form->ShowModal(), mrOk);
}

TEST(AboutWindow, VersionAndResults)
{
    EXPECT_EQ(VersionWithoutBuild(QStringLiteral("1.1.0.0")), QStringLiteral("1.1.0"));
    TAboutForm form(nullptr, QStringLiteral("1.1.0.0"));
    EXPECT_EQ(form.Caption(), QStringLiteral("About"));
    EXPECT_EQ(form.FXTextBox1->Text(), QStringLiteral("Rovatune"));
    EXPECT_EQ(form.FXValueTextBox1->Text(), QStringLiteral("Version 1.1.0"));
    EXPECT_EQ(form.FXButton2->Text(), QStringLiteral("Check for updates"));
    WhenDialogOpens([&](QWidget *) { Click(form.FXButton2); });
    // The update button ends the modal loop with result 4, which is distinct from the mrClose that
    // Close returns.
    EXPECT_EQ(form.ShowModal(), 4);
    WhenDialogOpens([&](QWidget *) { Click(form.FXButton1); });
    EXPECT_EQ(form.ShowModal(), mrClose);
}

TEST(SettingsScreens, BothLooks)
{
    // Fresh state and fresh forms are built inside the loop, so each one is made under the look
    // just set.
    for (const char *look : {"light", "dark"}) {
        qputenv("VTR_DARK_MODE", look);
        ThemeManager->UpdateThemeInformation();
        TAppState state;
        int interval = 7;
        TSettingsForm settings(nullptr, state, TUpdateInterval{[&] { return interval; }, [&](int v) { interval = v; }});
        settings.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
        EXPECT_FALSE(vtrtest::SaveScreenshot(&settings, QStringLiteral("settings-%1").arg(look)).isEmpty());
        // The lower half of the scrolling content.
        settings.FXScrollLayout1->SetPositionY(1000);
        QApplication::processEvents();
        EXPECT_GT(settings.FXScrollLayout1->PositionY(), 0);
        EXPECT_FALSE(vtrtest::SaveScreenshot(&settings, QStringLiteral("settings-scrolled-%1").arg(look)).isEmpty());
        TAboutForm about(nullptr, QStringLiteral("1.1.0.0"));
        about.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
        EXPECT_FALSE(vtrtest::SaveScreenshot(&about, QStringLiteral("about-%1").arg(look)).isEmpty());
    }
    // Restores the light look, so later tests start from it.
    qputenv("VTR_DARK_MODE", "light");
    ThemeManager->UpdateThemeInformation();
}

} // namespace
