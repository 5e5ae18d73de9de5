/*
 * A single-line text edit. It keeps the text, a caret FPosition that is always the lower end of
 * the selection, a selection length, and a direction flag that tells which end moves. Horizontal
 * scrolling is the pixel offset FCutPosition, and FDrawPosition is the caret's x derived from it.
 * Edits go through SetTextInternal, which records undo history and fires change callbacks, or
 * through SetTextValue, which resets the history. Key presses try the editing, movement and
 * command handlers in turn. Input-method composition is held apart in FPreedit and drawn at the
 * caret. UpdateRects derives the geometry that painting, hit-testing and scrolling share.
 */
#include "VFX.Edit.h"

#include "VFX.Colors.h"
#include "VFX.ErrorReport.h"
#include "VFX.Graphics.h"
#include "VFX.IconFont.h"
#include "VFX.IconSelect.h"
#include "VFX.PopupMenu.h"
#include "VFX.ThemeManager.h"

#include "Platform.Exceptions.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

bool IsSeparator(QChar c)
{
    // Blanks and underscores separate words for Ctrl jumps, Ctrl+Backspace and double-click
    // selection.
    return c == QLatin1Char(' ') || c == QLatin1Char('_');
}

// Characters that do not belong in a single line of text.
QString WithoutControlCharacters(const QString &S)
{
    // Keeps code points from 0x20 up, except DEL, so tabs and line breaks are dropped as well.
    QString out;
    out.reserve(S.size());
    for (QChar c : S)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F)
            out += c;
    return out;
}

} // namespace

FXCustomEdit::FXCustomEdit(QWidget *Parent)
    : FXWindowsControl(Parent),
      FCustomColors(new FXCompleteColorSets(this)),
      FCustomEditColors(new FXSingleColorStateSets(this)),
      FStateColors(new FXSingleColorStateSet(this)),
      FDrawColors(new FXCompleteColorSet(this))
{
    // The colour sets are QObject children of the edit. The menu is created before UpdateColors
    // because UpdateColors retints it.
    setCursor(Qt::IBeamCursor);
    setAttribute(Qt::WA_InputMethodEnabled);
    SetTabStop(true);
    resize(150, 35);
    CreateDefaultMenu();
    UpdateColors();
    UpdateRects();
}

FXCustomEdit::~FXCustomEdit() = default;

FXEdit::FXEdit(QWidget *Parent) : FXCustomEdit(Parent)
{
    // The plain edit starts with sample text, set through SetText.
    SetText(QStringLiteral("Hello World!"));
}

// --- text ------------------------------------------------------------------------------------

QString FXCustomEdit::DisplayedText() const
{
    if (FPasswordChar.isNull())
        return FText;
    // Each UTF-16 unit becomes one mask character, so positions in FText also index the displayed
    // text.
    return QString(FText.size(), FPasswordChar);
}

int FXCustomEdit::TextWidth(const QString &S) const
{
    return QFontMetrics(font()).horizontalAdvance(S);
}

void FXCustomEdit::ApplyCharCase(QString &S) const
{
    if (FCharCase == FXCharCase::Uppercase)
        S = S.toUpper();
    else if (FCharCase == FXCharCase::Lowercase)
        S = S.toLower();
}

void FXCustomEdit::ClampCaret()
{
    // Keeps 0 ≤ FPosition ≤ length and the selection inside the text. Example: with 5 characters,
    // position 7 and length 3 become 5 and 0.
    FPosition = std::clamp(FPosition, 0, TextLength());
    FSelectionLength = std::clamp(FSelectionLength, 0, TextLength() - FPosition);
}

void FXCustomEdit::SetTextInternal(const QString &Value)
{
    // Saves the previous text; the new one is never pushed.
    if (FCanUndo)
        FHistory << FText;
    FText = Value;
    ApplyCharCase(FText);
    ClampCaret();
    // The callbacks may delete the edit, so nothing touches members once the guard is null.
    QPointer<FXCustomEdit> guard(this);
    if (OnChange)
        OnChange(this);
    if (guard && OnChangeValue)
        OnChangeValue(this);
    if (!guard)
        return;
    UpdateDrawPosition();
    ScrollCaretIntoView();
    UpdateRects();
    Redraw();
}

void FXCustomEdit::SetTextValue(const QString &Value)
{
    // Replaces the text without an undo entry and clears the history. Only OnChangeValue fires,
    // and the scroll position is left as it is.
    FText = Value;
    FHistory.clear();
    ApplyCharCase(FText);
    ClampCaret();
    QPointer<FXCustomEdit> guard(this);
    if (OnChangeValue)
        OnChangeValue(this);
    if (!guard)
        return;
    UpdateRects();
    Redraw();
}

qint64 FXCustomEdit::Value() const
{
    bool ok = false;
    const qint64 v = FText.toLongLong(&ok);
    // Empty or non-integer text reads as 0.
    return ok ? v : 0;
}

void FXCustomEdit::SetValue(qint64 Value)
{
    SetText(QString::number(Value));
}

bool FXCustomEdit::ExtendsBounds() const
{
    return TextWidth(DisplayedText()) > FTextRect.width();
}

// --- caret and selection ---------------------------------------------------------------------

