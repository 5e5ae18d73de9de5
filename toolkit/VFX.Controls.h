#pragma once
// FXWindowsControl, the base of every toolkit control, and its helpers.
//
// Painting: a control draws itself in PaintBuffer(QPainter&). Qt's backing store already paints
// each window off-screen and draws non-opaque children over their parents, so a transparent
// control shows whatever lies behind it (the "background capture") and a change repaints only the
// control's rectangle: the parent's pixels under it, the control and the siblings above it.
// Opacity multiplies down the parent chain (EffectiveOpacity). DrawTo renders a control and its
// children into any painter, for code that needs the pixels.
//
// Update cycle: UpdateColors (resolve colours from CustomColors or the theme), UpdateRects (lay
// out), Redraw (repaint). A setter stores only a changed value and runs the smallest step.
//
// Alignment: a control with Align other than None is docked VCL style inside its parent (see
// AlignControls); the parent re-aligns on every resize.

#include "VFX.Types.h"

#include <QDateTime>
#include <QFlags>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QFont;
class QPainter;

// A popup menu a control can show (implemented by the toolkit's popup menu).
class IFXPopupMenu
{
public:
    virtual ~IFXPopupMenu() = default;
    // Opens the menu with its top-left at a screen point.
    virtual void PopupAtPoint(const QPoint &ScreenPos) = 0;
};

// Margins or padding: four sides plus Around (all sides), Horizontal and Vertical.
class FXSideValues : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(int Right READ Right WRITE SetRight)
    Q_PROPERTY(int Bottom READ Bottom WRITE SetBottom)
    Q_PROPERTY(int Around READ Around WRITE SetAround)
    Q_PROPERTY(int Horizontal READ Horizontal WRITE SetHorizontal)
    Q_PROPERTY(int Vertical READ Vertical WRITE SetVertical)
public:
    explicit FXSideValues(QObject *Owner = nullptr) : QObject(Owner) {}
    int Left() const { return FValues[0]; }
    int Top() const { return FValues[1]; }
    int Right() const { return FValues[2]; }
    int Bottom() const { return FValues[3]; }
    int Around() const { return FValues[4]; }
    int Horizontal() const { return FValues[5]; }
    int Vertical() const { return FValues[6]; }
    void SetLeft(int v) { Set(0, v); }
    void SetTop(int v) { Set(1, v); }
    void SetRight(int v) { Set(2, v); }
    void SetBottom(int v) { Set(3, v); }
    void SetAround(int v) { Set(4, v); }
    void SetHorizontal(int v) { Set(5, v); }
    void SetVertical(int v) { Set(6, v); }
    // Left + Horizontal + Around, and so on.
    int AbsoluteLeft() const { return Left() + Horizontal() + Around(); }
    int AbsoluteTop() const { return Top() + Vertical() + Around(); }
    int AbsoluteRight() const { return Right() + Horizontal() + Around(); }
    int AbsoluteBottom() const { return Bottom() + Vertical() + Around(); }
    // Moves each side inward (Inflate) or outward (Expand) by its absolute value.
    QRect Inflate(const QRect &R) const;
    QRect Expand(const QRect &R) const;
    // Multiplies all seven values (truncated); used on a DPI change.
    void ScaleBy(double Factor);
    std::function<void()> OnChange;

private:
    void Set(int i, int v);
    int FValues[7] = {};
};

