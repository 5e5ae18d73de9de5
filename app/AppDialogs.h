#pragma once
// The dialogs Rovatune's windows show: the three quick dialogs and the task window that covers a
// window while a long job runs, and the update windows of the application manager. Every window
// of the program goes through here.

#include <QString>
#include <QStringList>

class FXTaskExecutingTemplate;
using TAppTaskWindow = FXTaskExecutingTemplate;

// A message with an OK button, over the active window.
void AppQuickMessage(const QString &title, const QString &text);
// Yes and No; true only for Yes.
bool AppQuickQuestion(const QString &title, const QString &text);
// Yes and No with a warning sign, No the default button (Enter) and the answer to Escape; true only
// for Yes.
bool AppQuickRiskyQuestion(const QString &title, const QString &text);
// One plain button per text; the 0-based index clicked, -1 when closed otherwise.
int AppQuickChoice(const QString &title, const QString &text, const QStringList &buttons);
// The same with a default button (Enter, and the focus first) and a button Escape answers.
int AppQuickChoice(const QString &title, const QString &text, const QStringList &buttons, int defaultButton,
                   int cancelButton);

