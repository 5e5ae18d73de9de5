/*
 * Container controls: a filled, optionally rounded and self-sizing layout, a scrolling layout with
 * view scrollbars, wheel scroller and deferred range updates, a panel that forwards toolkit
 * messages to its children and can draw an accent line, and a scroll box with its own timer-driven
 * wheel animation. Both scrolling containers gather the visible children's extents into
 * FXScrollChildExtent lists, turn them into scrollbar maxima with ComputeScrollRange, and place
 * the bars with PlaceBars. A position change moves the content by the difference from the last
 * position, with scroll() when visible or by moving children when hidden. FUpdating blocks
 * re-entry, since the moves and resizes an update causes come back through the child event filter.
 */
#include "VFX.Layouts.h"

#include "VFX.Colors.h"
#include "VFX.FormClasses.h"
#include "VFX.Graphics.h"
#include "VFX.Lists.h"
#include "VFX.ThemeManager.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <memory>
#include <type_traits>

namespace {

// Width of a vertical bar and height of a horizontal one, also taken off the visible area when a
// bar shows.
constexpr int BarThickness = 12;
constexpr FXColor DisabledForeground = 0x808080;
// Event types in this closed range count as toolkit messages for FXPanelBase::event.
constexpr int ToolkitMessageFirst = 1536;
constexpr int ToolkitMessageLast = 2036;

// Draw colours of a container: its custom colours for the look when enabled, else the theme's.
template <class Sets>
void LoadContainerColors(FXCompleteColorSet &Draw, const Sets &Custom, bool Enabled)
{
    // Custom colours apply only when the custom set is enabled; the theme's otherwise.
    if (Custom.Enabled()) {
        Draw.LoadFrom(Custom, ThemeManager->DarkTheme());
        // Plain sets have no interior colour: the background serves.
        if constexpr (!std::is_base_of_v<FXCompleteColorSets, Sets>)
            Draw.SetBackGroundInterior(Draw.BackGround());
    } else {
        ThemeManager->LoadColorSet(Draw);
    }
    // The disabled grey is set last, overriding both sources.
    if (!Enabled)
        Draw.SetForeGround(DisabledForeground);
}

// A vertical bar down the right edge and a horizontal one along the bottom (short of the
// vertical one), above the content they scroll.
void PlaceBars(const QWidget &Owner, FXScrollbar *Vert, FXScrollbar *Horz, bool VShown, bool HShown)
{
    const int w = Owner.width(), h = Owner.height();
    // A hidden bar gets zero length as well as being hidden.
    Vert->setGeometry(w - BarThickness, 0, BarThickness, VShown ? h : 0);
    Vert->setVisible(VShown);
    // Example: in a 200x100 owner with both bars shown, the vertical bar sits at x 188 over the
    // full height and the horizontal one at y 88 with width 188.
    Horz->setGeometry(0, h - BarThickness, w - (VShown ? BarThickness : 0), HShown ? BarThickness : 0);
    Horz->setVisible(HShown);
    // Raised over the content children as they stand at this call.
    Vert->raise();
    Horz->raise();
}

// Top-level windows parented here are not laid-out content.
bool IsChildControl(QObject *o)
{
    auto *w = qobject_cast<QWidget *>(o);
    return w && !w->isWindow();
}

} // namespace

// far is the furthest end of a start-anchored child in content coordinates (adding Position undoes
// the scroll), and end-aligned children add their sizes as they stack at the end. Example:
// Position 0, Visible 100, a top child at 0 with size 250 and a bottom-aligned child of 20, Extend
// 10: far 250, sum 20, range 170, plus 10 gives 180.
int ComputeScrollRange(const std::vector<FXScrollChildExtent> &Children, int Position, int Visible, int Extend)
{
    int far = 0, sum = 0;
    for (const FXScrollChildExtent &c : Children) {
        if (c.StartAnchored)
            far = std::max(far, Position + c.Offset + c.Size);
        if (c.EndAligned)
            sum += c.Size;
    }
    int range = far + sum - Visible;
    // At the start with every anchored child in view, end-aligned children alone give no
    // scrolling.
    if (Position == 0 && Visible >= far)
        range = 0;
    if (range >= Position)
        range = std::max(range, 0);
    // Extend is added only when there is something to scroll, so fitting content gets no range.
    if (range > 0)
        range += Extend;
    // A shrunk content with the view scrolled further down gives a negative difference: the
    // view then returns to the start.
    return std::max(range, 0);
}

