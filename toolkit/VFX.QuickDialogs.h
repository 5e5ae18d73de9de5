#pragma once
// The quick dialogs: one call builds, runs and frees a dialog over the active window
// (FindDialogParent), and the input box they use.
//
//   QuickMessage("Missing drive", "That drive is no longer avalabile.");
//   if (QuickQuestion("Confirmation", "Are you sure?", 3) == FXModalResult::Yes) ...  // 3 = Yes|No
//   int i = QuickChoice("Unconfigured USB drive", text, {"Cancel", "Format drive", "Keep data"});
//       // 0, 1, 2 for the clicked button; -1 when closed otherwise (Escape)
//   QString ext; if (QuickInput("Add extension", "Add a new extension type", ext)) ...
//
// QuickQuestion returns the modal result (FXModalResult::Yes = 6, No = 7, ...; 0 when the window
// closed without a button). In QuickChoice the first text is the rightmost button and has the
// keyboard focus at the start.

#include "VFX.Dialogs.h"

class FXInputBox : public FXHeaderedDialog
{
public:
    FXInputBox();
    QString Value;
    QString TextHint;
    bool SelectAll = false;
    bool CanCancel = true;
    bool NumbersOnly = false;
    QChar PasswordChar;
    QFont EditFont;
    // True when OK (the first button) was clicked; Value then holds the edited text.
    bool Execute();

protected:
    FXDialogSizing Sizing() const override;
    void Build(QWidget *Form, QRect &Usable) override;
    void Finished(QWidget *Form) override;

private:
    QWidget *FEdit = nullptr;
};

void QuickMessage(const QString &Title, const QString &Text);
int QuickQuestion(const QString &Title, const QString &Text, StandardButtons Buttons);
int QuickChoice(const QString &Title, const QString &Text, const QStringList &ButtonTexts);
// True and Value written back when OK was clicked; Value unchanged otherwise.
bool QuickInput(const QString &Title, const QString &Text, QString &Value);
