/*
 * Implements the toolkit's base control, its margin and padding groups, and the docking routine
 * AlignControls. Each control owns three FXSideValues whose OnChange runs SideValuesChanged, which
 * re-lays out, repaints and re-docks both the parent and the control's own children. Qt events
 * drive the interaction state (Hover, Press, None) and the keyboard-entry flag behind the focus
 * line. paintEvent applies the effective opacity, calls PaintBuffer, then draws the focus line.
 * Docking runs on each toolkit control's resize, and through one shared event filter on plain
 * parents; a "_vfx_aligning" property on the parent keeps a child's resize from re-entering the
 * parent's docking.
 */
#include "VFX.Controls.h"

#include "VFX.Colors.h"
#include "VFX.Graphics.h"
#include "VFX.Hint.h"
#include "VFX.ThemeManager.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// Incremented at the start of every paintEvent, including one that returns at zero opacity without
// drawing; read through PaintCount.
long GPaintCount = 0;

// Re-aligns plain (non-toolkit) parents of aligned controls when they are resized.
class AlignFilter : public QObject
{
public:
    static AlignFilter *Instance()
    {
        // A single filter for the whole process, created on first use and never deleted.
        static AlignFilter *f = new AlignFilter;
        return f;
    }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // Returning false after docking lets the watched widget still handle its own resize.
        if (e->type() == QEvent::Resize || e->type() == QEvent::LayoutRequest)
            if (auto *w = qobject_cast<QWidget *>(o))
                AlignControls(w);
        return false;
    }
};

} // namespace

// --- FXSideValues -----------------------------------------------------------------------------

void FXSideValues::Set(int i, int v)
{
    // i is 0..6 as the setters pass it; an unchanged value returns early, so the owner does not
    // re-lay out.
    if (FValues[i] == v)
        return;
    FValues[i] = v;
    if (OnChange)
        OnChange();
}

QRect FXSideValues::Inflate(const QRect &R) const
{
    // Example: Left 2, Horizontal 3 and Around 1 give AbsoluteLeft 6; with 6 on every side,
    // (0,0,100,50) becomes (6,6,88,38).
    return R.adjusted(AbsoluteLeft(), AbsoluteTop(), -AbsoluteRight(), -AbsoluteBottom());
}

QRect FXSideValues::Expand(const QRect &R) const
{
    return R.adjusted(-AbsoluteLeft(), -AbsoluteTop(), AbsoluteRight(), AbsoluteBottom());
}

// OnChange fires once after all seven values are scaled, and only if one changed. Truncation
// rounds down: 5 at 1.5 gives 7, and 3 at 1.25 stays 3.
void FXSideValues::ScaleBy(double Factor)
{
    bool changed = false;
    for (int &v : FValues) {
        const int n = VFX::Trunc(v * Factor);
        changed |= n != v;
        v = n;
    }
    if (changed && OnChange)
        OnChange();
}

// --- FXWindowsControl -------------------------------------------------------------------------

FXWindowsControl::FXWindowsControl(QWidget *Parent)
    : QWidget(Parent),
      FMarginsFill(new FXSideValues(this)),
      FInnerMarginsFill(new FXSideValues(this)),
      FPaddingFill(new FXSideValues(this))
{
    FMarginsFill->setObjectName(QStringLiteral("MarginsFill"));
    FInnerMarginsFill->setObjectName(QStringLiteral("InnerMarginsFill"));
    FPaddingFill->setObjectName(QStringLiteral("PaddingFill"));
    // One shared handler, so a change in any of the three groups runs the same refresh. The groups
    // are QObject children of this control and are deleted with it.
    auto changed = [this] { SideValuesChanged(); };
    FMarginsFill->OnChange = changed;
    FInnerMarginsFill->OnChange = changed;
    FPaddingFill->OnChange = changed;
    setAttribute(Qt::WA_Hover, false);
    setMouseTracking(false);
    // StrongFocus gives both tab and click focus; TabStop() reads the tab bit of this policy.
    setFocusPolicy(Qt::StrongFocus);
    setFont(FontFromHeightDefault());
}