namespace VFX::Layouts {

// --- FXCustomLayout -----------------------------------------------------------------------------

FXCustomLayout::FXCustomLayout(QWidget *Parent)
    : FXContainerWindowsControl(Parent),
      FCustomColors(new FXColorSets(this, false)),
      FDrawColors(new FXCompleteColorSet(this))
{
    SetTransparent(false);
    SetTabStop(false);
    resize(250, 200);
    UpdateColors();
}

FXCustomLayout::~FXCustomLayout() = default;

void FXCustomLayout::SetKeepSolid(bool Value)
{
    if (Value == FKeepSolid)
        return;
    FKeepSolid = Value;
    UpdateOpaque();
    Redraw();
}

void FXCustomLayout::SetBackgroundColor(FXBackgroundColor Value)
{
    if (Value == FBackgroundColor)
        return;
    FBackgroundColor = Value;
    Redraw();
    RedrawChildren();
}

void FXCustomLayout::SetRoundness(int Value)
{
    // Negative roundness is taken as 0, square corners.
    Value = std::max(Value, 0);
    if (Value == FRoundness)
        return;
    FRoundness = Value;
    UpdateOpaque(); // before the paint: the parent must draw under the corners
    Redraw();
}

void FXCustomLayout::SetAutoSize(bool Value)
{
    if (Value == FAutoSize)
        return;
    FAutoSize = Value;
    // Turning auto size off keeps the current size.
    AdjustAutoSize();
}

void FXCustomLayout::AdjustAutoSize()
{
    if (!FAutoSize)
        return;
    // Sizes the layout to the union of its visible children plus right and bottom padding,
    // measured from its own origin. Example: children reaching x 119 and y 79 with padding 8 give
    // 128x88.
    QRect bounds;
    for (QObject *o : children())
        if (IsChildControl(o) && !static_cast<QWidget *>(o)->isHidden())
            bounds |= static_cast<QWidget *>(o)->geometry();
    // With no visible child the size is left unchanged.
    if (bounds.isNull())
        return;
    resize(bounds.right() + 1 + PaddingFill()->AbsoluteRight(), bounds.bottom() + 1 + PaddingFill()->AbsoluteBottom());
}

FXColor FXCustomLayout::Background() const
{
    // FBackgroundColor selects which background of the draw set is used.
    return FDrawColors->BackGroundFor(FBackgroundColor);
}

void FXCustomLayout::UpdateColors()
{
    LoadContainerColors(*FDrawColors, *FCustomColors, isEnabled());
}

void FXCustomLayout::UpdateOpaque()
{
    // An opaque surface lets the window system move its pixels when it scrolls.
    setAttribute(Qt::WA_OpaquePaintEvent,
                 (FKeepSolid || (!Transparent() && FRoundness == 0)) && EffectiveOpacity() >= 1.0);
}

void FXCustomLayout::PaintBuffer(QPainter &Canvas)
{
    // Re-evaluated on every paint, since transparency and effective opacity can change without
    // passing through SetKeepSolid or SetRoundness.
    UpdateOpaque();
    if (FKeepSolid || (!Transparent() && FRoundness == 0)) {
        Canvas.fillRect(rect(), ToQColor(Background()));
    } else if (!Transparent()) {
        Canvas.setRenderHint(QPainter::Antialiasing);
        FillRoundRect(Canvas, QRectF(rect()), FRoundness, ToQColor(Background()));
    }
}

void FXCustomLayout::resizeEvent(QResizeEvent *e)
{
    FXContainerWindowsControl::resizeEvent(e);
    // OnResize runs after the base class has handled the resize.
    if (OnResize)
        OnResize(this);
}

bool FXCustomLayout::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::ChildAdded: {
        QObject *child = static_cast<QChildEvent *>(e)->child();
        // Each widget child gets this filter, so its moves, resizes and show or hide changes reach
        // eventFilter.
        if (child->isWidgetType())
            child->installEventFilter(this);
        ChildrenChanged();
        AdjustAutoSize();
        break;
    }
    case QEvent::ChildRemoved:
        ChildrenChanged();
        AdjustAutoSize();
        break;
    default:
        break;
    }
    return FXContainerWindowsControl::event(e);
}

