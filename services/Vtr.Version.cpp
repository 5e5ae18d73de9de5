/*
 * Splits version text on one separator into four 32-bit numbers, compares them piece by piece and
 * formats them back. Unless VTR_VERSION_RECORD_ONLY is defined, it also builds a JSON request by
 * hand, posts it over HTTPS, checks the reply and parses its version into the record.
 */
#include "Vtr.Version.h"

#include <QStringList>
#include <QJsonValue>

#ifndef VTR_VERSION_RECORD_ONLY
#include "Vtr.Https.h"

#include <QJsonDocument>
#include <QJsonParseError>
#endif

namespace vtrversion {

namespace {
qint32 ToInt32(const QString &Piece)
{
    // Surrounding spaces are ignored, so " 7 " gives 7; "7a" or an empty piece throws with the
    // original piece in the message.
    const QString t = Piece.trimmed();
    bool ok = false;
    const qint32 v = t.toInt(&ok, 10);
    // toInt accepts a leading sign; nothing else may be in the piece.
    if (!ok || t.isEmpty())
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(Piece));
    return v;
}
} // namespace

void ParseInto(const QString &From, qint32 (&Numbers)[4])
{
    QChar separator;
    // The first of '.', ',' and '-' found anywhere decides: "1.2-3" splits on '.' into "1" and
    // "2-3", and the second piece throws.
    for (QChar c : {QChar('.'), QChar(','), QChar('-')})
        if (separator.isNull() && From.contains(c))
            separator = c;
    const QStringList pieces = separator.isNull() ? QStringList{From} : From.split(separator);
    // Zeroed first, so missing pieces read as 0 and, on a throw, the earlier pieces stay set:
    // "1,2" gives {1,2,0,0}.
    for (qint32 &n : Numbers)
        n = 0;
    for (int i = 0; i < pieces.size() && i < 4; ++i)
        Numbers[i] = ToInt32(pieces[i]);
}

int Compare(const qint32 (&A)[4], const qint32 (&B)[4])
{
    // Lexicographic from Major down: {1,10,0,0} against {1,9,0,0} returns 1 at the second number.
    for (int i = 0; i < 4; ++i)
        if (A[i] != B[i])
            return A[i] < B[i] ? -1 : 1;
    return 0;
}

QString Format(const qint32 (&Numbers)[4], const QString &Separator, bool IncludeBuild)
{
    QString s = QString::number(Numbers[0]) + Separator + QString::number(Numbers[1]) + Separator +
                QString::number(Numbers[2]);
    if (IncludeBuild)
        s += Separator + QString::number(Numbers[3]);
    return s;
}

QString ReadStringMember(const QJsonObject &Object, const QString &Name)
{
    const QJsonValue v = Object.value(Name);
    // A missing member and a non-string value both give empty text.
    return v.isString() ? v.toString() : QString();
}

QString CleanHtmlVersionText(const QString &Text)
{
    QString s = Text.trimmed();
    s.remove(QChar('\r'));
    // Only one enclosing pair is removed, and doubled quotes inside it collapse: "'1.2''3'"
    // becomes "1.2'3".
    if (s.size() >= 2 && s.startsWith(QChar('\'')) && s.endsWith(QChar('\''))) {
        s = s.mid(1, s.size() - 2);
        s.replace(QStringLiteral("''"), QStringLiteral("'"));
    }
    return s;
}

#ifndef VTR_VERSION_RECORD_ONLY
namespace {
void AppendJsonString(QByteArray &Out, const QString &Text)
{
    static const char hex[] = "0123456789ABCDEF";
    Out += '"';
    for (QChar ch : Text) {
        const char16_t c = ch.unicode();
        if (c == u'"')
            Out += "\\\"";
        else if (c == u'\\')
            Out += "\\\\";
        else if (c < 32 || c > 127) {
            // UTF-16 code units: a character outside the BMP becomes its surrogate pair.
            Out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                Out += hex[(c >> shift) & 0xF];
        } else
            Out += char(c);
    }
    Out += '"';
}
} // namespace

QByteArray BuildRequestBody(const QString &AppName, const QString &ClientVersion)
{
    QByteArray body = "{\"mode\":\"getversion\",\"app\":";
    AppendJsonString(body, AppName);
    if (!ClientVersion.isEmpty()) {
        body += ",\"client-version\":";
        AppendJsonString(body, ClientVersion);
    }
    body += '}';
    return body;
}

QJsonObject PostVersionRequest(const QString &Endpoint, const QByteArray &Body)
{
    THttpsOptions options;
    options.Headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
    // Default options apply: a 1 MiB reply limit and the process-wide timeouts.
    const QByteArray reply = HttpsPost(Endpoint, Body, options);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(reply, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw EHttpsError(QStringLiteral("The update service's reply is not a JSON object"));
    return doc.object();
}

QString ReplyVersion(const QJsonObject &Reply)
{
    const QJsonValue version = Reply.value(QStringLiteral("version"));
    if (!version.isString())
        throw EConvertError(QStringLiteral("The update service's reply has no version"));
    return version.toString();
}

QString FetchText(const QString &URL, bool NoCache)
{
    THttpsOptions options;
    options.NoCache = NoCache;
    return QString::fromUtf8(HttpsGet(URL, options));
}
#endif

} // namespace vtrversion

#ifndef VTR_VERSION_RECORD_ONLY
void TVersion::APILoad(const QString &AppName, const TVersion &Current, const QString &Endpoint)
{
    const QByteArray body =
        vtrversion::BuildRequestBody(AppName, Current.Empty() ? QString() : Current.ToString(true));
    APIResponse = vtrversion::PostVersionRequest(Endpoint, body);
    const QJsonValue result = APIResponse.value(QStringLiteral("result"));
    // A missing or non-boolean result counts as a refusal, the same as false.
    if (!result.isBool() || !result.toBool()) {
        const QString message = APIResponse.value(QStringLiteral("message")).toString();
        throw Exception(message.isEmpty() ? QStringLiteral("The update service refused the request")
                                          : message);
    }
    // APIResponse keeps the reply even when Parse then throws.
    Parse(vtrversion::ReplyVersion(APIResponse));
}

void TVersion::APILoad(const QString &AppName, const QString &Endpoint)
{
    APILoad(AppName, TVersion(), Endpoint);
}

#endif