FXWindowsControl::~FXWindowsControl() = default;

QFont FXWindowsControl::FontFromHeightDefault()
{
    return FontFromHeight(ThemeManager->FormFont, ThemeManager->FormFontHeight);
}

void FXWindowsControl::SideValuesChanged()
{
    // Rectangles are updated before the repaint so it uses the new layout.
    UpdateRects();
    Redraw();
    // Margins change this control's docked slot, so the parent re-docks only when this control is
    // aligned. Inner margins and padding move this control's own alignment rectangle, so its
    // children always re-dock.
    if (parentWidget() && FAlign != FXAlign::None)
        AlignControls(parentWidget());
    AlignControls(this);
}

void FXWindowsControl::SetInteractionState(FXControlState Value)
{
    if (Value == FInteractionState)
        return;
    // The state being left is kept so InteractionStateChanged overrides can tell which transition
    // happened.
    FPreviousState = FInteractionState;
    FInteractionState = Value;
    InteractionStateChanged(Value);
}

void FXWindowsControl::InteractionStateChanged(FXControlState)
{
    Redraw();
}

void FXWindowsControl::SetOpacity(int Value)
{
    // Clamped before the comparison: 150 becomes 100, and setting 150 again when already at 100
    // repaints nothing.
    Value = std::clamp(Value, 0, 100);
    if (Value == FOpacity)
        return;
    FOpacity = Value;
    Redraw();
}

void FXWindowsControl::SetTransparent(bool Value)
{
    if (Value == FTransparent)
        return;
    FTransparent = Value;
    Redraw();
}

double FXWindowsControl::EffectiveOpacity() const
{
    // Only a transparent parent passes on its whole chain; an opaque parent contributes just its
    // own Opacity and stops the walk. Example: 50 under an opaque parent at 80 gives 0.4; under a
    // transparent parent at 80 whose opaque parent is at 50, the parent gives 0.4 and the result
    // is 0.2.
    double o = FOpacity / 100.0;
    if (auto *p = qobject_cast<const FXWindowsControl *>(parentWidget()))
        o *= p->Transparent() ? p->EffectiveOpacity() : p->Opacity() / 100.0;
    return std::clamp(o, 0.0, 1.0);
}

void FXWindowsControl::SetHitTest(bool Value)
{
    FHitTest = Value;
    setAttribute(Qt::WA_TransparentForMouseEvents, !Value);
}

void FXWindowsControl::SetHint(const QString &Value)
{
    FHint = Value;
    // The hint handler is installed on the first non-empty hint; clearing the hint later leaves it
    // installed.
    if (!Value.isEmpty())
        FXApplicationHints::Install();
}

bool FXWindowsControl::TabStop() const
{
    // True for any policy that includes tab focus, so a policy set directly to TabFocus or
    // WheelFocus also counts.
    return focusPolicy() & Qt::TabFocus;
}

void FXWindowsControl::SetTabStop(bool Value)
{
    setFocusPolicy(Value ? Qt::StrongFocus : Qt::NoFocus);
}

bool FXWindowsControl::FocusLineVisible() const
{
    // All three must hold: the class enabled the line, the control has focus, and focus came by
    // keyboard.
    return FAutoFocusLine && hasFocus() && FEnteredByKeyboard;
}

void FXWindowsControl::Inflate(int ALeft, int ATop, int AWidth, int AHeight)
{
    // Example: Inflate(2,3,4,6) on (10,10,100,50) gives (8,7,104,56). Only width and height grow
    // by the last two values, so the right edge moves by 4 - 2.
    setGeometry(x() - ALeft, y() - ATop, width() + AWidth, height() + AHeight);
}

QRect FXWindowsControl::ClientRect() const
{
    return FInnerMarginsFill->Inflate(AbsoluteRect());
}

QRect FXWindowsControl::ContentRect() const
{
    return FPaddingFill->Inflate(ClientRect());
}