enum class FXFocusFlag { CatchTab = 1, CatchLeft = 2, CatchUp = 4, CatchRight = 8, CatchDown = 16 };
Q_DECLARE_FLAGS(FXFocusFlags, FXFocusFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(FXFocusFlags)

enum class FXRedrawFlag { RedrawBuffer = 1, Paint = 2, Invalidate = 4, UpdateChildren = 8, UpdateAbove = 16, Force = 32 };
Q_DECLARE_FLAGS(FXRedrawFlags, FXRedrawFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(FXRedrawFlags)

class FXWindowsControl : public QWidget, public IFXComponent, public IFXControl
{
    Q_OBJECT
    Q_PROPERTY(int Opacity READ Opacity WRITE SetOpacity)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(bool Invisible READ Invisible WRITE SetInvisible)
    Q_PROPERTY(FXSideValues *MarginsFill READ MarginsFill)
    Q_PROPERTY(FXSideValues *InnerMarginsFill READ InnerMarginsFill)
    Q_PROPERTY(FXSideValues *PaddingFill READ PaddingFill)
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)
public:
    explicit FXWindowsControl(QWidget *Parent = nullptr);
    ~FXWindowsControl() override;

    // --- state -------------------------------------------------------------------------------
    FXControlState InteractionState() const { return FInteractionState; }
    FXControlState PreviousState() const { return FPreviousState; }
    void SetInteractionState(FXControlState Value);
    int Opacity() const { return FOpacity; }
    void SetOpacity(int Value);
    bool Invisible() const { return FOpacity == 0; }
    void SetInvisible(bool Value) { SetOpacity(Value ? 0 : 100); }
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    // Opacity times the parent chain's (a non-transparent parent contributes its own), 0..1.
    double EffectiveOpacity() const;
    // False lets mouse hits fall through to what lies below.
    bool HitTest() const { return FHitTest; }
    void SetHitTest(bool Value);
    bool TabStop() const;
    void SetTabStop(bool Value);
    FXFocusFlags FocusFlags;
    int Tag() const { return FTag; }
    void SetTag(int Value) { FTag = Value; }
    // Text for the toolkit's hint window (kept here, not as a Qt tool tip).
    QString Hint() const { return FHint; }
    // Shown by the application's hint window (VFX.Hint) when the pointer rests on the control.
    void SetHint(const QString &Value);
    // Shown on a secondary click (not owned).
    IFXPopupMenu *PopupMenu = nullptr;
    // True when the accent focus line is drawn now (focus entered by keyboard).
    bool FocusLineVisible() const;
    bool AutoFocusLine() const { return FAutoFocusLine; }
    QDateTime LastDrawTime() const { return FLastDraw; }

    // --- geometry ------------------------------------------------------------------------------
    int Left() const { return x(); }
    int Top() const { return y(); }
    int Width() const { return width(); }
    int Height() const { return height(); }
    void SetLeft(int v) { move(v, y()); }
    void SetTop(int v) { move(x(), v); }
    void SetWidth(int v) { resize(v, height()); }
    void SetHeight(int v) { resize(width(), v); }
    // Point views of width/height and left/top.
    QPoint Size() const { return QPoint(width(), height()); }
    void SetSize(const QPoint &v) { resize(v.x(), v.y()); }
    QPoint Position() const { return pos(); }
    void SetPosition(const QPoint &v) { move(v); }
    // Grows outward: left/top move by minus the first two, width/height grow by the last two.
    void Inflate(int ALeft, int ATop, int AWidth, int AHeight);
    FXSideValues *MarginsFill() const { return FMarginsFill; }
    FXSideValues *InnerMarginsFill() const { return FInnerMarginsFill; }
    FXSideValues *PaddingFill() const { return FPaddingFill; }
    // (0, 0, width, height); client = that inflated by InnerMarginsFill; content = client
    // inflated by PaddingFill.
    QRect AbsoluteRect() const { return QRect(0, 0, width(), height()); }
    QRect ClientRect() const;
    virtual QRect ContentRect() const;
    // Where aligned children are docked: the client rectangle less PaddingFill (a scrolling
    // container moves it with its content).
    virtual QRect AlignmentRect() const;
    FXAlign Align() const { return FAlign; }
    void SetAlign(FXAlign Value);
    bool AlignWithMargins() const { return FAlignWithMargins; }
    void SetAlignWithMargins(bool Value);

    // --- drawing and theme ---------------------------------------------------------------------
    // Repaints (the flags keep the toolkit's vocabulary; Qt's backing store repaints the
    // children and the controls above in the dirty region by itself).
    virtual void Redraw(FXRedrawFlags Flags);
    void Redraw(bool RedrawAbove) override;
    void Redraw() { Redraw(true); }
    virtual void RedrawChildren();
    virtual void RedrawControlsAbove();
    bool IsContainer() const override { return false; }
    // The colour the control presents to its children.
    FXColor Background() const override;
    // UpdateColors, UpdateRects, repaint, then the children when UpdateChildren.
    void UpdateTheme(bool UpdateChildren) override;
    // Draws the control and its visible children into a painter (Destination in its coordinates).
    void DrawTo(QPainter &ACanvas, const QRect &Destination);
    void DrawTo(const QRect &Client, QPainter &ACanvas, const QRect &Destination);
    // The finished look of the control as an image (what the toolkit calls its buffer).
    QImage Buffer();
    FXColor GetParentBackgroundColor(FXColor Default) const;
    // Sibling toolkit controls created after this one whose bounds overlap it.
    QList<FXWindowsControl *> GetControlsAbove() const;
    QList<FXWindowsControl *> GetChildControls() const;
    // Creates native handles for this control and all toolkit descendants.
    void AllocateHandles();

    // Number of PaintBuffer runs in the process (for the paint benchmark).
    static long PaintCount();

    std::function<void(QWidget *Sender)> OnPaint;
    std::function<void(QWidget *Sender)> OnMouseEnter;
    std::function<void(QWidget *Sender)> OnMouseLeave;
    std::function<void(QWidget *Sender)> OnClick;

protected:
    // The update cycle; subclasses override.
    virtual void PaintBuffer(QPainter &Canvas);
    virtual void UpdateRects() {}
    virtual void UpdateColors() {}
    virtual void UpdateFocusRect();
    // Runs after every interaction-state change (default: repaint).
    virtual void InteractionStateChanged(FXControlState AState);
    // DPI change: scales the three side values and the font.
    virtual void ScaleChanged(double Factor);
    // Turns the focus line on for this control class.
    void SetAutoFocusLine(bool Value) { FAutoFocusLine = Value; }
    // Fills the area with the background colour when the control is not transparent.
    void PaintBackground(QPainter &Canvas);
    // A click through the mouse: subclasses add their behaviour then call the base.
    virtual void Click();

    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void changeEvent(QEvent *e) override;

    QRect FFocusRect;
    bool FEnteredByKeyboard = false;

private:
    void SideValuesChanged();
    static QFont FontFromHeightDefault();

    FXControlState FInteractionState = FXControlState::None;
    FXControlState FPreviousState = FXControlState::None;
    int FOpacity = 100;
    bool FTransparent = true;
    bool FHitTest = true;
    bool FAutoFocusLine = false;
    bool FCreated = false;
    bool FAlignWithMargins = true;
    FXAlign FAlign = FXAlign::None;
    int FTag = 0;
    QString FHint;
    FXSideValues *FMarginsFill;
    FXSideValues *FInnerMarginsFill;
    FXSideValues *FPaddingFill;
    QDateTime FLastDraw;
};

// A control that hosts other controls; publishes PaddingFill and counts as a container.
class FXContainerWindowsControl : public FXWindowsControl
{
    Q_OBJECT
public:
    // Not a Tab stop: it draws no focus, so the keyboard would seem lost on it.
    explicit FXContainerWindowsControl(QWidget *Parent = nullptr) : FXWindowsControl(Parent) { SetTabStop(false); }
    bool IsContainer() const override { return true; }
};

// Docks the aligned toolkit children of Parent VCL style: Top, Bottom, Left, Right, then Client,
// each group in child order, inside Parent's rectangle (less its PaddingFill when it is a toolkit
// control) and keeping each child's MarginsFill when it aligns with margins.
void AlignControls(QWidget *Parent);
