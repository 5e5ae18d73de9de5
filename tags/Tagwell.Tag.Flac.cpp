/*
 * Reads FLAC metadata from a native stream, optionally behind a leading ID3v2 tag, or from the
 * first pages of an Ogg FLAC stream, and writes the comment and picture blocks back to native
 * files. Parse checks the marker and STREAMINFO, then walks the remaining metadata blocks through
 * a TFlacBlockSource, which hides whether bytes come straight from the stream or from concatenated
 * Ogg page bodies. The walk fills the comment list, the picture and raw block vectors, and the
 * offsets of the comment block, the first padding block and the metadata end. SaveToFile parses
 * the file afresh into a second TFlacTag for those offsets, then either overwrites the comment and
 * padding blocks in place or rebuilds the whole metadata section around the copied audio.
 */
#include "Tagwell.Tag.Flac.h"

#include "Tagwell.BufferedStream.h"
#include "Tagwell.Bytes.h"
#include "Tagwell.FileRewrite.h"
#include "Tagwell.Tag.ID3v2.h"
#include "Tagwell.Tag.OggVorbisAndOpus.h" // Ogg FLAC pages
#include "Tagwell.Text.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Packs a metadata block header: bit 7 of the first byte is the last-block flag, the low seven
// bits are the type, then the length follows as 24 bits big-endian, and higher length bits are
// dropped by the char conversions. Example: type 4, not last, length 300 gives 04 00 01 2C.
QByteArray BlockHeader(int type, bool last, uint32_t length)
{
    QByteArray h(4, '\0');
    h[0] = char((last ? 0x80 : 0) | (type & 0x7F));
    h[1] = char(length >> 16);
    h[2] = char(length >> 8);
    h[3] = char(length);
    return h;
}

// Shared by both sources and the picture checks, so a damaged length or picture structure surfaces
// as EStreamError rather than as a result code.
[[noreturn]] void ReadError()
{
    throw EStreamError(QStringLiteral("Stream read error"));
}

} // namespace

// Where the block loop takes its bytes from: the file itself, or (Ogg FLAC) the concatenated
// bodies of the pages that follow the first one, appended as the loop needs them.
class TFlacBlockSource
{
public:
    virtual ~TFlacBlockSource() = default;
    // Fixed-size read: whatever is missing at the end reads as zeros.
    virtual void ReadFixed(void *dest, int64_t count) = 0;
    // Exactly count bytes, or a read error (checked before anything is allocated).
    virtual QByteArray ReadBody(int64_t count) = 0;
    virtual void Skip(int64_t count) = 0;
    virtual bool AtEnd() = 0;
    // File offset the loop has reached.
    virtual int64_t FilePosition() = 0;
};

namespace {

class TStreamBlockSource : public TFlacBlockSource
{
public:
    // FPos starts wherever the stream stands, just after the 42-byte header, and is tracked here
    // rather than asked of the stream so it can be clamped to FSize.
    TStreamBlockSource(TStream &stream, int64_t size) : FStream(stream), FSize(size), FPos(stream.Position()) {}

    void ReadFixed(void *dest, int64_t count) override
    {
        FStream.ReadZeroFilled(dest, count);
        // Clamped so that reading past the end, which yields zeros, makes AtEnd true instead of
        // running FPos beyond the file.
        FPos = std::min(FSize, FPos + count);
    }
    QByteArray ReadBody(int64_t count) override
    {
        // Rejects a length larger than what remains before allocating, so a corrupt block or
        // comment length cannot request a huge buffer.
        if (count > FSize - FPos)
            ReadError();
        QByteArray data(qsizetype(count), Qt::Uninitialized);
        FStream.ReadBuffer(data.data(), count);
        FPos += count;
        return data;
    }
    void Skip(int64_t count) override
    {
        // Seeks explicitly because the skipped bytes were never read; the clamp keeps a length
        // past the end from seeking outside the file.
        FPos = std::min(FSize, FPos + count);
        FStream.SetPosition(FPos);
    }
    bool AtEnd() override { return FPos >= FSize; }
    int64_t FilePosition() override { return FPos; }

private:
    TStream &FStream;
    int64_t FSize;
    int64_t FPos;
};

class TOggBlockSource : public TFlacBlockSource
{
public:
    TOggBlockSource(TStream &stream, TOGGStream &pages) : FStream(stream), FPages(pages) {}

