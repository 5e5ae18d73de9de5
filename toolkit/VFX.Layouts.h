#pragma once
// The toolkit's containers: FXLayout (a themed surface that hosts controls), FXScrollLayout (a
// layout whose content scrolls, with thin toolkit scrollbars and an animated wheel), FXPanel (a
// plain themed panel, optionally with an accent line) and FXScrollBox (a box whose wheel scrolls
// in smooth 20-pixel ticks).
//
// The container class FXLayout shares its name with the alignment enumeration FXLayout of
// VFX.Types, so the classes of this unit live in namespace VFX::Layouts; all but FXLayout are
// also available unqualified.
//
//   auto *list = new FXScrollLayout(form);
//   list->SetAlign(FXAlign::Client);
//   auto *row = new FXButton(list);        // children reaching below the layout scroll
//   row->setGeometry(10, 400, 140, 35);

#include "VFX.Controls.h"
#include "VFX.Scrollbar.h"

#include <vector>

class FXColorSets;
class FXColorSet;
class FXCompleteColorSet;
class FXCompleteColorSets;
class QTimer;

// One child as the scroll range sees it, along one axis.
struct FXScrollChildExtent
{
    // Aligned to the start (left/top) or not aligned and anchored to the start only.
    bool StartAnchored = true;
    // Aligned to the far edge (right/bottom): adds its size to the sum.
    bool EndAligned = false;
    int Offset = 0; // left or top, in the layout's (scrolled) coordinates
    int Size = 0;   // width or height
};
// The maximum of a scroll layout's scrollbar on one axis: Visible is the visible extent,
// Position the current position, Extend the extra room added to a positive range. Never negative.
int ComputeScrollRange(const std::vector<FXScrollChildExtent> &Children, int Position, int Visible, int Extend);

namespace VFX::Layouts {

class FXScrollLayout;

// The base of the layouts: draw colours from the theme (or CustomColors) and the fill behind
// the children.
class FXCustomLayout : public FXContainerWindowsControl
{
    Q_OBJECT
public:
    explicit FXCustomLayout(QWidget *Parent = nullptr);
    ~FXCustomLayout() override;