int FXCustomEdit::PreviousBoundary(int I) const
{
    if (I <= 0)
        return 0;
    // Grapheme boundaries keep surrogate pairs and combining marks together. A failed search
    // yields 0.
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, FText);
    f.setPosition(std::min(I, TextLength()));
    const int p = int(f.toPreviousBoundary());
    return p < 0 ? 0 : p;
}

int FXCustomEdit::NextBoundary(int I) const
{
    if (I >= TextLength())
        return TextLength();
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, FText);
    f.setPosition(std::max(I, 0));
    const int p = int(f.toNextBoundary());
    return p < 0 ? TextLength() : p;
}

void FXCustomEdit::SetPosition(int Value)
{
    // Out-of-range positions are ignored. Moving the caret drops the selection.
    if (Value == FPosition || Value < 0 || Value > TextLength())
        return;
    FPosition = Value;
    FSelectionLength = 0;
    UpdateDrawPosition();
    ScrollCaretIntoView();
    Redraw();
}

void FXCustomEdit::SetSelectionLength(int Value)
{
    Value = std::clamp(Value, 0, TextLength() - FPosition);
    if (Value == FSelectionLength)
        return;
    FSelectionLength = Value;
    Redraw();
}

int FXCustomEdit::SelectionStart() const
{
    // Example: position 2, length 3, going left: the start (anchor) is 5 and the end (moving end)
    // is 2.
    return FSelectionGoesLeft ? FPosition + FSelectionLength : FPosition;
}

int FXCustomEdit::SelectionEnd() const
{
    return FSelectionGoesLeft ? FPosition : FPosition + FSelectionLength;
}

void FXCustomEdit::SetSelection(int A, int B)
{
    if (!FEnableSelection)
        return;
    A = std::clamp(A, 0, TextLength());
    B = std::clamp(B, 0, TextLength());
    // B is the moving end: the selection goes left when it lies before the anchor.
    FSelectionGoesLeft = B < A;
    FPosition = std::min(A, B);
    FSelectionLength = std::abs(A - B);
    UpdateDrawPosition();
    Redraw();
}

QString FXCustomEdit::Selection() const
{
    // Taken from the displayed text, so in password mode this would be mask characters; copy and
    // the input method refuse it there.
    return DisplayedText().mid(FPosition, FSelectionLength);
}

void FXCustomEdit::ClearSelection()
{
    if (FSelectionLength == 0)
        return;
    FSelectionLength = 0;
    Redraw();
}

void FXCustomEdit::DeleteSelection()
{
    if (FSelectionLength <= 0)
        return;
    // Removes the selected range; the caret stays at its lower end.
    const QString t = FText.left(FPosition) + FText.mid(FPosition + FSelectionLength);
    FSelectionLength = 0;
    SetTextInternal(t);
}

void FXCustomEdit::SelectAll()
{
    SetSelection(0, TextLength());
}

void FXCustomEdit::Undo()
{
    // The history holds whole earlier texts. Restoring one bypasses SetTextInternal, so no
    // callbacks fire and nothing new is recorded.
    if (!FCanUndo || FHistory.isEmpty())
        return;
    FText = FHistory.takeLast();
    ClampCaret(); // a caret past the restored text stands at its end
    UpdateRects();
    Redraw();
}

void FXCustomEdit::CopyToClipBoard()
{
    // An empty selection leaves the clipboard as it is.
    if (!FPasswordChar.isNull() || !HasSelection())
        return;
    QGuiApplication::clipboard()->setText(Selection());
}

void FXCustomEdit::CutToClipBoard()
{
    if (!FPasswordChar.isNull() || !HasSelection())
        return;
    CopyToClipBoard();
    DeleteSelection();
}

void FXCustomEdit::PasteFromClipBoard()
{
    // Example: "a\r\nb" becomes "a b". The CRLF pair is replaced first so it yields one blank, not
    // two.
    QString c = QGuiApplication::clipboard()->text();
    // One line: line breaks become blanks.
    c.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    c.replace(QLatin1Char('\r'), QLatin1Char(' '));
    c.replace(QLatin1Char('\n'), QLatin1Char(' '));
    c = WithoutControlCharacters(c);
    // In numbers-only mode the whole pasted chunk must parse as an integer. Otherwise the
    // exception leaves the text unchanged; typing instead strips non-digits.
    if (FNumbersOnly) {
        bool ok = false;
        c.toLongLong(&ok);
        if (!ok)
            throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(c));
    }
    // The paste replaces the selection and the caret lands just after it.
    const QString t = FText.left(FPosition) + c + FText.mid(FPosition + FSelectionLength);
    FSelectionLength = 0;
    FPosition += int(c.size());
    SetTextInternal(t);
}

void FXCustomEdit::RunPaste()
{
    // From the keyboard or the menu the refusal reaches the application's error report.
    try {
        PasteFromClipBoard();
    } catch (const std::exception &) {
        ReportCurrentException();
    }
}

// --- geometry ----------------------------------------------------------------------------------

