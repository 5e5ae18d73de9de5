/*
 * Provides window-level support for the toolkit's custom forms: depth-first delivery of toolkit
 * messages to a widget tree, and window moves and resizes. Moves and resizes prefer the window
 * system and otherwise fall back to an application-wide event filter that follows the mouse.
 * Resize edges are hit-tested with larger corner grips, and FXTitleBarPanel is a self-drawn
 * caption bar. The panel derives eight caption colors on first paint from the form's colors, and
 * lays out Close, Maximize and Minimize from the right edge. It tracks the hot and pressed buttons
 * across mouse events. A left press elsewhere only arms a drag, which StartWindowMove takes over
 * once the pointer has travelled kDragThreshold pixels.
 */
#include "VFX.FormClasses.h"

#include "VFX.Colors.h"
#include "VFX.Forms.h"
#include "VFX.Graphics.h"
#include "VFX.ThemeManager.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

#include <algorithm>

// --- messages ---------------------------------------------------------------------------------

void BroadcastToolkitMessage(QWidget *Parent, int Msg, QWidget *Window)
{
    // A null parent ends the recursion.
    if (!Parent)
        return;
    // Copy first: a handler may create or delete widgets.
    const QObjectList kids = Parent->children();
    for (QObject *o : kids) {
        auto *w = qobject_cast<QWidget *>(o);
        // Child top-level windows are skipped, so a broadcast stays inside one window.
        if (!w || w->isWindow())
            continue;
        // Each widget gets the message before its children, and the recursion goes on only if the
        // handler did not delete it.
        QPointer<QWidget> guard(w);
        // The broadcast flag tells FXTitleBarPanel::event not to forward again to its children,
        // which this recursion already reaches.
        FXWindowMessage m(Msg, Window, true);
        QCoreApplication::sendEvent(w, &m);
        if (guard)
            BroadcastToolkitMessage(w, Msg, Window);
    }
}

// --- moving and resizing ----------------------------------------------------------------------

namespace {

// Follows the mouse until the button is released, for platforms without a window-system move.
class ManualDrag : public QObject
{
public:
    // The press position and starting geometry are kept, and every later position is computed from
    // them, not step by step.
    ManualDrag(QWidget *AWindow, Qt::Edges AEdges, const QPoint &GlobalPos)
        : FWindow(AWindow), FEdges(AEdges), FStart(GlobalPos), FGeometry(AWindow->geometry())
    {
        // Application-wide: the moves may reach the window or go straight to the pressed widget.
        setParent(AWindow);
        // It is parented to the window, so it is destroyed along with it at the latest.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // Every other event type passes through untouched.
        if (e->type() != QEvent::MouseMove && e->type() != QEvent::MouseButtonRelease)
            return false;
        // Events for other windows, or after the window is gone, are not touched.
        if (!FWindow || !Within(o))
            return false;
        if (e->type() == QEvent::MouseMove) {
            auto *me = static_cast<QMouseEvent *>(e);
            // A move with the left button already up ends the drag without moving the window.
            if (!(me->buttons() & Qt::LeftButton)) {
                deleteLater();
                return false;
            }
            Follow(me->globalPosition().toPoint());
            // Consuming the move keeps the widgets under the pointer from reacting while the
            // window is dragged.
            return true;
        }
        if (e->type() == QEvent::MouseButtonRelease) {
            Follow(static_cast<QMouseEvent *>(e)->globalPosition().toPoint());
            // The release moves the window to its last spot and still reaches widgets, since false
            // is returned; deletion is deferred while the filter is running.
            deleteLater();
        }
        return false;
    }

private:
    bool Within(QObject *o) const
    {
        if (auto *w = qobject_cast<QWidget *>(o))
            return w->window() == FWindow;
        // Non-widget receivers count only when they are the window's own QWindow.
        return o == FWindow->windowHandle();
    }
    void Follow(const QPoint &Global)
    {
        if (!FWindow)
            return;
        // Offset from the press: a press at (100,100) and a pointer at (130,90) moves the window
        // by (30,-10) from its starting position.
        const QPoint d = Global - FStart;
        if (!FEdges) {
            FWindow->move(FGeometry.topLeft() + d);
            return;
        }
        QRect g = FGeometry;
        // The minimum is raised to 1×1 so a resize never collapses the window.
        const QSize mn = FWindow->minimumSize().expandedTo(QSize(1, 1)), mx = FWindow->maximumSize();
        if (FEdges & Qt::LeftEdge)
            g.setLeft(std::clamp(g.left() + d.x(), g.right() + 1 - mx.width(), g.right() + 1 - mn.width()));
        if (FEdges & Qt::RightEdge)
            g.setRight(std::clamp(g.right() + d.x(), g.left() - 1 + mn.width(), g.left() - 1 + mx.width()));
        if (FEdges & Qt::TopEdge)
            g.setTop(std::clamp(g.top() + d.y(), g.bottom() + 1 - mx.height(), g.bottom() + 1 - mn.height()));
        if (FEdges & Qt::BottomEdge)
            g.setBottom(std::clamp(g.bottom() + d.y(), g.top() - 1 + mn.height(), g.top() - 1 + mx.height()));
        FWindow->setGeometry(g);
    }

