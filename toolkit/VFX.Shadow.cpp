#include "VFX.Shadow.h"

#include "VFX.Graphics.h"

#include <QColor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>

#if defined(VTR_HAVE_XCB) && QT_CONFIG(xcb)
#include <xcb/xcb.h>
#define VTR_X11_COMPOSITOR_CHECK 1
#endif

namespace {

#ifdef VTR_X11_COMPOSITOR_CHECK
// A compositing manager owns the selection _NET_WM_CM_S<screen> (EWMH).
bool CompositorRuns()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return true;
    // The screen number is the part of DISPLAY after the dot (":0.1"), 0 when absent.
    int screen = 0;
    const QByteArray display = qgetenv("DISPLAY");
    const int colon = display.lastIndexOf(':');
    const int dot = display.indexOf('.', colon < 0 ? 0 : colon);
    if (dot >= 0)
        screen = display.mid(dot + 1).toInt();
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, quint16(name.size()), name.constData()), nullptr);
    if (!atom)
        return true;
    const xcb_atom_t selection = atom->atom;
    free(atom);
    if (selection == XCB_ATOM_NONE) // never interned: nobody ever owned it
        return false;
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    if (!owner)
        return true;
    const bool owned = owner->owner != XCB_WINDOW_NONE;
    free(owner);
    return owned;
}
#endif

} // namespace

bool TranslucentWindowsBlend()
{
#ifdef VTR_X11_COMPOSITOR_CHECK
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    static QElapsedTimer asked;
    static bool blends = true;
    if (!asked.isValid() || asked.elapsed() > 1000) {
        blends = CompositorRuns();
        asked.start();
    }
    return blends;
#else
    return true; // Wayland always composites; other platforms are taken at their word
#endif
}

int PopupShadowMargin()
{
    return TranslucentWindowsBlend() ? ShadowMargin : 0;
}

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