int FXCustomEdit::HitTestPosition(int X) const
{
    // X is in text coordinates, already shifted by FCutPosition. Example: "ab" at 10 px per
    // letter: X = 4 gives 10 − 5 = 5 ≥ 4, so 0; X = 6 fails that, and then 20 − 5 = 15 ≥ 6 gives
    // 1.
    const QString d = DisplayedText();
    const QFontMetrics fm(font());
    if (X >= fm.horizontalAdvance(d))
        return int(d.size());
    // A click on the left half of a character puts the caret before it, else after it.
    int start = 0;
    while (start < d.size()) {
        // The max guarantees progress even if the boundary search returns no step.
        const int end = std::max(NextBoundary(start), start + 1);
        const int right = fm.horizontalAdvance(d.left(end));
        if (right - fm.horizontalAdvance(d.mid(start, end - start)) / 2 >= X)
            return start;
        start = end;
    }
    return int(d.size());
}

int FXCustomEdit::WordBoundary(int From, bool Leftwards) const
{
    // Password text reveals no word structure: jumps go to the ends.
    if (!FPasswordChar.isNull())
        return Leftwards ? 0 : TextLength();
    int i = std::clamp(From, 0, TextLength());
    // Leftwards steps back one, then back to just after a separator. Example: "ab cd" from 5 gives
    // 3. Rightwards moves through the first separator: from 0 it gives 3.
    if (Leftwards) {
        if (i > 0)
            --i;
        while (i > 0 && !IsSeparator(FText[i - 1]))
            --i;
    } else {
        while (i < TextLength()) {
            ++i;
            if (IsSeparator(FText[i - 1]))
                break;
        }
    }
    return i;
}

void FXCustomEdit::UpdateDrawPosition()
{
    // The caret's x relative to the text rectangle's left edge.
    FDrawPosition = TextWidth(DisplayedText().left(FPosition)) - FCutPosition;
}

void FXCustomEdit::ScrollIntoView(int X)
{
    // X is the caret's x within the visible text area. Going past either side scrolls with a
    // margin of two line sizes.
    const int rw = FTextRect.width();
    if (X < 0)
        FCutPosition += X - 2 * FLineSize;
    else if (X > rw)
        FCutPosition += X + 2 * FLineSize - rw;
    const int tw = TextWidth(DisplayedText());
    // Text that fits is placed by FLayoutHorizontal, so scrolling is discarded. Example: text 100
    // wide, area 140, Center: cut is −20, so the text starts 20 px in.
    if (tw <= rw) {
        switch (FLayoutHorizontal) {
        case FXLayout::Beginning: FCutPosition = 0; break;
        case FXLayout::Center: FCutPosition = (tw - rw) / 2; break;
        case FXLayout::Ending: FCutPosition = tw - rw; break;
        }
    } else {
        // Never a gap before the text, nor more than the caret's room after its end.
        FCutPosition = std::clamp(FCutPosition, 0, tw - rw + 2 * FLineSize);
    }
    UpdateDrawPosition();
}

void FXCustomEdit::UpdateRects()
{
    FDrawRect = ClientRect();
    FMainRect = ContentRect();
    FLineRect = FMainRect;
    // The underline strip is FLineSize high at the bottom of the widget.
    FLineRect.setTop(height() - FLineSize);
    FTextRect = FMainRect.adjusted(FTextMarginX, FTextMarginY, -FTextMarginX, -FTextMarginY);
    // Underline mode reserves twice the line size below the text; the other modes reserve one.
    FTextRect.setBottom(FTextRect.bottom() - (FDetail == FXDetailType::Underline ? 2 * FLineSize : FLineSize));
    if (FDetail == FXDetailType::Outline)
        FTextRect.adjust(FLineSize, FLineSize, -FLineSize, -FLineSize);
    UpdateDrawPosition();
    // With a selection present the scroll is left alone, so the selection does not jump.
    if (!HasSelection())
        ScrollCaretIntoView();
}

// --- colours -----------------------------------------------------------------------------------

FXColor FXCustomEdit::Background() const
{
    return FDrawColors->BackGround();
}

FXColor FXCustomEdit::StateColor(FXControlState State) const
{
    return FStateColors->GetColor(State);
}

void FXCustomEdit::UpdateColors()
{
    const bool dark = ThemeManager->DarkTheme();
    ThemeManager->LoadColorSet(*FDrawColors);
    // Read before custom colours overwrite it; the default state colours are derived from it.
    const FXColor themeInterior = FDrawColors->BackGroundInterior();
    if (FCustomColors->Enabled())
        FDrawColors->LoadFrom(*FCustomColors, dark);
    else
        FDrawColors->SetBackGroundInterior(ShiftColorLightness(themeInterior, dark ? 40 : -40));
    if (FCustomEditColors->Enabled()) {
        FStateColors->LoadColors(*FCustomEditColors, dark);
    } else {
        const FXColor none = ShiftColorLightness(themeInterior, 10);
        // Three state colours: the interior shifted by 10, that colour shifted by 10 again, and
        // the theme background.
        FStateColors->LoadColors(none, ShiftColorLightness(none, 10), ThemeManager->SystemColor()->BackGround());
    }
    if (FDefaultMenu)
        FDefaultMenu->UpdateTheme(false);
    UpdateLineColor();
    Redraw();
}

void FXCustomEdit::UpdateLineColor()
{
    // The accent while focused, the interior colour otherwise; it is recomputed on focus changes.
    FLineColor = hasFocus() ? FDrawColors->Accent() : FDrawColors->BackGroundInterior();
}

// --- painting ----------------------------------------------------------------------------------

