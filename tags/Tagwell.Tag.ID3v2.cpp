/*
 * Reads ID3v2.2, 2.3 and 2.4 tags from MPEG audio and from WAVE, RF64, AIFF, DSF and DFF
 * containers, measures the audio, and writes tags back. Loading runs LoadFromFile or
 * LoadFromStream into LoadStream. LoadStream finds the tag at the stream position, inside a
 * container chunk (LocateContainerTag) or by a short search, then reads it with LoadTagFromStream,
 * which calls LoadFrame and LoadFrameData for each frame; when no container was recognised,
 * ParseAudio then looks for MPEG frames. TID3v2Frames owns the frames as unique pointers in file
 * order, and CHAP and CTOC frames keep a sub-frame list that shares the tag as Root. Getters
 * decode frame bytes with TFrameTextReader, and setters rebuild whole frame data through
 * SetPlainData, which clears that frame's flags. Saving renders the frame list with RenderTag and
 * either overwrites the old tag space in place or rewrites the file, with SaveToContainer and
 * SaveToDsf handling containers.
 */
#include "Tagwell.Tag.ID3v2.h"

#include "Tagwell.BufferedStream.h"
#include "Tagwell.Bytes.h"
#include "Tagwell.FileRewrite.h"
#include "Tagwell.Tag.ID3v1.h"
#include "Tagwell.Tag.WAV.h"
#include "Tagwell.Text.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Undoing unsynchronisation works through the data in pieces of this size.
constexpr qsizetype UnsyncChunk = 61440;

// A size field of width bytes (4 or 8) in either byte order.
uint64_t GetSizeField(const uint8_t *b, int width, bool bigEndian)
{
    // Builds the value one byte at a time, lowest byte first; big-endian input takes b[3] as the
    // lowest byte. Example: width 4 with big-endian bytes 00 00 01 02 gives 0x02 from b[3] plus
    // 0x01 shifted by 8 from b[2], which is 258; read little-endian, the same bytes give
    // 0x02010000.
    uint64_t v = 0;
    for (int i = 0; i < width; ++i)
        v |= uint64_t(b[bigEndian ? width - 1 - i : i]) << (8 * i);
    return v;
}

// Mirror of GetSizeField: writes exactly width bytes, and any bits of value above 8*width are
// dropped without notice, so callers must check the range first (RenderTag does this for synchsafe
// sizes).
void PutSizeField(char *out, uint64_t value, int width, bool bigEndian)
{
    for (int i = 0; i < width; ++i)
        out[bigEndian ? width - 1 - i : i] = char(value >> (8 * i));
}

// Only upper-case ASCII letters and digits pass, so a zero byte of tag padding or a lower-case
// byte fails and ends a frame walk.
bool ValidIDChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Checks exactly length characters and needs no terminator; a 3-character v2.2 ID stored in a
// 4-byte array fails a 4-character check because its fourth byte is zero.
bool ValidFrameID(const char *id, int length)
{
    for (int i = 0; i < length; ++i)
        if (!ValidIDChar(id[i]))
            return false;
    return true;
}

// FF 00 becomes FF. Whether a piece ended in FF carries into the next piece.
QByteArray RemoveUnsynchronisation(const QByteArray &data)
{
    // The output is never longer than the input, so reserving data.size() is enough. Example: FF
    // 00 E0 becomes FF E0, and FF 00 00 becomes FF 00, because after a dropped zero lastWasFF is
    // false and the second zero is kept.
    QByteArray out;
    out.reserve(data.size());
    bool lastWasFF = false;
    // lastWasFF lives outside the piece loop, so an FF at the last byte of one 61440-byte piece
    // still removes a 00 at the start of the next; the result equals a single pass over the whole
    // array.
    for (qsizetype start = 0; start < data.size(); start += UnsyncChunk) {
        const qsizetype end = std::min(data.size(), start + UnsyncChunk);
        for (qsizetype i = start; i < end; ++i) {
            const char c = data.at(i);
            if (lastWasFF && c == 0) {
                lastWasFF = false;
                continue;
            }
            out.append(c);
            lastWasFF = uint8_t(c) == 0xFF;
        }
    }
    return out;
}

// One v2.2-to-v2.3 ID pair; From is always three characters and To four.
struct TRenameEntry
{
    const char *From;
    const char *To;
};

// Searched linearly by Convertv2Tov3 in table order. A v2.2 ID that is not listed keeps its
// 3-character form, and RenderTag later leaves such a frame out because it fails the 4-character
// ID check.
constexpr TRenameEntry V22Renames[] = {
    {"PIC", "APIC"}, {"BUF", "RBUF"}, {"CNT", "PCNT"}, {"COM", "COMM"}, {"CRA", "AENC"}, {"ETC", "ETCO"},
    {"EQU", "EQUA"}, {"GEO", "GEOB"}, {"GP1", "GRP1"}, {"IPL", "TIPL"}, {"LNK", "LINK"}, {"MCI", "MCDI"},
    {"MLL", "MLLT"}, {"MVI", "MVIN"}, {"MVN", "MVNM"}, {"POP", "POPM"}, {"REV", "RVRB"}, {"RVA", "RVAD"},
    {"SLT", "SYLT"}, {"STC", "SYTC"}, {"TAL", "TALB"}, {"TBP", "TBPM"}, {"TCM", "TCOM"}, {"TCO", "TCON"},
    {"TCP", "TCMP"}, {"TCR", "TCOP"}, {"TDA", "TDAT"}, {"TDY", "TDLY"}, {"TEN", "TENC"}, {"TFT", "TFLT"},
    {"TIM", "TIME"}, {"TKE", "TKEY"}, {"TLA", "TLAN"}, {"TLE", "TLEN"}, {"TMT", "TMED"}, {"TOA", "TOPE"},
    {"TOF", "TOFN"}, {"TOL", "TOLY"}, {"TOR", "TORY"}, {"TOT", "TOAL"}, {"TP1", "TPE1"}, {"TP2", "TPE2"},
    {"TP3", "TPE3"}, {"TP4", "TPE4"}, {"TPA", "TPOS"}, {"TPB", "TPUB"}, {"TRC", "TSRC"}, {"TRD", "TRDA"},
    {"TRK", "TRCK"}, {"TRN", "TRSN"}, {"TRO", "TRSO"}, {"TS2", "TSO2"}, {"TSA", "TSOA"}, {"TSC", "TSOC"},
    {"TSI", "TSIZ"}, {"TSP", "TSOP"}, {"TSS", "TSSE"}, {"TST", "TSOT"}, {"TT1", "TIT1"}, {"TT2", "TIT2"},
    {"TT3", "TIT3"}, {"TXT", "TEXT"}, {"TXX", "TXXX"}, {"TYE", "TYER"}, {"UFI", "UFID"}, {"ULT", "USLT"},
    {"WAF", "WOAF"}, {"WAR", "WOAR"}, {"WAS", "WOAS"}, {"WCM", "WCOM"}, {"WCP", "WCOP"}, {"WPB", "WPUB"},
    {"WXX", "WXXX"},
};

// Reads encoded values out of one frame's data.
class TFrameTextReader
{
public:
    // Holds a reference, not a copy: the array must outlive the reader and must not be changed
    // while it is read, which is why Convertv2PICtoAPIC reads from a local copy.
    explicit TFrameTextReader(const QByteArray &data) : FData(data) {}

    bool AtEnd() const { return FPos >= FData.size(); }
    qsizetype Left() const { return FData.size() - FPos; }

    // The encoding byte; a value above 3 is not one: it is put back and 0 is used.
    uint8_t ReadEncoding()
    {
        // An empty or used-up buffer gives encoding 0, i.e. Latin-1.
        if (AtEnd())
            return 0;
        // A byte above 3 stays unread, so the text starts at that byte and is decoded as Latin-1
        // instead of being lost.
        const auto b = uint8_t(FData.at(FPos));
        if (b > 3)
            return 0;
        ++FPos;
        return b;
    }

    // Past the end this returns 0 without moving, so fixed-size fields read from short data come
    // out as zeros rather than failing.
    uint8_t ReadByte()
    {
        if (AtEnd())
            return 0;
        return uint8_t(FData.at(FPos++));
    }

    QByteArray ReadRaw(qsizetype count)
    {
        // Clamping keeps a negative or oversized count inside the buffer; the cursor never passes
        // the end.
        count = std::clamp<qsizetype>(count, 0, Left());
        QByteArray r = FData.mid(FPos, count);
        FPos += count;
        return r;
    }

    QByteArray Rest() { return ReadRaw(Left()); }

    // One value up to its terminator (consumed). TerminatorFound tells whether there was one.
    QString ReadEncodedString(uint8_t encoding, bool nativeText = false)
    {
        // Cleared first, so TerminatorFound always describes the most recent value only.
        FTerminatorFound = false;
        // Only encoding 1 carries a byte order mark. The mark sets FBigEndian for this value and
        // every later value from the same reader, so a second value without a mark uses the order
        // of the first.
        if (encoding == 1 && Left() >= 2) {
            const auto b0 = uint8_t(FData.at(FPos)), b1 = uint8_t(FData.at(FPos + 1));
            if (b0 == 0xFF && b1 == 0xFE) {
                FBigEndian = false;
                FPos += 2;
            } else if (b0 == 0xFE && b1 == 0xFF) {
                FBigEndian = true;
                FPos += 2;
            }
        }
        // The terminator is looked for at steps of width from the value's start. In UTF-16 a zero
        // high byte of one unit followed by a zero low byte of the next is therefore not taken as
        // the end.
        const int width = (encoding == 1 || encoding == 2) ? 2 : 1;
        const qsizetype start = FPos;
        qsizetype end = start;
        // In width 2 a lone trailing byte is never examined; without a terminator the value ends
        // before it and the cursor still moves to the end of the data.
        while (end + width <= FData.size()) {
            bool zero = FData.at(end) == 0 && (width == 1 || FData.at(end + 1) == 0);
            if (zero) {
                FTerminatorFound = true;
                break;
            }
            end += width;
        }
        const char *p = FData.constData() + start;
        const qsizetype n = end - start;
        // Example: UTF-16LE bytes 41 00 00 00 stop the scan at end 2 with the terminator found,
        // giving n 2 and FPos 4, just past the two zero bytes.
        FPos = FTerminatorFound ? end + width : FData.size();
        switch (encoding) {
        case 1:
        case 2: {
            // Encoding 2 is always big-endian whatever mark an earlier value had; encoding 1
            // without a mark defaults to little-endian.
            const bool big = encoding == 2 || FBigEndian;
            // n/2 units are built, so an odd trailing byte is dropped.
            QString s(n / 2, Qt::Uninitialized);
            for (qsizetype i = 0; i < n / 2; ++i) {
                const auto a = uint8_t(p[2 * i]), b = uint8_t(p[2 * i + 1]);
                s[i] = QChar(big ? char16_t((a << 8) | b) : char16_t((b << 8) | a));
            }
            return s;
        }
        case 3:
            // With nativeText an encoding-3 value is read as local 8-bit text instead of UTF-8.
            if (nativeText)
                return tagtext::AnsiToUnicode(p, n);
            return QString::fromUtf8(p, n);
        default:
            return tagtext::Latin1ToUnicode(p, n);
        }
    }

