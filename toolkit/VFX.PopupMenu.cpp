/*
 * Builds and drives a multi-level popup menu. Each level is either the menu itself or an item with
 * sub-items. A level lays out its visible rows in Measure and paints them through its window's
 * blur backdrop in PaintRows. OpenAt builds the window on first use and measures; FitAndAnimate
 * then places the body on the desktop and runs the opening animation. Mouse events reach the
 * deepest open window, and LevelAt routes them to the open level under the pointer, where hover,
 * press and release drive SetHover, ClickItem and OpenSubmenuOf. Open levels form a chain through
 * FParentPopup and FOpenChild, which the Close methods walk forward or backward.
 */
#include "VFX.PopupMenu.h"

#include "VFX.Animations.h"
#include "VFX.BlurMaterial.h"
#include "VFX.Colors.h"
#include "VFX.Graphics.h"
#include "VFX.IconFont.h"
#include "VFX.IconSelect.h"
#include "VFX.Shadow.h"
#include "VFX.ThemeManager.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>

namespace {

// Height of every non-separator row; a separator takes 1 pixel instead, and layout, hover fill and
// text boxes all assume this value.
constexpr int RowHeight = 35;
// Smallest body width of a level; Measure starts its search for the widest row here.
constexpr int MinimumWidth = 215;
// PaintRows uses half of this value as the corner radius of the rounded outline.
constexpr double BodyRoundness = 29; // corner ellipse of the body
constexpr FXColor DisabledColor = 0x808080;

// Menu text font built from the theme's form font and height; Bold is used for the IsDefault row.
QFont MenuFont(bool Bold = false)
{
    return FontFromHeight(ThemeManager->FormFont, ThemeManager->FormFontHeight, Bold);
}

// Clamped to at least 1 pixel, so a tiny or negative computed size still yields a usable font.
QFont IconFontOfSize(int PixelSize)
{
    QFont f(IconFontFamily());
    f.setPixelSize(std::max(1, PixelSize));
    return f;
}

// True only for a non-null item with at least one sub-item; such rows draw a chevron and open a
// submenu instead of showing a check or a shortcut.
bool HasSubItems(const FXPopupItem *Item)
{
    return Item && Item->Items()->Count() > 0;
}

} // namespace

// --- the level window ---------------------------------------------------------------------------

// Borderless, top-most and translucent: the body (the backdrop) sits inside a margin that holds
// the soft shadow. Every mouse event of the open chain reaches the deepest level's window (Qt
// routes them to the newest popup); the level passes it on to the level under the pointer.
class FXPopupWindow : public QWidget, public IFXComponent
{
public:
    // The window has no parent; the level holds it by QPointer and deletes it itself. It starts at
    // the minimum width plus margins with a 10 px body, until SetBodyHeight gives it its real
    // geometry.
    explicit FXPopupWindow(FXPopupComponent *Level)
        : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
          FLevel(Level)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setWindowTitle(QStringLiteral("Popup Menu"));
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        setFont(MenuFont());
        resize(MinimumWidth + 2 * FMargin, 2 * FMargin + 10);
        FBackdrop = new FXBlurMaterial(this);
        FBackdrop->setObjectName(QStringLiteral("Backdrop"));
        // The backdrop takes no hits and no Tab, so mouse and key events land on this window
        // rather than on its child.
        FBackdrop->SetHitTest(false);
        FBackdrop->SetTabStop(false);
        FBackdrop->setGeometry(BodyRect());
        // Each time the backdrop paints its buffer, the level draws the rows onto it.
        FBackdrop->OnPaintBuffer = [this](FXBlurMaterial *, QPainter &Canvas) { FLevel->PaintRows(Canvas); };
    }
    // The window rect inset by the margin on every side; e.g. margin 20 on a 255x100 window gives
    // a 215x60 body at (20,20).
    QRect BodyRect() const { return rect().adjusted(FMargin, FMargin, -FMargin, -FMargin); }
    // Room around the body for the shadow; 0 where the screen does not blend translucent windows.
    int Margin() const { return FMargin; }
    // Asked anew at each opening: a compositing manager can start or stop while the program runs.
    void SetMargin(int Value)
    {
        // Moves the backdrop onto the new body at once; the window's size is set later by
        // SetBodyHeight.
        FMargin = Value;
        FBackdrop->setGeometry(BodyRect());
    }
    FXBlurMaterial *Backdrop() const { return FBackdrop; }
    // Theme changes arriving at the window are forwarded to its level.
    void UpdateTheme(bool UpdateChildren) override { FLevel->UpdateTheme(UpdateChildren); }

