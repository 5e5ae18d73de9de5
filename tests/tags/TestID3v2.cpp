/*
 * Exercises the ID3v2 reader and writer end to end: text decoding per version and encoding, header
 * versions and flags, 2.2 conversion, unsynchronisation, compressed and chapter frames, the search
 * for a tag inside WAVE, AIFF, DSF and DFF containers, audio length and bit rate, and saves. Tags
 * are built in memory with the TagBytes helpers and loaded through LoadBytes, or read from
 * fixtures. Write tests copy a fixture into a QTemporaryDir, change frames, save, and then reload
 * with a fresh TID3v2Tag to compare. Container layouts are checked with the local LE/BE readers
 * and SoundData, which walk the bytes without the writer's code.
 */
#include "Tagwell.Bytes.h"
#include "Tagwell.Tag.ID3v2.h"
#include "Tagwell.Tag.WAV.h"

#include "TagBytes.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tagbytes;

namespace {

// Resolves a name under the tags fixture folder through vtrtest::FixturePath.
QString Fixture(const char *name)
{
    return vtrtest::FixturePath(QStringLiteral("tags/") + QLatin1String(name));
}

// Loads a tag held in memory (followed by nothing).
int LoadBytes(TID3v2Tag &tag, const QByteArray &bytes, bool buffered = false)
{
    // The stream holds only the given bytes, so nothing follows the tag; buffered selects the load
    // path that BufferedAndUnbufferedLoadsAgree compares against the other one.
    TMemoryStream stream(bytes);
    return tag.LoadFromStream(stream, buffered);
}

// Writes each UTF-16 code unit as two bytes, low byte first, with no BOM and no terminator. For
// example, "Le" gives 4C 00 65 00.
QByteArray U16LE(const QString &s)
{
    QByteArray b;
    for (QChar c : s) {
        b += char(c.unicode() & 0xFF);
        b += char(c.unicode() >> 8);
    }
    return b;
}

// Same as U16LE but high byte first: "Le" gives 00 4C 00 65.
QByteArray U16BE(const QString &s)
{
    QByteArray b;
    for (QChar c : s) {
        b += char(c.unicode() >> 8);
        b += char(c.unicode() & 0xFF);
    }
    return b;
}

// version picks Frame24 for 4 and Frame23 otherwise, and data is the raw frame body, beginning
// with its encoding byte except in "no encoding byte".
struct TextCase
{
    const char *name;
    int version;
    QByteArray data;
    QString expected;
};

} // namespace

// Text decoding of one frame's data, version by version.
TEST(ID3v2Text, DecodesEncodingsListsAndTrimming)
{
    // One and two zero bytes: the terminators after a single-byte value and after a UTF-16 value.
    const QByteArray z1("\0", 1), z2("\0\0", 2);
    // These cases fix the decoding rules: UTF-16 without a BOM is read as little-endian, values
    // split by terminators are joined with CR LF, a trailing terminator adds no empty value, text
    // frames are trimmed of outer spaces, a body whose first byte is no encoding byte is read
    // whole, and a lone last UTF-16 byte is dropped.
    const TextCase cases[] = {
        {"utf16 bom le", 3, "\x01\xFF\xFE" + U16LE("Tit") + z2, "Tit"},
        {"utf16 bom be", 3, "\x01\xFE\xFF" + U16BE("Tit") + z2, "Tit"},
        {"utf16 no bom is le", 3, "\x01" + U16LE("Le"), "Le"},
        {"utf16be enc 2", 4, "\x02" + U16BE(QStringLiteral("\u00e9t\u00e9")), QStringLiteral("\u00e9t\u00e9")},
        {"utf8 list", 4, "\x03" "A" + z1 + "B", "A\r\nB"},
        {"utf8 trailing zero", 4, "\x03" "A" + z1, "A"},
        {"utf8 multibyte", 4, "\x03" + QStringLiteral("\u65e5\u672c").toUtf8(), QStringLiteral("\u65e5\u672c")},
        {"latin1", 3, QByteArray("\x00" "Caf\xE9", 5), QStringLiteral("Caf\u00e9")},
        {"no encoding byte", 3, "ABC", "ABC"},
        {"trimmed", 3, QByteArray("\x00  Word  ", 9), "Word"},
        {"utf16 list", 4, "\x01\xFF\xFE" + U16LE("One") + z2 + "\xFF\xFE" + U16LE("Two") + z2, "One\r\nTwo"},
        {"empty after encoding", 3, QByteArray("\x01", 1), ""},
        {"odd utf16 byte dropped", 3, "\x01\xFF\xFE" + U16LE("Ab") + "x", "Ab"},
    };
    for (const auto &c : cases) {
        TID3v2Tag tag;
        // The frame builder has to match the major version passed to Tag, or the frame header
        // would be laid out for the wrong version.
        const QByteArray body = c.version == 4 ? Frame24("TPE1", c.data) : Frame23("TPE1", c.data);
        ASSERT_EQ(LoadBytes(tag, Tag(c.version, body)), 0) << c.name;
        EXPECT_EQ(tag.GetUnicodeText("TPE1"), c.expected) << c.name;
    }
}

TEST(ID3v2Text, CommentAndLyricsKeepLanguageDescriptionAndSpaces)
{
    // COMM body: encoding 1, language "eng", then a BOM-prefixed description "desc" and the
    // content " spaced ", each ending in two zero bytes. Unlike the "trimmed" text case, the
    // content keeps its outer spaces.
    const QByteArray comm = "\x01" "eng" "\xFF\xFE" + U16LE("desc") + QByteArray(2, '\0') + "\xFF\xFE" +
                            U16LE(" spaced ") + QByteArray(2, '\0');
    // USLT body of 10 bytes: encoding 0, language "deu", a single zero for the empty description,
    // then "la", a zero and "la" again.
    const QByteArray uslt = QByteArray("\x00" "deu" "\x00" "la\x00la", 10);
    TID3v2Tag tag;
    ASSERT_EQ(LoadBytes(tag, Tag(3, Frame23("COMM", comm) + Frame23("USLT", uslt))), 0);
    TLanguageID lang;
    QString desc;
    EXPECT_EQ(tag.GetUnicodeComment("COMM", lang, desc), " spaced ");
    EXPECT_EQ(QByteArray(lang.data(), 3), "eng");
    EXPECT_EQ(desc, "desc");
    // The content is one value: a later zero ends it.
    EXPECT_EQ(tag.GetUnicodeLyrics("USLT", lang, desc), "la");
    EXPECT_EQ(QByteArray(lang.data(), 3), "deu");
    EXPECT_EQ(desc, "");
    // An absent frame gives an empty result and does not throw.
    EXPECT_EQ(tag.GetUnicodeComment("XXXX", lang, desc), "");
}