    bool TerminatorFound() const { return FTerminatorFound; }

private:
    const QByteArray &FData;
    qsizetype FPos = 0;
    bool FBigEndian = false;
    bool FTerminatorFound = false;
};

// Writes one value with its terminator in the layout TFrameTextReader reads back. Unicode uses the
// mark FF FE, UTF-16LE units and a two-byte zero, so "A" becomes FF FE 41 00 00 00. ANSI text that
// cannot be converted exactly falls back to Latin-1, where unmappable characters are replaced.
void AppendEncodedString(QByteArray &out, const QString &text, TAPICTextEncoding encoding)
{
    switch (encoding) {
    case ateUTF8:
        out.append(text.toUtf8());
        out.append('\0');
        break;
    case ateANSI: {
        QByteArray ansi;
        if (!tagtext::UnicodeToAnsiExact(text, ansi))
            ansi = text.toLatin1();
        out.append(ansi);
        out.append('\0');
        break;
    }
    case ateUnicode:
        out.append(char(0xFF));
        out.append(char(0xFE));
        for (QChar c : text) {
            out.append(char(c.unicode() & 0xFF));
            out.append(char(c.unicode() >> 8));
        }
        out.append(2, '\0');
        break;
    }
}

// The encoding byte that goes in front of text written with the matching AppendEncodedString mode;
// a value outside the enum gets 1, the UTF-16-with-mark byte.
uint8_t EncodingByte(TAPICTextEncoding encoding)
{
    switch (encoding) {
    case ateUTF8: return 3;
    case ateANSI: return 0;
    case ateUnicode: return 1;
    }
    return 1;
}

// --- MPEG audio ------------------------------------------------------------------------------

constexpr uint16_t BitRatesV1[3][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
};
// Like BitRatesV1, indexed as [layer row][four-bit rate field] in DecodeMPEGHeader: row 0 for
// Layer I, 1 for Layer II and 2 for Layer III. These rows are used for MPEG-2 and MPEG-2.5.
constexpr uint16_t BitRatesV2[3][16] = {
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
};
// Rows follow the version, columns the two-bit rate field; field value 3 is turned away in
// DecodeMPEGHeader before this table is indexed.
constexpr uint32_t SampleRates[3][3] = {
    {44100, 48000, 32000}, // MPEG-1
    {22050, 24000, 16000}, // MPEG-2
    {11025, 12000, 8000},  // MPEG-2.5
};

// Decodes a header; FrameSize 0 means it is not a usable frame header.
TMPEGHeader DecodeMPEGHeader(uint32_t h)
{
    // m starts default-built, so each early return leaves FrameSize at 0, which is how callers
    // recognise a header that cannot be used.
    TMPEGHeader m;
    m.Header = h;
    // The eleven sync bits must all be set.
    if ((h & 0xFFE00000u) != 0xFFE00000u)
        return m;
    switch ((h >> 19) & 3) {
    case 0: m.Version = tmpegv25; break;
    case 2: m.Version = tmpegv2; break;
    case 3: m.Version = tmpegv1; break;
    // Version field 1 is reserved and rejects the header.
    default: return m;
    }
    switch ((h >> 17) & 3) {
    case 1: m.Layer = tmpegl3; break;
    case 2: m.Layer = tmpegl2; break;
    case 3: m.Layer = tmpegl1; break;
    default: return m;
    }
    // The protection bit is inverted: 0 means a CRC follows the header.
    m.Protection = ((h >> 16) & 1) == 0;
    const int layerIndex = m.Layer == tmpegl1 ? 0 : m.Layer == tmpegl2 ? 1 : 2;
    const int bitIndex = (h >> 12) & 15;
    const uint16_t rate = m.Version == tmpegv1 ? BitRatesV1[layerIndex][bitIndex] : BitRatesV2[layerIndex][bitIndex];
    // Rate index 0 (free format) is marked as 65535, which later code reads as no known bit rate.
    m.BitRate = bitIndex == 0 ? 65535 : rate;
    const int srIndex = (h >> 10) & 3;
    if (srIndex == 3)
        return m;
    m.SampleRate = SampleRates[m.Version == tmpegv1 ? 0 : m.Version == tmpegv2 ? 1 : 2][srIndex];
    m.Padding = (h >> 9) & 1;
    m._Private = (h >> 8) & 1;
    switch ((h >> 6) & 3) {
    case 0: m.ChannelMode = tmpegcmStereo; break;
    case 1: m.ChannelMode = tmpegcmJointStereo; break;
    case 2: m.ChannelMode = tmpegcmDualChannel; break;
    case 3: m.ChannelMode = tmpegcmMono; break;
    }
    if (m.ChannelMode == tmpegcmJointStereo) {
        const int ext = (h >> 4) & 3;
        if (m.Layer == tmpegl3)
            m.ModeExtension = ext == 0 ? tmpegmeNone : ext == 1 ? tmpegmeIntensity : ext == 2 ? tmpegmeMS : tmpegmeIntensityMS;
        else
            m.ModeExtension = tmpegmeIntensity;
    } else {
        m.ModeExtension = tmpegmeNone;
    }
    m.Copyrighted = (h >> 3) & 1;
    m.Original = (h >> 2) & 1;
    // Emphasis value 2 is reserved and becomes tmpegeUnknown.
    switch (h & 3) {
    case 0: m.Emphasis = tmpegeNo; break;
    case 1: m.Emphasis = tmpege5015; break;
    case 3: m.Emphasis = tmpegeCCITJ17; break;
    default: m.Emphasis = tmpegeUnknown; break;
    }
    if (bitIndex == 0 || bitIndex == 15)
        return m; // free format or bad index: no computable length
    const uint32_t bps = uint32_t(rate) * 1000;
    if (m.Layer == tmpegl1)
        m.FrameSize = (12 * bps / m.SampleRate + (m.Padding ? 1 : 0)) * 4;
    else if (m.Layer == tmpegl3 && m.Version != tmpegv1)
        m.FrameSize = 72 * bps / m.SampleRate + (m.Padding ? 1 : 0);
    else
        m.FrameSize = 144 * bps / m.SampleRate + (m.Padding ? 1 : 0);
    return m;
}

// Matches the size factors in DecodeMPEGHeader: 384 for Layer I, 576 for Layer III outside MPEG-1,
// 1152 otherwise. PlayTime multiplies this by the Xing or VBRI frame count.
int SamplesPerFrame(const TMPEGHeader &m)
{
    if (m.Layer == tmpegl1)
        return 384;
    if (m.Layer == tmpegl3 && m.Version != tmpegv1)
        return 576;
    return 1152;
}

// Leaves the stream just behind the four bytes read, so callers that keep scanning must seek
// again; a short read gives zero bytes, which DecodeMPEGHeader rejects.
uint32_t ReadHeaderAt(TStream &stream, int64_t position)
{
    uint8_t b[4];
    stream.Seek(position, TSeekOrigin::soBeginning);
    stream.ReadZeroFilled(b, 4);
    return Bytes::BE32(b);
}

} // namespace

// --- frames ----------------------------------------------------------------------------------

TID3v2Frame::TID3v2Frame(TID3v2Frames *parent) : Parent(parent) {}
TID3v2Frame::~TID3v2Frame() = default;

// ID may hold a 3-character v2.2 ID followed by zeros, so the view ends at the first zero; a full
// 4-character ID uses the whole array.
std::string_view TID3v2Frame::IDString() const
{
    size_t n = 0;
    while (n < ID.size() && ID[n] != 0)
        ++n;
    return std::string_view(ID.data(), n);
}

// Clears every flag together with the extra fields they announce, so RenderTag writes the data as
// plain bytes after any setter has run.
void TID3v2Frame::SetPlainData(const QByteArray &data)
{
    Stream.SetData(data);
    Size = uint32_t(data.size());
    Compressed = false;
    Encrypted = false;
    Unsynchronised = false;
    DataLengthIndicator = false;
    DataLengthIndicatorValue = 0;
    EncryptionMethod = 0;
}

void TID3v2Frame::SetID(std::string_view id)
{
    // Zero-filling first makes a 3-character ID read back as three characters through IDString;
    // longer input is cut to four bytes.
    ID.fill(0);
    std::memcpy(ID.data(), id.data(), std::min<size_t>(4, id.size()));
}

TID3v2Frames::~TID3v2Frames() = default;

TID3v2Frame *TID3v2Frames::Frame(int index) const
{
    // Out-of-range indexes, negative ones included, give nullptr instead of throwing.
    if (index < 0 || index >= Count())
        return nullptr;
    return Frames[size_t(index)].get();
}

int TID3v2Frames::FrameExists(std::string_view id) const
{
    // Only the first frame with the ID counts; getters and setters built on this ignore later
    // duplicates.
    for (size_t i = 0; i < Frames.size(); ++i)
        if (Frames[i]->IDString() == id)
            return int(i);
    return -1;
}

// CHAP and CTOC get their subclasses so that ParseData can decode their sub-frames; every other ID
// gets a plain frame.
TID3v2Frame *TID3v2Frames::AddFrame(std::string_view id)
{
    std::unique_ptr<TID3v2Frame> frame;
    if (id == "CHAP")
        frame = std::make_unique<TID3v2FrameCHAP>(this);
    else if (id == "CTOC")
        frame = std::make_unique<TID3v2FrameCTOC>(this);
    else
        frame = std::make_unique<TID3v2Frame>(this);
    frame->SetID(id);
    // The vector grows by 1024 slots at a time. The returned pointer is owned by Frames and stays
    // valid until that frame is deleted or the list is cleared.
    if (Frames.size() == Frames.capacity())
        Frames.reserve(Frames.size() + 1024);
    Frames.push_back(std::move(frame));
    return Frames.back().get();
}

bool TID3v2Frames::DeleteFrame(int index)
{
    if (index < 0 || index >= Count())
        return false;
    // Later frames move down one index, so indexes held by a caller shift after a delete.
    Frames.erase(Frames.begin() + index);
    return true;
}

void TID3v2Frames::DeleteAllFrames()
{
    Frames.clear();
}

// Sub-frames share the parent's Root, so nested parsing can read the tag's MajorVersion; without a
// parent the root is null and the sub-frame code falls back to version 4.
TID3v2FrameWithSubFrames::TID3v2FrameWithSubFrames(TID3v2Frames *parent)
    : TID3v2Frame(parent), SubFrames(std::make_unique<TID3v2Frames>(parent ? parent->Root : nullptr))
{
}

TID3v2FrameWithSubFrames::~TID3v2FrameWithSubFrames() = default;

namespace {
// A zero-terminated element ID; returns the bytes before the zero.
QByteArray ReadElementID(const QByteArray &data, qsizetype &pos)
{
    // Example: data "ch1", 00, ... from pos 0 returns "ch1" and sets pos to 4. Without a zero byte
    // the rest of the data becomes the ID and pos moves to the end.
    const qsizetype zero = data.indexOf('\0', pos);
    const qsizetype end = zero < 0 ? data.size() : zero;
    QByteArray id = data.mid(pos, end - pos);
    pos = zero < 0 ? data.size() : zero + 1;
    return id;
}
} // namespace

