/*
 * Asks the update service for an application's version and parses the reply into this record.
 */
#include "VFX.Version.h"

void FXVersion::APILoad(const QString &AppName, const FXVersion &Current, const QString &Endpoint)
{
    // An empty current version is sent as empty text.
    const QByteArray body =
        vtrversion::BuildRequestBody(AppName, Current.Empty() ? QString() : Current.ToString(true));
    APIResponse = vtrversion::PostVersionRequest(Endpoint, body);
    Parse(vtrversion::ReplyVersion(APIResponse));
}

void FXVersion::APILoad(const QString &AppName, const QString &Endpoint)
{
    APILoad(AppName, FXVersion(), Endpoint);
}
