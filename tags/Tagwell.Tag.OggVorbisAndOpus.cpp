/*
 * Reads and rewrites the comment header of Ogg files that carry Opus, Vorbis or Theora. Loading
 * skips any leading ID3v2 tag, keeps the first page's body as the identification header, and then
 * appends further pages until every length-prefixed NAME=value field of the comment packet is
 * buffered; each field becomes a frame. For Vorbis and Theora, the bytes after the fields are kept
 * as VorbisData. Play time comes from the granule position of the last page near the file end.
 * Saving reloads the file for its layout, builds and paginates a new comment packet, and renumbers
 * and re-checksums the later pages of the same serial.
 */
#include "Tagwell.Tag.OggVorbisAndOpus.h"

#include "Tagwell.BufferedStream.h"
#include "Tagwell.Bytes.h"
#include "Tagwell.FileRewrite.h"
#include "Tagwell.Tag.ID3v2.h"
#include "Tagwell.Text.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

// Fixed-size copy out of a byte array: bytes past its end read as zeros.
void CopyZeroFilled(void *dest, const QByteArray &src, qsizetype offset, qsizetype count)
{
    // The whole destination is zeroed first, so a bad offset or a short source leaves zeros; for
    // example, offset 10 with count 4 in a 12-byte array copies 2 bytes and leaves 2 zeros.
    std::memset(dest, 0, size_t(count));
    if (offset < 0 || offset >= src.size())
        return;
    std::memcpy(dest, src.constData() + offset, size_t(std::min(count, src.size() - offset)));
}

// Built once, on first use: each entry is the MSB-first CRC-32 with polynomial 0x04C11DB7 of one
// byte placed in the top 8 bits, which is the checksum Ogg pages use.
const std::array<uint32_t, 256> &CrcTable()
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int j = 0; j < 8; ++j)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    return table;
}

} // namespace

// There is no initial or final XOR, and the running value is passed in, so the callers zero the
// page's checksum field before hashing the whole page.
uint32_t OggCRC32(const char *data, int64_t size, uint32_t crc)
{
    const auto &table = CrcTable();
    for (int64_t i = 0; i < size; ++i)
        crc = (crc << 8) ^ table[((crc >> 24) & 0xFF) ^ static_cast<unsigned char>(data[i])];
    return crc;
}

// p must hold the 27 fixed header bytes; the fields are little-endian at offsets 6, 14, 18 and 22,
// and byte 26 tells how many lacing bytes follow.
void TOggHeader::Decode(const char *p)
{
    std::memcpy(ID, p, 4);
    StreamVersion = uint8_t(p[4]);
    TypeFlag = uint8_t(p[5]);
    AbsolutePosition = int64_t(Bytes::LE64(p + 6));
    Serial = Bytes::LE32(p + 14);
    PageNumber = Bytes::LE32(p + 18);
    Checksum = Bytes::LE32(p + 22);
    Segments = uint8_t(p[26]);
}

// The body size is the sum of the lacing values; for example, 255, 255 and 10 give 520.
int TOggHeader::DataSize() const
{
    int n = 0;
    for (int i = 0; i < Segments; ++i)
        n += LacingValues[i];
    return n;
}

// ---------------------------------------------------------------------------------------------

TOGGStream::TOGGStream(TStream &source) : FSource(source)
{
    // Only peeks: the first page header is decoded and the position is restored, so the next read
    // starts at that same page again.
    const int64_t pos = source.Position();
    char fixed[27];
    source.ReadZeroFilled(fixed, 27);
    FirstOGGHeader.Decode(fixed);
    source.ReadZeroFilled(FirstOGGHeader.LacingValues, FirstOGGHeader.Segments);
    source.SetPosition(pos);
}

// Fails only when fewer than 27 bytes remain; the magic is not checked here. LastHeader lets
// callers see the header of the page just read.
bool TOGGStream::ReadHeader(TOggHeader &header)
{
    char fixed[27];
    if (FSource.Read(fixed, 27) < 27)
        return false;
    header = TOggHeader();
    header.Decode(fixed);
    FSource.ReadZeroFilled(header.LacingValues, header.Segments);
    ++FPagesRead;
    LastHeader = header;
    return true;
}

