/*
 * Implements a scrollbar whose position stays within FMin..FMax and whose thumb and arrows are
 * laid out along FDrawRect. FExpandAnim drives the ExpandValue property between 0 and 255, which
 * thickens the thumb and brings in the track and arrows; InteractionStateChanged starts it. Arrow
 * presses step by SmallChange with FRepeat, and a press elsewhere drags the thumb. Every change
 * passes through SetPosition, and UserSetPosition adds OnChange on top. FXWheelScroller ties two
 * bars to two FXIntAnims and turns wheel deltas into animated position changes.
 */
#include "VFX.Scrollbar.h"

#include "VFX.Animation.Component.h"
#include "VFX.Colors.h"
#include "VFX.Graphics.h"
#include "VFX.ThemeManager.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

namespace {
constexpr int kSliderSpacing = 3;
}

FXScrollbar::FXScrollbar(QWidget *Parent)
    : FXWindowsControl(Parent),
      FCustomColors(new FXCompleteColorSets(this)),
      FDrawColors(new FXCompleteColorSet(this)),
      FExpandAnim(new FXIntAnim(this)),
      FRepeat(new QTimer(this))
{
    SetAutoFocusLine(true);
    FExpandAnim->Kind = FXAnimationKind::ReverseExpo;
    FExpandAnim->LatencyAdjustments = true;
    FExpandAnim->StartValue = 0;
    FExpandAnim->EndValue = 255;
    FExpandAnim->SetComponent(this);
    FExpandAnim->PropertyName = QStringLiteral("ExpandValue");
    // The first tick comes 500 ms after a press (see mousePressEvent); after that, every 50 ms
    // steps the held arrow again.
    connect(FRepeat, &QTimer::timeout, this, [this] {
        FRepeat->setInterval(50);
        UserSetPosition(FPosition + FPressedButton * SmallChange);
    });
    resize(12, 225);
    UpdateColors();
    UpdateRects();
}

FXScrollbar::~FXScrollbar() = default;

int FXScrollbar::Length() const
{
    return FOrientation == FXOrientation::Vertical ? FDrawRect.height() : FDrawRect.width();
}

int FXScrollbar::Cross() const
{
    return FOrientation == FXOrientation::Vertical ? FDrawRect.width() : FDrawRect.height();
}

int FXScrollbar::ButtonSide() const
{
    return FEnableButtons ? Cross() : 0;
}

int FXScrollbar::Along(const QPoint &p) const
{
    return FOrientation == FXOrientation::Vertical ? p.y() - FDrawRect.top() : p.x() - FDrawRect.left();
}

double FXScrollbar::GetPercentageCustom(int Value) const
{
    // An empty range counts as 0, so there is no division by zero. Otherwise Min 0, Max 100 and
    // Value 25 give 0.25.
    if (FMax == FMin)
        return 0;
    return double(Value - FMin) / (FMax - FMin);
}

void FXScrollbar::SetOrientation(FXOrientation Value)
{
    if (Value == FOrientation)
        return;
    FOrientation = Value;
    UpdateRects();
    Redraw();
}

void FXScrollbar::SetPosition(int Value)
{
    Value = std::clamp(Value, FMin, FMax);
    if (Value == FPosition)
        return;
    FPosition = Value;
    // OnChangeValue may delete this bar, so Redraw runs only if it still exists.
    QPointer<FXScrollbar> guard(this);
    if (OnChangeValue)
        OnChangeValue(this);
    if (guard)
        Redraw();
}

void FXScrollbar::UserSetPosition(int Value)
{
    const int old = FPosition;
    SetPosition(Value);
    // OnChange fires only for real changes made by arrows, drag, keys or repeat.
    if (FPosition != old && OnChange)
        OnChange(this);
}

void FXScrollbar::SetMin(int Value)
{
    if (Value == FMin)
        return;
    FMin = Value;
    // The maximum and the position follow the new minimum. The position moves through SetPosition
    // so that OnChangeValue fires.
    if (FMax < FMin)
        FMax = FMin;
    if (FPosition < FMin)
        SetPosition(FMin);
    Redraw();
}

void FXScrollbar::SetMax(int Value)
{
    if (Value == FMax)
        return;
    FMax = Value;
    if (FPosition > FMax)
        SetPosition(FMax);
    Redraw();
}

void FXScrollbar::SetPageSize(int Value)
{
    if (Value == FPageSize)
        return;
    FPageSize = Value;
    Redraw();
}

