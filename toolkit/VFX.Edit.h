#pragma once
// FXEdit: the single-line text editor, with its own caret, selection, undo history, clipboard
// commands and a built-in context menu (Cut, Copy, Paste, Undo, Select All).
//
// Positions count UTF-16 units before the caret (0 .. TextLength). Position is the lower end of
// the selection and SelectionLength its size; the selection-goes-left flag says which end the
// keys move. The caret always stands on a character boundary: the arrow keys, Backspace and
// Delete step over whole characters (a base letter with its accents, a surrogate pair).
//
// Text typed through an input method arrives as a commit string (inputMethodEvent) and is
// inserted like typed characters; the composition (pre-edit) text is shown at the caret.

#include "VFX.Controls.h"

#include <QStringList>

#include <functional>

class FXCompleteColorSet;
class FXCompleteColorSets;
class FXPopupMenu;
class FXSingleColorStateSet;
class FXSingleColorStateSets;

enum class FXCharCase { Both, Uppercase, Lowercase };

class FXCustomEdit : public FXWindowsControl
{
    Q_OBJECT
public:
    explicit FXCustomEdit(QWidget *Parent = nullptr);
    ~FXCustomEdit() override;

    // --- text ----------------------------------------------------------------------------------
    QString Text() const { return GetText(); }
    // Replaces the text without an undo entry (the history is emptied); raises OnChangeValue.
    void SetText(const QString &Value) { SetTextValue(Value); }
    // The text as a 64-bit integer, 0 when it is none; writing sets its decimal text.
    qint64 Value() const;
    void SetValue(qint64 Value);
    int TextLength() const { return int(FText.size()); }
    // Wider than the text rectangle.
    bool ExtendsBounds() const;

    // --- caret and selection -------------------------------------------------------------------
    int Position() const { return FPosition; }
    // Moves the caret and clears the selection; values outside 0 .. TextLength are refused.
    void SetPosition(int Value);
    int SelectionLength() const { return FSelectionLength; }
    // Clamped to 0 .. TextLength - Position.
    void SetSelectionLength(int Value);
    // The anchor and the moving end.
    int SelectionStart() const;
    int SelectionEnd() const;
    // Selects between A and B (the caret side is B); needs EnableSelection.
    void SetSelection(int A, int B);
    // The displayed text of the selection.
    QString Selection() const;
    bool HasSelection() const { return FSelectionLength > 0; }
    void ClearSelection();
    void DeleteSelection();
    void SelectAll();
    void Clear() { SetText(QString()); }
    void Undo();
    // The history of earlier texts (last = what Undo brings back).
    const QStringList &History() const { return FHistory; }
    // Not with a PasswordChar.
    void CopyToClipBoard();
    void CutToClipBoard();
    // With NumbersOnly, a clipboard text that is no 64-bit integer is not pasted and Exception
    // ("'<text>' is not a valid integer value") is thrown.
    void PasteFromClipBoard();

