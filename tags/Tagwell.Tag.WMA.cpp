/*
 * Parses the ASF header object of a Windows Media file into a flat list of named attribute frames,
 * and offers lookup, cover-art access and in-memory editing on that list. LoadFromFile and
 * LoadFromStream both lead into LoadTags. LoadTags reads the whole header object into memory and
 * walks its child objects through bounds-checked TCursor views. While walking, it collects stored
 * attributes and file and stream properties in locals. After the walk, the derived attributes go
 * into Frames first and the stored ones are moved in after them, so a name lookup finds a derived
 * value before any stored attribute of the same name. Every read, cover-art and edit method works
 * on that same Frames vector.
 */
#include "Tagwell.Tag.WMA.h"

#include "Tagwell.BufferedStream.h"
#include "Tagwell.Bytes.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

// ASF object GUIDs as stored: the first three fields little-endian.
using TGuid = std::array<uint8_t, 16>;

// Builds a GUID from its textual field form. a, b and c are written low byte first and d high byte
// first, so the array equals the 16 bytes as they stand in the file; for example, a = 0x11223344
// gives the first four bytes 44 33 22 11.
constexpr TGuid MakeGuid(uint32_t a, uint16_t b, uint16_t c, uint64_t d)
{
    return TGuid{uint8_t(a), uint8_t(a >> 8), uint8_t(a >> 16), uint8_t(a >> 24), uint8_t(b), uint8_t(b >> 8),
                 uint8_t(c), uint8_t(c >> 8), uint8_t(d >> 56), uint8_t(d >> 48), uint8_t(d >> 40), uint8_t(d >> 32),
                 uint8_t(d >> 24), uint8_t(d >> 16), uint8_t(d >> 8), uint8_t(d)};
}

// These constants are compared byte for byte with the 16 bytes TCursor::Guid copies from the file,
// so they depend on MakeGuid producing the stored byte order.
constexpr TGuid HeaderObject = MakeGuid(0x75B22630, 0x668E, 0x11CF, 0xA6D900AA0062CE6Cull);
constexpr TGuid FilePropertiesObject = MakeGuid(0x8CABDCA1, 0xA947, 0x11CF, 0x8EE400C00C205365ull);
constexpr TGuid StreamPropertiesObject = MakeGuid(0xB7DC0791, 0xA9B7, 0x11CF, 0x8EE600C00C205365ull);
constexpr TGuid ContentDescriptionObject = MakeGuid(0x75B22633, 0x668E, 0x11CF, 0xA6D900AA0062CE6Cull);
constexpr TGuid ExtendedContentDescriptionObject = MakeGuid(0xD2D0A440, 0xE307, 0x11D2, 0x97F000A0C95EA850ull);
constexpr TGuid HeaderExtensionObject = MakeGuid(0x5FBF03B5, 0xA92E, 0x11CF, 0x8EE300C00C205365ull);
constexpr TGuid MetadataObject = MakeGuid(0xC5F8CBEA, 0x5BAF, 0x4877, 0x8467AA8C44FA4CCAull);
constexpr TGuid MetadataLibraryObject = MakeGuid(0x44231C94, 0x9498, 0x49D1, 0xA1411D134E457054ull);
constexpr TGuid CodecListObject = MakeGuid(0x86D15240, 0x311D, 0x11D0, 0xA3A400A0C90348F6ull);
constexpr TGuid ContentEncryptionObject = MakeGuid(0x2211B3FB, 0xBD23, 0x11D2, 0xB4B700A0C955FC6Eull);
constexpr TGuid ExtendedContentEncryptionObject = MakeGuid(0x298AE614, 0x2622, 0x4C17, 0xB935DAE07EE9289Cull);
constexpr TGuid AudioMedia = MakeGuid(0xF8699E40, 0x5B4D, 0x11CF, 0xA8FD00805F5C442Bull);
constexpr TGuid VideoMedia = MakeGuid(0xBC19EFC0, 0x5B4D, 0x11CF, 0xA8FD00805F5C442Bull);

