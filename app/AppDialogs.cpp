/*
 * Wraps the toolkit's quick dialogs for the program's windows. The two variants that need a chosen
 * default and cancel button build a dialog object directly, parented through FindDialogParent, and
 * return what its Execute gives.
 */
#include "AppDialogs.h"

#include "VFX.AppManager.h"
#include "VFX.Dialogs.h"
#include "VFX.FormTemplates.h"
#include "VFX.QuickDialogs.h"

void AppQuickMessage(const QString &title, const QString &text)
{
    QuickMessage(title, text);
}

bool AppQuickQuestion(const QString &title, const QString &text)
{
    // Only a Yes answer counts; No, or closing the dialog any other way, returns false.
    return QuickQuestion(title, text, ButtonBit(StandardButton::Yes) | ButtonBit(StandardButton::No)) == FXModalResult::Yes;
}

bool AppQuickRiskyQuestion(const QString &title, const QString &text)
{
    FXIconDialog d;
    d.Parent = FindDialogParent();
    d.Kind = FXDialogKind::Warning;
    d.Title = title;
    d.Text = text;
    // The same two buttons as a question (Yes rightmost), but Enter and Escape both say No.
    d.AddButton(StandardButtonLabel(StandardButton::Yes), QString(), false, 0);
    d.AddButton(StandardButtonLabel(StandardButton::No), QString(), true, 1);
    d.ButtonDefault = 1;
    d.ButtonCancel = 1;
    // Yes was added as button 0, so only a result of 0 means Yes.
    return d.Execute() == 0;
}

int AppQuickChoice(const QString &title, const QString &text, const QStringList &buttons)
{
    return QuickChoice(title, text, buttons);
}

int AppQuickChoice(const QString &title, const QString &text, const QStringList &buttons, int defaultButton,
                   int cancelButton)
{
    FXDialog d;
    d.Parent = FindDialogParent();
    d.Title = title;
    d.Text = text;
    d.ButtonDynamicSizing = true;
    for (const QString &b : buttons)
        d.AddButton(b);
    d.ButtonDefault = defaultButton;
    d.ButtonCancel = cancelButton;
    // Execute's result is passed through unchanged as the clicked button's index.
    return d.Execute();
}
