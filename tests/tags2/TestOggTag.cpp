/*
 * Checks the Ogg Vorbis, Opus and Theora tag reader against fixture files and against streams
 * built in memory. It covers comment fields, embedded pictures, play time, bit rate, damaged input
 * and saving. Each test builds a TOpusTag and sets ParsePlayTime where play time or bit rate is
 * checked. It then loads through LoadFromFile, or through LoadFromStream over a TMemoryStream, and
 * inspects the public fields Format, Info, VorbisData and VendorString, plus the frame and
 * cover-art accessors. Cover art is reached in two steps: a cover-art index is mapped to a frame
 * index by GetFrameIndexOfCoverArtIndex, and that frame index is passed to GetCoverArtFromFrame.
 */
#include "Tags2Support.h"

#include "Tagwell.Tag.OggVorbisAndOpus.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <taglib/vorbisfile.h>

using namespace tags2;

namespace {

// Wraps the bytes in a TMemoryStream so that synthetic files go through the same LoadFromStream
// path as real files. It returns the loader's result code, where 0 means loaded.
int LoadBytes(TOpusTag &tag, const QByteArray &bytes)
{
    TMemoryStream stream(bytes);
    return tag.LoadFromStream(stream);
}

// Builds one METADATA_BLOCK_PICTURE comment from a raw picture structure. When lineBreaks is set,
// a CR LF pair is put after every 76 base64 characters. For a 200-character text the pairs go in
// at 76 and 154, which gives lines of 76, 76 and 48 characters.
QByteArray PictureField(const QByteArray &structure, bool lineBreaks = false)
{
    QByteArray b64 = structure.toBase64();
    // The step is 78 rather than 76 because each insert adds two bytes, so every line stays 76
    // characters long.
    if (lineBreaks)
        for (qsizetype i = 76; i < b64.size(); i += 78)
            b64.insert(i, "\r\n");
    return "METADATA_BLOCK_PICTURE=" + b64;
}

} // namespace

TEST(OggTag, ReadsVorbisFieldsPicturesPlayTimeAndBitRate)
{
    TOpusTag tag;
    // Without this flag PlayTime and BitRate are not filled in, and the checks below depend on
    // them.
    tag.ParsePlayTime = true;
    ASSERT_EQ(tag.LoadFromFile(Fixture("tagged.ogg")), 0);
    EXPECT_TRUE(tag.Loaded);
    EXPECT_EQ(tag.Format, ofVorbis);
    // oggenc wrote -t and then the "title=" comment: the first TITLE wins.
    EXPECT_EQ(tag.ReadFrameByNameAsText("TITLE"), "Vorbis Title");
    EXPECT_EQ(tag.ReadFrameByNameAsText("artist"), "Vorbis Artist");
    EXPECT_EQ(tag.ReadFrameByNameAsText("TRACKNUMBER"), "7");
    EXPECT_EQ(tag.Info.VorbisParameters.SampleRate, 44100);
    EXPECT_EQ(tag.Info.VorbisParameters.ChannelMode, 2);
    // The fixture holds 17640 samples at 44100 Hz, which is exactly 0.4 s, so an exact double
    // compare is used.
    EXPECT_EQ(tag.Info.SampleCount, 17640);
    EXPECT_DOUBLE_EQ(tag.Info.PlayTime, 0.4);
    // The nominal bit rate of the identification header, as TagLib and mutagen read it (112000).
    TagLib::Ogg::Vorbis::File oracle(QFile::encodeName(Fixture("tagged.ogg")).constData());
    ASSERT_TRUE(oracle.isValid());
    EXPECT_EQ(oracle.audioProperties()->bitrateNominal(), 112000);
    // Info.BitRate is in kbit/s: the nominal 112000 bit/s divided by 1000.
    EXPECT_EQ(tag.Info.BitRate, 112);
    EXPECT_FALSE(tag.VorbisData.isEmpty());
    // VorbisData keeps the raw comment packet, starting with its packet type byte and codec name.
    EXPECT_EQ(tag.VorbisData.left(7), QByteArray("\x05vorbis"));

    ASSERT_EQ(tag.CoverArtCount(), 2);
    // A picture field read as text gives a placeholder that starts with "COVER ART BINARY ", not
    // the base64 payload.
    EXPECT_TRUE(tag.ReadFrameByNameAsText("METADATA_BLOCK_PICTURE").startsWith("COVER ART BINARY "));
    QByteArray picture;
    TOpusVorbisCoverArtInfo info;
    // Pictures are returned in stored order, so cover-art index 0 is the back image here.
    ASSERT_TRUE(tag.GetCoverArtFromFrame(tag.GetFrameIndexOfCoverArtIndex(0), picture, info));
    EXPECT_EQ(info.PictureType, 4u);
    EXPECT_EQ(info.Description, "Back");
    EXPECT_EQ(picture, FixtureBytes("back.png"));
    ASSERT_TRUE(tag.GetCoverArtFromFrame(tag.GetFrameIndexOfCoverArtIndex(1), picture, info));
    EXPECT_EQ(picture, FixtureBytes("front.png"));
    // A cover-art index past the last picture maps to frame index -1.
    EXPECT_EQ(tag.GetFrameIndexOfCoverArtIndex(2), -1);
}