bool FXCustomLayout::eventFilter(QObject *Watched, QEvent *e)
{
    // Only current direct children count; a child moved elsewhere keeps the filter but no longer
    // passes this test.
    if (Watched->parent() == this) {
        switch (e->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        // Visibility relative to this parent, the same state isHidden reports and the measurements
        // skip.
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            ChildrenChanged();
            AdjustAutoSize();
            break;
        default:
            break;
        }
    }
    return FXContainerWindowsControl::eventFilter(Watched, e);
}

// --- FXScrollViewScrollbar ----------------------------------------------------------------------

void FXScrollViewScrollbar::CalcAutoRange()
{
    // Outside an FXScrollLayout the maximum is left as it is.
    auto *layout = qobject_cast<FXScrollLayout *>(parentWidget());
    if (!layout)
        return;
    const bool horizontal = Orientation() == FXOrientation::Horizontal;
    std::vector<FXScrollChildExtent> extents;
    for (QObject *o : layout->children()) {
        // The layout's own scrollbars are not content.
        if (!IsChildControl(o) || o == layout->FVert || o == layout->FHorz)
            continue;
        auto *w = static_cast<QWidget *>(o);
        if (w->isHidden())
            continue;
        FXAlign align = FXAlign::None;
        if (auto *c = qobject_cast<FXWindowsControl *>(w))
            align = c->Align();
        FXScrollChildExtent x;
        // Controls without alignment keep to the top-left corner.
        x.StartAnchored = align == FXAlign::None || align == (horizontal ? FXAlign::Left : FXAlign::Top);
        x.EndAligned = align == (horizontal ? FXAlign::Right : FXAlign::Bottom);
        x.Offset = horizontal ? w->x() : w->y();
        x.Size = horizontal ? w->width() : w->height();
        extents.push_back(x);
    }
    // What the view shows along this axis: less the other axis' scrollbar when it shows.
    int visible = horizontal ? layout->width() : layout->height();
    const FXScrollViewScrollbar *across = horizontal ? layout->FVert : layout->FHorz;
    // The other bar narrows the view only while shown and with its axis enabled.
    if (across && !across->isHidden() && (horizontal ? layout->EnableVertical() : layout->EnableHorizontal()))
        visible -= BarThickness;
    // This bar's own position turns the children's on-screen offsets into content coordinates.
    SetMax(ComputeScrollRange(extents, Position(), visible,
                              horizontal ? layout->ScrollExtendX() : layout->ScrollExtendY()));
}

// --- FXScrollLayout -----------------------------------------------------------------------------

FXScrollLayout::FXScrollLayout(QWidget *Parent) : FXCustomLayout(Parent)
{
    // Set while the bars are created, so their ChildAdded events schedule no update; the first
    // real update runs at the end.
    FUpdating = true;
    FVert = new FXScrollViewScrollbar(this);
    FHorz = new FXScrollViewScrollbar(this);
    FVert->setObjectName(QStringLiteral("VertScrollbar"));
    FHorz->setObjectName(QStringLiteral("HorzScrollbar"));
    // The wheel scroller drives both bars and calls PositionChanged as the position moves.
    FWheel.Attach(this, FHorz, FVert, [this] { PositionChanged(); });
    FUpdating = false;
    UpdateScrollbars();
}

FXScrollLayout::~FXScrollLayout()
{
    // The wheel stops first, and FUpdating stays set so child removals during teardown run no
    // scrollbar updates.
    FWheel.Stop();
    FUpdating = true;
}

// Each accessor flushes a pending update so callers see ranges and positions for the current
// children.
int FXScrollLayout::PositionX() const { Flush(); return FHorz->Position(); }
int FXScrollLayout::PositionY() const { Flush(); return FVert->Position(); }
int FXScrollLayout::RangeX() const { Flush(); return FHorz->Max(); }
int FXScrollLayout::RangeY() const { Flush(); return FVert->Max(); }

