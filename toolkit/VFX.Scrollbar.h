#pragma once
// FXScrollbar: a thin scrollbar that expands on hover (animated by an FXIntAnim), with arrow
// buttons, dragging and auto-repeat.

#include "VFX.Controls.h"

#include <functional>

class FXCompleteColorSet;
class FXCompleteColorSets;
class FXIntAnim;
class QTimer;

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
