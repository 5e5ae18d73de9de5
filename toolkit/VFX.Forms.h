#pragma once
// The toolkit's top-level windows.
//
// API summary (for code building windows and dialogs on these classes):
//   FXCustomForm(QWidget *AOwner = nullptr)
//       A frameless top-level QWidget with the toolkit look: its own caption bar (TitleBarPanel(),
//       an FXTitleBarPanel docked at the top, height = GetTitlebarHeight()), theme-following
//       background (BackgroundColor(): Background or Content = interior colour), slight
//       translucency (MicaEffect), the smoke layer (SetSmokeEffect) while a dialog is open over
//       it, and WM_WINDOW_MOVED / WM_WINDOW_RESIZED sent to every control below it.
//       - Client area: the whole window, caption bar included. Controls docked with SetAlign()
//         fill the space below the caption bar (above it with SetDisableTitlebarAlign(true)).
//         Controls placed by hand start their y at GetTitlebarHeight().
//       - SetCaption(text) / Caption(): window title, drawn in the caption bar. Controls go onto
//         the caption bar as children of TitleBarPanel(); its height is the panel's height
//         (TitleBarPanel()->SetHeight(35) for dialogs); SetShowIcon/SetShowTitle choose the rest.
//       - Theme-following: Background() is the window colour; toolkit controls below it pick it
//         up; a theme change reaches every control through UpdateTheme(true).
//       - SetBorderStyle(None/Single/Sizeable/Dialog/ToolWindow/SizeToolWin): Sizeable and
//         SizeToolWin resize at the edges (window-system resize). SetBorderIcons({SystemMenu,
//         Minimize, Maximize}) chooses the caption buttons (SystemMenu = close button).
//       - ShowModal(): shows the window application-modal and runs until ModalResult() is set
//         (an FXButton with ModalResult != 0 sets it; SetModalResult(n) does too) or the window
//         closes (then mrCancel). Returns the modal result. The window is hidden, not deleted.
//       - Enter clicks the visible, enabled FXButton with Default = true, Escape the one with
//         Cancel = true (unless the focused control used the key itself).
//       - OnThemeChange(Sender, Kind, Dark, Accent), OnMove(Sender, NewPos),
//         OnCloseQuery(Sender, CanClose&) as events; UpdateTheme(bool) re-reads the theme.
//   FXForm: main-window class: SetFullScreen(bool), a default minimum size of 500 x 325 when no
//       size limit is set before the first show (DefaultConstraints()).
//   FXDialogForm(QWidget *AOwner): dialog window owned by AOwner's window (ParentForm()),
//       BorderStyle Dialog, only the close button. ShowModal() centres it on its parent (or the
//       screen), darkens the parent while open (AutoSmoke), and while open moving the dialog
//       drags the parent along (AutoMoveParent). Escape without a cancel button closes it with
//       mrCancel.
//   Drag helpers (VFX.FormClasses.h): StartWindowMove(widget, globalPos) lets a press anywhere
//       move a window (dialog bodies, fill forms), StartWindowResize for edges.
//   Modal results mrNone .. mrYesToAll and the message numbers are in VFX.FormClasses.h.

#include "VFX.FormClasses.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class FXButton;
class FXColorSet;
class FXCompleteColorSets;
class TIntAni;
class QEventLoop;

enum class FXFormBorderStyle { None, Single, Sizeable, Dialog, ToolWindow, SizeToolWin };

using FXThemeChange = std::function<void(QObject *Sender, FXThemeType Kind, bool DarkTheme, FXColor Accent)>;

class FXCustomForm : public QWidget, public IFXComponent, public IFXControl
{
    Q_OBJECT
    Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)
