/*
 * Checks the ASF/WMA tag reader (TWMATag) on real files and on headers built in memory. It covers
 * attributes, pictures, derived duration and bit rate, and damaged input. Synthetic files are put
 * together from the helper builders: AsfGuid, AsfObject and AsfHeader, with LE16, LE32, LE64 and
 * Utf16z for the fields. They are loaded through LoadBytes, and the results are read back through
 * ReadFrameByNameAsText, ReadAsInteger, the Frames list and the cover-art accessors. As in the Ogg
 * tests, GetFrameIndexOfCoverArtIndex maps a picture's cover-art index to the frame index that
 * GetCoverArtFromFrame takes.
 */
#include "Tags2Support.h"

#include "Tagwell.Tag.WMA.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tags2;

namespace {

// Sends in-memory bytes through LoadFromStream, the same path real files take, and returns its
// result code.
int LoadBytes(TWMATag &tag, const QByteArray &bytes)
{
    TMemoryStream stream(bytes);
    return tag.LoadFromStream(stream);
}

// Object identifiers the synthetic headers are built from, made with AsfGuid from their usual four
// parts.
const QByteArray ContentDescription = AsfGuid(0x75B22633, 0x668E, 0x11CF, 0xA6D900AA0062CE6Cull);
const QByteArray ExtendedContent = AsfGuid(0xD2D0A440, 0xE307, 0x11D2, 0x97F000A0C95EA850ull);
const QByteArray FileProperties = AsfGuid(0x8CABDCA1, 0xA947, 0x11CF, 0x8EE400C00C205365ull);
const QByteArray HeaderExtension = AsfGuid(0x5FBF03B5, 0xA92E, 0x11CF, 0x8EE300C00C205365ull);
const QByteArray MetadataLibrary = AsfGuid(0x44231C94, 0x9498, 0x49D1, 0xA1411D134E457054ull);

// The content description object stores five 16-bit lengths first, then the strings themselves.
// Only title and author are given data here, and the other three lengths are 0.
QByteArray ContentDescriptionObject(const QByteArray &title, const QByteArray &author)
{
    return AsfObject(ContentDescription, LE16(title.size()) + LE16(author.size()) + LE16(0) + LE16(0) + LE16(0) +
                                             title + author);
}

// One extended content entry: the length of the name, the UTF-16 name with its terminator, the
// value type, the value length, then the value bytes.
QByteArray ExtendedEntry(const QString &name, uint16_t type, const QByteArray &value)
{
    const QByteArray n = Utf16z(name);
    return LE16(n.size()) + n + LE16(type) + LE16(value.size()) + value;
}

// A file properties body with only play duration, preroll, the flags word and the last 32-bit
// field set. The test below expects this last field, 128000, to come out as BitRate() 128.
QByteArray FilePropertiesObject(uint64_t playDuration, uint64_t prerollMs)
{
    QByteArray body(16, '\0');
    body.append(LE64(12345));          // file size
    body.append(QByteArray(16, '\0')); // creation date, packet count
    body.append(LE64(playDuration));
    body.append(LE64(0)); // send duration
    body.append(LE64(prerollMs));
    body.append(LE32(2)); // seekable
    body.append(LE32(0) + LE32(0) + LE32(128000));
    return AsfObject(FileProperties, body);
}

} // namespace

TEST(WMATag, ReadsAttributesAndPicturesOfAFileTaggedByMutagen)
{
    TWMATag tag;
    ASSERT_EQ(tag.LoadFromFile(Fixture("mutagen.wma")), 0);
    EXPECT_TRUE(tag.Loaded);
    // The name lookup ignores case, so "TITLE" finds the stored "Title".
    EXPECT_EQ(tag.ReadFrameByNameAsText("TITLE"), "Mutagen Title"); // full Unicode upper-casing
    EXPECT_EQ(tag.ReadFrameByNameAsText("Author"), "Mutagen Artist");
    EXPECT_EQ(tag.ReadFrameByNameAsText("WM/AlbumTitle"), "Mutagen Album");
    EXPECT_EQ(tag.ReadFrameByNameAsText("WM/TrackNumber"), "7"); // a DWORD, as decimal text
    EXPECT_EQ(tag.ReadAsInteger("WM/TrackNumber"), 7);
    // FrameExists returns an index into Frames, so the attribute's stored type can be checked as a
    // DWORD.
    EXPECT_EQ(tag.Frames[size_t(tag.FrameExists("WM/TrackNumber"))]->Format, WMT_TYPE_DWORD);
    EXPECT_NEAR(tag.Duration(), 417, 30);
    EXPECT_EQ(tag.BitRate(), 64);
    EXPECT_EQ(tag.ReadAsInteger("HasAudio"), 1);
    EXPECT_EQ(tag.FCodecInfo, "Windows Media Audio V8");

    ASSERT_EQ(tag.CoverArtCount(), 2);
    // The second picture must come after the first in frame order.
    const int second = tag.GetFrameIndexOfCoverArtIndex(1);
    EXPECT_GT(second, tag.GetFrameIndexOfCoverArtIndex(0));
    EXPECT_EQ(tag.Frames[size_t(second)]->Name, "WM/Picture");
    // mutagen keeps one picture in the extended content description and the other in the
    // metadata library; attributes come in header order (as TagLib reports them).
    QByteArray picture;
    QString mime, description;
    uint8_t type = 0;
    ASSERT_TRUE(tag.GetCoverArtFromFrame(tag.GetFrameIndexOfCoverArtIndex(0), picture, mime, type, description));
    EXPECT_EQ(type, 3);
    EXPECT_EQ(mime, "image/jpeg");
    EXPECT_EQ(description, "Front");
    EXPECT_EQ(picture, FixtureBytes("front.jpg"));
    ASSERT_TRUE(tag.GetCoverArtFromFrame(second, picture, mime, type, description));
    EXPECT_EQ(type, 4);
    EXPECT_EQ(mime, "image/png");
    EXPECT_EQ(description, "Back");
    EXPECT_EQ(picture, FixtureBytes("back.png"));
    // Not a picture attribute.
    EXPECT_FALSE(tag.GetCoverArtFromFrame(tag.FrameExists("Title"), picture, mime, type, description));
}

