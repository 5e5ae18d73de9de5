/*
 * Keeps a list's items as rectangles with per-item selected and visible flags, and leaves their
 * look to callbacks and subclasses. Any change of size, count, visibility or layout options goes
 * through Relayout: it sets the draw rectangle, has the subclass place the items, then sets the
 * scroll ranges and places the scrollbars. Painting records which items fell inside the view
 * (FDrawnItems), and hover and clicks are matched against that record, so the pointer only reaches
 * items that are on screen. FXCustomLinearDrawList places items in wrapping lines, and
 * FXLinearControlList paints a hidden template container into every item. FXLinearStringsList
 * draws one string per item.
 */
#include "VFX.Lists.h"

#include "VFX.Colors.h"
#include "VFX.Graphics.h"
#include "VFX.ThemeManager.h"

#include "Platform.Exceptions.h"

#include <QApplication>
#include <QChildEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// The one place list text is drawn, so the text rule can change in one spot.
void DrawListText(QPainter &Canvas, const QRect &Rect, const QString &Text, FXTextFlags Flags)
{
    DrawTextInRect(Canvas, Rect, Text, Flags);
}

// Overlap with positive area; touching edges do not count.
bool Overlaps(const QRect &A, const QRect &B)
{
    return A.intersects(B);
}

} // namespace

// --- FXDrawList -------------------------------------------------------------------------------

FXDrawList::FXDrawList(QWidget *Parent)
    : FXWindowsControl(Parent),
      FDrawColors(new FXCompleteColorSet(this)),
      FCustomColors(new FXColorSets(this, false)),
      FVertScroll(new FXDrawListScrollBar(this)),
      FHorzScroll(new FXDrawListScrollBar(this))
{
    // Without tracking, moves with no button held would not reach mouseMoveEvent, and hover would
    // only follow drags.
    setMouseTracking(true);
    FocusFlags = FXFocusFlag::CatchLeft | FXFocusFlag::CatchUp | FXFocusFlag::CatchRight | FXFocusFlag::CatchDown;
    // Reached by Tab, the list shows it has the keyboard (before any item is current).
    SetAutoFocusLine(true);

    // The wheel animation moves both bars. On each step the callback drops the cached drawn set
    // and repaints, because the display rectangles have shifted.
    FWheel.Attach(this, FHorzScroll, FVertScroll, [this] { ScrollPositionChanged(); });
    FVertScroll->SetTag(0);
    FHorzScroll->SetTag(1);
    // Both bars are built alike, so this swaps the horizontal one's width and height.
    // PlaceScrollbars then reads its height as its thickness.
    FHorzScroll->resize(FHorzScroll->height(), FHorzScroll->width());
    // The default size is set before the first UpdateRects, so the first layout works on a 350 by
    // 250 area.
    resize(350, 250);
    UpdateColors();
    UpdateRects();
}

FXDrawList::~FXDrawList()
{
    // Stops the animation so no later step calls ScrollPositionChanged during destruction.
    FWheel.Stop();
}

void FXDrawList::SetItemCount(int Value)
{
    Value = std::max(0, Value);
    if (Value == int(FItemRects.size()))
        return;
    // The callbacks may destroy the list, so the guard is checked after each one before any member
    // is touched.
    QPointer<FXDrawList> guard(this);
    // A new count always drops the current item and every selection flag, and OnItemSelect reports
    // this before the arrays change size.
    if (FItemIndex != -1) {
        FItemIndex = -1;
        std::fill(FSelected.begin(), FSelected.end(), 0);
        if (OnItemSelect)
            OnItemSelect(this);
        if (!guard)
            return;
    }
    if (FItemIndexHover != -1) {
        FItemIndexHover = -1;
        if (OnItemHover)
            OnItemHover(this);
        if (!guard)
            return;
    }
    FItemRects.resize(Value);
    FSelected.resize(Value, 0);
    // Every item becomes visible again, including the ones that existed before.
    FVisible.assign(Value, 1);
    Relayout();
}

void FXDrawList::SetItemIndex(int Value)
{
    // The valid range is -1 to count-1, where -1 means no current item. Out-of-range values are
    // ignored without a word.
    if (Value == FItemIndex || Value < -1 || Value >= int(FItemRects.size()))
        return;
    // A hidden item cannot become the current one.
    if (Value != -1 && !FVisible[Value])
        return;
    // This is a single selection: all other flags are cleared, including those set by Ctrl or
    // Shift clicks.
    std::fill(FSelected.begin(), FSelected.end(), 0);
    if (Value != -1)
        FSelected[Value] = 1;
    FItemIndex = Value;
    ScrollToItem();
    Redraw();
}

// Moves the current item without touching the other selection flags.
void FXDrawList::StoreItemIndex(int Value)
{
    // Neither redraws nor clears the other flags. Callers redraw after changing the flags
    // themselves.
    FItemIndex = Value;
    ScrollToItem();
}