void FXScrollbar::SetMinimised(bool Value)
{
    if (Value == FMinimised)
        return;
    FMinimised = Value;
    FExpandAnim->Stop();
    // Stops any run and starts again in the new direction; Inverse plays it towards 0 when
    // minimising. With Animation off the duration is 0.
    FExpandAnim->SetDuration(Animation ? 1 : 0);
    FExpandAnim->Inverse = Value;
    FExpandAnim->Start();
}

void FXScrollbar::SetExpandValue(int Value)
{
    Value = std::clamp(Value, 0, 255);
    if (Value == FExpand)
        return;
    FExpand = Value;
    Redraw();
}

void FXScrollbar::SetCustomScrollbarSize(int Value)
{
    if (Value == FCustomSize)
        return;
    FCustomSize = Value;
    Redraw();
}

void FXScrollbar::SetEnableButtons(bool Value)
{
    if (Value == FEnableButtons)
        return;
    FEnableButtons = Value;
    Redraw();
}

void FXScrollbar::SetPreferLeftSide(bool Value)
{
    if (Value == FPreferLeftSide)
        return;
    FPreferLeftSide = Value;
    Redraw();
}

int FXScrollbar::ThumbLength() const
{
    // The track is the bar length minus both arrow areas and both spacings, so a 225 px bar with
    // 12 px arrows leaves 195. A custom size wins. With PageSize 2 or more the thumb takes the
    // page's share of the range: PageSize 10 of 0..100 gives 19, which is raised to 20. Otherwise
    // the thumb is 40 px.
    const int track = std::max(0, Length() - 2 * ButtonSide() - 2 * kSliderSpacing);
    if (FCustomSize > 0)
        return FCustomSize;
    if (FPageSize >= 2)
        return std::max(20, VFX::Trunc(GetPercentageCustom(FMin + FPageSize) * track));
    return 40;
}

QRect FXScrollbar::ThumbRect() const
{
    const int track = std::max(0, Length() - 2 * ButtonSide() - 2 * kSliderSpacing);
    const int thumb = std::min(ThumbLength(), track);
    // The thumb is capped at the track length and slides over the track's free part by the
    // position's share. At 50 % with a 195 px track and a 20 px thumb, it starts 12 + 3 + 87 = 102
    // px in.
    const int offset = ButtonSide() + kSliderSpacing + VFX::Trunc(GetPercentage() * (track - thumb));
    const int cross = Cross();
    // While minimised and less than half expanded, the thumb is half as thick (at least 2) and
    // sits 1 px from one edge: the left or top edge with PreferLeftSide, else the other. Otherwise
    // it is centred with 2 px on each side, e.g. 8 px thick in a 12 px bar.
    const int thick = FMinimised && FExpand < 128 ? std::max(2, cross / 2) : cross - 4;
    int crossStart = (cross - thick) / 2;
    if (FMinimised && FExpand < 128)
        crossStart = FPreferLeftSide ? 1 : cross - thick - 1;
    if (FOrientation == FXOrientation::Vertical)
        return QRect(FDrawRect.left() + crossStart, FDrawRect.top() + offset, thick, thumb);
    return QRect(FDrawRect.left() + offset, FDrawRect.top() + crossStart, thumb, thick);
}

void FXScrollbar::UpdateColors()
{
    ThemeManager->LoadColorSet(*FDrawColors);
    const bool dark = ThemeManager->DarkTheme();
    if (FCustomColors->Enabled())
        FDrawColors->LoadFrom(*FCustomColors, dark);
    // The thumb colour comes from the interior background, shifted by 75 in opposite directions
    // for the dark and light looks.
    FThumbColor = ShiftColorLightness(FDrawColors->BackGroundInterior(), dark ? 75 : -75);
    if (!isEnabled()) {
        FDrawColors->SetBackGround(ShiftColorLightness(FDrawColors->BackGround(), 20));
        FDrawColors->SetAccent(ShiftColorLightness(FDrawColors->Accent(), 20));
    }
}

void FXScrollbar::UpdateRects()
{
    FDrawRect = ClientRect();
}