void FXCustomEdit::PaintBuffer(QPainter &Canvas)
{
    PaintBackground(Canvas);
    // A focused edit is filled with the Press colour whatever the hover state.
    const FXColor fill = hasFocus() ? FStateColors->Press() : FStateColors->GetColor(InteractionState());
    FillRoundRect(Canvas, FDrawRect, FRoundness, ToQColor(fill));

    if (FDetail == FXDetailType::Outline) {
        const int pw = FLineSize;
        // Inset by half the pen so the outline stays inside the rectangle. The radius shrinks by
        // the pen width, but not below 1.
        StrokeRoundRect(Canvas, QRectF(FDrawRect).adjusted(pw / 2.0, pw / 2.0, -pw / 2.0, -pw / 2.0),
                        std::max(1, FRoundness - pw), ToQColor(ShiftColorLightness(FLineColor, 15)), pw);
    } else {
        StrokeRoundRect(Canvas, FDrawRect, FRoundness, ToQColor(ShiftColorLightness(FDrawColors->BackGround(), 15)), 1);
    }
    if (FDetail == FXDetailType::Underline) {
        // The line follows the rounded corners of the body.
        Canvas.save();
        QPainterPath body;
        // The clip radius is capped at half of each side so the path stays valid on small edits.
        const double r = std::min({FRoundness / 2.0, FDrawRect.width() / 2.0, FDrawRect.height() / 2.0});
        body.addRoundedRect(QRectF(FDrawRect), r, r);
        Canvas.setClipPath(body, Qt::IntersectClip);
        FillRoundRect(Canvas, FLineRect, FLineSize, ToQColor(FLineColor));
        Canvas.restore();
    }

    const QFontMetrics fm(font());
    const FXColor fontColor = FDrawColors->ForeGround();
    QString shown = DisplayedText();
    FXColor textColor = fontColor;
    // The hint shows only when there is no text and no composition, in the font colour blended
    // toward the fill.
    if (shown.isEmpty() && FPreedit.isEmpty() && !FTextHint.isEmpty()) {
        shown = FTextHint;
        textColor = BlendColors(fontColor, fill, 100);
    }
    // Hint mode is recognised by the changed colour; selection and composition are not drawn over
    // a hint.
    const bool hint = textColor != fontColor;
    const int h = fm.height();
    int offset = 0;
    // Vertical placement follows FLayout; Beginning keeps the offset at 0.
    if (FLayout == FXLayout::Center)
        offset = (FTextRect.height() - h) / 2;
    else if (FLayout == FXLayout::Ending)
        offset = FTextRect.height() - h;

    Canvas.save();
    // Clipped at the sides only: accents above capitals may rise past the text rectangle.
    Canvas.setClipRect(QRect(FTextRect.left(), 0, FTextRect.width(), height()), Qt::IntersectClip);
    Canvas.setFont(font());
    const int textLeft = FTextRect.left() - FCutPosition;
    const int textTop = FTextRect.top() + offset;
    int caretX = FTextRect.left() + FDrawPosition;
    // While composing, the full text is drawn with the composition inserted at the caret, and no
    // selection is drawn.
    if (!FPreedit.isEmpty() && !hint) {
        // The composition sits at the caret, underlined, with the caret after it.
        shown.insert(FPosition, FPreedit);
        const int preW = fm.horizontalAdvance(FPreedit);
        Canvas.setPen(ToQColor(textColor));
        Canvas.drawText(QRect(textLeft, textTop, fm.horizontalAdvance(shown) + 1, h), Qt::AlignLeft | Qt::AlignTop, shown);
        // A 1 px underline 2 px below the baseline, as wide as the composition.
        Canvas.fillRect(QRect(caretX, textTop + fm.ascent() + 2, preW, 1), ToQColor(textColor));
        caretX += preW;
    } else {
        Canvas.setPen(ToQColor(textColor));
        const QRect textBox(textLeft, textTop, fm.horizontalAdvance(shown) + 1, h);
        Canvas.drawText(textBox, Qt::AlignLeft | Qt::AlignTop, shown);
        if (HasSelection() && !hint) {
            // FDrawPosition is the x of FPosition, the selection's lower end, so the box starts at
            // its left side.
            const QRect sel(FTextRect.left() + FDrawPosition, FTextRect.top() + (FTextRect.height() - h) / 2,
                            fm.horizontalAdvance(shown.mid(FPosition, FSelectionLength)), h);
            Canvas.fillRect(sel, ToQColor(FDrawColors->Accent()));
            // The selected characters again, readable on the accent.
            Canvas.save();
            Canvas.setClipRect(sel, Qt::IntersectClip);
            Canvas.setPen(ToQColor(ContrastBackground(FDrawColors->Accent())));
            Canvas.drawText(textBox, Qt::AlignLeft | Qt::AlignTop, shown);
            Canvas.restore();
        }
    }
    Canvas.restore();

    if (hasFocus()) {
        // The caret inverts what lies under it.
        Canvas.save();
        Canvas.setCompositionMode(QPainter::CompositionMode_Difference);
        // White drawn in difference mode inverts the pixels under the caret, so it shows on any
        // background.
        Canvas.fillRect(QRect(caretX, (height() - h) / 2, FIndicatorWidth, h), Qt::white);
        Canvas.restore();
    }
}

// --- options -----------------------------------------------------------------------------------