// Bounds-checked little-endian reads over one object's bytes.
class TCursor
{
public:
    TCursor(const char *data, int64_t size) : FData(data), FSize(size) {}
    // Int, Skip and Here do no checks of their own, so callers call Has first. Has rejects
    // negative counts, and it compares FSize - FPos with n rather than adding FPos + n, so a large
    // n cannot overflow the sum.
    bool Has(int64_t n) const { return n >= 0 && FSize - FPos >= n; }
    int64_t Left() const { return FSize - FPos; }
    int64_t Pos() const { return FPos; }
    const char *Here() const { return FData + FPos; }
    void Skip(int64_t n) { FPos += n; }
    // Assembles bytes least significant first: bytes 01 02 read with bytes = 2 give 0x0201.
    uint64_t Int(int bytes)
    {
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= uint64_t(uint8_t(FData[FPos + i])) << (8 * i);
        FPos += bytes;
        return v;
    }
    // Unlike Int, this checks its own bounds, and it leaves the position unchanged when it fails.
    bool Guid(TGuid &g)
    {
        if (!Has(16))
            return false;
        std::memcpy(g.data(), Here(), 16);
        FPos += 16;
        return true;
    }

private:
    const char *FData;
    int64_t FSize;
    int64_t FPos = 0;
};

// Decodes UTF-16LE two bytes at a time and ignores an odd trailing byte. A zero unit ends the
// text, unless dropAllZeros is set; then zeros are skipped and decoding goes on, so a terminator
// followed by padding still yields the text before and after it. Surrogate pairs pass through as
// two QChars.
QString Utf16Text(const char *data, int64_t bytes, bool dropAllZeros)
{
    QString s;
    s.reserve(qsizetype(bytes / 2));
    for (int64_t i = 0; i + 1 < bytes; i += 2) {
        const char16_t u = char16_t(uint8_t(data[i]) | uint8_t(data[i + 1]) << 8);
        if (u == 0) {
            if (dropAllZeros)
                continue;
            break;
        }
        s.append(QChar(u));
    }
    return s;
}

// Writes each UTF-16 unit low byte first and then a two-byte zero terminator, so the result is
// always 2 * size + 2 bytes.
QByteArray Utf16z(const QString &text)
{
    QByteArray out;
    out.reserve((text.size() + 1) * 2);
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    out.append(2, '\0');
    return out;
}

// Keeps only the low bytes of v, least significant first; for example, v = 0x1234 with bytes = 1
// gives the single byte 34.
QByteArray LEBytes(uint64_t v, int bytes)
{
    QByteArray out(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        out[i] = char(v >> (8 * i));
    return out;
}

// ASF value type (extended content and metadata objects) to the runtime's data type.
WMT_ATTR_DATATYPE MapType(uint16_t asfType)
{
    // The ASF codes and the enum number their types differently (ASF string is 0, the enum's
    // string is 1), so the code is mapped rather than cast. Codes above 6 become WMT_TYPE_UNKNOWN,
    // and the value bytes are kept either way.
    switch (asfType) {
    case 0: return WMT_TYPE_STRING;
    case 1: return WMT_TYPE_BINARY;
    case 2: return WMT_TYPE_BOOL;
    case 3: return WMT_TYPE_DWORD;
    case 4: return WMT_TYPE_QWORD;
    case 5: return WMT_TYPE_WORD;
    case 6: return WMT_TYPE_GUID;
    default: return WMT_TYPE_UNKNOWN;
    }
}

} // namespace