void FXScrollbar::PaintBuffer(QPainter &Canvas)
{
    PaintBackground(Canvas);
    Canvas.setRenderHint(QPainter::Antialiasing);
    const double radius = Cross() / 2.0;
    // The track colour blends from background to interior by FExpand, and the track is painted
    // only once expansion has begun.
    const QColor track = ToQColor(BlendColors(FDrawColors->BackGround(), FDrawColors->BackGroundInterior(), FExpand));
    if (FExpand > 0) {
        Canvas.setPen(Qt::NoPen);
        Canvas.setBrush(track);
        Canvas.drawRoundedRect(QRectF(FDrawRect), radius, radius);
    }
    const QRect thumb = ThumbRect();
    const double tr = std::min(thumb.width(), thumb.height()) / 2.0;
    Canvas.setPen(Qt::NoPen);
    Canvas.setBrush(ToQColor(FThumbColor));
    Canvas.drawRoundedRect(QRectF(thumb), tr, tr);
    // Arrows show only from half expansion on. Index -1 is the start arrow and 1 the end arrow,
    // and the pressed one is drawn larger (0.42 instead of 0.32 of its square).
    if (FEnableButtons && FExpand >= 128) {
        const int side = ButtonSide();
        for (int dir : {-1, 1}) {
            const bool vertical = FOrientation == FXOrientation::Vertical;
            QRectF sq = vertical ? QRectF(FDrawRect.left(), dir < 0 ? FDrawRect.top() : FDrawRect.bottom() + 1 - side, side, side)
                                 : QRectF(dir < 0 ? FDrawRect.left() : FDrawRect.right() + 1 - side, FDrawRect.top(), side, side);
            const double s = side * (FPressedButton == dir ? 0.42 : 0.32);
            const QPointF c = sq.center();
            QPainterPath tri;
            if (vertical) {
                tri.moveTo(c.x(), c.y() + dir * s * 0.6);
                tri.lineTo(c.x() - s * 0.6, c.y() - dir * s * 0.4);
                tri.lineTo(c.x() + s * 0.6, c.y() - dir * s * 0.4);
            } else {
                tri.moveTo(c.x() + dir * s * 0.6, c.y());
                tri.lineTo(c.x() - dir * s * 0.4, c.y() - s * 0.6);
                tri.lineTo(c.x() - dir * s * 0.4, c.y() + s * 0.6);
            }
            tri.closeSubpath();
            Canvas.setBrush(ToQColor(FThumbColor));
            Canvas.drawPath(tri);
        }
    }
}

void FXScrollbar::InteractionStateChanged(FXControlState AState)
{
    if (AutoMinimise) {
        // Any interaction expands the bar; a return to no interaction minimises it again, except
        // during a drag.
        if (AState != FXControlState::None)
            SetMinimised(false);
        else if (AState == FXControlState::None && !FDragging)
            SetMinimised(true);
    }
    Redraw();
}

void FXScrollbar::mousePressEvent(QMouseEvent *e)
{
    FXWindowsControl::mousePressEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    const int a = Along(e->position().toPoint());
    const int side = ButtonSide();
    // The ends of the bar are arrow areas. A press between them starts a drag and moves the thumb
    // at once through mouseMoveEvent.
    if (FEnableButtons && a < side) {
        FPressedButton = -1;
    } else if (FEnableButtons && a >= Length() - side) {
        FPressedButton = 1;
    } else if (FEnableButtons) {
        FDragging = true;
        mouseMoveEvent(e);
        return;
    }
    if (FPressedButton != 0) {
        // Makes one step at once; the repeat timer then takes over after 500 ms until the release.
        UserSetPosition(FPosition + FPressedButton * SmallChange);
        FRepeat->start(500);
        Redraw();
    }
}

void FXScrollbar::mouseMoveEvent(QMouseEvent *e)
{
    if (!FDragging)
        return;
    const int thumb = ThumbLength();
    const int len = Length() - thumb;
    if (len <= 0)
        return;
    // The pointer is taken as the thumb's centre and mapped over the length minus the thumb. On a
    // 225 px bar with a 20 px thumb and range 0..100, a pointer at 112 gives (112 - 10) / 205 ≈
    // 0.50, so position 50.
    const double pos = double(Along(e->position().toPoint()) - thumb / 2.0) / len;
    UserSetPosition(FMin + VFX::Round(pos * (FMax - FMin)));
}

void FXScrollbar::mouseReleaseEvent(QMouseEvent *e)
{
    FRepeat->stop();
    FPressedButton = 0;
    FDragging = false;
    FXWindowsControl::mouseReleaseEvent(e);
    Redraw();
}

