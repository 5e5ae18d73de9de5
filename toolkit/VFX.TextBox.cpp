/*
 * Provides three text labels. FXCustomTextBox draws its text with alignment flags into a rectangle
 * and can resize itself to fit the text after text, wrap, font, scale or size changes.
 * FXValueTextBox builds its text by filling %s slots in a format with a name and a value.
 * FXAnimatedTextBox cycles its text through a list of items on a timer, optionally with a prefix,
 * and shows "No items" when the list is empty or the index is out of range.
 */
#include "VFX.TextBox.h"

#include "VFX.Colors.h"
#include "VFX.ThemeManager.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTimer>

// --- FXCustomTextBox --------------------------------------------------------------------------

FXCustomTextBox::FXCustomTextBox(QWidget *Parent)
    : FXWindowsControl(Parent),
      FCustomColors(new FXColorSets(this, false)),
      FDrawColors(new FXCompleteColorSet(this))
{
    SetAutoFocusLine(true);
    SetTabStop(false);
    resize(180, 30);
    UpdateColors();
    UpdateRects();
}

void FXCustomTextBox::SetText(const QString &Value)
{
    if (Value == FText)
        return;
    FText = Value;
    // Fits the size before the repaint so the new text is drawn in the new bounds.
    UpdateAutoSize();
    Redraw();
}

void FXCustomTextBox::SetLayoutVertical(FXLayout Value)
{
    if (Value == FLayoutVertical)
        return;
    FLayoutVertical = Value;
    Redraw();
}

void FXCustomTextBox::SetLayoutHorizontal(FXLayout Value)
{
    if (Value == FLayoutHorizontal)
        return;
    FLayoutHorizontal = Value;
    Redraw();
}

void FXCustomTextBox::SetInnerMargin(int Value)
{
    if (Value == FInnerMargin)
        return;
    FInnerMargin = Value;
    Redraw();
}

void FXCustomTextBox::SetAutoSize(bool Value)
{
    if (Value == FAutoSize)
        return;
    FAutoSize = Value;
    UpdateAutoSize();
    Redraw();
}

void FXCustomTextBox::SetWordWrap(bool Value)
{
    if (Value == FWordWrap)
        return;
    FWordWrap = Value;
    UpdateAutoSize();
    Redraw();
}

void FXCustomTextBox::SetShowAccelChar(bool Value)
{
    if (Value == FShowAccelChar)
        return;
    FShowAccelChar = Value;
    Redraw();
}

void FXCustomTextBox::SetElipsis(bool Value)
{
    if (Value == FElipsis)
        return;
    FElipsis = Value;
    Redraw();
}

void FXCustomTextBox::SetUseAccentAsForeground(bool Value)
{
    if (Value == FUseAccentAsForeground)
        return;
    FUseAccentAsForeground = Value;
    // The text colour is chosen in PaintBuffer from this flag; colours are reloaded here as well.
    UpdateColors();
    Redraw();
}

FXTextFlags FXCustomTextBox::TextFlags() const
{
    FXTextFlags f;
    if (FWordWrap)
        f |= FXTextFlag::WordWrap | FXTextFlag::NoClip;
    if (FElipsis)
        f |= FXTextFlag::TrimCutoff;
    if (FShowAccelChar)
        f |= FXTextFlag::ShowAccelChar;
    switch (FLayoutHorizontal) {
    case FXLayout::Beginning: f |= FXTextFlag::Left; break;
    case FXLayout::Center: f |= FXTextFlag::Center; break;
    case FXLayout::Ending: f |= FXTextFlag::Right; break;
    }
    switch (FLayoutVertical) {
    case FXLayout::Beginning: f |= FXTextFlag::Top; break;
    case FXLayout::Center: f |= FXTextFlag::VerticalCenter; break;
    case FXLayout::Ending: f |= FXTextFlag::Bottom; break;
    }
    return f;
}