protected:
    // Source mode first resets every pixel to transparent, since SourceOver would blend onto old
    // content. The shadow is then drawn into the margin; with margin 0 nothing more is drawn, and
    // the backdrop covers the whole window.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(rect(), Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (FMargin > 0)
            PaintSoftShadow(p, BodyRect(), FLevel->EnableRadius ? BodyRoundness : 0, ThemeManager->DarkTheme());
    }
    void resizeEvent(QResizeEvent *e) override
    {
        QWidget::resizeEvent(e);
        FBackdrop->setGeometry(BodyRect());
    }
    // Positions are passed in screen coordinates because the receiving level may hand them to
    // another level's window.
    void mouseMoveEvent(QMouseEvent *e) override { FLevel->MouseMove(e->globalPosition().toPoint()); }
    void mousePressEvent(QMouseEvent *e) override { FLevel->MousePress(e->globalPosition().toPoint()); }
    void mouseReleaseEvent(QMouseEvent *e) override { FLevel->MouseRelease(e->globalPosition().toPoint()); }
    void keyPressEvent(QKeyEvent *e) override
    {
        // Keys the level does not handle fall back to QWidget's default processing.
        if (!FLevel->KeyPress(e->key()))
            QWidget::keyPressEvent(e);
    }
    void enterEvent(QEnterEvent *e) override
    {
        QWidget::enterEvent(e);
        // Entering the window clears the pressed state, so the hover fill returns to its unpressed
        // strength.
        FLevel->FItemPressed = false;
    }
    void hideEvent(QHideEvent *e) override
    {
        QWidget::hideEvent(e);
        // Every hide, whoever causes it, goes through WindowHidden, so the level's chain state is
        // reset.
        FLevel->WindowHidden();
    }

private:
    // Taken from PopupShadowMargin at construction; OpenAt refreshes it through SetMargin on later
    // openings.
    int FMargin = PopupShadowMargin();
    FXPopupComponent *FLevel;
    FXBlurMaterial *FBackdrop;
};

// --- FXPopupItems -------------------------------------------------------------------------------

int FXPopupItems::IndexOf(const QString &Text) const
{
    // Linear search; with duplicate texts the first match wins, and an empty list gives -1.
    for (int i = 0; i < Count(); ++i)
        if (FItems[i]->Text() == Text)
            return i;
    return -1;
}

int FXPopupItems::Add(FXPopupItem *Item)
{
    // Null is rejected with -1.
    if (!Item)
        return -1;
    // An item in another list is first taken out of it without being freed, so an item lives in at
    // most one list.
    if (Item->FOwnerList && Item->FOwnerList != this)
        Item->FOwnerList->Delete(Item->MenuIndex(), false);
    // An item already in this list stays where it is and its current index is returned, so no
    // duplicate entry is made.
    if (Item->FOwnerList == this)
        return IndexOfItem(Item);
    Item->FOwnerList = this;
    // The owning level becomes the item's QObject parent.
    Item->setParent(FOwner);
    FItems.append(Item);
    return Count() - 1;
}

FXPopupItem *FXPopupItems::AddNew()
{
    auto *item = new FXPopupItem;
    Add(item);
    return item;
}

void FXPopupItems::Delete(int Index, bool AndFree)
{
    // Item returns null for an out-of-range index, which makes Delete do nothing.
    FXPopupItem *item = Item(Index);
    if (!item)
        return;
    // The item is unlinked before it is deleted, so its destructor finds FOwnerList null and does
    // not search the list again.
    FItems.removeAt(Index);
    item->FOwnerList = nullptr;
    if (AndFree)
        delete item;
    else
        item->setParent(nullptr);
}

void FXPopupItems::Clear(bool AndFree)
{
    if (!AndFree)
        return;
    // Works on a copy and empties the list first; each owner link is reset before the delete, so
    // no destructor touches FItems while the loop runs.
    const QList<FXPopupItem *> items = FItems;
    FItems.clear();
    for (FXPopupItem *item : items) {
        item->FOwnerList = nullptr;
        delete item;
    }
}

// --- FXPopupContainer ---------------------------------------------------------------------------

FXPopupContainer::FXPopupContainer(QObject *Owner)
    : QObject(Owner), FImage(new FXIconSelect(this)), FItems(nullptr)
{
    FImage->SetIconType(FXIconType::None);
}

FXPopupContainer::~FXPopupContainer() = default;

// --- FXPopupComponent ---------------------------------------------------------------------------

FXPopupComponent::FXPopupComponent(QObject *Owner)
    : FXPopupContainer(Owner),
      FCustomColors(new FXColorSets(this, true)),
      FDrawColors(new FXColorSet(this))
{
    // Only a level creates an item list; the FXPopupContainer constructor leaves FItems null.
    FItems = std::make_unique<FXPopupItems>(this);
}

FXPopupComponent::~FXPopupComponent()
{
    // The animation is destroyed first, so none of its callbacks outlives the window. Then the
    // items, with their own windows, are freed, and finally this level's window.
    FAnimation.reset();
    FItems->Clear(true);
    // Deleting through data() is harmless when the QPointer is already null.
    delete FWindow.data();
}

FXAnimateSelection FXPopupComponent::AnimationType() const
{
    // An item that belongs to a level uses that level's type, recursively, so only the root's
    // setting counts; a detached item uses its own.
    if (auto *item = qobject_cast<const FXPopupItem *>(this))
        if (FXPopupComponent *owner = item->OwnerLevel())
            return owner->AnimationType();
    return FAnimationType;
}

FXPopupMenu *FXPopupComponent::ParentMenu() const
{
    // Climbs through owner levels while the current object is an item. An item without an owner
    // level yields null, as does a root that is not an FXPopupMenu.
    const FXPopupComponent *c = this;
    while (auto *item = qobject_cast<const FXPopupItem *>(c)) {
        c = item->OwnerLevel();
        if (!c)
            return nullptr;
    }
    return qobject_cast<FXPopupMenu *>(const_cast<FXPopupComponent *>(c));
}

