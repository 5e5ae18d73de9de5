#pragma once
// Pieces every toolkit window uses: modal result numbers, the toolkit's own window messages, the
// window-system move/resize requests, and FXTitleBarPanel, the drawn caption bar.
//
// Toolkit window messages are QEvent types 1536..2036 (FXWindowMessage). A form sends
// WM_WINDOW_MOVED / WM_WINDOW_RESIZED to every widget below it (BroadcastToolkitMessage); a
// control reacts in its event() by comparing int(e->type()).
//
// Moving and resizing go through QWindow::startSystemMove / startSystemResize so the window
// manager keeps its tiling and snapping. Where the platform refuses (offscreen, some Wayland
// setups) the window follows the mouse by itself until the button is released.
//
// FXTitleBarPanel is the caption strip at the top of an FXCustomForm (VFX.Forms.h): window icon
// and title at the left, then any controls placed on it, and the caption buttons (minimise,
// maximise/restore, close) at the right, all in the colours of ComputeTitleBarColors for the
// window's background. Dragging its free area moves the window, a double click maximises or
// restores. Which buttons show follows the form's BorderIcons and BorderStyle.

#include "VFX.Controls.h"

#include <QEvent>
#include <QFlags>

class FXCompleteColorSets;
class FXCompleteColorSet;

// --- modal results ----------------------------------------------------------------------------
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrAbort = 3;
constexpr int mrRetry = 4;
constexpr int mrIgnore = 5;
constexpr int mrYes = 6;
constexpr int mrNo = 7;
constexpr int mrClose = 8;
constexpr int mrHelp = 9;
constexpr int mrTryAgain = 10;
constexpr int mrContinue = 11;
constexpr int mrAll = 12;
constexpr int mrNoToAll = 13;
constexpr int mrYesToAll = 14;

// --- toolkit window messages -----------------------------------------------------------------
constexpr int WM_TOOLKIT_FIRST = 1536;
constexpr int WM_TOOLKIT_LAST = 2036;
constexpr int WM_WINDOW_MOVED = 1537;
constexpr int WM_WINDOW_RESIZED = 1538;
constexpr bool IsToolkitMessage(int Type) { return Type >= WM_TOOLKIT_FIRST && Type <= WM_TOOLKIT_LAST; }

class FXWindowMessage : public QEvent
{
public:
    FXWindowMessage(int Msg, QWidget *AWindow, bool ABroadcast = false)
        : QEvent(QEvent::Type(Msg)), FWindow(AWindow), FBroadcast(ABroadcast)
    {
    }
    int Msg() const { return int(type()); }
    QWidget *Window() const { return FWindow; }
    // True when the sender already delivers it to every descendant (containers do not forward).
    bool Broadcast() const { return FBroadcast; }

private:
    QWidget *FWindow;
    bool FBroadcast;
};

// Sends the message to every widget below Parent that is not a window of its own.
void BroadcastToolkitMessage(QWidget *Parent, int Msg, QWidget *Window);

// --- moving and resizing ----------------------------------------------------------------------
// Starts moving Window (a top-level widget or any widget inside one) with the mouse that is
// pressed now at GlobalPos. Returns true when the window system took over.
bool StartWindowMove(QWidget *Window, const QPoint &GlobalPos);
bool StartWindowResize(QWidget *Window, Qt::Edges Edges, const QPoint &GlobalPos);
// The edges within Border pixels of LocalPos in a window of Size (empty inside).
Qt::Edges ResizeEdgesAt(const QSize &Size, const QPoint &LocalPos, int Border);

// --- caption bar -------------------------------------------------------------------------------
enum class FXTitleBarButton { None = 0, Minimize, Maximize, Close };
enum class FXBorderIcon { SystemMenu = 1, Minimize = 2, Maximize = 4 };
Q_DECLARE_FLAGS(FXBorderIcons, FXBorderIcon)
Q_DECLARE_OPERATORS_FOR_FLAGS(FXBorderIcons)

class FXTitleBarPanel : public FXContainerWindowsControl
{
    Q_OBJECT
public:
    explicit FXTitleBarPanel(QWidget *Parent = nullptr);
    ~FXTitleBarPanel() override;

    FXCompleteColorSets *CustomColors() const { return FCustomColors; }
    FXCompleteColorSet *DrawColors() const { return FDrawColors; }
    QRect DrawRect() const { return FDrawRect; }

    bool IsContainer() const override { return true; }
    FXColor Background() const override;
    void UpdateTheme(bool UpdateChildren) override;
    using FXWindowsControl::Redraw;

    // The caption colours for a window background and foreground (ApplyTitleBarColors); the form
    // calls this on every theme update and on each step of its cross-fade.
    void ApplyTitleBarColors(FXColor Bg, FXColor Fg);
    FXColor CaptionBackground() const { return FTitleColors[0]; }

    // Caption buttons shown now, right to left: close, maximise, minimise.
    bool ButtonVisible(FXTitleBarButton Button) const;
    QRect ButtonRect(FXTitleBarButton Button) const;
    FXTitleBarButton ButtonAt(const QPoint &Pos) const;
    FXTitleBarButton HotButton() const { return FHot; }
    int ButtonWidth = 46;
    // Window icon (when set on the window) and title at the left.
    bool ShowIcon() const { return FShowIcon; }
    void SetShowIcon(bool Value);
    bool ShowTitle() const { return FShowTitle; }
    void SetShowTitle(bool Value);
    // Runs a caption button as a click would.
    void ClickButton(FXTitleBarButton Button);

protected:
    void UpdateColors() override;
    void UpdateRects() override;
    void PaintBuffer(QPainter &Canvas) override;
    bool event(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    void SetHot(FXTitleBarButton Value);
    bool WindowActive() const;

    FXCompleteColorSets *FCustomColors;
    FXCompleteColorSet *FDrawColors;
    QRect FDrawRect;
    // Background, inactive bg, hover bg, pressed bg, fg, hover fg, inactive fg, pressed fg.
    FXColor FTitleColors[8] = {};
    bool FTitleColorsSet = false;
    FXTitleBarButton FHot = FXTitleBarButton::None;
    FXTitleBarButton FPressed = FXTitleBarButton::None;
    bool FDragPending = false;
    QPoint FDragStart;
    bool FShowIcon = true;
    bool FShowTitle = true;
};