    // --- options -------------------------------------------------------------------------------
    bool HandleUpDown = true;  // Up and Down act as Left and Right
    int LineSize() const { return FLineSize; }
    void SetLineSize(int Value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    int Roundness() const { return FRoundness; }
    void SetRoundness(int Value);
    FXLayout Layout() const { return FLayout; }
    void SetLayout(FXLayout Value);
    FXLayout LayoutHorizontal() const { return FLayoutHorizontal; }
    void SetLayoutHorizontal(FXLayout Value);
    int TextMarginX() const { return FTextMarginX; }
    void SetTextMarginX(int Value);
    int TextMarginY() const { return FTextMarginY; }
    void SetTextMarginY(int Value);
    // A null character shows the text as is.
    QChar PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(QChar Value);
    bool CanUndo() const { return FCanUndo; }
    // Off empties the history.
    void SetCanUndo(bool Value);
    bool EnableSelection() const { return FEnableSelection; }
    void SetEnableSelection(bool Value);
    FXCharCase CharCase() const { return FCharCase; }
    void SetCharCase(FXCharCase Value);
    bool NumbersOnly() const { return FNumbersOnly; }
    // On turns a text that is no integer into "0".
    void SetNumbersOnly(bool Value);
    bool ClearSelectionOnExit = true;
    QString TextHint() const { return FTextHint; }
    void SetTextHint(const QString &Value);
    FXDetailType Detail() const { return FDetail; }
    void SetDetail(FXDetailType Value);
    FXCompleteColorSets *CustomColors() const { return FCustomColors; }
    FXSingleColorStateSets *CustomEditColors() const { return FCustomEditColors; }

    // --- events --------------------------------------------------------------------------------
    // After every edit (typing, deleting, pasting, SetTextInternal).
    std::function<void(QWidget *Sender)> OnChange;
    // After every edit and after SetText.
    std::function<void(QWidget *Sender)> OnChangeValue;
    // Key events before the edit handles them (Key is a Qt::Key; setting it to 0 consumes the
    // key). OnKeyUp sees the released key.
    std::function<void(QWidget *Sender, int &Key, Qt::KeyboardModifiers Shift)> OnKeyDown, OnKeyUp;

    // --- geometry and rules (shared with tests) ------------------------------------------------
    QRect TextRect() const { return FTextRect; }
    QRect LineRect() const { return FLineRect; }
    // Horizontal scroll offset of the text in pixels.
    int CutPosition() const { return FCutPosition; }
    // The caret's x relative to the text rectangle.
    int DrawPosition() const { return FDrawPosition; }
    // The text as drawn (PasswordChar repeated, else the text).
    QString DisplayedText() const;
    // Caret index for an x measured from the text's start.
    int HitTestPosition(int X) const;
    // Where Ctrl+Left (Leftwards) or Ctrl+Right moves from From.
    int WordBoundary(int From, bool Leftwards) const;
    // The colour the line under (or around) the text has now.
    FXColor LineColor() const { return FLineColor; }
    FXColor StateColor(FXControlState State) const;
    const FXCompleteColorSet *DrawColors() const { return FDrawColors; }
    // The built-in context menu: Cut, Copy, Paste, Undo, Select All (owned by the edit).
    FXPopupMenu *DefaultMenu() const { return FDefaultMenu; }

    FXColor Background() const override;

protected:
    // The hooks a derived editor may replace.
    virtual void SetTextInternal(const QString &Value);
    virtual void SetTextValue(const QString &Value);
    virtual QString GetText() const { return FText; }
    // Enter was typed (nothing happens here).
    virtual void EnterPressed() {}

    void UpdateColors() override;
    void UpdateRects() override;
    void PaintBuffer(QPainter &Canvas) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void changeEvent(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery Query) const override;

private:
    // Key handling by groups; each returns true when it used the key.
    bool HandleEditingKey(int Key, Qt::KeyboardModifiers Mods);
    bool HandleMovementKey(int Key, Qt::KeyboardModifiers Mods);
    bool HandleCommandKey(int Key, Qt::KeyboardModifiers Mods);
    // Inserts typed text at the caret over the selection (filtering by NumbersOnly).
    void InsertTyped(const QString &Typed);
    // Character boundaries next to I.
    int PreviousBoundary(int I) const;
    int NextBoundary(int I) const;
    int TextWidth(const QString &S) const;
    // The caret (or X) kept inside the text rectangle by moving the cut position.
    void ScrollIntoView(int X);
    void ScrollCaretIntoView() { ScrollIntoView(FDrawPosition); }
    void UpdateDrawPosition();
    // Keeps the caret and selection inside the text (after Undo or SetText).
    void ClampCaret();
    void ApplyCharCase(QString &S) const;
    void UpdateLineColor();
    void ApplyAutoSize();
    // The context menu: built once, shown at a screen point with its items fitted to the state.
    void CreateDefaultMenu();
    void ShowDefaultMenu(const QPoint &ScreenPos);
    // The Menu key and Shift+F10: the menu under the caret.
    void OpenMenuAtCaret();
    void DefaultMenuItemClick(int Index);
    void RunPaste();

    QRect FDrawRect, FMainRect, FLineRect, FTextRect;
    FXCompleteColorSets *FCustomColors;
    FXSingleColorStateSets *FCustomEditColors;
    FXSingleColorStateSet *FStateColors;
    FXCompleteColorSet *FDrawColors;
    int FLineSize = 2;
    bool FAutoSize = true;
    QString FText;
    int FCutPosition = 0;
    int FPosition = 0;
    int FDrawPosition = 0;
    int FSelectionLength = 0;
    int FIndicatorWidth = 1;
    bool FReadOnly = false;
    int FRoundness = 10;
    FXColor FLineColor = 0;
    FXLayout FLayout = FXLayout::Center;
    FXLayout FLayoutHorizontal = FXLayout::Beginning;
    bool FSelectionGoesLeft = false;
    int FMouseDownStart = -1;
    bool FDoubleClicking = false;
    QStringList FHistory;
    FXPopupMenu *FDefaultMenu = nullptr;
    int FTextMarginX = 5;
    int FTextMarginY = 5;
    QChar FPasswordChar;
    bool FCanUndo = true;
    bool FEnableSelection = true;
    FXCharCase FCharCase = FXCharCase::Both;
    bool FNumbersOnly = false;
    QString FTextHint;
    FXDetailType FDetail = FXDetailType::Underline;
    QString FPreedit; // input-method composition shown at the caret
    bool FSizing = false;
};

class FXEdit : public FXCustomEdit
{
    Q_OBJECT
public:
    explicit FXEdit(QWidget *Parent = nullptr);
};