// Produces the layout that addFrame in LoadTags builds from a stored picture: a 29-byte prefix
// with the picture type at offset 8 and the data length at offset 17, then the MIME type and the
// description as zero-terminated UTF-16LE, then the picture bytes. The remaining prefix bytes stay
// zero. GetCoverArtFromFrame reads this layout back.
QByteArray BuildWMPictureRecord(const QByteArray &picture, const QString &mimeType, uint8_t pictureType,
                                const QString &description)
{
    QByteArray out(29, '\0');
    out[8] = char(pictureType);
    const QByteArray len = LEBytes(uint32_t(picture.size()), 4);
    std::memcpy(out.data() + 17, len.constData(), 4);
    out.append(Utf16z(mimeType));
    out.append(Utf16z(description));
    out.append(picture);
    return out;
}

// Reads the first 2, 4 or 8 bytes of Stream little-endian, as Format says. A shorter Stream
// contributes only the bytes it has. String, binary, GUID and unknown formats return 0. BOOL is
// read as four bytes, which is why LoadTags widens two-byte metadata BOOLs.
uint64_t TWMATagFrame::IntegerValue() const
{
    int bytes = 0;
    switch (Format) {
    case WMT_TYPE_DWORD:
    case WMT_TYPE_BOOL: bytes = 4; break;
    case WMT_TYPE_QWORD: bytes = 8; break;
    case WMT_TYPE_WORD: bytes = 2; break;
    default: return 0;
    }
    uint64_t v = 0;
    for (int i = 0; i < bytes && i < Stream.size(); ++i)
        v |= uint64_t(uint8_t(Stream[i])) << (8 * i);
    return v;
}

TWMATag::TWMATag()
{
    Frames.reserve(256);
}

TWMATag::~TWMATag() = default;

// FFileSize and NormalizeRatingTo255 survive this call. LoadTags saves and restores FileName
// around it.
void TWMATag::Clear()
{
    Frames.clear();
    FileName.clear();
    FCodecInfo.clear();
    FCodecDescription.clear();
    Loaded = false;
}

// FFileSize is set before the existence check, so a missing path leaves it at -1 and returns 1.
// Any std::exception thrown while opening or reading becomes 65535.
int TWMATag::LoadFromFile(const QString &fileName)
{
    Loaded = false;
    FileName = fileName;
    const QFileInfo info(fileName);
    FFileSize = info.isFile() ? info.size() : -1;
    if (!info.isFile())
        return 1;
    try {
        // Both stream objects are destroyed when the try block ends, so the file is closed before
        // the result is returned.
        TFileStream file(fileName, TFileStream::fmOpenRead);
        TBufferedStream buffered(file);
        const int result = LoadTags(buffered);
        FileName = fileName;
        return result;
    } catch (const std::exception &) {
        return 65535;
    }
}

// FileName is left as it was, and LoadTags keeps it across its Clear.
int TWMATag::LoadFromStream(TStream &stream)
{
    Loaded = false;
    try {
        FFileSize = stream.Size();
        return LoadTags(stream);
    } catch (const std::exception &) {
        return 65535;
    }
}

