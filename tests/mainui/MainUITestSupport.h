#pragma once
// Driving Rovatune's windows in tests: answering the modal dialogs as they open, clicking toolkit
// buttons by their text, and a main window over a stick.

#include "SyncTestSupport.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class FXButton;
class FXLinearControlList;
class QTimer;
class QWidget;
class TForm1;

// Answers modal dialogs in order: each step runs once on the next modal window that opens.
class TModalScript
{
public:
    TModalScript();
    ~TModalScript();
    // Step: gets the dialog; it must close it (e.g. ClickButton).
    void Then(std::function<void(QWidget *dialog)> step);
    // Clicks the button with this text in the next dialog and records its title.
    void Answer(const QString &buttonText);
    // Titles of the dialogs met, in order.
    QStringList Titles;
    // Texts of every toolkit text/label seen per dialog are not kept; a dialog's window title is.
    int Pending() const { return int(FSteps.size()); }

private:
    void Poll();
    QList<std::function<void(QWidget *)>> FSteps;
    QTimer *FTimer;
};

// A dialog's caption, else its title line.
QString DialogTitle(QWidget *dialog);
// The toolkit button with this text below root (visible ones first), or null.
FXButton *FindButton(QWidget *root, const QString &text);
// Clicks a widget with the left button at pos (its centre by default) and lets events run.
void Click(QWidget *w, QPoint pos = QPoint(-1, -1));
void DoubleClick(QWidget *w, QPoint pos);
// Clicks the button with this text in dialog; fails the test when there is none.
void ClickButton(QWidget *dialog, const QString &text);
// Runs events until pred holds or ms pass; returns pred().
bool WaitUntil(const std::function<bool()> &pred, int ms = 10000);
// Point inside item i of a list: x from the item's left.
QPoint ItemPoint(FXLinearControlList *list, int index, int x);
// Gives a library track a new title through the tag editor, as a user's tag program would; false
// when the editor cannot read or write it.
bool RetitleTrack(const QString &path, const QString &title);
