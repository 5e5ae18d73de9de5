/*
 * Implements the themed container, the icon slot, the program picture and the dialog base. Colours
 * are looked up from ThemeManager each time something paints rather than stored, so a theme change
 * only needs a repaint. TAppDialogWindow::UpdateTheme repaints the window and hands the change
 * down through UpdateThemeOfChildren. Each setter compares with its current value and calls Redraw
 * only when the value changes.
 */
#include "AppControls.h"

#include "VFX.Colors.h"
#include "VFX.Graphics.h"
#include "VFX.IconFont.h"
#include "VFX.IconSelect.h"
#include "VFX.ThemeManager.h"

#include <QPainter>
#include <QPainterPath>

namespace {
FXColor FillColor(TAppFill fill)
{
    const FXCompleteColorSet *c = ThemeManager->SystemColor();
    // Content maps to the interior background; every other value, including None, maps to the
    // plain background. Callers handle None before reaching here.
    return fill == TAppFill::Content ? c->BackGroundInterior() : c->BackGround();
}
} // namespace

// --- TAppLayout ---------------------------------------------------------------------------------

TAppLayout::TAppLayout(QWidget *Parent) : FXContainerWindowsControl(Parent) {}

void TAppLayout::SetFill(TAppFill Value)
{
    if (Value == FFill)
        return;
    FFill = Value;
    Redraw();
}

FXColor TAppLayout::Background() const
{
    // With no fill the container draws nothing. It reports its parent's background (the theme
    // background as fallback) so that its children match what shows through.
    if (FFill != TAppFill::None)
        return FillColor(FFill);
    return GetParentBackgroundColor(ThemeManager->SystemColor()->BackGround());
}

void TAppLayout::PaintBuffer(QPainter &Canvas)
{
    if (FFill == TAppFill::None)
        return;
    // Antialiasing is switched on only for rounded corners, where it smooths the curve.
    if (Roundness > 0) {
        Canvas.setRenderHint(QPainter::Antialiasing);
        FillRoundRect(Canvas, QRectF(rect()), Roundness, ToQColor(FillColor(FFill)));
    } else {
        Canvas.fillRect(rect(), ToQColor(FillColor(FFill)));
    }
}

void TAppLayout::resizeEvent(QResizeEvent *e)
{
    FXContainerWindowsControl::resizeEvent(e);
    // The handler is optional and runs after the base class has handled the resize.
    if (OnResize)
        OnResize(this);
}

// --- TAppIconView -------------------------------------------------------------------------------

TAppIconView::TAppIconView(QWidget *Parent) : FXWindowsControl(Parent), FImage(new FXIconSelect(this))
{
    // Any change to the selected picture or glyph repaints the view.
    FImage->OnChange = [this] { Redraw(); };
}

void TAppIconView::SetAccentColor(FXColor Value)
{
    if (Value == FAccent)
        return;
    FAccent = Value;
    Redraw();
}

void TAppIconView::SetUseAccentColor(bool Value)
{
    if (Value == FUseAccent)
        return;
    FUseAccent = Value;
    Redraw();
}

void TAppIconView::PaintBuffer(QPainter &Canvas)
{
    FXColor fore = FUseAccent ? FAccent : ThemeManager->SystemColor()->ForeGround();
    // A disabled view blends its glyph colour toward the background so it reads as greyed.
    if (!isEnabled())
        fore = BlendColors(fore, ThemeManager->SystemColor()->BackGround(), 120);
    Canvas.setPen(ToQColor(fore));
    Canvas.setRenderHint(QPainter::SmoothPixmapTransform);
    // The drawing square is the smaller side times ImageScale, truncated and centred. A 40×30
    // control at 0.8 gives side 24, placed at (8, 3).
    const int side = VFX::Trunc(std::min(width(), height()) * ImageScale);
    const QRect r(QPoint((width() - side) / 2, (height() - side) / 2), QSize(side, side));
    FImage->DrawIcon(Canvas, r);
}

// --- picture ------------------------------------------------------------------------------------

QImage AppPicture(int size)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything below is drawn on a 64-unit grid; a requested size of 32 scales it by 0.5.
    p.scale(size / 64.0, size / 64.0);
    // Rounded tile in the accent colour, a white stick, a note on its body.
    const QColor accent = ToQColor(ThemeManager->AccentColor());
    QLinearGradient g(0, 0, 64, 64);
    g.setColorAt(0, accent.lighter(125));
    g.setColorAt(1, accent.darker(125));
    QPainterPath tile;
    tile.addRoundedRect(QRectF(2, 2, 60, 60), 14, 14);
    p.fillPath(tile, g);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(20, 24, 24, 30), 4, 4);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawRect(QRectF(24, 12, 16, 12));
    p.setBrush(accent.darker(140));
    p.drawRect(QRectF(27, 15, 3, 4));
    p.drawRect(QRectF(34, 15, 3, 4));
    // Note
    p.drawEllipse(QRectF(26, 41, 7, 6));
    p.drawRect(QRectF(31.5, 30, 2, 14));
    p.drawRect(QRectF(31.5, 30, 8, 2.5));
    p.drawEllipse(QRectF(33, 39, 7, 6));
    p.drawRect(QRectF(37.5, 30, 2, 12));
    return img;
}

// --- windows ------------------------------------------------------------------------------------

void UpdateThemeOfChildren(QObject *Root)
{
    // The recursion stops at the first toolkit component on each branch, which updates its own
    // children through UpdateTheme(true). Plain objects such as an ordinary QWidget are searched
    // further for components below them.
    for (QObject *o : Root->children()) {
        if (auto *c = dynamic_cast<IFXComponent *>(o)) {
            c->UpdateTheme(true);
            continue;
        }
        UpdateThemeOfChildren(o);
    }
}

TAppDialogWindow::TAppDialogWindow(QWidget *Parent) : QDialog(Parent) {}

void TAppDialogWindow::UpdateTheme(bool UpdateChildren)
{
    // update() schedules a repaint, and paintEvent reads the current theme colours again.
    update();
    if (UpdateChildren)
        UpdateThemeOfChildren(this);
}

void TAppDialogWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ToQColor(ThemeManager->SystemColor()->BackGround()));
    // The outline is painted after the fill so it lies on top.
    PaintDialogFrame(p, rect());
}

void PaintDialogFrame(QPainter &Canvas, const QRect &Rect)
{
    // A thin line, so a dialog stands apart from its window also where no frame is drawn.
    const FXCompleteColorSet *c = ThemeManager->SystemColor();
    Canvas.setPen(ToQColor(BlendColors(c->ForeGround(), c->BackGround(), 60)));
    Canvas.setBrush(Qt::NoBrush);
    // Shrinking the rect by one on the right and bottom keeps the 1-pixel line inside the widget.
    Canvas.drawRect(Rect.adjusted(0, 0, -1, -1));
}
