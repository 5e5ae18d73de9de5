#include "VFX.Shadow.h"

#include "VFX.Graphics.h"

#include <QColor>
#include <QPainter>

void PaintSoftShadow(QPainter &Canvas, const QRectF &Body, double Roundness, bool Dark)
{
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing);
    // Stacked rounded rings, each a little wider and fainter: a cheap Gaussian-like falloff.
    const int layers = ShadowMargin - 2;
    const double peak = Dark ? 0.10 : 0.045;
    const QRectF base = Body.translated(0, 2);
    for (int i = layers; i >= 1; --i) {
        const double t = 1.0 - double(i) / (layers + 1);
        const QColor c(0, 0, 0, int(255 * peak * t * t));
        FillRoundRect(Canvas, base.adjusted(-i, -i * 0.6, i, i), Roundness + 2 * i, c);
    }
    Canvas.restore();
}