// The body is appended rather than assigned, so the pages of one packet join in a single buffer; a
// short read shrinks the buffer to the bytes actually read.
bool TOGGStream::GetNextPageData(QByteArray &target)
{
    TOggHeader header;
    if (!ReadHeader(header))
        return false;
    const int size = header.DataSize();
    const qsizetype old = target.size();
    target.resize(old + size);
    const int64_t got = FSource.Read(target.data() + old, size);
    target.resize(old + qsizetype(std::max<int64_t>(0, got)));
    return true;
}

// Unlike GetNextPageData, this stops at data without the "OggS" magic. With a null target the body
// is skipped by a seek, so only the headers are read.
bool TOGGStream::GetNextPageHeader(TOggHeader &header, QByteArray *target)
{
    if (!ReadHeader(header) || std::memcmp(header.ID, "OggS", 4) != 0)
        return false;
    const int size = header.DataSize();
    if (target) {
        const qsizetype old = target->size();
        target->resize(old + size);
        const int64_t got = FSource.Read(target->data() + old, size);
        target->resize(old + qsizetype(std::max<int64_t>(0, got)));
    } else {
        FSource.Seek(size, TSeekOrigin::soCurrent);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

QByteArray DecodeBase64Lenient(const QByteArray &text)
{
    // Each alphabet character maps to its 6-bit value; every other byte maps to -1 and is skipped.
    static const std::array<int8_t, 256> values = [] {
        std::array<int8_t, 256> v{};
        v.fill(-1);
        const char *alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i)
            v[uint8_t(alphabet[i])] = int8_t(i);
        return v;
    }();
    // Every character outside the alphabet (line breaks, padding) is skipped; a trailing group of
    // one character carries no whole byte and is dropped.
    QByteArray out(text.size() / 4 * 3 + 3, Qt::Uninitialized);
    char *o = out.data();
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const int8_t v = values[uint8_t(c)];
        if (v < 0)
            continue;
        // Each character adds 6 bits; four characters give 24 bits, which are emitted as three
        // bytes.
        bits = bits << 6 | uint32_t(v);
        if (++count == 4) {
            *o++ = char(bits >> 16);
            *o++ = char(bits >> 8);
            *o++ = char(bits);
            bits = 0;
            count = 0;
        }
    }
    // Two leftover characters hold 12 bits, and dropping the low 4 gives one byte; three hold 18
    // bits, and shifting by 10 and by 2 gives two bytes.
    if (count == 2) {
        *o++ = char(bits >> 4);
    } else if (count == 3) {
        *o++ = char(bits >> 10);
        *o++ = char(bits >> 2);
    }
    // The size estimate of a quarter of the input times 3, plus 3, is never exceeded, because
    // skipped characters only shrink the output.
    out.resize(o - out.constData());
    return out;
}

// Values under 1024 print as whole bytes; otherwise the value is divided by 1024 until it drops
// below 1024 or reaches YB. For example, 1536 gives "1.50 KB".
QString FormatByteSize(int64_t size)
{
    if (size < 1024)
        return QString::number(size) + QStringLiteral(" Byte");
    static const char *const units[] = {" KB", " MB", " GB", " TB", " PB", " EB", " ZB", " YB"};
    double value = double(size);
    int unit = -1;
    while (value >= 1024 && unit < 7) {
        value /= 1024;
        ++unit;
    }
    return QString::number(value, 'f', 2) + QLatin1String(units[unit]);
}

// ---------------------------------------------------------------------------------------------

TOpusTag::TOpusTag() = default;
TOpusTag::~TOpusTag() = default;

// Only loaded content is reset; options, FileName and FFileSize are left as they are.
void TOpusTag::Clear()
{
    Frames.clear();
    VendorString.clear();
    FirstOGGPage.clear();
    VorbisData.clear();
    Info = TFileInfo();
    Format = ofUnknown;
    Loaded = false;
}