QRect FXWindowsControl::AlignmentRect() const
{
    // Same computation as ContentRect here; a subclass can override either one separately.
    return FPaddingFill->Inflate(ClientRect());
}

void FXWindowsControl::SetAlign(FXAlign Value)
{
    if (Value == FAlign)
        return;
    FAlign = Value;
    if (QWidget *p = parentWidget()) {
        // A toolkit parent re-docks in its own resizeEvent; a plain QWidget parent needs the
        // shared filter for that.
        if (!qobject_cast<FXWindowsControl *>(p))
            p->installEventFilter(AlignFilter::Instance());
        AlignControls(p);
    }
}

void FXWindowsControl::SetAlignWithMargins(bool Value)
{
    if (Value == FAlignWithMargins)
        return;
    FAlignWithMargins = Value;
    if (parentWidget())
        AlignControls(parentWidget());
}

void FXWindowsControl::Redraw(FXRedrawFlags Flags)
{
    // Only Force is read here; without it, a control with no parent that is not a window is
    // skipped. update() only queues a paint, so FLastDraw records the request, not the paint.
    if (!(Flags & FXRedrawFlag::Force) && !parentWidget() && !isWindow())
        return;
    update();
    FLastDraw = QDateTime::currentDateTimeUtc();
}

void FXWindowsControl::Redraw(bool RedrawAbove)
{
    // Redraw(FXRedrawFlags) here reads only Force, so these flags matter only to overrides.
    FXRedrawFlags f = FXRedrawFlag::RedrawBuffer | FXRedrawFlag::Paint | FXRedrawFlag::UpdateChildren;
    if (RedrawAbove)
        f |= FXRedrawFlag::UpdateAbove;
    Redraw(f);
}

void FXWindowsControl::RedrawChildren()
{
    // Only transparent, visible, non-empty children repaint, since they show this control's pixels
    // behind them.
    for (FXWindowsControl *c : GetChildControls())
        if (c->Transparent() && c->isVisible() && c->width() > 0 && c->height() > 0)
            c->Redraw(false);
}

void FXWindowsControl::RedrawControlsAbove()
{
    for (FXWindowsControl *c : GetControlsAbove())
        if (c->Transparent() && c->isVisible() && c->width() > 0 && c->height() > 0)
            c->Redraw(false);
}

FXColor FXWindowsControl::Background() const
{
    // Takes the parent's background when the parent is a toolkit control, else the theme's system
    // background.
    return GetParentBackgroundColor(ThemeManager->SystemColor()->BackGround());
}

void FXWindowsControl::UpdateTheme(bool UpdateChildren)
{
    UpdateColors();
    UpdateRects();
    Redraw(false);
    if (!UpdateChildren)
        return;
    // children() also holds non-widget objects such as the side-value groups; the cast keeps only
    // components.
    for (QObject *o : children())
        if (auto *c = dynamic_cast<IFXComponent *>(o))
            c->UpdateTheme(true);
}

FXColor FXWindowsControl::GetParentBackgroundColor(FXColor Default) const
{
    // dynamic_cast because IFXControl is an interface, not a QObject.
    if (auto *p = dynamic_cast<const IFXControl *>(parentWidget()))
        return p->Background();
    return Default;
}

QList<FXWindowsControl *> FXWindowsControl::GetControlsAbove() const
{
    QList<FXWindowsControl *> out;
    QWidget *p = parentWidget();
    if (!p)
        return out;
    // Collects toolkit siblings listed after this one among the parent's children whose geometry
    // intersects this control's.
    bool after = false;
    for (QObject *o : p->children()) {
        if (o == this) {
            after = true;
            continue;
        }
        auto *c = qobject_cast<FXWindowsControl *>(o);
        if (after && c && c->geometry().intersects(geometry()))
            out << c;
    }
    return out;
}

QList<FXWindowsControl *> FXWindowsControl::GetChildControls() const
{
    QList<FXWindowsControl *> out;
    for (QObject *o : children())
        if (auto *c = qobject_cast<FXWindowsControl *>(o))
            out << c;
    return out;
}

