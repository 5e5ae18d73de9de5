#pragma once
// The wizard window TUninstaller: a cover picture on the left and, on the right, five pages
// stacked in one container (Welcome 1, Processes 2, Uninstall 3, Success 4, Error 5, by Tag) with
// one navigation button below them. Each page change slides the new page in from the right with
// the toolkit's integer animation; the Uninstall page starts the engine's 750 ms tick.

#include "MainUnit.h"
#include "VFX.Forms.h"

#include <QImage>
#include <QList>

class CImage;
class FXButton;
class FXCheckBox;
class FXContainerWindowsControl;
class FXIconView;
class FXIntAnim;
class FXLinearStringsList;
class FXProgress;
class FXTextBox;
class QTimer;
namespace VFX::Layouts {
class FXLayout;
}

// The cover artwork: the accent colour with the product's logo and name, for one look.
QImage CoverArtwork(const QSize &Size, bool Dark, FXColor Accent, const QString &AppName);

class TUninstaller : public FXForm, public IUninstallerWindow
{
    Q_OBJECT
public:
    using TPage = VFX::Layouts::FXLayout;

    explicit TUninstaller(QWidget *AOwner = nullptr);
    ~TUninstaller() override;

    // IUninstallerWindow
    bool WindowVisible() const override { return isVisible(); }
    void SetPage(int Page) override;
    void SetProgress(int Percent) override;
    void StopUninstallTick() override;
    void CloseWindow() override { close(); }

    int CurrentPage() const { return FCurrentPage; }
    // The page with that Tag.
    TPage *Page(int Tag) const;
    // From the start of a slide until its finish handler has run.
    bool Sliding() const { return FSliding; }

    // Published handlers.
    void FormCreate();
    void FormCloseQuery(QObject *Sender, bool &CanClose);
    void NavClicker(QWidget *Sender);
    void PanelAnimateStart(QObject *Sender);
    void PanelAnimateFinish(QObject *Sender);
    void UninstallTickTimer();
    void Navigation_TerminateClick(QWidget *Sender);
    void ProcessRefreshTimer();

    // The controls, by the names of the window's description.
    CImage *Cover_Image;
    FXContainerWindowsControl *Main_Container;
    FXContainerWindowsControl *Panels_Container;
    FXContainerWindowsControl *Buttons_Container;
    FXButton *Navigation_Next;
    TPage *Page_Welcome;
    CImage *Installer_Logo;
    FXTextBox *Program_title;
    FXTextBox *Program_Install_Description;
    FXCheckBox *Option_RemoveProgramData;
    TPage *Page_Processes;
    FXLinearStringsList *Process_Names;
    FXButton *Navigation_Terminate;
    TPage *Page_Uninstall;
    QList<FXTextBox *> Uninstall_Steps;  // "| Prepare", "| Delete Files", "| Remove Records"
    FXProgress *Uninstall_Progress;
    TPage *Page_Success;
    TPage *Page_Error;
    FXIntAnim *PanelAnimate;
    QTimer *UninstallTick;
    // After "Terminate All": the list follows the processes as they end.
    QTimer *ProcessRefresh;

private:
    int NextPage(int Page);
    void SlideIn(TPage *NewPage, TPage *OldPage);
    void BuildPages();
    void UpdateCover();

    QList<TPage *> FPages;
    int FCurrentPage = 0;
    int FRefreshesLeft = 0;
    bool FSliding = false;
    TPage *FAnimatedOldPage = nullptr;  // the animation's Tag: hidden when the slide ends
};

// Hands ShowDialog the toolkit's modal dialog, parented to the wizard window when it is shown.
void InstallDialogFunction();