void FXDrawList::SetItemIndexHover(int Value)
{
    if (Value == FItemIndexHover)
        return;
    FItemIndexHover = Value;
    Redraw();
}

int FXDrawList::SelectedItemCount() const
{
    // Flags only hold 0 or 1, so counting the 1s gives the number selected.
    return int(std::count(FSelected.begin(), FSelected.end(), 1));
}

QList<int> FXDrawList::GetSelectedItems() const
{
    QList<int> out;
    for (int i = 0; i < int(FSelected.size()); ++i)
        if (FSelected[i])
            out << i;
    return out;
}

bool FXDrawList::ItemSelected(int Index) const
{
    return Index >= 0 && Index < int(FSelected.size()) && FSelected[Index];
}

void FXDrawList::SetItemSelected(int Index, bool Value)
{
    // A hidden item may be deselected but not selected.
    if (Index < 0 || Index >= int(FSelected.size()) || (Value && !FVisible[Index]))
        return;
    if (bool(FSelected[Index]) == Value)
        return;
    FSelected[Index] = Value;
    Redraw();
}

bool FXDrawList::ItemVisible(int Index) const
{
    return Index >= 0 && Index < int(FVisible.size()) && FVisible[Index];
}

void FXDrawList::SetItemVisible(int Index, bool Value)
{
    SetVisibility({Index}, Value, false);
}

void FXDrawList::HideItem(int Index)
{
    // The caller must pass a valid index. Hiding an item also drops its selection flag and its
    // hover.
    FVisible[Index] = 0;
    FSelected[Index] = 0;
    if (FItemIndexHover == Index)
        FItemIndexHover = -1;
    // SetItemIndex(-1) also clears every other selection flag and redraws.
    if (FItemIndex == Index)
        SetItemIndex(-1);
}

void FXDrawList::SetVisibility(const QList<int> &Items, bool Visible, bool Clear)
{
    // With Clear, every item is shown first. Hiding a list then leaves exactly those items hidden.
    if (Clear)
        std::fill(FVisible.begin(), FVisible.end(), 1);
    const int n = int(FVisible.size());
    for (int i : Items) {
        if (i < 0 || i >= n)
            continue;
        if (Visible)
            FVisible[i] = 1;
        else
            HideItem(i);
    }
    // Relayout runs once after the whole list, not once per item.
    Relayout();
}

void FXDrawList::ClearSelection()
{
    // SetItemIndex returns early when nothing is current, so the fill below still clears flags set
    // while FItemIndex was -1.
    SetItemIndex(-1);
    std::fill(FSelected.begin(), FSelected.end(), 0);
    Redraw();
}

void FXDrawList::ClearHidden()
{
    // Items shown again stay unselected, because hiding them cleared their flags.
    std::fill(FVisible.begin(), FVisible.end(), 1);
    Relayout();
}

void FXDrawList::SelectAll()
{
    // Hidden items stay unselected: an action on the selection must not reach items the user
    // cannot see.
    int last = -1;
    for (int i = 0; i < int(FSelected.size()); ++i) {
        FSelected[i] = FVisible[i];
        if (FVisible[i])
            last = i;
    }
    // The last visible item becomes current, or -1 when every item is hidden.
    FItemIndex = last; // not scrolled to: the view stays where the user is
    Redraw();
}

void FXDrawList::ResetView()
{
    // The animation is stopped first, otherwise its next step would move the bars away from 0
    // again.
    FWheel.Stop();
    FHorzScroll->SetPosition(0);
    FVertScroll->SetPosition(0);
}

bool FXDrawList::Scrolling() const
{
    return FWheel.Running();
}

int FXDrawList::ScrollPositionX() const
{
    return FHorzScroll->Position();
}

int FXDrawList::ScrollPositionY() const
{
    return FVertScroll->Position();
}

void FXDrawList::ScrollPositionChanged()
{
    FDrawnValid = false;
    Redraw();
}

QRect FXDrawList::GetItemRect(int Index) const
{
    if (Index < 0 || Index >= int(FItemRects.size()))
        return QRect();
    return FItemRects[Index];
}

QRect FXDrawList::GetItemDisplayRect(int Index) const
{
    // Turns content coordinates into display coordinates. An item at y 300 with the view scrolled
    // to 120 shows at y 180.
    return GetItemRect(Index).translated(-ScrollPositionX(), -ScrollPositionY());
}

bool FXDrawList::GetInBounds(int Index) const
{
    return Overlaps(GetItemDisplayRect(Index), FDrawRect);
}

