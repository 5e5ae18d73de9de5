#pragma once
// Dialog objects: a plain object holding title, text, buttons and options; Execute builds a
// toolkit window sized to its contents, shows it modally over the right parent window, frees it
// and returns which button was pressed.
//
// API in short (see VFX.QuickDialogs for the one-call helpers):
//   FXModalDialog d;               // buttons from a StandardButtons mask (default: Ok)
//   d.Title = "Start writing to disk?"; d.Text = "..."; d.Buttons = 3;   // Yes | No
//   int r = d.Execute();           // 6 yes, 7 no, 1 ok, 2 cancel, ... ; 0 when closed without a button
//   FXDialog c;  c.AddButton("Cancel"); c.AddButton("Format drive");
//   int i = c.Execute();           // index of the clicked button, -1 when closed without one
//   FXMessageBox m; m.Title = ...; m.Text = ...; m.Execute();
// Keys: Enter presses the default button (ButtonDefault), Escape the cancel button
// (ButtonCancel) or, without one, closes the window without a button; a focused button takes
// Enter and Space itself. The parent window is darkened while the dialog is open.
//
// Sizing (DialogContentSize) is plain arithmetic over font metrics, testable without a window.
// This unit does not use the edit: the input box lives in VFX.QuickDialogs.

#include "VFX.Types.h"

#include <QFlags>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// --- values -------------------------------------------------------------------------------------

struct FXDialogButtonInfo
{
    QString Text;
    QString FontIcon; // one glyph of the icon font, empty for none
    bool Highlight = false;
    int Tag = 0;
};

enum class FXDialogKind { None, Information, Error, Question, Success, Warning, Star };

