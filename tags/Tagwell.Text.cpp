/*
 * Converts between Unicode text and Windows-1252, UTF-8 and Latin-1 bytes, and offers trimming and
 * ASCII upper-casing for field names. Both Windows-1252 directions read the same table for bytes
 * 0x80 to 0x9F, so encoding mirrors decoding; every other byte stands for the code point of the
 * same value.
 */
#include "Tagwell.Text.h"

#include <QStringDecoder>

namespace tagtext {

namespace {
// Windows-1252 0x80..0x9F; 0 marks the unassigned bytes.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};
} // namespace

QString AnsiToUnicode(const char *data, qsizetype size)
{
    // Each byte yields exactly one UTF-16 unit, so the string is sized up front.
    QString result(size, Qt::Uninitialized);
    QChar *out = result.data();
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        char16_t c = b;
        if (b >= 0x80 && b < 0xA0 && Cp1252High[b - 0x80] != 0)
            c = Cp1252High[b - 0x80];
        out[i] = QChar(c);
    }
    return result;
}

QString AnsiToUnicode(const QByteArray &bytes)
{
    return AnsiToUnicode(bytes.constData(), bytes.size());
}

bool UnicodeToAnsiExact(const QString &text, QByteArray &out)
{
    out.clear();
    out.reserve(text.size());
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        // Code points below 0x80 and from 0xA0 to 0xFF are their own byte. Anything else searches
        // the table, where a zero entry also matches its own C1 code, so a C1 character decoded
        // from an unassigned byte encodes back to that byte.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out.append(char(c));
            continue;
        }
        int found = -1;
        for (int i = 0; i < 32; ++i) {
            if (Cp1252High[i] == c || (Cp1252High[i] == 0 && c == 0x80 + i)) {
                found = i;
                break;
            }
        }
        // When false is returned, out holds the bytes converted so far.
        if (found < 0)
            return false;
        out.append(char(0x80 + found));
    }
    return true;
}

bool DecodeUtf8(const QByteArray &bytes, QString &out)
{
    // Decodes the whole array in one stateless call, so hasError also reports a sequence cut off
    // at the end.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    out = decoder.decode(bytes);
    return !decoder.hasError();
}

QString Latin1ToUnicode(const char *data, qsizetype size)
{
    return QString::fromLatin1(data, size);
}

QString TrimControls(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Tests the code value rather than QChar::isSpace, so NUL and other controls are trimmed while
    // non-ASCII spaces such as U+00A0 stay.
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

QString UpperAscii(QString text)
{
    for (QChar &c : text)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return text;
}

} // namespace tagtext
