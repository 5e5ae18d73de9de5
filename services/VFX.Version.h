#pragma once
// The main program's four-part version record; fills itself from the update service.

#include "Vtr.Version.h"

struct FXVersion : vtrversion::TFourPartVersion<FXVersion>
{
    using TFourPartVersion::TFourPartVersion;

    // Posts the version request to Endpoint (https only, certificate checked) and parses the
    // reply's string member "version"; unlike TVersion it does not look at "result". Throws on
    // any failure; APIResponse keeps the reply object once one was read.
    void APILoad(const QString &AppName, const FXVersion &Current, const QString &Endpoint);
    void APILoad(const QString &AppName, const QString &Endpoint);
};