// Returns 4 when the first 30 bytes are not an ASF header object. Returns 5 when the declared
// header size runs past the file end or a child object fails its checks. Returns 0 otherwise.
// Frames parsed before a failure stay in the list.
int TWMATag::LoadTags(TStream &stream)
{
    const QString keepName = FileName;
    Clear();
    FileName = keepName;
    const int64_t fileSize = stream.Size();

    // Reading always starts from byte 0, whatever position the caller left the stream at.
    stream.SetPosition(0);
    char top[30];
    if (stream.Read(top, 30) < 30)
        return 4;
    // The 30-byte top holds the 16-byte GUID, the 8-byte header size and six bytes this code
    // skips. head.Guid cannot fail here, since the top is 30 bytes.
    TCursor head(top, 30);
    TGuid guid;
    head.Guid(guid);
    if (guid != HeaderObject)
        return 4;
    const uint64_t declared = head.Int(8);
    // A size below 30 cannot even cover the top already read.
    if (declared < 30)
        return 4;
    // The header object is read whole, but never more than the file holds.
    const int64_t headerSize = int64_t(std::min<uint64_t>(declared, uint64_t(fileSize)));
    QByteArray header = QByteArray(top, 30) + stream.ReadBytes(headerSize - 30);

    // File-level attributes in the order their objects stand in the header.
    std::vector<std::unique_ptr<TWMATagFrame>> stored;
    // These locals gather file and stream properties during the walk; they become derived frames
    // only after it ends.
    uint64_t playDuration = 0, preroll = 0, asfFileSize = 0, maxBitrate = 0;
    uint32_t flags = 0;
    bool haveFileProperties = false, hasAudio = false, hasVideo = false, isProtected = false;
    uint64_t audioBitrate = 0;
    // For example, a declared size of 5000 in a 3000-byte file reads 2970 bytes past the top and
    // marks the result damaged; a child object cut off at the file end then fails its own size
    // check.
    bool damaged = declared > uint64_t(fileSize);

    // Creates a frame owned by list and converts two cases on the way in: a stored WM/Picture of
    // at least five bytes is rebuilt into the 29-byte record, and an integer-typed
    // WM/SharedUserRating is rescaled when NormalizeRatingTo255 is set.
    auto addFrame = [this](std::vector<std::unique_ptr<TWMATagFrame>> &list, const QString &name,
                           WMT_ATTR_DATATYPE type, QByteArray value) {
        auto frame = std::make_unique<TWMATagFrame>();
        frame->Name = name;
        frame->Format = type;
        frame->Parent = this;
        if (type == WMT_TYPE_BINARY && name == QLatin1String("WM/Picture") && value.size() >= 5) {
            // Stored: type byte, data length, MIME, description, data; the runtime's record puts
            // three pointer slots around the type and length.
            QByteArray record(29, '\0');
            // Byte 0 of the stored value is the picture type and bytes 1 to 4 the length; the MIME
            // type, description and data after them are appended unchanged.
            record[8] = value[0];
            std::memcpy(record.data() + 17, value.constData() + 1, 4);
            record.append(value.constData() + 5, value.size() - 5);
            value = record;
        }
        if (NormalizeRatingTo255 && name == QLatin1String("WM/SharedUserRating") &&
            (type == WMT_TYPE_DWORD || type == WMT_TYPE_WORD || type == WMT_TYPE_QWORD)) {
            TWMATagFrame probe;
            probe.Format = type;
            probe.Stream = value;
            const uint64_t v = probe.IntegerValue();
            // Scales 0..99 to 0..255 with truncation and keeps the value's byte width: 99 gives
            // 255, 50 gives trunc(128.79) = 128, and 1 gives 2.
            value = LEBytes(uint64_t(std::trunc(double(v) / 99 * 255)), int(value.size()));
        }
        frame->Stream = value;
        list.push_back(std::move(frame));
    };

    // One metadata or metadata library record list; only file-level (stream 0) records count.
    auto readMetadata = [&](TCursor c, std::vector<std::unique_ptr<TWMATagFrame>> &list) {
        if (!c.Has(2))
            return false;
        const int count = int(c.Int(2));
        for (int i = 0; i < count; ++i) {
            // Each record has a 12-byte fixed part: two reserved or index bytes, stream number,
            // name length, type, and a four-byte data length.
            if (!c.Has(12))
                return false;
            c.Int(2); // reserved / language index
            const int stream = int(c.Int(2));
            const int nameLength = int(c.Int(2));
            const uint16_t type = uint16_t(c.Int(2));
            const int64_t dataLength = int64_t(c.Int(4));
            // Name and data must fit together. dataLength is at most 4 GiB and held in int64_t, so
            // the sum cannot overflow.
            if (!c.Has(nameLength) || !c.Has(int64_t(nameLength) + dataLength))
                return false;
            const QString name = Utf16Text(c.Here(), nameLength, false);
            c.Skip(nameLength);
            QByteArray value(c.Here(), qsizetype(dataLength));
            c.Skip(dataLength);
            // Records for other streams are still stepped over, so the records that follow stay
            // aligned.
            if (stream != 0)
                continue;
            if (type == 2) // BOOL is a WORD here, four bytes in the runtime
                value = LEBytes(value.size() >= 2 ? Bytes::LE16(value.constData()) : 0, 4);
            addFrame(list, name, MapType(type), value);
        }
        return true;
    };

    // The header extension holds objects of its own; it is only honoured at the top level, so a
    // file cannot nest it deeply enough to exhaust the stack.
    std::function<bool(TCursor, bool)> walk = [&](TCursor objects, bool topLevel) -> bool {
        while (objects.Left() > 0) {
            TGuid id;
            if (!objects.Guid(id) || !objects.Has(8))
                return false;
            const uint64_t size = objects.Int(8);
            // size - 24 is compared unsigned, so sizes below 24 are rejected first to keep the
            // subtraction from wrapping. For example, a size of 100 with 50 bytes left fails.
            if (size < 24 || size - 24 > uint64_t(objects.Left()))
                return false;
            TCursor body(objects.Here(), int64_t(size - 24));
            objects.Skip(int64_t(size - 24));

            if (id == FilePropertiesObject) {
                // 80 is exactly the sum of the skips and reads that follow: 16+8+16+8+8+8+4+8+4.
                if (!body.Has(80))
                    return false;
                body.Skip(16);
                asfFileSize = body.Int(8);
                body.Skip(16); // creation date, data packet count
                playDuration = body.Int(8);
                body.Skip(8); // send duration
                preroll = body.Int(8);
                flags = uint32_t(body.Int(4));
                body.Skip(8); // packet sizes
                maxBitrate = body.Int(4);
                haveFileProperties = true;
            } else if (id == StreamPropertiesObject) {
                TGuid type;
                // Checks at once everything after the type GUID: 16 + 8 skipped bytes, the
                // four-byte length of the type-specific data, and 4 + 2 + 4 more skipped bytes.
                if (!body.Guid(type) || !body.Has(16 + 8 + 4 + 4 + 2 + 4))
                    return false;
                body.Skip(16 + 8);
                const int64_t specific = int64_t(body.Int(4));
                body.Skip(4 + 2 + 4);
                if (type == AudioMedia) {
                    hasAudio = true;
                    // Takes the four bytes at offset 8 of the type-specific data as bytes per
                    // second and times them by 8. Several audio streams add up: two streams of
                    // 16000 give 256000.
                    if (specific >= 16 && body.Has(16)) {
                        body.Skip(8);
                        audioBitrate += body.Int(4) * 8;
                    }
                } else if (type == VideoMedia) {
                    hasVideo = true;
                }
            } else if (id == ContentDescriptionObject) {
                if (!body.Has(10))
                    return false;
                // Five two-byte lengths come first, then the five strings back to back in the
                // order of names. The values are kept as stored UTF-16LE.
                int lengths[5];
                for (int &l : lengths)
                    l = int(body.Int(2));
                static const char *const names[5] = {"Title", "Author", "Copyright", "Description", "Rating"};
                for (int i = 0; i < 5; ++i) {
                    if (!body.Has(lengths[i]))
                        return false;
                    QByteArray value(body.Here(), lengths[i]);
                    body.Skip(lengths[i]);
                    if (lengths[i] > 0)
                        addFrame(stored, QString::fromLatin1(names[i]), WMT_TYPE_STRING, value);
                }
            } else if (id == ExtendedContentDescriptionObject) {
                // Each descriptor holds a name length, name, type, value length and value. Type 6
                // is stored here as WMT_TYPE_UNKNOWN, while readMetadata maps it to WMT_TYPE_GUID,
                // so only the latter is printed as a GUID by ReadFrameByNameAsText.
                if (!body.Has(2))
                    return false;
                const int count = int(body.Int(2));
                for (int i = 0; i < count; ++i) {
                    if (!body.Has(2))
                        return false;
                    const int nameLength = int(body.Int(2));
                    // The extra 4 covers the type and value-length fields read after the name.
                    if (!body.Has(nameLength + 4))
                        return false;
                    const QString name = Utf16Text(body.Here(), nameLength, false);
                    body.Skip(nameLength);
                    const uint16_t type = uint16_t(body.Int(2));
                    const int valueLength = int(body.Int(2));
                    if (!body.Has(valueLength))
                        return false;
                    addFrame(stored, name, type == 6 ? WMT_TYPE_UNKNOWN : MapType(type),
                             QByteArray(body.Here(), valueLength));
                    body.Skip(valueLength);
                }
            } else if (id == HeaderExtensionObject && topLevel) {
                // The body starts with 18 skipped bytes and a four-byte size of the nested object
                // data. That data is walked with topLevel false, so a header extension inside it
                // is skipped like any other object.
                if (!body.Has(22))
                    return false;
                body.Skip(18);
                const int64_t dataSize = int64_t(body.Int(4));
                if (!body.Has(dataSize) || !walk(TCursor(body.Here(), dataSize), false))
                    return false;
            } else if (id == MetadataObject) {
                // The metadata and metadata library objects share one record layout, and both
                // append to stored in header order.
                if (!readMetadata(body, stored))
                    return false;
            } else if (id == MetadataLibraryObject) {
                if (!readMetadata(body, stored))
                    return false;
            } else if (id == CodecListObject) {
                // Reads only the first codec entry: after 16 skipped bytes and a four-byte entry
                // count come the entry's type, the name length in UTF-16 units, the name, and the
                // description length and text. If a later part does not fit, the fields read so
                // far are kept and the walk goes on without failing.
                if (!body.Has(20))
                    return false;
                body.Skip(16);
                if (body.Int(4) > 0 && body.Has(4)) {
                    body.Skip(2); // codec type
                    const int64_t nameChars = int64_t(body.Int(2));
                    if (body.Has(nameChars * 2)) {
                        FCodecInfo = Utf16Text(body.Here(), nameChars * 2, false);
                        body.Skip(nameChars * 2);
                        if (body.Has(2)) {
                            const int64_t descChars = int64_t(body.Int(2));
                            if (body.Has(descChars * 2))
                                FCodecDescription = Utf16Text(body.Here(), descChars * 2, false);
                        }
                    }
                }
            } else if (id == ContentEncryptionObject || id == ExtendedContentEncryptionObject) {
                // Only the presence of either encryption object is recorded; its content is not
                // read.
                isProtected = true;
            }
        }
        return true;
    };
    // The walk starts after the 30-byte top. A false return only marks the result damaged; frames
    // and properties gathered before it are still used.
    if (!walk(TCursor(header.constData() + 30, header.size() - 30), true))
        damaged = true;

    // Attributes the runtime derives from the file and stream properties come first.
    auto addDerived = [&](const char *name, WMT_ATTR_DATATYPE type, uint64_t value) {
        const int bytes = type == WMT_TYPE_QWORD ? 8 : type == WMT_TYPE_WORD ? 2 : 4;
        addFrame(Frames, QString::fromLatin1(name), type, LEBytes(value, bytes));
    };
    // For example, a file without audio reports the file properties' maximum bitrate.
    const uint64_t bitrate = hasAudio && audioBitrate > 0 ? audioBitrate : maxBitrate;
    bool hasPictures = false;
    for (const auto &f : stored)
        hasPictures = hasPictures || f->Name == QLatin1String("WM/Picture");
    // Without a file properties object these five frames are missing, so Duration and BitRate
    // later read 0.
    if (haveFileProperties) {
        // Preroll is scaled by 10000 to the play duration's unit. A play duration of 50000000 with
        // preroll 1000 gives 40000000, which Duration turns into 4000 ms. A preroll at or above
        // the play duration gives 0.
        const uint64_t prerollTicks = preroll * 10000;
        addDerived("Duration", WMT_TYPE_QWORD, playDuration > prerollTicks ? playDuration - prerollTicks : 0);
        addDerived("Bitrate", WMT_TYPE_DWORD, bitrate);
        addDerived("Seekable", WMT_TYPE_BOOL, (flags & 2) ? 1 : 0);
        addDerived("Broadcast", WMT_TYPE_BOOL, (flags & 1) ? 1 : 0);
        addDerived("FileSize", WMT_TYPE_QWORD, asfFileSize);
    }
    addDerived("Is_Protected", WMT_TYPE_BOOL, isProtected);
    addDerived("HasAudio", WMT_TYPE_BOOL, hasAudio);
    addDerived("HasVideo", WMT_TYPE_BOOL, hasVideo);
    addDerived("HasAttachedImages", WMT_TYPE_BOOL, hasPictures);
    addDerived("CurrentBitrate", WMT_TYPE_DWORD, bitrate);
    addDerived("OptimalBitrate", WMT_TYPE_DWORD, bitrate);
    addDerived("WM/ContainerFormat", WMT_TYPE_DWORD, 1); // ASF
    for (auto &f : stored)
        Frames.push_back(std::move(f));

    // The derived flags are added once the header GUID check passes, so every file that gets this
    // far ends up Loaded.
    Loaded = !Frames.empty();
    return damaged ? 5 : 0;
}