void TID3v2FrameCHAP::ParseData()
{
    // Layout: element ID, four big-endian 32-bit values (start and end time, start and end
    // offset), then sub-frames.
    const QByteArray &data = Stream.Data();
    qsizetype pos = 0;
    ElementID = ReadElementID(data, pos);
    uint8_t times[16] = {};
    // Copies at most what is left, so short data leaves the missing times at zero instead of
    // reading past the buffer.
    std::memcpy(times, data.constData() + pos, size_t(std::clamp<qsizetype>(data.size() - pos, 0, 16)));
    StartTime = Bytes::BE32(times);
    EndTime = Bytes::BE32(times + 4);
    StartOffset = Bytes::BE32(times + 8);
    EndOffset = Bytes::BE32(times + 12);
    // pos may now be beyond the data; the check below then skips the sub-frames.
    pos += 16;
    SubFrames->DeleteAllFrames();
    if (pos < data.size())
        SubFrames->LoadFramesFromBuffer(data.mid(pos), Parent && Parent->Root ? Parent->Root->MajorVersion : 4);
}

void TID3v2FrameCTOC::ParseData()
{
    // Layout: element ID, a flags byte (bit 1 top-level, bit 0 ordered), an entry count, that many
    // zero-terminated child IDs, then sub-frames.
    const QByteArray &data = Stream.Data();
    qsizetype pos = 0;
    ElementID = ReadElementID(data, pos);
    const uint8_t flags = pos < data.size() ? uint8_t(data.at(pos)) : 0;
    ++pos;
    TopLevel = flags & 2;
    Ordered = flags & 1;
    const int entries = pos < data.size() ? uint8_t(data.at(pos)) : 0;
    ++pos;
    ChildElementIDs.clear();
    // Stops early when the data runs out, so a count larger than the IDs present yields fewer
    // children.
    for (int i = 0; i < entries && pos < data.size(); ++i)
        ChildElementIDs.push_back(ReadElementID(data, pos));
    SubFrames->DeleteAllFrames();
    if (pos < data.size())
        SubFrames->LoadFramesFromBuffer(data.mid(pos), Parent && Parent->Root ? Parent->Root->MajorVersion : 4);
}

// Sub-frames of CHAP/CTOC: plain frame headers, no nesting of their own chapters.
void TID3v2Frames::LoadFramesFromBuffer(const QByteArray &body, uint8_t majorVersion)
{
    // Walks sub-frame headers in a CHAP or CTOC body. It stops at the first invalid ID (such as
    // padding) or at a size larger than the bytes left. v2.4 sizes are synchsafe and v2.2 headers
    // carry no flags; the data is stored without calling ParseData on it.
    qsizetype pos = 0;
    const bool v22 = majorVersion == 2;
    const int idLength = v22 ? 3 : 4;
    const int headerLength = v22 ? 6 : 10;
    while (pos + headerLength <= body.size()) {
        const auto *h = reinterpret_cast<const uint8_t *>(body.constData() + pos);
        if (!ValidFrameID(reinterpret_cast<const char *>(h), idLength))
            break;
        uint32_t size = v22 ? Bytes::BE24(h + 3)
                      : majorVersion == 4 ? Bytes::Synchsafe32(h + 4) : Bytes::BE32(h + 4);
        // The loop condition keeps the right-hand side non-negative, so the unsigned compare
        // cannot wrap.
        if (size > uint64_t(body.size() - pos - headerLength))
            break;
        auto frame = std::make_unique<TID3v2Frame>(this);
        frame->SetID(std::string_view(reinterpret_cast<const char *>(h), size_t(idLength)));
        if (!v22)
            frame->Flags = Bytes::BE16(h + 8);
        frame->Size = size;
        frame->Stream.SetData(body.mid(pos + headerLength, size));
        Frames.push_back(std::move(frame));
        pos += headerLength + size;
    }
}

// --- tag -------------------------------------------------------------------------------------

TID3v2Tag::TID3v2Tag() : TID3v2Frames(this) {}
TID3v2Tag::~TID3v2Tag() = default;

void TID3v2Tag::Clear()
{
    // Resets to the state of a new tag: version 2.3, no flags, unknown source type and no audio
    // data, so saving a tag that was never loaded writes v2.3.
    DeleteAllFrames();
    MajorVersion = 3;
    MinorVersion = 0;
    Flags = 0;
    Unsynchronised = Compressed = ExtendedHeader = Experimental = FooterPresent = false;
    CodedSize = {};
    Size = 0;
    FPosition = 0;
    FError = 0;
    Loaded = false;
    FWasUnsynchronised = false;
    SourceFileName.clear();
    FFileSize = 0;
    ExtendedHeader3 = {};
    ExtendedHeader4 = {};
    FSourceFileType = sftUnknown;
    MPEGInfo = {};
    APEv2TagSize = 0;
    FBitRate = 0;
    FPlayTime = 0;
    FPlayTimeKnown = false;
    FSampleCount = 0;
}

// Returns where the data behind an ID3v2 header starts, or base when there is no tag or its size
// runs past the file. Example: size bytes 00 00 02 01 read as synchsafe (7 bits per byte) give
// 257, so the result is base + 267; a footer is not counted.
int64_t OffsetBehindID3v2Tag(TStream &stream, int64_t base, int64_t fileSize)
{
    uint8_t h[10];
    stream.Seek(base, TSeekOrigin::soBeginning);
    stream.ReadZeroFilled(h, 10);
    if (std::memcmp(h, "ID3", 3) != 0)
        return base;
    const int64_t offset = base + Bytes::Synchsafe32(h + 6) + 10;
    return offset > fileSize ? base : offset;
}

int TID3v2Tag::LoadFromFile(const QString &fileName, bool buffered)
{
    // Result codes come from LoadStream: 0 tag read, 1 no tag or a read error, 8 unsupported major
    // version; 4 means the file could not be opened.
    Clear();
    const std::unique_ptr<TFileStream> file = OpenFileForReading(fileName);
    if (!file)
        return 4;
    const int code = LoadFromStream(*file, buffered);
    // The name is kept for codes 0 and 1; PlayTime needs it to read the ID3v1 trailer and to
    // decide whether its result can be cached.
    if (code < 4)
        SourceFileName = fileName;
    return code;
}

int TID3v2Tag::LoadFromStream(TStream &stream, bool buffered)
{
    // Any exception while reading, from the buffered wrapper or the stream itself, turns into code
    // 1; the wrapper only lives for this call.
    Loaded = false;
    try {
        if (buffered) {
            TBufferedStream wrapper(stream);
            return LoadStream(wrapper);
        }
        return LoadStream(stream);
    } catch (const std::exception &) {
        return 1;
    }
}

int TID3v2Tag::LoadStream(TStream &stream)
{
    // Clear runs before FFileSize and the start position are taken, since LocateContainerTag and
    // ParseAudio both read FFileSize.
    Clear();
    FFileSize = stream.Size();
    const int64_t start = stream.Position();
    int code = 1;

    char magic[3];
    stream.ReadZeroFilled(magic, 3);
    bool found = std::memcmp(magic, "ID3", 3) == 0;
    int64_t tagStart = start;
    if (!found) {
        // LocateContainerTag sets FSourceFileType even when it finds no tag, which keeps the plain
        // search below and the MPEG scan from running on container files.
        if (LocateContainerTag(stream, start)) {
            found = true;
            tagStart = stream.Position();
        } else if (FSourceFileType == sftUnknown && BeginningSearchLength > 0) {
            // Look for "ID3" within the first BeginningSearchLength bytes.
            stream.Seek(start, TSeekOrigin::soBeginning);
            // Two extra bytes let an "ID3" starting at the last searched offset still be matched.
            const QByteArray head = stream.ReadBytes(BeginningSearchLength + 2);
            const qsizetype at = head.indexOf("ID3");
            if (at >= 0) {
                found = true;
                tagStart = start + at;
            }
        }
    }
    if (found) {
        stream.Seek(tagStart, TSeekOrigin::soBeginning);
        code = LoadTagFromStream(stream);
        if (code == 0) {
            // FWasUnsynchronised may already be set by LoadTagFromStream for whole-body
            // unsynchronisation; this adds any flag still standing on the tag.
            FWasUnsynchronised = FWasUnsynchronised || Unsynchronised;
            if (AutoRemoveUnsynchronisation)
                RemoveUnsynchronisationOnAllFrames();
        }
    }
    // A tag with an unsupported version ends loading before any audio scan.
    if (code == 8)
        return code;

    // Audio properties, also without a tag.
    const int64_t audioStart = (code == 0 && FSourceFileType == sftUnknown) ? FPosition + Size : start;
    if (FSourceFileType == sftUnknown) {
        stream.Seek(audioStart, TSeekOrigin::soBeginning);
        ParseAudio(stream);
    }
    return code;
}