QWidget *FXPopupComponent::MenuWindow() const
{
    return FWindow.data();
}

FXBlurMaterial *FXPopupComponent::Backdrop() const
{
    return FWindow ? FWindow->Backdrop() : nullptr;
}

const FXColorSet *FXPopupComponent::DrawColors() const
{
    FXPopupMenu *root = ParentMenu();
    // Submenus share the root's colour set; the root itself, or a level without a root menu, uses
    // its own.
    return root && root != this ? root->DrawColors() : FDrawColors;
}

bool FXPopupComponent::IsOpen() const
{
    return FWindow && FWindow->isVisible();
}

QRect FXPopupComponent::MenuRect() const
{
    if (!FWindow)
        return {};
    // The body's top-left is mapped to the screen and combined with the body's size; e.g. a window
    // at (100,200) with margin 20 gives a body starting at (120,220).
    return QRect(FWindow->mapToGlobal(FWindow->BodyRect().topLeft()), FWindow->BodyRect().size());
}

QRect FXPopupComponent::ItemScreenRect(int Index) const
{
    const FXPopupItem *item = FItems->Item(Index);
    // Hidden or never-measured items have an empty hit rect and give an empty result.
    if (!item || !FWindow || item->HitRect().isEmpty())
        return {};
    // Hit rects are in body coordinates, so they are offset by the body's screen position.
    return item->HitRect().translated(MenuRect().topLeft());
}

bool FXPopupComponent::HasCheckColumn() const
{
    for (int i = 0; i < FItems->Count(); ++i) {
        const FXPopupItem *it = FItems->Item(i);
        // The column is reserved only for visible items without sub-items that can show a check or
        // a bullet.
        if (it->Visible && !HasSubItems(it) && (it->AutoCheck || it->RadioItem || it->Checked))
            return true;
    }
    return false;
}

bool FXPopupComponent::HasIconColumn() const
{
    // Any visible item with an enabled image reserves the icon column for every row.
    for (int i = 0; i < FItems->Count(); ++i)
        if (FItems->Item(i)->Visible && FItems->Item(i)->Image()->Enabled())
            return true;
    return false;
}

// Must follow PaintRows step for step (5 px top, 1 px separators, 35 px rows, the same x offsets),
// because these hit rects decide hover and clicks on what was painted.
void FXPopupComponent::Measure()
{
    const QFont font = MenuFont();
    const QFontMetrics fm(font), fmBold(MenuFont(true));
    const int fontSize = font.pixelSize();
    // The shortcut font uses 2.5/3 and the chevron font 2.8/3 of the menu pixel size; e.g. a 12 px
    // menu font gives 10 and 11.2 (rounded). PaintRows uses the same formulas.
    const QFontMetrics fmShortcut(FontFromHeight(ThemeManager->FormFont, -VFX::Round(fontSize * 2.5 / 3)));
    const QFontMetrics fmChevron(IconFontOfSize(VFX::Round(fontSize * 2.8 / 3)));
    const bool checkColumn = HasCheckColumn();
    const bool iconColumn = HasIconColumn();
    int y = 5;
    int widest = MinimumWidth;
    QList<std::pair<FXPopupItem *, int>> rows;
    for (int i = 0; i < FItems->Count(); ++i) {
        FXPopupItem *it = FItems->Item(i);
        // Every hit rect is reset, so hidden items and separators keep an empty one.
        it->FHitRect = QRect();
        if (!it->Visible)
            continue;
        if (it->IsSeparator()) {
            y += 1;
            continue;
        }
        // Row width is 10, plus 35 per reserved column, plus text and 20, plus shortcut or chevron
        // and 20. E.g. a check column, 80 px of text and a 40 px shortcut give 205; that is below
        // 215, so the level stays 215 wide.
        int x = 10;
        if (checkColumn)
            x += 35;
        if (it->Image()->Enabled() || iconColumn)
            x += 35;
        x += (it->IsDefault ? fmBold : fm).horizontalAdvance(it->Text()) + 20;
        if (!HasSubItems(it) && !it->Shortcut.isEmpty())
            x += fmShortcut.horizontalAdvance(it->Shortcut) + 20;
        if (HasSubItems(it))
            x += fmChevron.horizontalAdvance(MapIconText(IconGlyph(0xE76C))) + 20;
        widest = std::max(widest, x);
        rows.append({it, y});
        y += RowHeight;
    }
    // The bottom gets 5 px to match the top; e.g. three rows and one separator give 5 + 3*35 + 1 +
    // 5 = 116.
    FNormalWidth = widest;
    FNormalHeight = y + 5;
    // Hit rects are set after the loop because their width depends on the widest row; each starts
    // at x 10 and is FNormalWidth - 10 wide.
    for (const auto &[it, top] : rows)
        it->FHitRect = QRect(10, top, FNormalWidth - 10, RowHeight);
}