TEST(OggTag, ReadsOpusFilesAndCommentPacketsAcrossPages)
{
    TOpusTag tag;
    tag.ParsePlayTime = true;
    ASSERT_EQ(tag.LoadFromFile(Fixture("tagged.opus")), 0);
    EXPECT_EQ(tag.Format, ofOpus);
    EXPECT_EQ(tag.ReadFrameByNameAsText("TITLE"), "Opus Title");
    EXPECT_EQ(tag.ReadFrameByNameAsText("TRACKNUMBER"), "2/9");
    EXPECT_EQ(tag.Info.OpusParameters.ChannelCount, 1);
    EXPECT_EQ(tag.Info.OpusParameters.SampleRate, 48000u);
    EXPECT_GT(tag.Info.OpusParameters.PreSkip, 0);
    // The last granule includes the pre-skip, which is not subtracted.
    EXPECT_NEAR(tag.Info.PlayTime, 0.4 + tag.Info.OpusParameters.PreSkip / 48000.0, 0.03);
    EXPECT_GT(tag.Info.BitRate, 0);
    EXPECT_EQ(tag.CoverArtCount(), 1);

    ASSERT_EQ(tag.LoadFromFile(Fixture("big-comment.opus")), 0);
    // big-comment.opus spreads its comment packet over several pages, so reading it needs page
    // reassembly.
    EXPECT_GE(tag.Info.HeaderOggPageCount, 4); // head page + three comment pages
    EXPECT_EQ(tag.ReadFrameByNameAsText("TITLE"), "Big Comment");
    EXPECT_EQ(tag.ReadFrameByNameAsText("ALBUM"), "After The Lyrics");
    // LYRICS is 3 × 3500 = 10500 characters, which is what pushes the packet across pages.
    EXPECT_EQ(tag.ReadFrameByNameAsText("LYRICS").size(), 3 * 3500);
}

TEST(OggTag, PlayTimeOfOpusIsTheLastGranuleOver48000WhateverThePreSkip)
{
    // Each pre-skip value uses the same final granule of 48000 × 180, so PlayTime must come out as
    // 180.0 in every case.
    for (uint16_t preSkip : {0, 312, 3840}) {
        TOpusTag tag;
        tag.ParsePlayTime = true;
        ASSERT_EQ(LoadBytes(tag, OpusFile(OpusCommentPacket("v", {"TITLE=x"}), 48000LL * 180, preSkip)), 0);
        EXPECT_DOUBLE_EQ(tag.Info.PlayTime, 180.0) << preSkip;
        EXPECT_EQ(tag.Info.OpusParameters.PreSkip, preSkip);
    }
    // Without a play time the bit rate is 0 rather than a division by zero.
    TOpusTag tag;
    tag.ParsePlayTime = true;
    // A final granule of 0 gives a play time of 0. The bit rate must then stay 0 rather than
    // divide by that play time.
    ASSERT_EQ(LoadBytes(tag, OpusFile(OpusCommentPacket("v", {"TITLE=x"}), 0)), 0);
    EXPECT_EQ(tag.Info.PlayTime, 0);
    EXPECT_EQ(tag.Info.BitRate, 0);
}