    void ReadFixed(void *dest, int64_t count) override
    {
        // Zeros come first, then whatever Ensure managed to gather is copied over them, so pages
        // that run out mid-header still yield a zero-padded header.
        Ensure(count);
        std::memset(dest, 0, size_t(count));
        const int64_t n = std::min<int64_t>(count, FBuffer.size() - FPos);
        if (n > 0)
            std::memcpy(dest, FBuffer.constData() + FPos, size_t(n));
        FPos += std::max<int64_t>(0, n);
    }
    QByteArray ReadBody(int64_t count) override
    {
        if (!Ensure(count))
            ReadError();
        // FBuffer grows with every page and is never trimmed; FPos is an index into it, not a file
        // offset.
        QByteArray data = FBuffer.mid(qsizetype(FPos), qsizetype(count));
        FPos += count;
        return data;
    }
    void Skip(int64_t count) override
    {
        Ensure(count);
        FPos = std::min<int64_t>(FBuffer.size(), FPos + count);
    }
    // True only once no page can supply one more unread byte.
    bool AtEnd() override { return !Ensure(1); }
    // Reports where the underlying stream stands, which is after the last page pulled into
    // FBuffer, not the position FPos has reached within the pages.
    int64_t FilePosition() override { return FStream.Position(); }

private:
    // Pulls further page bodies into FBuffer until count unread bytes are available; it returns
    // false when the pages run out first, leaving whatever did arrive in the buffer.
    bool Ensure(int64_t count)
    {
        while (FBuffer.size() - FPos < count) {
            if (!FPages.GetNextPageData(FBuffer))
                return false;
        }
        return true;
    }
    TStream &FStream;
    TOGGStream &FPages;
    QByteArray FBuffer;
    int64_t FPos = 0;
};

// Reads the 42 bytes "fLaC" + first block header + STREAMINFO body from a raw array.
TFlacHeader HeaderFromBytes(const char *p)
{
    // Offsets follow the native layout: marker at 0..3, first block header at 4..7, then the
    // 34-byte STREAMINFO body split into 18 bytes of fields and 16 bytes of MD5, 42 bytes in all.
    TFlacHeader h;
    std::memcpy(h.StreamMarker, p, 4);
    std::memcpy(h.MetaDataBlockHeader, p + 4, 4);
    std::memcpy(h.Info, p + 8, 18);
    std::memcpy(h.MD5Sum, p + 26, 16);
    return h;
}

} // namespace

TFlacTag::TFlacTag() = default;
TFlacTag::~TFlacTag() = default;

void TFlacTag::Clear()
{
    // Resets every parsed value so a failed or partial load never leaves values from an earlier
    // file behind; the write options PreserveDate, PaddingSizeToWrite, UpperCaseFieldNamesToWrite
    // and ForceReWrite are kept.
    FHeader = TFlacHeader();
    FOggFlacHeader = TOggFlacHeader();
    StreamType = fstUnknown;
    FChannels = 0;
    FSampleRate = 0;
    FBitsPerSample = 0;
    FSamples = 0;
    FBitrate = 0;
    FFileSize = 0;
    FAudioOffset = 0;
    FAudioSize = 0;
    FVCOffset = 0;
    FTagSize = 0;
    FVorbisIndex = 0;
    FPadding = 0;
    FPaddingLast = false;
    FPaddingIndex = 0;
    FPaddingFragments = false;
    FMetaBlocksSize = 0;
    FExists = false;
    FStartOffset = 0;
    FMetaEnd = 0;
    Tags.clear();
    VendorString.clear();
    MetaBlocksCoverArts.clear();
    aMetaBlockOther.clear();
    Loaded = false;
}