// Scrolls just enough to bring the current item inside FDrawRect, on each axis. For example, with
// FDrawRect from 0 to 200 and an item shown at 180 with height 40, its bottom is 220, so v grows
// by 20.
void FXDrawList::ScrollToItem()
{
    // A running wheel animation would otherwise pull the view away again.
    FWheel.Stop();
    if (FItemIndex < 0)
        return;
    const QRect d = GetItemDisplayRect(FItemIndex);
    const QRect &c = FDrawRect;
    // Exclusive right and bottom edges.
    const int dr = d.left() + d.width(), db = d.top() + d.height();
    const int cr = c.left() + c.width(), cb = c.top() + c.height();
    int v = ScrollPositionY(), h = ScrollPositionX();
    if (d.top() < c.top())
        v += d.top() - c.top();
    if (d.left() < c.left())
        h += d.left() - c.left();
    if (db > cb)
        v += db - cb;
    if (dr > cr)
        h += dr - cr;
    FVertScroll->SetPosition(v);
    FHorzScroll->SetPosition(h);
}

const std::vector<TRectSet> &FXDrawList::DrawnItems() const
{
    // The set is rebuilt lazily. Scrolling, relayout and painting mark it stale or refresh it.
    if (!FDrawnValid) {
        FDrawnItems.clear();
        CollectInBounds(FDrawnItems);
        FDrawnValid = true;
    }
    return FDrawnItems;
}

void FXDrawList::CollectInBounds(std::vector<TRectSet> &Out) const
{
    // The base version tests every visible item. The linear list overrides this with a binary
    // search.
    for (int i = 0; i < int(FItemRects.size()); ++i) {
        if (!FVisible[i])
            continue;
        const QRect d = GetItemDisplayRect(i);
        if (Overlaps(d, FDrawRect))
            Out.push_back({i, d});
    }
}

FXColor FXDrawList::Background() const
{
    return FDrawColors->BackGroundFor(FBackgroundColor);
}

FXColor FXDrawList::ItemColor(int Index) const
{
    // The item background is blended toward the accent colour. A selected item wins over a hovered
    // one.
    const FXColor base = FDrawColors->BackGroundFor(FBackgroundColorItems);
    if (ItemSelected(Index))
        return BlendColors(base, FDrawColors->Accent(), FOpacitySelected);
    if (Index == FItemIndexHover)
        return BlendColors(base, FDrawColors->Accent(), FOpacityHover);
    return base;
}

void FXDrawList::DrawItem(int Index, const QRect &ARect, QPainter &Canvas)
{
    // The order is: the before callback, then the default fill, then OnDrawItem on top.
    if (OnBeforeDrawItem)
        OnBeforeDrawItem(this, Index, ARect, Canvas);
    if (FDefaultDraw)
        Canvas.fillRect(ARect, ToQColor(ItemColor(Index)));
    if (OnDrawItem)
        OnDrawItem(this, Index, ARect, Canvas);
}

void FXDrawList::PaintEmpty(QPainter &Canvas, const QString &Text)
{
    Canvas.setFont(font());
    // A disabled list always draws its text in a fixed grey.
    Canvas.setPen(isEnabled() ? ToQColor(FDrawColors->ForeGround()) : ToQColor(0x808080));
    DrawListText(Canvas, FDrawRect, Text, FXTextFlag::WordWrap | FXTextFlag::Center | FXTextFlag::VerticalCenter);
}

void FXDrawList::PaintBuffer(QPainter &Canvas)
{
    PaintBackground(Canvas);
    // Each paint rebuilds the record of drawn items, so hover hit-testing matches what was just
    // painted.
    FDrawnItems.clear();
    if (FNoOutOfBoundsDraw) {
        CollectInBounds(FDrawnItems);
        FDrawnValid = true;
        for (const TRectSet &s : FDrawnItems) {
            // The save and restore keep one item's painter changes (pen, clip, transform) from
            // reaching the next item.
            Canvas.save();
            DrawItem(s.Index, s.Rectangle, Canvas);
            Canvas.restore();
        }
    } else {
        // Every visible item is drawn even outside the view, but only the ones overlapping it are
        // recorded.
        for (int i = 0; i < int(FItemRects.size()); ++i) {
            if (!FVisible[i])
                continue;
            const QRect d = GetItemDisplayRect(i);
            if (Overlaps(d, FDrawRect))
                FDrawnItems.push_back({i, d});
            Canvas.save();
            DrawItem(i, d, Canvas);
            Canvas.restore();
        }
        FDrawnValid = true;
    }
    // No items at all shows FNoItemsOutputText. Items that exist but are all hidden show
    // FNoVisibleItemsOutputText.
    if (FItemRects.empty() && !FNoItemsOutputText.isEmpty())
        PaintEmpty(Canvas, FNoItemsOutputText);
    else if (!FItemRects.empty() && !FNoVisibleItemsOutputText.isEmpty()
             && std::find(FVisible.begin(), FVisible.end(), 1) == FVisible.end())
        PaintEmpty(Canvas, FNoVisibleItemsOutputText);
}

void FXDrawList::UpdateColors()
{
    // The theme is loaded first. Custom colours override it only when the list is enabled and
    // custom colours are on, so a disabled list always uses the theme.
    ThemeManager->LoadColorSet(*FDrawColors);
    if (isEnabled() && FCustomColors->Enabled())
        FDrawColors->LoadFrom(*FCustomColors, ThemeManager->DarkTheme());
}

