#pragma once
// Item lists that hold no control per row. A list knows how many items there are, where each
// lies, which are visible, hovered and selected, and asks its owner to paint item i into a
// rectangle:
// - FXDrawList: item flags, hover, mouse and key selection, two scrollbars with animated wheel
//   scrolling, and the paint loop that raises the item-draw events;
// - FXCustomLinearDrawList: places items of one size in lines (wrapping, spacing, justification);
// - FXLinearControlList: one template container of toolkit controls; the owner fills it per item
//   in OnBeforeDrawItem and the list renders it into the item's rectangle (turn the template
//   controls' own animations off: each item sets their state anew);
// - FXLinearStringsList: the items are the lines of a string list.
//
// Cost: per-item state is three flat arrays (rectangle, visible, selected); a layout is one pass
// over the items, a paint touches only the items whose rectangle meets the client area (found by
// binary search over the laid-out items), so 100,000 items paint as fast as 100.

#include "VFX.Controls.h"
#include "VFX.Layouts.h"
#include "VFX.Scrollbar.h"

#include <QImage>
#include <QList>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class FXColorSets;
class FXCompleteColorSet;

enum class FXContentJustify { Start = 0, Center, SpaceBetween, SpaceAround, SpaceEvenly, Ending, Stretch };

// An item the last paint found in the client area (client coordinates).
struct TRectSet
{
    int Index;
    QRect Rectangle;
};

// Sender, item index, item rectangle (client coordinates), the list's canvas.
using FXDrawListOnDraw = std::function<void(QWidget *Sender, int AIndex, const QRect &ARect, QPainter &Canvas)>;

// The scrollbars of a list (vertical tag 0, horizontal tag 1).
class FXDrawListScrollBar : public FXScrollbar
{
    Q_OBJECT
public:
    explicit FXDrawListScrollBar(QWidget *Parent = nullptr) : FXScrollbar(Parent) {}
};

class FXDrawList : public FXWindowsControl
{
    Q_OBJECT
public:
    explicit FXDrawList(QWidget *Parent = nullptr);
    ~FXDrawList() override;

    // --- items ---------------------------------------------------------------------------------
    virtual int ItemCount() const { return int(FItemRects.size()); }
    // A different count drops the selection (OnItemSelect) and the hover (OnItemHover), makes
    // every item visible, lays out and redraws.
    void SetItemCount(int Value);
    int ItemIndex() const { return FItemIndex; }
    // Ignores the current value, values below -1, past the end and hidden items; otherwise
    // selects only that item, brings it into view and redraws. Never raises OnItemSelect.
    void SetItemIndex(int Value);
    int ItemIndexHover() const { return FItemIndexHover; }
    void SetItemIndexHover(int Value);
    // The mouse position relative to the hovered item's top-left.
    QPoint ItemHoverLocalPosition() const { return FItemHoverLocalPosition; }
    int SelectedItemCount() const;
    // Ascending.
    QList<int> GetSelectedItems() const;
    bool ItemSelected(int Index) const;
    // Hidden items cannot be selected.
    void SetItemSelected(int Index, bool Value);
    bool ItemVisible(int Index) const;
    void SetItemVisible(int Index, bool Value);
    // With Clear every item is made visible first; hiding an item drops its selection, its
    // hover and, when it is current, ItemIndex. Lays out once.
    void SetVisibility(const QList<int> &Items, bool Visible, bool Clear);
    void ClearSelection();
    void ClearHidden();
    // Selects every visible item and makes the last visible one current.
    void SelectAll();
    // Stops the wheel animations and scrolls to the top-left.
    void ResetView();

    // --- geometry ------------------------------------------------------------------------------
    // Stored rectangle (content coordinates), the same moved by the scroll positions (client
    // coordinates), and whether that meets the client area with positive area.
    QRect GetItemRect(int Index) const;
    QRect GetItemDisplayRect(int Index) const;
    bool GetInBounds(int Index) const;
    // The client rectangle less the scrollbar bands when ShowScrollbars.
    QRect DrawRect() const { return FDrawRect; }
    // The items the last paint (or hit test since the last change) found in the client area.
    const std::vector<TRectSet> &DrawnItems() const;
    int ScrollPositionX() const;
    int ScrollPositionY() const;
    FXDrawListScrollBar *VertScrollbar() const { return FVertScroll; }
    FXDrawListScrollBar *HorzScrollbar() const { return FHorzScroll; }
    // True while a wheel animation runs.
    bool Scrolling() const;
    // Brings the current item into view.
    void ScrollToItem();