    QPointer<QWidget> FWindow;
    Qt::Edges FEdges;
    QPoint FStart;
    QRect FGeometry;
};

// Returns true only when the window system took over; the manual fallback still starts but reports
// false.
bool StartDrag(QWidget *Widget, Qt::Edges Edges, const QPoint &GlobalPos)
{
    if (!Widget)
        return false;
    QWidget *win = Widget->window();
    QWindow *h = win->windowHandle();
    // A window with no native handle, such as one not yet shown, cannot be moved.
    if (!h)
        return false;
    if (Edges ? h->startSystemResize(Edges) : h->startSystemMove())
        return true;
    // The object owns itself through its parent and removes itself with deleteLater on release.
    new ManualDrag(win, Edges, GlobalPos);
    return false;
}

} // namespace

bool StartWindowMove(QWidget *Window, const QPoint &GlobalPos)
{
    return StartDrag(Window, {}, GlobalPos);
}

bool StartWindowResize(QWidget *Window, Qt::Edges Edges, const QPoint &GlobalPos)
{
    // Empty edges would turn StartDrag into a move, so they are refused here.
    return Edges ? StartDrag(Window, Edges, GlobalPos) : false;
}

Qt::Edges ResizeEdgesAt(const QSize &Size, const QPoint &P, int Border)
{
    Qt::Edges e;
    // Zero or negative borders and points outside the size give no edges.
    if (Border <= 0 || !QRect(QPoint(0, 0), Size).contains(P))
        return e;
    // Corners get a larger grip, as on most desktops.
    const int corner = Border * 3;
    const bool nearLeft = P.x() < Border, nearRight = P.x() >= Size.width() - Border;
    const bool nearTop = P.y() < Border, nearBottom = P.y() >= Size.height() - Border;
    // Example with size 400×300 and Border 4 (corner 12): (2,10) is nearLeft and within 12 of the
    // top, so Left|Top; (10,2) gives Top|Left; (200,2) gives Top only.
    if (nearLeft || (P.x() < corner && (nearTop || nearBottom)))
        e |= Qt::LeftEdge;
    if (nearRight || (P.x() >= Size.width() - corner && (nearTop || nearBottom)))
        e |= Qt::RightEdge;
    if (nearTop || (P.y() < corner && (nearLeft || nearRight)))
        e |= Qt::TopEdge;
    if (nearBottom || (P.y() >= Size.height() - corner && (nearLeft || nearRight)))
        e |= Qt::BottomEdge;
    return e;
}

// --- FXTitleBarPanel ---------------------------------------------------------------------------

namespace {
// Pointer travel (Manhattan, pixels) that turns a press on the caption into a move.
constexpr int kDragThreshold = 3;
} // namespace