int TFlacTag::LoadFromFile(const QString &fileName, bool buffered)
{
    Clear();
    // Only a failed open maps to 4 here; exceptions from Parse are not caught and reach the
    // caller.
    const std::unique_ptr<TFileStream> file = OpenFileForReading(fileName);
    if (!file)
        return 4;
    if (buffered) {
        TBufferedStream wrapper(*file);
        return Parse(wrapper, true);
    }
    return Parse(*file, true);
}

int TFlacTag::LoadFromStream(TStream &stream, bool buffered)
{
    Clear();
    try {
        if (buffered) {
            TBufferedStream wrapper(stream);
            return Parse(wrapper, true);
        }
        return Parse(stream, true);
    } catch (const std::exception &) {
        // Any exception, including a read error on a damaged block, becomes 65535; values parsed
        // before it stay in the object.
        return 65535;
    }
}

void TFlacTag::DecodeStreamInfo(const TFlacHeader &header)
{
    const uint8_t *i = header.Info;
    // STREAMINFO fields: bytes 0..9 hold block and frame sizes, then come 20 bits of sample rate,
    // 3 bits of channels minus one, 5 bits of bits per sample minus one and 36 bits of sample
    // count. Example: bytes 0A C4 42 F0 give 0x0AC44 = 44100 Hz, (0x42>>1)&7 = 1 so 2 channels,
    // and (0<<4 | 0xF) + 1 = 16 bits.
    FSampleRate = int(uint32_t(i[10]) << 12 | uint32_t(i[11]) << 4 | uint32_t(i[12]) >> 4);
    FChannels = uint8_t(((i[12] >> 1) & 0x07) + 1);
    FBitsPerSample = uint8_t(((i[12] & 0x01) << 4 | i[13] >> 4) + 1);
    // Only the low 32 bits of the 36-bit sample count.
    FSamples = int64_t(Bytes::BE32(i + 14));
}

