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
    return QuickQuestion(title, text, ButtonBit(StandardButton::Yes) | ButtonBit(StandardButton::No)) == FXModalResult::Yes;
}

int AppQuickChoice(const QString &title, const QString &text, const QStringList &buttons)
{
    return QuickChoice(title, text, buttons);
}

void InstallUpdateWindows()
{
    FXUpdateWindows w;
    w.ShowMessage = [](QWidget *, const QString &title, const QString &text) { QuickMessage(title, text); };
    w.ShowUpdateCheckScreen = [](QWidget *owner, const QString &title, const QString &text,
                                 const QString &progressText) -> QWidget * {
        auto *t = new FXTaskExecutingTemplate(owner);
        t->CloseAction = FXFormCloseAction::Free;
        t->SetTitle(title);
        t->SetText(text);
        t->SetProgressText(progressText);
        t->SetShowCancel(false);
        t->show();
        t->raise();
        return t;
    };
    w.CloseUpdateCheckScreen = [](QWidget *screen) {
        if (!screen)
            return;
        screen->hide();
        screen->deleteLater();
    };
    w.ShowUpdateWindow = [](QWidget *owner, const FXUpdateOffer &offer) {
        auto *t = new FXFormUpdateTemplate(owner);
        t->CloseAction = FXFormCloseAction::Free;
        t->SetAppName(offer.AppName);
        t->SetAllowSnooze(offer.AllowSnooze);
        t->DownloadURL = offer.DownloadURL;
        t->InstallParameters = offer.InstallParameters;
        t->show();
        t->raise();
    };
    SetUpdateWindows(w);
}