TEST(ID3v2Header, VersionsAndHeaderFlags)
{
    // Case fields: fixture, expected load status, MajorVersion after the load, and the title.
    // Version 5 gives status 8 yet MajorVersion still reads 5; files without an ID3v2 tag give 1
    // and leave MajorVersion at 3.
    struct Case
    {
        const char *file;
        int code;
        int major;
        QString title;
    } cases[] = {
        {"id3v23-full.mp3", 0, 3, QStringLiteral("Tit\u00e9 One")},
        {"id3v24-utf8.mp3", 0, 4, QStringLiteral("\u65e5\u672c\u8a9e")},
        {"id3v22-pic.mp3", 0, 2, "Old Title"},
        {"extheader-flag-but-frame.mp3", 0, 3, "Ext"},
        {"extheader-v23.mp3", 0, 3, "Ext3"},
        {"extheader-v24.mp3", 0, 4, "Ext4"},
        {"id3v25-unsupported.mp3", 8, 5, ""},
        {"id3v1-only.mp3", 1, 3, ""},
        {"sine-cbr.mp3", 1, 3, ""},
    };
    for (const auto &c : cases) {
        TID3v2Tag tag;
        EXPECT_EQ(tag.LoadFromFile(Fixture(c.file), true), c.code) << c.file;
        EXPECT_EQ(tag.MajorVersion, c.major) << c.file;
        EXPECT_EQ(tag.GetUnicodeText("TIT2"), c.title) << c.file;
    }
}

TEST(ID3v2Header, MissingFileGivesFour)
{
    TID3v2Tag tag;
    // A missing path and a path that names a folder both give 4.
    EXPECT_EQ(tag.LoadFromFile(QStringLiteral("/nonexistent/x.mp3")), 4);
    QTemporaryDir dir;
    EXPECT_EQ(tag.LoadFromFile(dir.path()), 4); // a folder
}

TEST(ID3v2Frames, Version22RenamedAndPictureConverted)
{
    // The 2.2 tag's three-letter frames are looked up under their four-letter names. Its picture
    // comes back with MIME "image/jpeg", description "cover", type 3 and the exact bytes of
    // front.jpg.
    TID3v2Tag tag;
    ASSERT_EQ(tag.LoadFromFile(Fixture("id3v22-pic.mp3")), 0);
    EXPECT_EQ(tag.GetUnicodeText("TPE1"), "Old Artist");
    ASSERT_EQ(tag.CoverArtCount(), 1);
    TMemoryStream picture;
    QString mime, desc;
    uint8_t type = 0;
    ASSERT_TRUE(tag.GetUnicodeCoverPictureStream(tag.GetFrameIndexOfCoverArtIndex(0), picture, mime, desc, type));
    EXPECT_EQ(mime, "image/jpeg");
    EXPECT_EQ(desc, "cover");
    EXPECT_EQ(type, 3);
    EXPECT_EQ(picture.Data(), vtrtest::ReadFile(Fixture("front.jpg")));
}

TEST(ID3v2Frames, PicturesCountedInTagOrder)
{
    TID3v2Tag tag;
    ASSERT_EQ(tag.LoadFromFile(Fixture("two-pictures.mp3")), 0);
    EXPECT_EQ(tag.CoverArtCount(), 2);
    // The cover number maps to a frame index. The second picture's index lies above the first
    // one's, and cover number 2, past the two pictures present, gives -1.
    const int second = tag.GetFrameIndexOfCoverArtIndex(1);
    ASSERT_GE(second, 0);
    EXPECT_EQ(tag.Frame(second)->IDString(), "APIC");
    EXPECT_GT(second, tag.GetFrameIndexOfCoverArtIndex(0));
    EXPECT_EQ(tag.GetFrameIndexOfCoverArtIndex(2), -1);
    TMemoryStream picture;
    QString mime, desc;
    uint8_t type = 0;
    ASSERT_TRUE(tag.GetUnicodeCoverPictureStream(tag.GetFrameIndexOfCoverArtIndex(0), picture, mime, desc, type));
    // The first picture in the tag is the PNG "back" with type 4, so cover numbers follow the
    // order in the tag, not the picture type.
    EXPECT_EQ(mime, "image/png");
    EXPECT_EQ(type, 4);
    EXPECT_EQ(desc, "back");
    ASSERT_TRUE(tag.GetUnicodeCoverPictureStream(second, picture, mime, desc, type));
    EXPECT_EQ(mime, "image/jpeg");
    EXPECT_EQ(desc, "front");
    EXPECT_EQ(picture.Data(), vtrtest::ReadFile(Fixture("front.jpg")));
}

// The whole 2.3 tag body is unsynchronised, frame headers included: a picture of FF bytes keeps
// every byte and the frames after it are still found.
TEST(ID3v2Unsync, WholeTagUnsynchronisationUndoneBeforeWalkingFrames)
{
    TID3v2Tag tag;
    ASSERT_EQ(tag.LoadFromFile(Fixture("id3v23-unsync-ff-picture.mp3")), 0);
    EXPECT_EQ(tag.GetUnicodeText("TIT2"), "After Picture");
    EXPECT_EQ(tag.GetUnicodeText("TPE1"), "Unsync Artist");
    TMemoryStream picture;
    QString mime, desc;
    uint8_t type = 0;
    ASSERT_TRUE(tag.GetUnicodeCoverPictureStream(tag.GetFrameIndexOfCoverArtIndex(0), picture, mime, desc, type));
    // 300 FF bytes and then E0 FF come back with every stuffed zero removed, so the picture is
    // exactly 302 bytes.
    EXPECT_EQ(picture.Data(), QByteArray(300, char(0xFF)) + "\xE0\xFF");
    EXPECT_TRUE(tag.FWasUnsynchronised);
    // The audio after the tag is found at the right place.
    EXPECT_EQ(tag.SourceFileType(), sftMPEG);
}

TEST(ID3v2Unsync, Version24FrameUnsynchronisationAndDataLength)
{
    TID3v2Tag tag;
    ASSERT_EQ(tag.LoadFromFile(Fixture("id3v24-frame-unsync.mp3")), 0);
    const int index = tag.GetFrameIndexOfCoverArtIndex(0);
    ASSERT_GE(index, 0);
    TMemoryStream picture;
    QString mime, desc;
    uint8_t type = 0;
    ASSERT_TRUE(tag.GetUnicodeCoverPictureStream(index, picture, mime, desc, type));
    // The 2.4 frame's own unsynchronisation is undone, the data is these 5 bytes, and the frame's
    // Unsynchronised flag reads false afterwards.
    EXPECT_EQ(picture.Data(), QByteArray("\xFF\xE0\xFF\x00\xFF", 5));
    EXPECT_EQ(tag.GetUnicodeText("TIT2"), "Four");
    EXPECT_FALSE(tag.Frame(index)->Unsynchronised);
}

