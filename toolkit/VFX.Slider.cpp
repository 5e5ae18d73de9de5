/*
 * Implements a slider whose geometry is worked out from the widget size on every call rather than
 * stored: TrackStart and TrackLength inset the track by half the thumb, and ThumbCenter and
 * PositionAt convert between positions and pixels along it. Drags and the -, + and = keys go
 * through UserSetPosition, which adds OnChange to the OnChangeValue that every SetPosition change
 * fires. A 1 ms timer steps the thumb's inner dot one percent at a time toward a size chosen by
 * hover or press state. A hint bubble is created on first use to show the position, and a
 * single-shot timer hides it after release.
 */
#include "VFX.Slider.h"

#include "VFX.Colors.h"
#include "VFX.Graphics.h"
#include "VFX.Hint.h"
#include "VFX.ThemeManager.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

FXSlider::FXSlider(QWidget *Parent)
    : FXWindowsControl(Parent),
      FCustomColors(new FXCompleteColorSets(this)),
      FDrawColors(new FXCompleteColorSet(this)),
      FFillTimer(new QTimer(this)),
      FHintTimer(new QTimer(this))
{
    SetAutoFocusLine(true);
    FFillTimer->setInterval(1);
    connect(FFillTimer, &QTimer::timeout, this, [this] {
        // Targets are percent of IconSize; going from idle 50 to hover 65 takes 15 ticks, and the
        // timer stops itself once the target is reached.
        const int target = InteractionState() == FXControlState::Press ? 45
                           : InteractionState() == FXControlState::Hover ? 65 : 50;
        if (FFill == target) {
            FFillTimer->stop();
            return;
        }
        FFill += FFill < target ? 1 : -1;
        Redraw();
    });
    // Started only on mouse release, so the bubble stays up for the whole drag and disappears 100
    // ms after it ends.
    FHintTimer->setSingleShot(true);
    connect(FHintTimer, &QTimer::timeout, this, [this] {
        if (FHint)
            FHint->Hide();
    });
    resize(225, 40);
    UpdateColors();
    UpdateRects();
}

FXSlider::~FXSlider()
{
    delete FHint;
}

void FXSlider::SetOrientation(FXOrientation Value)
{
    if (Value == FOrientation)
        return;
    FOrientation = Value;
    Redraw();
}

void FXSlider::SetPosition(int Value)
{
    // Clamping first means out-of-range input lands on the nearest end and is treated as no change
    // when it equals the current position.
    Value = std::clamp(Value, FMin, FMax);
    if (Value == FPosition)
        return;
    FPosition = Value;
    // OnChangeValue may delete the slider, so the guard keeps Redraw from touching a destroyed
    // object.
    QPointer<FXSlider> guard(this);
    if (OnChangeValue)
        OnChangeValue(this);
    if (guard)
        Redraw();
}

void FXSlider::UserSetPosition(int Value)
{
    const int old = FPosition;
    SetPosition(Value);
    // OnChange fires only for user-driven changes and only when the clamped position really moved,
    // while OnChangeValue also fires for programmatic sets.
    if (FPosition != old && OnChange)
        OnChange(this);
}

void FXSlider::SetMin(int Value)
{
    if (Value == FMin)
        return;
    FMin = Value;
    // Raises FMax so the range never inverts; then SetPosition re-clamps, which may move the
    // position and fire OnChangeValue (min 0, max 100, position 10, SetMin(20) gives position 20).
    FMax = std::max(FMax, FMin);
    SetPosition(FPosition);
    Redraw();
}

void FXSlider::SetMax(int Value)
{
    if (Value == FMax)
        return;
    FMax = Value;
    // Mirror of SetMin: lowering the maximum below FMin drags FMin down with it.
    FMin = std::min(FMin, FMax);
    SetPosition(FPosition);
    Redraw();
}

void FXSlider::SetTotalTicks(int Value)
{
    if (Value == FTotalTicks)
        return;
    FTotalTicks = std::max(0, Value);
    Redraw();
}

void FXSlider::SetSliderHeight(int Value)
{
    if (Value == FSliderHeight)
        return;
    FSliderHeight = Value;
    Redraw();
}

void FXSlider::SetIconSize(int Value)
{
    if (Value == FIconSize)
        return;
    FIconSize = Value;
    Redraw();
}