    // --- options -------------------------------------------------------------------------------
    bool NoOutOfBoundsDraw() const { return FNoOutOfBoundsDraw; }
    void SetNoOutOfBoundsDraw(bool Value);
    FXBackgroundColor BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(FXBackgroundColor Value);
    FXBackgroundColor BackgroundColorItems() const { return FBackgroundColorItems; }
    void SetBackgroundColorItems(FXBackgroundColor Value);
    bool MultiSelect = false;
    bool CanDeselect = false;
    bool DefaultDraw() const { return FDefaultDraw; }
    void SetDefaultDraw(bool Value);
    QString NoItemsOutputText() const { return FNoItemsOutputText; }
    void SetNoItemsOutputText(const QString &Value);
    // Drawn instead when the list has items but every one is hidden (a search found nothing).
    QString NoVisibleItemsOutputText() const { return FNoVisibleItemsOutputText; }
    void SetNoVisibleItemsOutputText(const QString &Value);
    bool ShowScrollbars() const { return FShowScrollbars; }
    void SetShowScrollbars(bool Value);
    bool HandleScrolling = true;
    int ScrollExtendX() const { return FScrollExtendX; }
    void SetScrollExtendX(int Value);
    int ScrollExtendY() const { return FScrollExtendY; }
    void SetScrollExtendY(int Value);
    int OpacityHover() const { return FOpacityHover; }
    void SetOpacityHover(int Value);
    int OpacitySelected() const { return FOpacitySelected; }
    void SetOpacitySelected(int Value);
    FXColorSets *CustomColors() const { return FCustomColors; }
    FXCompleteColorSet *DrawColors() const { return FDrawColors; }

    bool IsContainer() const override { return false; }
    FXColor Background() const override;

    // Lines per wheel notch from the desktop (3 when it gives none); -1 means a page.
    static int ReadWheelScrollLines();
    // Pixels one notch (wheel amount 120) scrolls: -sign(amount) x lines x 25, or a client
    // height in page mode; finer wheels scroll their share of a notch.
    static double WheelScrollDelta(int WheelAmount, int ClientHeight);

    FXDrawListOnDraw OnDrawItem;
    FXDrawListOnDraw OnBeforeDrawItem;
    std::function<void(QWidget *Sender)> OnItemClick;
    std::function<void(QWidget *Sender)> OnItemDoubleClick;
    std::function<void(QWidget *Sender)> OnItemHover;
    std::function<void(QWidget *Sender)> OnItemSelect;

protected:
    FXColor ItemColor(int Index) const;
    // OnBeforeDrawItem, the item colour when DefaultDraw, OnDrawItem.
    virtual void DrawItem(int Index, const QRect &ARect, QPainter &Canvas);
    virtual void PaintEmpty(QPainter &Canvas, const QString &Text);
    // Places the items (sets their rectangles); the base places nothing.
    virtual void LayoutItems() {}
    // Appends the visible in-bounds items in index order; the base scans every item.
    virtual void CollectInBounds(std::vector<TRectSet> &Out) const;
    // Lays out, updates the scroll ranges and the scrollbars, redraws.
    void Relayout();
    void UpdateScrollRanges();
    void PlaceScrollbars();
    // For layouts: the item arrays.
    std::vector<QRect> &ItemRects() { return FItemRects; }
    const std::vector<QRect> &ItemRects() const { return FItemRects; }
    const std::vector<std::uint8_t> &VisibleFlags() const { return FVisible; }

    void UpdateColors() override;
    void UpdateRects() override;
    void PaintBuffer(QPainter &Canvas) override;
    void Click() override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void HoverAt(const QPoint &P);
    void SelectionMouseDown(Qt::KeyboardModifiers Mods);
    void KeyMove(bool Forward, bool Shift);
    int NextVisible(int From, bool Forward) const;
    void StoreItemIndex(int Value);
    void HideItem(int Index);
    void ScrollPositionChanged();