TEST(WMATag, FileMadeByFfmpegWithAPictureStream)
{
    TWMATag tag;
    ASSERT_EQ(tag.LoadFromFile(Fixture("ffmpeg-picture.wma")), 0);
    EXPECT_EQ(tag.ReadFrameByNameAsText("Title"), "Wma Title");
    EXPECT_EQ(tag.ReadFrameByNameAsText("Author"), "Wma Artist");
    EXPECT_EQ(tag.ReadFrameByNameAsText("WM/AlbumTitle"), "Wma Album");
    EXPECT_EQ(tag.ReadFrameByNameAsText("WM/TrackNumber"), "5");
    // ffmpeg stores the attached picture as a video stream, not as a "WM/Picture" attribute.
    EXPECT_EQ(tag.CoverArtCount(), 0);
    // Stream flags such as HasVideo are offered as integer attributes beside the tag fields.
    EXPECT_EQ(tag.ReadAsInteger("HasVideo"), 1);
    EXPECT_EQ(tag.BitRate(), 64);
}

TEST(WMATag, AttributeFormsAndDerivedValues)
{
    const QByteArray titleWithZero = Utf16z("Song");
    // The play duration is in 100 ns units: 1800000000 + 30000000 = 1830000000, which is 183000
    // ms. Taking off the 3000 ms preroll leaves the 180000 ms that Duration() must report.
    const QByteArray header = AsfHeader({
        FilePropertiesObject(1800000000ull + 3000 * 10000ull, 3000),
        ContentDescriptionObject(titleWithZero, QByteArray("A\0r\0\0\0t\0", 8)),
        AsfObject(ExtendedContent, LE16(3) + ExtendedEntry("WM/TrackNumber", 3, LE32(7)) +
                                       ExtendedEntry("WM/Flag", 2, LE32(1)) +
                                       ExtendedEntry("WM/Word", 5, LE16(513))),
        AsfObject(HeaderExtension,
                  QByteArray(18, '\0') + [] {
                      // A header extension whose data is one metadata library object with two
                      // records. One record has 0 in its second field and holds a GUID value. The
                      // other, streamOne, has 1 there and holds text.
                      const QByteArray name = Utf16z("WM/MediaClassPrimaryID");
                      QByteArray guid = AsfGuid(0xD1607DBC, 0xE323, 0x4BE2, 0x86A18A42DF19BE6Cull);
                      QByteArray record = LE16(0) + LE16(0) + LE16(name.size()) + LE16(6) + LE32(16) + name + guid;
                      QByteArray streamOne = LE16(0) + LE16(1) + LE16(name.size()) + LE16(0) + LE32(4) + name + QByteArray("x\0y\0", 4);
                      QByteArray object = AsfObject(MetadataLibrary, LE16(2) + record + streamOne);
                      // The header extension data is preceded by its own 32-bit size.
                      return LE32(object.size()) + object;
                  }()),
    });
    TWMATag tag;
    ASSERT_EQ(LoadBytes(tag, header), 0);
    EXPECT_EQ(tag.ReadFrameByNameAsText("title"), "Song");
    EXPECT_EQ(tag.ReadFrameByNameAsText("Author"), "Art"); // every zero unit is dropped
    EXPECT_EQ(tag.Duration(), 180000u);                   // play duration minus preroll
    EXPECT_EQ(tag.BitRate(), 128);
    EXPECT_EQ(tag.ReadAsInteger("Seekable"), 1);
    EXPECT_EQ(tag.ReadFrameByNameAsText("WM/TrackNumber"), "7");
    EXPECT_EQ(tag.ReadFrameByNameAsText("WM/Flag"), "1");
    EXPECT_EQ(tag.ReadAsInteger("WM/Word"), 513);
    // The GUID value is shown as text in the usual braced, upper-case form.
    EXPECT_EQ(tag.ReadFrameByNameAsText("WM/MediaClassPrimaryID"), "{D1607DBC-E323-4BE2-86A1-8A42DF19BE6C}");
    EXPECT_EQ(tag.ReadAsInteger("Missing"), 0);
    int count = 0;
    for (const auto &f : tag.Frames)
        count += f->Name == "WM/MediaClassPrimaryID";
    EXPECT_EQ(count, 1); // the stream 1 record is not a file attribute
}