TEST(OggTag, IdentificationHeaderIsTakenFromTheFirstPageBehindAnId3v2Tag)
{
    TOpusTag plain, behind;
    plain.ParsePlayTime = behind.ParsePlayTime = true;
    // id3-front.ogg is the oggenc output with a tag in front.
    ASSERT_EQ(behind.LoadFromFile(Fixture("id3-front.ogg")), 0);
    // A nonzero ID3v2Size shows the ID3v2 tag was found and skipped before the Ogg pages were
    // looked for.
    EXPECT_GT(behind.Info.ID3v2Size, 0);
    EXPECT_EQ(behind.ReadFrameByNameAsText("TITLE"), "Vorbis Title");
    EXPECT_EQ(behind.Info.VorbisParameters.SampleRate, 44100);
    EXPECT_DOUBLE_EQ(behind.Info.PlayTime, 0.4);

    TagLib::Ogg::Vorbis::File oracle(QFile::encodeName(Fixture("id3-front.ogg")).constData());
    ASSERT_TRUE(oracle.isValid());
    EXPECT_EQ(behind.Info.BitRate, oracle.audioProperties()->bitrateNominal() / 1000);

    // Same in memory: an Opus stream behind a tag.
    QByteArray id3("ID3\x03\x00\x00\x00\x00\x00\x14", 10);
    id3.append(QByteArray(20, '\0'));
    TOpusTag opus;
    opus.ParsePlayTime = true;
    // A granule of 96000 at 48 kHz gives 2.0 s. The 3840 pre-skip must still be read from the
    // header behind the ID3v2 tag.
    ASSERT_EQ(LoadBytes(opus, id3 + OpusFile(OpusCommentPacket("v", {"TITLE=x"}), 96000, 3840)), 0);
    EXPECT_EQ(opus.Info.OpusParameters.PreSkip, 3840);
    EXPECT_EQ(opus.Info.OpusParameters.ChannelCount, 2);
    EXPECT_DOUBLE_EQ(opus.Info.PlayTime, 2.0);
}

TEST(OggTag, TheoraCommentHeader)
{
    TOpusTag tag;
    tag.ParsePlayTime = true;
    ASSERT_EQ(tag.LoadFromFile(Fixture("theora.ogv")), 0);
    EXPECT_EQ(tag.Format, ofTheora);
    EXPECT_EQ(tag.ReadFrameByNameAsText("TITLE"), "Theora Title");
    EXPECT_EQ(tag.VendorString, "Lavf59.27.100"); // as mutagen's OggTheora reads it
    EXPECT_EQ(tag.VorbisData.left(7), QByteArray("\x82theora"));
    EXPECT_EQ(tag.Info.PlayTime, 0); // play time is for Vorbis and Opus only
}

TEST(OggTag, PictureFields)
{
    const QByteArray png = FixtureBytes("front.png");
    // One picture structure of type 3 with a description, wrapped below with line breaks to test
    // the base64 decoder.
    const QByteArray structure = PictureStructure(3, "image/png", "Front", png);
    TOpusTag tag;
    // Four fields: a valid picture, a bare base64 COVERART image, a structure whose declared data
    // length (0x7FFFFFFF) runs past its end, and text that is not base64. All four count as cover
    // art.
    ASSERT_EQ(LoadBytes(tag, OpusFile(OpusCommentPacket("v", {PictureField(structure, true),
                                                              "COVERART=" + png.toBase64(),
                                                              PictureField(PictureStructure(3, "image/png", "", png, 0x7FFFFFFF)),
                                                              "METADATA_BLOCK_PICTURE=!!not base64!!"}),
                                      48000)),
              0);
    ASSERT_EQ(tag.CoverArtCount(), 4);
    QByteArray picture;
    TOpusVorbisCoverArtInfo info;
    EXPECT_TRUE(tag.GetCoverArtFromFrame(0, picture, info)); // line breaks in the base64 text are skipped
    EXPECT_EQ(picture, png);
    EXPECT_EQ(info.Description, "Front");
    // Only frame indexes 0 to 3 exist, so these index calls are the same as cover-art indexes
    // here.
    EXPECT_FALSE(tag.GetCoverArtFromFrame(1, picture, info)); // a bare COVERART image has no structure
    EXPECT_FALSE(tag.GetCoverArtFromFrame(2, picture, info)); // data length past the end
    // On failure, info still holds the fields read before the bad data length.
    EXPECT_EQ(info.MIMEType, "image/png");                    // ... with the fields read so far
    EXPECT_FALSE(tag.GetCoverArtFromFrame(3, picture, info));
    EXPECT_FALSE(tag.GetCoverArtFromFrame(99, picture, info));
}