    QRect FDrawRect;
    FXCompleteColorSet *FDrawColors;
    FXColorSets *FCustomColors;
    bool FNoOutOfBoundsDraw = true;
    mutable std::vector<TRectSet> FDrawnItems;
    mutable bool FDrawnValid = false;
    FXBackgroundColor FBackgroundColor = FXBackgroundColor::Background;
    FXBackgroundColor FBackgroundColorItems = FXBackgroundColor::Content;
    int FItemIndex = -1;
    int FItemIndexHover = -1;
    bool FDefaultDraw = true;
    QString FNoItemsOutputText;
    QString FNoVisibleItemsOutputText;
    FXDrawListScrollBar *FVertScroll;
    FXDrawListScrollBar *FHorzScroll;
    bool FShowScrollbars = true;
    int FScrollExtendX = 100;
    int FScrollExtendY = 100;
    FXWheelScroller FWheel;
    std::vector<QRect> FItemRects;
    std::vector<std::uint8_t> FVisible;
    std::vector<std::uint8_t> FSelected;
    QPoint FItemHoverLocalPosition;
    int FOpacityHover = 35;
    int FOpacitySelected = 75;
};

class FXCustomLinearDrawList : public FXDrawList
{
    Q_OBJECT
public:
    explicit FXCustomLinearDrawList(QWidget *Parent = nullptr);

    FXOrientation Orientation() const { return FOrientation; }
    void SetOrientation(FXOrientation Value);
    int ItemWidth() const { return FItemWidth; }
    // Non-positive values are refused.
    void SetItemWidth(int Value);
    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int Value);
    // Stored; lines always wrap.
    bool Wrap() const { return FWrap; }
    void SetWrap(bool Value) { FWrap = Value; }
    int SpacingRow() const { return FSpacingRow; }
    void SetSpacingRow(int Value);
    int SpacingColumn() const { return FSpacingColumn; }
    void SetSpacingColumn(int Value);
    FXContentJustify JustifyContent() const { return FJustifyContent; }
    void SetJustifyContent(FXContentJustify Value);
    bool FullLine() const { return FFullLine; }
    void SetFullLine(bool Value);
    // The size of one item after stretching.
    QPoint ActualSize() const { return FActualSize; }

protected:
    void LayoutItems() override;
    // Laid-out items lie in lines of rising position, so the in-bounds ones are one run of
    // FOrder found by binary search.
    void CollectInBounds(std::vector<TRectSet> &Out) const override;

private:
    FXOrientation FOrientation = FXOrientation::Vertical;
    int FItemWidth = 150;
    int FItemHeight = 100;
    bool FWrap = true;
    int FSpacingRow = 8;
    int FSpacingColumn = 8;
    FXContentJustify FJustifyContent = FXContentJustify::Start;
    bool FFullLine = false;
    QPoint FActualSize{150, 100};
    // Visible items in index (and so line) order, as last laid out.
    std::vector<int> FOrder;
};

// The template of a control list: a layout (FXLayout: padding, aligned children, theme) filled
// with the colour of the item being drawn, that accepts only toolkit controls. It is never shown
// itself; the list renders it once per drawn item.
class FXControlContainer : public VFX::Layouts::FXLayout
{
    Q_OBJECT
public:
    explicit FXControlContainer(QWidget *Parent = nullptr);
    // The colour of the item being drawn: the layout's fill behind the children.
    FXColor ItemColor() const { return FItemColor; }
    void SetItemColor(FXColor Value);
    FXColor Background() const override { return FItemColor; }
    // Reparents a toolkit control into the container; anything else throws
    // "Only VFX Base control are accepted".
    void InsertControl(QWidget *AControl);

private:
    FXColor FItemColor = 0;
};

class FXLinearControlList : public FXCustomLinearDrawList
{
    Q_OBJECT
public:
    explicit FXLinearControlList(QWidget *Parent = nullptr);

    FXControlContainer *Container() const { return FContainer; }
    FXSideValues *ItemPaddding() const;
    FXSideValues *ItemInnerMarginsFill() const;
    // Puts the control into the template container and redraws.
    void AddControlToItem(QWidget *AControl);

protected:
    void DrawItem(int Index, const QRect &ARect, QPainter &Canvas) override;
    void childEvent(QChildEvent *e) override;

private:
    FXControlContainer *FContainer;
    QImage FItemImage; // one item's pixels, reused for every item
};

class FXLinearStringsList : public FXCustomLinearDrawList
{
    Q_OBJECT
public:
    explicit FXLinearStringsList(QWidget *Parent = nullptr);

    int ItemCount() const override { return int(FItems.size()); }
    const QStringList &Items() const { return FItems; }
    // Sets the item count to the number of lines and redraws.
    void SetItems(const QStringList &Value);
    // Inset of the text inside each item.
    FXSideValues *ItemMargins() const { return FItemMargins; }

protected:
    void DrawItem(int Index, const QRect &ARect, QPainter &Canvas) override;

private:
    QStringList FItems;
    FXSideValues *FItemMargins;
};