TEST(WMATag, RatingNormalisedTo255OnRequest)
{
    const QByteArray header = AsfHeader({AsfObject(ExtendedContent, LE16(1) + ExtendedEntry("WM/SharedUserRating", 3, LE32(50)))});
    TWMATag plain, normalised;
    normalised.NormalizeRatingTo255 = true;
    ASSERT_EQ(LoadBytes(plain, header), 0);
    ASSERT_EQ(LoadBytes(normalised, header), 0);
    EXPECT_EQ(plain.ReadAsInteger("WM/SharedUserRating"), 50);
    EXPECT_EQ(normalised.ReadAsInteger("WM/SharedUserRating"), 128); // trunc(50 / 99 * 255)
}

TEST(WMATag, DamagedAndForeignInput)
{
    const QByteArray title = ContentDescriptionObject(Utf16z("Kept"), {});
    QByteArray sizePastEnd = AsfObject(ExtendedContent, LE16(1) + ExtendedEntry("WM/Year", 0, Utf16z("2000")));
    // Overwrites the 8 bytes after the 16-byte GUID, which is the object size, with a value far
    // past the header.
    sizePastEnd.replace(16, 8, LE64(0xFFFFFFFFFFFFull));
    QByteArray entryPastEnd = AsfObject(ExtendedContent, LE16(5) + ExtendedEntry("WM/Year", 0, Utf16z("2000")));
    QByteArray tinyObject = AsfObject(ExtendedContent, {});
    // Sets the object size to 3, smaller than the object's own GUID-and-size header.
    tinyObject.replace(16, 8, LE64(3));
    struct Case
    {
        const char *name;
        QByteArray file;
        int code;
        bool titleKept;
    };
    // Damage after the content description still gives a nonzero code (5) but keeps the title read
    // before it. A header that cannot be read at all gives 4 and no title.
    const std::vector<Case> cases = {
        {"object size past the end of the header", AsfHeader({title, sizePastEnd}), 5, true},
        {"entry count larger than the entries", AsfHeader({title, entryPastEnd}), 5, true},
        {"object size smaller than its own header", AsfHeader({title, tinyObject}), 5, true},
        {"header size past the end of the file", AsfHeader({title}, 1LL << 40), 5, true},
        {"header size below 30", AsfHeader({title}, 10), 4, false},
        {"not ASF", QByteArray(100, 'x'), 4, false},
        {"empty", QByteArray(), 4, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TWMATag tag;
        EXPECT_EQ(LoadBytes(tag, c.file), c.code);
        EXPECT_EQ(tag.ReadFrameByNameAsText("Title"), c.titleKept ? "Kept" : "");
    }

    // Header extensions nested fifty thousand deep: only the outer one is walked.
    QByteArray nested;
    const int depth = 50000;
    // Each object is 46 bytes: GUID 16, size 8, reserved 18 and data size 4. Its size covers
    // everything nested inside it, so object k declares 46 × (50000 − k) bytes and its data size
    // declares 46 less. Walking only the outer level keeps a nesting this deep from recursing.
    for (int k = 0; k < depth; ++k)
        nested.append(HeaderExtension + LE64(uint64_t(46) * (depth - k)) + QByteArray(18, '\0') +
                      LE32(uint32_t(46 * (depth - k - 1))));
    TWMATag deep;
    EXPECT_EQ(LoadBytes(deep, AsfHeader({title, nested})), 0);
    EXPECT_EQ(deep.ReadFrameByNameAsText("Title"), "Kept");

    // A picture record that is cut short.
    TWMATag tag;
    QByteArray record = BuildWMPictureRecord("abcdef", "image/png", 3, "d");
    // The record is cut by 2 bytes, so reading the picture must fail instead of reading past the
    // end.
    tag.AddFrame("WM/Picture", WMT_TYPE_BINARY)->Stream = record.left(record.size() - 2);
    QByteArray picture;
    QString mime, description;
    uint8_t type;
    EXPECT_FALSE(tag.GetCoverArtFromFrame(0, picture, mime, type, description));
    // With the full record in place, the same frame decodes to the stored bytes.
    tag.Frames[0]->Stream = record;
    EXPECT_TRUE(tag.GetCoverArtFromFrame(0, picture, mime, type, description));
    EXPECT_EQ(picture, "abcdef");

    // A file that cannot be opened gives code 1 and leaves FFileSize at -1.
    EXPECT_EQ(tag.LoadFromFile(Fixture("missing.wma")), 1);
    EXPECT_EQ(tag.FFileSize, -1);
}
