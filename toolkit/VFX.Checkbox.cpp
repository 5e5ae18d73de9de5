/*
 * FXCheckBox keeps a three-valued state and draws it as layered icon-font glyphs beside
 * word-wrapped text and an optional image. SetState is the single place the state changes: it
 * starts or stops the check animation and fires OnChangeValue. Toggle, reached from Click and from
 * Return/Enter/Space, cycles the state and then fires OnChange. UpdateRects splits the content
 * rect into icon, text and image rectangles by Layout. PaintBuffer paints from those rectangles,
 * the theme or custom colours loaded by UpdateColors, and FProgress, which the timer advances.
 */
#include "VFX.Checkbox.h"

#include "VFX.Colors.h"
#include "VFX.Graphics.h"
#include "VFX.IconFont.h"
#include "VFX.IconSelect.h"
#include "VFX.ThemeManager.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

namespace {
// UpdateRects measures and PaintBuffer draws through this one mapping, so the measured box width
// matches the glyph that is drawn.
QString Glyph(char32_t segoe)
{
    return MapIconText(IconGlyph(segoe));
}
} // namespace

FXCheckBox::FXCheckBox(QWidget *Parent)
    : FXWindowsControl(Parent),
      FImage(new FXIconSelect(this)),
      FCustomColors(new FXCompleteColorSets(this)),
      FDrawColors(new FXCompleteColorSet(this)),
      FAnimTimer(new QTimer(this))
{
    SetAutoFocusLine(true);
    FIconFont = FontFromPoints(ThemeManager->IconFont, 16);
    FImage->SetIconType(FXIconType::None);
    // The image moves the text rectangle, so a change to it needs a relayout, not only a repaint.
    FImage->OnChange = [this] { RelayoutAndRedraw(); };
    FAnimTimer->setInterval(1);
    // Each tick adds 5, so a check goes from 0 to 100 in 20 ticks, and the timer stops itself at
    // 100.
    connect(FAnimTimer, &QTimer::timeout, this, [this] {
        FProgress = std::min(100, FProgress + 5);
        if (FProgress >= 100)
            FAnimTimer->stop();
        Redraw();
    });
    resize(180, 30);
    // Colours and rectangles are computed here so the first paint has valid values before any
    // resize or theme change.
    UpdateColors();
    UpdateRects();
}

void FXCheckBox::RelayoutAndRedraw()
{
    UpdateRects();
    Redraw();
}

void FXCheckBox::SetState(FXCheckBoxState Value)
{
    if (Value == FState)
        return;
    const FXCheckBoxState old = FState;
    FState = Value;
    // Only Unchecked to Checked animates; every other change, Grayed to Checked included, stops a
    // running animation and shows the final frame.
    const bool animate = AnimationEnabled && old == FXCheckBoxState::Unchecked && Value == FXCheckBoxState::Checked;
    if (animate) {
        FProgress = 0;
        FAnimTimer->start();
    } else {
        FAnimTimer->stop();
        FProgress = 100;
    }
    // OnChangeValue may destroy this control; the QPointer is then null and Redraw is skipped.
    QPointer<FXCheckBox> guard(this);
    if (OnChangeValue)
        OnChangeValue(this);
    if (guard)
        Redraw();
}

void FXCheckBox::SetAllowGrayed(bool Value)
{
    if (Value == FAllowGrayed)
        return;
    FAllowGrayed = Value;
    // This goes through SetState, so OnChangeValue fires but OnChange does not.
    if (!Value && FState == FXCheckBoxState::Grayed)
        SetState(FXCheckBoxState::Unchecked);
}

void FXCheckBox::SetText(const QString &Value)
{
    if (Value == FText)
        return;
    FText = Value;
    Redraw();
}

void FXCheckBox::SetTextSpacing(int Value)
{
    if (Value == FTextSpacing)
        return;
    FTextSpacing = Value;
    RelayoutAndRedraw();
}

void FXCheckBox::SetWordWrap(bool Value)
{
    if (Value == FWordWrap)
        return;
    FWordWrap = Value;
    Redraw();
}

void FXCheckBox::SetIconFont(const QFont &Value)
{
    FIconFont = Value;
    RelayoutAndRedraw();
}

void FXCheckBox::SetImageScale(double Value)
{
    if (Value == FImageScale)
        return;
    FImageScale = Value;
    RelayoutAndRedraw();
}

