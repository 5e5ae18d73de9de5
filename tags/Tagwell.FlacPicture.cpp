/*
 * Decodes and encodes the PICTURE layout: a type, a length-prefixed MIME type and description,
 * four picture fields and length-prefixed picture bytes, each number a 32-bit big-endian value.
 * The parser moves a cursor p through data and checks every length against the bytes left before
 * using it; the builder writes the same fields in the same order.
 */
#include "Tagwell.FlacPicture.h"

#include "Tagwell.Bytes.h"

bool ParseFlacPictureStructure(const QByteArray &data, TOpusVorbisCoverArtInfo &info, QByteArray &picture,
                               bool mimeAsUtf8)
{
    // Reset first, so fields the parse never reaches keep their defaults when it fails.
    info = TOpusVorbisCoverArtInfo();
    picture.clear();
    qsizetype p = 0;
    const qsizetype n = data.size();
    // Reads one field at p and advances; false when fewer than four bytes remain.
    auto u32 = [&](uint32_t &v) {
        if (n - p < 4)
            return false;
        v = Bytes::BE32(data.constData() + p);
        p += 4;
        return true;
    };
    uint32_t len = 0;
    // The comparison is done in 64 bits. Example: n 20, p 8 and len 100 give 100 > 12, so the
    // parse fails.
    if (!u32(info.PictureType) || !u32(len) || len > uint64_t(n - p))
        return false;
    // The caller picks the MIME decoding; the builder always writes UTF-8.
    info.MIMEType = mimeAsUtf8 ? QString::fromUtf8(data.constData() + p, len)
                               : QString::fromLatin1(data.constData() + p, len);
    p += len;
    if (!u32(len) || len > uint64_t(n - p))
        return false;
    // An empty description stays a null string.
    if (len > 0)
        info.Description = QString::fromUtf8(data.constData() + p, len);
    p += len;
    if (!u32(info.Width) || !u32(info.Height) || !u32(info.ColorDepth) || !u32(info.NoOfColors) || !u32(len))
        return false;
    // Set before the check, so a truncated picture still reports its declared length.
    info.SizeOfPictureData = len;
    if (len > uint64_t(n - p))
        return false;
    // Exactly len bytes are taken; anything after the picture is ignored.
    picture = data.mid(p, len);
    return true;
}

QByteArray BuildFlacPictureStructure(const TOpusVorbisCoverArtInfo &info, const QByteArray &picture)
{
    QByteArray out;
    const QByteArray mime = info.MIMEType.toUtf8();
    const QByteArray desc = info.Description.toUtf8();
    // 32 bytes covers the eight 4-byte fields.
    out.reserve(32 + mime.size() + desc.size() + picture.size());
    Bytes::AppendBE32(out, info.PictureType);
    // Lengths are UTF-8 byte counts, not character counts.
    Bytes::AppendBE32(out, uint32_t(mime.size()));
    out.append(mime);
    Bytes::AppendBE32(out, uint32_t(desc.size()));
    out.append(desc);
    Bytes::AppendBE32(out, info.Width);
    Bytes::AppendBE32(out, info.Height);
    Bytes::AppendBE32(out, info.ColorDepth);
    Bytes::AppendBE32(out, info.NoOfColors);
    Bytes::AppendBE32(out, uint32_t(picture.size()));
    out.append(picture);
    return out;
}