TEST(ID3v2Frames, CompressedFrameDecodesStoredBytes)
{
    TID3v2Tag tag;
    ASSERT_EQ(tag.LoadFromFile(Fixture("compressed-frame.mp3")), 0);
    const TID3v2Frame *frame = tag.Frame(tag.FrameExists("TIT2"));
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->Compressed);
    EXPECT_EQ(frame->DataLengthIndicatorValue, 14u);
    // The data is the deflated bytes as stored (behind the 10-byte tag header, the 10-byte frame
    // header and the 4-byte inflated size) ...
    const QByteArray file = vtrtest::ReadFile(Fixture("compressed-frame.mp3"));
    // Skips 24 bytes: the 10-byte tag header, the 10-byte frame header and the 4-byte inflated
    // size. The length is the frame size at offset 14, which is bytes 4 to 7 of the frame header,
    // less those 4 bytes.
    const QByteArray stored = file.mid(24, qsizetype(Bytes::BE32(file.constData() + 14)) - 4);
    EXPECT_EQ(frame->Stream.Data(), stored);
    // qUncompress needs a 4-byte big-endian length in front of the zlib stream, so BE32(13) is put
    // before the stored bytes; the 13 bytes it gives back are encoding 0 and "Packed Title".
    EXPECT_EQ(qUncompress(BE32(13) + stored), QByteArray("\0Packed Title", 13));
    // ... and the text is those bytes read as ISO-8859-1 (0x78, zlib's first byte, is no
    // encoding byte): the first two zero-terminated values joined by CR LF.
    EXPECT_EQ(stored.toHex(), "789c6308484cce4e4d5108c92cc94905001c1e046b");
    EXPECT_EQ(tag.GetUnicodeText("TIT2"), QString::fromLatin1("\x78\x9C\x63\x08" "HL\xCENMQ\x08\xC9,\xC9I\x05\r\n"
                                                              "\x1C\x1E\x04k"));
    EXPECT_EQ(tag.GetUnicodeText("TPE1"), "Plain");
}

TEST(ID3v2Frames, OnlyTyerIsTheYearAndTconAsStored)
{
    TID3v2Tag v24;
    ASSERT_EQ(v24.LoadFromFile(Fixture("id3v24-utf8.mp3")), 0);
    // A 2.4 date stays in TDRC and is not copied into TYER. The 2.4 TPE1 holds two values joined
    // by CR LF, and the 2.3 TCON comes back as stored, without any lookup.
    EXPECT_EQ(v24.GetUnicodeText("TYER"), "");
    EXPECT_EQ(v24.GetUnicodeText("TDRC"), "2010");
    EXPECT_EQ(v24.GetUnicodeText("TPE1"), "A\r\nB");
    TID3v2Tag v23;
    ASSERT_EQ(v23.LoadFromFile(Fixture("id3v23-full.mp3")), 0);
    EXPECT_EQ(v23.GetUnicodeText("TCON"), "(13)");
    EXPECT_EQ(v23.GetUnicodeText("TYER"), "2004");
    EXPECT_EQ(v23.GetUnicodeText("TRCK"), "7/12");
}

TEST(ID3v2Frames, ChaptersParsedWithSubFrames)
{
    // CHAP body: the zero-terminated element ID "ch1", start 0, end 5000, two 32-bit fields of
    // 0xFFFFFFFF, then an embedded 2.4 TIT2 frame "Intro".
    const QByteArray chap = QByteArray("ch1\0", 4) + BE32(0) + BE32(5000) + BE32(0xFFFFFFFF) + BE32(0xFFFFFFFF) +
                            Frame24("TIT2", "\x03" "Intro");
    // CTOC body: the zero-terminated ID "toc", a flags byte, the entry count 1, and the child ID
    // "ch1".
    const QByteArray ctoc = QByteArray("toc\0\x03\x01" "ch1\0", 10);
    TID3v2Tag tag;
    ASSERT_EQ(LoadBytes(tag, Tag(4, Frame24("CTOC", ctoc) + Frame24("CHAP", chap) + Frame24("TIT2", "\x03Top"))), 0);
    auto *c = dynamic_cast<TID3v2FrameCHAP *>(tag.Frame(tag.FrameExists("CHAP")));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ElementID, "ch1");
    EXPECT_EQ(c->EndTime, 5000u);
    // The embedded TIT2 lands in the chapter's SubFrames, so the top-level TIT2 "Top" stays the
    // one that look-ups find.
    ASSERT_EQ(c->SubFrames->Count(), 1);
    EXPECT_EQ(c->SubFrames->Frame(0)->IDString(), "TIT2");
    auto *t = dynamic_cast<TID3v2FrameCTOC *>(tag.Frame(tag.FrameExists("CTOC")));
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->ChildElementIDs.size(), 1u);
    EXPECT_EQ(t->ChildElementIDs[0], "ch1");
    // Look-ups search the top level only.
    EXPECT_EQ(tag.GetUnicodeText("TIT2"), "Top");
}

TEST(ID3v2Frames, BufferedAndUnbufferedLoadsAgree)
{
    // These four fixtures cover a 2.3 tag, a 2.2 conversion, whole-tag unsynchronisation and two
    // pictures. Both load paths must agree on the status, the frame count and every frame's bytes.
    for (const char *name : {"id3v23-full.mp3", "id3v22-pic.mp3", "id3v23-unsync-ff-picture.mp3", "two-pictures.mp3"}) {
        const QByteArray bytes = vtrtest::ReadFile(Fixture(name));
        TID3v2Tag a, b;
        ASSERT_EQ(LoadBytes(a, bytes, true), LoadBytes(b, bytes, false)) << name;
        ASSERT_EQ(a.Count(), b.Count()) << name;
        for (int i = 0; i < a.Count(); ++i)
            EXPECT_EQ(a.Frame(i)->Stream.Data(), b.Frame(i)->Stream.Data()) << name << " frame " << i;
    }
}

