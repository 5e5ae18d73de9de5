// The wizard on the offscreen platform, driven by real clicks: the pages in order with their
// slides, the engine's tick behind the Uninstall page, the Processes page with a running copy of
// the product and "Terminate All", the Error page for a failed step, closing early,
// and the help text in a dialog. Each flow runs in both looks and leaves screenshots.
#include "UninstallerTestSupport.h"

#include "support/Screenshot.h"
#include "support/TestSupport.h"

#include "InstallerShared.h"
#include "MainUnit.h"
#include "UninstallerWindow.h"
#include "VFX.Button.h"
#include "VFX.Checkbox.h"
#include "VFX.Layouts.h"
#include "VFX.Lists.h"
#include "VFX.Progress.h"
#include "VFX.TextBox.h"
#include "VFX.ThemeManager.h"
#include "Vtr.Registry.h"
#include "Vtr.WindowsRT.AppRegistration.h"
#include "Vtr.Windows.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <functional>

namespace {

// The engine's process-wide state as a fresh process has it.
void ResetEngine()
{
    IsAdmin = false;
    AutoDelete = false;
    AutoClose = false;
    RemoveProgramData = true;
    StartPage = 1;
    UninstallStep = 0;
    Failed = false;
    Succeeded = false;
    Closing = false;
    BlockingProcess = TProcess();
    FailureText.clear();
    ExitCode = 1;
}

// Keeps the event loop turning (the slide's worker waits for it at every step) until Condition.
bool Pump(const std::function<bool()> &Condition) { return QTest::qWaitFor(Condition, 60000); }

// The page is in place and the slide is over.
bool WaitForPage(TUninstaller &w, int Page)
{
    return Pump([&] {
        TUninstaller::TPage *p = w.Page(Page);
        return w.CurrentPage() == Page && !w.Sliding() && p->isVisible() && p->x() == 0 &&
               p->geometry() == w.Panels_Container->rect();
    });
}

// Only the current page is shown once a slide is over.
int VisiblePages(TUninstaller &w)
{
    int n = 0;
    for (int tag = 1; tag <= 5; ++tag)
        n += w.Page(tag)->isVisible() ? 1 : 0;
    return n;
}

void Click(QWidget *Control)
{
    ASSERT_TRUE(Control->isVisible());
    QTest::mouseClick(Control, Qt::LeftButton, {}, Control->rect().center());
}

class Wizard : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        qputenv("VTR_DARK_MODE", GetParam());
        ThemeManager->SetDarkThemeMode(FXDarkSetting::Auto);
        ThemeManager->UpdateThemeInformation();
        ResetEngine();
        box.Enter();
    }
    void TearDown() override { ResetEngine(); }
    void Shot(TUninstaller &w, const char *Page)
    {
        EXPECT_FALSE(vtrtest::SaveScreenshot(&w, QStringLiteral("tidara-%1-%2").arg(Page, GetParam())).isEmpty());
    }
    TSandbox box;
};

TEST_P(Wizard, WelcomeUninstallSuccessClose)
{
    const QString folder = box.Install(box.Root() + "/app", false);
    ASSERT_TRUE(QDir().mkpath(box.AppData()));
    QFile settings(box.AppData() + "/settings.ini");
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.close();
    LoadAppInfo();

    TUninstaller w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.windowTitle(), "Rovatune Uninstaller");
    EXPECT_EQ(w.size(), QSize(734, 461));
    ASSERT_TRUE(WaitForPage(w, 1));
    EXPECT_EQ(VisiblePages(w), 1);
    EXPECT_EQ(w.Program_title->Text(), "Welcome to Rovatune uninstaller");
    EXPECT_EQ(w.Navigation_Next->Text(), "Uninstall");
    EXPECT_TRUE(w.Navigation_Next->isEnabled());
    ASSERT_TRUE(w.Option_RemoveProgramData->isVisible());
    EXPECT_TRUE(w.Option_RemoveProgramData->Checked());
    Shot(w, "welcome");

    // The box decides: unchecked, the application data stays.
    Click(w.Option_RemoveProgramData);
    EXPECT_FALSE(w.Option_RemoveProgramData->Checked());
    Click(w.Navigation_Next);
    EXPECT_EQ(w.CurrentPage(), 3);
    EXPECT_FALSE(w.Navigation_Next->isVisible());
    EXPECT_FALSE(RemoveProgramData);
    ASSERT_TRUE(WaitForPage(w, 3));
    ASSERT_TRUE(Pump([&] { return w.Uninstall_Progress->Value() >= 33 && !w.Uninstall_Progress->Gliding(); }));
    Shot(w, "uninstall");
    // The steps run so far are marked.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(w.Uninstall_Steps[i]->UseAccentAsForeground(), i < UninstallStep) << i;

    ASSERT_TRUE(WaitForPage(w, 4));
    EXPECT_EQ(VisiblePages(w), 1);
    EXPECT_EQ(w.Uninstall_Progress->Value(), 100);
    EXPECT_EQ(UninstallStep, 4);
    EXPECT_TRUE(Succeeded);
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_FALSE(RecordExists(false));
    EXPECT_TRUE(QFileInfo::exists(box.AppData() + "/settings.ini"));
    EXPECT_EQ(w.Navigation_Next->Text(), "Close");
    Shot(w, "success");

    Click(w.Navigation_Next);
    EXPECT_TRUE(Closing);
    EXPECT_TRUE(AutoClose);
    EXPECT_EQ(ExitCode, 0);
    EXPECT_FALSE(w.isVisible());
}