FXScrollViewScrollbar *FXScrollLayout::VertScrollbar() const
{
    Flush();
    return FVert;
}

FXScrollViewScrollbar *FXScrollLayout::HorzScrollbar() const
{
    Flush();
    return FHorz;
}

void FXScrollLayout::SetPositionX(int Value)
{
    Flush();
    FHorz->SetPosition(Value);
}

void FXScrollLayout::SetPositionY(int Value)
{
    Flush();
    FVert->SetPosition(Value);
}

void FXScrollLayout::SetShowScrollbars(bool Value)
{
    if (Value == FShowScrollbars)
        return;
    FShowScrollbars = Value;
    UpdateScrollbars();
}

void FXScrollLayout::SetEnableHorizontal(bool Value)
{
    if (Value == FEnableHorizontal)
        return;
    FEnableHorizontal = Value;
    UpdateScrollbars();
}

void FXScrollLayout::SetEnableVertical(bool Value)
{
    if (Value == FEnableVertical)
        return;
    FEnableVertical = Value;
    UpdateScrollbars();
}

void FXScrollLayout::SetScrollExtendX(int Value)
{
    if (Value == FScrollExtendX)
        return;
    FScrollExtendX = Value;
    UpdateScrollbars();
}

void FXScrollLayout::SetScrollExtendY(int Value)
{
    if (Value == FScrollExtendY)
        return;
    FScrollExtendY = Value;
    UpdateScrollbars();
}

void FXScrollLayout::SetKeepScrollAlignment(bool Value)
{
    if (Value == FKeepScrollAlignment)
        return;
    FKeepScrollAlignment = Value;
    AlignControls(this);
    UpdateScrollbars();
}

bool FXScrollLayout::Scrolling() const
{
    return FWheel.Running();
}

QRect FXScrollLayout::VisibleClientRect() const
{
    Flush();
    QRect r = rect();
    // Shown bars are cut off the visible area.
    if (FVert && !FVert->isHidden())
        r.setRight(r.right() - FVert->width());
    if (FHorz && !FHorz->isHidden())
        r.setBottom(r.bottom() - FHorz->height());
    return r;
}

QRect FXScrollLayout::AlignmentRect() const
{
    // Children align in the scrolled content: shifted back by the positions and at least as large
    // as the client area or the bar maxima. Example: client 300x200, positions (0, 40), maxima (0,
    // 500), vertical bar shown: (0, -40, 300, 500), then width 288 and padding applied.
    if (!FVert || !FHorz)
        return FXCustomLayout::AlignmentRect();
    const QRect client = ClientRect();
    QRect r(client.left() - FHorz->Position(), client.top() - FVert->Position(),
            std::max(client.width(), FHorz->Max()), std::max(client.height(), FVert->Max()));
    // With KeepScrollAlignment the bar's room stays reserved while it is hidden, so aligned
    // children keep their place when it appears.
    if (!FVert->isHidden() || (FKeepScrollAlignment && FEnableVertical))
        r.setWidth(r.width() - BarThickness);
    if (!FHorz->isHidden() || (FKeepScrollAlignment && FEnableHorizontal))
        r.setHeight(r.height() - BarThickness);
    return PaddingFill()->Inflate(r);
}

void FXScrollLayout::PlaceScrollbars()
{
    // A bar shows only when enabled and with something to scroll.
    const bool vShown = FShowScrollbars && FEnableVertical && FVert->Max() > 0;
    const bool hShown = FShowScrollbars && FEnableHorizontal && FHorz->Max() > 0;
    PlaceBars(*this, FVert, FHorz, vShown, hShown);
}

void FXScrollLayout::UpdateScrollbars()
{
    if (FUpdating || !FVert || !FHorz)
        return;
    FUpdating = true;
    // Cleared before the passes; changes the passes cause are ignored while FUpdating is set.
    FDirty = false;
    // Twice: a scrollbar that appears narrows what the other axis sees and moves aligned children.
    for (int pass = 0; pass < 2; ++pass) {
        FHorz->CalcAutoRange();
        FVert->CalcAutoRange();
        PlaceScrollbars();
        AlignControls(this);
    }
    FUpdating = false;
}