int TOpusTag::LoadFromFile(const QString &fileName)
{
    Loaded = false;
    Format = ofUnknown;
    const std::unique_ptr<TFileStream> file = OpenFileForReading(fileName);
    if (!file)
        return 4;
    TBufferedStream buffered(*file);
    const int result = LoadFromStream(buffered);
    if (result == 0 || result == 8)
        FileName = fileName;
    return result;
}

// Any exception during parsing, including the over-long vendor string error in ReadTag, becomes
// 65535. The caller's position is restored either way, and a failure while restoring it is
// ignored.
int TOpusTag::LoadFromStream(TStream &stream)
{
    Clear();
    int result = 65535;
    int64_t position = 0;
    try {
        position = stream.Position();
        FFileSize = stream.Size();
        result = GetInfo(stream);
    } catch (const std::exception &) {
        result = 65535;
    }
    Loaded = result == 0;
    try {
        stream.SetPosition(position);
    } catch (const std::exception &) {
    }
    return result;
}

int TOpusTag::GetInfo(TStream &stream)
{
    Info.FileSize = FFileSize;
    // Ogg data is expected right behind a leading ID3v2 tag, or at offset 0 when there is none.
    Info.ID3v2Size = OffsetBehindID3v2Tag(stream, 0, FFileSize);
    stream.SetPosition(Info.ID3v2Size);

    TOGGStream pages(stream);
    Info.FPage = pages.FirstOGGHeader;
    if (std::memcmp(Info.FPage.ID, "OggS", 4) != 0)
        return 65535;
    // The first page's body is the identification header. SPagePos marks where the second page
    // starts, and saving copies everything before that point unchanged.
    pages.GetNextPageData(FirstOGGPage);
    Info.SPagePos = Info.TagEndPos = stream.Position();

    QByteArray buffer;
    if (!pages.GetNextPageData(buffer))
        return 65535;
    Info.SPage = pages.LastHeader;

    // The offset is the length of the packet's type prefix; the vendor length starts there.
    int offset = -1;
    if (buffer.startsWith("OpusTags")) {
        Format = ofOpus;
        // The identification header is the first page's packet, wherever that page starts.
        const QByteArray &id = FirstOGGPage;
        char raw[19];
        // The Opus identification header is 19 bytes: an 8-byte magic, version, channel count,
        // LE16 pre-skip, LE32 rate, signed LE16 gain and the mapping family. A shorter page reads
        // as zeros.
        CopyZeroFilled(raw, id, 0, 19);
        std::memcpy(Info.OpusParameters.ID, raw, 8);
        Info.OpusParameters.BitstreamVersion = uint8_t(raw[8]);
        Info.OpusParameters.ChannelCount = uint8_t(raw[9]);
        Info.OpusParameters.PreSkip = Bytes::LE16(raw + 10);
        Info.OpusParameters.SampleRate = Bytes::LE32(raw + 12);
        Info.OpusParameters.OutputGain = int16_t(Bytes::LE16(raw + 16));
        Info.OpusParameters.MappingFamily = uint8_t(raw[18]);
        // A family other than 0 adds a stream count, a coupled count and one mapping byte per
        // channel, hence 2 + ChannelCount.
        if (Info.OpusParameters.MappingFamily != 0)
            Info.ChannelMapping = id.mid(19, 2 + Info.OpusParameters.ChannelCount);
        std::memcpy(Info.Tag.ID, "OpusTags", 8);
        offset = 8;
    } else if (buffer.startsWith("\x03vorbis")) {
        Format = ofVorbis;
        char raw[30];
        // The Vorbis identification header is 30 bytes and is decoded field by field from the
        // first page.
        CopyZeroFilled(raw, FirstOGGPage, 0, 30);
        TVorbisHeader &v = Info.VorbisParameters;
        std::memcpy(v.ID, raw, 7);
        std::memcpy(v.BitstreamVersion, raw + 7, 4);
        v.ChannelMode = uint8_t(raw[11]);
        v.SampleRate = int32_t(Bytes::LE32(raw + 12));
        v.BitRateMaximal = int32_t(Bytes::LE32(raw + 16));
        v.BitRateNominal = int32_t(Bytes::LE32(raw + 20));
        v.BitRateMinimal = int32_t(Bytes::LE32(raw + 24));
        v.BlockSize = uint8_t(raw[28]);
        v.StopFlag = uint8_t(raw[29]);
        std::memcpy(Info.VorbisTag.ID, "\x03vorbis", 7);
        offset = 7;
    } else {
        // Theora: its comment header may sit behind pages of other streams.
        for (int i = 0; i <= 17; ++i) {
            if (buffer.startsWith("\x81theora")) {
                Format = ofTheora;
                Info.TheoraHeader = FirstOGGPage;
                offset = 7;
                break;
            }
            if (i == 17)
                break;
            buffer.clear();
            if (!pages.GetNextPageData(buffer))
                break;
        }
        if (offset < 0)
            return 65535;
    }

    const int result = ReadTag(stream, pages, buffer, offset);
    // The page count is recorded even when ReadTag fails with 7.
    Info.HeaderOggPageCount = pages.LastPageQueried();
    if (result != 0)
        return result;
    if (ParsePlayTime && (Format == ofVorbis || Format == ofOpus))
        ParsePlayTimeAndBitRate(stream);
    return 0;
}