void FXCustomEdit::SetLineSize(int Value)
{
    if (Value == FLineSize)
        return;
    FLineSize = Value;
    // The line size changes both the autosize height and the reserved strip in the rectangles.
    ApplyAutoSize();
    UpdateRects();
    Redraw();
}

void FXCustomEdit::SetAutoSize(bool Value)
{
    if (Value == FAutoSize)
        return;
    FAutoSize = Value;
    ApplyAutoSize();
}

void FXCustomEdit::ApplyAutoSize()
{
    // FSizing stops the resize below from re-entering through resizeEvent. An edit with no parent
    // that is not a window is left alone.
    if (!FAutoSize || FSizing || (!parentWidget() && !isWindow()))
        return;
    // Example: font height 17, line size 2, margin 5: 17 + 2 + 10 = 29.
    const int h = QFontMetrics(font()).height() + FLineSize + 2 * FTextMarginY;
    if (h == height())
        return;
    FSizing = true;
    resize(width(), h);
    FSizing = false;
    UpdateRects(); // a hidden control gets its resize event only when shown
}

void FXCustomEdit::SetReadOnly(bool Value)
{
    if (Value == FReadOnly)
        return;
    FReadOnly = Value;
    Redraw();
}

void FXCustomEdit::SetRoundness(int Value)
{
    if (Value == FRoundness)
        return;
    FRoundness = Value;
    Redraw();
}

void FXCustomEdit::SetLayout(FXLayout Value)
{
    if (Value == FLayout)
        return;
    FLayout = Value;
    Redraw();
}

void FXCustomEdit::SetLayoutHorizontal(FXLayout Value)
{
    if (Value == FLayoutHorizontal)
        return;
    FLayoutHorizontal = Value;
    UpdateRects();
    ScrollCaretIntoView();
    Redraw();
}

void FXCustomEdit::SetTextMarginX(int Value)
{
    if (Value == FTextMarginX)
        return;
    FTextMarginX = Value;
    UpdateRects();
    Redraw();
}

void FXCustomEdit::SetTextMarginY(int Value)
{
    if (Value == FTextMarginY)
        return;
    FTextMarginY = Value;
    ApplyAutoSize();
    UpdateRects();
    Redraw();
}

void FXCustomEdit::SetPasswordChar(QChar Value)
{
    if (Value == FPasswordChar)
        return;
    FPasswordChar = Value;
    UpdateRects();
    Redraw();
}

void FXCustomEdit::SetCanUndo(bool Value)
{
    if (Value == FCanUndo)
        return;
    FCanUndo = Value;
    // Turning undo off discards the saved texts.
    if (!Value)
        FHistory.clear();
}

void FXCustomEdit::SetEnableSelection(bool Value)
{
    if (Value == FEnableSelection)
        return;
    FEnableSelection = Value;
    // Disabling selection also drops any current selection.
    ClearSelection();
}

void FXCustomEdit::SetCharCase(FXCharCase Value)
{
    if (Value == FCharCase)
        return;
    FCharCase = Value;
    // The existing text is converted in place: no history entry and no change callbacks.
    ApplyCharCase(FText);
    UpdateRects();
    Redraw();
}

void FXCustomEdit::SetNumbersOnly(bool Value)
{
    if (Value == FNumbersOnly)
        return;
    FNumbersOnly = Value;
    // Enabling numbers-only replaces non-integer text, including empty text, with "0" directly,
    // without callbacks.
    if (Value) {
        bool ok = false;
        FText.toLongLong(&ok);
        if (!ok) {
            FText = QStringLiteral("0");
            ClampCaret();
            UpdateRects();
            Redraw();
        }
    }
}

void FXCustomEdit::SetTextHint(const QString &Value)
{
    if (Value == FTextHint)
        return;
    FTextHint = Value;
    Redraw();
}

void FXCustomEdit::SetDetail(FXDetailType Value)
{
    if (Value == FDetail)
        return;
    FDetail = Value;
    UpdateRects();
    Redraw();
}

// --- keys --------------------------------------------------------------------------------------

bool FXCustomEdit::HandleEditingKey(int Key, Qt::KeyboardModifiers Mods)
{
    // Handled keys return true even on a read-only edit, so they go no further.
    if (Key == Qt::Key_Backspace) {
        if (FReadOnly)
            return true;
        if (HasSelection()) {
            DeleteSelection();
        } else if (FPosition > 0) {
            if (Mods & Qt::ControlModifier) {
                // Ctrl+Backspace deletes from the previous word boundary to the caret. Example:
                // "ab cd" with the caret at 5 deletes "cd".
                const int from = WordBoundary(SelectionEnd(), true);
                FSelectionLength = FPosition - from;
                FPosition = from;
                DeleteSelection();
            } else {
                const int prev = PreviousBoundary(FPosition);
                const QString t = FText.left(prev) + FText.mid(FPosition);
                FPosition = prev;
                SetTextInternal(t);
            }
        }
        return true;
    }
    if (Key == Qt::Key_Delete) {
        if (FReadOnly)
            return true;
        if (HasSelection()) {
            DeleteSelection();
        } else if (FPosition < TextLength()) {
            // Delete removes the whole next grapheme.
            SetTextInternal(FText.left(FPosition) + FText.mid(NextBoundary(FPosition)));
        }
        return true;
    }
    return false;
}

