#pragma once
// FXSlider: a track with an accent filling, optional tick marks and a round thumb whose inner dot
// grows on hover and shrinks on press; a hint bubble shows the position while dragging.

#include "VFX.Controls.h"

#include <functional>

class FXCompleteColorSet;
class FXCompleteColorSets;
class FXHintPopup;
class QTimer;

class FXSlider : public FXWindowsControl
{
    Q_OBJECT
public:
    explicit FXSlider(QWidget *Parent = nullptr);
    ~FXSlider() override;

    FXOrientation Orientation() const { return FOrientation; }
    void SetOrientation(FXOrientation Value);
    int Position() const { return FPosition; }
    void SetPosition(int Value);
    int Min() const { return FMin; }
    void SetMin(int Value);
    int Max() const { return FMax; }
    void SetMax(int Value);
    int SmallChange() const { return FSmallChange; }
    void SetSmallChange(int Value) { if (Value > 0) FSmallChange = Value; }
    int TotalTicks() const { return FTotalTicks; }
    void SetTotalTicks(int Value);
    bool AlwaysSnap = false;
    bool DrawSliderFilling = true;
    bool EnablePositionHint = true;
    int SliderHeight() const { return FSliderHeight; }
    void SetSliderHeight(int Value);
    int IconSize() const { return FIconSize; }
    void SetIconSize(int Value);
    bool AutomaticCursorPointer() const { return FAutomaticCursorPointer; }
    void SetAutomaticCursorPointer(bool Value);
    FXCompleteColorSets *CustomColors() const { return FCustomColors; }
    std::function<void(QWidget *Sender)> OnChange, OnChangeValue;
    // May rewrite the hint text before it is shown.
    std::function<void(QWidget *Sender, QString &Hint)> OnHint;

    double GetPercentage() const;
    // Centre of the thumb along the track, in control coordinates.
    int ThumbCenter() const;
    // Size of the inner dot in percent of IconSize (moves toward 50 idle, 65 hover, 45 press).
    int FillPercent() const { return FFill; }
    bool HintVisible() const;
    QString HintText() const;
    // The hint bubble window (null until first shown).
    QWidget *HintWindow() const;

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
    int PositionAt(int Along) const;
    int TrackStart() const;
    int TrackLength() const;
    void ShowHint();

    FXOrientation FOrientation = FXOrientation::Horizontal;
    int FPosition = 0, FMin = 0, FMax = 100, FSmallChange = 1, FTotalTicks = 0;
    int FSliderHeight = 6, FIconSize = 22;
    bool FAutomaticCursorPointer = false;
    bool FDragging = false;
    int FDragAlong = -1;
    int FFill = 50;
    FXCompleteColorSets *FCustomColors;
    FXCompleteColorSet *FDrawColors;
    QTimer *FFillTimer;
    QTimer *FHintTimer;
    FXHintPopup *FHint = nullptr;
};