int TOpusTag::ReadTag(TStream &stream, TOGGStream &pages, QByteArray &buffer, int offset)
{
    qsizetype pos = offset;
    // Pages are appended until count bytes lie past pos; the result is false when no further page
    // can be read.
    auto ensure = [&](int64_t count) {
        while (buffer.size() - pos < count) {
            if (!pages.GetNextPageData(buffer))
                return false;
        }
        return true;
    };

    char raw[4];
    CopyZeroFilled(raw, buffer, pos, 4);
    const int32_t vendorLength = int32_t(Bytes::LE32(raw));
    pos += 4;
    if (vendorLength > 0) {
        // The vendor string must already be buffered; ensure is not used for it, so a longer
        // string throws.
        if (vendorLength > buffer.size() - pos)
            throw EStreamError(QStringLiteral("Stream read error"));
        VendorString = QString::fromUtf8(buffer.constData() + pos, vendorLength);
        pos += vendorLength;
    }
    CopyZeroFilled(raw, buffer, pos, 4);
    pos += 4;
    Info.Tag.Fields = int32_t(Bytes::LE32(raw));
    Info.VorbisTag.Fields = Info.Tag.Fields;

    // The field count is signed, so a negative count reads no fields.
    for (int32_t i = 0; i < Info.Tag.Fields; ++i) {
        if (!ensure(4)) {
            Info.TagEndPos = stream.Position();
            return 7;
        }
        const int32_t length = int32_t(Bytes::LE32(buffer.constData() + pos));
        pos += 4;
        // A length can never exceed what is still buffered plus what the file has left.
        const int64_t available = (buffer.size() - pos) + std::max<int64_t>(0, FFileSize - stream.Position());
        if (length < 0 || length > available || !ensure(length)) {
            Info.TagEndPos = stream.Position();
            return 7;
        }
        const char *field = buffer.constData() + pos;
        // A field without '=' is skipped, but its bytes are still consumed. Names are upper-cased,
        // and values stay as raw bytes.
        const char *eq = static_cast<const char *>(std::memchr(field, '=', size_t(length)));
        if (eq) {
            auto frame = std::make_unique<TOpusTagFrame>();
            frame->Name = tagtext::UpperAscii(QString::fromUtf8(field, eq - field));
            frame->Stream = QByteArray(eq + 1, length - (eq + 1 - field));
            frame->Format = (frame->Name == QLatin1String("METADATA_BLOCK_PICTURE") ||
                             frame->Name == QLatin1String("COVERART"))
                                ? otffCoverArt
                                : otffText;
            frame->Parent = this;
            Frames.push_back(std::move(frame));
        }
        pos += length;
    }
    Info.TagCount = int(Frames.size());

    // After the Vorbis fields come the framing byte and any zero padding; the rest of the buffer,
    // which is the setup header sharing those pages, is kept so that saving can write it again.
    if (Format == ofVorbis) {
        ++pos; // framing byte
        while (pos < buffer.size() && buffer.at(pos) == 0)
            ++pos;
        if (pos < buffer.size())
            VorbisData = buffer.mid(pos);
    } else if (Format == ofTheora && pos < buffer.size()) {
        VorbisData = buffer.mid(pos);
    }
    // TagEndPos is the start of the first page not read into the header buffer.
    Info.TagEndPos = stream.Position();
    return 0;
}