bool FXCustomEdit::HandleMovementKey(int Key, Qt::KeyboardModifiers Mods)
{
    // Shift is ignored when selection is disabled.
    const bool shift = (Mods & Qt::ShiftModifier) && FEnableSelection;
    const bool ctrl = Mods & Qt::ControlModifier;
    switch (Key) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const bool left = Key == Qt::Key_Left;
        // Without a selection, the key sets the direction, so the first Shift step grows the
        // correct end.
        if (!HasSelection())
            FSelectionGoesLeft = left;
        if (ctrl) {
            // Ctrl jumps are measured from the moving end.
            const int target = WordBoundary(SelectionEnd(), left);
            if (shift) {
                SetSelection(SelectionStart(), target);
            } else {
                FSelectionLength = 0;
                FPosition = target;
            }
        } else if (shift) {
            // Going left, FPosition is the moving end. Example: position 5, length 0: Shift+Left
            // gives position 4, length 1, and Shift+Right then returns to 5, length 0. The length
            // never drops below 0, so the moving end cannot cross the anchor this way.
            if (FSelectionGoesLeft) {
                const int p = left ? PreviousBoundary(FPosition) : NextBoundary(FPosition);
                FSelectionLength = std::max(0, FSelectionLength + FPosition - p);
                FPosition = p;
            } else {
                const int end = FPosition + FSelectionLength;
                FSelectionLength = std::max(0, (left ? PreviousBoundary(end) : NextBoundary(end)) - FPosition);
            }
        } else if (HasSelection()) {
            // Without Shift, a selection collapses to the end in the key's direction.
            if (!left)
                FPosition += FSelectionLength;
            FSelectionLength = 0;
        } else {
            FPosition = left ? PreviousBoundary(FPosition) : NextBoundary(FPosition);
        }
        break;
    }
    case Qt::Key_Home:
    case Qt::Key_End: {
        const int target = Key == Qt::Key_Home ? 0 : TextLength();
        if (shift) {
            // Shift+Home/End keeps the anchor, or the caret when nothing is selected.
            SetSelection(HasSelection() ? SelectionStart() : FPosition, target);
        } else {
            FSelectionLength = 0;
            FPosition = target;
        }
        break;
    }
    default:
        return false;
    }
    // Every movement ends here: clamp, then scroll the moving end into view.
    ClampCaret();
    UpdateDrawPosition();
    if (HasSelection())
        ScrollIntoView(TextWidth(DisplayedText().left(SelectionEnd())) - FCutPosition);
    else
        ScrollCaretIntoView();
    Redraw();
    return true;
}

bool FXCustomEdit::HandleCommandKey(int Key, Qt::KeyboardModifiers Mods)
{
    // Only Ctrl combinations. Select All and Copy still work on a read-only edit.
    if (!(Mods & Qt::ControlModifier))
        return false;
    switch (Key) {
    case Qt::Key_A: SelectAll(); return true;
    case Qt::Key_C: CopyToClipBoard(); return true;
    case Qt::Key_V:
        if (!FReadOnly)
            RunPaste();
        return true;
    case Qt::Key_X:
        if (!FReadOnly)
            CutToClipBoard();
        return true;
    case Qt::Key_Z:
        if (!FReadOnly)
            Undo();
        return true;
    default: return false;
    }
}

void FXCustomEdit::InsertTyped(const QString &Typed)
{
    if (FReadOnly)
        return;
    QString c = WithoutControlCharacters(Typed);
    if (FNumbersOnly)
        c.removeIf([](QChar ch) { return ch < QLatin1Char('0') || ch > QLatin1Char('9'); });
    if (c.isEmpty())
        return;
    QPointer<FXCustomEdit> guard(this);
    // Typing replaces the selection. The deletion fires callbacks that may delete the edit, hence
    // the guard.
    DeleteSelection();
    if (!guard)
        return;
    // After DeleteSelection, FPosition is the lower end of the former selection.
    const QString t = FText.left(FPosition) + c + FText.mid(FPosition);
    FPosition += int(c.size());
    SetTextInternal(t);
}

void FXCustomEdit::keyPressEvent(QKeyEvent *e)
{
    int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();
    if (OnKeyDown) {
        QPointer<FXCustomEdit> guard(this);
        OnKeyDown(this, key, mods);
        if (!guard)
            return;
        // A key of 0 after OnKeyDown ends handling with the event accepted.
        if (key == 0) {
            e->accept();
            return;
        }
    }
    // Up and Down act as Left and Right when HandleUpDown is set.
    if (HandleUpDown && key == Qt::Key_Up)
        key = Qt::Key_Left;
    else if (HandleUpDown && key == Qt::Key_Down)
        key = Qt::Key_Right;
    // The first handler that takes the key ends the search.
    if (HandleEditingKey(key, mods) || HandleMovementKey(key, mods) || HandleCommandKey(key, mods)) {
        e->accept();
        return;
    }
    // The Menu key or Shift+F10 opens the context menu at the caret.
    if (key == Qt::Key_Menu || (key == Qt::Key_F10 && mods == Qt::ShiftModifier)) {
        OpenMenuAtCaret();
        e->accept();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        EnterPressed();
        e->ignore(); // a dialog's default button still sees it
        return;
    }
    // Typed characters: none while Ctrl or Alt is down, none for Escape.
    if (key == Qt::Key_Escape || (mods & (Qt::ControlModifier | Qt::AltModifier)) ||
        WithoutControlCharacters(e->text()).isEmpty()) {
        e->ignore();
        return;
    }
    InsertTyped(e->text());
    e->accept();
}

