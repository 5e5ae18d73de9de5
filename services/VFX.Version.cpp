#include "VFX.Version.h"

#include "Vtr.Https.h"

#include <QJsonValue>

namespace {
void Load(FXVersion &V, const qint32 (&N)[4])
{
    V.Major = N[0];
    V.Minor = N[1];
    V.Maintenance = N[2];
    V.Build = N[3];
}
} // namespace

void FXVersion::Clear()
{
    Major = Minor = Maintenance = Build = 0;
}

void FXVersion::Parse(const QString &From)
{
    qint32 n[4] = {};
    try {
        vtrversion::ParseInto(From, n);
    } catch (...) {
        Load(*this, n);
        throw;
    }
    Load(*this, n);
}

bool FXVersion::Empty() const
{
    return Major == 0 && Minor == 0 && Maintenance == 0 && Build == 0;
}

int FXVersion::CompareTo(const FXVersion &Other) const
{
    const qint32 a[4] = {Major, Minor, Maintenance, Build};
    const qint32 b[4] = {Other.Major, Other.Minor, Other.Maintenance, Other.Build};
    return vtrversion::Compare(a, b);
}

QString FXVersion::ToString() const
{
    return ToString(QStringLiteral("."), false);
}

QString FXVersion::ToString(bool IncludeBuild) const
{
    return ToString(QStringLiteral("."), IncludeBuild);
}

QString FXVersion::ToString(const QString &Separator, bool IncludeBuild) const
{
    const qint32 n[4] = {Major, Minor, Maintenance, Build};
    return vtrversion::Format(n, Separator, IncludeBuild);
}

void FXVersion::APILoad(const QString &AppName, const FXVersion &Current, const QString &Endpoint)
{
    const QByteArray body =
        vtrversion::BuildRequestBody(AppName, Current.Empty() ? QString() : Current.ToString(true));
    APIResponse = vtrversion::PostVersionRequest(Endpoint, body);
    const QJsonValue version = APIResponse.value(QStringLiteral("version"));
    if (!version.isString())
        throw EConvertError(QStringLiteral("The update service's reply has no version"));
    Parse(version.toString());
}

void FXVersion::APILoad(const QString &AppName, const QString &Endpoint)
{
    APILoad(AppName, FXVersion(), Endpoint);
}

QString FXVersion::GetDownloadLink(const QString &JSONValue) const
{
    return vtrversion::ReadStringMember(APIResponse, JSONValue);
}

void FXVersion::NetworkLoad(const QString &URL)
{
    Parse(QString::fromUtf8(HttpsGet(URL, THttpsOptions())));
}

void FXVersion::HtmlLoad(const QString &URL)
{
    THttpsOptions options;
    options.NoCache = true;
    Parse(vtrversion::CleanHtmlVersionText(QString::fromUtf8(HttpsGet(URL, options))));
}