TEST(ID3v2Search, TagBehindBeginningSearchAndInContainers)
{
    // With 5 junk bytes in front, the default load gives 1. Once BeginningSearchLength is 16, the
    // tag at offset 5 lies within range and is found, and FPosition records that offset.
    const QByteArray tagBytes = Tag(3, Frame23("TIT2", QByteArray("\x00" "Found", 6)));
    TID3v2Tag tag;
    EXPECT_EQ(LoadBytes(tag, "junk!" + tagBytes), 1);
    tag.BeginningSearchLength = 16;
    EXPECT_EQ(LoadBytes(tag, "junk!" + tagBytes), 0);
    EXPECT_EQ(tag.GetUnicodeText("TIT2"), "Found");
    EXPECT_EQ(tag.FPosition, 5);

    TID3v2Tag wave;
    ASSERT_EQ(wave.LoadFromFile(Fixture("wave-id3-chunk.wav")), 0);
    // The length comes from the WAVE audio itself even though the tag sits in a chunk.
    EXPECT_NEAR(wave.PlayTime(), 0.25, 0.001);

    struct Case
    {
        const char *file;
        TSourceFileType type;
        QString title;
    } cases[] = {
        {"wave-id3-chunk.wav", sftWAVE, "In Chunk"},
        {"aiff-id3-chunk.aiff", sftAIFF, "In AIFF"},
        {"dsf-id3.dsf", sftDSF, "In DSF"},
        {"dff-id3.dff", sftDFF, "In DFF"},
        {"ffmpeg-rf64.wav", sftRF64, ""},
    };
    for (const auto &c : cases) {
        TID3v2Tag t;
        // An empty expected title marks a file with no tag, such as the RF64 fixture, which loads
        // with 1. SourceFileType still names the container either way.
        EXPECT_EQ(t.LoadFromFile(Fixture(c.file)), c.title.isEmpty() ? 1 : 0) << c.file;
        EXPECT_EQ(t.SourceFileType(), c.type) << c.file;
        EXPECT_EQ(t.GetUnicodeText("TIT2"), c.title) << c.file;
    }
    // Audio attributes of the containers: 8 kHz 16-bit mono AIFF, DSD64 mono DSF, both 0.1 s.
    TID3v2Tag aiff, dsf;
    aiff.LoadFromFile(Fixture("aiff-id3-chunk.aiff"));
    EXPECT_NEAR(aiff.PlayTime(), 0.1, 1e-9);
    // 8000 Hz × 16 bits × 1 channel = 128000 bit/s gives 128, and DSD64 mono is 64 × 44100 =
    // 2822400 bit/s, so 2822.4 becomes 2822.
    EXPECT_EQ(aiff.BitRate(), 128);
    dsf.LoadFromFile(Fixture("dsf-id3.dsf"));
    EXPECT_NEAR(dsf.PlayTime(), 0.1, 1e-9);
    EXPECT_EQ(dsf.BitRate(), 2822);
}

// --- audio properties ----------------------------------------------------------------------

TEST(ID3v2Audio, MpegHeaderXingAndPlayTime)
{
    // Case fields: fixture, MPEG version, sample rate, expected seconds, and whether a Xing header
    // and an Info header are present. The CBR files carry Info, the VBR files carry Xing, and the
    // MPEG 2.5 file is 8000 Hz mono.
    struct Case
    {
        const char *file;
        TMPEGVersion version;
        uint32_t sampleRate;
        double seconds;
        bool xing, info;
    } cases[] = {
        // LAME trims its encoder delay and padding: the exact source length comes back.
        {"sine-cbr.mp3", tmpegv1, 44100, 0.5, false, true},
        {"sine-vbr.mp3", tmpegv1, 44100, 0.5, true, false},
        {"id3v23-vbr.mp3", tmpegv1, 44100, 0.5, true, false},
        {"mpeg25-mono.mp3", tmpegv25, 8000, 0.25, false, true},
    };
    for (const auto &c : cases) {
        TID3v2Tag tag;
        tag.LoadFromFile(Fixture(c.file));
        EXPECT_EQ(tag.SourceFileType(), sftMPEG) << c.file;
        EXPECT_EQ(tag.MPEGInfo.Version, c.version) << c.file;
        EXPECT_EQ(tag.MPEGInfo.Layer, tmpegl3) << c.file;
        EXPECT_EQ(tag.MPEGInfo.SampleRate, c.sampleRate) << c.file;
        EXPECT_EQ(tag.MPEGInfo.HasXing, c.xing) << c.file;
        EXPECT_EQ(tag.MPEGInfo.HasInfo, c.info) << c.file;
        EXPECT_NEAR(tag.PlayTime(), c.seconds, 0.002) << c.file;
        // Every fixture has a nonzero encoder delay, and its short encoder string starts with
        // "LAME".
        EXPECT_GT(tag.MPEGInfo.EncoderDelay, 0) << c.file;
        EXPECT_TRUE(tag.MPEGInfo.EncoderShortVersionString.startsWith("LAME")) << c.file;
    }
}

TEST(ID3v2Audio, ConstantBitRateWithoutFrameCountMeasuresTrailers)
{
    // With no frame count, the length comes from the byte count: 4388 × 8 / 64000 = 0.5485 s.
    const QByteArray plain = vtrtest::ReadFile(Fixture("sine-noinfo.mp3"));
    TID3v2Tag base;
    ASSERT_EQ(base.LoadFromFile(Fixture("sine-noinfo.mp3")), 1);
    EXPECT_EQ(base.BitRate(), 64);
    // mutagen and ffprobe both give 0.5485 s for this file (4388 bytes at 64 kbit/s).
    ASSERT_EQ(plain.size(), 4388);
    const double expected = 0.5485;
    EXPECT_NEAR(base.PlayTime(), expected, 1e-9);

    // The APEv2 tag and the ID3v1 tag, and a Lyrics3 block, are not audio.
    for (const char *name : {"apev2-id3v1.mp3", "lyrics3-id3v1.mp3"}) {
        TID3v2Tag tag;
        tag.LoadFromFile(Fixture(name));
        // Both files must give the same 0.5485 s as the plain file, so the APEv2, ID3v1 and
        // Lyrics3 bytes are taken off before dividing.
        EXPECT_NEAR(tag.PlayTime(), expected, 1e-9) << name;
    }
    TID3v2Tag ape;
    ape.LoadFromFile(Fixture("apev2-id3v1.mp3"));
    EXPECT_GT(ape.APEv2TagSize, 0u);
}

TEST(ID3v2Audio, VbrBitRateFromFileSizeAndPlayTime)
{
    TID3v2Tag tag;
    tag.LoadFromFile(Fixture("sine-vbr.mp3"));
    ASSERT_EQ(vtrtest::ReadFile(Fixture("sine-vbr.mp3")).size(), 3201);
    // 0.5 s of audio (LAME's frame count less its delay and padding, as mutagen reads it too),
    // and 3201 bytes of audio: 3201 / (0.5 * 125) = 51.2.
    EXPECT_NEAR(tag.PlayTime(), 0.5, 1e-9);
    // 51.2 comes back as 51. In VbriHeader, 129.6 comes back as 130, so the MPEG bit rate is
    // rounded to the nearest integer.
    EXPECT_EQ(tag.BitRate(), 51);
}

// --- write side ----------------------------------------------------------------------------

