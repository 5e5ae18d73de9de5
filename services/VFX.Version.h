#pragma once
// The main program's four-part version record; fills itself from the update service.

#include "Vtr.Version.h"

struct FXVersion
{
    qint32 Major = 0;
    qint32 Minor = 0;
    qint32 Maintenance = 0;
    qint32 Build = 0;
    // The service's last reply; set by APILoad only.
    QJsonObject APIResponse;

    FXVersion() = default;
    explicit FXVersion(const QString &From) { Parse(From); }
    FXVersion(qint32 AMajor, qint32 AMinor, qint32 AMaintenance, qint32 ABuild)
        : Major(AMajor), Minor(AMinor), Maintenance(AMaintenance), Build(ABuild) {}
    static FXVersion Create(const QString &From) { return FXVersion(From); }
    static FXVersion Create(qint32 AMajor, qint32 AMinor, qint32 AMaintenance, qint32 ABuild)
    {
        return FXVersion(AMajor, AMinor, AMaintenance, ABuild);
    }

    void Clear();
    // As TVersion::Parse: throws EConvertError with the numbers before the bad piece set.
    void Parse(const QString &From);
    bool Empty() const;

    int CompareTo(const FXVersion &Other) const;  // -1, 0, 1
    bool NewerThan(const FXVersion &Other) const { return CompareTo(Other) == 1; }
    bool OlderThan(const FXVersion &Other) const { return CompareTo(Other) == -1; }
    friend bool operator==(const FXVersion &A, const FXVersion &B) { return A.CompareTo(B) == 0; }
    friend bool operator!=(const FXVersion &A, const FXVersion &B) { return A.CompareTo(B) != 0; }

    QString ToString() const;  // without the build
    QString ToString(bool IncludeBuild) const;
    QString ToString(const QString &Separator, bool IncludeBuild) const;

    // Posts the version request to Endpoint (https only, certificate checked) and parses the
    // reply's string member "version". Throws on any failure; APIResponse keeps the reply object
    // once one was read.
    void APILoad(const QString &AppName, const FXVersion &Current, const QString &Endpoint);
    void APILoad(const QString &AppName, const QString &Endpoint);
    // The string member JSONValue of APIResponse, or empty text. Never throws.
    QString GetDownloadLink(const QString &JSONValue) const;
    void NetworkLoad(const QString &URL);
    void HtmlLoad(const QString &URL);
};