int TFlacTag::Parse(TStream &stream, bool keepPictures)
{
    FFileSize = stream.Size();
    // An empty or unsizable stream ends here with 4 before anything is read.
    if (FFileSize <= 0)
        return 4;

    // Everything below is relative to FStartOffset, so a leading ID3v2 tag is stepped over here
    // and later copied verbatim by SaveToFile.
    FStartOffset = OffsetBehindID3v2Tag(stream, 0, FFileSize);
    stream.SetPosition(FStartOffset);

    // Sized for the 51-byte Ogg FLAC packet read below; the native path uses only the first 42
    // bytes.
    char raw[51];
    stream.ReadZeroFilled(raw, 42);
    std::unique_ptr<TFlacBlockSource> source;
    std::unique_ptr<TOGGStream> pages;
    const uint8_t *firstBlockHeader = nullptr;

    if (std::memcmp(raw, "fLaC", 4) == 0) {
        FHeader = HeaderFromBytes(raw);
        StreamType = fstNativeFlac;
        DecodeStreamInfo(FHeader);
        firstBlockHeader = FHeader.MetaDataBlockHeader;
        // When STREAMINFO is already flagged last, no source is made and the block walk is
        // skipped.
        if (!(firstBlockHeader[0] & 0x80))
            source = std::make_unique<TStreamBlockSource>(stream, FFileSize);
    } else if (std::memcmp(raw, "OggS", 4) == 0) {
        // The FLAC mapping's first packet follows a first page with a one-entry segment table.
        stream.SetPosition(FStartOffset + 28);
        // The 51 bytes are 0x7F, "FLAC", the major and minor version, a 16-bit big-endian header
        // packet count, and the same 42 bytes a native file starts with.
        stream.ReadZeroFilled(raw, 51);
        TOggFlacHeader &o = FOggFlacHeader;
        o.PacketType = uint8_t(raw[0]);
        std::memcpy(o.Signature, raw + 1, 4);
        o.MajorVersion = uint8_t(raw[5]);
        o.MinorVersion = uint8_t(raw[6]);
        o.NumberOfHeaderPackets = Bytes::BE16(raw + 7);
        o.StreamInfo = HeaderFromBytes(raw + 9);
        // A major version other than 1 reports 7 even if the signature is also wrong; with version
        // 1, a bad signature or marker reports 8.
        const int failure = o.MajorVersion == 1 ? 8 : 7;
        if (std::memcmp(raw, "\x7F" "FLAC", 5) != 0 || o.MajorVersion != 1 ||
            std::memcmp(o.StreamInfo.StreamMarker, "fLaC", 4) != 0)
            return failure;
        StreamType = fstOggFlac;
        FHeader = o.StreamInfo;
        DecodeStreamInfo(o.StreamInfo);
        firstBlockHeader = o.StreamInfo.MetaDataBlockHeader;
        if (!(firstBlockHeader[0] & 0x80)) {
            // The page reader starts again from the first page and that page's body is discarded,
            // because it carried only the identification packet already decoded; the blocks come
            // from the pages after it.
            stream.SetPosition(FStartOffset);
            pages = std::make_unique<TOGGStream>(stream);
            QByteArray first;
            pages->GetNextPageData(first);
            source = std::make_unique<TOggBlockSource>(stream, *pages);
        }
    } else {
        return 8;
    }

    if (!source) {
        // Returns 1 with the audio taken to start where the header read stopped, since the
        // metadata ends with STREAMINFO.
        FMetaEnd = stream.Position();
        DeriveAudio(FMetaEnd);
        return 1;
    }

    // count numbers the blocks after STREAMINFO from 1, so a comment block directly followed by
    // padding has indexes that differ by exactly one, which SaveToFile tests.
    int count = 0;
    bool derive = true;
    while (!source->AtEnd()) {
        uint8_t header[4];
        source->ReadFixed(header, 4);
        ++count;
        const int type = header[0] & 0x7F;
        const bool last = header[0] & 0x80;
        const int64_t length = Bytes::BE24(header + 1);
        // An empty block of any type is counted but neither read nor kept, so a rewrite drops it.
        if (length == 0) {
            FMetaBlocksSize += 4;
        } else if (type == 4) {
            // For native files this is the offset of the comment body, just past its 4-byte
            // header; SaveToFile writes from four bytes before it.
            FVCOffset = source->FilePosition();
            FTagSize = length;
            FVorbisIndex = count;
            // ReadComments follows its own counts rather than length, and the walk resumes
            // wherever the last field ended.
            ReadComments(*source);
        } else if (type == 1 && FPaddingIndex == 0) {
            FPadding = length;
            FPaddingLast = last;
            FPaddingIndex = count;
            source->Skip(length);
        } else if (type > 6) {
            FSamples = 0;
            derive = false;
            break;
        } else if (type == 6) {
            TMetaData block;
            std::memcpy(block.MetaDataBlockHeader, header, 4);
            block.BlockType = 6;
            // With keepPictures false the body is skipped and nothing is kept; only its size is
            // counted.
            if (keepPictures) {
                block.Data = source->ReadBody(length);
                QByteArray picture;
                // Parsing here both checks the block, throwing on a damaged one, and fills
                // CoverArtInfo.
                if (!ParseFlacPictureStructure(block.Data, block.CoverArtInfo, picture, false))
                    ReadError();
                MetaBlocksCoverArts.push_back(std::move(block));
            } else {
                source->Skip(length);
            }
            FMetaBlocksSize += length + 4;
        } else {
            if (type == 1)
                FPaddingFragments = true;
            TMetaData block;
            std::memcpy(block.MetaDataBlockHeader, header, 4);
            block.BlockType = type;
            // Seek tables, cue sheets, application data and later padding are kept byte for byte
            // so a rewrite can write them again.
            block.Data = source->ReadBody(length);
            aMetaBlockOther.push_back(std::move(block));
            FMetaBlocksSize += length + 4;
        }
        // Loaded marks a walk that reached the block flagged last, as opposed to one that ran out
        // of bytes.
        if (last) {
            Loaded = true;
            break;
        }
    }
    // For an unknown type this lies just after that block's header; otherwise it lies after the
    // last block read.
    FMetaEnd = source->FilePosition();
    // Pointers into the kept picture bodies, now that the vector no longer moves.
    for (TMetaData &m : MetaBlocksCoverArts) {
        if (m.CoverArtInfo.SizeOfPictureData > 0)
            m.CoverArtInfo.PictureData = m.Data.constData() + (m.Data.size() - m.CoverArtInfo.SizeOfPictureData);
    }
    if (derive)
        DeriveAudio(FMetaEnd);
    return 0;
}

