#pragma once
// Shared set-up of the application manager tests: a private configuration folder (fixed for the
// whole test program, as the manager reads it once) and the update windows recorded instead of
// shown.
#include "VFX.AppManager.h"

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

namespace updatetest {

inline QString ConfigHome()
{
    static QTemporaryDir dir;
    static const bool set = [] {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
        return true;
    }();
    (void)set;
    return dir.path() + QStringLiteral("/");
}

struct ShownWindows
{
    QStringList Messages;  // "title|text"
    QList<FXUpdateOffer> Offers;
    int CheckScreens = 0;
    int ClosedScreens = 0;
    QString CheckScreenText;
};

inline ShownWindows &Shown()
{
    static ShownWindows shown;
    return shown;
}

// Records every window instead of showing it, and starts each test from a clean state.
inline void ResetManagerState()
{
    ConfigHome();
    QDir(ConfigHome()).removeRecursively();
    QDir().mkpath(ConfigHome());
    Shown() = ShownWindows();
    FXUpdateWindows w;
    w.ShowMessage = [](QWidget *, const QString &Title, const QString &Text) {
        Shown().Messages << Title + "|" + Text;
    };
    w.ShowUpdateCheckScreen = [](QWidget *, const QString &, const QString &Text, const QString &) {
        ++Shown().CheckScreens;
        Shown().CheckScreenText = Text;
        return new QWidget;
    };
    w.CloseUpdateCheckScreen = [](QWidget *Screen) {
        ++Shown().ClosedScreens;
        delete Screen;
    };
    w.ShowUpdateWindow = [](QWidget *, const FXUpdateOffer &Offer) { Shown().Offers << Offer; };
    SetUpdateWindows(w);
    FXAppManagerClass *m = AppManagerClass();
    m->SetLastUpdateCheck(QDateTime());
    m->SetServerVersion(FXVersion());
    m->SetWorkAreasForTesting({});
}

} // namespace updatetest
