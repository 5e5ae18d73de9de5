#pragma once
// The application-wide error report. Programs create FXApplication instead of QApplication: an
// exception that escapes an event handler, timer or queued call is caught in notify() and handed
// to the installed handler (the theme manager installs its ShowException, which shows the text in
// a message box), and the program goes on. EAbort (a silent abort) is swallowed without a message.
//
// ShowErrorBox is a small custom-painted modal box used until the toolkit's dialogs exist.

#include <QApplication>
#include <QList>
#include <QString>

#include <exception>
#include <functional>

class FXApplication : public QApplication
{
public:
    FXApplication(int &argc, char **argv);
    bool notify(QObject *Receiver, QEvent *Event) override;
};

// The handler FXApplication calls for an escaped exception (null: DefaultExceptionDisplay).
void SetApplicationExceptionHandler(std::function<void(const std::exception &)> Handler);
// Routes the exception currently being handled (call inside a catch block) to the handler;
// EAbort is silent. Returns true when it was reported or swallowed.
void ReportCurrentException();
// The message of an exception (Exception::Message for our own, what() otherwise).
QString ExceptionText(const std::exception &E);
// The framework's plain fallback display: the text on standard error.
void DefaultExceptionDisplay(const QString &Message);

struct FXErrorBoxButton
{
    QString Text;
    QString FontIcon;   // one Segoe glyph, empty for none
    bool Highlight;     // drawn as an accent button
    int Tag;            // returned when clicked
};
// Shows a modal box with a title, a text and a row of buttons; returns the clicked button's Tag,
// or -1 when the box was closed otherwise.
int ShowErrorBox(const QString &Title, const QString &Text, const QList<FXErrorBoxButton> &Buttons);
