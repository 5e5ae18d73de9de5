/*
 * Fills the manager's update-window hooks with the toolkit's dialogs and installs them through
 * SetUpdateWindows. It first adds the extra certificates to the default HTTPS configuration.
 */
#include "VFX.UpdateWindows.h"

#include "VFX.AppManager.h"
#include "VFX.FormTemplates.h"
#include "VFX.QuickDialogs.h"
#include "Vtr.Https.h"

void InstallUpdateWindows()
{
    try {
        AddExtraCertificatesToDefaultConfiguration();
    } catch (const Exception &) {
        // An unreadable file: the manager's check reports it as a failed check.
    }
    FXUpdateWindows w;
    w.ShowMessage = [](QWidget *, const QString &Title, const QString &Text) {
        QuickMessage(Title, Text);
    };
    w.ShowUpdateCheckScreen = [](QWidget *Owner, const QString &, const QString &,
                                 const QString &) -> QWidget * {
        // The checking window is titled with the application name, and the title and texts passed
        // in are ignored.
        QPointer<FXTaskExecutingTemplate> screen;
        // The manager keeps events running for its wait itself.
        ShowUpdateCheckScreen(Owner, screen, AppManagerClass()->ApplicationName(), 0);
        return screen.data();
    };
    w.CloseUpdateCheckScreen = [](QWidget *Screen) {
        // A widget that is not an FXTaskExecutingTemplate casts to null, and that null is what
        // CloseUpdateCheckScreen receives.
        QPointer<FXTaskExecutingTemplate> screen = qobject_cast<FXTaskExecutingTemplate *>(Screen);
        CloseUpdateCheckScreen(screen);
    };
    w.ShowUpdateWindow = [](QWidget *Owner, const FXUpdateOffer &Offer) {
        // This hook is called only for a newer version to offer, so the outcome is built as a
        // successful check with a new version.
        FXUpdateCheckOutcome outcome;
        outcome.CheckSuccess = true;
        outcome.NewVersion = true;
        outcome.DownloadLink = Offer.DownloadURL;
        outcome.ApplicationName = Offer.AppName;
        ShowUpdateOffer(Owner, !Offer.AllowSnooze, outcome);
    };
    SetUpdateWindows(w);
}
