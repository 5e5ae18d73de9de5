#pragma once
// FXPopupMenu: the toolkit's popup menu. Every level (the menu itself and each item with
// sub-items) owns at most one window: a borderless, top-most, translucent Qt::Popup built on its
// first opening and kept hidden after closing (unless closed with FreeMem). Inside it a frosted
// FXBlurMaterial draws the rows; the window draws a soft shadow around that body.
//
// Items are owned by the list of their level (FXPopupItems); a menu is owned by whatever QObject
// owns it and frees its items and windows with it.
//
//   auto *menu = new FXPopupMenu(form);
//   FXPopupItem *all = menu->Items()->AddNew();
//   all->SetText("All");
//   all->OnClick = [](QObject *) { ... };
//   menu->Popup(x, y);                     // screen coordinates

#include "VFX.Controls.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class FXBlurMaterial;
class FXColorSet;
class FXColorSets;
class FXIconSelect;
class FXPopupComponent;
class FXPopupItem;
class FXPopupMenu;
class FXPopupWindow;
class QPainter;
class TIntAni;

enum class FXAnimateSelection { Instant, Opacity, Linear, Square };

// The owned, ordered sub-items of a level.
class FXPopupItems
{
public:
    explicit FXPopupItems(FXPopupComponent *Owner) : FOwner(Owner) {}
    ~FXPopupItems() { Clear(true); }
    FXPopupItems(const FXPopupItems &) = delete;
    FXPopupItems &operator=(const FXPopupItems &) = delete;

    int Count() const { return int(FItems.size()); }
    // The first item whose text equals Text, else -1.
    int IndexOf(const QString &Text) const;
    // Takes ownership; returns the index.
    int Add(FXPopupItem *Item);
    // A new item at the end.
    FXPopupItem *AddNew();
    // Removes the item; AndFree also frees it (else the caller owns it).
    void Delete(int Index, bool AndFree = true);
    // Frees every item; does nothing unless AndFree.
    void Clear(bool AndFree);
    FXPopupItem *Item(int Index) const { return Index >= 0 && Index < Count() ? FItems[Index] : nullptr; }
    FXPopupItem *operator[](int Index) const { return Item(Index); }
    int IndexOfItem(const FXPopupItem *Item) const { return int(FItems.indexOf(const_cast<FXPopupItem *>(Item))); }

private:
    friend class FXPopupItem;
    FXPopupComponent *FOwner;
    QList<FXPopupItem *> FItems;
};

// What every entry has: text, state, image, sub-items and events.
class FXPopupContainer : public QObject
{
    Q_OBJECT
public:
    explicit FXPopupContainer(QObject *Owner = nullptr);
    ~FXPopupContainer() override;

    QString Text() const { return FText; }
    void SetText(const QString &Value) { FText = Value; }
    QString Hint;
    bool AutoCheck = false;
    bool Checked = false;
    bool Enabled = true;
    bool IsDefault = false;
    bool RadioItem = false;
    bool Visible = true;
    FXIconSelect *Image() const { return FImage; }
    FXPopupItems *Items() const { return FItems.get(); }
    // Text shown at the right of the row.
    QString Shortcut;
    std::function<void(QObject *Sender)> OnClick, OnHover, OnCheck;

    // Row rectangle of the last layout, in the coordinates of the level's body.
    QRect HitRect() const { return FHitRect; }
    int GetMenuItemCount() const { return FItems->Count(); }
    FXPopupItem *GetMenuItem(int Index) const { return FItems->Item(Index); }

protected:
    friend class FXPopupComponent;
    QString FText;
    FXIconSelect *FImage;
    std::unique_ptr<FXPopupItems> FItems;
    QRect FHitRect;
};

// A level of a menu: its window, backdrop, colours, hover and opening animation.
class FXPopupComponent : public FXPopupContainer, public IFXComponent
{
    Q_OBJECT
public:
    explicit FXPopupComponent(QObject *Owner = nullptr);
    ~FXPopupComponent() override;

