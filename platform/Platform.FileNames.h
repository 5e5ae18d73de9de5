#pragma once
// File names are bytes on Linux, and not every name is UTF-8 (a stick written by another system,
// an old library). Names are held as text; each byte that does not decode is kept as the lone
// low surrogate U+DC00 + byte, so the text always goes back to the very bytes it came from.

#include <QByteArray>
#include <QString>

namespace platform {

// Text of a name or path read from the system.
QString NameFromNative(const QByteArray &name);
// The bytes of a name or path made by NameFromNative (or of any ordinary text).
QByteArray NativeName(const QString &name);
// True when name holds bytes that are not UTF-8.
bool HasRawBytes(const QString &name);
// True when the character at i is a kept byte (a low surrogate that pairs with nothing).
bool IsRawByteAt(const QString &name, qsizetype i);
// The name for people to read: each kept byte shows as U+FFFD.
QString DisplayName(const QString &name);

} // namespace platform