// ---------------------------------------------------------------------------------------------

int TWMATag::FrameExists(const QString &name) const
{
    // Both sides are upper-cased on each call, so a lookup costs one toUpper per frame; the first
    // match wins.
    const QString upper = name.toUpper();
    for (size_t i = 0; i < Frames.size(); ++i)
        if (Frames[i]->Name.toUpper() == upper)
            return int(i);
    return -1;
}

// Strings drop every zero unit, so the terminator from Utf16z vanishes. GUIDs are padded or cut to
// 16 bytes and printed with the first three fields read little-endian, the order MakeGuid stores
// them in. Every other format, binary included, prints IntegerValue in decimal.
QString TWMATag::ReadFrameByNameAsText(const QString &name) const
{
    const int index = FrameExists(name);
    if (index < 0)
        return QString();
    const TWMATagFrame &f = *Frames[size_t(index)];
    switch (f.Format) {
    case WMT_TYPE_STRING:
        return Utf16Text(f.Stream.constData(), f.Stream.size(), true);
    case WMT_TYPE_GUID: {
        QByteArray g = f.Stream.leftJustified(16, '\0', true);
        const auto *u = reinterpret_cast<const uint8_t *>(g.constData());
        return QString::asprintf("{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                                 Bytes::LE32(u), unsigned(Bytes::LE16(u + 4)),
                                 unsigned(Bytes::LE16(u + 6)), u[8], u[9], u[10], u[11],
                                 u[12], u[13], u[14], u[15]);
    }
    default:
        return QString::number(f.IntegerValue());
    }
}

