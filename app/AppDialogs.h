#pragma once
// The dialogs Rovatune's windows show: the three quick dialogs and the task window that covers a
// window while a long job runs. Every window of the program goes through these functions, so the
// toolkit's own dialogs replace them here in one place.

#include "AppControls.h"

#include <QString>
#include <QStringList>
#include <functional>

class FXAnimatedTextBox;
class FXButton;
class FXProgress;
class FXStandardIcon;
class FXTextBox;

// A message with an OK button, over the active window.
void AppQuickMessage(const QString &title, const QString &text);
// Yes and No; true only for Yes.
bool AppQuickQuestion(const QString &title, const QString &text);
// One button per text, the first one rightmost; the 0-based index clicked, -1 when closed.
int AppQuickChoice(const QString &title, const QString &text, const QStringList &buttons);

// The task window: covers its parent window's client area while the caller runs a job, shows a
// title, a text, a progress bar with a progress text and a Cancel button. It runs no work itself.
class TAppTaskWindow : public TAppLayout
{
    Q_OBJECT
public:
    explicit TAppTaskWindow(QWidget *ParentForm);
    void SetTitle(const QString &Value);
    QString Title() const;
    void SetText(const QString &Value);
    QString Text() const;
    void SetProgressValue(int Value);
    int ProgressValue() const;
    void SetProgressText(const QString &Value);
    QString ProgressText() const { return FProgressText; }
    void SetShowCancel(bool Value);
    bool Canceled() const { return FCanceled; }
    FXButton *CancelButton() const { return FCancel; }
    std::function<void(QWidget *Sender)> OnCancel;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void Place();
    FXTextBox *FTitle;
    FXTextBox *FText;
    FXStandardIcon *FIcon;
    FXProgress *FProgress;
    FXAnimatedTextBox *FProgressLabel;
    FXButton *FCancel;
    TAppLayout *FButtons;
    QString FProgressText;
    bool FCanceled = false;
};