void FXWindowsControl::AllocateHandles()
{
    // winId() forces a native window for this control and then for every toolkit descendant.
    winId();
    for (FXWindowsControl *c : findChildren<FXWindowsControl *>())
        c->winId();
}

long FXWindowsControl::PaintCount()
{
    return GPaintCount;
}

void FXWindowsControl::DrawTo(QPainter &ACanvas, const QRect &Destination)
{
    DrawTo(AbsoluteRect(), ACanvas, Destination);
}

void FXWindowsControl::DrawTo(const QRect &Client, QPainter &ACanvas, const QRect &Destination)
{
    // Empty rectangles return early, which also prevents dividing by a zero width or height below.
    if (Client.isEmpty() || Destination.isEmpty())
        return;
    ACanvas.save();
    // Maps Client onto Destination. Example: Client (0,0,100,50) onto (10,20,200,100) scales by 2,
    // so the point (50,25) lands at (110,70).
    ACanvas.translate(Destination.topLeft());
    if (Destination.size() != Client.size())
        ACanvas.scale(double(Destination.width()) / Client.width(), double(Destination.height()) / Client.height());
    ACanvas.translate(-Client.topLeft());
    // The clip is set after the transforms, so it is in control coordinates.
    ACanvas.setClipRect(Client, Qt::IntersectClip);
    // render() paints this control and its visible children with their own opacities.
    render(&ACanvas, QPoint(), QRegion(Client), QWidget::DrawChildren);
    ACanvas.restore();
}

QImage FXWindowsControl::Buffer()
{
    QImage img(size(), QImage::Format_ARGB32_Premultiplied);
    // Filled transparent so the parts a transparent control leaves unpainted stay see-through in
    // the image.
    img.fill(Qt::transparent);
    QPainter p(&img);
    DrawTo(p, AbsoluteRect());
    return img;
}

// Example: a client rectangle (0,0,100,30) becomes (0,0,98,28), then (-1,-1,100,30); paintEvent
// shrinks it by 1 again and draws the line at (0,0,98,28).
void FXWindowsControl::UpdateFocusRect()
{
    // Client rectangle less 2 at right and bottom, then one larger all round.
    FFocusRect = ClientRect().adjusted(0, 0, -2, -2).adjusted(-1, -1, 1, 1);
}

void FXWindowsControl::ScaleChanged(double Factor)
{
    QFont f = font();
    // The size never drops below 1 pixel. Example: 13 at 1.5 gives 19.
    f.setPixelSize(std::max(1, VFX::Trunc(f.pixelSize() * Factor)));
    setFont(f);
    FMarginsFill->ScaleBy(Factor);
    FInnerMarginsFill->ScaleBy(Factor);
    FPaddingFill->ScaleBy(Factor);
    UpdateRects();
    Redraw();
}

void FXWindowsControl::PaintBackground(QPainter &Canvas)
{
    // FTransparent starts true, so by default nothing is filled.
    if (!FTransparent)
        Canvas.fillRect(rect(), ToQColor(Background()));
}

void FXWindowsControl::PaintBuffer(QPainter &Canvas)
{
    PaintBackground(Canvas);
}

void FXWindowsControl::Click()
{
    if (OnClick)
        OnClick(this);
}

bool FXWindowsControl::event(QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        // A caught key goes to keyPressEvent and is consumed here, before QWidget::event can use
        // Tab or an arrow key to move focus.
        const bool keep = (k->key() == Qt::Key_Tab && (FocusFlags & FXFocusFlag::CatchTab)) ||
                          (k->key() == Qt::Key_Left && (FocusFlags & FXFocusFlag::CatchLeft)) ||
                          (k->key() == Qt::Key_Up && (FocusFlags & FXFocusFlag::CatchUp)) ||
                          (k->key() == Qt::Key_Right && (FocusFlags & FXFocusFlag::CatchRight)) ||
                          (k->key() == Qt::Key_Down && (FocusFlags & FXFocusFlag::CatchDown));
        if (keep) {
            keyPressEvent(k);
            k->accept(); // not passed on to the parent, which would move the focus
            return true;
        }
    }
    // Polish comes before the first show; FCreated makes this first update cycle run once.
    if (e->type() == QEvent::Polish && !FCreated) {
        // The window exists: colours, rectangles, paint.
        FCreated = true;
        UpdateColors();
        UpdateRects();
        UpdateFocusRect();
    }
    return QWidget::event(e);
}