void TOpusTag::ParsePlayTimeAndBitRate(TStream &stream)
{
    // Granule position of the last page: search backward for "OggS" in the last 40964 bytes.
    constexpr int64_t Window = 40960 + 4;
    // The tail is read once. The loop then scans from FileSize−4 downward, so the "OggS" nearest
    // the end wins. For example, with a 100,000-byte file the offsets run from 99,996 down to
    // 59,036.
    const int64_t tailStart = std::max<int64_t>(0, FFileSize - Window);
    const int64_t tailSize = FFileSize - tailStart;
    QByteArray tail(qsizetype(tailSize), '\0');
    stream.SetPosition(tailStart);
    tail.resize(qsizetype(std::max<int64_t>(0, stream.Read(tail.data(), tailSize))));
    tail.append(QByteArray(14, '\0')); // a header cut short reads zeros
    int64_t samples = 0;
    for (int64_t i = 0; i <= 40960; ++i) {
        const int64_t offset = FFileSize - i - 4;
        if (offset < tailStart)
            break;
        const char *p = tail.constData() + (offset - tailStart);
        if (std::memcmp(p, "OggS", 4) == 0) {
            char fixed[27] = {};
            std::memcpy(fixed, p, size_t(std::min<int64_t>(27, tail.size() - (offset - tailStart))));
            Info.LPage.Decode(fixed);
            samples = Info.LPage.AbsolutePosition;
            break;
        }
    }
    Info.SampleCount = samples;

    const TVorbisHeader &v = Info.VorbisParameters;
    // Opus granule positions always count 48 kHz samples, so 2,880,000 samples give 60 seconds.
    if (Format == ofOpus) {
        Info.PlayTime = samples > 0 ? double(samples) / 48000.0 : 0;
    } else {
        if (samples > 0 && v.SampleRate > 0)
            Info.PlayTime = double(samples) / v.SampleRate;
        else if (samples <= 0 && v.BitRateNominal > 0 && v.ChannelMode > 0)
            Info.PlayTime = double(FFileSize - Info.ID3v2Size) / v.BitRateNominal / v.ChannelMode / 125 * 2;
        else
            Info.PlayTime = 0;
    }

    // Every page from TagEndPos onward is walked, whatever its serial, until data lacks the magic.
    auto pageBodySum = [&]() {
        int64_t sum = 0;
        stream.SetPosition(Info.TagEndPos);
        TOGGStream walk(stream);
        TOggHeader header;
        while (walk.GetNextPageHeader(header))
            sum += header.DataSize();
        return sum;
    };
    // Without a play time there is nothing to divide by; the bit rate stays 0.
    auto perSecond = [&](double bytes) {
        // Dividing bytes per second by 125 gives kbit/s; for example, 1,000,000 bytes over 62.5
        // seconds gives 128.
        return Info.PlayTime > 0 ? int(std::nearbyint(bytes / Info.PlayTime / 125)) : 0;
    };
    // Without a deep scan, the Vorbis nominal rate in bit/s is divided by 1000. Other cases
    // estimate from the bytes between the end of the header pages and the end of the file.
    if (Format == ofVorbis && v.BitRateNominal != 0) {
        Info.BitRate = DeepVorbisBitRateScan ? perSecond(double(pageBodySum())) : v.BitRateNominal / 1000;
    } else {
        const double bytes = DeepOpusBitRateScan ? double(pageBodySum()) : double(FFileSize - Info.TagEndPos);
        Info.BitRate = perSecond(bytes);
    }
}

