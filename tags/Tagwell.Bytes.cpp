/*
 * Writes 32-bit integers into four bytes, most significant first, least significant first, or as
 * ID3 synchsafe with seven bits per byte; the Append forms go through a four-byte scratch array.
 * Example: 0x12345678 gives 12 34 56 78 big-endian and 78 56 34 12 little-endian.
 */
#include "Tagwell.Bytes.h"

namespace Bytes {

void PutBE32(char *out, uint32_t value)
{
    out[0] = char(value >> 24);
    out[1] = char(value >> 16);
    out[2] = char(value >> 8);
    out[3] = char(value);
}

void PutLE32(char *out, uint32_t value)
{
    out[0] = char(value);
    out[1] = char(value >> 8);
    out[2] = char(value >> 16);
    out[3] = char(value >> 24);
}

void PutSynchsafe32(char *out, uint32_t value)
{
    // Example: 255 gives 00 00 01 7F.
    out[0] = char((value >> 21) & 0x7F);
    out[1] = char((value >> 14) & 0x7F);
    out[2] = char((value >> 7) & 0x7F);
    out[3] = char(value & 0x7F);
}

void AppendBE32(QByteArray &out, uint32_t value)
{
    char b[4];
    PutBE32(b, value);
    out.append(b, 4);
}

void AppendLE32(QByteArray &out, uint32_t value)
{
    char b[4];
    PutLE32(b, value);
    out.append(b, 4);
}

void AppendSynchsafe32(QByteArray &out, uint32_t value)
{
    char b[4];
    PutSynchsafe32(b, value);
    out.append(b, 4);
}

} // namespace Bytes
