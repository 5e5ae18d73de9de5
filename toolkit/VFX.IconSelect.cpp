/*
 * Holds one icon source for a control, which is two images, a glyph string and an image index plus
 * the kind in use, and draws the kind in use into a rectangle. Every setter stores its value and
 * calls Changed, which runs OnChange so the owning control can re-place and repaint. The type,
 * glyph and index setters skip equal values, while the two image setters and SetGlyphs always
 * notify. DrawIcon fits images by aspect ratio, or maps the glyph string through MapIconText and
 * paints every glyph centred on the same rectangle at one size.
 */
#include "VFX.IconSelect.h"

#include "VFX.IconFont.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

void FXIconSelect::Changed()
{
    // With no OnChange set, changes are stored silently.
    if (OnChange)
        OnChange();
}

void FXIconSelect::SetIconType(FXIconType Value)
{
    if (Value == FIconType)
        return;
    FIconType = Value;
    Changed();
}

void FXIconSelect::SetSelectPicture(const QImage &Value)
{
    // No equality test: each call notifies, even with the same image.
    FPicture = Value;
    Changed();
}

void FXIconSelect::SetSelectBitmap(const QImage &Value)
{
    FBitmap = Value;
    Changed();
}

void FXIconSelect::SetSelectSegoe(const QString &Value)
{
    if (Value == FSegoe)
        return;
    FSegoe = Value;
    Changed();
}

void FXIconSelect::SetSelectImageIndex(int Value)
{
    if (Value == FImageIndex)
        return;
    FImageIndex = Value;
    Changed();
}

void FXIconSelect::SetGlyphs(const QString &SegoeText)
{
    // Unlike SetSelectSegoe, this notifies even when text and type are already the same.
    FSegoe = SegoeText;
    FIconType = FXIconType::SegoeIcon;
    Changed();
}

namespace {
void DrawFitted(QPainter &c, const QRect &r, const QImage &img)
{
    if (img.isNull() || r.isEmpty())
        return;
    // Example: a 200x100 image in a 50x50 rectangle becomes 50x25, with (50 - 25) / 2 = 12 px
    // above it.
    const QSize s = img.size().scaled(r.size(), Qt::KeepAspectRatio);
    const QRect target(r.left() + (r.width() - s.width()) / 2, r.top() + (r.height() - s.height()) / 2,
                       s.width(), s.height());
    c.save();
    c.setRenderHint(QPainter::SmoothPixmapTransform);
    c.drawImage(target, img);
    c.restore();
}
} // namespace

void FXIconSelect::DrawIcon(QPainter &Canvas, const QRect &Rect) const
{
    switch (FIconType) {
    case FXIconType::None:
    // The stored image index is not drawn here.
    case FXIconType::ImageList:
        return;
    case FXIconType::Image:
        DrawFitted(Canvas, Rect, FPicture);
        return;
    case FXIconType::BitMap:
        DrawFitted(Canvas, Rect, FBitmap);
        return;
    case FXIconType::SegoeIcon:
        break;
    }
    const QString glyphs = MapIconText(FSegoe);
    if (glyphs.isEmpty() || Rect.isEmpty())
        return;
    // The largest pixel size at which the first glyph fits the rectangle (measured once at 100 px).
    QFont f(IconFontFamily());
    f.setPixelSize(100);
    const QFontMetricsF fm100(f);
    const QString first = glyphs.left(glyphs.at(0).isHighSurrogate() ? 2 : 1);
    // The 1.0 floors keep the divisions below finite when the font reports no width or height.
    const double w100 = std::max(1.0, fm100.horizontalAdvance(first));
    const double h100 = std::max(1.0, fm100.height());
    // Example: at 100 px the first glyph is 120 wide and 117 high, the rectangle 24x24: min(20,
    // 20.5) floors to 20 px, and never below 1.
    const int px = std::max(1, int(std::floor(std::min(Rect.width() * 100 / w100, Rect.height() * 100 / h100))));
    f.setPixelSize(px);
    Canvas.save();
    Canvas.setFont(f);
    Canvas.setRenderHint(QPainter::TextAntialiasing);
    // Each glyph goes separately over the same rectangle, so they stack as one layered icon;
    // TextDontClip lets a wider later glyph extend past it.
    for (char32_t c : glyphs.toUcs4())
        Canvas.drawText(Rect, Qt::AlignCenter | Qt::TextDontClip, QString::fromUcs4(&c, 1));
    Canvas.restore();
}