void TFlacTag::ReadComments(TFlacBlockSource &source)
{
    char raw[4];
    // Vorbis comment counts and lengths are 32-bit little-endian, unlike the big-endian block
    // headers; a value above 2^31-1 turns negative and is treated as absent.
    source.ReadFixed(raw, 4);
    const int32_t vendorLength = int32_t(Bytes::LE32(raw));
    if (vendorLength > 0)
        VendorString = QString::fromUtf8(source.ReadBody(vendorLength));
    source.ReadFixed(raw, 4);
    const int32_t fields = int32_t(Bytes::LE32(raw));
    // FExists follows the declared field count, even if no field turns out usable.
    FExists = fields > 0;
    // Past the end every length reads as 0 and nothing more is read, so stopping there is the same.
    for (int32_t i = 0; i < fields && !source.AtEnd(); ++i) {
        source.ReadFixed(raw, 4);
        const int32_t length = int32_t(Bytes::LE32(raw));
        // A zero or negative length reads no body, and the next 4 bytes are taken as the following
        // field's length.
        if (length <= 0)
            continue;
        const QByteArray field = source.ReadBody(length);
        const qsizetype eq = field.indexOf('=');
        // A field without '=' has been consumed but adds no comment.
        if (eq < 0)
            continue;
        auto comment = std::make_unique<TVorbisComment>();
        // Only the name is upper-cased and the value keeps its raw bytes: "artist=Foo" becomes
        // Name "ARTIST" with Stream "Foo".
        comment->Name = tagtext::UpperAscii(QString::fromUtf8(field.constData(), eq));
        comment->Stream = field.mid(eq + 1);
        comment->Format = vcfText;
        comment->Parent = this;
        Tags.push_back(std::move(comment));
    }
}

void TFlacTag::DeriveAudio(int64_t audioOffset)
{
    // Invalid stream info leaves the audio offset, audio size and bitrate at zero.
    if (!Valid())
        return;
    FAudioOffset = audioOffset;
    FAudioSize = FFileSize - FAudioOffset;
    const double playtime = Playtime();
    // Gives kbit/s over every byte after the metadata: 4,000,000 bytes over 200 s give 4,000,000 /
    // 1000 * 8 / 200 = 160.
    if (playtime != 0)
        FBitrate = int(std::nearbyint(double(FFileSize - FAudioOffset) / 1000.0 * 8 / playtime));
}

bool TFlacTag::Valid() const
{
    // Native files also need the stored "fLaC" marker; Ogg FLAC checked its markers while parsing
    // and needs only the stream type.
    const bool marker = StreamType == fstNativeFlac ? std::memcmp(FHeader.StreamMarker, "fLaC", 4) == 0
                                                    : StreamType == fstOggFlac;
    return marker && FChannels != 0 && FSampleRate > 0 && FBitsPerSample != 0 && FSamples > 0;
}

double TFlacTag::Playtime() const
{
    // 8,820,000 samples at 44100 Hz give 200 seconds.
    return Valid() ? double(FSamples) / FSampleRate : 0;
}

double TFlacTag::Ratio() const
{
    if (!Valid())
        return 0;
    // Gives the file size as a percentage of the uncompressed PCM size: 8,820,000 samples × 2
    // channels × 16 bits / 8 = 35,280,000 bytes, so a 17,640,000-byte file gives 50.
    const double raw = double(FSamples) * FChannels * FBitsPerSample / 8;
    return raw > 0 ? double(FFileSize) / raw * 100 : 0;
}

QString TFlacTag::ChannelMode() const
{
    if (!Valid())
        return QString();
    // Any count above two is reported as multi channel; zero cannot reach here because Valid()
    // rejects it.
    switch (FChannels) {
    case 1: return QStringLiteral("Mono");
    case 2: return QStringLiteral("Stereo");
    default: return QStringLiteral("Multi Channel");
    }
}