// ---------------------------------------------------------------------------------------------

int TOpusTag::FrameExists(const QString &name) const
{
    // The lookup is case-insensitive only for ASCII letters, and only the first matching frame is
    // found.
    const QString upper = tagtext::UpperAscii(name);
    for (size_t i = 0; i < Frames.size(); ++i)
        if (Frames[i]->Name == upper)
            return int(i);
    return -1;
}

QString TOpusTag::ReadFrameByNameAsText(const QString &name) const
{
    const int index = FrameExists(name);
    if (index < 0)
        return QString();
    const TOpusTagFrame &frame = *Frames[size_t(index)];
    // Binary and cover frames return a size description, not their bytes.
    switch (frame.Format) {
    case otffText:
        return QString::fromUtf8(frame.Stream);
    case otffCoverArt:
        return QStringLiteral("COVER ART BINARY ") + FormatByteSize(frame.Stream.size());
    case otffBinary:
        return QStringLiteral("BINARY ") + FormatByteSize(frame.Stream.size());
    default:
        return QString();
    }
}

int TOpusTag::CoverArtCount() const
{
    return int(std::count_if(Frames.begin(), Frames.end(),
                             [](const auto &f) { return f->Format == otffCoverArt; }));
}

int TOpusTag::GetFrameIndexOfCoverArtIndex(int coverArtIndex) const
{
    int seen = 0;
    for (size_t i = 0; i < Frames.size(); ++i) {
        if (Frames[i]->Format != otffCoverArt)
            continue;
        if (seen == coverArtIndex)
            return int(i);
        ++seen;
    }
    return -1;
}

// index is a frame index; GetFrameIndexOfCoverArtIndex maps a cover art number to one. The stored
// value is Base64 and is decoded leniently first.
bool TOpusTag::GetCoverArtFromFrame(int index, QByteArray &pictureStream, TOpusVorbisCoverArtInfo &info) const
{
    pictureStream.clear();
    info = TOpusVorbisCoverArtInfo();
    if (index < 0 || size_t(index) >= Frames.size())
        return false;
    return ParseFlacPictureStructure(DecodeBase64Lenient(Frames[size_t(index)]->Stream), info, pictureStream, true);
}

// ---------------------------------------------------------------------------------------------

TOpusTagFrame *TOpusTag::AddFrame(const QString &name)
{
    auto frame = std::make_unique<TOpusTagFrame>();
    frame->Name = tagtext::UpperAscii(name);
    frame->Format = otffText;
    frame->Parent = this;
    Frames.push_back(std::move(frame));
    return Frames.back().get();
}

// Only the first frame with the name is changed or, for empty text, removed; later duplicates
// stay. Non-empty text for a missing name appends a new frame.
void TOpusTag::SetTextFrameText(const QString &name, const QString &text)
{
    const QString upper = tagtext::UpperAscii(name);
    for (size_t i = 0; i < Frames.size(); ++i) {
        if (Frames[i]->Name != upper)
            continue;
        if (text.isEmpty()) {
            Frames.erase(Frames.begin() + qsizetype(i));
        } else {
            Frames[i]->Format = otffText;
            Frames[i]->Stream = text.toUtf8();
        }
        return;
    }
    if (!text.isEmpty())
        AddFrame(name)->Stream = text.toUtf8();
}

bool TOpusTag::AddCoverArtFrame(const QByteArray &picture, const TOpusVorbisCoverArtInfo &info)
{
    // SizeOfPictureData is taken from the picture itself, and the block is stored as Base64 text.
    TOpusVorbisCoverArtInfo written = info;
    written.SizeOfPictureData = uint32_t(picture.size());
    TOpusTagFrame *frame = AddFrame(QStringLiteral("METADATA_BLOCK_PICTURE"));
    frame->Format = otffCoverArt;
    frame->Stream = BuildFlacPictureStructure(written, picture).toBase64();
    return true;
}