enum class FXDialogFlag {
    ParentCenter = 1 << 0,
    ParentSmoke = 1 << 1,
    AllowMove = 1 << 2,
    MoveParent = 1 << 3,
    ScreenCenter = 1 << 4,
    GetParentActive = 1 << 5,
    GetParentMain = 1 << 6,
};
Q_DECLARE_FLAGS(FXDialogFlags, FXDialogFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(FXDialogFlags)
inline constexpr FXDialogFlags DefaultDialogFlags()
{
    return FXDialogFlags(int(FXDialogFlag::ParentCenter) | int(FXDialogFlag::ParentSmoke) |
                         int(FXDialogFlag::MoveParent) | int(FXDialogFlag::GetParentActive));
}

// The standard buttons, numbered 0-11 in this order; a set of them is a bit mask
// (bit n = button n: 3 = Yes and No, 4 = Ok).
enum class StandardButton { Yes, No, Ok, Cancel, Abort, Retry, Ignore, All, NoToAll, YesToAll, Help, Close };
using StandardButtons = unsigned;
inline constexpr StandardButtons ButtonBit(StandardButton B) { return 1u << unsigned(B); }
// "Yes", "No", "Ok", ... and the modal results 6, 7, 1, 2, 3, 4, 5, 12, 13, 14, 9, 8.
QString StandardButtonLabel(StandardButton B);
int StandardButtonModalResult(StandardButton B);

// Modal results, as the programs compare them.
namespace FXModalResult {
constexpr int None = 0, Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7, Close = 8,
              Help = 9, All = 12, NoToAll = 13, YesToAll = 14;
}

// --- sizing -------------------------------------------------------------------------------------

// Everything that decides a dialog's content size.
struct FXDialogSizing
{
    QList<int> ButtonWidths; // one per button (already dynamic or fixed)
    bool ButtonDynamicSizing = false;
    int ButtonSpacing = 10;
    int ButtonWidth = 110;
    int ButtonHeight = 35;
    QString Title, Text;
    QFont TitleFont, TextFont;
    int IconSize = 0; // 0 = no icon
    bool InputBox = false;
};

// Total width of the button row (B).
int DialogButtonsWidth(const FXDialogSizing &S);
// Width of a button with dynamic sizing: text width in the form font + 20, or + round(1.25 ×
// height of "Aa.") + 25 with an icon glyph; never less than ButtonWidth.
int DynamicButtonWidth(const QString &Text, bool HasIcon, int ButtonWidth);
// Height of a word-wrapped text at a width: lines × the height of "Abc.".
int DialogTextHeight(const QString &Text, const QFont &Font, int Width);
// Content width and height (W, H) of a dialog.
QSize DialogContentSize(const FXDialogSizing &S);

// Default fonts.
QFont DialogTitleFont(); // bold, 14 pt
QFont DialogTextFont();  // 11 pt
QFont DialogEditFont();  // 12 pt

// The window a dialog uses when none is given: the first visible top-level window that is the
// active window; null when there is none.
QWidget *FindDialogParent();

// --- dialog classes -----------------------------------------------------------------------------

class FXBaseDialog
{
public:
    FXBaseDialog();
    virtual ~FXBaseDialog();
    FXBaseDialog(const FXBaseDialog &) = delete;
    FXBaseDialog &operator=(const FXBaseDialog &) = delete;

    QString TitlebarText;
    bool TitlebarIcon = false;
    bool TitlebarClose = false;
    QPointer<QWidget> Parent;
    FXDialogFlags Flags = DefaultDialogFlags();
    QSize ContentPadding{20, 5};

    // The window while Execute runs, else null.
    QWidget *Form() const { return FForm; }

protected:
    // Builds, shows modally and frees the window; the parent is resolved from Parent and Flags.
    void Run();
    // The content size (W, H); the base gives (400, 0).
    virtual QSize ContentSize() const { return QSize(400, 0); }
    // Extra left offset of the content (icon dialogs).
    virtual int ContentShiftX() const { return 0; }
    // Adds the class's controls. Usable is the area controls are placed in; a part places its
    // controls from its top and moves the top down.
    virtual void Build(QWidget *Form, QRect &Usable) {}
    // The window closed; gather results (the window still exists).
    virtual void Finished(QWidget *Form) {}
    QWidget *ResolvedParent() const { return FResolvedParent; }

private:
    QWidget *FForm = nullptr;
    QPointer<QWidget> FResolvedParent;
};

class FXButtonedDialog : public FXBaseDialog
{
public:
    int ButtonDefault = -1;
    int ButtonCancel = -1;
    int ButtonSpacing = 10;
    int ButtonWidth = 110;
    int ButtonHeight = 35;
    FXLayout ButtonAlignment = FXLayout::Ending;
    bool ButtonDynamicSizing = false;

    int ClickedButton() const { return FClickedButton; }
    // The clicked button's Tag (unchanged when the window closed without a button).
    int ClickedTag() const { return FClickedTag; }

    void AddButton(const QString &Text, const QString &FontIcon = QString(), bool Highlighted = false, int Tag = 0);
    void RemoveButton(int Index);
    void ClearButtons() { FButtons.clear(); }
    int ButtonCount() const { return int(FButtons.size()); }
    FXDialogButtonInfo &Button(int Index) { return FButtons[Index]; }
    const FXDialogButtonInfo &Button(int Index) const { return FButtons[Index]; }

protected:
    QSize ContentSize() const override;
    void Build(QWidget *Form, QRect &Usable) override;
    // The sizing inputs of this dialog (subclasses add theirs).
    virtual FXDialogSizing Sizing() const;
    int ButtonPixelWidth(int Index) const;

    QList<FXDialogButtonInfo> FButtons;
    int FClickedButton = -1;
    int FClickedTag = 0;
};

class FXHeaderedDialog : public FXButtonedDialog
{
public:
    FXHeaderedDialog();
    QString Title;
    QString Text;
    QFont TitleFont;
    QFont TextFont;

protected:
    FXDialogSizing Sizing() const override;
    void Build(QWidget *Form, QRect &Usable) override;
};

// One highlighted "OK" button, the default.
class FXMessageBox : public FXHeaderedDialog
{
public:
    void Execute();
};

// Caller-built buttons; Execute returns the clicked index, -1 when closed without a button.
class FXDialog : public FXHeaderedDialog
{
public:
    int Execute();
};

class FXIconDialog : public FXDialog
{
public:
    FXDialogKind Kind = FXDialogKind::Information;
    int IconSize = 50;

protected:
    FXDialogSizing Sizing() const override;
    int ContentShiftX() const override;
    void Build(QWidget *Form, QRect &Usable) override;
};

// Buttons from a set of standard buttons; Execute returns the clicked button's modal result.
class FXModalDialog : public FXIconDialog
{
public:
    FXModalDialog();
    StandardButtons Buttons = ButtonBit(StandardButton::Ok);
    QStringList ButtonLabels; // twelve labels, by StandardButton
    // The modal result of the clicked button; 0 when the window closed without one.
    int Execute();
};
