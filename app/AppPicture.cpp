/*
 * Draws the program's icon with QPainter on a 64-unit grid scaled to the requested size. Its
 * colours derive from the accent colour current at the call, so the picture has to be drawn again
 * after the accent changes.
 */
#include "AppPicture.h"

#include "VFX.Colors.h"
#include "VFX.ThemeManager.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

QImage AppPicture(int size)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    // Filled transparent first so the corners outside the rounded tile stay clear.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // A size of 256 scales by 4, so the tile spans 8 to 248 pixels.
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
    // A darker accent for the stick's two openings and the note, so they show against white.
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
