#pragma once
// Fixed-width integers in tag data: big- and little-endian fields and ID3's synchsafe integers
// (seven bits per byte, most significant byte first). Readers take a pointer to at least as many
// bytes as the field holds.

#include <QByteArray>
#include <cstdint>

namespace Bytes {

inline const unsigned char *U(const void *p)
{
    return static_cast<const unsigned char *>(p);
}

inline uint16_t BE16(const void *p)
{
    return uint16_t(uint32_t(U(p)[0]) << 8 | U(p)[1]);
}

inline uint32_t BE24(const void *p)
{
    return uint32_t(U(p)[0]) << 16 | uint32_t(U(p)[1]) << 8 | U(p)[2];
}

inline uint32_t BE32(const void *p)
{
    return uint32_t(U(p)[0]) << 24 | uint32_t(U(p)[1]) << 16 | uint32_t(U(p)[2]) << 8 | U(p)[3];
}

inline uint16_t LE16(const void *p)
{
    return uint16_t(U(p)[0] | uint32_t(U(p)[1]) << 8);
}

inline uint32_t LE32(const void *p)
{
    return U(p)[0] | uint32_t(U(p)[1]) << 8 | uint32_t(U(p)[2]) << 16 | uint32_t(U(p)[3]) << 24;
}

inline uint64_t LE64(const void *p)
{
    return uint64_t(LE32(p)) | uint64_t(LE32(U(p) + 4)) << 32;
}

// The top bit of each byte is ignored, as readers of damaged tags expect.
inline uint32_t Synchsafe32(const void *p)
{
    return uint32_t(U(p)[0] & 0x7F) << 21 | uint32_t(U(p)[1] & 0x7F) << 14 | uint32_t(U(p)[2] & 0x7F) << 7 |
           (U(p)[3] & 0x7F);
}

// Writers fill four bytes at out. A synchsafe field keeps the low 28 bits of value.
void PutBE32(char *out, uint32_t value);
void PutLE32(char *out, uint32_t value);
void PutSynchsafe32(char *out, uint32_t value);

// The same, appended to a buffer.
void AppendBE32(QByteArray &out, uint32_t value);
void AppendLE32(QByteArray &out, uint32_t value);
void AppendSynchsafe32(QByteArray &out, uint32_t value);

} // namespace Bytes