// Finds the ID3 chunk of a WAVE, RF64, AIFF, DSF or DFF container; leaves the stream at its
// start when found.
bool TID3v2Tag::LocateContainerTag(TStream &stream, int64_t start)
{
    uint8_t head[12];
    stream.Seek(start, TSeekOrigin::soBeginning);
    stream.ReadZeroFilled(head, 12);
    const int64_t end = FFileSize;

    auto isID = [](const uint8_t *p, const char *id) { return std::memcmp(p, id, 4) == 0; };
    // Checks for the "ID3" magic and, on success, seeks back to it so LoadTagFromStream starts at
    // the header; a position outside the file fails without reading.
    auto tagAt = [&](int64_t pos) {
        if (pos < 0 || pos + 3 > end)
            return false;
        char m[3];
        stream.Seek(pos, TSeekOrigin::soBeginning);
        stream.ReadZeroFilled(m, 3);
        if (std::memcmp(m, "ID3", 3) != 0)
            return false;
        stream.Seek(pos, TSeekOrigin::soBeginning);
        return true;
    };

    // WAVE and RF64: little-endian chunks from offset 12, each padded to even length. Example: a
    // "fmt " chunk of size 16 at 12 puts the next chunk at 36; size 17 puts it at 38.
    if ((isID(head, "RIFF") || isID(head, "RF64")) && isID(head + 8, "WAVE")) {
        const bool rf64 = isID(head, "RF64");
        FSourceFileType = rf64 ? sftRF64 : sftWAVE;
        // Audio values come from the WAVE reader; FPlayTimeKnown stops PlayTime from recomputing
        // them.
        if (ParseAudioAttributes) {
            TWAVTag wav;
            stream.Seek(start, TSeekOrigin::soBeginning);
            wav.LoadFromStream(stream);
            FPlayTime = wav.PlayTime;
            FPlayTimeKnown = true;
            FBitRate = wav.BitRate;
            FSampleCount = wav.SampleCount;
        }
        uint64_t dataSize64 = 0;
        int64_t pos = start + 12;
        // The guard bounds the walk to 100000 chunks; the file end bounds it too.
        for (int guard = 0; guard < 100000 && pos + 8 <= end; ++guard) {
            uint8_t ch[8];
            stream.Seek(pos, TSeekOrigin::soBeginning);
            stream.ReadZeroFilled(ch, 8);
            uint64_t size = Bytes::LE32(ch + 4);
            if (isID(ch, "id3 ") || isID(ch, "ID32") || isID(ch, "ID3 "))
                return tagAt(pos + 8);
            // The ds64 payload holds the 64-bit RIFF size and then the 64-bit data size; the
            // second is kept for a "data" chunk whose 32-bit size is 0xFFFFFFFF.
            if (rf64 && isID(ch, "ds64")) {
                uint8_t ds[16];
                stream.ReadZeroFilled(ds, 16);
                dataSize64 = Bytes::LE64(ds + 8);
            } else if (rf64 && isID(ch, "data") && size == 0xFFFFFFFFu) {
                size = dataSize64;
            }
            if (size > uint64_t(end - pos))
                return false; // runs past the end: no tag chunk behind it
            // Sizes are checked against the bytes left before this step, so pos cannot overflow.
            pos += 8 + int64_t(size) + int64_t(size & 1);
        }
        return false;
    }
    // AIFF and AIFC use the same chunk walk with big-endian sizes.
    if (isID(head, "FORM") && (isID(head + 8, "AIFF") || isID(head + 8, "AIFC"))) {
        FSourceFileType = sftAIFF;
        int64_t pos = start + 12;
        for (int guard = 0; guard < 100000 && pos + 8 <= end; ++guard) {
            uint8_t ch[8];
            stream.Seek(pos, TSeekOrigin::soBeginning);
            stream.ReadZeroFilled(ch, 8);
            const uint64_t size = Bytes::BE32(ch + 4);
            if (isID(ch, "ID3 "))
                return tagAt(pos + 8);
            if (isID(ch, "COMM") && ParseAudioAttributes) {
                // Channels, sample frames, bits per sample, then the rate as an 80-bit float.
                uint8_t c[18];
                stream.ReadZeroFilled(c, 18);
                const int channels = Bytes::BE16(c);
                const uint32_t frames = Bytes::BE32(c + 2);
                const int bits = Bytes::BE16(c + 6);
                // The rate is an 80-bit float with an explicit integer bit, so value = mantissa *
                // 2^(exponent - 16383 - 63). Example: bytes 40 0E AC 44 followed by zeros give
                // exponent -48 and mantissa 0xAC44 << 48, which is 44100.
                const int exponent = ((c[8] & 0x7F) << 8 | c[9]) - 16383 - 63;
                uint64_t mantissa = 0;
                for (int i = 0; i < 8; ++i)
                    mantissa = mantissa << 8 | c[10 + i];
                // Exponents outside ±1100 are treated as rate 0 instead of letting ldexp overflow
                // or underflow.
                const double rate = (exponent < -1100 || exponent > 1100) ? 0 : std::ldexp(double(mantissa), exponent);
                if (rate >= 1) {
                    FPlayTime = frames / rate;
                    FSampleCount = frames;
                    // Example: 44100 Hz, 2 channels, 16 bits gives 1411.2, rounded to 1411 kbit/s.
                    FBitRate = int(std::lround(rate * channels * bits / 1000));
                }
                // Set even when the rate is unusable, so PlayTime reports 0 rather than scanning
                // for MPEG data.
                FPlayTimeKnown = true;
            }
            if (size > uint64_t(end - pos))
                return false; // runs past the end: no tag chunk behind it
            pos += 8 + int64_t(size) + int64_t(size & 1);
        }
        return false;
    }
    // DSF: a 28-byte "DSD " chunk holds the 64-bit metadata offset at byte 20; the "fmt " chunk
    // behind it gives channels, rate, bits per sample and sample count at fixed offsets.
    if (isID(head, "DSD ")) {
        FSourceFileType = sftDSF;
        if (ParseAudioAttributes) {
            // The "fmt " chunk follows the 28-byte "DSD " chunk.
            uint8_t f[52];
            stream.Seek(start + 28, TSeekOrigin::soBeginning);
            stream.ReadZeroFilled(f, 52);
            if (isID(f, "fmt ")) {
                const uint32_t channels = Bytes::LE32(f + 24);
                const uint32_t rate = Bytes::LE32(f + 28);
                const uint32_t bits = Bytes::LE32(f + 32);
                const uint64_t samples = Bytes::LE64(f + 36);
                if (rate > 0) {
                    FPlayTime = double(samples) / rate;
                    FSampleCount = samples;
                    // Example: 2822400 Hz, 2 channels and 1 bit gives 5644 kbit/s.
                    FBitRate = int(uint64_t(rate) * channels * bits / 1000);
                }
            }
            FPlayTimeKnown = true;
        }
        uint8_t off[8];
        stream.Seek(start + 20, TSeekOrigin::soBeginning);
        stream.ReadZeroFilled(off, 8);
        const uint64_t metadata = Bytes::LE64(off);
        // An offset of 0 means no tag; one beyond the file is not followed.
        if (metadata == 0 || metadata > uint64_t(end))
            return false;
        return tagAt(int64_t(metadata));
    }
    // DFF chunk headers have 12 bytes: ID then a 64-bit big-endian size, read as two 32-bit
    // halves.
    if (isID(head, "FRM8")) {
        FSourceFileType = sftDFF;
        // DFF chunks: ID, 64-bit big-endian size, padded to even. The sample rate and channels
        // come from the "PROP" chunk, the length from the sound data ("DSD ") or, for DST
        // compressed sound ("DST "), from its frame count and frame rate ("FRTE").
        auto readID = [&](uint8_t *ch) {
            stream.ReadZeroFilled(ch, 12);
            return (uint64_t(Bytes::BE32(ch + 4)) << 32) | Bytes::BE32(ch + 8);
        };
        uint32_t rate = 0, channels = 0, dstFrames = 0, dstFrameRate = 0;
        uint64_t soundBytes = 0;
        int64_t tagPos = -1;
        // 16 skips "FRM8", its 64-bit size and the form type.
        int64_t pos = start + 16;
        for (int guard = 0; guard < 100000 && pos + 12 <= end; ++guard) {
            uint8_t ch[12];
            stream.Seek(pos, TSeekOrigin::soBeginning);
            const uint64_t size = readID(ch);
            // held is what really follows the header, so chunkEnd never passes the file end even
            // when size claims more.
            const uint64_t held = uint64_t(end - pos - 12);
            const int64_t chunkEnd = pos + 12 + int64_t(std::min(size, held));
            // Only the first ID3 chunk is used; the walk goes on so that later PROP, DSD and DST
            // chunks can still supply audio values.
            if (isID(ch, "ID3 ") && tagPos < 0) {
                tagPos = pos + 12;
            } else if (isID(ch, "DSD ")) {
                soundBytes = std::min(size, held);
            } else if (isID(ch, "DST ") && ParseAudioAttributes) {
                uint8_t sub[12], frte[6];
                readID(sub);
                stream.ReadZeroFilled(frte, 6);
                // FRTE is expected as the first sub-chunk of DST: its 12-byte header plus 6 bytes
                // of frame count and frame rate end at pos + 30, which must lie inside the chunk.
                if (isID(sub, "FRTE") && pos + 30 <= chunkEnd) {
                    dstFrames = Bytes::BE32(frte);
                    dstFrameRate = Bytes::BE16(frte + 4);
                }
            } else if (isID(ch, "PROP") && ParseAudioAttributes) {
                // PROP content begins with a 4-byte type, so its sub-chunks start at pos + 16.
                // Sample rate (FS) and channel count (CHNL) are taken from them.
                for (int64_t sub = pos + 16; sub + 12 <= chunkEnd;) {
                    uint8_t sc[12], value[4];
                    stream.Seek(sub, TSeekOrigin::soBeginning);
                    const uint64_t subSize = readID(sc);
                    stream.ReadZeroFilled(value, 4);
                    if (isID(sc, "FS  ") && subSize >= 4)
                        rate = Bytes::BE32(value);
                    else if (isID(sc, "CHNL") && subSize >= 2)
                        channels = Bytes::BE16(value);
                    // Stops at a sub-chunk that runs past its parent instead of stepping beyond
                    // it.
                    if (subSize > uint64_t(chunkEnd - sub - 12))
                        break;
                    sub += 12 + int64_t(subSize) + int64_t(subSize & 1);
                }
            }
            if (size > held)
                break; // runs past the end: nothing behind it
            pos += 12 + int64_t(size) + int64_t(size & 1);
        }
        if (ParseAudioAttributes) {
            if (rate > 0 && channels > 0) {
                // One bit per sample and channel.
                if (dstFrameRate > 0) {
                    FPlayTime = double(dstFrames) / dstFrameRate;
                    // With DST the length comes from frame count over frame rate.
                    FSampleCount = uint64_t(dstFrames) * rate / dstFrameRate;
                } else {
                    // Uncompressed DSD has one bit per sample and channel. Example: 705600 sound
                    // bytes in stereo give 705600 * 8 / 2 = 2822400 samples, one second at 2822400
                    // Hz.
                    FSampleCount = soundBytes * 8 / channels;
                    FPlayTime = double(FSampleCount) / rate;
                }
                FBitRate = int(uint64_t(rate) * channels / 1000);
            }
            FPlayTimeKnown = true;
        }
        // The stream is only placed on the tag when it is there; a false result leaves its
        // position wherever the walk ended.
        return tagPos >= 0 && tagAt(tagPos);
    }
    return false;
}