void FXWindowsControl::paintEvent(QPaintEvent *)
{
    ++GPaintCount;
    QPainter p(this);
    const double o = EffectiveOpacity();
    // At zero effective opacity nothing is drawn and OnPaint is not called.
    if (o <= 0)
        return;
    p.setOpacity(o);
    PaintBuffer(p);
    // Reset so the focus line and OnPaint draw at full strength.
    p.setOpacity(1);
    if (FocusLineVisible()) {
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(ToQColor(ThemeManager->SystemColor()->ForeGround()), 2);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // The 2-pixel pen is centred on the path, and the rectangle is shrunk by 1 to draw the
        // line within FFocusRect.
        p.drawRoundedRect(QRectF(FFocusRect).adjusted(1, 1, -1, -1), 4, 4);
    }
    if (OnPaint)
        OnPaint(this);
}

void FXWindowsControl::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    UpdateRects();
    UpdateFocusRect();
    AlignControls(this);
    // While the parent is docking, its setGeometry calls land here; the property check skips a
    // nested re-dock of that parent.
    if (parentWidget() && FAlign != FXAlign::None && !parentWidget()->property("_vfx_aligning").toBool())
        AlignControls(parentWidget());
}

void FXWindowsControl::enterEvent(QEnterEvent *e)
{
    QWidget::enterEvent(e);
    SetInteractionState(FXControlState::Hover);
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void FXWindowsControl::leaveEvent(QEvent *e)
{
    QWidget::leaveEvent(e);
    SetInteractionState(FXControlState::None);
    if (OnMouseLeave)
        OnMouseLeave(this);
}

void FXWindowsControl::mousePressEvent(QMouseEvent *e)
{
    // A mouse press ends keyboard entry, so the focus line disappears.
    if (FEnteredByKeyboard) {
        FEnteredByKeyboard = false;
        if (FAutoFocusLine)
            Redraw();
    }
    if (e->button() == Qt::LeftButton) {
        // SetInteractionState calls a virtual that may delete the control; the guard goes null if
        // that happens.
        QPointer<FXWindowsControl> guard(this);
        SetInteractionState(FXControlState::Press);
        if (guard && focusPolicy() != Qt::NoFocus && !hasFocus() && isEnabled())
            setFocus(Qt::MouseFocusReason);
    }
    e->accept();
}

void FXWindowsControl::mouseReleaseEvent(QMouseEvent *e)
{
    QPointer<FXWindowsControl> guard(this);
    const bool wasPressed = FInteractionState == FXControlState::Press;
    // Press is set only by a left press. Releasing outside returns to None without a click: press,
    // drag out, release gives no Click.
    if (wasPressed) {
        const bool inside = rect().contains(e->position().toPoint());
        SetInteractionState(inside ? FXControlState::Hover : FXControlState::None);
        if (guard && inside && e->button() == Qt::LeftButton)
            Click();
    }
    // The popup opens on any right release, whatever the pressed state, at the release point on
    // screen.
    if (guard && e->button() == Qt::RightButton && PopupMenu)
        PopupMenu->PopupAtPoint(mapToGlobal(e->position().toPoint()));
    e->accept();
}

void FXWindowsControl::focusInEvent(QFocusEvent *e)
{
    QWidget::focusInEvent(e);
    // Only tab, back-tab and shortcut focus count as keyboard entry; a mouse or window-activation
    // focus clears it.
    FEnteredByKeyboard = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason ||
                         e->reason() == Qt::ShortcutFocusReason;
    if (FAutoFocusLine)
        Redraw();
}

void FXWindowsControl::focusOutEvent(QFocusEvent *e)
{
    QWidget::focusOutEvent(e);
    FEnteredByKeyboard = false;
    if (FAutoFocusLine)
        Redraw();
}

void FXWindowsControl::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) {
        // The state resets so a control disabled while pressed or hovered does not keep that look;
        // the colours are then refreshed without recursing into children.
        SetInteractionState(FXControlState::None);
        UpdateTheme(false);
    } else if (e->type() == QEvent::FontChange) {
        UpdateRects();
        Redraw();
    }
}