// A missing name gives 0, as does a non-integer format.
int64_t TWMATag::ReadAsInteger(const QString &name) const
{
    const int index = FrameExists(name);
    return index < 0 ? 0 : int64_t(Frames[size_t(index)]->IntegerValue());
}

// Integer division truncates: 40000000 gives 4000, and 39999999 gives 3999.
uint32_t TWMATag::Duration() const
{
    return uint32_t(uint64_t(ReadAsInteger(QStringLiteral("Duration"))) / 10000);
}

// Rounds bits per second to kbit/s: 127600 gives 128.
int TWMATag::BitRate() const
{
    return int(std::nearbyint(double(ReadAsInteger(QStringLiteral("Bitrate"))) / 1000));
}

// Counts by exact, case-sensitive name, unlike FrameExists, and does not check the frames' format.
int TWMATag::CoverArtCount() const
{
    return int(std::count_if(Frames.begin(), Frames.end(),
                             [](const auto &f) { return f->Name == QLatin1String("WM/Picture"); }));
}

// Maps the n-th WM/Picture frame, counting from 0, to its index in Frames. With pictures at
// indexes 3 and 9, coverArtIndex 1 gives 9; a negative or too large value gives -1.
int TWMATag::GetFrameIndexOfCoverArtIndex(int coverArtIndex) const
{
    int seen = 0;
    for (size_t i = 0; i < Frames.size(); ++i) {
        if (Frames[i]->Name != QLatin1String("WM/Picture"))
            continue;
        if (seen++ == coverArtIndex)
            return int(i);
    }
    return -1;
}

