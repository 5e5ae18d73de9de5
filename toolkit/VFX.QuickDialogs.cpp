/*
 * Holds FXInputBox, a headered dialog with one edit box, and the Quick functions. Each Quick
 * function fills a dialog on the stack, gives it a parent from FindDialogParent, runs it and
 * returns its result.
 */
#include "VFX.QuickDialogs.h"

#include "VFX.Edit.h"

#include <QPointer>

// --- FXInputBox ---------------------------------------------------------------------------------

FXInputBox::FXInputBox() : EditFont(DialogEditFont()) {}

FXDialogSizing FXInputBox::Sizing() const
{
    FXDialogSizing s = FXHeaderedDialog::Sizing();
    s.InputBox = true;
    return s;
}

void FXInputBox::Build(QWidget *Form, QRect &Usable)
{
    // The edit goes at the top-left of the area the header leaves and takes its full width. The
    // caret goes to the end of the text unless SelectAll is set.
    FXHeaderedDialog::Build(Form, Usable);
    auto *edit = new FXEdit(Form);
    edit->setObjectName(QStringLiteral("DialogEdit"));
    edit->setFont(EditFont);
    edit->SetText(Value);
    edit->SetTextHint(TextHint);
    edit->SetPasswordChar(PasswordChar);
    edit->SetNumbersOnly(NumbersOnly);
    edit->move(Usable.topLeft());
    edit->SetWidth(Usable.width());
    if (SelectAll)
        edit->SelectAll();
    else
        edit->SetPosition(edit->TextLength());
    edit->setFocus(Qt::OtherFocusReason);
    FEdit = edit;
}

void FXInputBox::Finished(QWidget *Form)
{
    // Value is read back only when a button was clicked. FEdit is then cleared so a later call
    // never reads an old edit.
    if (FClickedButton >= 0 && FEdit)
        Value = static_cast<FXEdit *>(FEdit)->Text();
    FEdit = nullptr;
}

bool FXInputBox::Execute()
{
    // OK is always button 0 and the default. Cancel (1) is added only when CanCancel; otherwise
    // ButtonCancel stays -1.
    ClearButtons();
    AddButton(QStringLiteral("OK"), QString(), true, 0);
    ButtonDefault = 0;
    ButtonCancel = -1;
    if (CanCancel) {
        AddButton(QStringLiteral("Cancel"), QString(), false, 1);
        ButtonCancel = 1;
    }
    Run();
    return FClickedButton == 0;
}

// --- quick dialogs ------------------------------------------------------------------------------

void QuickMessage(const QString &Title, const QString &Text)
{
    FXMessageBox d;
    d.Parent = FindDialogParent();
    d.Title = Title;
    d.Text = Text;
    d.Execute();
}

int QuickQuestion(const QString &Title, const QString &Text, StandardButtons Buttons)
{
    FXModalDialog d;
    d.Parent = FindDialogParent();
    d.Title = Title;
    d.Text = Text;
    d.Buttons = Buttons;
    return d.Execute();
}

int QuickChoice(const QString &Title, const QString &Text, const QStringList &ButtonTexts)
{
    FXDialog d;
    d.Parent = FindDialogParent();
    d.Title = Title;
    d.Text = Text;
    d.ButtonDynamicSizing = true;
    for (const QString &t : ButtonTexts)
        d.AddButton(t);
    return d.Execute();
}

bool QuickInput(const QString &Title, const QString &Text, QString &Value)
{
    FXInputBox d;
    d.Parent = FindDialogParent();
    d.Title = Title;
    d.Text = Text;
    // Value is the initial text, and it is written back only on OK.
    d.Value = Value;
    if (!d.Execute())
        return false;
    Value = d.Value;
    return true;
}
