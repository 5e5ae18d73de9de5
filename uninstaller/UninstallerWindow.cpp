#include "UninstallerWindow.h"

#include "VFX.Button.h"
#include "VFX.Colors.h"
#include "VFX.Graphics.h"
#include "VFX.Progress.h"
#include "VFX.ThemeManager.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QPainter>
#include <QTimer>

namespace {

struct TPageText
{
    const char *Heading;
    const char *Body;
};

TPageText PageText(int Page)
{
    switch (Page) {
    case 2:
        return {"The following processes need to be closed",
                "The following processes are interrupting the installation. Please save any work you may have, and close the applications."};
    case 3: return {"Uninstalling....", ""};
    case 4:
        return {"The application was successfully uninstalled",
                "The application has been successfully removed from your computer! You may now close this window"};
    case 5:
        return {"The uninstallation process has failed",
                "Try checking if any of the files are open and close them if they are. Than retry the uninstall process. If that still doesn't work, please restart your computer and try again."};
    default:
        return {"", "This application will help you uninstall this program from your computer and automatically remove any leftover files. To continue press uninstall."};
    }
}

} // namespace

TUninstallerPlaceholder::TUninstallerPlaceholder()
    : FNext(new FXButton(this)), FTerminate(new FXButton(this)), FProgress(new FXProgress(this)),
      FUninstallTick(new QTimer(this))
{
    setWindowTitle(QStringLiteral("%1 Uninstaller").arg(AppInfo.AppName));
    setFixedSize(734, 461);
    FNext->setGeometry(734 - 20 - 140, 461 - 20 - 35, 140, 35);
    FNext->SetButtonKind(FXButtonKind::Accent);
    FNext->OnClick = [this](QWidget *) { NavClicker(); };
    FTerminate->setGeometry(20, 461 - 20 - 35, 140, 35);
    FTerminate->SetText(QStringLiteral("Terminate All"));
    FTerminate->OnClick = [](QWidget *) { TerminateBlockingProcess(); };
    FProgress->setGeometry(20, 300, 734 - 40, 8);
    FUninstallTick->setInterval(750);
    QObject::connect(FUninstallTick, &QTimer::timeout, this, [] { UninstallTickTimer(); });
    SetUninstallerWindow(this);
}

TUninstallerPlaceholder::~TUninstallerPlaceholder()
{
    if (UninstallerWindow() == this)
        SetUninstallerWindow(nullptr);
}

void TUninstallerPlaceholder::SetPage(int Page)
{
    if (Page == 0)
        return;
    if (Page == 3 && FindRunningInstance()) {
        SetPage(2);
        return;
    }
    if (Page == 3)
        FUninstallTick->start();
    FCurrentPage = Page;
    FNext->setVisible(Page != 3);
    FNext->SetText(Page >= 4 ? QStringLiteral("Close") : Page == 1 ? QStringLiteral("Uninstall") : QStringLiteral("Next"));
    FTerminate->setVisible(Page == 2);
    FProgress->setVisible(Page == 3);
    update();
}

void TUninstallerPlaceholder::SetProgress(int Percent) { FProgress->SetValue(Percent); }

void TUninstallerPlaceholder::StopUninstallTick() { FUninstallTick->stop(); }

void TUninstallerPlaceholder::NavClicker()
{
    switch (FCurrentPage) {
    case 1: SetPage(3); break;
    case 2:
        if (!FindRunningInstance())
            SetPage(3);
        break;
    case 4:
    case 5:
        AutoClose = true;
        FinishIfAutoClose();
        break;
    default: break;
    }
}

void TUninstallerPlaceholder::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const FXCompleteColorSet *c = ThemeManager->SystemColor();
    p.fillRect(rect(), ToQColor(c->BackGround()));
    p.setPen(ToQColor(c->ForeGround()));
    const TPageText text = PageText(FCurrentPage);
    const QString heading = FCurrentPage == 1 ? QStringLiteral("Welcome to %1 uninstaller").arg(AppInfo.AppName)
                                              : QString::fromUtf8(text.Heading);
    p.setFont(FontFromHeight(ThemeManager->FormFont, ThemeManager->LargeFontHeight, true));
    DrawTextInRect(p, QRect(20, 20, width() - 40, 40), heading, FXTextFlag::VerticalCenter);
    p.setFont(FontFromHeight(ThemeManager->FormFont, ThemeManager->FormFontHeight));
    QString body = QString::fromUtf8(text.Body);
    if (FCurrentPage == 2)
        body += "\n\n" + QFileInfo(AppInfo.ExeLocation).fileName();
    DrawTextInRect(p, QRect(20, 80, width() - 40, 200), body, FXTextFlag::WordWrap);
}

void TUninstallerPlaceholder::closeEvent(QCloseEvent *Event)
{
    if (!Closing)
        FinishUninstaller();
    Event->accept();
}
