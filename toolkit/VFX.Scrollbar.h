#pragma once
// FXScrollbar: a thin scrollbar that expands on hover (animated by an FXIntAnim), with arrow
// buttons, dragging and auto-repeat. FXWheelScroller: the pair of scrollbars of a scrolling
// control with the animations that play its wheel moves out.

#include "VFX.Controls.h"

#include <functional>
#include <memory>

class FXCompleteColorSet;
class FXCompleteColorSets;
class FXIntAnim;
class QTimer;
class QWheelEvent;

class FXScrollbar : public FXWindowsControl
{
    Q_OBJECT
    Q_PROPERTY(int ExpandValue READ ExpandValue WRITE SetExpandValue)
public:
    explicit FXScrollbar(QWidget *Parent = nullptr);
    ~FXScrollbar() override;

    FXOrientation Orientation() const { return FOrientation; }
    void SetOrientation(FXOrientation Value);
    int Position() const { return FPosition; }
    // Clamped into Min..Max; raises OnChangeValue.
    void SetPosition(int Value);
    int Min() const { return FMin; }
    // Raises the position and the maximum to at least the new minimum.
    void SetMin(int Value);
    int Max() const { return FMax; }
    // Lowers the position to at most the new maximum.
    void SetMax(int Value);
    int SmallChange = 1;
    int PageSize() const { return FPageSize; }
    void SetPageSize(int Value);
    bool Minimised() const { return FMinimised; }
    void SetMinimised(bool Value);
    bool AutoMinimise = true;
    bool Animation = true;
    int CustomScrollbarSize() const { return FCustomSize; }
    void SetCustomScrollbarSize(int Value);
    bool EnableButtons() const { return FEnableButtons; }
    void SetEnableButtons(bool Value);
    bool PreferLeftSide() const { return FPreferLeftSide; }
    void SetPreferLeftSide(bool Value);
    FXCompleteColorSets *CustomColors() const { return FCustomColors; }
    std::function<void(QWidget *Sender)> OnChange;      // user changes
    std::function<void(QWidget *Sender)> OnChangeValue; // every change

    // (Position - Min) / (Max - Min), 0 when Max = Min.
    double GetPercentage() const { return GetPercentageCustom(FPosition); }
    double GetPercentageCustom(int Value) const;
    // 0 (minimised) .. 255 (expanded).
    int ExpandValue() const { return FExpand; }
    void SetExpandValue(int Value);
    // Thumb rectangle along the bar (for tests and drawing).
    QRect ThumbRect() const;
    int ThumbLength() const;

protected:
    void UpdateColors() override;
    void UpdateRects() override;
    void PaintBuffer(QPainter &Canvas) override;
    void InteractionStateChanged(FXControlState AState) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void UserSetPosition(int Value);
    int Along(const QPoint &p) const;
    int Length() const;
    int Cross() const;
    int ButtonSide() const;

    FXOrientation FOrientation = FXOrientation::Vertical;
    int FPosition = 0, FMin = 0, FMax = 100, FPageSize = 1;
    bool FMinimised = true;
    int FCustomSize = 0;
    bool FEnableButtons = true;
    bool FPreferLeftSide = false;
    int FExpand = 0;
    int FPressedButton = 0; // -1 start arrow, 1 end arrow, 0 none
    bool FDragging = false;
    FXCompleteColorSets *FCustomColors;
    FXCompleteColorSet *FDrawColors;
    FXColor FThumbColor = 0;
    FXIntAnim *FExpandAnim;
    QTimer *FRepeat;
    QRect FDrawRect;
};

// The horizontal and vertical scrollbars of a scrolling control and their wheel animations:
// notches during a run add up, fine wheels carry their remainder to the next event, and a drag
// or an arrow press on a bar takes over from a running animation.
class FXWheelScroller
{
public:
    FXWheelScroller();
    ~FXWheelScroller();
    FXWheelScroller(const FXWheelScroller &) = delete;
    FXWheelScroller &operator=(const FXWheelScroller &) = delete;

    // Sets the bars up (orientation, no range, no focus, hidden) and makes the animations, as
    // children of Owner. PositionChanged runs on every move of either bar.
    void Attach(QObject *Owner, FXScrollbar *Horz, FXScrollbar *Vert, std::function<void()> PositionChanged);
    // True while either animation runs.
    bool Running() const;
    // Stops both animations and drops the carried remainders.
    void Stop();

    struct WheelMove
    {
        bool Horizontal = false;
        int Amount = 0; // the event's angle along the scrolled axis; 0: nothing to scroll
    };
    // What a wheel event scrolls: a tilting wheel or a touchpad's sideways move, Shift, or a
    // vertical bar without range make it horizontal.
    WheelMove WheelMoveOf(const QWheelEvent &e) const;
    // Moves one axis by Delta pixels, played out by its animation when Animate.
    void Scroll(bool Horizontal, double Delta, bool Animate = true);

private:
    FXScrollbar *FHorz = nullptr;
    FXScrollbar *FVert = nullptr;
    std::unique_ptr<FXIntAnim> FAnimX;
    std::unique_ptr<FXIntAnim> FAnimY;
    double FCarry[2] = {0, 0};
};
