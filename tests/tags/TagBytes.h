#pragma once
// Builders for raw tag bytes, so a test can state a tag layout in one line.

#include <QByteArray>
#include <cstdint>

namespace tagbytes {

inline QByteArray Synchsafe(uint32_t n)
{
    QByteArray b(4, '\0');
    b[0] = char((n >> 21) & 0x7F);
    b[1] = char((n >> 14) & 0x7F);
    b[2] = char((n >> 7) & 0x7F);
    b[3] = char(n & 0x7F);
    return b;
}

inline QByteArray BE32(uint32_t n)
{
    QByteArray b(4, '\0');
    b[0] = char(n >> 24);
    b[1] = char(n >> 16);
    b[2] = char(n >> 8);
    b[3] = char(n);
    return b;
}

inline QByteArray LE32(uint32_t n)
{
    QByteArray b(4, '\0');
    b[0] = char(n);
    b[1] = char(n >> 8);
    b[2] = char(n >> 16);
    b[3] = char(n >> 24);
    return b;
}

inline QByteArray Frame23(const QByteArray &id, const QByteArray &data, uint16_t flags = 0)
{
    return id + BE32(uint32_t(data.size())) + char(flags >> 8) + char(flags & 0xFF) + data;
}

inline QByteArray Frame24(const QByteArray &id, const QByteArray &data, uint16_t flags = 0)
{
    return id + Synchsafe(uint32_t(data.size())) + char(flags >> 8) + char(flags & 0xFF) + data;
}

inline QByteArray Frame22(const QByteArray &id, const QByteArray &data)
{
    return id + BE32(uint32_t(data.size())).mid(1) + data;
}

inline QByteArray Tag(int version, const QByteArray &body, uint8_t flags = 0)
{
    return QByteArray("ID3") + char(version) + '\0' + char(flags) + Synchsafe(uint32_t(body.size())) + body;
}

// A RIFF chunk with its pad byte.
inline QByteArray Chunk(const QByteArray &id, const QByteArray &data)
{
    QByteArray c = id + LE32(uint32_t(data.size())) + data;
    if (data.size() & 1)
        c.append('\0');
    return c;
}

inline QByteArray Wave(const QByteArray &chunks)
{
    const QByteArray body = "WAVE" + chunks;
    return "RIFF" + LE32(uint32_t(body.size())) + body;
}

// A PCM "fmt " chunk: 8 kHz mono 16-bit.
inline QByteArray PcmFmt()
{
    QByteArray f;
    f += char(1); f += char(0);               // PCM
    f += char(1); f += char(0);               // mono
    f += LE32(8000);                          // samples per second
    f += LE32(16000);                         // bytes per second
    f += char(2); f += char(0);               // block align
    f += char(16); f += char(0);              // bits per sample
    return Chunk("fmt ", f);
}

} // namespace tagbytes