void FXDrawList::UpdateRects()
{
    Relayout();
}

void FXDrawList::Relayout()
{
    QRect r = ClientRect();
    // Room for both bars is taken whenever ShowScrollbars is on, even when a bar ends up hidden.
    if (FShowScrollbars)
        r.adjust(0, 0, -FVertScroll->width(), -FHorzScroll->height());
    FDrawRect = r;
    // The order matters: ranges read the new rectangles, and placement reads the new maxima.
    LayoutItems();
    UpdateScrollRanges();
    PlaceScrollbars();
    FDrawnValid = false;
    Redraw();
}

void FXDrawList::UpdateScrollRanges()
{
    // mr and mb are the exclusive right and bottom edges of the visible items.
    int mr = 0, mb = 0;
    for (int i = 0; i < int(FItemRects.size()); ++i) {
        if (!FVisible[i])
            continue;
        const QRect &r = FItemRects[i];
        mr = std::max(mr, r.left() + r.width());
        mb = std::max(mb, r.top() + r.height());
    }
    // A range that is no longer needed (the items fit again, the view is at the start) is
    // dropped, so the scrollbar hides instead of scrolling over nothing.
    const int h = std::max(0, mr - width());
    if (h > 0 || FHorzScroll->Position() > 0)
        FHorzScroll->SetMax(h + FScrollExtendX);
    else
        FHorzScroll->SetMax(0);
    const int v = std::max(0, mb - height());
    if (v > 0 || FVertScroll->Position() > 0)
        FVertScroll->SetMax(v + FScrollExtendY);
    else
        FVertScroll->SetMax(0);
}

void FXDrawList::PlaceScrollbars()
{
    // A bar is shown only when its maximum is positive.
    const bool vShow = FShowScrollbars && FVertScroll->Max() > 0;
    const bool hShow = FShowScrollbars && FHorzScroll->Max() > 0;
    const int vw = FVertScroll->width(), hh = FHorzScroll->height();
    FVertScroll->setGeometry(width() - vw, 0, vw, height());
    // When the vertical bar shows, the horizontal bar is shortened by its width so the two do not
    // overlap at the corner.
    FHorzScroll->setGeometry(0, height() - hh, width() - (vShow ? vw : 0), hh);
    FVertScroll->setVisible(vShow);
    FHorzScroll->setVisible(hShow);
}

// --- options ----------------------------------------------------------------------------------

void FXDrawList::SetNoOutOfBoundsDraw(bool Value)
{
    if (Value == FNoOutOfBoundsDraw)
        return;
    FNoOutOfBoundsDraw = Value;
    Redraw();
}

void FXDrawList::SetBackgroundColor(FXBackgroundColor Value)
{
    if (Value == FBackgroundColor)
        return;
    FBackgroundColor = Value;
    Redraw();
}

void FXDrawList::SetBackgroundColorItems(FXBackgroundColor Value)
{
    if (Value == FBackgroundColorItems)
        return;
    FBackgroundColorItems = Value;
    Redraw();
}

void FXDrawList::SetDefaultDraw(bool Value)
{
    if (Value == FDefaultDraw)
        return;
    FDefaultDraw = Value;
    Redraw();
}

void FXDrawList::SetNoItemsOutputText(const QString &Value)
{
    if (Value == FNoItemsOutputText)
        return;
    FNoItemsOutputText = Value;
    Redraw();
}

void FXDrawList::SetNoVisibleItemsOutputText(const QString &Value)
{
    if (Value == FNoVisibleItemsOutputText)
        return;
    FNoVisibleItemsOutputText = Value;
    Redraw();
}

void FXDrawList::SetShowScrollbars(bool Value)
{
    if (Value == FShowScrollbars)
        return;
    FShowScrollbars = Value;
    Relayout();
}

void FXDrawList::SetScrollExtendX(int Value)
{
    if (Value == FScrollExtendX)
        return;
    FScrollExtendX = Value;
    Relayout();
}

void FXDrawList::SetScrollExtendY(int Value)
{
    if (Value == FScrollExtendY)
        return;
    FScrollExtendY = Value;
    Relayout();
}

void FXDrawList::SetOpacityHover(int Value)
{
    // The value is clamped to the 0 to 255 blend range before it is compared, so an out-of-range
    // value equal to the stored one after clamping does nothing.
    Value = std::clamp(Value, 0, 255);
    if (Value == FOpacityHover)
        return;
    FOpacityHover = Value;
    Redraw();
}

void FXDrawList::SetOpacitySelected(int Value)
{
    Value = std::clamp(Value, 0, 255);
    if (Value == FOpacitySelected)
        return;
    FOpacitySelected = Value;
    Redraw();
}

// --- mouse ------------------------------------------------------------------------------------