TEST(OggTag, DamagedAndForeignInput)
{
    struct Case
    {
        const char *name;
        QByteArray file;
        int code;
        int fields;
    };
    // Damaged comment packets are made from a good packet by lying about counts and lengths. The
    // third argument of OpusCommentPacket is treated here as a field-count override.
    const QByteArray good = OpusCommentPacket("v", {"TITLE=one", "ARTIST=two"});
    QByteArray lengthPastEnd = OpusCommentPacket("v", {"TITLE=one"}, 3);
    // A field length near 2^31 that runs far past the packet, placed after the one real field.
    lengthPastEnd.append(LE32(0x7FFFFFF0) + "ARTIST=two");
    // A length of 0xFFFFFFFF, which reads as negative if it is taken as a signed 32-bit value.
    QByteArray negativeLength = OpusCommentPacket("v", {"TITLE=one"}, 2) + LE32(0xFFFFFFFF);
    // A vendor length past the packet, so not even the vendor string can be read.
    const QByteArray absurdVendor = "OpusTags" + LE32(0x7FFFFFF0) + "vendor";
    // Each case gives the expected result code and field count. Broken fields after a good one
    // keep the good one with a nonzero code. Input that is not Ogg, or is too short, gives 65535
    // with no fields.
    const std::vector<Case> cases = {
        {"field length past the end", OpusFile(lengthPastEnd, 48000), 7, 1},
        {"negative field length", OpusFile(negativeLength, 48000), 7, 1},
        {"field count larger than the fields", OpusFile(OpusCommentPacket("v", {"TITLE=one"}, 1000000), 48000), 7, 1},
        {"absurd vendor length", OpusFile(absurdVendor, 48000), 65535, 0},
        {"not Ogg at all", QByteArray(5000, 'x'), 65535, 0},
        {"empty", QByteArray(), 65535, 0},
        {"only the first page", OpusFile(good, 48000).left(47), 65535, 0},
        {"comment page cut short", OpusFile(good, 48000).left(111), 7, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TOpusTag tag;
        tag.ParsePlayTime = true;
        EXPECT_EQ(LoadBytes(tag, c.file), c.code);
        EXPECT_EQ(tag.Count(), c.fields);
        // Loaded is set only when the load returned 0, even if some fields were read.
        EXPECT_EQ(tag.Loaded, c.code == 0);
    }

    TOpusTag tag;
    // An Ogg FLAC stream is rejected with the same code as foreign input.
    EXPECT_EQ(tag.LoadFromFile(Fixture("ogg-flac.oga")), 65535); // valid, but FLAC
    EXPECT_EQ(tag.Count(), 0);
    // A file that cannot be opened gives a different code from damaged content.
    EXPECT_EQ(tag.LoadFromFile(Fixture("missing.ogg")), 4);
}

TEST(OggTag, ByteSizeTexts)
{
    EXPECT_EQ(FormatByteSize(0), "0 Byte");
    EXPECT_EQ(FormatByteSize(1023), "1023 Byte");
    // Sizes of 1024 bytes and up are shown in KB with two decimals: 1536 / 1024 = 1.50, and 100000
    // / 1024 = 97.656, which rounds to 97.66.
    EXPECT_EQ(FormatByteSize(1536), "1.50 KB");
    EXPECT_EQ(FormatByteSize(100000), "97.66 KB");
    EXPECT_EQ(FormatByteSize(5 * 1024 * 1024), "5.00 MB");
}

TEST(OggTag, SaveRebuildsTheCommentPagesAndKeepsTheStreamValid)
{
    // The save round trip runs over Vorbis, Opus, a multi-page comment and a file with an ID3v2
    // tag in front.
    for (const char *name : {"tagged.ogg", "tagged.opus", "big-comment.opus", "id3-front.ogg"}) {
        SCOPED_TRACE(name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromLatin1(name));
        // Works on a copy in a temporary directory so the fixture itself is never overwritten.
        vtrtest::WriteFile(path, FixtureBytes(QString::fromLatin1(name)));
        TOpusTag tag;
        tag.ParsePlayTime = true;
        ASSERT_EQ(tag.LoadFromFile(path), 0);
        // Play time is taken before saving, because rewriting the comment pages must not change
        // the audio pages or their granules.
        const double playTime = tag.Info.PlayTime;
        tag.SetTextFrameText("title", "Saved Title");
        tag.SetTextFrameText("LYRICS", ""); // deletes the field
        tag.SetTextFrameText("COMPOSER", QString("Zo") + QChar(0xEB));
        TOpusVorbisCoverArtInfo info;
        info.PictureType = 3;
        info.MIMEType = "image/jpeg";
        // Adding a picture makes the comment packet larger, which forces the comment pages to be
        // rebuilt rather than patched in place.
        tag.AddCoverArtFrame(FixtureBytes("front.jpg"), info);
        const int pictures = tag.CoverArtCount();
        ASSERT_EQ(tag.SaveToFile(path), 0);

        TOpusTag again;
        again.ParsePlayTime = true;
        ASSERT_EQ(again.LoadFromFile(path), 0);
        EXPECT_EQ(again.ReadFrameByNameAsText("TITLE"), "Saved Title");
        EXPECT_EQ(again.FrameExists("LYRICS"), -1);
        EXPECT_EQ(again.ReadFrameByNameAsText("COMPOSER"), QString("Zo") + QChar(0xEB));
        EXPECT_EQ(again.CoverArtCount(), pictures);
        QByteArray picture;
        // The added picture comes last, at cover-art index pictures - 1.
        ASSERT_TRUE(again.GetCoverArtFromFrame(again.GetFrameIndexOfCoverArtIndex(pictures - 1), picture, info));
        EXPECT_EQ(picture, FixtureBytes("front.jpg"));
        EXPECT_DOUBLE_EQ(again.Info.PlayTime, playTime);

        // Independent checks: page checksums and sequence (ogginfo / opusinfo) of the Ogg data
        // (behind the ID3v2 tag, which the checkers take for a hole), decoding (ffmpeg).
        const bool opus = QString::fromLatin1(name).endsWith(".opus");
        const QString checker = opus ? "opusinfo" : "ogginfo";
        const QString oggOnly = dir.filePath(QStringLiteral("ogg-only.") + QFileInfo(path).suffix());
        // Strips the leading ID3v2Size bytes so the external checkers see pure Ogg data.
        vtrtest::WriteFile(oggOnly, vtrtest::ReadFile(path).mid(qsizetype(again.Info.ID3v2Size)));
        if (vtrtest::HaveProgram(checker)) {
            QByteArray output;
            EXPECT_EQ(vtrtest::RunProgram(checker, {oggOnly}, &output), 0) << output.constData();
            EXPECT_FALSE(output.contains("WARNING")) << output.constData();
        }
        if (vtrtest::HaveProgram("ffmpeg")) {
            QByteArray output;
            EXPECT_EQ(vtrtest::RunProgram("ffmpeg", {"-v", "error", "-i", path, "-f", "null", "-"}, &output), 0);
            EXPECT_TRUE(output.trimmed().isEmpty()) << output.constData();
        }
    }
}
