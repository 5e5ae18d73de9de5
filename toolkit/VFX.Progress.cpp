/*
 * Draws a thin progress line and its active bar, both moved by two 10 ms timers. SetValue starts
 * FGlide, which walks FOffset from the old-minus-new difference back to 0 in 25 ticks, so
 * ShownValue and the painted bar slide over to the new value. The Intermediate kind starts FMove
 * instead, which slides a segment along the bar. UpdateColors picks the active colour from the
 * kind and the theme, and PaintBuffer reads these offsets on each redraw.
 */
#include "VFX.Progress.h"

#include "VFX.Animations.h"
#include "VFX.Colors.h"
#include "VFX.Graphics.h"
#include "VFX.ThemeManager.h"

#include <QPainter>

#include <cmath>

FXProgress::FXProgress(QWidget *Parent)
    : FXWindowsControl(Parent),
      FCustomColors(new FXCompleteColorSets(this)),
      FCustomOtherColors(new FXColorSets(this, false)),
      FDrawColors(new FXCompleteColorSet(this)),
      FGlide(new FXAnimationTimer(this)),
      FMove(new FXAnimationTimer(this))
{
    FCustomOtherColors->SetDarkForeGround(0x00E1FC);
    FCustomOtherColors->SetLightForeGround(0x005D9D);
    FCustomOtherColors->SetDarkBackGround(0xA499FF);
    FCustomOtherColors->SetLightBackGround(0x1C2BC4);
    SetTabStop(false);
    FGlide->setInterval(10);
    connect(FGlide, &FXAnimationTimer::timeout, this, [this] {
        ++FGlideStep;
        // From a shown 30 to a new 80, FGlideFrom is -50: tick 1 gives an offset of -48 (shown
        // 32), and tick 25 gives 0 and stops the timer.
        FOffset = (25.0 - FGlideStep) / 25.0 * FGlideFrom;
        if (FGlideStep >= 25) {
            FOffset = 0;
            FGlide->stop();
        }
        Redraw();
    });
    FMove->setInterval(10);
    connect(FMove, &FXAnimationTimer::timeout, this, [this] {
        const int L = BarLength();
        FSegOffset += FSegSpeed;
        // Once the segment is fully past the end, the phase flips between a long fast run and a
        // short slow one. For L = 200 that is 91 px at 10 px a tick, or 67 px at 7. The offset
        // restarts at minus the length so the segment enters from before the start, and the clip
        // in PaintBuffer hides whatever lies outside the bar.
        if (FSegOffset > L) {
            FSegPhase = !FSegPhase;
            FSegLength = FSegPhase ? int(std::ceil(L / 2.2)) : int(std::ceil(L / 3.0));
            FSegSpeed = FSegPhase ? int(std::ceil(L / 20.0)) : int(std::ceil(L / 30.0));
            FSegOffset = -FSegLength;
        }
        Redraw();
    });
    resize(200, 20);
    UpdateColors();
}

int FXProgress::BarLength() const
{
    const QRect c = ClientRect();
    return FOrientation == FXOrientation::Horizontal ? c.width() : c.height();
}

void FXProgress::SetValue(int Value)
{
    if (Value < 0 || Value > 100 || Value == FValue)
        return;
    // Intermediate mode paints no value, so there it only sets FValue, without a glide.
    if (Animations && FKind != FXProgressKind::Intermediate) {
        // Start from what is shown now, also when a glide is already running.
        FGlideFrom = ShownValue() - Value;
        FGlideStep = 0;
        FOffset = FGlideFrom;
        FValue = Value;
        FGlide->start();
    } else {
        FValue = Value;
        FOffset = 0;
    }
    Redraw();
}

bool FXProgress::Gliding() const
{
    return FGlide->isActive();
}

