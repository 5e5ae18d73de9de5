/*
 * Builds the raw bytes of small FLAC, Ogg Opus and ASF inputs, so tests can feed a tag reader
 * exact layouts, and locates fixture files. Some of these layouts have lengths or counts that
 * disagree with the bytes present. The integer writers LE16, LE32, LE64 and BE32 underlie every
 * builder. FlacFile, OggPage and AsfHeader wrap bodies made by VorbisCommentBody,
 * PictureStructure, OpusCommentPacket, AsfObject and Utf16z. Each builder that takes a declared
 * length or count writes the real size when that value is negative, so tests pass a non-negative
 * value only to fake a mismatch.
 */
#include "Tags2Support.h"

#include "support/TestSupport.h"

namespace tags2 {

namespace {
// Builds a byte array from a brace list; the length comes from the list size, not a terminator, so
// zero bytes are kept.
QByteArray B(std::initializer_list<char> bytes)
{
    return QByteArray(bytes.begin(), qsizetype(bytes.size()));
}
} // namespace

QString Fixture(const QString &name)
{
    return vtrtest::FixturePath(QStringLiteral("tags2/") + name);
}

QByteArray FixtureBytes(const QString &name)
{
    return vtrtest::ReadFile(Fixture(name));
}

// Each char() cast keeps the low 8 bits, so LE16(0x1234) gives bytes 34 12. LE32 and LE64 chain
// the smaller writers low half first, while BE32 emits the most significant byte first.
QByteArray LE16(uint32_t v) { return B({char(v), char(v >> 8)}); }
QByteArray LE32(uint32_t v) { return LE16(v) + LE16(v >> 16); }
QByteArray LE64(uint64_t v) { return LE32(uint32_t(v)) + LE32(uint32_t(v >> 32)); }
QByteArray BE32(uint32_t v) { return B({char(v >> 24), char(v >> 16), char(v >> 8), char(v)}); }

QByteArray FlacFile(const std::vector<FlacBlock> &blocks, uint64_t samples, const QByteArray &audio)
{
    QByteArray out("fLaC");
    // Metadata block header byte: 0x80 marks the last block, set here only when STREAMINFO has no
    // followers; the low bits hold type 0.
    out.append(char(blocks.empty() ? 0x80 : 0x00));
    // 24-bit big-endian length of STREAMINFO, which is always 34 bytes.
    out.append(B({0, 0, 34}));
    QByteArray info(34, '\0');
    info[0] = 0x10; // min block size 4096
    // Bytes 2-3 hold the maximum block size, so the minimum and maximum both read 0x1000.
    info[2] = 0x10;
    // 44100 Hz (20 bits), 2 channels (3 bits: 1), 16 bits (5 bits: 15), 36-bit sample count.
    const uint32_t rate = 44100;
    info[10] = char(rate >> 12);
    info[11] = char(rate >> 4);
    // For 44100 = 0xAC44, byte 10 gets 0x0A and byte 11 the low byte of 0xAC4 (0xC4). Byte 12
    // packs the last rate nibble 4 as 0x40, channels minus one (1) in bits 3..1 as 0x02, and the
    // top bit of bits-per-sample minus one (15 >> 4 = 0), giving 0x42.
    info[12] = char(((rate & 0x0F) << 4) | (1 << 1) | (15 >> 4));
    // The high nibble takes the low four bits of 15; the low nibble carries sample-count bits
    // 35..32, and bytes 14-17 hold the low 32 bits big-endian.
    info[13] = char(((15 & 0x0F) << 4) | int((samples >> 32) & 0x0F));
    info[14] = char(samples >> 24);
    info[15] = char(samples >> 16);
    info[16] = char(samples >> 8);
    info[17] = char(samples);
    out.append(info);
    for (size_t i = 0; i < blocks.size(); ++i) {
        const bool last = i + 1 == blocks.size();
        // A non-negative DeclaredLength is written as is, letting a block claim more bytes than
        // its body holds; only its low 24 bits fit the length field.
        const uint32_t length = blocks[i].DeclaredLength >= 0 ? uint32_t(blocks[i].DeclaredLength)
                                                              : uint32_t(blocks[i].Body.size());
        out.append(char((last ? 0x80 : 0) | blocks[i].Type));
        out.append(B({char(length >> 16), char(length >> 8), char(length)}));
        out.append(blocks[i].Body);
    }
    out.append(audio);
    return out;
}

QByteArray VorbisCommentBody(const QString &vendor, const std::vector<QByteArray> &fields, int declaredCount)
{
    const QByteArray v = vendor.toUtf8();
    QByteArray out = LE32(uint32_t(v.size())) + v;
    // The declared count may differ from the fields actually appended, so a reader can be handed a
    // count it cannot satisfy.
    out.append(LE32(uint32_t(declaredCount >= 0 ? declaredCount : int(fields.size()))));
    for (const QByteArray &f : fields)
        out.append(LE32(uint32_t(f.size())) + f);
    return out;
}

QByteArray PictureStructure(uint32_t type, const QByteArray &mime, const QByteArray &desc, const QByteArray &data,
                            int declaredDataLength)
{
    // All fields are big-endian: type, MIME length and text, description length and text, then
    // width 16, height 16, depth 24, colour count 0, the data length and the data.
    QByteArray out = BE32(type) + BE32(uint32_t(mime.size())) + mime + BE32(uint32_t(desc.size())) + desc;
    out.append(BE32(16) + BE32(16) + BE32(24) + BE32(0));
    out.append(BE32(uint32_t(declaredDataLength >= 0 ? declaredDataLength : int(data.size()))));
    out.append(data);
    return out;
}

QByteArray OggPage(const QByteArray &body, uint32_t pageNumber, int64_t granule, uint8_t flags, bool complete,
                   uint32_t serial)
{
    QByteArray lacing;
    qsizetype left = body.size();
    // Each full 255-byte segment adds a lacing value of 255, and a value below 255 ends the
    // packet; a complete 510-byte body gives 255, 255, 0.
    while (left >= 255) {
        lacing.append(char(255));
        left -= 255;
    }
    // With complete=false and a body that is a multiple of 255, no closing value is written, so
    // the packet carries on into the next page.
    if (complete)
        lacing.append(char(left));
    else if (left > 0)
        lacing.append(char(left)); // caller keeps bodies at multiples of 255 for open packets
    QByteArray out("OggS");
    // Page header: version 0, header flags, granule, serial, page number, a zero checksum and the
    // segment count, then the lacing table and the body.
    out.append(char(0));
    out.append(char(flags));
    out.append(LE64(uint64_t(granule)));
    out.append(LE32(serial));
    out.append(LE32(pageNumber));
    out.append(LE32(0));
    out.append(char(lacing.size()));
    out.append(lacing);
    out.append(body);
    return out;
}

QByteArray OpusCommentPacket(const QString &vendor, const std::vector<QByteArray> &fields, int declaredCount)
{
    return QByteArray("OpusTags") + VorbisCommentBody(vendor, fields, declaredCount);
}

QByteArray OpusFile(const QByteArray &commentPacket, int64_t lastGranule, uint16_t preSkip, int pageBody)
{
    QByteArray head("OpusHead");
    // OpusHead fields: version 1, two channels, pre-skip, 48000 Hz input rate, zero output gain
    // and mapping family 0.
    head.append(char(1));
    head.append(char(2));
    head.append(LE16(preSkip));
    head.append(LE32(48000));
    head.append(LE16(0));
    head.append(char(0));
    // Flag 0x02 marks the first page of the stream.
    QByteArray out = OggPage(head, 0, 0, 0x02);
    // Split the comment packet into page bodies that are multiples of 255 except the last.
    const int chunk = std::max(255, pageBody / 255 * 255);
    uint32_t page = 1;
    for (qsizetype p = 0; p < commentPacket.size(); p += chunk) {
        const QByteArray piece = commentPacket.mid(p, chunk);
        const bool last = p + chunk >= commentPacket.size();
        // Pages after the first piece set 0x01 to continue the packet; only the last piece closes
        // it.
        out.append(OggPage(piece, page++, 0, p == 0 ? 0 : 0x01, last));
    }
    // A final 200-byte page flagged 0x04 ends the stream and carries lastGranule.
    out.append(OggPage(QByteArray(200, 'a'), page, lastGranule, 0x04));
    return out;
}

QByteArray AsfGuid(uint32_t a, uint16_t b, uint16_t c, uint64_t d)
{
    // The first three parts are little-endian, and d is written most significant byte first.
    QByteArray g = LE32(a) + LE16(b) + LE16(c);
    for (int i = 7; i >= 0; --i)
        g.append(char(d >> (8 * i)));
    return g;
}

QByteArray AsfObject(const QByteArray &guid, const QByteArray &body)
{
    // The size counts the 16-byte GUID and the 8-byte size field, hence 24 plus the body.
    return guid + LE64(uint64_t(24 + body.size())) + body;
}

QByteArray AsfHeader(const std::vector<QByteArray> &objects, int64_t declaredSize)
{
    QByteArray body;
    for (const QByteArray &o : objects)
        body.append(o);
    const QByteArray guid = AsfGuid(0x75B22630, 0x668E, 0x11CF, 0xA6D900AA0062CE6Cull);
    // 30 bytes are the GUID (16), size (8), object count (4) and the two bytes after it. The
    // object appended below is counted in neither this size nor the object count.
    const uint64_t size = declaredSize >= 0 ? uint64_t(declaredSize) : uint64_t(30 + body.size());
    QByteArray out = guid + LE64(size) + LE32(uint32_t(objects.size())) + B({1, 2}) + body;
    out.append(AsfObject(AsfGuid(0x75B22636, 0x668E, 0x11CF, 0xA6D900AA0062CE6Cull), QByteArray(26, '\0')));
    return out;
}

QByteArray Utf16z(const QString &text)
{
    QByteArray out;
    // Writes each UTF-16 code unit little-endian, so characters outside the BMP come out as two
    // surrogates; two zero bytes end the string.
    for (QChar c : text)
        out.append(LE16(c.unicode()));
    return out + QByteArray(2, '\0');
}

} // namespace tags2