void FXDrawList::HoverAt(const QPoint &P)
{
    // The hit-test runs against the last drawn set, in display coordinates.
    for (const TRectSet &s : DrawnItems()) {
        if (FVisible[s.Index] && s.Rectangle.contains(P)) {
            // Remembers the pointer's offset inside the hovered item.
            FItemHoverLocalPosition = P - s.Rectangle.topLeft();
            if (s.Index != FItemIndexHover) {
                SetItemIndexHover(s.Index);
                if (OnItemHover)
                    OnItemHover(this);
            }
            return;
        }
    }
    // A pointer over no item clears the hover without calling OnItemHover.
    SetItemIndexHover(-1);
}

void FXDrawList::mouseMoveEvent(QMouseEvent *e)
{
    FXWindowsControl::mouseMoveEvent(e);
    HoverAt(e->position().toPoint());
}

void FXDrawList::leaveEvent(QEvent *e)
{
    SetItemIndexHover(-1);
    FXWindowsControl::leaveEvent(e);
}

void FXDrawList::SelectionMouseDown(Qt::KeyboardModifiers Mods)
{
    // h is the item under the pointer and p is the current item before the click. With
    // CanDeselect, clicking empty space ends in SetItemIndex(-1).
    const int h = FItemIndexHover, p = FItemIndex;
    if (h == -1 && !CanDeselect)
        return;
    QPointer<FXDrawList> guard(this);
    // Ctrl toggles only the clicked item's flag and makes it current. All other flags stay as they
    // are.
    if ((Mods & Qt::ControlModifier) && MultiSelect && h != -1) {
        FSelected[h] = !FSelected[h];
        StoreItemIndex(h);
        Redraw();
        if (OnItemSelect)
            OnItemSelect(this);
        return;
    }
    // Shift selects the visible items from the current one to the clicked one, inclusive, and
    // keeps the flags already set. Current 2 and click on 5 select 2 to 5. Shift-clicking the
    // current item does nothing.
    if ((Mods & Qt::ShiftModifier) && MultiSelect && h != -1 && p != -1) {
        const int lo = std::min(p, h), hi = std::max(p, h);
        if (lo == hi)
            return;
        for (int i = lo; i <= hi; ++i)
            if (FVisible[i])
                FSelected[i] = 1;
        StoreItemIndex(h);
        Redraw();
        if (OnItemSelect)
            OnItemSelect(this);
        return;
    }
    // A plain click makes a single selection. OnItemSelect fires only if the current item changed.
    SetItemIndex(h);
    if (guard && FItemIndex != p && OnItemSelect)
        OnItemSelect(this);
}

void FXDrawList::mousePressEvent(QMouseEvent *e)
{
    QPointer<FXDrawList> guard(this);
    FXWindowsControl::mousePressEvent(e);
    if (!guard)
        return;
    // The items may have moved under a still pointer (wheel, key scrolling): take the hover
    // from the press point, as a move there would have.
    HoverAt(e->position().toPoint());
    if (guard)
        SelectionMouseDown(e->modifiers());
}

void FXDrawList::mouseDoubleClickEvent(QMouseEvent *e)
{
    QPointer<FXDrawList> guard(this);
    // The second press runs the full press logic, so hover and selection reflect the double-click
    // point.
    mousePressEvent(e);
    // Fires only when that press left the item under the pointer current.
    if (guard && FItemIndex != -1 && FItemIndex == FItemIndexHover && OnItemDoubleClick)
        OnItemDoubleClick(this);
}

void FXDrawList::Click()
{
    QPointer<FXDrawList> guard(this);
    // OnItemClick needs a current item. The base Click runs only if the callback left the list
    // alive.
    if (FItemIndex != -1 && OnItemClick)
        OnItemClick(this);
    if (guard)
        FXWindowsControl::Click();
}

// --- wheel ------------------------------------------------------------------------------------

int FXDrawList::ReadWheelScrollLines()
{
    const int lines = QApplication::wheelScrollLines();
    // A setting of 0 is read as 3 lines.
    return lines == 0 ? 3 : lines;
}

// One notch is 120 units. With 3 lines, one notch forward gives -1 × 3 × 25 = -75 pixels. A lines
// value of -1 scrolls a whole client height per notch, for example -200 for a 200 pixel view.
double FXDrawList::WheelScrollDelta(int WheelAmount, int ClientHeight)
{
    const int lines = ReadWheelScrollLines();
    const double notches = WheelAmount / 120.0;
    if (lines == -1)
        return -notches * ClientHeight;
    return -notches * lines * 25;
}

void FXDrawList::wheelEvent(QWheelEvent *e)
{
    // Ctrl+wheel is left unhandled and passed on, as is everything when HandleScrolling is off.
    if (!HandleScrolling || (e->modifiers() & Qt::ControlModifier)) {
        e->ignore();
        return;
    }
    const FXWheelScroller::WheelMove move = FWheel.WheelMoveOf(*e);
    // A zero move is accepted, so it does not reach the parent.
    if (move.Amount == 0) {
        e->accept();
        return;
    }
    // Nothing to scroll here: an outer scrolling container gets the wheel.
    if ((move.Horizontal ? FHorzScroll : FVertScroll)->Max() == 0) {
        e->ignore();
        return;
    }
    FWheel.Scroll(move.Horizontal, WheelScrollDelta(move.Amount, FDrawRect.height()));
    e->accept();
}