void FXPopupComponent::PaintRows(QPainter &Canvas)
{
    // Measuring again before each paint keeps the layout in step with item changes since opening.
    // Width and height come from the current body, which can differ from the measured size during
    // the opening animation.
    Measure();
    const FXColorSet *colors = DrawColors();
    const bool dark = ThemeManager->DarkTheme();
    const QColor fg = ToQColor(colors->ForeGround());
    const int w = FWindow ? FWindow->BodyRect().width() : FNormalWidth;
    const int h = FWindow ? FWindow->BodyRect().height() : FNormalHeight;
    const QFont font = MenuFont();
    const int fontSize = font.pixelSize();
    const QFont fontShortcut = FontFromHeight(ThemeManager->FormFont, -VFX::Round(fontSize * 2.5 / 3));
    const QFont fontChevron = IconFontOfSize(VFX::Round(fontSize * 2.8 / 3));
    const bool checkColumn = HasCheckColumn();
    const bool iconColumn = HasIconColumn();

    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing);
    Canvas.setRenderHint(QPainter::TextAntialiasing);
    // Pressing flips the fill strength between alpha 40 and 20. Dark theme is strong unless
    // pressed, light theme only while pressed.
    const int hoverAlpha = (dark && !FItemPressed) || (!dark && FItemPressed) ? 40 : 20;
    int y = 5;
    for (int i = 0; i < FItems->Count(); ++i) {
        FXPopupItem *it = FItems->Item(i);
        if (!it->Visible)
            continue;
        if (it->IsSeparator()) {
            QColor line = fg;
            line.setAlpha(100);
            Canvas.fillRect(QRect(10, y, w - 20, 1), line);
            y += 1;
            continue;
        }
        const QColor text = it->Enabled ? fg : ToQColor(DisabledColor);
        int x = 10;
        // The hover pill is 31 px high, inset 2 px within the 35 px row.
        if (i == FHoverIndex) {
            QColor fill = fg;
            fill.setAlpha(hoverAlpha);
            FillRoundRect(Canvas, QRectF(10, y + 2, w - 20, 31), 15, fill);
        }
        if (checkColumn) {
            // Items with sub-items never show a check, even when Checked.
            if (it->Checked && !HasSubItems(it)) {
                // Radio bullet drawn smaller than the check mark: the glyph fills its box.
                const QString glyph = MapIconText(IconGlyph(it->RadioItem ? 0xE915 : 0xE73E));
                Canvas.setFont(IconFontOfSize(it->RadioItem ? 10 : 18));
                Canvas.setPen(text);
                Canvas.drawText(QRect(x, y, 20, RowHeight), Qt::AlignCenter, glyph);
            }
            x += 35;
        }
        // The 20x21 icon box sits 7 px below the row's top, which centres it in the 35 px row.
        if (it->Image()->Enabled()) {
            Canvas.setPen(text);
            it->Image()->DrawIcon(Canvas, QRect(x, y + 7, 20, 21));
        }
        if (it->Image()->Enabled() || iconColumn)
            x += 35;
        const QFont rowFont = it->IsDefault ? MenuFont(true) : font;
        Canvas.setFont(rowFont);
        Canvas.setPen(text);
        // The text box is the text's width plus one pixel, and NoClip lets any overhang be drawn.
        const int tw = QFontMetrics(rowFont).horizontalAdvance(it->Text());
        DrawTextInRect(Canvas, QRect(x, y, tw + 1, RowHeight), it->Text(),
                       FXTextFlag::VerticalCenter | FXTextFlag::Left | FXTextFlag::NoClip);
        if (!HasSubItems(it) && !it->Shortcut.isEmpty()) {
            Canvas.setFont(fontShortcut);
            QColor sc = text;
            // Enabled shortcuts are dimmed to alpha 170; disabled ones keep the grey disabled
            // colour at full alpha.
            sc.setAlpha(it->Enabled ? 170 : 255);
            Canvas.setPen(sc);
            const int sw = QFontMetrics(fontShortcut).horizontalAdvance(it->Shortcut);
            // Right-aligned 20 px from the body's right edge, the same place the chevron uses.
            Canvas.drawText(QRect(w - 20 - sw, y, sw, RowHeight), Qt::AlignRight | Qt::AlignVCenter, it->Shortcut);
        }
        if (HasSubItems(it)) {
            Canvas.setFont(fontChevron);
            Canvas.setPen(text);
            const QString chevron = MapIconText(IconGlyph(0xE76C));
            const int cw = QFontMetrics(fontChevron).horizontalAdvance(chevron);
            Canvas.drawText(QRect(w - 20 - cw, y, cw, RowHeight), Qt::AlignRight | Qt::AlignVCenter, chevron);
        }
        y += RowHeight;
    }

    // Rounded corners: what lies outside the body's rounded outline becomes see-through again,
    // and the shadow the window drew there shows from under the body.
    // Where the screen shows see-through pixels black the body stays rectangular.
    const QRectF body(0, 0, w, h);
    // Painting without a window does not depend on a margin; with a window, rounding also needs a
    // margin above 0.
    const bool rounded = EnableRadius && (!FWindow || FWindow->Margin() > 0);
    if (rounded) {
        QPainterPath outside;
        outside.addRect(body);
        QPainterPath inner;
        inner.addRoundedRect(body, BodyRoundness / 2, BodyRoundness / 2);
        outside = outside.subtracted(inner);
        // Clear erases the corners of the row drawing. DestinationOver, clipped to those corners,
        // then puts the shadow only behind what is left there.
        Canvas.setCompositionMode(QPainter::CompositionMode_Clear);
        Canvas.fillPath(outside, Qt::transparent);
        Canvas.setCompositionMode(QPainter::CompositionMode_DestinationOver);
        Canvas.setClipPath(outside);
        // The translate and the offset rect cancel each other out, so the shadow is laid around
        // the body at the canvas origin.
        Canvas.translate(-ShadowMargin, -ShadowMargin);
        PaintSoftShadow(Canvas, body.translated(ShadowMargin, ShadowMargin), BodyRoundness, dark);
        Canvas.translate(ShadowMargin, ShadowMargin);
        Canvas.setClipping(false);
        Canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    if (EnableBorder) {
        // The border takes the same corner choice as the clearing above.
        const double r = rounded ? BodyRoundness : 0;
        StrokeRoundRect(Canvas, body.adjusted(0.5, 0.5, -0.5, -0.5), r, ToQColor(colors->Accent()), 1);
    }
    Canvas.restore();
}

