/*
 * Draws a status icon as a filled circle with a stroked or glyph symbol, every coordinate taken as
 * a fraction of the client width and height. The circle colour comes from the theme accent or a
 * fixed colour per icon type, and the symbol uses the theme foreground. When Proportional is on,
 * the resize handler keeps the control square. Custom colours override the theme set only when
 * they are enabled.
 */
#include "VFX.StandardIcon.h"

#include "VFX.Colors.h"
#include "VFX.Graphics.h"
#include "VFX.ThemeManager.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <cmath>

FXStandardIcon::FXStandardIcon(QWidget *Parent)
    : FXWindowsControl(Parent), FCustomColors(new FXCompleteColorSets(this)), FDrawColors(new FXCompleteColorSet(this))
{
    SetTabStop(false);
    resize(60, 60);
    UpdateColors();
}

void FXStandardIcon::SetSelectedIcon(FXStandardIconType Value)
{
    if (Value == FIcon)
        return;
    FIcon = Value;
    Redraw();
}

void FXStandardIcon::SetProportional(bool Value)
{
    if (Value == FProportional)
        return;
    FProportional = Value;
    // Turning the square on adopts the width as the side.
    if (Value && height() != width())
        resize(width(), width());
    Redraw();
}

void FXStandardIcon::SetUseAccentColor(bool Value)
{
    if (Value == FUseAccentColor)
        return;
    FUseAccentColor = Value;
    Redraw();
}

void FXStandardIcon::SetPenWidth(int Value)
{
    if (Value == FPenWidth)
        return;
    FPenWidth = Value;
    Redraw();
}

// Qt delivers size changes of hidden widgets only when they are shown; the square is enforced
// then.
void FXStandardIcon::resizeEvent(QResizeEvent *e)
{
    if (FProportional && height() != width()) {
        // The width leads; a height-only change makes the width follow.
        const int side = e->oldSize().width() == width() ? height() : width();
        // The nested resize re-enters this handler already square and reaches the base class;
        // returning here skips the base for the non-square size. 60x60 resized to 80x60 becomes
        // 80x80; resized to 60x90 it keeps the old width, so it becomes 90x90.
        resize(side, side);
        return;
    }
    FXWindowsControl::resizeEvent(e);
}

void FXStandardIcon::UpdateColors()
{
    ThemeManager->LoadColorSet(*FDrawColors);
    if (FCustomColors->Enabled())
        FDrawColors->LoadFrom(*FCustomColors, ThemeManager->DarkTheme());
}

FXColor FXStandardIcon::CircleColor() const
{
    // The accent replaces every per-type colour when enabled.
    if (FUseAccentColor)
        return FDrawColors->Accent();
    switch (FIcon) {
    case FXStandardIconType::Checkmark: return 0x5FCB6C;
    case FXStandardIconType::Error: return 0xA499FF;
    case FXStandardIconType::Question:
    case FXStandardIconType::Information: return 0xD6C5B0;
    case FXStandardIconType::Warning:
    case FXStandardIconType::Star: return 0x00E1FC;
    case FXStandardIconType::None: break;
    }
    // Reached only for None.
    return 0;
}

void FXStandardIcon::PaintBuffer(QPainter &Canvas)
{
    PaintBackground(Canvas);
    if (FIcon == FXStandardIconType::None)
        return;
    const QRect r = ClientRect();
    const double w = r.width(), h = r.height();
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing);
    // Moves the origin to the client area so all shapes below use coordinates relative to it.
    Canvas.translate(r.topLeft());
    Canvas.setPen(Qt::NoPen);
    Canvas.setBrush(ToQColor(CircleColor()));
    // Inset by half a pixel so the antialiased edge is not clipped at the control border.
    Canvas.drawEllipse(QRectF(0, 0, w, h).adjusted(0.5, 0.5, -0.5, -0.5));
    const QColor fg = ToQColor(FDrawColors->ForeGround());
    // Pen width is FPenWidth percent of the width, at least 1 px: 10 percent of 60 gives 6.
    QPen pen(fg, std::max(1.0, w * FPenWidth / 100.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (FIcon) {
    case FXStandardIconType::Checkmark: {
        Canvas.setPen(pen);
        Canvas.setBrush(Qt::NoBrush);
        const QPointF pts[] = {{w / 4.9, h / 1.9}, {w / 2.5, h / 1.4}, {w / 1.35, h / 3.6}};
        Canvas.drawPolyline(pts, 3);
        break;
    }
    case FXStandardIconType::Error:
        Canvas.setPen(pen);
        // Two diagonals between the one-third and two-thirds points, so from 20 to 40 on a 60 px
        // icon.
        Canvas.drawLine(QPointF(w / 3, h / 3), QPointF(2 * w / 3, 2 * h / 3));
        Canvas.drawLine(QPointF(2 * w / 3, h / 3), QPointF(w / 3, 2 * h / 3));
        break;
    case FXStandardIconType::Question:
    case FXStandardIconType::Information:
    case FXStandardIconType::Warning: {
        const QString t = FIcon == FXStandardIconType::Question ? QStringLiteral("?")
                          : FIcon == FXStandardIconType::Information ? QStringLiteral("i") : QStringLiteral("!");
        // "Calibri" bold at min(w, h) / 1.8 pt; the desktop sans stands in.
        Canvas.setFont(FontFromPoints(DefaultFormFontFamily(), std::min(w, h) / 1.8, true));
        Canvas.setPen(fg);
        // The three glyph types share one centred draw and differ only in the character.
        Canvas.drawText(QRectF(0, 0, w, h), Qt::AlignCenter, t);
        break;
    }
    case FXStandardIconType::Star: {
        // On a 60x60 icon: size = trunc(26.67) = 26, top = round(8) = 8, so the star's centre sits
        // at y = 34.
        const double size = VFX::Trunc(w / 2.25);
        const double top = VFX::Round(h / 7.5);
        const double cx = w / 2;
        const double cy = top + size;
        QPainterPath star;
        for (int i = 0; i < 10; ++i) {
            // Even vertices use the outer radius and odd ones the inner, giving five points.
            const double radius = i % 2 == 0 ? size : size * 0.382 * 3.078 / 2 / 1.539;
            // Starts straight up and steps 36 degrees per vertex.
            const double a = -M_PI / 2 + i * M_PI / 5;
            // The vertical component is flattened by the 0.951 factor.
            const QPointF p(cx + radius * std::cos(a), cy + radius * std::sin(a) * 0.951);
            i == 0 ? star.moveTo(p) : star.lineTo(p);
        }
        star.closeSubpath();
        Canvas.setPen(Qt::NoPen);
        Canvas.setBrush(fg);
        Canvas.drawPath(star);
        break;
    }
    case FXStandardIconType::None:
        break;
    }
    Canvas.restore();
}