FXTitleBarPanel::FXTitleBarPanel(QWidget *Parent)
    : FXContainerWindowsControl(Parent),
      FCustomColors(new FXCompleteColorSets(this)),
      FDrawColors(new FXCompleteColorSet(this))
{
    setObjectName(QStringLiteral("TitleBarPanel"));
    setFocusPolicy(Qt::NoFocus);
    // Mouse tracking lets moves without a button update the hot caption button.
    setMouseTracking(true);
    SetTransparent(false);
    resize(400, 32);
    UpdateColors();
    UpdateRects();
}

FXTitleBarPanel::~FXTitleBarPanel()
{
    delete FCustomColors;
    delete FDrawColors;
}

FXColor FXTitleBarPanel::Background() const
{
    // The caption colors win once they are computed; until then the theme background is used.
    return FTitleColorsSet ? FTitleColors[0] : FDrawColors->BackGround();
}

void FXTitleBarPanel::UpdateColors()
{
    ThemeManager->LoadColorSet(*FDrawColors);
    // A disabled panel gets a gray foreground, and the custom colors apply only while it is
    // enabled.
    if (!isEnabled())
        FDrawColors->SetForeGround(0x808080);
    else if (FCustomColors->Enabled())
        FDrawColors->LoadFrom(*FCustomColors, ThemeManager->DarkTheme());
}

void FXTitleBarPanel::UpdateRects()
{
    FDrawRect = QRect(0, 0, width(), height());
}

void FXTitleBarPanel::UpdateTheme(bool UpdateChildren)
{
    UpdateColors();
    UpdateRects();
    update();
    if (UpdateChildren)
        for (QObject *o : children())
            if (auto *c = dynamic_cast<IFXComponent *>(o))
                c->UpdateTheme(UpdateChildren);
}

void FXTitleBarPanel::ApplyTitleBarColors(FXColor Bg, FXColor Fg)
{
    const FXTitleBarColors t = ComputeTitleBarColors(Bg, Fg);
    // Index layout of FTitleColors, relied on by PaintBuffer: 0 background, 1 inactive background,
    // 2 hover background, 3 pressed background, 4 foreground, 5 hover foreground, 6 inactive
    // foreground, 7 pressed foreground.
    const FXColor c[8] = {t.Background, t.InactiveBackground, t.ButtonHoverBackground, t.ButtonPressedBackground,
                          t.Foreground, t.ButtonHoverForeground, t.InactiveForeground, t.ButtonPressedForeground};
    std::copy(std::begin(c), std::end(c), FTitleColors);
    // Once set, PaintBuffer stops deriving the colors from the form.
    FTitleColorsSet = true;
    update();
}

void FXTitleBarPanel::SetShowIcon(bool Value)
{
    if (FShowIcon == Value)
        return;
    FShowIcon = Value;
    update();
}

void FXTitleBarPanel::SetShowTitle(bool Value)
{
    if (FShowTitle == Value)
        return;
    FShowTitle = Value;
    update();
}

bool FXTitleBarPanel::ButtonVisible(FXTitleBarButton Button) const
{
    auto *form = qobject_cast<FXCustomForm *>(window());
    // Outside an FXCustomForm, all three buttons are shown.
    if (!form)
        return Button != FXTitleBarButton::None;
    const FXBorderIcons icons = form->BorderIcons();
    if (!(icons & FXBorderIcon::SystemMenu) || form->BorderStyle() == FXFormBorderStyle::None)
        return false;
    // Tool windows and dialogs get Close only, since Maximize and Minimize below require !tool.
    const bool tool = form->BorderStyle() == FXFormBorderStyle::ToolWindow ||
                      form->BorderStyle() == FXFormBorderStyle::SizeToolWin ||
                      form->BorderStyle() == FXFormBorderStyle::Dialog;
    switch (Button) {
    case FXTitleBarButton::Close:
        return true;
    case FXTitleBarButton::Maximize:
        return !tool && (icons & FXBorderIcon::Maximize) && form->IsResizable();
    case FXTitleBarButton::Minimize:
        return !tool && (icons & FXBorderIcon::Minimize);
    case FXTitleBarButton::None:
        break;
    }
    return false;
}

