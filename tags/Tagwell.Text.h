#pragma once
// Text conversions shared by the tag readers. The "system ANSI code page" of tag data is fixed to
// Windows-1252 (what legacy tags written on Windows machines almost always use), so results never
// depend on the locale of the machine.

#include <QByteArray>
#include <QString>

namespace tagtext {

// Windows-1252 bytes to text (the five unassigned bytes map to the C1 control of the same value).
QString AnsiToUnicode(const QByteArray &bytes);
QString AnsiToUnicode(const char *data, qsizetype size);
// Text to Windows-1252; true when every character has a byte (the round trip is exact).
bool UnicodeToAnsiExact(const QString &text, QByteArray &out);
// Strict UTF-8: false on any malformed sequence.
bool DecodeUtf8(const QByteArray &bytes, QString &out);
// ISO-8859-1: each byte is the code point of the same value.
QString Latin1ToUnicode(const char *data, qsizetype size);
// Removes leading and trailing characters whose code is 32 or below.
QString TrimControls(const QString &text);
// a-z to A-Z, every other character as it is (field names compare without regard to the locale).
QString UpperAscii(QString text);

} // namespace tagtext