// --- alignment --------------------------------------------------------------------------------

void AlignControls(QWidget *Parent)
{
    if (!Parent)
        return;
    QList<FXWindowsControl *> aligned;
    for (QObject *o : Parent->children())
        if (auto *c = qobject_cast<FXWindowsControl *>(o); c && c->Align() != FXAlign::None && !c->isHidden())
            aligned << c;
    if (aligned.isEmpty())
        return;
    QRect area = Parent->rect();
    if (auto *fx = qobject_cast<FXWindowsControl *>(Parent))
        area = fx->AlignmentRect();
    // Read by resizeEvent to skip re-entering this parent's docking while its children are moved.
    Parent->setProperty("_vfx_aligning", true);
    // Earlier kinds take space first. Every Client child gets the same remaining area, because
    // Client does not shrink it.
    for (FXAlign kind : {FXAlign::Top, FXAlign::Bottom, FXAlign::Left, FXAlign::Right, FXAlign::Client}) {
        for (FXWindowsControl *c : aligned) {
            if (c->Align() != kind)
                continue;
            int ml = 0, mt = 0, mr = 0, mb = 0;
            if (c->AlignWithMargins()) {
                const FXSideValues *m = c->MarginsFill();
                ml = m->AbsoluteLeft(), mt = m->AbsoluteTop(), mr = m->AbsoluteRight(), mb = m->AbsoluteBottom();
            }
            QRect r;
            switch (kind) {
            case FXAlign::Top:
                // Example: area (0,0,200,100), height 20, margins 2 on every side: r =
                // (2,2,196,20), and the area top becomes 24.
                r = QRect(area.left() + ml, area.top() + mt, area.width() - ml - mr, c->height());
                area.setTop(area.top() + mt + c->height() + mb);
                break;
            case FXAlign::Bottom:
                // QRect::bottom() is inclusive (top + height - 1), hence the +1. With area bottom
                // 99: r.y = 99+1-2-20 = 78, and the new bottom = 99-2-20-2 = 75.
                r = QRect(area.left() + ml, area.bottom() + 1 - mb - c->height(), area.width() - ml - mr, c->height());
                area.setBottom(area.bottom() - mt - c->height() - mb);
                break;
            case FXAlign::Left:
                r = QRect(area.left() + ml, area.top() + mt, c->width(), area.height() - mt - mb);
                area.setLeft(area.left() + ml + c->width() + mr);
                break;
            case FXAlign::Right:
                r = QRect(area.right() + 1 - mr - c->width(), area.top() + mt, c->width(), area.height() - mt - mb);
                area.setRight(area.right() - ml - c->width() - mr);
                break;
            case FXAlign::Client:
                r = QRect(area.left() + ml, area.top() + mt, area.width() - ml - mr, area.height() - mt - mb);
                break;
            case FXAlign::None:
                break;
            }
            // Once the area is used up, widths and heights would go negative; they are clamped to
            // 0.
            r.setWidth(std::max(0, r.width()));
            r.setHeight(std::max(0, r.height()));
            // Setting only a changed geometry avoids resize events and the re-docking they would
            // trigger.
            if (c->geometry() != r)
                c->setGeometry(r);
        }
    }
    Parent->setProperty("_vfx_aligning", false);
}