QRect FXTitleBarPanel::ButtonRect(FXTitleBarButton Button) const
{
    if (!ButtonVisible(Button))
        return {};
    // Buttons are stacked from the right in the order Close, Maximize, Minimize, each ButtonWidth
    // W wide, and hidden ones take no space: with width 400, Close starts at 400-W and Minimize at
    // 400-3W, or at 400-2W if Maximize is hidden.
    int right = width();
    for (FXTitleBarButton b : {FXTitleBarButton::Close, FXTitleBarButton::Maximize, FXTitleBarButton::Minimize}) {
        if (!ButtonVisible(b))
            continue;
        if (b == Button)
            return QRect(right - ButtonWidth, 0, ButtonWidth, height());
        right -= ButtonWidth;
    }
    return {};
}

FXTitleBarButton FXTitleBarPanel::ButtonAt(const QPoint &Pos) const
{
    for (FXTitleBarButton b : {FXTitleBarButton::Close, FXTitleBarButton::Maximize, FXTitleBarButton::Minimize})
        if (ButtonRect(b).contains(Pos))
            return b;
    return FXTitleBarButton::None;
}

bool FXTitleBarPanel::WindowActive() const
{
    // The offscreen platform never activates windows; draw them as active there.
    return window()->isActiveWindow() || QGuiApplication::platformName() == QLatin1String("offscreen");
}