// --- opening ------------------------------------------------------------------------------------

void FXPopupComponent::BuildWindow()
{
    // The backdrop blurs a screen picture unless the root is a FlatMenu. It refreshes manually and
    // copies the root's custom colours.
    FXPopupMenu *root = ParentMenu();
    FWindow = new FXPopupWindow(this);
    FXBlurMaterial *backdrop = FWindow->Backdrop();
    backdrop->SetVersion(root && root->FlatMenu ? FXBlurVersion::None : FXBlurVersion::Screenshot);
    backdrop->SetRefreshMode(FXGlassRefreshMode::Manual);
    if (root)
        backdrop->CustomColors()->Assign(*root->CustomColors());
    // Loads the colours into the new backdrop before its first show.
    UpdateTheme(false);
}

void FXPopupComponent::OpenAt(const QPoint &P)
{
    // Each opening stores the drop point, because placement and the upward growth both refer to
    // it.
    FDropPoint = P;
    if (!FWindow)
        BuildWindow();
    else if (!FWindow->isVisible())
        FWindow->SetMargin(PopupShadowMargin());
    // Hover and press are reset, so an earlier state is not shown on reopening.
    FHoverIndex = -1;
    FItemPressed = false;
    Measure();
    FitAndAnimate();
}

void FXPopupComponent::FitAndAnimate()
{
    const QRect desk = FXBlurPictures::DesktopRect();
    QPoint p = FDropPoint;
    // The point is first clamped to the desktop's top-left.
    p.setX(std::max(p.x(), desk.left()));
    p.setY(std::max(p.y(), desk.top()));
    // E.g. desktop right 1919, width 215, point x 1800: 1800 + 215 = 2015 exceeds 1920, so a root
    // menu moves to x 1585.
    if (p.x() + FNormalWidth > desk.right() + 1) {
        // A submenu flips to the left side of the level it came from; a menu to the left of
        // the point it was opened at.
        if (FParentPopup && FParentPopup->IsOpen())
            p.setX(FParentPopup->MenuRect().left() - FNormalWidth + 10);
        else
            p.setX(FDropPoint.x() - FNormalWidth);
    }
    // When the body would run past the bottom, it ends at the drop point instead of starting
    // there.
    if (p.y() + FNormalHeight > desk.bottom() + 1)
        p.setY(FDropPoint.y() - FNormalHeight);
    FBodyPos = p;
    // Remembered so that SetBodyHeight keeps the bottom edge at the drop point while an upward
    // menu grows.
    FAboveDropPoint = p.y() < FDropPoint.y();
    // The backdrop's picture of what lies under the level, taken before the window shows (it
    // must not see itself). Only that part of the screen is captured; a picture less than a
    // second old that covers it is used again.
    if (FXBlurMaterial *b = Backdrop())
        FXBlurPictures::Synchronise(b->Version(), QRect(FBodyPos, QSize(FNormalWidth, FNormalHeight)));

    // A running animation is stopped before a new one replaces it.
    if (FAnimation)
        FAnimation->Terminate();
    FAnimation.reset();
    const FXAnimateSelection kind = AnimationType();
    // Opacity starts invisible, the growing kinds start at one eighth of the height, and the
    // others start at full size.
    FWindow->setWindowOpacity(kind == FXAnimateSelection::Opacity ? 0.0 : 1.0);
    if (kind == FXAnimateSelection::Linear || kind == FXAnimateSelection::Square)
        SetBodyHeight(FNormalHeight / 8);
    else
        SetBodyHeight(FNormalHeight);
    // Shown as a popup (it takes the keyboard and the mouse) without activating it: the window
    // it was opened from stays the active one.
    FWindow->show();
    FWindow->setFocus(Qt::PopupFocusReason);

    if (kind == FXAnimateSelection::Instant)
        return;
    // The callbacks hold the window by QPointer, so a step after the window is deleted does
    // nothing.
    QPointer<FXPopupWindow> window = FWindow;
    if (kind == FXAnimateSelection::Opacity) {
        FAnimation = std::make_unique<TIntAni>(0, 255, akIn, afkQuadratic);
        FAnimation->OnSync = [window](int v) {
            if (window)
                window->setWindowOpacity(v / 255.0);
        };
        FAnimation->OnDone = [window] {
            if (window)
                window->setWindowOpacity(1.0);
        };
    } else {
        // Growth starts at the same one-eighth height that was set before the show.
        const int from = FNormalHeight / 8;
        FAnimation = std::make_unique<TIntAni>(from, FNormalHeight - from, akIn, afkQuadratic);
        FAnimation->Duration = 10;
        FAnimation->Step = 10;
        FAnimation->OnSync = [this, window](int v) {
            if (window)
                SetBodyHeight(v);
        };
        FAnimation->OnDone = [this, window] {
            if (window)
                SetBodyHeight(FNormalHeight);
        };
    }
    FAnimation->Start();
}