void FXScrollLayout::ChildrenChanged()
{
    // Child changes caused by an update or a scroll do not mark the ranges dirty.
    if (FUpdating)
        return;
    // Many children change in a row (a list being filled, a docking pass): recompute once, when
    // the event loop comes back or when somebody asks for a range or a position.
    FDirty = true;
    // At most one queued flush waits at a time.
    if (!FUpdatePending) {
        FUpdatePending = true;
        // Queued with this object as context, so the call is dropped if the layout is destroyed
        // first.
        QMetaObject::invokeMethod(this, [this] {
            FUpdatePending = false;
            Flush();
        }, Qt::QueuedConnection);
    }
}

void FXScrollLayout::Flush() const
{
    // The const getters need current values; the cast is only for the update on this non-const
    // object.
    if (FDirty && !FUpdating)
        const_cast<FXScrollLayout *>(this)->UpdateScrollbars();
}

void FXScrollLayout::resizeEvent(QResizeEvent *e)
{
    FXCustomLayout::resizeEvent(e);
    // Ranges and bar placement depend on the layout's size.
    UpdateScrollbars();
}

void FXScrollLayout::changeEvent(QEvent *e)
{
    FXCustomLayout::changeEvent(e);
    // A font change recomputes the ranges.
    if (e->type() == QEvent::FontChange)
        UpdateScrollbars();
}

void FXScrollLayout::PositionChanged()
{
    const QPoint now(FHorz->Position(), FVert->Position());
    // Old minus new: scrolling down by 30 gives DY -30, moving the content up.
    const QPoint d = FLastScroll - now;
    FLastScroll = now;
    ScrollBy(d.x(), d.y());
}

void FXScrollLayout::ScrollBy(int DX, int DY)
{
    if (DX == 0 && DY == 0)
        return;
    // The previous FUpdating is restored, so a scroll inside an update keeps its guard; while set,
    // the children's moves schedule nothing.
    const bool wasUpdating = FUpdating;
    FUpdating = true;
    if (isVisible()) {
        // The window system moves the pixels and the children; only the uncovered strip is
        // painted. The scrollbars moved along and are put back below.
        UpdateOpaque();
        scroll(DX, DY);
    } else {
        for (QObject *o : children()) {
            if (!IsChildControl(o) || o == FVert || o == FHorz)
                continue;
            auto *c = qobject_cast<FXWindowsControl *>(o);
            // Client-aligned children are not moved here; AlignControls places them.
            if (c && c->Align() == FXAlign::Client)
                continue;
            auto *w = static_cast<QWidget *>(o);
            w->move(w->pos() + QPoint(DX, DY));
        }
    }
    // scroll() moved the bars with the content; they are put back at the edges.
    PlaceScrollbars();
    AlignControls(this);
    FUpdating = wasUpdating;
}

void FXScrollLayout::wheelEvent(QWheelEvent *e)
{
    // With scroll handling off, or with Ctrl held, the event is left to the parent.
    if (!HandleScrolling || (e->modifiers() & Qt::ControlModifier)) {
        e->ignore();
        return;
    }
    // Flushed so the maximum tested below reflects the current children.
    Flush();
    const FXWheelScroller::WheelMove move = FWheel.WheelMoveOf(*e);
    // Nothing to scroll here: an outer scrolling container gets the wheel.
    if ((move.Horizontal ? FHorz : FVert)->Max() == 0) {
        e->ignore();
        return;
    }
    if (move.Amount != 0)
        FWheel.Scroll(move.Horizontal, FXDrawList::WheelScrollDelta(move.Amount, ClientRect().height()),
                      ScrollAnimation && !IsDesignTime());
    e->accept();
}

// --- FXPanelBase / FXPanel ----------------------------------------------------------------------

FXPanelBase::FXPanelBase(QWidget *Parent) : FXContainerWindowsControl(Parent)
{
    SetTransparent(false);
    SetTabStop(false);
}