    FXAnimateSelection AnimationType() const;
    void SetAnimationType(FXAnimateSelection Value) { FAnimationType = Value; }
    // The level this one opened from (null for the menu itself) and the menu at the root.
    FXPopupComponent *ParentPopup() const { return FParentPopup; }
    FXPopupMenu *ParentMenu() const;
    int NormalWidth() const { return FNormalWidth; }
    int NormalHeight() const { return FNormalHeight; }
    QPoint DropPoint() const { return FDropPoint; }
    // The level's window (null until built, or after CloseMenu(true)).
    QWidget *MenuWindow() const;
    FXBlurMaterial *Backdrop() const;
    // The menu's own colours; a submenu uses its root's.
    FXColorSets *CustomColors() const { return FCustomColors; }
    const FXColorSet *DrawColors() const;
    int HoverIndex() const { return FHoverIndex; }
    bool FlatMenu = false;
    bool EnableRadius = true;
    bool EnableBorder = true;

    bool IsOpen() const;
    // The body of the window (the menu without its shadow margin), in screen coordinates.
    QRect MenuRect() const;
    // An item's row in screen coordinates (empty when not laid out).
    QRect ItemScreenRect(int Index) const;
    // The open submenu of this level, if any.
    FXPopupItem *OpenSubmenu() const { return FOpenChild; }

    // Hides the window when shown; FreeMem frees it (it is rebuilt on the next opening).
    void CloseMenu(bool FreeMem = false);
    // Closes this level and every level it came from.
    void CloseWindowsBackwards();
    // Closes the levels opened from this one, and this one too with CloseSelf.
    void CloseWindowsForward(bool CloseSelf);
    void UpdateTheme(bool UpdateChildren) override;

    // Row layout (also run by painting): hit rectangles, normal width and height.
    void Measure();

protected:
    friend class FXPopupWindow;
    friend class FXPopupItem;
    // Opens this level with its body's top-left at a screen point.
    void OpenAt(const QPoint &P);
    void BuildWindow();
    void FitAndAnimate();
    void SetBodyHeight(int H);
    void PaintRows(QPainter &Canvas);
    // Mouse and keys of the window (points in screen coordinates).
    void MouseMove(const QPoint &Global);
    void MousePress(const QPoint &Global);
    void MouseRelease(const QPoint &Global);
    bool KeyPress(int Key);
    void ClickItem(int Index);
    void OpenSubmenuOf(int Index);
    void MoveHover(int Direction);
    void SetHover(int Index);
    int ItemAt(const QPoint &Body) const;
    bool Selectable(int Index) const;
    void WindowHidden();
    bool HasCheckColumn() const;
    bool HasIconColumn() const;

    FXAnimateSelection FAnimationType = FXAnimateSelection::Linear;
    FXPopupComponent *FParentPopup = nullptr;
    int FNormalWidth = 0;
    int FNormalHeight = 0;
    QPoint FDropPoint;
    QPointer<FXPopupWindow> FWindow;
    FXColorSets *FCustomColors;
    FXColorSet *FDrawColors;
    int FHoverIndex = -1;
    bool FItemPressed = false;
    QPointer<FXPopupItem> FOpenChild;
    std::unique_ptr<TIntAni> FAnimation;
    bool FAboveDropPoint = false;
    QPoint FBodyPos;
};

class FXPopupItem : public FXPopupComponent
{
    Q_OBJECT
public:
    explicit FXPopupItem(QObject *Owner = nullptr) : FXPopupComponent(Owner) {}
    ~FXPopupItem() override;

    // Text "-" makes a separator.
    bool IsSeparator() const { return FText == QLatin1String("-"); }
    void SetIsSeparator(bool Value);
    // Index in its owner's list, -1 when in none.
    int MenuIndex() const;
    // The level whose list holds this item.
    FXPopupComponent *OwnerLevel() const;

private:
    friend class FXPopupItems;
    FXPopupItems *FOwnerList = nullptr;
};

class FXPopupMenu : public FXPopupComponent, public IFXPopupMenu
{
    Q_OBJECT
public:
    explicit FXPopupMenu(QObject *Owner = nullptr);

    bool CloseOnCheck = false;
    bool CloseOnExecute = true;
    bool CloseOnNoExecuteClick = true;
    std::function<void(QObject *Sender)> OnPopup;
    std::function<void(QObject *Sender, bool &CanPopup, QPoint &Point)> OnBeforePopup;
    std::function<void(QObject *Sender, FXPopupItem *Item, int Index)> OnItemClick;

    // Opens the menu with its top-left at a screen point.
    void PopupAtPoint(const QPoint &Point) override;
    void Popup(int X, int Y) { PopupAtPoint(QPoint(X, Y)); }
    void PopupAtCursor();
};