void FXCustomTextBox::UpdateAutoSize()
{
    // FSizing blocks re-entry: the setGeometry below raises a resize event that calls back here. A
    // control with no parent that is not a window is not fitted.
    if (!FAutoSize || FSizing || (!parentWidget() && !isWindow()))
        return;
    UpdateRects(); // the geometry may have changed while hidden, without a resize event yet
    QSize need;
    if (FWordWrap) {
        need = MeasureTextRect(font(), FTextRect, FText, TextFlags(), FInnerMargin).size();
    } else {
        const QFontMetrics fm(font());
        // Without wrapping the need is one line: the text's advance width by the font height.
        need = QSize(fm.horizontalAdvance(FText), fm.height());
    }
    // The box's own margins and the inner margin stay around the text.
    need += QSize(width() - FTextRect.width() + 2 * FInnerMargin, height() - FTextRect.height() + 2 * FInnerMargin);
    switch (Align()) {
    case FXAlign::Top:
    // Top and bottom aligned boxes keep their width and fit only the height; left and right
    // aligned ones keep their height.
    case FXAlign::Bottom: need.setWidth(width()); break;
    case FXAlign::Left:
    case FXAlign::Right: need.setHeight(height()); break;
    // A client-aligned box is never resized.
    case FXAlign::Client: return;
    case FXAlign::None: break;
    }
    if (need == size())
        return;
    FSizing = true;
    setGeometry(x(), y(), need.width(), need.height());
    FSizing = false;
    // The text area is recomputed for the new size.
    UpdateRects();
}

FXColor FXCustomTextBox::Background() const
{
    return FDrawColors->BackGround();
}

void FXCustomTextBox::UpdateColors()
{
    ThemeManager->LoadColorSet(*FDrawColors);
    if (FCustomColors->Enabled())
        FDrawColors->LoadFrom(*FCustomColors, ThemeManager->DarkTheme());
}

void FXCustomTextBox::UpdateRects()
{
    FTextRect = ClientRect();
    FDrawOffset = QPoint(0, 0);
}

void FXCustomTextBox::PaintBuffer(QPainter &Canvas)
{
    PaintBackground(Canvas);
    Canvas.setFont(font());
    Canvas.setPen(ToQColor(FUseAccentAsForeground ? FDrawColors->Accent() : FDrawColors->ForeGround()));
    // The offset is zero unless UpdateRects changes it.
    DrawTextInRect(Canvas, FTextRect.translated(FDrawOffset), FText, TextFlags(), FInnerMargin);
}

void FXCustomTextBox::ScaleChanged(double Factor)
{
    FXWindowsControl::ScaleChanged(Factor);
    // A new scale changes the text's size, so the box is fitted again.
    UpdateAutoSize();
}

bool FXCustomTextBox::event(QEvent *e)
{
    // The type is read before the base call handles the event.
    const bool polish = e->type() == QEvent::Polish;
    const bool r = FXWindowsControl::event(e);
    if (polish)
        UpdateAutoSize(); // the window exists now
    return r;
}

void FXCustomTextBox::resizeEvent(QResizeEvent *e)
{
    FXWindowsControl::resizeEvent(e);
    UpdateAutoSize();
}

void FXCustomTextBox::changeEvent(QEvent *e)
{
    FXWindowsControl::changeEvent(e);
    // Unparented boxes are fitted when they are polished instead.
    if (e->type() == QEvent::FontChange && parentWidget())
        UpdateAutoSize();
}

// --- FXValueTextBox ---------------------------------------------------------------------------

namespace {

// Delphi-style format with string arguments: "%s"/"%S" takes the next argument, "%%" is "%".
QString FormatStrings(const QString &Format, const QStringList &Args)
{
    QString out;
    int next = 0;
    for (int i = 0; i < Format.size(); ++i) {
        const QChar c = Format[i];
        // A % at the very end has no code after it and is copied as is.
        if (c == QLatin1Char('%') && i + 1 < Format.size()) {
            const QChar k = Format[i + 1];
            if (k == QLatin1Char('%')) {
                out += c;
                ++i;
                continue;
            }
            if (k == QLatin1Char('s') || k == QLatin1Char('S')) {
                // A %s without a matching argument produces nothing but still uses up its slot;
                // "%s: %s" with Size and 12 gives "Size: 12".
                if (next < Args.size())
                    out += Args[next];
                ++next;
                ++i;
                continue;
            }
        }
        // Anything else, %d included, is copied verbatim.
        out += c;
    }
    return out;
}

} // namespace

