/*
 * Shows one FXIconSelect in a square placed inside the control's client area. IconViewRect derives
 * the square from the client rectangle, the scale and the two layouts, and UpdateRects stores it
 * in FIconRect. Each setter that affects the square, an icon change reported through OnChange, and
 * a scale change recompute it before painting. PaintBuffer paints the background, sets the pen to
 * the accent or foreground colour, and lets the selector draw into the stored square. Colours come
 * from the custom set when enabled, else from the theme, with a grey foreground while disabled.
 */
#include "VFX.IconView.h"

#include "VFX.Colors.h"
#include "VFX.IconSelect.h"
#include "VFX.ThemeManager.h"

#include <QPainter>

#include <algorithm>

QRect IconViewRect(const QRect &Client, double Scale, FXLayout Horizontal, FXLayout Vertical)
{
    // Example: client 100x60 at scale 0.5 gives sides 50 and 30, so side 30; centred, it moves by
    // (100 - 30) / 2 = 35 and (60 - 30) / 2 = 15. A scale above 1 leaves negative room, pushing a
    // centred or ending square left or up.
    const int side = std::min(VFX::Round(Client.width() * Scale), VFX::Round(Client.height() * Scale));
    QRect r(Client.topLeft(), QSize(side, side));
    auto offset = [](FXLayout l, int room) {
        switch (l) {
        case FXLayout::Center:
            return room / 2;
        case FXLayout::Ending:
            return room;
        case FXLayout::Beginning:
            break;
        }
        return 0;
    };
    r.translate(offset(Horizontal, Client.width() - side), offset(Vertical, Client.height() - side));
    return r;
}

FXIconView::FXIconView(QWidget *Parent)
    : FXWindowsControl(Parent),
      FCustomColors(new FXColorSets(this, false)),
      FDrawColors(new FXColorSet(this)),
      FImage(new FXIconSelect(this))
{
    // Any change of the icon source re-places the square and repaints.
    FImage->OnChange = [this] {
        UpdateRects();
        Redraw();
    };
    SetTabStop(false);
    resize(60, 60);
    // Colours and square are set before the first paint, which reads both.
    UpdateColors();
    UpdateRects();
}

void FXIconView::SetUseAccentAsForeground(bool Value)
{
    if (Value == FUseAccent)
        return;
    FUseAccent = Value;
    Redraw();
}

void FXIconView::SetScale(double Value)
{
    if (Value == FScale)
        return;
    FScale = Value;
    UpdateRects();
    Redraw();
}

void FXIconView::SetLayoutHorizontal(FXLayout Value)
{
    if (Value == FLayoutHorizontal)
        return;
    FLayoutHorizontal = Value;
    UpdateRects();
    Redraw();
}

void FXIconView::SetLayoutVertical(FXLayout Value)
{
    if (Value == FLayoutVertical)
        return;
    FLayoutVertical = Value;
    UpdateRects();
    Redraw();
}

void FXIconView::UpdateColors()
{
    if (FCustomColors->Enabled())
        FDrawColors->LoadFrom(*FCustomColors, ThemeManager->DarkTheme());
    else
        ThemeManager->LoadColorSet(*FDrawColors);
    // Applied after loading, so the disabled grey wins over custom and theme colours.
    if (!isEnabled())
        FDrawColors->SetForeGround(0x808080);
}

void FXIconView::UpdateRects()
{
    FIconRect = IconViewRect(ClientRect(), FScale, FLayoutHorizontal, FLayoutVertical);
}

void FXIconView::PaintBuffer(QPainter &Canvas)
{
    PaintBackground(Canvas);
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing);
    Canvas.setRenderHint(QPainter::TextAntialiasing);
    Canvas.setRenderHint(QPainter::SmoothPixmapTransform);
    // Glyphs are drawn with this pen; images ignore it.
    Canvas.setPen(ToQColor(FUseAccent ? FDrawColors->Accent() : FDrawColors->ForeGround()));
    FImage->DrawIcon(Canvas, FIconRect);
    Canvas.restore();
}

void FXIconView::ScaleChanged(double Factor)
{
    FXWindowsControl::ScaleChanged(Factor);
    // The square is recomputed after the base class has taken the new factor.
    UpdateRects();
}