void FXTitleBarPanel::PaintBuffer(QPainter &Canvas)
{
    // The colors are derived on the first paint, when the form's colors are known.
    if (!FTitleColorsSet) {
        auto *form = qobject_cast<FXCustomForm *>(window());
        const FXColor bg = form ? form->Background() : FDrawColors->BackGround();
        const FXColor fg = form ? form->ForegroundColor() : FDrawColors->ForeGround();
        ApplyTitleBarColors(bg, fg);
    }
    const bool active = WindowActive();
    Canvas.fillRect(rect(), ToQColor(active ? FTitleColors[0] : FTitleColors[1]));
    // OnPaint draws after the background and before the icon, title and buttons, which are drawn
    // over it.
    if (OnPaint)
        OnPaint(this);
    Canvas.setRenderHint(QPainter::Antialiasing, true);

    // Icon and title at the left.
    int x = 12;
    const QIcon icon = window()->windowIcon();
    // The icon is drawn only when an application icon is set as well.
    if (FShowIcon && !icon.isNull() && !QGuiApplication::windowIcon().isNull()) {
        // Up to 16 pixels, shrinking on short bars: height 20 gives 12.
        const int s = std::min(16, height() - 8);
        icon.paint(&Canvas, QRect(x, (height() - s) / 2, s, s));
        x += s + 10;
    }
    // The title ends at the leftmost visible button or at any visible child widget that starts
    // right of the icon.
    int textRight = width();
    for (FXTitleBarButton b : {FXTitleBarButton::Close, FXTitleBarButton::Maximize, FXTitleBarButton::Minimize})
        if (ButtonVisible(b))
            textRight = std::min(textRight, ButtonRect(b).left());
    for (QObject *o : children())
        if (auto *w = qobject_cast<QWidget *>(o); w && w->isVisible() && w->x() >= x)
            textRight = std::min(textRight, w->x());
    if (FShowTitle && !window()->windowTitle().isEmpty()) {
        QFont f = font();
        // Half the height minus 3, kept within 9..13: a bar 32 high gives 13, a bar 20 high gives
        // 9.
        f.setPixelSize(std::max(9, std::min(13, height() / 2 - 3)));
        Canvas.setFont(f);
        Canvas.setPen(ToQColor(active ? FTitleColors[4] : FTitleColors[6]));
        // An 8-pixel gap is kept before the first obstacle, and the width never goes negative.
        const QRect tr(x, 0, std::max(0, textRight - x - 8), height());
        const QString t = QFontMetrics(f).elidedText(window()->windowTitle(), Qt::ElideRight, tr.width());
        Canvas.drawText(tr, Qt::AlignVCenter | Qt::AlignLeft, t);
    }

    // Caption buttons.
    auto *form = qobject_cast<FXCustomForm *>(window());
    const bool maximized = window()->isMaximized();
    for (FXTitleBarButton b : {FXTitleBarButton::Close, FXTitleBarButton::Maximize, FXTitleBarButton::Minimize}) {
        const QRect r = ButtonRect(b);
        if (r.isEmpty())
            continue;
        FXColor fg = active ? FTitleColors[4] : FTitleColors[6];
        // The pressed look shows only while the pointer is still over the pressed button.
        const bool hot = FHot == b, pressed = hot && FPressed == b;
        if (hot || pressed) {
            QColor bg;
            if (b == FXTitleBarButton::Close) {
                // Close turns red, as every desktop's caption does.
                bg = pressed ? QColor(0x94, 0x1C, 0x12) : QColor(0xC4, 0x2B, 0x1C);
                fg = 0xFFFFFF;
            } else {
                bg = ToQColor(pressed ? FTitleColors[3] : FTitleColors[2]);
                fg = pressed ? FTitleColors[7] : FTitleColors[5];
            }
            Canvas.fillRect(r, bg);
        }
        // A cosmetic pen stays one pixel wide whatever transform is set.
        QPen pen(ToQColor(fg), 1.0);
        pen.setCosmetic(true);
        Canvas.setPen(pen);
        Canvas.setBrush(Qt::NoBrush);
        const QPointF c = QRectF(r).center();
        // Each glyph fits in a 10×10 box around the button centre.
        const double g = 5; // half the glyph size
        switch (b) {
        case FXTitleBarButton::Close:
            Canvas.drawLine(QPointF(c.x() - g, c.y() - g), QPointF(c.x() + g, c.y() + g));
            Canvas.drawLine(QPointF(c.x() - g, c.y() + g), QPointF(c.x() + g, c.y() - g));
            break;
        case FXTitleBarButton::Maximize:
            if (maximized) {
                // Restore glyph: a front square shifted down 2 and a back corner offset up and
                // right.
                Canvas.drawRoundedRect(QRectF(c.x() - g, c.y() - g + 2, 2 * g - 2, 2 * g - 2), 1.5, 1.5);
                QPainterPath back;
                back.moveTo(c.x() - g + 2, c.y() - g);
                back.lineTo(c.x() + g, c.y() - g);
                back.lineTo(c.x() + g, c.y() + g - 2);
                Canvas.drawPath(back);
            } else {
                Canvas.drawRoundedRect(QRectF(c.x() - g, c.y() - g, 2 * g, 2 * g), 1.5, 1.5);
            }
            break;
        case FXTitleBarButton::Minimize:
            // The half-pixel offset puts the one-pixel line on pixel centres, so antialiasing does
            // not smear it over two rows.
            Canvas.drawLine(QPointF(c.x() - g, c.y() + 0.5), QPointF(c.x() + g, c.y() + 0.5));
            break;
        case FXTitleBarButton::None:
            break;
        }
    }
    Q_UNUSED(form);
}

void FXTitleBarPanel::SetHot(FXTitleBarButton Value)
{
    // Repaints only on a change.
    if (FHot == Value)
        return;
    FHot = Value;
    update();
}

void FXTitleBarPanel::ClickButton(FXTitleBarButton Button)
{
    QWidget *w = window();
    switch (Button) {
    case FXTitleBarButton::Close:
        w->close();
        break;
    case FXTitleBarButton::Maximize:
        // A custom form toggles maximizing itself; a plain widget is toggled here.
        if (auto *f = qobject_cast<FXCustomForm *>(w))
            f->ToggleMaximized();
        else
            w->isMaximized() ? w->showNormal() : w->showMaximized();
        break;
    case FXTitleBarButton::Minimize:
        w->showMinimized();
        break;
    case FXTitleBarButton::None:
        break;
    }
}