// All outputs are cleared first, so a false return leaves them empty and pictureType 0.
bool TWMATag::GetCoverArtFromFrame(int index, QByteArray &pictureStream, QString &mimeType, uint8_t &pictureType,
                                   QString &description) const
{
    pictureStream.clear();
    mimeType.clear();
    description.clear();
    pictureType = 0;
    if (index < 0 || size_t(index) >= Frames.size() || Frames[size_t(index)]->Format != WMT_TYPE_BINARY)
        return false;
    const QByteArray &v = Frames[size_t(index)]->Stream;
    if (v.size() < 29)
        return false;
    pictureType = uint8_t(v[8]);
    const uint32_t length = Bytes::LE32(v.constData() + 17);
    qsizetype p = 29;
    // Scans for a zero unit at even offsets from p. A missing terminator fails, and the span
    // passed on includes the terminator, where Utf16Text stops.
    auto readString = [&](QString &out) {
        const qsizetype start = p;
        while (true) {
            if (p + 2 > v.size())
                return false;
            const bool end = v[p] == 0 && v[p + 1] == 0;
            p += 2;
            if (end)
                break;
        }
        out = Utf16Text(v.constData() + start, p - start, false);
        return true;
    };
    // A declared length beyond the remaining bytes fails; bytes after the declared length are
    // ignored.
    if (!readString(mimeType) || !readString(description) || length > uint64_t(v.size() - p))
        return false;
    pictureStream = v.mid(p, qsizetype(length));
    return true;
}