FXValueTextBox::FXValueTextBox(QWidget *Parent) : FXCustomTextBox(Parent)
{
    Rebuild();
}

void FXValueTextBox::SetValueFormat(const QString &Value)
{
    if (Value == FValueFormat)
        return;
    FValueFormat = Value;
    Rebuild();
}

void FXValueTextBox::SetValueName(const QString &Value)
{
    if (Value == FValueName)
        return;
    FValueName = Value;
    Rebuild();
}

void FXValueTextBox::SetValue(const QString &Value)
{
    if (Value == FValue)
        return;
    FValue = Value;
    Rebuild();
}

void FXValueTextBox::SetFlipOrder(bool Value)
{
    if (Value == FFlipOrder)
        return;
    FFlipOrder = Value;
    Rebuild();
}

void FXValueTextBox::Rebuild()
{
    // FlipOrder puts the value in the first %s slot and the name in the second.
    const QStringList args = FFlipOrder ? QStringList{FValue, FValueName} : QStringList{FValueName, FValue};
    SetText(FormatStrings(FValueFormat, args));
}

// --- FXAnimatedTextBox ------------------------------------------------------------------------

FXAnimatedTextBox::FXAnimatedTextBox(QWidget *Parent) : FXCustomTextBox(Parent), FTimer(new QTimer(this))
{
    SetText(QStringLiteral("No items"));
    FTimer->setInterval(FDelay);
    connect(FTimer, &QTimer::timeout, this, &FXAnimatedTextBox::Tick);
    FTimer->start();
}

FXAnimatedTextBox::~FXAnimatedTextBox()
{
    // The timer is stopped before it is destroyed.
    FTimer->stop();
}

void FXAnimatedTextBox::ShowItem(int Index)
{
    // Any index outside the list, and an empty list, shows "No items".
    if (FItems.isEmpty() || Index < 0 || Index >= FItems.size())
        SetText(QStringLiteral("No items"));
    else if (FAdderMode)
        SetText(FAdderText + FItems[Index]);
    else
        SetText(FItems[Index]);
}

void FXAnimatedTextBox::Tick()
{
    // Hidden boxes do not advance.
    if (!isVisible())
        return;
    // Shows the current item and then advances, wrapping to 0 at the end; with an empty list the
    // index stays 0.
    ShowItem(FPosition);
    ++FPosition;
    if (FPosition >= FItems.size())
        FPosition = 0;
}

void FXAnimatedTextBox::ItemsChanged()
{
    // The current index is kept unless it fell past the end, for example after deleting the last
    // item while it was showing.
    if (FItems.isEmpty() || FPosition >= FItems.size())
        FPosition = 0;
    ShowItem(FPosition);
}

void FXAnimatedTextBox::SetItems(const QStringList &Value)
{
    FItems = Value;
    FPosition = 0;
    ShowItem(0);
}

void FXAnimatedTextBox::AddItem(const QString &Item)
{
    FItems << Item;
    ItemsChanged();
}

void FXAnimatedTextBox::DeleteItem(int Index)
{
    if (Index < 0 || Index >= FItems.size())
        return;
    FItems.removeAt(Index);
    ItemsChanged();
}

void FXAnimatedTextBox::ClearItems()
{
    FItems.clear();
    ItemsChanged();
}

void FXAnimatedTextBox::SetDelay(int Value)
{
    // Non-positive delays are ignored.
    if (Value == FDelay || Value <= 0)
        return;
    FDelay = Value;
    FTimer->setInterval(Value);
}

void FXAnimatedTextBox::SetAnimating(bool Value)
{
    if (Value == FAnimating)
        return;
    FAnimating = Value;
    if (Value)
        FTimer->start();
    else
        FTimer->stop();
}

void FXAnimatedTextBox::SetAdderMode(bool Value)
{
    // Stored only; the prefix appears at the next ShowItem.
    FAdderMode = Value;
}

void FXAnimatedTextBox::SetAdderText(const QString &Value)
{
    FAdderText = Value;
}