TEST(ID3v2Write, RoundTripKeepsFramesAndAudio)
{
    QTemporaryDir dir;
    // Case fields: source fixture, save version and expected major version on reload. A 2.2 source
    // saved with sfid3v2NoChange comes back as 2.3, and the tagless sine-cbr gains a 2.3 tag.
    struct Case
    {
        const char *source;
        TID3v2SaveVersion version;
        int expectedMajor;
    } cases[] = {
        {"id3v23-full.mp3", sfid3v2NoChange, 3},
        {"id3v23-full.mp3", sfid3v24, 4},
        {"id3v22-pic.mp3", sfid3v2NoChange, 3},
        {"sine-cbr.mp3", sfid3v2NoChange, 3},
        {"id3v23-unsync-ff-picture.mp3", sfid3v24, 4},
    };
    for (const auto &c : cases) {
        const QString path = dir.filePath(QStringLiteral("w.mp3"));
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(Fixture(c.source), path));
        TID3v2Tag before;
        before.LoadFromFile(path);
        // The audio start is taken before the save, and the bytes from that point are compared
        // with the bytes from the reloaded MPEGInfo.Position. The audio therefore has to survive
        // byte for byte even when the tag grows and shifts it.
        const int64_t audioOffset = before.MPEGInfo.Position;
        const QByteArray audio = vtrtest::ReadFile(path).mid(audioOffset);
        before.SetUnicodeText("TIT2", QStringLiteral("New \u00e9 title"));
        TLanguageID lang{'e', 'n', 'g'};
        before.SetUnicodeComment("COMM", "comment", lang, "d");
        before.WriteVersion = c.version;
        ASSERT_EQ(before.SaveToFile(path), 0) << c.source;

        TID3v2Tag after;
        ASSERT_EQ(after.LoadFromFile(path), 0) << c.source;
        EXPECT_EQ(after.MajorVersion, c.expectedMajor) << c.source;
        EXPECT_EQ(after.GetUnicodeText("TIT2"), QStringLiteral("New \u00e9 title")) << c.source;
        QString desc;
        EXPECT_EQ(after.GetUnicodeComment("COMM", lang, desc), "comment");
        EXPECT_EQ(after.CoverArtCount(), before.CoverArtCount()) << c.source;
        for (int i = 0; i < before.CoverArtCount(); ++i) {
            TMemoryStream a, b;
            QString m1, m2, d1, d2;
            uint8_t t1, t2;
            before.GetUnicodeCoverPictureStream(before.GetFrameIndexOfCoverArtIndex(i), a, m1, d1, t1);
            after.GetUnicodeCoverPictureStream(after.GetFrameIndexOfCoverArtIndex(i), b, m2, d2, t2);
            EXPECT_EQ(a.Data(), b.Data()) << c.source;
            EXPECT_EQ(m1, m2);
        }
        // No ".tmp" file may remain after a successful save.
        EXPECT_EQ(vtrtest::ReadFile(path).mid(after.MPEGInfo.Position), audio) << c.source;
        EXPECT_FALSE(QFile::exists(path + ".tmp"));
    }
}

TEST(ID3v2Write, SmallerTagIsWrittenInPlace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.mp3");
    ASSERT_TRUE(QFile::copy(Fixture("id3v23-full.mp3"), path));
    // Gives the owner read and write permission on the copy before it is saved.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const int64_t size = QFileInfo(path).size();
    TID3v2Tag tag;
    tag.LoadFromFile(path);
    tag.DeleteAllCoverArts();
    ASSERT_EQ(tag.SaveToFile(path), 0);
    // The old tag's space is kept (padding), so the audio did not move.
    EXPECT_EQ(QFileInfo(path).size(), size);
    TID3v2Tag back;
    ASSERT_EQ(back.LoadFromFile(path), 0);
    EXPECT_EQ(back.CoverArtCount(), 0);
    EXPECT_EQ(back.GetUnicodeText("TALB"), "Alb");
}

TEST(ID3v2Write, EmptyTagsAreNotWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("e.mp3");
    ASSERT_TRUE(QFile::copy(Fixture("sine-cbr.mp3"), path));
    TID3v2Tag tag;
    // An empty tag gives 2 and a frame without data gives 3, and neither case writes the file.
    // Setting an empty string still stores encoding 1, the BOM FF FE and a two-byte terminator: 5
    // bytes.
    EXPECT_EQ(tag.SaveToFile(path), 2);
    tag.AddFrame("TIT2");
    EXPECT_EQ(tag.SaveToFile(path), 3);
    tag.SetUnicodeText("TIT2", QString());
    EXPECT_EQ(tag.Frame(0)->Stream.Data(), QByteArray("\x01\xFF\xFE\x00\x00", 5));
}

TEST(ID3v2Options, CoverArtsSkippedTlenAndNativeText)
{
    // A 5000-byte PNG picture, a TLEN of "61500" and a TPE1 stored with encoding 3 in a 2.3 tag.
    // With ParseCoverArts off, the picture is still counted but its data is left empty. With
    // UseTLENForPlaytime on, 61500 ms becomes 61.5 s.
    const QByteArray body = Frame23("APIC", QByteArray("\0image/png\0\x03\0", 13) + QByteArray(5000, 'p')) +
                            Frame23("TLEN", QByteArray("\0" "61500", 6)) +
                            Frame24("TPE1", QByteArray("\x03" "Caf\xC3\xA9", 6));
    TID3v2Tag tag;
    tag.ParseCoverArts = false;
    tag.UseTLENForPlaytime = true;
    TMemoryStream s(Tag(3, body));
    ASSERT_EQ(tag.LoadFromStream(s), 0);
    EXPECT_EQ(tag.CoverArtCount(), 1);
    EXPECT_EQ(tag.Frame(tag.GetFrameIndexOfCoverArtIndex(0))->Stream.Size(), 0);
    EXPECT_EQ(tag.GetUnicodeText("TLEN"), "61500");
    EXPECT_DOUBLE_EQ(tag.PlayTime(), 61.5);
    // A frame stored as UTF-8 (a 2.4 frame in a 2.3 tag, as some taggers do) read as native text.
    EXPECT_EQ(tag.GetUnicodeText("TPE1"), QStringLiteral("Caf\u00e9"));
    // Passing true reads the same bytes as single-byte text, so C3 A9 becomes "Ã©" instead of "é".
    EXPECT_EQ(tag.GetUnicodeText("TPE1", true), QStringLiteral("Caf\u00c3\u00a9"));
}

// Unsynchronisation is undone in 61440-byte pieces; an FF closing one piece still swallows the
// 00 that opens the next.
TEST(ID3v2Unsync, StuffingAcrossThePieceBoundary)
{
    // The 13-byte APIC head plus 61426 'b' bytes puts FF at index 61439, the last byte of the
    // first 61440-byte piece, and the stuffed 00 at 61440, the first byte of the next piece. After
    // undoing, the data is one byte shorter and 'c' follows the FF directly.
    const QByteArray apicHead("\0image/png\0\x03\0", 13);
    // One APIC frame whose data has FF at index 61439 and the stuffed 00 at 61440.
    QByteArray raw = apicHead + QByteArray(61439 - apicHead.size(), 'b');
    raw += char(0xFF);
    raw += '\0';
    raw += QByteArray(100, 'c');
    TID3v2Tag tag;
    // Frame flag 0x0002 marks this 2.4 frame as unsynchronised.
    TMemoryStream s(Tag(4, Frame24("APIC", raw, 0x0002)));
    ASSERT_EQ(tag.LoadFromStream(s), 0);
    const QByteArray &got = tag.Frame(0)->Stream.Data();
    ASSERT_EQ(got.size(), raw.size() - 1);
    EXPECT_EQ(uint8_t(got[61439]), 0xFF);
    EXPECT_EQ(got[61440], 'c');
}

