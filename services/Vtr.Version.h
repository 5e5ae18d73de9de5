#pragma once
// Four-part version record (Major.Minor.Maintenance.Build) with parse, compare and text form.
// The uninstaller's copy; the main program uses FXVersion (VFX.Version.h).
//
// Two library targets build this unit: `vtr_version_record` (parse, compare, text only; no network
// code, for the uninstaller) and `vtr_update` (adds the update-service calls).

#include "Platform.Exceptions.h"

#include <QJsonObject>
#include <QString>
#include <QtGlobal>

// A text that is not a number.
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

// Shared by TVersion and FXVersion.
namespace vtrversion {
// Splits and converts into Numbers[4]; throws EConvertError after setting the pieces before the
// bad one.
void ParseInto(const QString &From, qint32 (&Numbers)[4]);
int Compare(const qint32 (&A)[4], const qint32 (&B)[4]);
QString Format(const qint32 (&Numbers)[4], const QString &Separator, bool IncludeBuild);
QString ReadStringMember(const QJsonObject &Object, const QString &Name);
// HtmlLoad's cleaning of a reply body.
QString CleanHtmlVersionText(const QString &Text);
#ifndef VTR_VERSION_RECORD_ONLY
// The request body: compact JSON, UTF-8, every character below 32 or above 127 as \uXXXX.
QByteArray BuildRequestBody(const QString &AppName, const QString &ClientVersion);
// POSTs the body and returns the reply, which must be a JSON object.
QJsonObject PostVersionRequest(const QString &Endpoint, const QByteArray &Body);
// The reply's string member "version"; EConvertError when it has none.
QString ReplyVersion(const QJsonObject &Reply);
// GET URL; NoCache asks every cache on the way for a fresh copy.
QString FetchText(const QString &URL, bool NoCache);
#endif

// The four numbers and what works on them alone. TVersion and FXVersion derive from it (V is the
// deriving record) and add their own update-service calls.
template <class V>
struct TFourPartVersion
{
    qint32 Major = 0;
    qint32 Minor = 0;
    qint32 Maintenance = 0;
    qint32 Build = 0;
    // The service's last reply; set by APILoad only.
    QJsonObject APIResponse;

    // The deriving records take these constructors over (`using`).
    TFourPartVersion() = default;
    explicit TFourPartVersion(const QString &From) { Parse(From); }
    TFourPartVersion(qint32 AMajor, qint32 AMinor, qint32 AMaintenance, qint32 ABuild)
        : Major(AMajor), Minor(AMinor), Maintenance(AMaintenance), Build(ABuild) {}
    static V Create(const QString &From) { return V(From); }
    static V Create(qint32 AMajor, qint32 AMinor, qint32 AMaintenance, qint32 ABuild)
    {
        return V(AMajor, AMinor, AMaintenance, ABuild);
    }

    void Clear() { Major = Minor = Maintenance = Build = 0; }
    // Separator "." if present, else ",", else "-", else the whole text is one number. Pieces
    // after the fourth are ignored, missing ones are 0. A piece that is not a decimal 32-bit
    // integer throws EConvertError; the numbers before it stay set.
    void Parse(const QString &From)
    {
        qint32 n[4] = {};
        try {
            ParseInto(From, n);
        } catch (...) {
            Set(n);
            throw;
        }
        Set(n);
    }
    bool Empty() const { return Major == 0 && Minor == 0 && Maintenance == 0 && Build == 0; }

    int CompareTo(const V &Other) const // -1, 0, 1
    {
        const qint32 a[4] = {Major, Minor, Maintenance, Build};
        const qint32 b[4] = {Other.Major, Other.Minor, Other.Maintenance, Other.Build};
        return Compare(a, b);
    }
    bool NewerThan(const V &Other) const { return CompareTo(Other) == 1; }
    bool OlderThan(const V &Other) const { return CompareTo(Other) == -1; }
    friend bool operator==(const V &A, const V &B) { return A.CompareTo(B) == 0; }
    friend bool operator!=(const V &A, const V &B) { return A.CompareTo(B) != 0; }

    QString ToString() const { return ToString(QStringLiteral("."), false); } // "1.1.0": no build
    QString ToString(bool IncludeBuild) const { return ToString(QStringLiteral("."), IncludeBuild); }
    QString ToString(const QString &Separator, bool IncludeBuild) const
    {
        const qint32 n[4] = {Major, Minor, Maintenance, Build};
        return Format(n, Separator, IncludeBuild);
    }

    // The string member JSONValue of APIResponse, or empty text. Never throws.
    QString GetDownloadLink(const QString &JSONValue) const { return ReadStringMember(APIResponse, JSONValue); }

#ifndef VTR_VERSION_RECORD_ONLY
    // GET URL and Parse the whole body.
    void NetworkLoad(const QString &URL) { Parse(FetchText(URL, false)); }
    // GET URL without caches, trim, drop carriage returns and one pair of enclosing single
    // quotes, then Parse.
    void HtmlLoad(const QString &URL) { Parse(CleanHtmlVersionText(FetchText(URL, true))); }
#endif

private:
    void Set(const qint32 (&N)[4])
    {
        Major = N[0];
        Minor = N[1];
        Maintenance = N[2];
        Build = N[3];
    }
};
} // namespace vtrversion

struct TVersion : vtrversion::TFourPartVersion<TVersion>
{
    using TFourPartVersion::TFourPartVersion;

#ifndef VTR_VERSION_RECORD_ONLY
    // Posts {"mode":"getversion","app":AppName[,"client-version":Current]} to Endpoint (https
    // only) and reads "version" of the reply. The reply's "result" must be true, else the reply's
    // "message" is the error. Any failure throws (Vtr.Https.h for the transport's errors).
    void APILoad(const QString &AppName, const TVersion &Current, const QString &Endpoint);
    void APILoad(const QString &AppName, const QString &Endpoint);
#endif
};