void FXCustomEdit::keyReleaseEvent(QKeyEvent *e)
{
    // A key of 0 after OnKeyUp accepts the release; otherwise it passes on.
    if (OnKeyUp) {
        int key = e->key();
        OnKeyUp(this, key, e->modifiers());
        if (key == 0) {
            e->accept();
            return;
        }
    }
    e->ignore();
}

// --- input method ------------------------------------------------------------------------------

void FXCustomEdit::inputMethodEvent(QInputMethodEvent *e)
{
    // A read-only edit shows no composition and takes no commits.
    FPreedit = FReadOnly ? QString() : e->preeditString();
    if (!FReadOnly && (!e->commitString().isEmpty() || e->replacementLength() > 0)) {
        // The replacement is relative to the caret and applies only when nothing is selected.
        // Example: caret 5, start −2, length 2 selects 3..5, which the commit then replaces.
        if (e->replacementLength() > 0 && !HasSelection()) {
            // The input method corrects text around the caret.
            const int from = std::clamp(FPosition + e->replacementStart(), 0, TextLength());
            const int to = std::clamp(from + e->replacementLength(), from, TextLength());
            FPosition = from;
            FSelectionLength = to - from;
        }
        // A replacement with no commit text just deletes the range.
        if (e->commitString().isEmpty()) {
            DeleteSelection();
        } else {
            InsertTyped(e->commitString());
        }
    }
    UpdateDrawPosition();
    Redraw();
    e->accept();
}

QVariant FXCustomEdit::inputMethodQuery(Qt::InputMethodQuery Query) const
{
    // Password mode hides the text and selection from the input method and asks for no prediction.
    const bool secret = !FPasswordChar.isNull();
    switch (Query) {
    case Qt::ImEnabled: return !FReadOnly;
    case Qt::ImCursorRectangle: {
        const int h = QFontMetrics(font()).height();
        return QRect(FTextRect.left() + FDrawPosition, (height() - h) / 2, FIndicatorWidth, h);
    }
    case Qt::ImFont: return font();
    case Qt::ImCursorPosition: return SelectionEnd();
    case Qt::ImAnchorPosition: return SelectionStart();
    case Qt::ImSurroundingText: return secret ? QString() : FText;
    case Qt::ImCurrentSelection: return secret ? QString() : Selection();
    case Qt::ImHints: {
        Qt::InputMethodHints hints = Qt::ImhNone;
        if (secret)
            hints |= Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
        if (FNumbersOnly)
            hints |= Qt::ImhDigitsOnly;
        return int(hints);
    }
    default: return FXWindowsControl::inputMethodQuery(Query);
    }
}

// --- mouse -------------------------------------------------------------------------------------

void FXCustomEdit::mousePressEvent(QMouseEvent *e)
{
    QPointer<FXCustomEdit> guard(this);
    // The base handler may delete the edit. A click left of the text area clears the selection but
    // keeps the caret, and FMouseDownStart = −1 turns off dragging.
    FXWindowsControl::mousePressEvent(e);
    if (!guard || e->button() != Qt::LeftButton)
        return;
    FSelectionLength = 0;
    FMouseDownStart = -1;
    const int x = qRound(e->position().x());
    if (x > FTextRect.left()) {
        // Widget x becomes text x: minus the text rectangle's left, plus the scroll.
        FMouseDownStart = HitTestPosition(x - FTextRect.left() + FCutPosition);
        FPosition = FMouseDownStart;
    }
    UpdateDrawPosition();
    Redraw();
}

void FXCustomEdit::mouseMoveEvent(QMouseEvent *e)
{
    // A drag from the pressed position selects; it is suppressed during a double-click so that
    // word selection holds.
    if (!(e->buttons() & Qt::LeftButton) || FDoubleClicking || !FEnableSelection || FMouseDownStart == -1)
        return;
    // x is clamped at 0 so dragging left of the text reaches position 0.
    const int f = HitTestPosition(std::max(0, qRound(e->position().x()) - FTextRect.left() + FCutPosition));
    FSelectionGoesLeft = f < FMouseDownStart;
    FSelectionLength = std::abs(FMouseDownStart - f);
    FPosition = std::min(FMouseDownStart, f);
    // Scrolls the dragged end into view.
    ScrollIntoView(TextWidth(DisplayedText().left(f)) - FCutPosition);
    Redraw();
}

void FXCustomEdit::mouseReleaseEvent(QMouseEvent *e)
{
    QPointer<FXCustomEdit> guard(this);
    FXWindowsControl::mouseReleaseEvent(e); // shows PopupMenu when one is set
    if (!guard)
        return;
    // The left release ends the double-click, so the next drag selects again.
    if (e->button() == Qt::LeftButton)
        FDoubleClicking = false;
    // Without a PopupMenu of its own, a right release shows the default menu at the pointer.
    if (e->button() == Qt::RightButton && !PopupMenu)
        ShowDefaultMenu(mapToGlobal(e->position().toPoint()));
}