int TID3v2Tag::LoadTagFromStream(TStream &stream)
{
    // The stream must be at the tag header; FPosition is taken from that position.
    uint8_t header[10];
    stream.ReadZeroFilled(header, 10);
    if (std::memcmp(header, "ID3", 3) != 0)
        return 1;
    MajorVersion = header[3];
    MinorVersion = header[4];
    // Major versions outside 2..4 give 8, which LoadStream passes on without an audio scan.
    if (MajorVersion > 4 || MajorVersion < 2)
        return 8;
    Flags = header[5];
    // Flag bit 0x80 is unsynchronisation in every version. v2.2 uses 0x40 for compression; later
    // versions use 0x40 for the extended header, 0x20 for experimental and 0x10 for a footer.
    Unsynchronised = Flags & 0x80;
    if (MajorVersion == 2) {
        Compressed = Flags & 0x40;
    } else {
        ExtendedHeader = Flags & 0x40;
        Experimental = Flags & 0x20;
        FooterPresent = Flags & 0x10;
    }
    std::memcpy(CodedSize.data(), header + 6, 4);
    // Size covers the 10-byte header plus the body and leaves a v2.4 footer out; CodedSize keeps
    // the raw size bytes.
    Size = Bytes::Synchsafe32(header + 6) + 10;
    FPosition = stream.Position() - 10;
    const int64_t tagEnd = FPosition + Size;

    // Versions 2.2 and 2.3 unsynchronise the whole tag body, frame headers and sizes included
    // (sizes count the bytes before stuffing): undo it on the body first, then walk the frames.
    std::unique_ptr<TMemoryStream> body;
    TStream *source = &stream;
    int64_t end = tagEnd;
    // The body is read in full and unstuffed into memory; end then counts the unstuffed bytes,
    // which the frame sizes in v2.2 and v2.3 also count. v2.4 unsynchronises frame by frame and is
    // handled later.
    if (Unsynchronised && MajorVersion < 4) {
        body = std::make_unique<TMemoryStream>(RemoveUnsynchronisation(stream.ReadBytes(Size - 10)));
        source = body.get();
        end = body->Size();
        FWasUnsynchronised = true;
    }

    if (ExtendedHeader) {
        const int64_t here = source->Position();
        uint8_t b[4];
        source->ReadZeroFilled(b, 4);
        // If the bytes after the header already look like a frame ID, the extended-header flag is
        // dropped and the position is restored, so those bytes are read as the first frame.
        if (ValidFrameID(reinterpret_cast<const char *>(b), 4)) {
            ExtendedHeader = false;
            source->Seek(here, TSeekOrigin::soBeginning);
        } else if (MajorVersion == 3) {
            ExtendedHeader3.Size = Bytes::Synchsafe32(b);
            uint8_t f[2];
            source->ReadZeroFilled(f, 2);
            ExtendedHeader3.Flags = Bytes::BE16(f);
            ExtendedHeader3.CRCPresent = ExtendedHeader3.Flags & 0x8000;
            // The v2.3 size counts the 2 flag bytes read above, so Data gets the remaining Size -
            // 2 bytes, capped at the body end.
            if (ExtendedHeader3.Size >= 2)
                ExtendedHeader3.Data = source->ReadBytes(std::min<int64_t>(ExtendedHeader3.Size - 2, end));
        } else {
            ExtendedHeader4.Size = Bytes::Synchsafe32(b);
            uint8_t f[2];
            source->ReadZeroFilled(f, 2);
            ExtendedHeader4.FlagBytes = f[0];
            ExtendedHeader4.Flags = f[1];
            ExtendedHeader4.TagIsAnUpdate = f[1] & 0x40;
            ExtendedHeader4.CRCPresent = f[1] & 0x20;
            ExtendedHeader4.TagRestrictions = f[1] & 0x10;
            // The v2.4 size covers the whole extended header, so the walk resumes at here + Size.
            source->Seek(here + ExtendedHeader4.Size, TSeekOrigin::soBeginning);
        }
    }

    // The walk stops at the first frame that fails, which is how zero padding ends it; the tag
    // still counts as loaded with the frames read so far.
    while (source->Position() < end) {
        if (!LoadFrame(*source, uint64_t(end)))
            break;
    }
    // Only with an unstuffed body: the file stream is placed behind the tag. Otherwise it stays
    // where the frame walk stopped.
    if (body)
        stream.Seek(tagEnd, TSeekOrigin::soBeginning);
    Loaded = true;
    return 0;
}

bool TID3v2Tag::LoadFrame(TStream &stream, uint64_t tagEnd)
{
    try {
        char id[4] = {};
        const int idLength = MajorVersion == 2 ? 3 : 4;
        // v2.2 IDs have 3 characters; the zero-initialised array keeps the fourth byte 0.
        stream.ReadZeroFilled(id, idLength);
        if (!ValidFrameID(id, idLength))
            return false;
        // The frame is added before its data is read, so it stays in the list even when
        // LoadFrameData fails or its data is skipped.
        TID3v2Frame *frame = AddFrame(std::string_view(id, size_t(idLength)));
        LoadFrameData(stream, *frame, tagEnd);
        // FError is only set by LoadFrameData when a frame size exceeds the tag size; that stops
        // the walk.
        return FError == 0;
    } catch (const std::exception &) {
        return false;
    }
}

void TID3v2Tag::LoadFrameData(TStream &stream, TID3v2Frame &frame, uint64_t tagEnd)
{
    try {
        // When the whole body was unstuffed already, v2.2 and v2.3 frames must not be marked
        // unsynchronised again.
        const bool bodyUnsynchronised = FWasUnsynchronised && MajorVersion < 4;
        uint32_t size = 0;
        if (MajorVersion == 2) {
            uint8_t b[3];
            stream.ReadZeroFilled(b, 3);
            size = Bytes::BE24(b);
        } else {
            uint8_t b[6];
            stream.ReadZeroFilled(b, 6);
            size = MajorVersion == 4 ? Bytes::Synchsafe32(b) : Bytes::BE32(b);
            frame.Flags = Bytes::BE16(b + 4);
        }
        // A frame larger than the whole tag is taken as a broken header and ends the walk through
        // FError.
        if (Size < size) {
            FError = 1;
            return;
        }
        // Empty frames keep no data and get no ParseData; a v2.2 one is still renamed.
        if (size == 0) {
            if (MajorVersion == 2)
                Convertv2Tov3(frame);
            return;
        }
        (void)tagEnd;
        // Flagged fields between the header and the data, read while the frame can hold them.
        auto readByteField = [&](bool present, uint8_t &field) {
            if (present && size >= 1) {
                stream.ReadZeroFilled(&field, 1);
                size -= 1;
            }
        };
        auto readLengthField = [&](bool present, bool synchsafe) {
            if (!present || size < 4)
                return false;
            uint8_t b[4];
            stream.ReadZeroFilled(b, 4);
            frame.DataLengthIndicatorValue = synchsafe ? Bytes::Synchsafe32(b) : Bytes::BE32(b);
            size -= 4;
            return true;
        };
        bool skip = false;
        if (MajorVersion == 2) {
            frame.Unsynchronised = Unsynchronised && !bodyUnsynchronised;
            skip = !ParseCoverArts && frame.IDString() == "PIC";
        } else if (MajorVersion == 3) {
            // v2.3 status bits 0x8000, 0x4000 and 0x2000; format bits 0x80 compression, 0x40
            // encryption and 0x20 grouping. The extra fields follow in the order length,
            // encryption method, group.
            const uint16_t f = frame.Flags;
            frame.TagAlterPreservation = f & 0x8000;
            frame.FileAlterPreservation = f & 0x4000;
            frame.ReadOnly = f & 0x2000;
            frame.Compressed = f & 0x0080;
            frame.Encrypted = f & 0x0040;
            frame.GroupingIdentity = f & 0x0020;
            frame.Unsynchronised = Unsynchronised && !bodyUnsynchronised;
            // Version 2.3 keeps the decompressed size as a plain number (2.4 makes it synchsafe).
            if (readLengthField(frame.Compressed, false))
                frame.DataLengthIndicator = true;
            readByteField(frame.Encrypted, frame.EncryptionMethod);
            readByteField(frame.GroupingIdentity, frame.GroupIdentifier);
            skip = !ParseCoverArts && frame.IDString() == "APIC";
        } else {
            // v2.4 status bits are one place lower (0x4000, 0x2000, 0x1000) and the format bits
            // differ. The extra fields follow in the order group, encryption method, data length.
            const uint16_t f = frame.Flags;
            frame.TagAlterPreservation = f & 0x4000;
            frame.FileAlterPreservation = f & 0x2000;
            frame.ReadOnly = f & 0x1000;
            frame.GroupingIdentity = f & 0x0040;
            frame.Compressed = f & 0x0008;
            frame.Encrypted = f & 0x0004;
            frame.Unsynchronised = f & 0x0002;
            frame.DataLengthIndicator = f & 0x0001;
            readByteField(frame.GroupingIdentity, frame.GroupIdentifier);
            readByteField(frame.Encrypted, frame.EncryptionMethod);
            readLengthField(frame.DataLengthIndicator, true);
            skip = !ParseCoverArts && frame.IDString() == "APIC";
        }
        // A skipped picture keeps no data; RenderTag leaves frames without data out.
        if (skip) {
            stream.Seek(size, TSeekOrigin::soCurrent);
        } else {
            // Only as many bytes as the stream holds: a size field never drives the allocation.
            frame.Stream.SetData(stream.ReadBytes(size));
            frame.Size = uint32_t(frame.Stream.Size());
        }
        // Renaming runs after the data is read because PIC conversion rewrites that data.
        if (MajorVersion == 2)
            Convertv2Tov3(frame);
        // Lets CHAP and CTOC frames decode their contents; any exception leaves the frame as read
        // so far.
        frame.ParseData();
    } catch (const std::exception &) {
    }
}

void TID3v2Tag::Convertv2Tov3(TID3v2Frame &frame)
{
    // Only the first matching table entry applies; PIC also gets its picture layout converted.
    const std::string_view id = frame.IDString();
    for (const auto &entry : V22Renames) {
        if (id == entry.From) {
            frame.SetID(entry.To);
            if (std::strcmp(entry.From, "PIC") == 0)
                Convertv2PICtoAPIC(frame);
            return;
        }
    }
}

void TID3v2Tag::Convertv2PICtoAPIC(TID3v2Frame &frame)
{
    if (frame.Stream.Size() == 0)
        return;
    // A copy, because the reader holds a reference and SetUnicodeCoverPictureFromStream replaces
    // this frame's data.
    const QByteArray data = frame.Stream.Data();
    TFrameTextReader reader(data);
    const uint8_t encoding = reader.ReadByte();
    QString format;
    for (int i = 0; i < 3; ++i) {
        const uint8_t c = reader.ReadByte();
        if (c != 0)
            format.append(QChar(c));
    }
    const uint8_t type = reader.ReadByte();
    // An encoding byte above 3 is read as Latin-1.
    const QString description = reader.ReadEncodedString(encoding <= 3 ? encoding : 0);
    TMemoryStream picture(reader.Rest());
    format = format.toUpper();
    // Known formats map to MIME types; any other format is kept as its upper-cased text. Example:
    // "jpg" becomes "JPG" and then "image/jpeg".
    QString mime = format;
    if (format == QLatin1String("JPG"))
        mime = QStringLiteral("image/jpeg");
    else if (format == QLatin1String("PNG"))
        mime = QStringLiteral("image/png");
    else if (format == QLatin1String("GIF"))
        mime = QStringLiteral("image/gif");
    else if (format == QLatin1String("BMP"))
        mime = QStringLiteral("image/bmp");
    // The frame is found by pointer identity, since the caller only holds a reference; the
    // description is then written with APICTextEncodingToWrite.
    for (int i = 0; i < Count(); ++i) {
        if (Frames[size_t(i)].get() == &frame) {
            SetUnicodeCoverPictureFromStream(i, description, picture, mime, type);
            return;
        }
    }
}

void TID3v2Tag::RemoveUnsynchronisationOnAllFrames()
{
    // v2.3 and v2.4 frames flagged unsynchronised get their stuffing removed and their flag
    // cleared. v2.2 frames keep their flag, as does a v2.2 tag.
    for (auto &frame : Frames) {
        if (frame->Unsynchronised && MajorVersion != 2) {
            frame->Stream.SetData(RemoveUnsynchronisation(frame->Stream.Data()));
            frame->Size = uint32_t(frame->Stream.Size());
            frame->FWasUnsynchronised = true;
        }
        if (MajorVersion != 2)
            frame->Unsynchronised = false;
    }
    if (MajorVersion != 2)
        Unsynchronised = false;
}

// --- text getters ----------------------------------------------------------------------------

namespace {
// The data of the first frame with this ID; empty when there is none.
const QByteArray &FrameDataOf(const TID3v2Frames &frames, std::string_view id)
{
    // The static empty array gives callers a reference that stays valid when no frame matches.
    static const QByteArray none;
    const int index = frames.FrameExists(id);
    return index < 0 ? none : frames.Frames[size_t(index)]->Stream.Data();
}
} // namespace