// --- keys -------------------------------------------------------------------------------------

int FXDrawList::NextVisible(int From, bool Forward) const
{
    // From may be -1: a forward search then starts at 0. A backward search starts at the last item
    // at most. Returns -1 when no visible item is found.
    const int n = int(FVisible.size());
    if (Forward) {
        for (int i = std::max(From + 1, 0); i < n; ++i)
            if (FVisible[i])
                return i;
    } else {
        for (int i = std::min(From - 1, n - 1); i >= 0; --i)
            if (FVisible[i])
                return i;
    }
    return -1;
}

void FXDrawList::KeyMove(bool Forward, bool Shift)
{
    const int target = NextVisible(FItemIndex, Forward);
    // Left or Up with nothing current does nothing, while Right or Down picks the first visible
    // item.
    if (!Forward && FItemIndex == -1)
        return; // Left/Up with nothing current
    if (target == -1)
        return;
    // Shift onto an unselected item adds it. Shift onto an already selected item clears the one
    // being left. Example: items 2 and 3 are selected with 3 current; Shift+Up clears 3 and makes
    // 2 current.
    if (Shift && MultiSelect) {
        if (FSelected[target]) {
            if (FItemIndex != -1)
                FSelected[FItemIndex] = 0; // moving back over the range shrinks it
        } else {
            FSelected[target] = 1;
        }
        StoreItemIndex(target);
        Redraw();
        return;
    }
    if (!Forward && FItemIndex <= 0)
        return;
    SetItemIndex(target);
}

void FXDrawList::keyPressEvent(QKeyEvent *e)
{
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        KeyMove(false, shift);
        e->accept();
        return;
    case Qt::Key_Right:
    case Qt::Key_Down:
        KeyMove(true, shift);
        e->accept();
        return;
    default:
        break;
    }
    // Ctrl+A, or the platform's select-all key, works only when MultiSelect is on. Other keys go
    // to the base control.
    if (e->matches(QKeySequence::SelectAll) && MultiSelect) {
        SelectAll();
        e->accept();
        return;
    }
    FXWindowsControl::keyPressEvent(e);
}

// --- FXCustomLinearDrawList -------------------------------------------------------------------

FXCustomLinearDrawList::FXCustomLinearDrawList(QWidget *Parent) : FXDrawList(Parent) {}

void FXCustomLinearDrawList::SetOrientation(FXOrientation Value)
{
    if (Value == FOrientation)
        return;
    FOrientation = Value;
    Relayout();
}

void FXCustomLinearDrawList::SetItemWidth(int Value)
{
    // Sizes of zero or below are ignored.
    if (Value <= 0 || Value == FItemWidth)
        return;
    FItemWidth = Value;
    Relayout();
}

void FXCustomLinearDrawList::SetItemHeight(int Value)
{
    if (Value <= 0 || Value == FItemHeight)
        return;
    FItemHeight = Value;
    VertScrollbar()->SmallChange = Value;
    Relayout();
}

void FXCustomLinearDrawList::SetSpacingRow(int Value)
{
    if (Value == FSpacingRow)
        return;
    FSpacingRow = Value;
    Relayout();
}

void FXCustomLinearDrawList::SetSpacingColumn(int Value)
{
    if (Value == FSpacingColumn)
        return;
    FSpacingColumn = Value;
    Relayout();
}

void FXCustomLinearDrawList::SetJustifyContent(FXContentJustify Value)
{
    if (Value == FJustifyContent)
        return;
    FJustifyContent = Value;
    Relayout();
}

void FXCustomLinearDrawList::SetFullLine(bool Value)
{
    if (Value == FFullLine)
        return;
    FFullLine = Value;
    Relayout();
}

