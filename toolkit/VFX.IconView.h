#pragma once
// FXIconView: an icon (a picture or icon-font glyphs, FXIconSelect) drawn square in the control,
// scaled and placed by its two layouts.

#include "VFX.Controls.h"

class FXColorSets;
class FXColorSet;
class FXIconSelect;

// The icon's square: the client rectangle scaled by Scale, squared to its smaller side and moved
// by the layouts within the client rectangle.
QRect IconViewRect(const QRect &Client, double Scale, FXLayout Horizontal, FXLayout Vertical);

class FXIconView : public FXWindowsControl
{
    Q_OBJECT
public:
    explicit FXIconView(QWidget *Parent = nullptr);

    FXColorSets *CustomColors() const { return FCustomColors; }
    const FXColorSet *DrawColors() const { return FDrawColors; }
    bool UseAccentAsForeground() const { return FUseAccent; }
    void SetUseAccentAsForeground(bool Value);
    double Scale() const { return FScale; }
    void SetScale(double Value);
    FXIconSelect *Image() const { return FImage; }
    FXLayout LayoutHorizontal() const { return FLayoutHorizontal; }
    void SetLayoutHorizontal(FXLayout Value);
    FXLayout LayoutVertical() const { return FLayoutVertical; }
    void SetLayoutVertical(FXLayout Value);
    QRect IconRect() const { return FIconRect; }

protected:
    void UpdateColors() override;
    void UpdateRects() override;
    void PaintBuffer(QPainter &Canvas) override;
    void ScaleChanged(double Factor) override;

private:
    FXColorSets *FCustomColors;
    FXColorSet *FDrawColors;
    FXIconSelect *FImage;
    bool FUseAccent = false;
    double FScale = 1.0;
    FXLayout FLayoutHorizontal = FXLayout::Center;
    FXLayout FLayoutVertical = FXLayout::Center;
    QRect FIconRect;
};
