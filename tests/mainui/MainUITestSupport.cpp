/*
 * Drives the program's windows from tests. TModalScript polls the application's active modal
 * widget every 10 ms. Each new dialog is marked and its title recorded, and the next queued step
 * is then run on it from a zero-delay timer. A dialog that arrives with no step left is recorded
 * as unexpected and closed. Free helpers find toolkit buttons by their text, send clicks, wait on
 * a condition while events run, find points inside list items and retitle a track through the tag
 * editor.
 */
#include "MainUITestSupport.h"

#include "VFX.Button.h"
#include "VFX.Lists.h"
#include "VFX.TextBox.h"
#include "Vtr.Tag.GenericEncodeEditor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

TModalScript::TModalScript() : FTimer(new QTimer)
{
    // The timer is deleted with the script, so polling stops then; a script must live as long as
    // the dialogs it answers.
    FTimer->setInterval(10);
    QObject::connect(FTimer, &QTimer::timeout, [this] { Poll(); });
    FTimer->start();
}

TModalScript::~TModalScript()
{
    delete FTimer;
}

void TModalScript::Then(std::function<void(QWidget *)> step)
{
    FSteps.append(std::move(step));
}

void TModalScript::Answer(const QString &buttonText)
{
    Then([buttonText](QWidget *d) { ClickButton(d, buttonText); });
}

QString DialogTitle(QWidget *dialog)
{
    if (!dialog->windowTitle().isEmpty())
        return dialog->windowTitle();
    // The toolkit's dialogs put their title in a text box of its own.
    auto *title = dialog->findChild<FXTextBox *>(QStringLiteral("DialogTitle"));
    return title ? title->Text() : QString();
}

void TModalScript::Poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    // A dialog is marked once handled: the next one may be built at the same address.
    if (!modal || modal->property("_vtr_scripted").toBool() || !modal->isVisible())
        return;
    modal->setProperty("_vtr_scripted", true);
    if (FSteps.isEmpty()) {
        // Not expected: noted and closed, so the test fails instead of waiting for ever.
        Titles.append("unexpected: " + DialogTitle(modal));
        QTimer::singleShot(0, modal, [modal] { modal->close(); });
        return;
    }
    Titles.append(DialogTitle(modal));
    if (qEnvironmentVariableIsSet("VTR_TRACE_MODALS"))
        fprintf(stderr, "modal: %s\n", qPrintable(modal->windowTitle()));
    // Steps are used first in, first out, one per dialog, so Pending() drops as soon as a dialog
    // is taken, before its step has run.
    auto step = FSteps.takeFirst();
    // Run outside the timer's own call: the step may open a nested loop.
    QTimer::singleShot(0, modal, [step, modal] { step(modal); });
}

FXButton *FindButton(QWidget *root, const QString &text)
{
    // Only a visible button matches, and the first one in findChildren order wins.
    for (FXButton *b : root->findChildren<FXButton *>())
        if (b->Text() == text && b->isVisible())
            return b;
    return nullptr;
}

void Click(QWidget *w, QPoint pos)
{
    // (-1, -1) stands for the centre: a 100×40 widget is clicked at (49, 19).
    if (pos == QPoint(-1, -1))
        pos = w->rect().center();
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, pos);
    QApplication::processEvents();
}

void DoubleClick(QWidget *w, QPoint pos)
{
    // A press and release come before the double-click event, so the widget also sees a first
    // click.
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, pos);
    QApplication::processEvents();
}

void ClickButton(QWidget *dialog, const QString &text)
{
    FXButton *b = FindButton(dialog, text);
    if (!b) {
        ADD_FAILURE() << "no button \"" << text.toStdString() << "\" in \"" << dialog->windowTitle().toStdString() << "\"";
        // The dialog is closed so that its modal loop ends instead of hanging the test.
        dialog->close();
        return;
    }
    Click(b);
}

bool WaitUntil(const std::function<bool()> &pred, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < ms)
        QTest::qWait(10);
    // pred is checked once more after the loop, so a condition that is met right at the deadline
    // still counts.
    return pred();
}

QPoint ItemPoint(FXLinearControlList *list, int index, int x)
{
    const QRect r = list->GetItemDisplayRect(index);
    // The point is x pixels from the item's left edge at its vertical centre, so x = 15 on an item
    // whose left edge is 0 gives 15.
    return QPoint(r.left() + x, r.center().y());
}

bool RetitleTrack(const QString &path, const QString &title)
{
    // The editor is chosen by the extension with a dot added, so "a.mp3" gives ".mp3"; no editor
    // or a failed load returns false before anything is written.
    auto editor = TGenericEncodingEditor::CreateNew(QLatin1Char('.') + QFileInfo(path).suffix());
    if (!editor || editor->LoadFromFile(path) != TEncodingProcessStatus::Success)
        return false;
    editor->SetTitle(title);
    return editor->SaveToFile(path) == TEncodingProcessStatus::Success;
}