// ---------------------------------------------------------------------------------------------

int TFlacTag::FrameExists(const QString &name) const
{
    // Compares case-sensitively, unlike the readers and SetTextFrameText, so a name added by
    // AddTag in lower case is found only in that spelling.
    for (size_t i = 0; i < Tags.size(); ++i)
        if (Tags[i]->Name == name)
            return int(i);
    return -1;
}

QString TFlacTag::ReadFrameByNameAsText(const QString &name) const
{
    const QString upper = tagtext::UpperAscii(name);
    for (const auto &tag : Tags) {
        if (tagtext::UpperAscii(tag->Name) != upper)
            continue;
        // The first name match decides: a non-text comment returns empty even if a later comment
        // with that name is text.
        if (tag->Format != vcfText)
            return QString();
        QByteArray bytes = tag->Stream;
        // Control bytes other than CR and LF, tab included, become spaces; this works on the UTF-8
        // bytes, so multibyte sequences, whose bytes are all 0x80 or above, are untouched.
        for (char &b : bytes)
            if (uint8_t(b) < 0x20 && b != '\r' && b != '\n')
                b = ' ';
        return QString::fromUtf8(bytes);
    }
    return QString();
}

bool TFlacTag::ReadFrameByNameAsList(const QString &name, QStringList &list) const
{
    list.clear();
    const QString upper = tagtext::UpperAscii(name);
    for (const auto &tag : Tags)
        if (tagtext::UpperAscii(tag->Name) == upper && tag->Format == vcfText)
            list.append(QString::fromUtf8(tag->Stream));
    return !list.isEmpty();
}

bool TFlacTag::GetCoverArt(int index, QByteArray &pictureStream, TFlacTagCoverArtInfo &info) const
{
    pictureStream.clear();
    info = TFlacTagCoverArtInfo();
    if (index < 0 || index >= CoverArtCount())
        return false;
    TOpusVorbisCoverArtInfo parsed;
    // Re-parses the kept body to extract the picture bytes into pictureStream and discards the
    // parsed info; the stored CoverArtInfo is returned instead, and its PictureData points into
    // the kept block, valid only until that block changes or is deleted.
    if (!ParseFlacPictureStructure(MetaBlocksCoverArts[size_t(index)].Data, parsed, pictureStream, false))
        ReadError();
    info = MetaBlocksCoverArts[size_t(index)].CoverArtInfo;
    return true;
}

// ---------------------------------------------------------------------------------------------

TVorbisComment *TFlacTag::AddTag(const QString &name)
{
    auto comment = std::make_unique<TVorbisComment>();
    // The name is stored as given; upper-casing happens only when loading or, with
    // UpperCaseFieldNamesToWrite, when saving. The returned pointer survives growth of Tags
    // because each comment is heap-owned.
    comment->Name = name;
    comment->Format = vcfText;
    comment->Parent = this;
    Tags.push_back(std::move(comment));
    return Tags.back().get();
}

void TFlacTag::SetTextFrameText(const QString &name, const QString &text)
{
    const QString upper = tagtext::UpperAscii(name);
    for (const auto &tag : Tags) {
        // Replaces only the first case-insensitive match; even an empty text replaces it, and
        // SaveToFile then leaves that comment out.
        if (tagtext::UpperAscii(tag->Name) == upper) {
            tag->Format = vcfText;
            tag->Stream = text.toUtf8();
            return;
        }
    }
    // Empty text never creates a new comment.
    if (!text.isEmpty())
        AddTag(name)->Stream = text.toUtf8();
}

int TFlacTag::AddMetaDataCoverArt()
{
    TMetaData block;
    block.BlockType = 6;
    // The header's length bytes stay zero until SetCoverArt fills the block; a block saved before
    // that is written with an empty body.
    block.MetaDataBlockHeader[0] = 6;
    MetaBlocksCoverArts.push_back(std::move(block));
    return int(MetaBlocksCoverArts.size()) - 1;
}