bool FXPanelBase::event(QEvent *e)
{
    // Toolkit messages in the range that are not broadcasts go to each direct child before the
    // base handles the event.
    const int type = int(e->type());
    auto *message = dynamic_cast<FXWindowMessage *>(e);
    // A form's broadcast already reaches every descendant.
    if (type >= ToolkitMessageFirst && type <= ToolkitMessageLast && !(message && message->Broadcast())) {
        const QObjectList kids = children();
        for (QObject *o : kids) {
            if (!IsChildControl(o))
                continue;
            // A fresh copy for each child, so one child's handling does not change what the next
            // receives; messages are rebuilt from type and window, other events cloned.
            std::unique_ptr<QEvent> copy(message ? new FXWindowMessage(type, message->Window()) : e->clone());
            QCoreApplication::sendEvent(o, copy.get());
        }
    }
    return FXContainerWindowsControl::event(e);
}

FXPanel::FXPanel(QWidget *Parent)
    : FXPanelBase(Parent),
      FCustomColors(new FXCompleteColorSets(this)),
      FDrawColors(new FXCompleteColorSet(this))
{
    resize(185, 41);
    UpdateColors();
}

void FXPanel::SetBackgroundColor(FXBackgroundColor Value)
{
    if (Value == FBackgroundColor)
        return;
    FBackgroundColor = Value;
    Redraw();
}

void FXPanel::SetAccentLine(bool Value)
{
    if (Value == FAccentLine)
        return;
    FAccentLine = Value;
    Redraw();
}

void FXPanel::SetAccentLineWidth(int Value)
{
    if (Value == FAccentLineWidth)
        return;
    FAccentLineWidth = Value;
    Redraw();
}

FXColor FXPanel::Background() const
{
    return FDrawColors->BackGroundFor(FBackgroundColor);
}

void FXPanel::UpdateColors()
{
    // FXPanel's custom colours are complete sets, so they keep their own interior colour.
    LoadContainerColors(*FDrawColors, *FCustomColors, isEnabled());
}

void FXPanel::PaintBuffer(QPainter &Canvas)
{
    if (!Transparent())
        Canvas.fillRect(rect(), ToQColor(Background()));
    if (FAccentLine) {
        Canvas.save();
        Canvas.setRenderHint(QPainter::Antialiasing);
        // A bar 10 px in from the left, top and bottom, FAccentLineWidth wide, with corner radius
        // 8.
        FillRoundRect(Canvas, QRectF(10, 10, FAccentLineWidth, height() - 20), 8, ToQColor(FDrawColors->Accent()));
        Canvas.restore();
    }
}

// --- FXScrollBox --------------------------------------------------------------------------------

FXScrollBox::FXScrollBox(QWidget *Parent)
    : FXContainerWindowsControl(Parent),
      FCustomColors(new FXColorSets(this, false)),
      FDrawColors(new FXCompleteColorSet(this))
{
    // As in FXScrollLayout, set while the bars are created so their ChildAdded events run no
    // update.
    FUpdating = true;
    FVert = new FXScrollBoxScrollBar(this);
    FHorz = new FXScrollBoxScrollBar(this);
    FTimer = new QTimer(this);
    FVert->SetOrientation(FXOrientation::Vertical);
    FHorz->SetOrientation(FXOrientation::Horizontal);
    for (FXScrollBoxScrollBar *bar : {FVert, FHorz}) {
        // Bars start with nothing to scroll and hidden; UpdateScrollbars shows them as needed.
        bar->SetMax(0);
        bar->setFocusPolicy(Qt::NoFocus);
        bar->OnChangeValue = [this](QWidget *) { PositionChanged(); };
        bar->hide();
    }
    // Each tick moves an axis by at most 20 px, see Tick.
    FTimer->setInterval(1);
    connect(FTimer, &QTimer::timeout, this, [this] { Tick(); });
    SetTransparent(false);
    SetTabStop(false);
    resize(200, 150);
    UpdateColors();
    FUpdating = false;
    UpdateScrollbars();
}

FXScrollBox::~FXScrollBox()
{
    FTimer->stop();
    FUpdating = true;
}

// No flush here: UpdateScrollbars runs at once on each child change.
int FXScrollBox::PositionX() const { return FHorz->Position(); }
int FXScrollBox::PositionY() const { return FVert->Position(); }
void FXScrollBox::SetPositionX(int Value) { FHorz->SetPosition(Value); }
void FXScrollBox::SetPositionY(int Value) { FVert->SetPosition(Value); }