void FXCheckBox::SetLayout(FXDrawLayout Value)
{
    if (Value == FLayout)
        return;
    FLayout = Value;
    RelayoutAndRedraw();
}

void FXCheckBox::SetAutomaticCursorPointer(bool Value)
{
    FAutomaticCursorPointer = Value;
    if (Value)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void FXCheckBox::Toggle()
{
    switch (FState) {
    case FXCheckBoxState::Unchecked: SetState(FXCheckBoxState::Checked); break;
    case FXCheckBoxState::Checked:
        SetState(FAllowGrayed ? FXCheckBoxState::Grayed : FXCheckBoxState::Unchecked);
        break;
    case FXCheckBoxState::Grayed: SetState(FXCheckBoxState::Unchecked); break;
    }
    // Runs after the state has changed, so handlers read the new State; SetState alone never
    // triggers it.
    if (OnChange)
        OnChange(this);
}

void FXCheckBox::Click()
{
    // Toggle's handlers may destroy the control, and the guard keeps the base Click from running
    // on it; a disabled box skips Toggle but still reaches the base Click.
    QPointer<FXCheckBox> guard(this);
    if (isEnabled())
        Toggle();
    if (guard)
        FXWindowsControl::Click();
}

void FXCheckBox::keyPressEvent(QKeyEvent *e)
{
    // Auto-repeat is ignored, so holding the key toggles once; the key is accepted even when
    // disabled, so the base class never sees it.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && !e->isAutoRepeat()) {
        if (isEnabled())
            Toggle();
        e->accept();
        return;
    }
    FXWindowsControl::keyPressEvent(e);
}

FXColor FXCheckBox::IconColor(FXControlState AState) const
{
    // Hover raises every channel by 25 and Press lowers it by 25, clamped, from the accent or the
    // disabled grey.
    const FXColor base = isEnabled() ? FDrawColors->Accent() : 0x808080;
    switch (AState) {
    case FXControlState::Hover: return ShiftColorLightness(base, 25);
    case FXControlState::Press: return ShiftColorLightness(base, -25);
    default: return base;
    }
}

void FXCheckBox::UpdateColors()
{
    // Theme colours load first; enabled custom colours then override them for the current look.
    ThemeManager->LoadColorSet(*FDrawColors);
    if (FCustomColors->Enabled())
        FDrawColors->LoadFrom(*FCustomColors, ThemeManager->DarkTheme());
}

void FXCheckBox::UpdateRects()
{
    const QRect c = ContentRect();
    // b is the box glyph's advance, the width the box needs.
    const int b = QFontMetrics(FIconFont).horizontalAdvance(Glyph(0xE003));
    const int sp = FTextSpacing;
    switch (FLayout) {
    case FXDrawLayout::Left:
        // The icon column is b plus spacing on both sides: with b = 20 and sp = 6 it is 32 px
        // wide, and the text starts at left + 38.
        FIconRect = QRect(QPoint(c.left(), c.top()), QPoint(c.left() + b + 2 * sp - 1, c.bottom()));
        FTextRect = QRect(QPoint(FIconRect.right() + 1 + sp, c.top()), c.bottomRight());
        break;
    case FXDrawLayout::Right:
        FIconRect = QRect(QPoint(c.right() + 1 - b - sp, c.top()), c.bottomRight());
        // The icon column is b + sp wide at the right edge, and the text ends 2 * sp before it.
        FTextRect = QRect(c.topLeft(), QPoint(FIconRect.left() - 2 * sp - 1, c.bottom()));
        break;
    case FXDrawLayout::Top:
        // A b-by-b box centred horizontally; the text takes the remaining height.
        FIconRect = QRect(c.center().x() - b / 2, c.top(), b, b);
        FTextRect = QRect(QPoint(c.left(), FIconRect.bottom() + 1), c.bottomRight());
        break;
    case FXDrawLayout::Bottom:
        FIconRect = QRect(c.center().x() - b / 2, c.bottom() + 1 - b, b, b);
        FTextRect = QRect(c.topLeft(), QPoint(c.right(), FIconRect.top() - 1));
        break;
    }
    FImageRect = QRect();
    if (FImage->Enabled()) {
        // For example, a 16 px font height at scale 1.5 gives a 24 px square, vertically centred
        // on the text, and the text then starts FTextSpacing past it.
        const int side = VFX::Round(QFontMetrics(font()).height() * FImageScale);
        FImageRect = QRect(FTextRect.left(), FTextRect.center().y() - side / 2 + 1, side, side);
        FTextRect.setLeft(FImageRect.right() + 1 + FTextSpacing);
    }
}