bool TOpusTag::DeleteFrame(int index)
{
    if (index < 0 || size_t(index) >= Frames.size())
        return false;
    Frames.erase(Frames.begin() + index);
    return true;
}

void TOpusTag::DeleteAllFrames()
{
    Frames.clear();
}

void TOpusTag::DeleteAllCoverArts()
{
    std::erase_if(Frames, [](const auto &f) { return f->Format == otffCoverArt; });
}

// The layout is: type prefix, LE32 vendor length, vendor, LE32 field count, then for each field an
// LE32 length and NAME=value. The length counts the '=', hence the +1.
QByteArray TOpusTag::BuildCommentPacket() const
{
    QByteArray packet;
    switch (Format) {
    case ofOpus: packet = QByteArrayLiteral("OpusTags"); break;
    case ofVorbis: packet = QByteArrayLiteral("\x03vorbis"); break;
    case ofTheora: packet = QByteArrayLiteral("\x81theora"); break;
    default: break;
    }
    const QByteArray vendor = VendorString.toUtf8();
    Bytes::AppendLE32(packet, uint32_t(vendor.size()));
    packet.append(vendor);
    Bytes::AppendLE32(packet, uint32_t(Frames.size()));
    for (const auto &f : Frames) {
        const QByteArray name = (UpperCaseFieldNamesToWrite ? tagtext::UpperAscii(f->Name) : f->Name).toUtf8();
        Bytes::AppendLE32(packet, uint32_t(name.size() + f->Stream.size() + 1));
        packet.append(name);
        packet.append('=');
        packet.append(f->Stream);
    }
    // Vorbis ends its comment packet with a framing byte of 1; padding zeros follow it.
    if (Format == ofVorbis)
        packet.append('\x01');
    if (WritePadding && PaddingSizeToWrite > 0)
        packet.append(QByteArray(PaddingSizeToWrite, '\0'));
    return packet;
}

namespace {

// Lays packets out on pages of at most 255 lacing values, each page ending where its segments
// end; a packet that goes on continues on the next page with the continuation flag.
QByteArray Paginate(const std::vector<QByteArray> &packets, uint32_t serial, uint32_t &pageNumber)
{
    // Each packet becomes 255-byte segments plus one shorter final segment. For example, 600 bytes
    // gives 255, 255, 90, and 510 bytes gives 255, 255, 0, where the 0 marks the packet's end. The
    // segments point into packets, which must outlive them.
    std::vector<std::pair<uint8_t, const char *>> segments; // lacing value, data
    std::vector<bool> packetStart;
    for (const QByteArray &packet : packets) {
        qsizetype left = packet.size();
        const char *p = packet.constData();
        bool first = true;
        do {
            const uint8_t lace = uint8_t(std::min<qsizetype>(255, left));
            segments.emplace_back(lace, p);
            packetStart.push_back(first);
            first = false;
            p += lace;
            left -= lace;
            if (lace < 255)
                break;
        } while (true);
    }
    QByteArray out;
    size_t i = 0;
    bool continued = false;
    while (i < segments.size()) {
        // A page holds at most 255 segments; version, granule and flags other than continuation
        // stay zero.
        const size_t count = std::min<size_t>(255, segments.size() - i);
        QByteArray page(27, '\0');
        std::memcpy(page.data(), "OggS", 4);
        page[5] = char(continued ? 0x01 : 0x00);
        // granule 0: header pages carry no audio
        for (int b = 0; b < 4; ++b) {
            page[14 + b] = char(serial >> (8 * b));
            page[18 + b] = char(pageNumber >> (8 * b));
        }
        page[26] = char(count);
        for (size_t s = 0; s < count; ++s)
            page.append(char(segments[i + s].first));
        for (size_t s = 0; s < count; ++s)
            page.append(segments[i + s].second, segments[i + s].first);
        // The checksum field is still zero here, as the CRC requires, and is then stored
        // little-endian.
        const uint32_t crc = OggCRC32(page.constData(), page.size());
        for (int b = 0; b < 4; ++b)
            page[22 + b] = char(crc >> (8 * b));
        out.append(page);
        ++pageNumber;
        // The next page continues a packet when this page's last segment was a full 255.
        continued = segments[i + count - 1].first == 255;
        i += count;
    }
    return out;
}

} // namespace