void FXPopupComponent::SetBodyHeight(int H)
{
    // Sizes and moves the window for body height H, adding the margin on every side.
    if (!FWindow)
        return;
    int w = FNormalWidth;
    // Square also scales the width from 50 px up to the full width; e.g. width 215, height 116 and
    // H 58 give 50 + Trunc(0.5 * 165) = 132.
    if (AnimationType() == FXAnimateSelection::Square && FNormalHeight > 0)
        w = VFX::Trunc(double(H) / FNormalHeight * (FNormalWidth - 50)) + 50;
    QPoint p = FBodyPos;
    const FXAnimateSelection kind = AnimationType();
    // When the menu opens upward, the top moves so the bottom stays at the drop point.
    if (FAboveDropPoint && (kind == FXAnimateSelection::Linear || kind == FXAnimateSelection::Square))
        p.setY(FDropPoint.y() - H);
    const int m = FWindow->Margin();
    FWindow->setGeometry(p.x() - m, p.y() - m, w + 2 * m, H + 2 * m);
}

// --- closing ------------------------------------------------------------------------------------

void FXPopupComponent::CloseMenu(bool FreeMem)
{
    // Child levels close before this window hides; the hide then runs WindowHidden.
    if (FWindow && FWindow->isVisible()) {
        CloseWindowsForward(false);
        FWindow->hide();
    }
    if (FreeMem && FWindow) {
        // deleteLater defers freeing to the event loop, so a call made from the window's own event
        // handling does not free the window mid-event.
        FWindow->deleteLater();
        FWindow = nullptr;
    }
}

void FXPopupComponent::CloseWindowsBackwards()
{
    // Each parent is captured in a QPointer before the level closes, and the walk ends at the root
    // or at a level that no longer exists.
    QPointer<FXPopupComponent> level = this;
    while (level) {
        QPointer<FXPopupComponent> parent = level->FParentPopup;
        level->CloseMenu(false);
        level = parent;
    }
}

void FXPopupComponent::CloseWindowsForward(bool CloseSelf)
{
    // Recurses depth first, so the deepest level closes first.
    if (FOpenChild)
        FOpenChild->CloseWindowsForward(true);
    FOpenChild = nullptr;
    if (CloseSelf)
        CloseMenu(false);
}

void FXPopupComponent::WindowHidden()
{
    // Cleans up the chain even for hides that did not come through CloseMenu.
    if (FAnimation)
        FAnimation->Terminate();
    if (FOpenChild)
        FOpenChild->CloseWindowsForward(true);
    FOpenChild = nullptr;
    FHoverIndex = -1;
    FItemPressed = false;
    // The parent is unlinked only if it still points here, so a newer child is not dropped.
    if (FParentPopup && FParentPopup->FOpenChild == this)
        FParentPopup->FOpenChild = nullptr;
}

// --- colours ------------------------------------------------------------------------------------

void FXPopupComponent::UpdateTheme(bool UpdateChildren)
{
    FXPopupMenu *root = ParentMenu();
    // Only the root, or a level without a root menu, computes colours; submenus read the root's
    // through DrawColors.
    if (!root || root == this) {
        if (FCustomColors->Enabled()) {
            FDrawColors->LoadFrom(*FCustomColors, ThemeManager->DarkTheme());
            if (Backdrop())
                Backdrop()->CustomColors()->Assign(*FCustomColors);
        } else {
            const FXCompleteColorSet *theme = ThemeManager->SystemColor();
            FDrawColors->SetBackGround(theme->BackGroundInterior());
            FDrawColors->SetForeGround(theme->ForeGround());
            FDrawColors->SetAccent(ThemeManager->AccentColor());
        }
    }
    // The backdrop and window refresh in either case, so a submenu repaints with the root's
    // colours.
    if (FXBlurMaterial *b = Backdrop()) {
        b->UpdateTheme(false);
        if (FWindow)
            FWindow->update();
    }
    // Only open levels pass the update to their items; a submenu gets its theme again in
    // OpenSubmenuOf.
    if (UpdateChildren && IsOpen())
        for (int i = 0; i < FItems->Count(); ++i)
            FItems->Item(i)->UpdateTheme(true);
}

// --- mouse and keys -----------------------------------------------------------------------------

bool FXPopupComponent::Selectable(int Index) const
{
    const FXPopupItem *it = FItems->Item(Index);
    // An out-of-range index yields a null item and therefore false.
    return it && it->Visible && it->Enabled && !it->IsSeparator();
}

int FXPopupComponent::ItemAt(const QPoint &Body) const
{
    // Body is relative to the body's top-left. The first match wins, and hidden, disabled and
    // separator rows never match.
    for (int i = 0; i < FItems->Count(); ++i)
        if (Selectable(i) && FItems->Item(i)->HitRect().contains(Body))
            return i;
    return -1;
}