bool FXTitleBarPanel::event(QEvent *e)
{
    // Toolkit messages sent to the caption bar alone reach the controls on it.
    if (IsToolkitMessage(int(e->type()))) {
        auto *m = dynamic_cast<FXWindowMessage *>(e);
        // Messages sent straight to the panel are forwarded to its child widgets; broadcasts
        // already reach them. Either way the message is consumed here.
        if (!m || !m->Broadcast())
            for (QObject *o : children())
                if (auto *w = qobject_cast<QWidget *>(o); w && !w->isWindow()) {
                    // Each child gets its own non-broadcast copy, carrying the message's window or
                    // else the panel's window.
                    FXWindowMessage copy(int(e->type()), m ? m->Window() : window());
                    QCoreApplication::sendEvent(w, &copy);
                }
        return true;
    }
    // Activation, title and icon all appear in the bar, so any change to them repaints it.
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::WindowDeactivate ||
        e->type() == QEvent::WindowTitleChange || e->type() == QEvent::WindowIconChange)
        update();
    return FXContainerWindowsControl::event(e);
}

void FXTitleBarPanel::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) {
        FXContainerWindowsControl::mousePressEvent(e);
        return;
    }
    const FXTitleBarButton b = ButtonAt(e->position().toPoint());
    if (b != FXTitleBarButton::None) {
        // The press only marks the button; the action waits for a release over it.
        FPressed = b;
        SetHot(b);
        update();
        return;
    }
    // The window system moves the window from the press on, as with its own title bars (the
    // press position is where the pointer holds the window); a double click still arrives.
    // The window system takes over once the pointer travels a few pixels, so that clicks and
    // double clicks stay ours (its move grab would swallow the release and the second click).
    FDragPending = true;
    FDragStart = e->globalPosition().toPoint();
}

void FXTitleBarPanel::mouseMoveEvent(QMouseEvent *e)
{
    if (FDragPending && (e->buttons() & Qt::LeftButton)) {
        // Manhattan travel: a move of (2,1) reaches the threshold of 3 and starts the move.
        if ((e->globalPosition().toPoint() - FDragStart).manhattanLength() >= kDragThreshold) {
            FDragPending = false;
            // (Where the window follows the mouse by itself, it catches up from the press.)
            StartWindowMove(this, FDragStart);
        }
        return;
    }
    // Moves without a pending drag only update the hover highlight.
    FDragPending = false;
    SetHot(ButtonAt(e->position().toPoint()));
    FXContainerWindowsControl::mouseMoveEvent(e);
}

void FXTitleBarPanel::mouseReleaseEvent(QMouseEvent *e)
{
    FDragPending = false;
    if (e->button() == Qt::LeftButton && FPressed != FXTitleBarButton::None) {
        const FXTitleBarButton b = FPressed;
        FPressed = FXTitleBarButton::None;
        update();
        // The click counts only if the release is over the same button; hot is cleared first,
        // because ClickButton may close or hide the window.
        if (ButtonAt(e->position().toPoint()) == b) {
            SetHot(FXTitleBarButton::None);
            ClickButton(b);
        }
        return;
    }
    FXContainerWindowsControl::mouseReleaseEvent(e);
}

void FXTitleBarPanel::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && ButtonAt(e->position().toPoint()) == FXTitleBarButton::None) {
        FDragPending = false;
        auto *form = qobject_cast<FXCustomForm *>(window());
        // A custom form toggles on double click only when it is resizable and shows Maximize; a
        // plain widget always does.
        if (!form || (form->IsResizable() && ButtonVisible(FXTitleBarButton::Maximize)))
            ClickButton(FXTitleBarButton::Maximize);
        return;
    }
    FXContainerWindowsControl::mouseDoubleClickEvent(e);
}

void FXTitleBarPanel::leaveEvent(QEvent *e)
{
    // While a button is held, the hot state is left to mouseMoveEvent, so leaving does not clear
    // the highlight before the release.
    if (FPressed == FXTitleBarButton::None)
        SetHot(FXTitleBarButton::None);
    FXContainerWindowsControl::leaveEvent(e);
}