void FXSlider::SetAutomaticCursorPointer(bool Value)
{
    FAutomaticCursorPointer = Value;
    if (Value)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

double FXSlider::GetPercentage() const
{
    // An empty range yields 0 instead of dividing by zero; for 0..200 at position 50 the result is
    // 0.25.
    return FMax == FMin ? 0 : double(FPosition - FMin) / (FMax - FMin);
}

int FXSlider::TrackStart() const
{
    // The track is inset by half the thumb at each end so the thumb circle never leaves the
    // control; at the default 225 px width and IconSize 22, the track starts at 11 and is 203 px
    // long.
    return FIconSize / 2;
}

int FXSlider::TrackLength() const
{
    const int len = FOrientation == FXOrientation::Horizontal ? width() : height();
    // At least 1 so PositionAt never divides by zero on a control smaller than the thumb.
    return std::max(1, len - FIconSize);
}

int FXSlider::ThumbCenter() const
{
    // While dragging without AlwaysSnap the thumb follows the mouse pixel, clamped to the track,
    // instead of jumping between integer positions.
    if (FDragging && !AlwaysSnap && FDragAlong >= 0)
        return std::clamp(FDragAlong, TrackStart(), TrackStart() + TrackLength());
    // Position 25 of 0..100 on the default track gives 11 + round(0.25 * 203) = 62.
    return TrackStart() + VFX::Round(GetPercentage() * TrackLength());
}

int FXSlider::PositionAt(int Along) const
{
    // Inverse of ThumbCenter: pixel 62 gives (62 - 11) / 203 ≈ 0.251 and so position 25; points
    // beyond either end map to FMin or FMax.
    const double p = std::clamp(double(Along - TrackStart()) / TrackLength(), 0.0, 1.0);
    return FMin + VFX::Round(p * (FMax - FMin));
}

void FXSlider::UpdateColors()
{
    ThemeManager->LoadColorSet(*FDrawColors);
    if (FCustomColors->Enabled())
        FDrawColors->LoadFrom(*FCustomColors, ThemeManager->DarkTheme());
    // A disabled slider shows its accent in grey.
    if (!isEnabled())
        FDrawColors->SetAccent(GrayscaleColor(FDrawColors->Accent()));
}

// Nothing is cached; every rectangle is derived from the current size while painting.
void FXSlider::UpdateRects() {}

void FXSlider::PaintBuffer(QPainter &Canvas)
{
    PaintBackground(Canvas);
    Canvas.setRenderHint(QPainter::Antialiasing);
    const bool horizontal = FOrientation == FXOrientation::Horizontal;
    const int cross = horizontal ? height() : width();
    const double mid = cross / 2.0;
    const int start = TrackStart(), len = TrackLength(), thumb = ThumbCenter();
    auto rectAlong = [&](double a0, double a1, double c0, double c1) {
        return horizontal ? QRectF(a0, c0, a1 - a0, c1 - c0) : QRectF(c0, a0, c1 - c0, a1 - a0);
    };
    const bool dark = ThemeManager->DarkTheme();
    const FXColor trackColor = ShiftColorLightness(FDrawColors->BackGround(), dark ? 60 : -90);
    const double sh = FSliderHeight;
    // Corner size equal to the track thickness gives fully round ends.
    FillRoundRect(Canvas, rectAlong(start, start + len, mid - sh / 2, mid + sh / 2), sh, ToQColor(trackColor));
    if (DrawSliderFilling)
        FillRoundRect(Canvas, rectAlong(start, thumb, mid - sh / 2, mid + sh / 2), sh, ToQColor(FDrawColors->Accent()));
    if (FTotalTicks > 0) {
        Canvas.setPen(Qt::NoPen);
        Canvas.setBrush(ToQColor(trackColor));
        for (int i = 0; i < FTotalTicks; ++i) {
            // Ticks are spread evenly from the track's first pixel to its last, both ends
            // included; a single tick sits at the middle.
            const double a = FTotalTicks == 1 ? start + len / 2.0 : start + double(len) * i / (FTotalTicks - 1);
            for (int side : {-1, 1}) {
                // Each tick is 2 px wide and 4 px long, with a 3 px gap from the track on each
                // side.
                const double c0 = side < 0 ? mid - sh / 2 - 7 : mid + sh / 2 + 3;
                Canvas.drawRoundedRect(rectAlong(a - 1, a + 1, c0, c0 + 4), 1, 1);
            }
        }
    }
    // Thumb: a circle in the interior colour with a hairline, holding an accent dot.
    const QPointF centre = horizontal ? QPointF(thumb, mid) : QPointF(mid, thumb);
    const double r = FIconSize / 2.0;
    Canvas.setPen(QPen(ToQColor(ShiftColorLightness(FDrawColors->BackGround(), dark ? 25 : -25)), 1));
    Canvas.setBrush(ToQColor(FDrawColors->BackGroundInterior()));
    // The radius is shrunk by half a pixel so the 1 px outline stays inside the IconSize square.
    Canvas.drawEllipse(centre, r - 0.5, r - 0.5);
    // Dot radius is IconSize * FFill / 200, so 22 px at 50 percent gives 5.5.
    const double dot = FIconSize * FFill / 100.0 / 2;
    Canvas.setPen(Qt::NoPen);
    Canvas.setBrush(ToQColor(FDrawColors->Accent()));
    Canvas.drawEllipse(centre, dot, dot);
}

void FXSlider::InteractionStateChanged(FXControlState)
{
    // Restarting the timer makes the dot move toward the target of the new state.
    FFillTimer->start();
    Redraw();
}

void FXSlider::ShowHint()
{
    if (!EnablePositionHint)
        return;
    QString text = QString::number(FPosition);
    // The callback can change the text before it is shown.
    if (OnHint)
        OnHint(this, text);
    if (!FHint) {
        FHint = new FXHintPopup(this);
        FHint->SetFont(FontFromPoints(ThemeManager->FormFont, 11));
        FHint->CenterToPosition = true;
        FHint->Duration = 1000;
    }
    FHint->Text = text;
    const int t = ThumbCenter();
    // The anchor sits two thumb sizes above the centre line, or to its left for a vertical slider,
    // at the thumb's current pixel.
    const QPoint anchor = FOrientation == FXOrientation::Horizontal ? QPoint(t, height() / 2 - 2 * FIconSize)
                                                                    : QPoint(width() / 2 - 2 * FIconSize, t);
    // Cancels a pending hide so a hint shown again after release stays up.
    FHintTimer->stop();
    FHint->ShowAtPoint(mapToGlobal(anchor));
}

bool FXSlider::HintVisible() const
{
    return FHint && FHint->IsVisible();
}

QString FXSlider::HintText() const
{
    return FHint ? FHint->Text : QString();
}

QWidget *FXSlider::HintWindow() const
{
    return FHint ? FHint->Tooltip() : nullptr;
}

void FXSlider::mousePressEvent(QMouseEvent *e)
{
    FXWindowsControl::mousePressEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    FDragging = true;
    // Handles the press as a move so a click jumps the position straight to the pointer.
    mouseMoveEvent(e);
}

void FXSlider::mouseMoveEvent(QMouseEvent *e)
{
    if (!FDragging)
        return;
    const QPoint p = e->position().toPoint();
    FDragAlong = FOrientation == FXOrientation::Horizontal ? p.x() : p.y();
    UserSetPosition(PositionAt(FDragAlong));
    // Repaints even when the position is unchanged, because the thumb tracks the raw pixel during
    // a drag.
    Redraw();
    ShowHint();
}

void FXSlider::mouseReleaseEvent(QMouseEvent *e)
{
    const bool was = FDragging;
    FDragging = false;
    // Clearing the drag pixel makes ThumbCenter go back to the snapped, position-based place.
    FDragAlong = -1;
    FXWindowsControl::mouseReleaseEvent(e);
    if (was) {
        Redraw();
        if (FHint && FHint->IsVisible())
            FHintTimer->start(100);
    }
}

void FXSlider::keyPressEvent(QKeyEvent *e)
{
    const QString t = e->text();
    if (t == QLatin1String("-") || t == QLatin1String("+") || t == QLatin1String("=")) {
        // Steps by FSmallChange; SetPosition clamps the result to the range.
        UserSetPosition(FPosition + (t == QLatin1String("-") ? -FSmallChange : FSmallChange));
        ShowHint();
        return;
    }
    FXWindowsControl::keyPressEvent(e);
}
