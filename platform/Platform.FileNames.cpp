/*
 * Converts file names between raw bytes and Qt text so that any name survives the round trip.
 * NameFromNative first scans for the first byte that does not begin a strict UTF-8 sequence; a
 * fully valid name goes to Qt in one call, otherwise each undecodable byte becomes the lone low
 * surrogate U+DC00 + byte. NativeName reverses this, writing each such kept character back as its
 * byte. HasRawBytes and DisplayName both rely on IsRawByteAt to tell kept bytes from halves of
 * real surrogate pairs.
 */
#include "Platform.FileNames.h"

namespace platform {

namespace {

constexpr char16_t kRawBase = 0xDC00;

// Length of the valid UTF-8 sequence at p (1..4), or 0 when the bytes there do not decode:
// overlong forms, surrogates and values past U+10FFFF are refused as a strict decoder does.
int SequenceAt(const unsigned char *p, qsizetype left, char32_t &cp)
{
    const unsigned char b = p[0];
    int n;
    char32_t min;
    if (b < 0x80) {
        cp = b;
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        n = 2, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4, cp = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the name counts as undecodable, so its lead byte is kept
    // raw.
    if (left < n)
        return 0;
    for (int k = 1; k < n; ++k) {
        if ((p[k] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[k] & 0x3F);
    }
    // C0 80 builds cp 0, below min 0x80, so this overlong form is refused; ED A0 80 builds 0xD800
    // and is refused as a surrogate.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

void AppendUtf8(QByteArray &out, char32_t cp)
{
    if (cp < 0x80) {
        out.append(char(cp));
    } else if (cp < 0x800) {
        out.append(char(0xC0 | (cp >> 6)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.append(char(0xE0 | (cp >> 12)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else {
        out.append(char(0xF0 | (cp >> 18)));
        out.append(char(0x80 | ((cp >> 12) & 0x3F)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    }
}

bool HasSurrogates(const QString &name)
{
    for (QChar c : name)
        if (c.isSurrogate())
            return true;
    return false;
}

} // namespace

QString NameFromNative(const QByteArray &name)
{
    const auto *p = reinterpret_cast<const unsigned char *>(name.constData());
    const qsizetype size = name.size();
    // Nearly every name is valid: check first, then let Qt decode it in one go.
    qsizetype i = 0;
    char32_t cp;
    while (i < size) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const int n = SequenceAt(p + i, size - i, cp);
        if (n == 0)
            break;
        i += n;
    }
    // The scan stops at the first bad sequence, so i equals size only when every byte decoded.
    if (i == size)
        return QString::fromUtf8(name);

    // Bytes before i are known valid, so Qt decodes that prefix; from i on, each sequence is
    // decoded here. For example, "a\xFFb" gives "a", then U+DCFF, then "b".
    QString out = QString::fromUtf8(name.constData(), i);
    while (i < size) {
        const int n = SequenceAt(p + i, size - i, cp);
        if (n == 0) {
            // ASCII always decodes, so only bytes 0x80..0xFF land here, giving characters
            // U+DC80..U+DCFF.
            out.append(QChar(char16_t(kRawBase + p[i])));
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            out.append(QChar::highSurrogate(cp));
            out.append(QChar::lowSurrogate(cp));
        } else {
            out.append(QChar(char16_t(cp)));
        }
        i += n;
    }
    return out;
}

bool IsRawByteAt(const QString &name, qsizetype i)
{
    const char16_t c = name[i].unicode();
    // A low surrogate right after a high surrogate is the second half of a real pair, not a kept
    // byte.
    return c >= kRawBase + 0x80 && c <= kRawBase + 0xFF && (i == 0 || !name[i - 1].isHighSurrogate());
}

QByteArray NativeName(const QString &name)
{
    // Kept bytes are surrogates, so text without any surrogate needs no byte-by-byte work.
    if (!HasSurrogates(name))
        return name.toUtf8();
    QByteArray out;
    out.reserve(name.size() * 3);
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (IsRawByteAt(name, i)) {
            out.append(char(c.unicode() - kRawBase));
        } else if (c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            AppendUtf8(out, QChar::surrogateToUcs4(c, name[i + 1]));
            ++i;
        } else if (c.isSurrogate()) {
            AppendUtf8(out, 0xFFFD);  // a lone surrogate that no name read here can hold
        } else {
            AppendUtf8(out, c.unicode());
        }
    }
    return out;
}

bool HasRawBytes(const QString &name)
{
    for (qsizetype i = 0; i < name.size(); ++i)
        if (name[i].isLowSurrogate() && IsRawByteAt(name, i))
            return true;
    return false;
}

QString DisplayName(const QString &name)
{
    if (!HasRawBytes(name))
        return name;
    QString out = name;
    // Tested against the unchanged name, so replacing one character cannot alter how its neighbour
    // is judged.
    for (qsizetype i = 0; i < out.size(); ++i)
        if (IsRawByteAt(name, i))
            out[i] = QChar::ReplacementCharacter;
    return out;
}

} // namespace platform