void FXPopupComponent::SetHover(int Index)
{
    // Does nothing when the hover is unchanged, so repeated moves over one row do not reopen a
    // submenu or redraw.
    if (Index == FHoverIndex)
        return;
    FHoverIndex = Index;
    QPointer<FXPopupComponent> guard = this;
    if (Index >= 0) {
        FXPopupItem *item = FItems->Item(Index);
        // Hovering a row focuses this level, so the arrow keys act on it.
        if (FWindow)
            FWindow->setFocus(Qt::MouseFocusReason);
        // Moving onto another row closes a submenu opened from a different row.
        if (FOpenChild && FOpenChild != item)
            CloseWindowsForward(false);
        // OnHover may delete this level, so the guard is checked before any further use.
        if (item->OnHover)
            item->OnHover(item);
        if (!guard)
            return;
        // Hovering a row with sub-items opens its submenu at once.
        if (HasSubItems(item) && !item->IsOpen())
            OpenSubmenuOf(Index);
    }
    if (guard && Backdrop())
        Backdrop()->Redraw();
}

// The level of the open chain whose body holds a screen point, searching from this (the deepest
// open level) back to the root.
static FXPopupComponent *LevelAt(FXPopupComponent *Deepest, const QPoint &Global)
{
    // The deepest level is tried first, so where bodies overlap the newer level wins.
    for (FXPopupComponent *l = Deepest; l; l = l->ParentPopup())
        if (l->IsOpen() && l->MenuRect().contains(Global))
            return l;
    return nullptr;
}

void FXPopupComponent::MouseMove(const QPoint &Global)
{
    FXPopupComponent *level = LevelAt(this, Global);
    if (!level) {
        // Outside every level the hover is cleared unless a submenu is open, which keeps its row
        // marked.
        if (!FOpenChild)
            SetHover(-1);
        return;
    }
    level->SetHover(level->ItemAt(Global - level->MenuRect().topLeft()));
}

void FXPopupComponent::MousePress(const QPoint &Global)
{
    FXPopupComponent *level = LevelAt(this, Global);
    if (!level) {
        // A press outside every open level closes the whole menu.
        if (FXPopupMenu *root = ParentMenu())
            root->CloseWindowsForward(true);
        else
            CloseWindowsBackwards();
        return;
    }
    // The press also hovers the row under it, which can open a submenu.
    level->SetHover(level->ItemAt(Global - level->MenuRect().topLeft()));
    // Activating a level that has an open submenu closes the levels beyond it.
    if (level->FOpenChild && level->FOpenChild->MenuIndex() != level->FHoverIndex)
        level->CloseWindowsForward(false);
    // A press only changes the fill strength; the click itself happens on release.
    level->FItemPressed = true;
    if (level->Backdrop())
        level->Backdrop()->Redraw();
}

void FXPopupComponent::MouseRelease(const QPoint &Global)
{
    FXPopupComponent *level = LevelAt(this, Global);
    // Releases outside every level are ignored.
    if (!level)
        return;
    level->FItemPressed = false;
    if (level->Backdrop())
        level->Backdrop()->Redraw();
    const int i = level->FHoverIndex;
    if (i < 0 || !level->Selectable(i))
        return;
    // Handlers run by ClickItem can close or free levels. The guard and the FOpenChild check keep
    // a submenu from opening on a level that is gone or already has one open.
    QPointer<FXPopupComponent> guard = level;
    FXPopupItem *item = level->FItems->Item(i);
    level->ClickItem(i);
    if (guard && HasSubItems(item) && !level->FOpenChild)
        level->OpenSubmenuOf(i);
}

bool FXPopupComponent::KeyPress(int Key)
{
    // Returns true for every key listed here, even when it changes nothing.
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: {
        const int i = FHoverIndex;
        if (i < 0 || !Selectable(i))
            return true;
        QPointer<FXPopupComponent> guard = this;
        FXPopupItem *item = FItems->Item(i);
        ClickItem(i);
        if (guard && HasSubItems(item) && !FOpenChild)
            OpenSubmenuOf(i);
        return true;
    }
    case Qt::Key_Escape:
        // Escape closes this level and those beyond it; its parents stay open.
        CloseMenu(false);
        return true;
    case Qt::Key_Left:
        // Left closes a submenu, never the root.
        if (FParentPopup)
            CloseMenu(false);
        return true;
    case Qt::Key_Up:
        MoveHover(-1);
        return true;
    case Qt::Key_Down:
        MoveHover(1);
        return true;
    case Qt::Key_Right:
        // OpenSubmenuOf ignores rows without sub-items.
        if (FHoverIndex >= 0)
            OpenSubmenuOf(FHoverIndex);
        return true;
    default:
        return false;
    }
}