void FXProgress::SetProgressKind(FXProgressKind Value)
{
    if (Value == FKind)
        return;
    FKind = Value;
    if (Value == FXProgressKind::Intermediate) {
        const int L = BarLength();
        FSegPhase = false;
        FSegLength = int(std::ceil(L / 3.0));
        // Starts in the short slow phase; the speed is at least 1 so the segment still moves on an
        // empty bar.
        FSegSpeed = std::max(1, int(std::ceil(L / 30.0)));
        FSegOffset = -FSegLength;
        FMove->start();
    } else {
        FMove->stop();
    }
    UpdateColors();
    Redraw();
}

void FXProgress::SetOrientation(FXOrientation Value)
{
    if (Value == FOrientation)
        return;
    FOrientation = Value;
    Redraw();
}

void FXProgress::SetProgressActiveLineSize(int Value)
{
    if (Value == FActiveSize)
        return;
    FActiveSize = Value;
    Redraw();
}

void FXProgress::SetProgressLineSize(int Value)
{
    if (Value == FLineSize)
        return;
    FLineSize = Value;
    Redraw();
}

void FXProgress::Reset()
{
    FMove->stop();
    FGlide->stop();
    FOffset = 0;
    FSegOffset = 0;
    FSegLength = 0;
    // FValue is kept; an Intermediate bar drops back to Normal so it paints the value again.
    if (FKind == FXProgressKind::Intermediate)
        FKind = FXProgressKind::Normal;
    Redraw();
}

int FXProgress::ActiveLength() const
{
    // Maps 0..100 onto 0..BarLength-1: 25 on a 200 px bar gives 0.25 * 199 = 49.75, rounded to 50.
    return VFX::Round(std::clamp(ShownValue(), 0.0, 100.0) / 100.0 * (BarLength() - 1));
}

void FXProgress::UpdateColors()
{
    ThemeManager->LoadColorSet(*FDrawColors);
    const bool dark = ThemeManager->DarkTheme();
    if (FCustomColors->Enabled())
        FDrawColors->LoadFrom(*FCustomColors, dark);
    FLineColor = dark ? 0xFBFBFB : 0x2B2B2B;
    switch (FKind) {
    case FXProgressKind::Normal:
    case FXProgressKind::Intermediate: FActiveColor = FDrawColors->Accent(); break;
    case FXProgressKind::Paused:
        FActiveColor = dark ? FCustomOtherColors->DarkForeGround() : FCustomOtherColors->LightForeGround();
        break;
    case FXProgressKind::Error:
        FActiveColor = dark ? FCustomOtherColors->DarkBackGround() : FCustomOtherColors->LightBackGround();
        break;
    }
    // A disabled control shows its active colour in grey, whatever the kind.
    if (!isEnabled())
        FActiveColor = GrayscaleColor(FActiveColor);
}

void FXProgress::PaintBuffer(QPainter &Canvas)
{
    PaintBackground(Canvas);
    const QRect c = ClientRect();
    const bool horizontal = FOrientation == FXOrientation::Horizontal;
    const double mid = horizontal ? c.top() + c.height() / 2.0 : c.left() + c.width() / 2.0;
    const int start = horizontal ? c.left() : c.top();
    // Builds a rectangle from a0 to a1 along the bar, thick wide across it and centred on the
    // middle line.
    auto bar = [&](double a0, double a1, double thick) {
        return horizontal ? QRectF(a0, mid - thick / 2, a1 - a0, thick) : QRectF(mid - thick / 2, a0, thick, a1 - a0);
    };
    Canvas.save();
    Canvas.setClipRect(c);
    if (FKind != FXProgressKind::Intermediate) {
        // The track spans the whole bar at alpha 110. The active bar is laid over it only when it
        // has length, and each thickness doubles as its corner radius.
        FillRoundRect(Canvas, bar(start, start + BarLength(), FLineSize), FLineSize, ToQColor(FLineColor, 110));
        const int len = ActiveLength();
        if (len > 0)
            FillRoundRect(Canvas, bar(start, start + len, FActiveSize), FActiveSize, ToQColor(FActiveColor));
    } else if (FSegLength > 0) {
        FillRoundRect(Canvas, bar(start + FSegOffset, start + FSegOffset + FSegLength, FActiveSize), FActiveSize,
                      ToQColor(FActiveColor));
    }
    Canvas.restore();
}