// A is the room across a line, L the item length along it and S the gap between items. N is the
// number of items per line, U the room they use and F what is left. Example: vertical, width 500,
// items 100 wide, spacing 10 give N=(510)/110=4, U=430 and F=70. Then Center gives O=35,
// SpaceBetween G=23, SpaceEvenly O=G=14 and Stretch X=17. Vertical orientation fills rows left to
// right and wraps downward.
void FXCustomLinearDrawList::LayoutItems()
{
    FOrder.clear();
    if (FItemWidth <= 0 || FItemHeight <= 0)
        return;
    FActualSize = QPoint(FItemWidth, FItemHeight);
    const QRect R = DrawRect();
    const bool vertical = FOrientation == FXOrientation::Vertical;
    const int A = vertical ? R.width() : R.height();
    int L = vertical ? FItemWidth : FItemHeight;
    int S = vertical ? FSpacingColumn : FSpacingRow;
    // Full line gives one item per line that spans the whole width or height.
    if (FFullLine) {
        L = A;
        S = 0;
    }
    // The division is guarded, and at least one item is placed per line even when it is wider than
    // the area.
    int N = L + S > 0 ? (A + S) / (L + S) : 1;
    if (N < 1)
        N = 1;
    const int U = std::max(0, (L + S) * N - S);
    const int F = A - U;
    int O = 0, G = 0, X = 0;
    switch (FJustifyContent) {
    case FXContentJustify::Start:
        break;
    case FXContentJustify::Center:
        O = F / 2;
        break;
    case FXContentJustify::SpaceBetween:
        if (N > 1)
            G = F / (N - 1);
        break;
    case FXContentJustify::SpaceAround:
        if (N >= 2) {
            O = F / (2 * N - 1);
            G = (F - 2 * O) / (N - 1);
        }
        break;
    case FXContentJustify::SpaceEvenly:
        O = G = F / (N + 1);
        break;
    case FXContentJustify::Ending:
        O = F;
        break;
    case FXContentJustify::Stretch:
        X = F / N;
        if (vertical)
            FActualSize.rx() += X;
        else
            FActualSize.ry() += X;
        break;
    }

    std::vector<QRect> &rects = ItemRects();
    const std::vector<std::uint8_t> &visible = VisibleFlags();
    const int n = int(rects.size());
    FOrder.reserve(n);
    const int rightEdge = R.left() + R.width(), bottomEdge = R.top() + R.height();
    int px = R.left(), py = R.top();
    if (vertical)
        px += O;
    else
        py += O;
    // After each item the position advances. If the next item would pass the edge, a new line
    // starts at offset O. Hidden items stay out of FOrder, so FOrder lists visible items in line
    // order.
    for (int i = 0; i < n; ++i) {
        if (!visible[i])
            continue; // hidden items keep their old rectangle and take no room
        FOrder.push_back(i);
        if (vertical) {
            rects[i] = QRect(px, py, L + X, FItemHeight);
            px += L + X + S + G;
            if (px + L + X > rightEdge) {
                px = R.left() + O;
                py += FItemHeight + FSpacingRow;
            }
        } else {
            rects[i] = QRect(px, py, FItemWidth, L + X);
            py += L + X + S + G;
            if (py + L + X > bottomEdge) {
                py = R.top() + O;
                px += FItemWidth + FSpacingColumn;
            }
        }
    }
    HorzScrollbar()->SmallChange = FItemWidth + FSpacingRow;
    VertScrollbar()->SmallChange = FItemHeight + FSpacingColumn;
}

void FXCustomLinearDrawList::CollectInBounds(std::vector<TRectSet> &Out) const
{
    const std::vector<QRect> &rects = ItemRects();
    const QRect C = DrawRect();
    const int dx = ScrollPositionX(), dy = ScrollPositionY();
    const bool vertical = FOrientation == FXOrientation::Vertical;
    // The visible window along the line-stacking axis, in content coordinates.
    const int lo = vertical ? C.top() + dy : C.left() + dx;
    const int hi = vertical ? C.top() + C.height() + dy : C.left() + C.width() + dx;
    auto endOf = [&](int i) {
        const QRect &r = rects[i];
        return vertical ? r.top() + r.height() : r.left() + r.width();
    };
    auto startOf = [&](int i) { return vertical ? rects[i].top() : rects[i].left(); };
    // Line starts in FOrder never decrease, so a binary search finds the first item ending after
    // lo. The loop stops at the first item starting at or past hi. Example: rows 40 tall, scrolled
    // 120, C.top 0 skips the first three rows.
    auto it = std::partition_point(FOrder.begin(), FOrder.end(), [&](int i) { return endOf(i) <= lo; });
    for (; it != FOrder.end() && startOf(*it) < hi; ++it) {
        const QRect d = rects[*it].translated(-dx, -dy);
        // The cross axis is still checked, since a line may extend past the view's sides.
        if (Overlaps(d, C))
            Out.push_back({*it, d});
    }
}

// --- FXControlContainer -----------------------------------------------------------------------

FXControlContainer::FXControlContainer(QWidget *Parent) : FXLayout(Parent)
{
    // The template container never takes focus.
    setFocusPolicy(Qt::NoFocus);
}

void FXControlContainer::SetItemColor(FXColor Value)
{
    if (Value == FItemColor)
        return;
    FItemColor = Value;
    Redraw();
}

void FXControlContainer::InsertControl(QWidget *AControl)
{
    if (!AControl)
        return;
    // Throws for any widget that is not a toolkit control.
    if (!qobject_cast<FXWindowsControl *>(AControl))
        throw Exception(QStringLiteral("Only VFX Base control are accepted"));
    // Qt hides a widget when it is reparented. Only controls that were not explicitly hidden are
    // shown again.
    const bool hidden = AControl->isHidden() && AControl->testAttribute(Qt::WA_WState_ExplicitShowHide);
    AControl->setParent(this);
    if (!hidden)
        AControl->show();
}