public:
    explicit FXCustomForm(QWidget *AOwner = nullptr);
    ~FXCustomForm() override;

    // --- look ------------------------------------------------------------------------------------
    FXCompleteColorSets *CustomColors() const { return FCustomColors; }
    FXColorSet *DrawColors() const { return FDrawColors; }
    FXBackgroundColor BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(FXBackgroundColor Value);
    bool MicaEffect() const { return FMicaEffect; }
    void SetMicaEffect(bool Value);
    bool SmokeEffect() const { return FSmokeEffect; }
    void SetSmokeEffect(bool Value);
    bool AllowThemeChangeAnimation = false;
    bool WindowUpdateLocked() const { return FWindowUpdateLocked; }
    void SetWindowUpdateLocked(bool Value);
    FXThemeChange OnThemeChange;
    std::function<void(QObject *Sender, const QPoint &NewPos)> OnMove;
    std::function<void(QObject *Sender, bool &CanClose)> OnCloseQuery;

    // --- caption and frame -----------------------------------------------------------------------
    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString &Value);
    FXTitleBarPanel *TitleBarPanel() const { return FTitleBar; }
    bool TitleBarEnabled() const { return FTitleBarEnabled; }
    void SetTitleBarEnabled(bool Value);
    bool DisableTitlebarAlign() const { return FDisableTitlebarAlign; }
    void SetDisableTitlebarAlign(bool Value);
    FXFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(FXFormBorderStyle Value);
    FXBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(FXBorderIcons Value);
    // Border style Sizeable or SizeToolWin.
    bool IsResizable() const;
    // Caption-bar height while the caption bar is enabled, else 0.
    int GetTitlebarHeight() const;
    void SetBoundsRect(const QRect &Bounds);
    // Width of the band along the edges that resizes a resizable window.
    int ResizeBorder = 6;
    // Maximised <-> normal (what the caption's maximise button and double click do).
    void ToggleMaximized();

    // --- IFXControl / IFXComponent ----------------------------------------------------------------
    void Redraw(bool RedrawAbove = true) override;
    bool IsContainer() const override { return true; }
    FXColor Background() const override { return FColor; }
    void UpdateTheme(bool UpdateChildren) override;
    FXColor ForegroundColor() const { return FForeground; }

    // --- modal -----------------------------------------------------------------------------------
    virtual int ShowModal();
    bool Modal() const { return FModalLoop != nullptr; }
    int ModalResult() const { return FModalResult; }
    // A non-zero value ends a running ShowModal.
    void SetModalResult(int Value);
    // The first visible, enabled FXButton below the window with Default / Cancel set.
    FXButton *DefaultButton() const;
    FXButton *CancelButton() const;

    // The smoke layer (a child covering the window) and its current alpha (0..255).
    QWidget *SmokeWindow() const;
    int SmokeAlpha() const;

protected:
    bool event(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void moveEvent(QMoveEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void changeEvent(QEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    // Escape with no cancel button (dialogs close with mrCancel).
    virtual void EscapeWithoutCancel() {}
    // Runs once before the first show.
    virtual void FirstShow();

private:
    class Smoke;
    void PlaceTitleBar();
    void ApplyColor(FXColor C);
    void UpdateChildrenTheme(QWidget *W, bool UpdateChildren);
    void UpdateEdgeCursor(const QPoint &LocalPos);

    FXCompleteColorSets *FCustomColors;
    FXColorSet *FDrawColors;
    FXBackgroundColor FBackgroundColor = FXBackgroundColor::Background;
    bool FMicaEffect = false;
    bool FMicaRememberedTranslucent = false;
    double FMicaRememberedOpacity = 1.0;
    bool FSmokeEffect = false;
    bool FWindowUpdateLocked = false;
    FXColor FColor = 0;
    FXColor FForeground = 0;
    FXColor FTargetColor = 0;
    bool FHasTarget = false;
    FXTitleBarPanel *FTitleBar = nullptr;
    bool FTitleBarEnabled = true;
    bool FTitleBarInitialised = false;
    bool FDisableTitlebarAlign = false;
    FXFormBorderStyle FBorderStyle = FXFormBorderStyle::Sizeable;
    FXBorderIcons FBorderIcons = FXBorderIcon::SystemMenu | FXBorderIcon::Minimize | FXBorderIcon::Maximize;
    Smoke *FSmoke = nullptr;
    Smoke *FFrameOverlay = nullptr;
    std::unique_ptr<TIntAni> FSmokeFade;
    std::unique_ptr<TIntAni> FThemeFade;
    QSize FSmokeMin, FSmokeMax;
    QPointer<QWidget> FSmokeFocus; // had the keyboard focus before the smoke took it
    int FModalResult = mrNone;
    QEventLoop *FModalLoop = nullptr;
    bool FFirstShown = false;
    bool FEdgeCursor = false;
    QPointer<QWindow> FFilteredWindow;
};

class FXForm : public FXCustomForm
{
    Q_OBJECT
public:
    explicit FXForm(QWidget *AOwner = nullptr);

    bool FullScreen() const { return FFullScreen; }
    void SetFullScreen(bool Value);
    // The minimum size given when the window has no size limit of its own.
    QSize DefaultConstraints() const { return QSize(500, 325); }

protected:
    void FirstShow() override;

private:
    bool FFullScreen = false;
    QRect FRestoreBounds;
    FXFormBorderStyle FRestoreBorderStyle = FXFormBorderStyle::Sizeable;
    bool FRestoreMaximized = false;
};

class FXDialogForm : public FXCustomForm
{
    Q_OBJECT
public:
    explicit FXDialogForm(QWidget *AOwner = nullptr);
    ~FXDialogForm() override;

    // The owner's window (may be null).
    QWidget *ParentForm() const { return FParentForm; }
    bool AutoCenter = true;
    bool AutoSmoke = true;
    bool AutoMoveParent = true;

    int ShowModal() override;
    // Centres on the parent window, or on the screen without one.
    void CenterOnParent();

protected:
    void moveEvent(QMoveEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void EscapeWithoutCancel() override { SetModalResult(mrCancel); }

private:
    QPointer<QWidget> FParentForm;
    bool FPlaced = false;
    bool FMovingParent = false;
};
