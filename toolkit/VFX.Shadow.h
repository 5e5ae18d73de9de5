#pragma once
// The soft drop shadow of the toolkit's top-level popups (menus, hint bubbles). Those windows are
// translucent and a few pixels larger than their body; the shadow is drawn into that margin,
// because X11 without a compositor draws no shadow of its own.

#include <QRectF>

class QPainter;

// Room the shadow needs around a body.
constexpr int ShadowMargin = 12;
// Draws a soft shadow of a rounded body (Roundness = corner ellipse size) a little below it.
void PaintSoftShadow(QPainter &Canvas, const QRectF &Body, double Roundness, bool Dark);
