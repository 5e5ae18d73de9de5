#pragma once
// The soft drop shadow of the toolkit's top-level popups (menus, hint bubbles). Those windows are
// translucent and a few pixels larger than their body; the shadow is drawn into that margin,
// because X11 without a compositor draws no shadow of its own.

#include <QRectF>

class QPainter;

// Room the shadow needs around a body.
constexpr int ShadowMargin = 12;
// Whether the screen blends translucent windows over what lies below. An X11 session without a
// compositing manager does not: see-through pixels show black there, so popups drop the shadow
// margin and the rounded corners and stay rectangular. Asked again at most once a second.
bool TranslucentWindowsBlend();
// The shadow margin a new popup window gets now: ShadowMargin, or 0 where windows do not blend.
int PopupShadowMargin();
// Draws a soft shadow of a rounded body (Roundness = corner ellipse size) a little below it.
void PaintSoftShadow(QPainter &Canvas, const QRectF &Body, double Roundness, bool Dark);