TEST_P(Wizard, RunningProductIsListedAndTerminated)
{
    const QString folder = box.Install(box.Root() + "/app", false);
    LoadAppInfo();
    // The installed program itself, running.
    QProcess product;
    product.setProcessEnvironment(box.Environment());
    product.start(folder + "rovatune", {});
    ASSERT_TRUE(product.waitForStarted());
    ASSERT_TRUE(Pump([] { return FindRunningInstance(); }));

    TUninstaller w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // (The running program may have made its data folder by now, so the option's visibility is not
    // fixed here.)
    ASSERT_TRUE(WaitForPage(w, 1));
    Click(w.Navigation_Next);
    ASSERT_TRUE(WaitForPage(w, 2));
    EXPECT_EQ(w.Process_Names->Items(), QStringList{"rovatune"});
    EXPECT_EQ(w.Navigation_Next->Text(), "Next");
    EXPECT_TRUE(w.Navigation_Terminate->isVisible());
    EXPECT_FALSE(w.UninstallTick->isActive());
    Shot(w, "processes");

    // Still running: Next stays on the page.
    Click(w.Navigation_Next);
    EXPECT_EQ(w.CurrentPage(), 2);
    EXPECT_FALSE(w.Sliding());

    Click(w.Navigation_Terminate);
    ASSERT_TRUE(product.waitForFinished(30000));
    // The list follows: the ended program is no longer shown.
    EXPECT_TRUE(Pump([&] { return w.Process_Names->Items().isEmpty(); }));
    Shot(w, "processes-closed");
    EXPECT_TRUE(QFileInfo::exists(folder + "rovatune"));  // nothing removed yet
    Click(w.Navigation_Next);
    EXPECT_EQ(w.CurrentPage(), 3);
    ASSERT_TRUE(WaitForPage(w, 4));
    EXPECT_FALSE(QFileInfo::exists(folder));
    Click(w.Navigation_Next);
    EXPECT_EQ(ExitCode, 0);
}