    FXColorSets *CustomColors() const { return FCustomColors; }
    const FXCompleteColorSet *DrawColors() const { return FDrawColors; }
    // Fill the whole area with the control colour even when transparent parts would show.
    bool KeepSolid() const { return FKeepSolid; }
    void SetKeepSolid(bool Value);
    FXBackgroundColor BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(FXBackgroundColor Value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    // Corner ellipse size of the filled area, as a button's (0: square). Rounded corners show
    // what lies behind the layout; KeepSolid still fills the whole area.
    int Roundness() const { return FRoundness; }
    void SetRoundness(int Value);
    // The colour behind the children: background or interior, by BackgroundColor.
    FXColor Background() const override;
    // After every size change, once the children are realigned.
    std::function<void(QWidget *Sender)> OnResize;

protected:
    void UpdateColors() override;
    void PaintBuffer(QPainter &Canvas) override;
    bool event(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    // Runs when children come, go, move, resize, show or hide.
    virtual void ChildrenChanged() {}
    bool eventFilter(QObject *Watched, QEvent *e) override;
    void UpdateOpaque();

private:
    void AdjustAutoSize();
    FXColorSets *FCustomColors;
    FXCompleteColorSet *FDrawColors;
    bool FKeepSolid = false;
    bool FAutoSize = false;
    int FRoundness = 0;
    FXBackgroundColor FBackgroundColor = FXBackgroundColor::Background;
};

class FXLayout : public FXCustomLayout
{
    Q_OBJECT
public:
    explicit FXLayout(QWidget *Parent = nullptr) : FXCustomLayout(Parent) {}
};

// The scrollbars of a scroll layout: their size follows the layout, their maximum comes from
// the layout's children (CalcAutoRange).
class FXScrollViewScrollbar : public FXScrollbar
{
    Q_OBJECT
public:
    explicit FXScrollViewScrollbar(QWidget *Parent = nullptr) : FXScrollbar(Parent) {}
    // Sets the maximum from the children of the scroll layout it belongs to.
    void CalcAutoRange();
};

class FXScrollLayout : public FXCustomLayout
{
    Q_OBJECT
public:
    explicit FXScrollLayout(QWidget *Parent = nullptr);
    ~FXScrollLayout() override;

    int PositionX() const;
    void SetPositionX(int Value);
    int PositionY() const;
    void SetPositionY(int Value);
    int RangeX() const;
    int RangeY() const;
    bool ShowScrollbars() const { return FShowScrollbars; }
    void SetShowScrollbars(bool Value);
    bool EnableHorizontal() const { return FEnableHorizontal; }
    void SetEnableHorizontal(bool Value);
    bool EnableVertical() const { return FEnableVertical; }
    void SetEnableVertical(bool Value);
    int ScrollExtendX() const { return FScrollExtendX; }
    void SetScrollExtendX(int Value);
    int ScrollExtendY() const { return FScrollExtendY; }
    void SetScrollExtendY(int Value);
    // The wheel scrolls (else it passes to the parent).
    bool HandleScrolling = true;
    bool ScrollAnimation = true;
    bool KeepScrollAlignment() const { return FKeepScrollAlignment; }
    void SetKeepScrollAlignment(bool Value);

    FXScrollViewScrollbar *VertScrollbar() const;
    FXScrollViewScrollbar *HorzScrollbar() const;
    // True while a wheel animation runs on either axis.
    bool Scrolling() const;
    // The client rectangle less the visible scrollbars.
    QRect VisibleClientRect() const;
    // Where aligned children are placed: scrolled with the content.
    QRect AlignmentRect() const override;
    // Moves the content by (dx, dy): the window's pixels and children move, nothing is
    // repainted but the uncovered strip.
    void ScrollBy(int DX, int DY);
    // Recomputes both ranges and places the scrollbars.
    void UpdateScrollbars();

protected:
    void wheelEvent(QWheelEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;
    void ChildrenChanged() override;

private:
    friend class FXScrollViewScrollbar;
    void PositionChanged();
    void PlaceScrollbars();

    FXScrollViewScrollbar *FVert = nullptr;
    FXScrollViewScrollbar *FHorz = nullptr;
    FXWheelScroller FWheel;
    bool FShowScrollbars = true;
    bool FEnableHorizontal = true;
    bool FEnableVertical = true;
    bool FKeepScrollAlignment = false;
    int FScrollExtendX = 100;
    int FScrollExtendY = 100;
    QPoint FLastScroll;
    bool FUpdating = false; // inside UpdateScrollbars or ScrollBy: child events are ours
    bool FUpdatePending = false;
    bool FDirty = false; // children changed since the last UpdateScrollbars
    // Runs a pending recomputation now (readers of ranges and positions see current values).
    void Flush() const;
};

// A panel that passes the toolkit's window messages (1536-2036) on to its children.
class FXPanelBase : public FXContainerWindowsControl
{
    Q_OBJECT
public:
    explicit FXPanelBase(QWidget *Parent = nullptr);

protected:
    bool event(QEvent *e) override;
};

class FXPanel : public FXPanelBase
{
    Q_OBJECT
public:
    explicit FXPanel(QWidget *Parent = nullptr);

    FXCompleteColorSets *CustomColors() const { return FCustomColors; }
    const FXCompleteColorSet *DrawColors() const { return FDrawColors; }
    FXBackgroundColor BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(FXBackgroundColor Value);
    // A rounded accent bar down the left side, AccentLineWidth wide.
    bool AccentLine() const { return FAccentLine; }
    void SetAccentLine(bool Value);
    int AccentLineWidth() const { return FAccentLineWidth; }
    void SetAccentLineWidth(int Value);
    FXColor Background() const override;

protected:
    void UpdateColors() override;
    void PaintBuffer(QPainter &Canvas) override;

private:
    FXCompleteColorSets *FCustomColors;
    FXCompleteColorSet *FDrawColors;
    FXBackgroundColor FBackgroundColor = FXBackgroundColor::Background;
    bool FAccentLine = false;
    int FAccentLineWidth = 8;
};

class FXScrollBoxScrollBar : public FXScrollbar
{
    Q_OBJECT
public:
    explicit FXScrollBoxScrollBar(QWidget *Parent = nullptr) : FXScrollbar(Parent) {}
};

// A box whose children scroll: its range is the extent of its children; the wheel moves it in
// ScrollSpeed steps, played out 20 pixels per tick of a 1 ms timer when AnimateScroll is on.
class FXScrollBox : public FXContainerWindowsControl
{
    Q_OBJECT
public:
    explicit FXScrollBox(QWidget *Parent = nullptr);
    ~FXScrollBox() override;

    FXColorSets *CustomColors() const { return FCustomColors; }
    const FXCompleteColorSet *DrawColors() const { return FDrawColors; }
    int ScrollSpeed = 25;
    bool AnimateScroll = true;
    // Framework auto scroll: the wheel acts only while on.
    bool AutoScroll = true;
    bool KeepScrollAlignment = false;
    FXBackgroundColor BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(FXBackgroundColor Value);
    bool ScrollbarEnableVertical() const { return FEnableVertical; }
    void SetScrollbarEnableVertical(bool Value);
    bool ScrollbarEnableHorizontal() const { return FEnableHorizontal; }
    void SetScrollbarEnableHorizontal(bool Value);
    int ScrollExtendX() const { return FScrollExtendX; }
    void SetScrollExtendX(int Value);
    int ScrollExtendY() const { return FScrollExtendY; }
    void SetScrollExtendY(int Value);
    FXScrollBoxScrollBar *VertScrollbar() const { return FVert; }
    FXScrollBoxScrollBar *HorzScrollbar() const { return FHorz; }
    int PositionX() const;
    int PositionY() const;
    void SetPositionX(int Value);
    void SetPositionY(int Value);
    // True while wheel offsets are still being played out.
    bool Scrolling() const;
    // Removes and frees every child control except the two scrollbars.
    void DestroyAll();
    void UpdateScrollbars();
    FXColor Background() const override;
    std::function<void(QWidget *Sender)> OnScroll;

protected:
    void UpdateColors() override;
    void PaintBuffer(QPainter &Canvas) override;
    void wheelEvent(QWheelEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool event(QEvent *e) override;
    bool eventFilter(QObject *Watched, QEvent *e) override;

private:
    void Tick();
    void PositionChanged();
    // Set before the colour sets are made: making them sends child events already.
    FXScrollBoxScrollBar *FVert = nullptr;
    FXScrollBoxScrollBar *FHorz = nullptr;
    bool FUpdating = false;
    FXColorSets *FCustomColors;
    FXCompleteColorSet *FDrawColors;
    QTimer *FTimer = nullptr;
    int FPendingX = 0;
    int FPendingY = 0;
    QPoint FLastScroll;
    bool FEnableVertical = true;
    bool FEnableHorizontal = true;
    int FScrollExtendX = 0;
    int FScrollExtendY = 100;
    FXBackgroundColor FBackgroundColor = FXBackgroundColor::Background;
};

} // namespace VFX::Layouts

using VFX::Layouts::FXCustomLayout;
using VFX::Layouts::FXPanel;
using VFX::Layouts::FXPanelBase;
using VFX::Layouts::FXScrollBox;
using VFX::Layouts::FXScrollBoxScrollBar;
using VFX::Layouts::FXScrollLayout;
using VFX::Layouts::FXScrollViewScrollbar;