int TOpusTag::SaveToFile(const QString &fileName)
{
    if (Format == ofUnknown)
        return 65535;
    // The file on disk is loaded again so the offsets match it; a different format or a failed
    // load gives 65535.
    TOpusTag layout;
    const int loaded = layout.LoadFromFile(fileName);
    if (loaded == 4)
        return 4;
    if (loaded != 0 || layout.Format != Format)
        return 65535;
    const QDateTime modified = QFileInfo(fileName).lastModified();

    std::vector<QByteArray> packets{BuildCommentPacket()};
    // The kept setup bytes follow the new comments, so the setup packet that shared those pages is
    // written again.
    if ((Format == ofVorbis || Format == ofTheora) && !layout.VorbisData.isEmpty())
        packets.push_back(layout.VorbisData);
    const uint32_t serial = layout.Info.FPage.Serial;
    // Numbering starts right after the first page and runs on through the new header pages and
    // every later page of this serial.
    uint32_t pageNumber = layout.Info.FPage.PageNumber + 1;
    const QByteArray headerPages = Paginate(packets, serial, pageNumber);

    // Everything up to the first page's end as it is, the new comment pages, then every later
    // page of this stream renumbered with a fresh checksum; other data is copied as it is.
    const TRewriteResult result = RewriteFile(fileName, [&](TFileStream &out) {
        TFileStream in(fileName, TFileStream::fmOpenRead);
        const int64_t size = in.Size();
        if (out.CopyFrom(in, layout.Info.SPagePos) != layout.Info.SPagePos)
            throw EStreamError(QStringLiteral("Stream read error"));
        out.WriteBuffer(headerPages.constData(), headerPages.size());
        TBufferedStream source(in);
        source.SetPosition(layout.Info.TagEndPos);
        QByteArray page;
        while (true) {
            const int64_t at = source.Position();
            page.resize(27);
            // Copying page by page stops at the first incomplete page or data without the magic;
            // from there the rest is copied raw.
            if (source.Read(page.data(), 27) < 27 || !page.startsWith("OggS")) {
                source.SetPosition(at);
                break;
            }
            const int segments = uint8_t(page[26]);
            page.resize(27 + segments);
            if (source.Read(page.data() + 27, segments) < segments) {
                source.SetPosition(at);
                break;
            }
            int body = 0;
            for (int i = 0; i < segments; ++i)
                body += uint8_t(page[27 + i]);
            page.resize(27 + segments + body);
            if (source.Read(page.data() + 27 + segments, body) < body) {
                source.SetPosition(at);
                break;
            }
            // Pages of other serials keep their numbers and checksums. This stream's pages need
            // new numbers because the count of header pages may change.
            if (Bytes::LE32(page.constData() + 14) == serial) {
                for (int b = 0; b < 4; ++b)
                    page[18 + b] = char(pageNumber >> (8 * b));
                ++pageNumber;
                // The old checksum is zeroed so that the CRC covers the page as Ogg defines it.
                std::memset(page.data() + 22, 0, 4);
                const uint32_t crc = OggCRC32(page.constData(), page.size());
                for (int b = 0; b < 4; ++b)
                    page[22 + b] = char(crc >> (8 * b));
            }
            out.WriteBuffer(page.constData(), page.size());
        }
        const int64_t rest = size - source.Position();
        if (out.CopyFrom(source, rest) != rest)
            throw EStreamError(QStringLiteral("Stream read error"));
    });
    if (result != TRewriteResult::Done)
        return 6;
    // The modification time was read before the rewrite and is put back only on success.
    if (PreserveFileDateTime)
        RestoreModificationTime(fileName, modified);
    return 0;
}