// --- FXLinearControlList ----------------------------------------------------------------------

FXLinearControlList::FXLinearControlList(QWidget *Parent)
    : FXCustomLinearDrawList(Parent), FContainer(new FXControlContainer(this))
{
    // Never shown: the list renders it into each drawn item.
    FContainer->hide();
}

FXSideValues *FXLinearControlList::ItemPaddding() const
{
    return FContainer->PaddingFill();
}

FXSideValues *FXLinearControlList::ItemInnerMarginsFill() const
{
    return FContainer->InnerMarginsFill();
}

void FXLinearControlList::AddControlToItem(QWidget *AControl)
{
    FContainer->InsertControl(AControl);
    // Every item repaints, so each one shows the new control.
    Redraw();
}

void FXLinearControlList::childEvent(QChildEvent *e)
{
    FXCustomLinearDrawList::childEvent(e);
    // Only added children that are widgets are handled.
    if (e->type() != QEvent::ChildAdded || !e->child()->isWidgetType())
        return;
    // A control put on the list belongs in the template. The child is still being built when
    // it is added, so it is moved once construction is over.
    QPointer<QObject> child = e->child();
    // Queued to run once the child's construction is over. The QPointer becomes null if the child
    // is deleted before then.
    QMetaObject::invokeMethod(
        this,
        [this, child] {
            auto *c = qobject_cast<FXWindowsControl *>(child.data());
            // Skips the list's own parts, and children that were moved elsewhere in the meantime.
            if (!c || c->parent() != this || c == FContainer || c == VertScrollbar() || c == HorzScrollbar())
                return;
            AddControlToItem(c);
        },
        Qt::QueuedConnection);
}

void FXLinearControlList::DrawItem(int Index, const QRect &ARect, QPainter &Canvas)
{
    QPointer<FXLinearControlList> guard(this);
    // The colour is set before drawing, so the render below uses this item's blend.
    FContainer->SetItemColor(ItemColor(Index));
    FXCustomLinearDrawList::DrawItem(Index, ARect, Canvas);
    if (!guard)
        return;
    // An empty rectangle has nothing to render into.
    if (ARect.isEmpty())
        return;
    // The template is sized to the item, so its aligned children lay out for that size.
    if (FContainer->size() != ARect.size())
        FContainer->resize(ARect.size());
    // Rendered through an image of our own: a widget rendered straight into a painter that is
    // itself painting a child widget lands offset by that child's place in its window.
    const qreal ratio = devicePixelRatioF();
    // The image is sized in device pixels: a 100 by 40 item at ratio 2 gives 200 by 80.
    const QSize pixels = (QSizeF(ARect.size()) * ratio).toSize();
    if (FItemImage.size() != pixels || FItemImage.devicePixelRatio() != ratio) {
        FItemImage = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        FItemImage.setDevicePixelRatio(ratio);
    }
    // For a transparent container, the image is cleared so the previous item's pixels do not show
    // through.
    if (FContainer->Transparent())
        FItemImage.fill(Qt::transparent);
    {
        QPainter p(&FItemImage);
        // Without DrawWindowBackground, render does not pre-fill the image with the palette
        // background.
        FContainer->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    Canvas.drawImage(ARect.topLeft(), FItemImage);
}

// --- FXLinearStringsList ----------------------------------------------------------------------

FXLinearStringsList::FXLinearStringsList(QWidget *Parent)
    : FXCustomLinearDrawList(Parent), FItemMargins(new FXSideValues(this))
{
    // Margin changes only repaint: they do not change the item rectangles.
    FItemMargins->OnChange = [this] { Redraw(); };
    // Full line gives one 40 pixel row per string across the whole width.
    SetFullLine(true);
    SetItemHeight(40);
}

void FXLinearStringsList::SetItems(const QStringList &Value)
{
    FItems = Value;
    // SetItemCount returns early when the count is unchanged, so this Redraw is what shows new
    // texts for a list of the same length.
    SetItemCount(int(FItems.size()));
    Redraw();
}

void FXLinearStringsList::DrawItem(int Index, const QRect &ARect, QPainter &Canvas)
{
    FXCustomLinearDrawList::DrawItem(Index, ARect, Canvas);
    // An index with no string gets only the base drawing.
    if (Index < 0 || Index >= FItems.size())
        return;
    Canvas.setFont(font());
    Canvas.setPen(isEnabled() ? ToQColor(DrawColors()->ForeGround()) : ToQColor(0x808080));
    // The text is left-aligned and vertically centred in the rectangle that FItemMargins->Inflate
    // returns.
    DrawListText(Canvas, FItemMargins->Inflate(ARect), FItems[Index], FXTextFlag::Left | FXTextFlag::VerticalCenter);
}
