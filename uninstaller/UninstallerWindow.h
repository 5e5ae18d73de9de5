#pragma once
// The wizard window TUninstaller: a cover picture on the left and, on the right, five pages
// stacked in one container (Welcome 1, Processes 2, Uninstall 3, Success 4, Error 5, by Tag) with
// one navigation button below them. Each page change slides the new page in from the right with
// the toolkit's integer animation; the Uninstall page starts the engine's 750 ms tick.

#include "MainUnit.h"
#include "VFX.Controls.h"

#include <QImage>
#include <QList>
#include <QWidget>

class FXButton;
class FXCheckBox;
class FXIntAnim;
class FXLinearStringsList;
class FXProgress;
class FXTextBox;
class QTimer;

// One page of the wizard: an opaque container in the window's colour, so a page sliding in
// covers the one it replaces.
class TWizardPage : public FXContainerWindowsControl
{
    Q_OBJECT
public:
    explicit TWizardPage(QWidget *Parent = nullptr);
};

// A picture fitted into the control (keeping its proportions), or icon-font glyphs drawn over
// each other, each in its own colour.
class TWizardPicture : public FXWindowsControl
{
    Q_OBJECT
public:
    enum class TGlyphColor { Accent, Foreground, Success, Critical, OnColor };
    struct TGlyph
    {
        char32_t CodePoint;  // in the Windows icon font
        TGlyphColor Color;
        double Scale = 1.0;  // of the control's glyph size
    };
    explicit TWizardPicture(QWidget *Parent = nullptr);
    void SetPicture(const QImage &Picture);
    void SetGlyphs(const QList<TGlyph> &Glyphs);
    // The glyphs' size in pixels; 0 fits them into the control.
    int GlyphSize = 0;

protected:
    void PaintBuffer(QPainter &Canvas) override;

private:
    QImage FPicture;
    QList<TGlyph> FGlyphs;
};

// The artwork on the left: the accent colour with the product's logo and name.
class TCoverPicture : public FXWindowsControl
{
    Q_OBJECT
public:
    explicit TCoverPicture(QWidget *Parent = nullptr);

protected:
    void PaintBuffer(QPainter &Canvas) override;
};

class TUninstaller : public QWidget, public IUninstallerWindow, public IFXComponent, public IFXControl
{
    Q_OBJECT
public:
    explicit TUninstaller(QWidget *Parent = nullptr);
    ~TUninstaller() override;

    // IUninstallerWindow
    bool WindowVisible() const override { return isVisible(); }
    void SetPage(int Page) override;
    void SetProgress(int Percent) override;
    void StopUninstallTick() override;
    void CloseWindow() override { close(); }

    // IFXComponent, IFXControl
    void UpdateTheme(bool UpdateChildren) override;
    bool IsContainer() const override { return true; }
    FXColor Background() const override;
    void Redraw(bool) override { update(); }

    int CurrentPage() const { return FCurrentPage; }
    // The page shown (or sliding in) now.
    TWizardPage *Page(int Tag) const;
    // From the start of a slide until its finish handler has run.
    bool Sliding() const { return FSliding; }

    // Published handlers.
    void FormCreate();
    void FormCloseQuery(bool &CanClose);
    void NavClicker(QWidget *Sender);
    void PanelAnimateStart(QObject *Sender);
    void PanelAnimateFinish(QObject *Sender);
    void UninstallTickTimer();
    void Navigation_TerminateClick(QWidget *Sender);

    // The controls, by the names of the window's description.
    TCoverPicture *Cover_Image;
    FXContainerWindowsControl *Main_Container;
    FXContainerWindowsControl *Panels_Container;
    FXContainerWindowsControl *Buttons_Container;
    FXButton *Navigation_Next;
    TWizardPage *Page_Welcome;
    TWizardPicture *Installer_Logo;
    FXTextBox *Program_title;
    FXTextBox *Program_Install_Description;
    FXCheckBox *Option_RemoveProgramData;
    TWizardPage *Page_Processes;
    FXLinearStringsList *Process_Names;
    FXButton *Navigation_Terminate;
    TWizardPage *Page_Uninstall;
    QList<FXTextBox *> Uninstall_Steps;  // "| Prepare", "| Delete Files", "| Remove Records"
    FXProgress *Uninstall_Progress;
    TWizardPage *Page_Success;
    TWizardPage *Page_Error;
    FXIntAnim *PanelAnimate;
    QTimer *UninstallTick;

protected:
    void paintEvent(QPaintEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;

private:
    int NextPage(int Page);
    void SlideIn(TWizardPage *NewPage, TWizardPage *OldPage);
    void BuildPages();

    int FCurrentPage = 0;
    bool FSliding = false;
    TWizardPage *FAnimatedOldPage = nullptr;  // the animation's Tag: hidden when the slide ends
};

// Hands ShowDialog the toolkit's modal box, parented to the wizard window when it is shown.
void InstallDialogFunction();