// Values separated by terminators are joined with CRLF. Example: Latin-1 "1", 00, "2", 00 gives
// "1\r\n2"; the final terminator adds no empty line because the reader is at the end.
QString TID3v2Tag::GetUnicodeText(std::string_view frameID, bool returnNativeText) const
{
    const QByteArray &data = FrameDataOf(*this, frameID);
    if (data.isEmpty())
        return QString();
    TFrameTextReader reader(data);
    const uint8_t encoding = reader.ReadEncoding();
    QString text = reader.ReadEncodedString(encoding, returnNativeText);
    while (reader.TerminatorFound() && !reader.AtEnd()) {
        text += QStringLiteral("\r\n");
        text += reader.ReadEncodedString(encoding, returnNativeText);
    }
    if (TrimText)
        text = tagtext::TrimControls(text);
    return text;
}

// Layout: encoding byte, 3 language bytes, description, then content. The outputs are reset first,
// so a missing frame returns empty values and a zero language.
QString TID3v2Tag::GetUnicodeContent(std::string_view frameID, TLanguageID &languageID, QString &description) const
{
    languageID = {};
    description.clear();
    const QByteArray &data = FrameDataOf(*this, frameID);
    if (data.isEmpty())
        return QString();
    TFrameTextReader reader(data);
    const uint8_t encoding = reader.ReadEncoding();
    for (char &c : languageID)
        c = char(reader.ReadByte());
    // Read first, so a byte order mark on the description also decides the order of a content
    // value without one.
    description = reader.ReadEncodedString(encoding);
    return reader.ReadEncodedString(encoding);
}

// COMM frames share the USLT layout, so both go through GetUnicodeContent.
QString TID3v2Tag::GetUnicodeComment(std::string_view frameID, TLanguageID &languageID, QString &description) const
{
    return GetUnicodeContent(frameID, languageID, description);
}

QString TID3v2Tag::GetUnicodeLyrics(std::string_view frameID, TLanguageID &languageID, QString &description) const
{
    return GetUnicodeContent(frameID, languageID, description);
}

int TID3v2Tag::CoverArtCount() const
{
    int n = 0;
    for (const auto &frame : Frames)
        if (frame->IDString() == "APIC")
            ++n;
    return n;
}

int TID3v2Tag::GetFrameIndexOfCoverArtIndex(int coverArtIndex) const
{
    // Cover index n is the n-th APIC frame in list order; -1 when there are fewer.
    int n = 0;
    for (size_t i = 0; i < Frames.size(); ++i) {
        if (Frames[i]->IDString() == "APIC") {
            if (n == coverArtIndex)
                return int(i);
            ++n;
        }
    }
    return -1;
}

