#pragma once
// FXStandardIcon: a drawn status icon (check mark, error cross, question, information, warning,
// star) on a filled circle.

#include "VFX.Controls.h"

class FXCompleteColorSet;
class FXCompleteColorSets;

enum class FXStandardIconType { None, Checkmark, Error, Question, Information, Warning, Star };

class FXStandardIcon : public FXWindowsControl
{
    Q_OBJECT
public:
    explicit FXStandardIcon(QWidget *Parent = nullptr);
    FXStandardIconType SelectedIcon() const { return FIcon; }
    void SetSelectedIcon(FXStandardIconType Value);
    // Keeps width and height equal (the height follows the width).
    bool Proportional() const { return FProportional; }
    void SetProportional(bool Value);
    bool UseAccentColor() const { return FUseAccentColor; }
    void SetUseAccentColor(bool Value);
    int PenWidth() const { return FPenWidth; } // percent of the width
    void SetPenWidth(int Value);
    FXCompleteColorSets *CustomColors() const { return FCustomColors; }
    // The circle colour for the current settings.
    FXColor CircleColor() const;

protected:
    void UpdateColors() override;
    void PaintBuffer(QPainter &Canvas) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    FXStandardIconType FIcon = FXStandardIconType::Checkmark;
    bool FProportional = true;
    bool FUseAccentColor = false;
    int FPenWidth = 10;
    FXCompleteColorSets *FCustomColors;
    FXCompleteColorSet *FDrawColors;
};