bool FXScrollBox::Scrolling() const
{
    return FTimer->isActive();
}

void FXScrollBox::SetBackgroundColor(FXBackgroundColor Value)
{
    if (Value == FBackgroundColor)
        return;
    FBackgroundColor = Value;
    Redraw();
}

void FXScrollBox::SetScrollbarEnableVertical(bool Value)
{
    if (Value == FEnableVertical)
        return;
    FEnableVertical = Value;
    UpdateScrollbars();
}

void FXScrollBox::SetScrollbarEnableHorizontal(bool Value)
{
    if (Value == FEnableHorizontal)
        return;
    FEnableHorizontal = Value;
    UpdateScrollbars();
}

void FXScrollBox::SetScrollExtendX(int Value)
{
    if (Value == FScrollExtendX)
        return;
    FScrollExtendX = Value;
    UpdateScrollbars();
}

void FXScrollBox::SetScrollExtendY(int Value)
{
    if (Value == FScrollExtendY)
        return;
    FScrollExtendY = Value;
    UpdateScrollbars();
}

FXColor FXScrollBox::Background() const
{
    return FDrawColors->BackGroundFor(FBackgroundColor);
}

void FXScrollBox::UpdateColors()
{
    LoadContainerColors(*FDrawColors, *FCustomColors, isEnabled());
}

void FXScrollBox::PaintBuffer(QPainter &Canvas)
{
    // Opaque only when filled and fully opaque, so scroll() may move pixels.
    setAttribute(Qt::WA_OpaquePaintEvent, !Transparent() && EffectiveOpacity() >= 1.0);
    if (!Transparent())
        Canvas.fillRect(rect(), ToQColor(Background()));
}

void FXScrollBox::DestroyAll()
{
    // A copy of the list, since each deletion changes children(); the two bars are kept.
    const QObjectList kids = children();
    for (QObject *o : kids)
        if (IsChildControl(o) && o != FVert && o != FHorz)
            delete o;
    UpdateScrollbars();
}

void FXScrollBox::UpdateScrollbars()
{
    if (FUpdating || !FVert || !FHorz)
        return;
    FUpdating = true;
    // Two passes: the first may show or hide a bar, which changes the visible size the second
    // measures.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<FXScrollChildExtent> xs, ys;
        for (QObject *o : children()) {
            if (!IsChildControl(o) || o == FVert || o == FHorz || static_cast<QWidget *>(o)->isHidden())
                continue;
            const QRect g = static_cast<QWidget *>(o)->geometry();
            // Every child counts as start-anchored; alignment is not looked at here.
            xs.push_back({true, false, g.x(), g.width()});
            ys.push_back({true, false, g.y(), g.height()});
        }
        // Uses each bar's visibility from before this pass.
        const int vw = !FVert->isHidden() ? BarThickness : 0;
        const int hh = !FHorz->isHidden() ? BarThickness : 0;
        FHorz->SetMax(ComputeScrollRange(xs, FHorz->Position(), width() - vw, FScrollExtendX));
        FVert->SetMax(ComputeScrollRange(ys, FVert->Position(), height() - hh, FScrollExtendY));
        const bool vShown = FEnableVertical && FVert->Max() > 0;
        const bool hShown = FEnableHorizontal && FHorz->Max() > 0;
        PlaceBars(*this, FVert, FHorz, vShown, hShown);
    }
    FUpdating = false;
}

void FXScrollBox::PositionChanged()
{
    const QPoint now(FHorz->Position(), FVert->Position());
    const QPoint d = FLastScroll - now;
    FLastScroll = now;
    // An unchanged position moves nothing and fires no OnScroll.
    if (d.isNull())
        return;
    const bool was = FUpdating;
    FUpdating = true;
    if (isVisible()) {
        setAttribute(Qt::WA_OpaquePaintEvent, !Transparent() && EffectiveOpacity() >= 1.0);
        scroll(d.x(), d.y());
        // scroll() moved the bars with the content; they are put back at the edges.
        FVert->move(width() - BarThickness, 0);
        FHorz->move(0, height() - BarThickness);
    } else {
        // While hidden, the children themselves are moved by the same difference.
        for (QObject *o : children())
            if (IsChildControl(o) && o != FVert && o != FHorz)
                static_cast<QWidget *>(o)->move(static_cast<QWidget *>(o)->pos() + d);
    }
    FUpdating = was;
    if (OnScroll)
        OnScroll(this);
}