void FXScrollbar::keyPressEvent(QKeyEvent *e)
{
    if (e->text() == QLatin1String("-")) {
        UserSetPosition(FPosition - SmallChange);
        return;
    }
    if (e->text() == QLatin1String("+")) {
        UserSetPosition(FPosition + SmallChange);
        return;
    }
    FXWindowsControl::keyPressEvent(e);
}

// --- FXWheelScroller ----------------------------------------------------------------------------

FXWheelScroller::FXWheelScroller() = default;

// The animations go before the scrollbars they write to (the owner's children go later).
FXWheelScroller::~FXWheelScroller() = default;

void FXWheelScroller::Attach(QObject *Owner, FXScrollbar *Horz, FXScrollbar *Vert,
                             std::function<void()> PositionChanged)
{
    FHorz = Horz;
    FVert = Vert;
    FHorz->SetOrientation(FXOrientation::Horizontal);
    FVert->SetOrientation(FXOrientation::Vertical);
    // Both bars start hidden with no range. A user change on either bar stops the wheel animations
    // so the user takes over, and every position change is reported through PositionChanged.
    for (FXScrollbar *bar : {FVert, FHorz}) {
        bar->SetMax(0);
        bar->setFocusPolicy(Qt::NoFocus);
        bar->OnChangeValue = [PositionChanged](QWidget *) { PositionChanged(); };
        bar->OnChange = [this](QWidget *) { Stop(); };
        bar->hide();
    }
    FAnimX = std::make_unique<FXIntAnim>(Owner);
    FAnimY = std::make_unique<FXIntAnim>(Owner);
    for (FXIntAnim *a : {FAnimX.get(), FAnimY.get()}) {
        a->Kind = FXAnimationKind::ReverseExpo;
        a->SetDuration(1);
        a->LatencyAdjustments = true;
        a->LatencyCanSkipSteps = true;
        FXScrollbar *bar = a == FAnimX.get() ? FHorz : FVert;
        // Each step writes the animation's value into its bar. SetPosition clamps it and raises
        // only OnChangeValue, not OnChange, so the animation does not stop itself.
        a->OnStep = [a, bar](QObject *, int, int) { bar->SetPosition(a->CurrentValue()); };
    }
}

bool FXWheelScroller::Running() const
{
    return (FAnimX && FAnimX->Running()) || (FAnimY && FAnimY->Running());
}

void FXWheelScroller::Stop()
{
    if (FAnimX)
        FAnimX->Stop();
    if (FAnimY)
        FAnimY->Stop();
    FCarry[0] = FCarry[1] = 0;
}

FXWheelScroller::WheelMove FXWheelScroller::WheelMoveOf(const QWheelEvent &e) const
{
    const QPoint angle = e.angleDelta();
    // Only an angle purely along x counts as sideways. Shift, or a vertical bar with Max 0, also
    // turns a vertical wheel into a horizontal scroll.
    const bool sideways = angle.y() == 0 && angle.x() != 0;
    WheelMove m;
    m.Amount = sideways ? angle.x() : angle.y();
    m.Horizontal = sideways || (e.modifiers() & Qt::ShiftModifier) || FVert->Max() == 0;
    return m;
}

void FXWheelScroller::Scroll(bool Horizontal, double Delta, bool Animate)
{
    FXScrollbar *bar = Horizontal ? FHorz : FVert;
    double &carry = FCarry[Horizontal ? 0 : 1];
    // Fractions carry over between events and are dropped when the direction changes: deltas of
    // 0.4, 0.4, 0.4 give steps 0, 0, 1 and leave 0.2.
    if ((carry < 0) != (Delta < 0))
        carry = 0;
    carry += Delta;
    const int step = VFX::Trunc(carry);
    carry -= step;
    if (step == 0)
        return;
    if (!Animate) {
        bar->SetPosition(bar->Position() + step);
        return;
    }
    FXIntAnim *anim = Horizontal ? FAnimX.get() : FAnimY.get();
    const int start = bar->Position();
    // During a run the new target builds on the run's end, so quick notches add up. The run then
    // restarts from the current position towards the clamped target.
    const int base = anim->Running() ? anim->EndValue : start;
    const int end = std::clamp(base + step, bar->Min(), bar->Max());
    // A notch that cancels the run's remainder ends it where it is.
    anim->Stop();
    anim->StartValue = start;
    anim->EndValue = end;
    if (start != end)
        anim->Start();
}
