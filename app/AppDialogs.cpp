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