// An MPEG-1 Layer III stream with a VBRI header (Fraunhofer encoders), written as raw frames.
TEST(ID3v2Audio, VbriHeader)
{
    // 0xFFFB9064: MPEG-1 Layer III, 128 kbit/s, 44100 Hz, joint stereo: 417-byte frames.
    const QByteArray header("\xFF\xFB\x90\x64", 4);
    // After the 4-byte header, 32 zero bytes put "VBRI" at offset 36, followed by version 1, delay
    // 0x240 = 576, a 2-byte quality field, a byte count of 41700 and a frame count of 100. The
    // first frame is then padded to 417 bytes, and 100 more frames of 4 + 413 bytes follow, 101 ×
    // 417 = 42117 bytes in all.
    QByteArray first = header + QByteArray(32, '\0') + "VBRI" + QByteArray("\x00\x01", 2) + QByteArray("\x02\x40", 2) +
                       QByteArray("\x00\x4B", 2) + BE32(417 * 100) + BE32(100);
    first += QByteArray(417 - first.size(), '\0');
    QByteArray audio = first;
    for (int i = 0; i < 100; ++i)
        audio += header + QByteArray(413, '\0');
    TID3v2Tag tag;
    TMemoryStream s(audio);
    EXPECT_EQ(tag.LoadFromStream(s), 1);
    EXPECT_TRUE(tag.MPEGInfo.HasVBRI);
    EXPECT_EQ(tag.MPEGInfo.FrameCount, 100u);
    EXPECT_EQ(tag.MPEGInfo.EncoderDelay, 0x240);
    EXPECT_EQ(tag.MPEGInfo.FrameSize, 417u);
    // (100 frames * 1152 - 576 samples delay) / 44100 Hz = 2.599184 s; 42117 bytes over that is
    // 129.6 kbit/s.
    ASSERT_EQ(audio.size(), 42117);
    EXPECT_NEAR(tag.PlayTime(), 2.599184, 1e-6);
    // 42117 × 8 / 2.599184 / 1000 = 129.63, which rounds to 130.
    EXPECT_EQ(tag.BitRate(), 130);
}