void FXCustomEdit::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) {
        e->accept();
        return;
    }
    FDoubleClicking = true;
    const int caret = FPosition;
    // The caret was just placed by the press. Example: "ab cd" with the caret at 1: leftwards from
    // 2 gives 0, rightwards from 1 gives 3, so "ab " with its blank is selected.
    const bool beforeSeparator = caret < TextLength() && IsSeparator(FText[caret]);
    const int from = WordBoundary(beforeSeparator ? caret : caret + 1, true);
    SetSelection(from, WordBoundary(caret, false));
    e->accept();
}

void FXCustomEdit::contextMenuEvent(QContextMenuEvent *e)
{
    // The mouse opens the menu on release; this is the keyboard's request.
    if (e->reason() == QContextMenuEvent::Keyboard)
        OpenMenuAtCaret();
    e->accept();
}

void FXCustomEdit::OpenMenuAtCaret()
{
    const int h = QFontMetrics(font()).height();
    // Anchored at the caret's x, half a line below the widget's middle.
    const QPoint at = mapToGlobal(QPoint(FTextRect.left() + FDrawPosition, (height() + h) / 2));
    if (PopupMenu)
        PopupMenu->PopupAtPoint(at);
    else
        ShowDefaultMenu(at);
}

// --- focus and size ----------------------------------------------------------------------------

void FXCustomEdit::focusInEvent(QFocusEvent *e)
{
    FXWindowsControl::focusInEvent(e);
    UpdateLineColor();
    Redraw();
}

void FXCustomEdit::focusOutEvent(QFocusEvent *e)
{
    FXWindowsControl::focusOutEvent(e);
    // Opening the context menu is no exit: its commands work on the selection.
    if (e->reason() != Qt::PopupFocusReason) {
        // An empty numbers-only edit becomes "0" on exit, through SetText.
        if (FNumbersOnly && FText.isEmpty())
            SetText(QStringLiteral("0"));
        if (ClearSelectionOnExit && HasSelection())
            FSelectionLength = 0;
        UpdateLineColor();
    }
    Redraw();
}

void FXCustomEdit::changeEvent(QEvent *e)
{
    FXWindowsControl::changeEvent(e);
    // A font change alters the autosize height.
    if (e->type() == QEvent::FontChange)
        ApplyAutoSize();
}

void FXCustomEdit::resizeEvent(QResizeEvent *e)
{
    FXWindowsControl::resizeEvent(e);
    // Applies autosize after every resize; ApplyAutoSize's FSizing flag stops the loop.
    ApplyAutoSize();
}

// --- context menu ------------------------------------------------------------------------------

void FXCustomEdit::CreateDefaultMenu()
{
    struct Entry
    {
        const char *Text;
        char32_t Glyph;
        const char *Shortcut;
    };
    // The item order is fixed: 0 Cut, 1 Copy, 2 Paste, 3 Undo, 4 Select All. ShowDefaultMenu and
    // DefaultMenuItemClick index items by these positions.
    static const Entry Entries[] = {
        {"Cut", 0xE8C6, "Ctrl+X"},   {"Copy", 0xE8C8, "Ctrl+C"}, {"Paste", 0xE77F, "Ctrl+V"},
        {"Undo", 0xE7A7, "Ctrl+Z"}, {"Select All", 0xE8B3, "Ctrl+A"},
    };
    FDefaultMenu = new FXPopupMenu(this);
    for (const Entry &e : Entries) {
        FXPopupItem *item = FDefaultMenu->Items()->AddNew();
        item->SetText(QString::fromLatin1(e.Text));
        item->Image()->SetGlyphs(IconGlyph(e.Glyph));
        item->Shortcut = QString::fromLatin1(e.Shortcut);
    }
    // The menu holds a QPointer, so a click after the edit is destroyed does nothing.
    QPointer<FXCustomEdit> self(this);
    FDefaultMenu->OnItemClick = [self](QObject *, FXPopupItem *, int Index) {
        if (self)
            self->DefaultMenuItemClick(Index);
    };
}

void FXCustomEdit::ShowDefaultMenu(const QPoint &ScreenPos)
{
    FXPopupItems *items = FDefaultMenu->Items();
    // Visibility is recomputed on each show. Cut and Copy need a selection outside password mode,
    // Paste needs clipboard text, and Undo needs history. Copy and Select All stay enabled on a
    // read-only edit.
    const bool cutCopy = HasSelection() && FPasswordChar.isNull();
    items->Item(0)->Visible = cutCopy;
    items->Item(1)->Visible = cutCopy;
    items->Item(2)->Visible = !QGuiApplication::clipboard()->text().isEmpty();
    items->Item(3)->Visible = FCanUndo && !FHistory.isEmpty();
    items->Item(0)->Enabled = !FReadOnly;
    items->Item(2)->Enabled = !FReadOnly;
    items->Item(3)->Enabled = !FReadOnly;
    FDefaultMenu->PopupAtPoint(ScreenPos);
}

void FXCustomEdit::DefaultMenuItemClick(int Index)
{
    // Indices follow the entry order set in CreateDefaultMenu.
    switch (Index) {
    case 0: CutToClipBoard(); break;
    case 1: CopyToClipBoard(); break;
    case 2: RunPaste(); break;
    case 3: Undo(); break;
    case 4: SelectAll(); break;
    default: break;
    }
}