// Layout: encoding byte, Latin-1 MIME type, picture type, description, image bytes. An empty frame
// returns true with cleared outputs and an untouched stream.
bool TID3v2Tag::GetUnicodeCoverPictureStream(int frameIndex, TStream &pictureStream, QString &mimeType,
                                             QString &description, uint8_t &coverType) const
{
    mimeType.clear();
    description.clear();
    coverType = 0;
    const TID3v2Frame *frame = Frame(frameIndex);
    if (!frame)
        return false;
    try {
        const QByteArray &data = frame->Stream.Data();
        if (!data.isEmpty()) {
            TFrameTextReader reader(data);
            const uint8_t encoding = reader.ReadEncoding();
            mimeType = reader.ReadEncodedString(0);
            coverType = reader.ReadByte();
            description = reader.ReadEncodedString(encoding);
            const QByteArray bytes = reader.Rest();
            // The stream is emptied and written from the start, then rewound, so the caller reads
            // the image from position 0.
            pictureStream.SetSize(0);
            pictureStream.SetPosition(0);
            pictureStream.WriteBuffer(bytes.constData(), bytes.size());
            pictureStream.SetPosition(0);
        }
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// --- audio properties ------------------------------------------------------------------------

void TID3v2Tag::ParseAudio(TStream &stream)
{
    // Frame search: a sync byte pair, a decodable header and a decodable header one frame on.
    const int64_t end = FFileSize;
    // Reads from the current position, which LoadStream set to the audio start.
    int64_t found = -1;
    TMPEGHeader first;
    // Up to MPEGSearchLength + 1 bytes are tried as sync starts.
    for (int attempt = 0; attempt <= MPEGSearchLength; ++attempt) {
        uint8_t b = 0;
        if (stream.Read(&b, 1) != 1)
            break;
        if (b != 0xFF)
            continue;
        uint8_t n = 0;
        if (stream.Read(&n, 1) != 1)
            break;
        // After FF only the listed second bytes start a candidate.
        if (n != 0xFB && n != 0xFA && n != 0xF3 && n != 0xF2 && n != 0xE3 && n != 0xFD && n != 0xFC && n != 0xF9)
            continue;
        const int64_t pos = stream.Position() - 2;
        const TMPEGHeader h = DecodeMPEGHeader(ReadHeaderAt(stream, pos));
        // A candidate counts only if it decodes and a second header decodes exactly one frame
        // later within the file, which rules out stray sync bytes in other data.
        if (h.FrameSize > 0 && pos + h.FrameSize + 4 <= end &&
            DecodeMPEGHeader(ReadHeaderAt(stream, pos + h.FrameSize)).FrameSize > 0) {
            found = pos;
            first = h;
            break;
        }
        // ReadHeaderAt moved the stream, so the scan resumes one byte past the rejected FF.
        stream.Seek(pos + 1, TSeekOrigin::soBeginning);
    }
    if (found < 0)
        return;
    FSourceFileType = sftMPEG;
    if (!ParseAudioAttributes)
        return;

    // APEv2: a footer just before the end, or before an ID3v1 tag.
    if (end >= 160) {
        char tag[3];
        stream.Seek(end - 128, TSeekOrigin::soBeginning);
        stream.ReadZeroFilled(tag, 3);
        const int64_t footer = std::memcmp(tag, "TAG", 3) == 0 ? end - 160 : end - 32;
        uint8_t f[32];
        stream.Seek(footer, TSeekOrigin::soBeginning);
        stream.ReadZeroFilled(f, 32);
        // The size field counts items and footer; a header, when flagged, adds 32 bytes more.
        if (std::memcmp(f, "APETAGEX", 8) == 0)
            APEv2TagSize = Bytes::LE32(f + 12) + ((Bytes::LE32(f + 20) & 0x80000000u) ? 32 : 0);
    }

    MPEGInfo = first;
    MPEGInfo.Position = found;

    // Xing/Info after the side information; VBRI at a fixed offset.
    const bool mono = first.ChannelMode == tmpegcmMono;
    // The Xing or Info block follows the 4-byte header and the side information. Example: MPEG-1
    // stereo puts it at found + 36, the same place VBRI is checked.
    const int sideInfo = first.Version == tmpegv1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    uint8_t x[4 + 4 + 4 + 4 + 100 + 4];
    stream.Seek(found + 4 + sideInfo, TSeekOrigin::soBeginning);
    stream.ReadZeroFilled(x, 8);
    const bool xing = std::memcmp(x, "Xing", 4) == 0;
    const bool info = std::memcmp(x, "Info", 4) == 0;
    if (xing || info) {
        MPEGInfo.HasXing = xing;
        MPEGInfo.HasInfo = info;
        // Flag bits: 1 frame count, 2 byte count, 4 a 100-byte table (skipped), 8 quality. Each
        // field is present only when its bit is set.
        const uint32_t flags = Bytes::BE32(x + 4);
        uint8_t v[4];
        if (flags & 1) {
            stream.ReadZeroFilled(v, 4);
            MPEGInfo.FrameCount = Bytes::BE32(v);
        }
        if (flags & 2) {
            stream.ReadZeroFilled(v, 4);
            MPEGInfo.Bytes = Bytes::BE32(v);
        }
        if (flags & 4)
            stream.Seek(100, TSeekOrigin::soCurrent);
        if (flags & 8) {
            stream.ReadZeroFilled(v, 4);
            MPEGInfo.Quality = Bytes::BE32(v);
        }
        // Encoder version and the LAME extension.
        uint8_t l[36];
        stream.ReadZeroFilled(l, 36);
        MPEGInfo.EncoderShortVersionString = QByteArray(reinterpret_cast<const char *>(l), 9);
        const qsizetype zero = MPEGInfo.EncoderShortVersionString.indexOf('\0');
        if (zero >= 0)
            MPEGInfo.EncoderShortVersionString.truncate(zero);
        MPEGInfo.InfoTagRevision = l[9] >> 4;
        MPEGInfo.VBRMethod = l[9] & 15;
        MPEGInfo.LowpassFilterValue = l[10];
        MPEGInfo.PeakSignalSmplitude = Bytes::BE32(l + 11);
        MPEGInfo.RadioReplayGain = Bytes::BE16(l + 15);
        MPEGInfo.AudiophileReplayGain = Bytes::BE16(l + 17);
        MPEGInfo.EncodingFlags = l[19] >> 4;
        MPEGInfo.ATHType = l[19] & 15;
        MPEGInfo.ABROrMinimalBitrate = l[20];
        // Delay and padding are 12 bits each across three bytes. Example: bytes 24 01 40 give
        // delay 0x240 = 576 and padding 0x140 = 320.
        MPEGInfo.EncoderDelay = uint16_t((l[21] << 4) | (l[22] >> 4));
        MPEGInfo.EncoderPadding = uint16_t(((l[22] & 15) << 8) | l[23]);
        MPEGInfo.Misc = l[24];
        MPEGInfo.MP3Gain = l[25];
        MPEGInfo.PresetAndSurroundInfo = Bytes::BE16(l + 26);
        MPEGInfo.MusicLength = Bytes::BE32(l + 28);
        MPEGInfo.MusicCRC = Bytes::BE16(l + 32);
        MPEGInfo.CRC16OfInfoTag = Bytes::BE16(l + 34);
    } else {
        uint8_t v[26];
        stream.Seek(found + 36, TSeekOrigin::soBeginning);
        stream.ReadZeroFilled(v, 26);
        if (std::memcmp(v, "VBRI", 4) == 0) {
            MPEGInfo.HasVBRI = true;
            MPEGInfo.EncoderDelay = Bytes::BE16(v + 6);
            MPEGInfo.Quality = Bytes::BE16(v + 8);
            MPEGInfo.Bytes = Bytes::BE32(v + 10);
            MPEGInfo.FrameCount = Bytes::BE32(v + 14);
        }
    }

    // Free format (65535) gives 0.
    FBitRate = first.BitRate == 65535 ? 0 : first.BitRate;
    if (MPEGInfo.HasXing || MPEGInfo.HasVBRI) {
        // PlayTime may cache its result and fill FSampleCount as a side effect.
        const double seconds = PlayTime();
        if (seconds > 0) {
            const double bytes = double(end - found - int64_t(APEv2TagSize));
            // Average rate in kbit/s: bytes * 8 / 1000 / seconds, rounded. Example: 4000000 bytes
            // over 250 s gives 128.
            FBitRate = int(std::floor(bytes / (seconds * 125) + 0.5));
        }
    }
}

double TID3v2Tag::PlayTime()
{
    // Containers and earlier calls set FPlayTimeKnown, and then the stored value is returned as
    // is.
    if (FPlayTimeKnown)
        return FPlayTime;
    double seconds = 0;
    if (UseTLENForPlaytime) {
        bool ok = false;
        // TLEN holds milliseconds; "215000" gives 215 s, and text that is not a number gives 0, so
        // the MPEG values are used instead.
        const qint64 ms = GetUnicodeText("TLEN").toLongLong(&ok);
        seconds = ok ? double(ms) / 1000 : 0;
    }
    if (seconds == 0 && FSourceFileType == sftMPEG && MPEGInfo.SampleRate > 0) {
        if (MPEGInfo.FrameCount > 0) {
            // Example: 10000 frames at 1152 samples give 11520000; minus delay 576 and padding 320
            // gives 11519104, about 261.2 s at 44100 Hz.
            const int64_t samples = int64_t(MPEGInfo.FrameCount) * SamplesPerFrame(MPEGInfo);
            const int64_t trimmed = samples - MPEGInfo.EncoderDelay - MPEGInfo.EncoderPadding;
            // A header that is not LAME's leaves nonsense in the delay fields: ignore them then.
            const int64_t used = trimmed > 0 ? trimmed : samples;
            FSampleCount = uint64_t(used);
            seconds = double(used) / MPEGInfo.SampleRate;
        } else {
            // Without a frame count the length comes from the byte count at the header bit rate,
            // less any ID3v1 tag (128 bytes plus Lyrics3) and APE tag. Example: 4000000 bytes at
            // 128 kbit/s give 250 s.
            int64_t trailer = 0;
            if (!SourceFileName.isEmpty()) {
                TID3v1Tag v1;
                if (v1.LoadFromFile(SourceFileName) == 0)
                    trailer = v1.LyricsSize + 128;
            }
            const int rate = MPEGInfo.BitRate == 65535 ? 0 : MPEGInfo.BitRate;
            const int64_t bytes = FFileSize - MPEGInfo.Position - trailer - int64_t(APEv2TagSize);
            if (rate > 0 && bytes > 0)
                seconds = double(bytes) / rate * 8 / 1000;
        }
    }
    FPlayTime = seconds;
    // Only cache once the answer can no longer change (the ID3v1 look-up needs the file name).
    FPlayTimeKnown = !SourceFileName.isEmpty() || MPEGInfo.FrameCount > 0 || FSourceFileType != sftMPEG;
    return seconds;
}

// --- write side ------------------------------------------------------------------------------

bool TID3v2Tag::SetUnicodeText(std::string_view frameID, const QString &text)
{
    // Changes the first frame with this ID, or adds one. The text is always written as encoding 1:
    // UTF-16LE with a byte order mark and a terminator.
    int index = FrameExists(frameID);
    TID3v2Frame *frame = index >= 0 ? Frame(index) : AddFrame(frameID);
    QByteArray data;
    data.append(char(1));
    AppendEncodedString(data, text, ateUnicode);
    frame->SetPlainData(data);
    return true;
}

bool TID3v2Tag::SetUnicodeContent(std::string_view frameID, const QString &content, const TLanguageID &languageID,
                                  const QString &description)
{
    // Written as encoding byte 1, three language bytes, then description and content, each with
    // its own mark and terminator.
    int index = FrameExists(frameID);
    TID3v2Frame *frame = index >= 0 ? Frame(index) : AddFrame(frameID);
    QByteArray data;
    data.append(char(1));
    data.append(languageID.data(), 3);
    AppendEncodedString(data, description, ateUnicode);
    AppendEncodedString(data, content, ateUnicode);
    frame->SetPlainData(data);
    return true;
}

bool TID3v2Tag::SetUnicodeComment(std::string_view frameID, const QString &comment, const TLanguageID &languageID,
                                  const QString &description)
{
    return SetUnicodeContent(frameID, comment, languageID, description);
}

bool TID3v2Tag::SetUnicodeLyrics(std::string_view frameID, const QString &lyrics, const TLanguageID &languageID,
                                 const QString &description)
{
    return SetUnicodeContent(frameID, lyrics, languageID, description);
}

bool TID3v2Tag::SetUnicodeCoverPictureFromStream(int frameIndex, const QString &description, TStream &pictureStream,
                                                 const QString &mimeType, uint8_t coverType)
{
    // Only changes an existing frame; it does not create one for an index that is out of range.
    TID3v2Frame *frame = Frame(frameIndex);
    if (!frame)
        return false;
    QByteArray data;
    data.append(char(EncodingByte(APICTextEncodingToWrite)));
    data.append(mimeType.toLatin1());
    data.append('\0');
    data.append(char(coverType));
    AppendEncodedString(data, description, APICTextEncodingToWrite);
    // The whole picture stream is copied from position 0, whatever its position was before.
    pictureStream.SetPosition(0);
    data.append(pictureStream.ReadBytes(pictureStream.Size()));
    frame->SetPlainData(data);
    return true;
}

bool TID3v2Tag::DeleteAllCoverArts()
{
    const auto before = Frames.size();
    // Removes every APIC frame; true when at least one was removed.
    std::erase_if(Frames, [](const auto &f) { return f->IDString() == "APIC"; });
    return Frames.size() != before;
}

uint8_t TID3v2Tag::VersionToWrite() const
{
    // An explicit write version wins; otherwise a loaded 2.3 or 2.4 tag keeps its version, and new
    // or v2.2 tags are written as 2.3.
    if (WriteVersion == sfid3v23)
        return 3;
    if (WriteVersion == sfid3v24)
        return 4;
    if (!Loaded || MajorVersion == 2)
        return 3;
    return MajorVersion;
}

QByteArray TID3v2Tag::RenderTag(uint8_t version, uint32_t padding) const
{
    // The size bytes are placeholders until the frames and padding are appended.
    QByteArray out;
    out.append("ID3", 3);
    out.append(char(version));
    out.append('\0');
    // Unsynchronisation was undone at load and is not applied here, so the flag is never set.
    out.append(char(Experimental ? 0x20 : 0x00));
    out.append(4, '\0');
    for (const auto &frame : Frames) {
        const QByteArray &data = frame->Stream.Data();
        // Frames without data and those whose ID is not four valid characters, such as unrenamed
        // v2.2 frames, are left out.
        if (data.isEmpty() || !ValidFrameID(frame->ID.data(), 4))
            continue;
        QByteArray extra;
        uint8_t status = 0, format = 0;
        char b[4];
        if (version == 4) {
            status = uint8_t((frame->TagAlterPreservation ? 0x40 : 0) | (frame->FileAlterPreservation ? 0x20 : 0) |
                             (frame->ReadOnly ? 0x10 : 0));
            // Compressed data in v2.4 always gets a data-length field.
            const bool dli = frame->DataLengthIndicator || frame->Compressed;
            format = uint8_t((frame->GroupingIdentity ? 0x40 : 0) | (frame->Compressed ? 0x08 : 0) |
                             (frame->Encrypted ? 0x04 : 0) | (frame->Unsynchronised ? 0x02 : 0) | (dli ? 0x01 : 0));
            if (frame->GroupingIdentity)
                extra.append(char(frame->GroupIdentifier));
            if (frame->Encrypted)
                extra.append(char(frame->EncryptionMethod));
            if (dli)
                Bytes::AppendSynchsafe32(extra, frame->DataLengthIndicatorValue);
        } else {
            status = uint8_t((frame->TagAlterPreservation ? 0x80 : 0) | (frame->FileAlterPreservation ? 0x40 : 0) |
                             (frame->ReadOnly ? 0x20 : 0));
            format = uint8_t((frame->Compressed ? 0x80 : 0) | (frame->Encrypted ? 0x40 : 0) |
                             (frame->GroupingIdentity ? 0x20 : 0));
            // 2.3 has no data-length flag: the size bytes exist only with compression, which announces them.
            if (frame->Compressed)
                Bytes::AppendBE32(extra, frame->DataLengthIndicatorValue);
            if (frame->Encrypted)
                extra.append(char(frame->EncryptionMethod));
            if (frame->GroupingIdentity)
                extra.append(char(frame->GroupIdentifier));
        }
        const uint32_t size = uint32_t(extra.size() + data.size());
        // 0x0FFFFFFF is the largest 28-bit synchsafe value.
        if (version == 4 && size > 0x0FFFFFFF)
            continue; // cannot be expressed in a synchsafe size
        out.append(frame->ID.data(), 4);
        if (version == 4)
            Bytes::PutSynchsafe32(b, size);
        else
            Bytes::PutBE32(b, size);
        out.append(b, 4);
        out.append(char(status));
        out.append(char(format));
        out.append(extra);
        out.append(data);
    }
    out.append(qsizetype(padding), '\0');
    char size[4];
    // Counts everything behind the 10-byte header, padding included. Example: one frame of 10
    // header and 5 data bytes plus 100 padding gives 115.
    Bytes::PutSynchsafe32(size, uint32_t(out.size() - 10));
    std::memcpy(out.data() + 6, size, 4);
    return out;
}

int TID3v2Tag::SaveToFile(const QString &fileName, bool buffered)
{
    (void)buffered;
    // Codes: 2 no frames, 3 every frame empty, 4 cannot open, 7 RIFF or FORM that is not WAVE or
    // AIFF, 6 write or rewrite failed, 65535 any other exception, 0 done.
    if (Frames.empty())
        return 2;
    if (std::all_of(Frames.begin(), Frames.end(), [](const auto &f) { return f->Stream.Size() == 0; }))
        return 3;
    try {
        const QByteArray path = QFile::encodeName(fileName);
        struct stat before {};
        // The old times are taken before opening; a missing file is created, reads as zeros and is
        // handled as a plain file.
        const bool existed = ::stat(path.constData(), &before) == 0;
        std::unique_ptr<TFileStream> file;
        try {
            file = std::make_unique<TFileStream>(fileName, existed ? TFileStream::fmOpenReadWrite : TFileStream::fmCreate);
        } catch (const std::exception &) {
            return 4;
        }
        uint8_t head[12] = {};
        file->ReadZeroFilled(head, 12);
        auto isID = [](const uint8_t *p, const char *id) { return std::memcmp(p, id, 4) == 0; };
        const bool wave = isID(head + 8, "WAVE");
        TSourceFileType container = sftUnknown;
        if (isID(head, "RIFF") && wave)
            container = sftWAVE;
        else if (isID(head, "RF64") && wave)
            container = sftRF64;
        else if (isID(head, "FORM") && (isID(head + 8, "AIFF") || isID(head + 8, "AIFC")))
            container = sftAIFF;
        else if (isID(head, "DSD "))
            container = sftDSF;
        else if (isID(head, "FRM8"))
            container = sftDFF;
        // Same container detection as LocateContainerTag.
        if (container != sftUnknown) {
            const int code = container == sftDSF ? SaveToDsf(*file, fileName) : SaveToContainer(*file, fileName, container);
            if (code == 0 && PreserveFileDateTime && existed) {
                struct timespec times[2] = {before.st_atim, before.st_mtim};
                ::utimensat(AT_FDCWD, path.constData(), times, 0);
            }
            return code;
        }
        if (isID(head, "RIFF") || isID(head, "RF64") || isID(head, "FORM"))
            return 7; // neither WAVE nor AIFF: no known place for the tag
        uint32_t oldSize = 0;
        if (std::memcmp(head, "ID3", 3) == 0 && head[3] >= 2 && head[3] <= 4) {
            // The old tag size includes its header, plus 10 for a v2.4 footer, and is capped at
            // the file size.
            oldSize = Bytes::Synchsafe32(head + 6) + 10;
            if (head[3] == 4 && (head[5] & 0x10))
                oldSize += 10;
            oldSize = uint32_t(std::min<int64_t>(oldSize, file->Size()));
        }
        const uint8_t version = VersionToWrite();
        const QByteArray bare = RenderTag(version, 0);
        const uint32_t newSize = uint32_t(bare.size());
        // The tag is written in place when the bare tag fits and the space left over is at most
        // PaddingToWrite; that space becomes padding and the audio does not move. Example: old
        // 4096, new 3000, PaddingToWrite 4096 gives an in-place write with 1096 bytes of padding.
        if (oldSize == 0 || newSize > oldSize || oldSize - newSize > PaddingToWrite) {
            const TRewriteResult result = RewriteFile(fileName, [&](TFileStream &tmp) {
                const QByteArray tag = RenderTag(version, PaddingToWrite);
                tmp.WriteBuffer(tag.constData(), tag.size());
                file->Seek(oldSize, TSeekOrigin::soBeginning);
                // Everything behind the old tag is copied after the new tag with PaddingToWrite
                // bytes of padding.
                const int64_t audio = file->Size() - oldSize;
                if (tmp.CopyFrom(*file, audio) != audio)
                    throw EStreamError(QStringLiteral("Stream read error"));
            });
            // The source file is closed before the result is checked and times are restored.
            file.reset();
            if (result != TRewriteResult::Done)
                return 6;
        } else {
            const QByteArray tag = RenderTag(version, oldSize - newSize);
            file->Seek(0, TSeekOrigin::soBeginning);
            try {
                file->WriteBuffer(tag.constData(), tag.size());
            } catch (const std::exception &) {
                return 6;
            }
            file.reset();
        }
        if (PreserveFileDateTime && existed) {
            struct timespec times[2] = {before.st_atim, before.st_mtim};
            ::utimensat(AT_FDCWD, path.constData(), times, 0);
        }
        return 0;
    } catch (const std::exception &) {
        return 65535;
    }
}

// WAVE, RF64, AIFF and DFF: every chunk but the old tag chunk is copied in order, the new tag
// goes into one chunk ("id3 " or "ID3 ") at the end, and the container size is set to match.
// Through a temporary file, as for MPEG files.
int TID3v2Tag::SaveToContainer(TStream &file, const QString &fileName, TSourceFileType container)
{
    const int64_t fileSize = file.Size();
    const bool bigEndian = container == sftAIFF || container == sftDFF;
    const bool rf64 = container == sftRF64;
    // DFF: 64-bit sizes, so a 16-byte container header and 12-byte chunk headers.
    const int width = container == sftDFF ? 8 : 4;
    // 12 or 16 header bytes and 8 or 12 chunk-header bytes, depending on size width.
    const int64_t headLength = 8 + width;
    const int64_t chunkHead = 4 + width;
    const TRewriteResult result = RewriteFile(fileName, [&](TFileStream &out) {
        uint8_t head[16];
        file.Seek(0, TSeekOrigin::soBeginning);
        file.ReadBuffer(head, headLength);
        out.WriteBuffer(head, headLength);
        // RF64: the "ds64" chunk holds the 64-bit RIFF and data sizes.
        uint64_t dataSize64 = 0;
        int64_t ds64At = -1;
        int64_t pos = headLength;
        while (fileSize - pos >= chunkHead) {
            uint8_t ch[12];
            file.Seek(pos, TSeekOrigin::soBeginning);
            file.ReadZeroFilled(ch, chunkHead);
            uint64_t size = GetSizeField(ch + 4, width, bigEndian);
            if (rf64 && std::memcmp(ch, "ds64", 4) == 0) {
                uint8_t ds[16];
                file.ReadZeroFilled(ds, 16);
                dataSize64 = Bytes::LE64(ds + 8);
                // ds64At points at the 64-bit RIFF size in the output; the data size follows 8
                // bytes later.
                if (size >= 16)
                    ds64At = out.Position() + 8;
            } else if (rf64 && std::memcmp(ch, "data", 4) == 0 && size == 0xFFFFFFFFu) {
                size = dataSize64;
            }
            // A size running past the end takes the rest of the file (never wraps around).
            const uint64_t left = uint64_t(fileSize - pos - chunkHead);
            // Example: size 17 with 100 bytes left gives whole = 8 + 18 = 26. A size reaching past
            // the end takes just the bytes left, so whole is odd only when the file ends oddly,
            // and a pad byte is then added.
            const int64_t whole = chunkHead + int64_t(size >= left ? left : std::min(size + (size & 1), left));
            const bool tagChunk = std::memcmp(ch, "id3 ", 4) == 0 || std::memcmp(ch, "ID3 ", 4) == 0 ||
                                  std::memcmp(ch, "ID32", 4) == 0;
            // Old tag chunks are dropped; the new one is appended at the end.
            if (!tagChunk) {
                const int64_t at = out.Position();
                file.Seek(pos, TSeekOrigin::soBeginning);
                if (out.CopyFrom(file, whole) != whole)
                    throw EStreamError(QStringLiteral("Stream read error"));
                if (whole & 1)
                    out.WriteBuffer("", 1);
                // A chunk that claims more than the file holds would hide the tag appended behind
                // it from every reader: it gets the size it really has.
                if (size > left) {
                    const int64_t end = out.Position();
                    char fixed[8];
                    if (rf64 && std::memcmp(ch, "data", 4) == 0 && size == dataSize64 && ds64At >= 0) {
                        PutSizeField(fixed, left, 8, false);
                        out.Seek(ds64At + 8, TSeekOrigin::soBeginning);
                        out.WriteBuffer(fixed, 8);
                    } else {
                        PutSizeField(fixed, left, width, bigEndian);
                        out.Seek(at + 4, TSeekOrigin::soBeginning);
                        out.WriteBuffer(fixed, width);
                    }
                    out.Seek(end, TSeekOrigin::soBeginning);
                }
            }
            pos += whole;
        }
        const QByteArray tag = RenderTag(VersionToWrite(), 0);
        char ch[12];
        // Big-endian containers (AIFF, DFF) get "ID3 ", WAVE and RF64 get "id3 ".
        std::memcpy(ch, bigEndian ? "ID3 " : "id3 ", 4);
        PutSizeField(ch + 4, uint64_t(tag.size()), width, bigEndian);
        out.WriteBuffer(ch, chunkHead);
        out.WriteBuffer(tag.constData(), tag.size());
        if (tag.size() & 1)
            out.WriteBuffer("", 1);
        // The container size counts everything after the ID and size field.
        const uint64_t total = uint64_t(out.Size() - 4 - width);
        char size[8];
        if (rf64) {
            // 0xFFFFFFFF in the 32-bit field says the size lives in "ds64".
            const bool inDs64 = GetSizeField(head + 4, 4, false) == 0xFFFFFFFFu || total > 0xFFFFFFFFu;
            if (inDs64 && ds64At < 0)
                throw EStreamError(QStringLiteral("RF64 file without a ds64 chunk"));
            PutSizeField(size, inDs64 ? 0xFFFFFFFFu : total, 4, false);
            out.Seek(4, TSeekOrigin::soBeginning);
            out.WriteBuffer(size, 4);
            if (ds64At >= 0) {
                PutSizeField(size, total, 8, false);
                out.Seek(ds64At, TSeekOrigin::soBeginning);
                out.WriteBuffer(size, 8);
            }
        } else {
            PutSizeField(size, total, width, bigEndian);
            out.Seek(4, TSeekOrigin::soBeginning);
            out.WriteBuffer(size, width);
        }
    });
    // Codes: 0 done, 7 write failed, 6 any other rewrite failure.
    switch (result) {
    case TRewriteResult::Done: return 0;
    case TRewriteResult::WriteFailed: return 7;
    default: return 6;
    }
}

// DSF: the tag is the last thing in the file, at the 64-bit metadata offset of the "DSD " chunk.
// Everything before the old tag (or the whole file when there is none) is kept, the new tag is
// appended, and the file size and metadata offset fields are set to match.
int TID3v2Tag::SaveToDsf(TStream &file, const QString &fileName)
{
    const int64_t fileSize = file.Size();
    uint8_t dsd[28];
    file.Seek(0, TSeekOrigin::soBeginning);
    file.ReadZeroFilled(dsd, 28);
    // dsdSize, the length of the "DSD " chunk, must be at least 28 and inside the file.
    const uint64_t dsdSize = Bytes::LE64(dsd + 4);
    const uint64_t metadata = Bytes::LE64(dsd + 20);
    if (dsdSize < 28 || dsdSize > uint64_t(fileSize))
        return 7;
    // The audio ends with the "data" chunk; an old tag can only lie behind it.
    int64_t audioEnd = -1;
    int64_t pos = int64_t(dsdSize);
    for (int guard = 0; guard < 64 && fileSize - pos >= 12; ++guard) {
        uint8_t ch[12];
        file.Seek(pos, TSeekOrigin::soBeginning);
        file.ReadZeroFilled(ch, 12);
        // DSF chunk sizes include the 12-byte header, unlike RIFF.
        const uint64_t size = Bytes::LE64(ch + 4); // counts the 12-byte header
        if (size < 12)
            return 7;
        if (size > uint64_t(fileSize - pos)) {
            if (std::memcmp(ch, "data", 4) == 0)
                audioEnd = fileSize; // cut short: all of it is audio
            break;
        }
        pos += int64_t(size);
        if (std::memcmp(ch, "data", 4) == 0) {
            audioEnd = pos;
            break;
        }
    }
    if (audioEnd < 0)
        return 7;
    // Everything up to a valid old tag offset is kept; otherwise the whole file is, and the new
    // tag follows.
    const int64_t keep = (metadata >= uint64_t(audioEnd) && metadata <= uint64_t(fileSize)) ? int64_t(metadata) : fileSize;
    const TRewriteResult result = RewriteFile(fileName, [&](TFileStream &out) {
        file.Seek(0, TSeekOrigin::soBeginning);
        if (out.CopyFrom(file, keep) != keep)
            throw EStreamError(QStringLiteral("Stream read error"));
        const QByteArray tag = RenderTag(VersionToWrite(), 0);
        out.WriteBuffer(tag.constData(), tag.size());
        char fields[16];
        // File size goes at byte 12 and the metadata offset at 20. Example: keep 1000000 and a
        // 2048-byte tag give 1002048 and 1000000.
        PutSizeField(fields, uint64_t(out.Size()), 8, false);
        PutSizeField(fields + 8, uint64_t(keep), 8, false);
        out.Seek(12, TSeekOrigin::soBeginning);
        out.WriteBuffer(fields, 16);
    });
    switch (result) {
    case TRewriteResult::Done: return 0;
    case TRewriteResult::WriteFailed: return 7;
    default: return 6;
    }
}