// A failed step ends on the Error page and the program with 1. A refused install folder fails
// Delete Files (the record still goes with the last step); a start-menu entry that cannot be
// removed fails Prepare, which stops everything: no files, no record go after it.
TEST_P(Wizard, FailedStepEndsOnTheErrorPage)
{
    struct TCase
    {
        const char *Name;
        std::function<void(TSandbox &)> Setup;
        int LastStep;      // the step the tick stopped at
        bool RecordKept;
        QStringList Kept;  // below the sandbox's root
    };
    const QList<TCase> cases = {
        {"refused install folder",
         [](TSandbox &box) {
             // A record naming the home folder.
             TWinRegistry reg;
             reg.WriteValue(UninstallKey(false), "InstallLocation", box.Home() + '/');
             vtrtest::WriteFile(box.Home() + "/keep.txt", "");
         },
         3, false, {"/home/keep.txt"}},
        {"start-menu entry that cannot be removed",
         [](TSandbox &box) {
             box.Install(box.Root() + "/app", false);
             vtrtest::WriteFile(box.AppData() + "/settings.ini", "[General]\n");
             const QString entry = box.Home() + "/.local/share/applications/Rovatune.desktop";
             ASSERT_TRUE(QFile::remove(entry));
             vtrtest::WriteFile(entry + "/blocker", "a folder where the entry should be");
         },
         1, true, {"/app/rovatune", "/app/tidara", "/home/.config/Vantor Software/Rovatune/settings.ini"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TSandbox box;
        box.Enter();
        ResetEngine();
        c.Setup(box);
        LoadAppInfo();
        // -start: straight to the Uninstall page.
        StartPage = 3;

        TUninstaller w;
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        EXPECT_EQ(w.CurrentPage(), 3);
        ASSERT_TRUE(WaitForPage(w, 5));
        EXPECT_EQ(VisiblePages(w), 1);
        EXPECT_TRUE(Failed);
        EXPECT_FALSE(Succeeded);
        EXPECT_FALSE(w.UninstallTick->isActive());
        EXPECT_EQ(UninstallStep, c.LastStep);
        EXPECT_EQ(w.Navigation_Next->Text(), "Close");
        if (&c == &cases.first())
            Shot(w, "error");
        Click(w.Navigation_Next);
        EXPECT_EQ(ExitCode, 1);
        EXPECT_FALSE(w.isVisible());
        // Nothing more ran once the window had closed either.
        QTest::qWait(2000);
        EXPECT_EQ(UninstallStep, c.LastStep);
        EXPECT_EQ(RecordExists(false), c.RecordKept);
        for (const QString &f : c.Kept)
            EXPECT_TRUE(QFileInfo::exists(box.Root() + f)) << f.toStdString();
    }
}

TEST_P(Wizard, ClosingOnTheWelcomePageRemovesNothing)
{
    const QString folder = box.Install(box.Root() + "/app", false);
    ASSERT_TRUE(QDir().mkpath(box.AppData()));
    LoadAppInfo();
    TUninstaller w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(WaitForPage(w, 1));
    // Tab goes round the page's two controls only, each showing its focus line: no invisible
    // stops on the layout's containers.
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    QList<QWidget *> stops;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(w.focusWidget() ? w.focusWidget() : static_cast<QWidget *>(&w), Qt::Key_Tab);
        stops << w.focusWidget();
        auto *control = qobject_cast<FXWindowsControl *>(w.focusWidget());
        EXPECT_TRUE(control && control->FocusLineVisible())
            << i << ": " << (w.focusWidget() ? w.focusWidget()->metaObject()->className() : "none");
    }
    EXPECT_EQ(QSet<QWidget *>(stops.begin(), stops.end()),
              QSet<QWidget *>({w.Option_RemoveProgramData, w.Navigation_Next}));
    // The title bar's close button.
    FXTitleBarPanel *bar = w.TitleBarPanel();
    ASSERT_TRUE(bar->ButtonVisible(FXTitleBarButton::Close));
    EXPECT_FALSE(bar->ButtonVisible(FXTitleBarButton::Minimize));
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->ButtonRect(FXTitleBarButton::Close).center());
    ASSERT_TRUE(Pump([&] { return !w.isVisible(); }));
    EXPECT_TRUE(Closing);
    EXPECT_EQ(ExitCode, 1);
    EXPECT_TRUE(QFileInfo::exists(folder + "rovatune"));
    EXPECT_TRUE(QFileInfo::exists(box.AppData()));
    EXPECT_TRUE(RecordExists(false));
}

// -start -keep-app-data -auto-close: straight to the Uninstall page, the data folder kept, and the
// window closes by itself at the end.
TEST(WizardStart, KeepsAppDataAndClosesByItself)
{
    TSandbox box;
    box.Enter();
    ResetEngine();
    const QString folder = box.Install(box.Root() + "/app", false);
    ASSERT_TRUE(QDir().mkpath(box.AppData()));
    LoadAppInfo();
    StartPage = 3;
    RemoveProgramData = false;
    AutoClose = true;

    TUninstaller w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.CurrentPage(), 3);
    ASSERT_TRUE(Pump([&] { return !w.isVisible(); }));
    EXPECT_TRUE(Succeeded);
    EXPECT_TRUE(Closing);
    EXPECT_EQ(ExitCode, 0);
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QFileInfo::exists(box.AppData()));
    ResetEngine();
}

INSTANTIATE_TEST_SUITE_P(Looks, Wizard, ::testing::Values("light", "dark"),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

TEST(WizardDialogs, HelpTextInADialog)
{
    InstallDialogFunction();
    QString title, text;
    bool clicked = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog || clicked)
            return;
        if (auto *t = dialog->findChild<FXTextBox *>("DialogTitle"))
            title = t->Text();
        if (auto *t = dialog->findChild<FXTextBox *>("DialogText"))
            text = t->Text();
        vtrtest::SaveScreenshot(dialog, "tidara-help");
        for (FXButton *b : dialog->findChildren<FXButton *>())
            if (b->Text().compare("OK", Qt::CaseInsensitive) == 0 && b->isVisible()) {
                clicked = true;
                QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
            }
    });
    poll.start(50);
    ShowHelp(false);  // returns once the dialog is closed
    SetDialogFunction(nullptr);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(title, "Help");
    EXPECT_TRUE(text.startsWith("Avalabile Parameters:\n\n------------------------\n-help -> Shows this information"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("-r <filename> -> Load installer report")) << text.toStdString();
}

// With a window system, the process's identifier also names the desktop entry its windows
// belong to.
TEST(CurrentAppRegistration, IdentifierNamesTheDesktopEntry)
{
    TCurrentAppRegistration &current = CurrentAppRegistration();
    current.SetAppUserModelID("com.vantorsoft.rovatune");
    EXPECT_EQ(current.AppUserModelID(), "com.vantorsoft.rovatune");
    EXPECT_EQ(QGuiApplication::desktopFileName(), "com.vantorsoft.rovatune");
    current.SetAppUserModelID(QString());
}

} // namespace