TEST(ID3v2Write, TagChunkInWaveAndAiff)
{
    QTemporaryDir dir;
    // For each container, the saved file must reload with the same SourceFileType and exactly the
    // same PlayTime as before the save, so the tag chunk is rewritten without disturbing the audio
    // description.
    for (const char *name : {"wave-id3-chunk.wav", "aiff-id3-chunk.aiff", "ffmpeg-info.wav"}) {
        const QString path = dir.filePath(QLatin1String(name));
        ASSERT_TRUE(QFile::copy(Fixture(name), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        TID3v2Tag tag;
        tag.LoadFromFile(path);
        const TSourceFileType type = tag.SourceFileType();
        const double seconds = tag.PlayTime();
        tag.SetUnicodeText("TIT2", QStringLiteral("Rewritten \u00e9"));
        tag.SetUnicodeText("TPE1", "Someone");
        ASSERT_EQ(tag.SaveToFile(path), 0) << name;
        TID3v2Tag back;
        ASSERT_EQ(back.LoadFromFile(path), 0) << name;
        EXPECT_EQ(back.SourceFileType(), type) << name;
        EXPECT_EQ(back.GetUnicodeText("TIT2"), QStringLiteral("Rewritten \u00e9")) << name;
        EXPECT_EQ(back.GetUnicodeText("TPE1"), "Someone") << name;
        EXPECT_DOUBLE_EQ(back.PlayTime(), seconds) << name;
    }
    // The WAVE reader still finds its INFO list in the rewritten file.
    TWAVTag wav;
    EXPECT_EQ(wav.LoadFromFile(dir.filePath("ffmpeg-info.wav")), 0);
    EXPECT_EQ(wav.ReadFrameByNameAsText("INAM"), "FF Title");
}

// Frame flags and their extra bytes survive a rewrite in either version.
TEST(ID3v2Write, FrameFlagsAndExtraBytesRoundTrip)
{
    QTemporaryDir dir;
    for (TID3v2SaveVersion version : {sfid3v23, sfid3v24}) {
        const QString path = dir.filePath("f.mp3");
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(Fixture("compressed-frame.mp3"), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        TID3v2Tag tag;
        ASSERT_EQ(tag.LoadFromFile(path), 0);
        // TPE1 gets grouping, encryption and read-only flags with their extra bytes. The TIT2
        // compressed data is captured as stored, so that after a save in 2.3 or 2.4 its bytes, its
        // Compressed flag and its length indicator of 14 must all match.
        TID3v2Frame *f = tag.Frame(tag.FrameExists("TPE1"));
        f->GroupingIdentity = true;
        f->GroupIdentifier = 0x42;
        f->Encrypted = true;
        f->EncryptionMethod = 0x81;
        f->ReadOnly = true;
        const QByteArray compressed = tag.Frame(tag.FrameExists("TIT2"))->Stream.Data();
        tag.WriteVersion = version;
        ASSERT_EQ(tag.SaveToFile(path), 0);
        TID3v2Tag back;
        ASSERT_EQ(back.LoadFromFile(path), 0);
        const TID3v2Frame *t = back.Frame(back.FrameExists("TIT2"));
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->Compressed);
        EXPECT_EQ(t->DataLengthIndicatorValue, 14u);
        EXPECT_EQ(t->Stream.Data(), compressed);
        const TID3v2Frame *p = back.Frame(back.FrameExists("TPE1"));
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->GroupingIdentity && p->Encrypted && p->ReadOnly);
        EXPECT_EQ(p->GroupIdentifier, 0x42);
        EXPECT_EQ(p->EncryptionMethod, 0x81);
        EXPECT_EQ(back.GetUnicodeText("TPE1"), "Plain");
    }
}

namespace {

// Reads width bytes at at, least significant first; the caller keeps at + width within b. For
// example, bytes 10 00 00 00 with width 4 give 16.
uint64_t LE(const QByteArray &b, qsizetype at, int width)
{
    uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = v << 8 | uint8_t(b[at + i]);
    return v;
}

// Reads width bytes at at, most significant first; for example, 00 00 00 10 with width 4 gives 16.
uint64_t BE(const QByteArray &b, qsizetype at, int width)
{
    uint64_t v = 0;
    for (int i = 0; i < width; ++i)
        v = v << 8 | uint8_t(b[at + i]);
    return v;
}

// The sound data of a container, found by walking its chunks independently of the writer.
QByteArray SoundData(const QByteArray &file, TSourceFileType type)
{
    // The DSF "fmt " chunk starts at 28 with its 8-byte size at 32, so the data chunk starts at 28
    // plus that size. The data chunk's size at data + 4 includes its 12-byte header, which is why
    // 12 is skipped and subtracted.
    if (type == sftDSF) {
        const qsizetype data = qsizetype(28 + LE(file, 32, 8)); // behind "DSD " and "fmt "
        return file.mid(data + 12, qsizetype(LE(file, data + 4, 8)) - 12);
    }
    if (type == sftDFF) {
        // Starts at 16, past "FRM8", its 8-byte size and "DSD ". Each step moves over a 12-byte
        // chunk header, the data and one pad byte when the size is odd, and it returns the first
        // "DSD " chunk's data, or empty if none fits.
        for (qsizetype pos = 16; pos + 12 <= file.size();) {
            const qsizetype size = qsizetype(BE(file, pos + 4, 8));
            if (file.mid(pos, 4) == "DSD ")
                return file.mid(pos + 12, size);
            pos += 12 + size + (size & 1);
        }
        return QByteArray();
    }
    // The WAVE family, RF64 included, takes the sample data's position and size from the WAVE
    // reader.
    TWAVTag wav;
    TMemoryStream s(file);
    wav.LoadFromStream(s);
    return file.mid(wav.SampleDataStartPosition, qsizetype(wav.SampleDataSize));
}

// The size fields of the container agree with the file's length.
void ExpectContainerSizes(const QByteArray &file, TSourceFileType type, const char *name)
{
    // DSF stores its total length at 12 and the metadata offset at 20, which must point at "ID3".
    // DFF's FRM8 size excludes its own 12-byte header. RF64 keeps the 64-bit RIFF size at 20,
    // inside ds64. Any other type is checked as a little-endian size at 4, equal to length − 8.
    const uint64_t length = uint64_t(file.size());
    switch (type) {
    case sftDSF:
        EXPECT_EQ(LE(file, 12, 8), length) << name;
        EXPECT_EQ(file.mid(qsizetype(LE(file, 20, 8)), 3), "ID3") << name;
        break;
    case sftDFF:
        EXPECT_EQ(BE(file, 4, 8), length - 12) << name;
        break;
    case sftRF64:
        // The 32-bit field says "see ds64", which follows "WAVE".
        ASSERT_EQ(file.mid(12, 4), "ds64") << name;
        EXPECT_EQ(LE(file, 4, 4), 0xFFFFFFFFu) << name;
        EXPECT_EQ(LE(file, 20, 8), length - 8) << name;
        break;
    default:
        EXPECT_EQ(LE(file, 4, 4), length - 8) << name;
        break;
    }
}

} // namespace

// 64-bit and DSD containers get the tag in their own place; the sound data stays as it was, and
// a second save replaces the tag instead of adding one.
TEST(ID3v2Write, TagInRf64DsfAndDff)
{
    QTemporaryDir dir;
    // loadCode is 1 for the fixtures that hold no tag yet; every case must still save with 0 and
    // then reload with 0.
    struct Case
    {
        const char *file;
        TSourceFileType type;
        int loadCode;
    } cases[] = {
        {"ffmpeg-rf64.wav", sftRF64, 1},
        {"dsf-id3.dsf", sftDSF, 0},
        {"dsf-notag.dsf", sftDSF, 1},
        {"dff-id3.dff", sftDFF, 0},
        {"dff-notag.dff", sftDFF, 1},
    };
    for (const auto &c : cases) {
        const QString path = dir.filePath(QLatin1String(c.file));
        ASSERT_TRUE(QFile::copy(Fixture(c.file), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        // The sound is captured before the first save, so both later saves are compared against
        // the original bytes.
        const QByteArray sound = SoundData(vtrtest::ReadFile(path), c.type);
        ASSERT_FALSE(sound.isEmpty()) << c.file;
        TID3v2Tag tag;
        ASSERT_EQ(tag.LoadFromFile(path), c.loadCode) << c.file;
        const double seconds = tag.PlayTime();
        tag.SetUnicodeText("TIT2", QStringLiteral("Rewritten \u00e9"));
        tag.SetUnicodeText("TPE1", "Someone");
        ASSERT_EQ(tag.SaveToFile(path), 0) << c.file;
        const QByteArray once = vtrtest::ReadFile(path);

        TID3v2Tag back;
        ASSERT_EQ(back.LoadFromFile(path), 0) << c.file;
        EXPECT_EQ(back.SourceFileType(), c.type) << c.file;
        EXPECT_EQ(back.GetUnicodeText("TIT2"), QStringLiteral("Rewritten \u00e9")) << c.file;
        EXPECT_EQ(back.GetUnicodeText("TPE1"), "Someone") << c.file;
        EXPECT_DOUBLE_EQ(back.PlayTime(), seconds) << c.file;
        EXPECT_EQ(SoundData(once, c.type), sound) << c.file;
        ExpectContainerSizes(once, c.type, c.file);
        EXPECT_FALSE(QFile::exists(path + ".tmp")) << c.file;

        back.SetUnicodeText("TIT2", "Again");
        ASSERT_EQ(back.SaveToFile(path), 0) << c.file;
        const QByteArray twice = vtrtest::ReadFile(path);
        // After the second save "TIT2" occurs only once in the file, so the old tag was replaced
        // and not left behind.
        EXPECT_EQ(twice.count("TIT2"), 1) << c.file;
        TID3v2Tag again;
        ASSERT_EQ(again.LoadFromFile(path), 0) << c.file;
        EXPECT_EQ(again.GetUnicodeText("TIT2"), "Again") << c.file;
        EXPECT_EQ(SoundData(twice, c.type), sound) << c.file;
        ExpectContainerSizes(twice, c.type, c.file);
    }
    // The WAVE reader still reads the rewritten RF64 file.
    TWAVTag wav;
    EXPECT_EQ(wav.LoadFromFile(dir.filePath("ffmpeg-rf64.wav")), 0);
    EXPECT_EQ(wav.ReadFrameByNameAsText("INAM"), "RF Title");
    EXPECT_NEAR(wav.PlayTime, 0.25, 1e-9);
}

namespace {

// Low 32 bits first, then high; BE64 below writes high first.
QByteArray LE64(uint64_t n)
{
    return LE32(uint32_t(n)) + LE32(uint32_t(n >> 32));
}

QByteArray BE64(uint64_t n)
{
    return BE32(uint32_t(n >> 32)) + BE32(uint32_t(n));
}

} // namespace

// Containers whose layout gives no place for the tag are left alone (7); size fields far past the
// end neither hang the writer nor make it drop bytes, and the tag written is found again.
TEST(ID3v2Write, DamagedContainers)
{
    // Two cases patch this fixture's 8-byte metadata offset at 20, keeping bytes 0 to 19 and
    // everything from 28 on.
    const QByteArray dsf = vtrtest::ReadFile(Fixture("dsf-notag.dsf"));
    // Code 7 cases leave the file byte for byte. Code 0 cases include an offset of 2^63, a DFF
    // chunk size of 2^64 − 1 and an RF64 data size of 2^64 − 1, and each must still end with a tag
    // that can be found again.
    struct Case
    {
        const char *name;
        QByteArray bytes;
        int code;
    } cases[] = {
        {"riff of another type", "RIFF" + LE32(4) + "AVI ", 7},
        {"dsf without data chunk", "DSD " + LE64(28) + LE64(28) + LE64(0), 7},
        {"dsf header size past end", "DSD " + LE64(uint64_t(1) << 62) + LE64(28) + LE64(0), 7},
        {"dsf chunk size below its header", "DSD " + LE64(28) + LE64(40) + LE64(0) + "fmt " + LE64(3), 7},
        {"dsf metadata offset past end", dsf.left(20) + LE64(uint64_t(1) << 63) + dsf.mid(28), 0},
        {"dsf metadata offset inside the audio", dsf.left(20) + LE64(100) + dsf.mid(28), 0},
        {"dff chunk size near 2^64", "FRM8" + BE64(~uint64_t(0)) + "DSD " + "DSD " + BE64(~uint64_t(0)) + "abcd", 0},
        {"rf64 size in ds64 without ds64", "RF64" + LE32(0xFFFFFFFF) + "WAVE" + Chunk("data", "abcd"), 7},
        {"rf64 data size near 2^64",
         "RF64" + LE32(0xFFFFFFFF) + "WAVE" + Chunk("ds64", LE64(0) + LE64(~uint64_t(0)) + LE64(0) + LE32(0)) + "data" +
             LE32(0xFFFFFFFF) + "abcd",
         0},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        const QString path = dir.filePath(QStringLiteral("d"));
        QFile::remove(path);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        TID3v2Tag tag;
        // The tag is never loaded from the file; it holds only TIT2 "X", so the save must place a
        // new tag into whatever the file is.
        tag.SetUnicodeText("TIT2", "X");
        EXPECT_EQ(tag.SaveToFile(path), c.code) << c.name;
        const QByteArray after = vtrtest::ReadFile(path);
        // After a refused save the bytes are unchanged. After a successful one the last 4 original
        // bytes must still be present, the file must be longer, and a reader must find "X".
        if (c.code != 0) {
            EXPECT_EQ(after, c.bytes) << c.name;
        } else {
            // The content is still there (size fields may have been set to what the file holds),
            // the tag behind it, and a reader finds it.
            EXPECT_TRUE(after.contains(c.bytes.right(4))) << c.name;
            EXPECT_GT(after.size(), c.bytes.size()) << c.name;
            TID3v2Tag back;
            EXPECT_EQ(back.LoadFromFile(path), 0) << c.name;
            EXPECT_EQ(back.GetUnicodeText("TIT2"), "X") << c.name;
        }
        EXPECT_FALSE(QFile::exists(path + ".tmp")) << c.name;
    }
}

namespace {

// The size field gives the unpadded length, and a zero pad byte follows odd data, as SoundData's
// walk expects.
QByteArray DffChunk(const QByteArray &id, const QByteArray &data)
{
    QByteArray c = id + BE64(uint64_t(data.size())) + data;
    if (data.size() & 1)
        c.append('\0');
    return c;
}

// The FRM8 size covers "DSD " and every chunk after it, but not its own 12-byte header.
QByteArray Dff(const QByteArray &chunks)
{
    const QByteArray body = "DSD " + chunks;
    return "FRM8" + BE64(uint64_t(body.size())) + body;
}

// A PROP chunk of form "SND " holding FS with a 4-byte rate and CHNL with a 2-byte channel count
// followed by a 4-byte ID per channel.
QByteArray DffProp(uint32_t rate, uint16_t channels)
{
    return DffChunk("PROP", "SND " + DffChunk("FS  ", BE32(rate)) +
                                DffChunk("CHNL", QByteArray(1, char(channels >> 8)) + char(channels) +
                                                     QByteArray(4 * channels, 'C')));
}

} // namespace

// DFF play time and bit rate: sample rate and channels from "PROP", one bit per sample and channel
// in the "DSD " sound data, or frame count and frame rate of DST compressed sound.
TEST(ID3v2Audio, DffPlayTimeAndBitRate)
{
    // DSD128 stereo: 1000 bytes × 8 / 2 channels = 4000 samples over 5644800 Hz, and 11289.6
    // kbit/s becomes 11289. DST: 150 frames at rate 0x4B = 75 take 2.0 s, giving 2 × 2822400
    // samples and 5644.8 becomes 5644. For data cut short, only the 800 bytes present count: 6400
    // samples. Sizes near 2^64 or a missing rate give zero.
    struct Case
    {
        const char *name;
        QByteArray bytes;
        double seconds;
        int kbps;
        uint64_t samples;
    } cases[] = {
        {"dff-id3.dff", vtrtest::ReadFile(Fixture("dff-id3.dff")), 0.01, 2822, 28224},
        {"dff-notag.dff", vtrtest::ReadFile(Fixture("dff-notag.dff")), 0.01, 2822, 28224},
        {"stereo DSD128", Dff(DffProp(5644800, 2) + DffChunk("DSD ", QByteArray(1000, 'i'))), 4000.0 / 5644800, 11289,
         4000},
        {"DST frames", Dff(DffProp(2822400, 2) + DffChunk("DST ", DffChunk("FRTE", BE32(150) + QByteArray("\x00\x4B", 2)))), 2.0,
         5644, 2822400 * 2},
        {"sound data cut short", Dff(DffProp(2822400, 1) + "DSD " + BE64(1 << 20) + QByteArray(800, 'i')),
         6400.0 / 2822400, 2822, 6400},
        {"no sample rate", Dff(DffChunk("PROP", "SND " + DffChunk("CHNL", QByteArray("\x00\x01" "C   ", 6))) +
                               DffChunk("DSD ", QByteArray(64, 'i'))),
         0, 0, 0},
        {"PROP size near 2^64", Dff("PROP" + BE64(~uint64_t(0)) + "SND " + DffChunk("FS  ", BE32(2822400))), 0, 0, 0},
        {"sub-chunk size near 2^64", Dff(DffChunk("PROP", QByteArray("SND CHNL") + BE64(~uint64_t(0)) + QByteArray("\x00\x01", 2))), 0, 0, 0},
    };
    for (const auto &c : cases) {
        TID3v2Tag tag;
        // The load status is ignored here; only the type, length, bit rate and sample count are
        // checked.
        LoadBytes(tag, c.bytes);
        EXPECT_EQ(tag.SourceFileType(), sftDFF) << c.name;
        EXPECT_NEAR(tag.PlayTime(), c.seconds, 1e-12) << c.name;
        EXPECT_EQ(tag.BitRate(), c.kbps) << c.name;
        EXPECT_EQ(tag.SampleCount(), c.samples) << c.name;
    }
}