void FXPopupComponent::MoveHover(int Direction)
{
    int i = FHoverIndex;
    if (i < 0) {
        // Nothing hovered yet: Down starts at the first selectable item, Up at the last.
        i = Direction > 0 ? -1 : FItems->Count();
    }
    // The search stops at the ends without wrapping; e.g. from hover -1, Down starts at index 0.
    // If nothing selectable lies ahead, the hover stays as it was.
    for (int j = i + Direction; j >= 0 && j < FItems->Count(); j += Direction)
        if (Selectable(j)) {
            FHoverIndex = j;
            break;
        }
    // A submenu of another row closes once the hover leaves its row.
    if (FOpenChild && FOpenChild->MenuIndex() != FHoverIndex)
        CloseWindowsForward(false);
    if (Backdrop())
        Backdrop()->Redraw();
}

void FXPopupComponent::ClickItem(int Index)
{
    FXPopupItem *item = FItems->Item(Index);
    // Rows with sub-items are never clicked; they only open submenus.
    if (!item || HasSubItems(item))
        return;
    FXPopupMenu *root = ParentMenu();
    QPointer<FXPopupItem> itemGuard = item;
    if (item->AutoCheck) {
        // A checked radio item stays checked; any other auto-check item toggles.
        if (!(item->RadioItem && item->Checked))
            item->Checked = !item->Checked;
        if (item->RadioItem && item->Checked) {
            // Its radio group: the radio items directly around it, up to the first other item.
            for (int j = Index - 1; j >= 0 && FItems->Item(j)->RadioItem; --j)
                FItems->Item(j)->Checked = false;
            // E.g. radio items at 2, 3 and 4 with a plain item at 5: clicking 3 clears 2 and 4,
            // and the forward loop stops at 5.
            for (int j = Index + 1; j < FItems->Count() && FItems->Item(j)->RadioItem; ++j)
                FItems->Item(j)->Checked = false;
        }
        if (item->OnCheck)
            item->OnCheck(item);
        // If OnCheck freed the item, nothing more is done.
        if (!itemGuard)
            return;
    }
    // Without a root menu a click always closes. With one, the root's flag for this kind of item
    // decides.
    bool close = true;
    if (root) {
        if (item->OnClick)
            close = root->CloseOnExecute;
        else if (item->AutoCheck)
            close = root->CloseOnCheck;
        else
            close = root->CloseOnNoExecuteClick;
    }
    QPointer<FXPopupComponent> self = this;
    // Closing happens before the handlers run, so they see the menu already hidden.
    if (close)
        CloseWindowsBackwards();
    else if (Backdrop())
        Backdrop()->Redraw();
    QPointer<FXPopupMenu> rootGuard = root;
    if (root && root->OnItemClick)
        root->OnItemClick(root, item, Index);
    // The item's own handler runs last, and only if the item still exists.
    if (itemGuard && item->OnClick)
        item->OnClick(item);
}

void FXPopupComponent::OpenSubmenuOf(int Index)
{
    FXPopupItem *item = FItems->Item(Index);
    // Opens only for a selectable row with sub-items on an open level.
    if (!item || !HasSubItems(item) || !Selectable(Index) || !IsOpen())
        return;
    if (FOpenChild && FOpenChild != item)
        CloseWindowsForward(false);
    if (item->IsOpen())
        return;
    // The submenu takes this level's corner and border settings and links back before its theme is
    // loaded and it opens.
    item->EnableRadius = EnableRadius;
    item->EnableBorder = EnableBorder;
    item->FParentPopup = this;
    item->UpdateTheme(false);
    FOpenChild = item;
    const QRect body = MenuRect();
    // The submenu's body starts 10 px inside this body's right edge, level with the row's top;
    // FitAndAnimate may flip it to the left.
    item->OpenAt(QPoint(body.left() + body.width() - 10, ItemScreenRect(Index).top()));
}

// --- FXPopupItem --------------------------------------------------------------------------------

FXPopupItem::~FXPopupItem()
{
    // Removed from its list on destruction, so the list never holds a freed item.
    if (FOwnerList)
        FOwnerList->FItems.removeAll(this);
}

void FXPopupItem::SetIsSeparator(bool Value)
{
    // Only true changes the text; false leaves it as it is.
    if (Value)
        FText = QStringLiteral("-");
}

int FXPopupItem::MenuIndex() const
{
    return FOwnerList ? FOwnerList->IndexOfItem(this) : -1;
}

FXPopupComponent *FXPopupItem::OwnerLevel() const
{
    // The owning level is the owner of the list that holds this item.
    return FOwnerList ? FOwnerList->FOwner : nullptr;
}

// --- FXPopupMenu --------------------------------------------------------------------------------

FXPopupMenu::FXPopupMenu(QObject *Owner) : FXPopupComponent(Owner)
{
    // Sets Linear and loads the menu's colours right away.
    FAnimationType = FXAnimateSelection::Linear;
    UpdateTheme(false);
}

void FXPopupMenu::PopupAtPoint(const QPoint &Point)
{
    bool canPopup = true;
    QPoint p = Point;
    QPointer<FXPopupMenu> guard = this;
    if (OnBeforePopup)
        OnBeforePopup(this, canPopup, p);
    if (!guard || !canPopup)
        return;
    // An open menu and its submenus close before the menu reopens at the new point.
    if (IsOpen())
        CloseWindowsForward(true);
    OpenAt(p);
    if (guard && OnPopup)
        OnPopup(this);
}

void FXPopupMenu::PopupAtCursor()
{
    // QCursor::pos gives screen coordinates, as PopupAtPoint expects.
    PopupAtPoint(QCursor::pos());
}