bool TFlacTag::SetCoverArt(int index, const QByteArray &picture, const TFlacTagCoverArtInfo &info)
{
    if (index < 0 || index >= CoverArtCount())
        return false;
    TMetaData &block = MetaBlocksCoverArts[size_t(index)];
    // The header and PictureData are rebuilt from the new body, with the picture data again as its
    // last field.
    block.Data = BuildFlacPictureStructure(info, picture);
    const QByteArray header = BlockHeader(6, false, uint32_t(block.Data.size()));
    std::memcpy(block.MetaDataBlockHeader, header.constData(), 4);
    block.CoverArtInfo = info;
    block.CoverArtInfo.SizeOfPictureData = uint32_t(picture.size());
    block.CoverArtInfo.PictureData = picture.isEmpty() ? nullptr
                                                       : block.Data.constData() + (block.Data.size() - picture.size());
    return true;
}

bool TFlacTag::DeleteCoverArt(int index)
{
    if (index < 0 || index >= CoverArtCount())
        return false;
    // Later pictures move down one index.
    MetaBlocksCoverArts.erase(MetaBlocksCoverArts.begin() + index);
    return true;
}

void TFlacTag::DeleteAllFrames()
{
    Tags.clear();
}

void TFlacTag::DeleteAllCoverArts()
{
    MetaBlocksCoverArts.clear();
}