void FXScrollBox::wheelEvent(QWheelEvent *e)
{
    if (!AutoScroll || IsDesignTime()) {
        e->ignore();
        return;
    }
    // Only these four modifiers count: none keeps the wheel's own axis, Shift forces horizontal,
    // any other combination goes to the parent.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const QPoint angle = e->angleDelta();
    // The vertical delta, or the horizontal one when there is no vertical delta.
    const int amount = angle.y() != 0 ? angle.y() : angle.x();
    bool horizontal;
    if (mods == Qt::NoModifier)
        horizontal = angle.y() == 0;
    else if (mods == Qt::ShiftModifier)
        horizontal = true;
    else {
        e->ignore();
        return;
    }
    // An axis without a scrollbar passes to the other one.
    if (horizontal && FHorz->isHidden() && !FVert->isHidden())
        horizontal = false;
    else if (!horizontal && FVert->isHidden() && !FHorz->isHidden())
        horizontal = true;
    if (amount == 0) {
        e->accept();
        return;
    }
    // Example: ScrollSpeed 50 with the wheel turned up (amount above 0) gives step -50, so the
    // position decreases.
    const int step = VFX::Trunc((amount > 0 ? 1 : -1) * -ScrollSpeed);
    if (AnimateScroll) {
        (horizontal ? FPendingX : FPendingY) += step;
        if (!FTimer->isActive())
            FTimer->start();
    } else {
        FXScrollBoxScrollBar *bar = horizontal ? FHorz : FVert;
        bar->SetPosition(bar->Position() + step);
    }
    e->accept();
}

void FXScrollBox::Tick()
{
    // Example: pending 65 moves 20, then 20, then 20 plus the remaining 5 in the third tick, which
    // stops the timer.
    auto stepAxis = [](FXScrollBoxScrollBar *bar, int &pending) {
        if (std::abs(pending) > 20) {
            const int s = pending > 0 ? 20 : -20;
            bar->SetPosition(bar->Position() + s);
            pending -= s;
        }
        // At either end there is nothing left to play out.
        if (bar->Position() == bar->Min() || bar->Position() == bar->Max())
            pending = 0;
    };
    stepAxis(FHorz, FPendingX);
    stepAxis(FVert, FPendingY);
    // Once both axes have at most 20 px left, the rest is applied at once and the timer stops.
    if (std::abs(FPendingX) <= 20 && std::abs(FPendingY) <= 20) {
        FTimer->stop();
        const int px = FPendingX, py = FPendingY;
        FPendingX = FPendingY = 0;
        FHorz->SetPosition(FHorz->Position() + px);
        FVert->SetPosition(FVert->Position() + py);
    }
}

void FXScrollBox::resizeEvent(QResizeEvent *e)
{
    FXContainerWindowsControl::resizeEvent(e);
    UpdateScrollbars();
}

bool FXScrollBox::event(QEvent *e)
{
    // As in FXCustomLayout, but the scrollbars are updated at once rather than deferred.
    if (e->type() == QEvent::ChildAdded) {
        QObject *child = static_cast<QChildEvent *>(e)->child();
        if (child->isWidgetType())
            child->installEventFilter(this);
        UpdateScrollbars();
    } else if (e->type() == QEvent::ChildRemoved) {
        UpdateScrollbars();
    }
    return FXContainerWindowsControl::event(e);
}

bool FXScrollBox::eventFilter(QObject *Watched, QEvent *e)
{
    // Only current direct children trigger an update, as in FXCustomLayout.
    if (Watched->parent() == this) {
        switch (e->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            UpdateScrollbars();
            break;
        default:
            break;
        }
    }
    return FXContainerWindowsControl::eventFilter(Watched, e);
}

} // namespace VFX::Layouts
