#pragma once
// FXProgress: a thin progress line with an accent bar that glides to a new value in 250 ms, and an
// indeterminate ("Intermediate") mode with a moving segment. Both movements are stepped every
// 10 ms by a timer of the animation clock (VFX.Animations.h).

#include "VFX.Controls.h"

class FXColorSets;
class FXCompleteColorSet;
class FXCompleteColorSets;
class FXAnimationTimer;

enum class FXProgressKind { Normal, Intermediate, Paused, Error };

class FXProgress : public FXWindowsControl
{
    Q_OBJECT
public:
    explicit FXProgress(QWidget *Parent = nullptr);

    int Value() const { return FValue; }
    // Percent 0..100; values outside are ignored.
    void SetValue(int Value);
    FXProgressKind ProgressKind() const { return FKind; }
    void SetProgressKind(FXProgressKind Value);
    FXOrientation Orientation() const { return FOrientation; }
    void SetOrientation(FXOrientation Value);
    bool Animations = true;
    int ProgressActiveLineSize() const { return FActiveSize; }
    void SetProgressActiveLineSize(int Value);
    int ProgressLineSize() const { return FLineSize; }
    void SetProgressLineSize(int Value);
    FXCompleteColorSets *CustomColors() const { return FCustomColors; }
    // Paused (foreground) and Error (background) colours per look.
    FXColorSets *CustomOtherColors() const { return FCustomOtherColors; }
    // Stops the movement and clears offset, segment and animation.
    void Reset();

    // The value currently shown (Value plus the glide offset).
    double ShownValue() const { return FValue + FOffset; }
    // Length of the active bar in pixels.
    int ActiveLength() const;
    bool Gliding() const;
    FXColor ActiveColor() const { return FActiveColor; }
    FXColor LineColor() const { return FLineColor; }
    // Indeterminate segment: offset and length along the bar.
    int SegmentOffset() const { return FSegOffset; }
    int SegmentLength() const { return FSegLength; }

protected:
    void UpdateColors() override;
    void PaintBuffer(QPainter &Canvas) override;

private:
    int BarLength() const;

    int FValue = 0;
    FXProgressKind FKind = FXProgressKind::Normal;
    FXOrientation FOrientation = FXOrientation::Horizontal;
    int FActiveSize = 4, FLineSize = 2;
    FXCompleteColorSets *FCustomColors;
    FXColorSets *FCustomOtherColors;
    FXCompleteColorSet *FDrawColors;
    FXColor FActiveColor = 0, FLineColor = 0;
    // Glide
    FXAnimationTimer *FGlide;
    int FGlideStep = 0;
    double FGlideFrom = 0; // offset at step 0
    double FOffset = 0;
    // Indeterminate
    FXAnimationTimer *FMove;
    int FSegOffset = 0, FSegLength = 0, FSegSpeed = 0;
    bool FSegPhase = false;
};