int TFlacTag::SaveToFile(const QString &fileName)
{
    // Taken before any write so PreserveDate can put it back afterwards.
    const QDateTime modified = QFileInfo(fileName).lastModified();
    std::unique_ptr<TFileStream> in;
    try {
        in = std::make_unique<TFileStream>(fileName, TFileStream::fmOpenRead);
    } catch (const std::exception &) {
        return 4;
    }
    // Offsets come from a fresh parse of the file as it is now, not from this object, so edits
    // made here do not change where the blocks are found.
    TFlacTag layout;
    uint8_t followingHeader[4] = {};
    try {
        TBufferedStream buffered(*in);
        // Only native FLAC files whose block walk returned 0 are saved; Ogg FLAC and header-only
        // files give 65535.
        if (layout.Parse(buffered, true) != 0 || layout.StreamType != fstNativeFlac)
            return 65535;
        // Reads the header of the block right after the on-disk comment block, so the in-place
        // test below can confirm it is padding.
        buffered.SetPosition(layout.FVCOffset + layout.FTagSize);
        buffered.ReadZeroFilled(followingHeader, 4);
    } catch (const std::exception &) {
        return 65535;
    }

    // The comment block: fields with empty values are left out and not counted.
    QByteArray comment;
    const QByteArray vendor =
        (VendorString.isEmpty() ? QStringLiteral("reference libFLAC 1.1.0 20030126") : VendorString).toUtf8();
    Bytes::AppendLE32(comment, uint32_t(vendor.size()));
    comment.append(vendor);
    QByteArray fields;
    uint32_t fieldCount = 0;
    for (const auto &tag : Tags) {
        if (tag->Stream.isEmpty())
            continue;
        const QByteArray name = (UpperCaseFieldNamesToWrite ? tagtext::UpperAscii(tag->Name) : tag->Name).toUtf8();
        // Each field's length covers the name, '=' and the value: TITLE=Abc is 5 + 1 + 3 = 9.
        Bytes::AppendLE32(fields, uint32_t(name.size() + 1 + tag->Stream.size()));
        fields.append(name);
        fields.append('=');
        fields.append(tag->Stream);
        ++fieldCount;
    }
    Bytes::AppendLE32(comment, fieldCount);
    comment.append(fields);
    // Block lengths are 24-bit, so a comment body of 16,777,216 bytes or more cannot be written.
    if (comment.size() >= (1 << 24))
        return 65535;

    // Blocks count as unchanged when their bodies match in order; headers are not compared.
    auto sameBlocks = [](const std::vector<TMetaData> &a, const std::vector<TMetaData> &b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const TMetaData &x, const TMetaData &y) { return x.Data == y.Data; });
    };
    const int64_t growth = comment.size() - layout.FTagSize;
    const bool paddingFollows = layout.FVorbisIndex > 0 && layout.FPaddingIndex == layout.FVorbisIndex + 1 &&
                                (followingHeader[0] & 0x7F) == 1;
    // Growth below the old padding leaves at least one padding byte. Example: a 200-byte comment
    // grown to 250 with 4092 padding bytes gives growth 50 and 4042 padding, and 4 + 250 + 4 +
    // 4042 = 4300 equals the old 4 + 200 + 4 + 4092, so nothing after moves. Pictures and other
    // blocks must equal the on-disk ones, since only these two blocks are written.
    if (!ForceReWrite && paddingFollows && growth < layout.FPadding && !layout.FPaddingFragments &&
        sameBlocks(MetaBlocksCoverArts, layout.MetaBlocksCoverArts) &&
        sameBlocks(aMetaBlockOther, layout.aMetaBlockOther)) {
        // In place: the comment block and what is left of the padding fill the old space exactly;
        // the padding bytes are written only when their place moved.
        in.reset();
        const int64_t padding = layout.FPadding - growth;
        // The padding block keeps its last flag from disk.
        QByteArray middle = BlockHeader(4, false, uint32_t(comment.size())) + comment +
                            BlockHeader(1, layout.FPaddingLast, uint32_t(padding));
        if (growth != 0)
            middle.append(QByteArray(qsizetype(padding), '\0'));
        try {
            TFileStream io(fileName, TFileStream::fmOpenReadWrite);
            // Starts at the comment block's header, four bytes before its body.
            io.SetPosition(layout.FVCOffset - 4);
            io.WriteBuffer(middle.constData(), middle.size());
        } catch (const std::exception &) {
            return 6;
        }
        if (PreserveDate)
            RestoreModificationTime(fileName, modified);
        return 0;
    }

    // Rewrite: leading ID3v2 tag, "fLaC", STREAMINFO, pictures, other blocks, comments, padding,
    // then the audio copied piece by piece.
    QByteArray head;
    // STREAMINFO is copied from the file on disk, not from this object.
    head.append("fLaC");
    head.append(BlockHeader(0, false, 34));
    head.append(reinterpret_cast<const char *>(layout.FHeader.Info), 18);
    head.append(reinterpret_cast<const char *>(layout.FHeader.MD5Sum), 16);
    // Pictures and other blocks come from this object, so only what it holds now is written;
    // blocks it never loaded or has deleted are gone from the new file.
    for (const TMetaData &m : MetaBlocksCoverArts)
        head.append(BlockHeader(6, false, uint32_t(m.Data.size())) + m.Data);
    // Padding blocks among the kept ones are left out in favour of the single final padding block.
    for (const TMetaData &m : aMetaBlockOther)
        if (m.BlockType != 1)
            head.append(BlockHeader(m.BlockType, false, uint32_t(m.Data.size())) + m.Data);
    head.append(BlockHeader(4, false, uint32_t(comment.size())) + comment);
    // Padding is clamped to what a 24-bit length can hold and always forms the last block, with
    // its flag set.
    const int padding = std::clamp(PaddingSizeToWrite, 0, (1 << 24) - 1);
    head.append(BlockHeader(1, true, uint32_t(padding)));
    head.append(QByteArray(padding, '\0'));

    // The bytes before FStartOffset, a leading ID3v2 tag, are copied unchanged, then the new head
    // is written, then everything from the old metadata end to the end of the file; a short copy
    // throws.
    const TRewriteResult result = RewriteFile(fileName, [&](TFileStream &out) {
        const int64_t size = in->Size();
        in->SetPosition(0);
        if (out.CopyFrom(*in, layout.FStartOffset) != layout.FStartOffset)
            throw EStreamError(QStringLiteral("Stream read error"));
        out.WriteBuffer(head.constData(), head.size());
        in->SetPosition(layout.FMetaEnd);
        if (out.CopyFrom(*in, size - layout.FMetaEnd) != size - layout.FMetaEnd)
            throw EStreamError(QStringLiteral("Stream read error"));
    });
    // Any outcome other than Done is reported as 6.
    if (result != TRewriteResult::Done)
        return 6;
    if (PreserveDate)
        RestoreModificationTime(fileName, modified);
    return 0;
}