void FXCheckBox::PaintBuffer(QPainter &Canvas)
{
    PaintBackground(Canvas);
    Canvas.setRenderHint(QPainter::Antialiasing);
    Canvas.setRenderHint(QPainter::TextAntialiasing);
    const QColor fg = isEnabled() ? ToQColor(FDrawColors->ForeGround()) : ToQColor(0x808080);
    const QColor bg = ToQColor(Background());
    // Text
    Canvas.setFont(font());
    Canvas.setPen(fg);
    FXTextFlags flags = FXTextFlag::VerticalCenter;
    flags |= (FLayout == FXDrawLayout::Top || FLayout == FXDrawLayout::Bottom) ? FXTextFlag::Center : FXTextFlag::Left;
    if (FWordWrap)
        flags |= FXTextFlag::Auto;
    DrawTextInRect(Canvas, FTextRect, FText, flags);
    if (FImage->Enabled())
        FImage->DrawIcon(Canvas, FImageRect);
    // Box
    const QColor icon = ToQColor(IconColor(InteractionState()));
    // Layers are drawn in call order, so each glyph paints over the previous one; points are
    // turned back into pixels (points * 96 / 72) and drawn centred without clipping.
    auto glyph = [&](char32_t code, const QColor &color, double points) {
        QFont f = FIconFont;
        f.setPixelSize(VFX::Round(points * 96 / 72.0));
        Canvas.setFont(f);
        Canvas.setPen(color);
        Canvas.drawText(FIconRect, Qt::AlignCenter | Qt::TextDontClip, Glyph(code));
    };
    // The icon font's pixel size expressed in points, so glyph(…, pt) reproduces the configured
    // size and pt + 1 or pt * 0.7 scale from it.
    const double pt = FIconFont.pixelSize() * 72 / 96.0;
    const QFontMetrics im(FIconFont);
    const int b = im.horizontalAdvance(Glyph(0xE003));
    const QPointF centre(FIconRect.left() + FIconRect.width() / 2.0, FIconRect.top() + FIconRect.height() / 2.0);
    // The mark's box is the icon box made square (its width), centred vertically.
    const double w = FIconRect.width(), h = FIconRect.width();
    (void)b;
    QPen mark(bg, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (FState) {
    case FXCheckBoxState::Unchecked:
        glyph(0xE003, fg, pt);
        break;
    case FXCheckBoxState::Grayed:
        glyph(0xE003, icon, pt);
        glyph(0xE73B, icon, pt);
        if (AnimationEnabled) {
            Canvas.setPen(mark);
            Canvas.drawLine(QPointF(centre.x() - w * 0.2, centre.y()), QPointF(centre.x() + w * 0.2, centre.y()));
        } else {
            glyph(0xE73C, bg, pt);
        }
        break;
    case FXCheckBoxState::Checked: {
        glyph(0xE003, icon, pt);
        glyph(0xE73B, icon, pt + 1);
        if (!AnimationEnabled) {
            glyph(0xE005, bg, pt * 0.7);
            break;
        }
        // With w = h = 32 and truncation toward zero, p1 = centre + (-5, -1), p2 = centre + (-2,
        // 3) and p3 = centre + (5, -4): the stroke goes down to p2 and then up to p3.
        const QPointF p1(centre.x() + VFX::Trunc(-w / 6), centre.y() + VFX::Trunc(-h / 18));
        const QPointF p2(centre.x() + VFX::Trunc(-w / 12), centre.y() + VFX::Trunc(h / 10));
        const QPointF p3(centre.x() + VFX::Trunc(w / 6), centre.y() + VFX::Trunc(-h / 7));
        Canvas.setPen(mark);
        // The first stroke grows over FProgress 0..50 and the second over 50..100; at 75 the first
        // is complete and the second is half drawn.
        const double first = std::min(1.0, FProgress / 50.0);
        Canvas.drawLine(p1, p1 + (p2 - p1) * first);
        if (FProgress > 50) {
            const double second = std::min(1.0, (FProgress - 50) / 50.0);
            Canvas.drawLine(p2, p2 + (p3 - p2) * second);
        }
        break;
    }
    }
}