// ---------------------------------------------------------------------------------------------

TWMATagFrame *TWMATag::AddFrame(const QString &name, WMT_ATTR_DATATYPE format)
{
    // The returned pointer is owned by Frames and stays valid across later pushes, until that
    // frame is deleted or the list is cleared.
    auto frame = std::make_unique<TWMATagFrame>();
    frame->Name = name;
    frame->Format = format;
    frame->Parent = this;
    Frames.push_back(std::move(frame));
    return Frames.back().get();
}

void TWMATag::SetTextFrameText(const QString &name, const QString &text)
{
    // Overwrites the first case-insensitive match and forces it to string type, whatever type it
    // held; otherwise a new frame is appended.
    int index = FrameExists(name);
    TWMATagFrame *frame = index >= 0 ? Frames[size_t(index)].get() : AddFrame(name);
    frame->Format = WMT_TYPE_STRING;
    frame->Stream = Utf16z(text);
}

// The frame's name is kept, so CoverArtCount counts the frame only if its name is already
// WM/Picture.
bool TWMATag::SetCoverArtFrame(int index, const QByteArray &picture, const QString &mimeType, uint8_t pictureType,
                               const QString &description)
{
    if (index < 0 || size_t(index) >= Frames.size())
        return false;
    Frames[size_t(index)]->Format = WMT_TYPE_BINARY;
    Frames[size_t(index)]->Stream = BuildWMPictureRecord(picture, mimeType, pictureType, description);
    return true;
}

// Later frames move down one index, so indexes from GetFrameIndexOfCoverArtIndex must be looked up
// again.
bool TWMATag::DeleteFrame(int index)
{
    if (index < 0 || size_t(index) >= Frames.size())
        return false;
    Frames.erase(Frames.begin() + index);
    return true;
}

void TWMATag::DeleteAllFrames()
{
    Frames.clear();
}

void TWMATag::DeleteAllCoverArts()
{
    // Matching is exact, so frames whose name differs only in case stay.
    std::erase_if(Frames, [](const auto &f) { return f->Name == QLatin1String("WM/Picture"); });
}
