/*
 * Checks how TFlacTag reads fixture files and hand-built FLAC bytes: fields, pictures, STREAMINFO
 * values, Ogg FLAC and foreign inputs, and damaged block lengths. It also checks that saving
 * rewrites comments and pictures while keeping the audio and any leading ID3v2 tag. In-memory
 * cases go through LoadFromStream via LoadBytes, and on-disk ones through LoadFromFile on
 * temporary copies. Each save test reloads the file into a fresh TFlacTag to see what was written.
 */
#include "Tags2Support.h"

#include "Tagwell.Tag.Flac.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tags2;

namespace {

// Wraps the bytes in a TMemoryStream so built layouts load without a file, and returns
// LoadFromStream's code.
int LoadBytes(TFlacTag &tag, const QByteArray &bytes)
{
    TMemoryStream stream(bytes);
    return tag.LoadFromStream(stream);
}

// Builds a field from a C string, so it stops at the first zero byte; fields with embedded zeros
// need an explicit length.
QByteArray Field(const char *text) { return QByteArray(text); }

} // namespace

TEST(FlacTag, ReadsFieldsPicturesAndAudioValuesOfAFileMadeByFlac)
{
    TFlacTag tag;
    ASSERT_EQ(tag.LoadFromFile(Fixture("tagged.flac")), 0);
    EXPECT_EQ(tag.StreamType, fstNativeFlac);
    EXPECT_EQ(tag.ReadFrameByNameAsText("TITLE"), "Flac Title");
    EXPECT_EQ(tag.ReadFrameByNameAsText("artist"), "Flac Artist");
    EXPECT_EQ(tag.ReadFrameByNameAsText("TRACKNUMBER"), "3/12");
    EXPECT_TRUE(tag.Exists());
    EXPECT_TRUE(tag.VendorString.startsWith("reference libFLAC"));
    EXPECT_EQ(tag.SampleRate(), 44100);
    EXPECT_EQ(tag.Channels(), 2);
    EXPECT_EQ(tag.BitsPerSample(), 16);
    EXPECT_EQ(tag.SampleCount(), 17640); // 0.4 s
    EXPECT_DOUBLE_EQ(tag.Playtime(), 0.4);
    EXPECT_EQ(tag.ChannelMode(), "Stereo");
    EXPECT_GT(tag.Bitrate(), 0);
    // The audio runs to the end of the file, so its offset plus its size equals the file size.
    EXPECT_EQ(tag.AudioOffset() + tag.AudioSize(), tag.FileSize());

    ASSERT_EQ(tag.CoverArtCount(), 1);
    QByteArray picture;
    TFlacTagCoverArtInfo info;
    ASSERT_TRUE(tag.GetCoverArt(0, picture, info));
    EXPECT_EQ(info.PictureType, 3u);
    EXPECT_EQ(info.MIMEType, "image/png");
    EXPECT_EQ(picture, FixtureBytes("front.png"));
    EXPECT_EQ(info.Width, 16u);
    // Index 1 is past the single picture, so GetCoverArt reports false.
    EXPECT_FALSE(tag.GetCoverArt(1, picture, info));
}

TEST(FlacTag, KeepsPicturesInStoredOrderAndReadsBehindAnId3v2Tag)
{
    TFlacTag two;
    ASSERT_EQ(two.LoadFromFile(Fixture("two-pictures.flac")), 0);
    ASSERT_EQ(two.CoverArtCount(), 2);
    QByteArray picture;
    TFlacTagCoverArtInfo info;
    two.GetCoverArt(0, picture, info);
    EXPECT_EQ(info.PictureType, 4u); // back cover first: no preference for the front
    EXPECT_EQ(picture, FixtureBytes("back.png"));

    TFlacTag behind;
    ASSERT_EQ(behind.LoadFromFile(Fixture("id3-front.flac")), 0);
    // An FStartOffset above zero shows the FLAC stream was found after the leading tag's bytes.
    EXPECT_GT(behind.FStartOffset, 0);
    EXPECT_EQ(behind.ReadFrameByNameAsText("TITLE"), "Flac Title");
    EXPECT_DOUBLE_EQ(behind.Playtime(), 0.4);
}

TEST(FlacTag, StreamInfoOnlyOggFlacAndForeignFiles)
{
    TFlacTag tag;
    // Code 1 with no fields: the file has STREAMINFO but no comment block, and the playtime still
    // comes from STREAMINFO.
    EXPECT_EQ(tag.LoadFromFile(Fixture("streaminfo-only.flac")), 1);
    EXPECT_EQ(tag.Count(), 0);
    EXPECT_DOUBLE_EQ(tag.Playtime(), 0.4);

    ASSERT_EQ(tag.LoadFromFile(Fixture("ogg-flac.oga")), 0);
    EXPECT_EQ(tag.StreamType, fstOggFlac);
    EXPECT_EQ(tag.ReadFrameByNameAsText("TITLE"), "Ogg Flac");

    // Codes seen here: 7 for an Ogg stream that is not FLAC, 8 for a foreign format, and 4 for
    // both a missing and an empty file.
    EXPECT_EQ(tag.LoadFromFile(Fixture("tagged.opus")), 7); // Ogg, but not FLAC
    EXPECT_EQ(tag.LoadFromFile(Fixture("mutagen.wma")), 8);
    EXPECT_EQ(tag.LoadFromFile(Fixture("no-such-file.flac")), 4);
    QTemporaryDir dir;
    vtrtest::WriteFile(dir.filePath("empty.flac"), QByteArray());
    EXPECT_EQ(tag.LoadFromFile(dir.filePath("empty.flac")), 4);
}

TEST(FlacTag, FieldLookupRules)
{
    // The ARTIST field is 15 bytes with an embedded zero, hence the explicit length. The expected
    // value shows the tab and the zero turned into spaces while CR LF stays.
    const QByteArray file = FlacFile({{4, VorbisCommentBody("v", {Field("title=Foo"), Field("TITLE=Bar"),
                                                                   QByteArray("ARTIST=A\tB\0C\r\nD", 15),
                                                                   Field("NOEQUALSIGN"), Field("ALBUM=")})}});
    TFlacTag tag;
    ASSERT_EQ(LoadBytes(tag, file), 0);
    EXPECT_EQ(tag.Count(), 4); // the field without "=" is dropped
    EXPECT_EQ(tag.ReadFrameByNameAsText("TITLE"), "Foo");
    EXPECT_EQ(tag.ReadFrameByNameAsText("ARTIST"), "A B C\r\nD");
    // Single-value lookup takes the first match, so TITLE gives Foo and FrameExists reports index
    // 0.
    EXPECT_EQ(tag.FrameExists("TITLE"), 0);
    EXPECT_EQ(tag.FrameExists("title"), -1); // exact, and names are stored upper-case
    QStringList all;
    // The list lookup finds both values for lower-case "title", in stored order.
    EXPECT_TRUE(tag.ReadFrameByNameAsList("title", all));
    EXPECT_EQ(all, QStringList({"Foo", "Bar"}));
}

TEST(FlacTag, BlockLayoutCases)
{
    struct Case
    {
        const char *name;
        QByteArray file;
        int code;
        double playtime;
        int pictures;
    };
    const QByteArray comment = VorbisCommentBody("v", {Field("TITLE=T")});
    // Each case gives the expected load code, playtime in seconds and picture count. With the
    // default 44100 samples at 44100 Hz the playtime is 1. In the last case, 42 is 4 bytes of
    // "fLaC", a 4-byte header and the 34-byte STREAMINFO. Adding the comment block's 4-byte header
    // and body puts the cut right before the type-2 block header.
    const std::vector<Case> cases = {
        {"unknown block type 7 after the comment ends the walk", FlacFile({{4, comment}, {7, QByteArray(10, 'x')}}), 0, 0, 0},
        {"36-bit sample count keeps its low 32 bits", FlacFile({{4, comment}}, (uint64_t(1) << 32) + 1000), 0, 1000.0 / 44100, 0},
        {"picture with data length 0", FlacFile({{6, PictureStructure(3, "image/png", "", "")}, {4, comment}}), 0, 1, 1},
        {"zero-length and repeated padding blocks", FlacFile({{1, {}}, {1, QByteArray(8, '\0')}, {1, QByteArray(4, '\0')}, {4, comment}}), 0, 1, 0},
        {"file ends before the last block", FlacFile({{4, comment}, {2, QByteArray(10, 'x')}}).left(42 + 4 + comment.size()), 0, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TFlacTag tag;
        EXPECT_EQ(LoadBytes(tag, c.file), c.code);
        EXPECT_NEAR(tag.Playtime(), c.playtime, 1e-9);
        EXPECT_EQ(tag.CoverArtCount(), c.pictures);
    }

    TFlacTag tag;
    // Reloads case 2: a picture with zero data still counts, and GetCoverArt empties the buffer
    // that held "x" and returns true.
    ASSERT_EQ(LoadBytes(tag, cases[2].file), 0);
    QByteArray picture("x");
    TFlacTagCoverArtInfo info;
    EXPECT_TRUE(tag.GetCoverArt(0, picture, info));
    EXPECT_TRUE(picture.isEmpty());
    EXPECT_EQ(tag.ReadFrameByNameAsText("TITLE"), "T");

    // The same object is reloaded; several padding blocks set FPaddingFragments.
    ASSERT_EQ(LoadBytes(tag, cases[3].file), 0);
    EXPECT_TRUE(tag.FPaddingFragments);
}

TEST(FlacTag, DamagedBlocksRaiseReadErrorsWithoutHugeAllocations)
{
    const QByteArray ok = VorbisCommentBody("v", {Field("TITLE=T")});
    struct Case
    {
        const char *name;
        QByteArray file;
    };
    // Each case declares a vendor, field, block, picture-data or MIME length far beyond the bytes
    // present, with no audio behind it.
    const std::vector<Case> cases = {
        {"vendor length past the end", FlacFile({{4, LE32(0x7FFFFFF0) + "abc"}}, 44100, {})},
        {"field length past the end", FlacFile({{4, LE32(1) + "v" + LE32(1) + LE32(0x7FFFFFF0) + "TITLE=T"}}, 44100, {})},
        {"block length past the end", FlacFile({{4, ok}, {2, QByteArray(10, 'x'), 0xFFFFFF}}, 44100, {})},
        {"picture data length past the block", FlacFile({{6, PictureStructure(3, "image/png", "", "abc", 0x7FFFFFFF)}}, 44100, {})},
        {"picture MIME length past the block", FlacFile({{6, BE32(3) + BE32(0xFFFFFFF0) + "image/png"}}, 44100, {})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TFlacTag tag;
        // The same bytes give code 65535 through a stream but an EStreamError through a file.
        EXPECT_EQ(LoadBytes(tag, c.file), 65535);
        QTemporaryDir dir;
        const QString path = dir.filePath("damaged.flac");
        vtrtest::WriteFile(path, c.file);
        EXPECT_THROW(tag.LoadFromFile(path), EStreamError);
    }

    // A count far larger than the fields present ends at the end of the data (no hang).
    TFlacTag tag;
    EXPECT_EQ(LoadBytes(tag, FlacFile({{4, VorbisCommentBody("v", {Field("TITLE=T")}, 0x7FFFFFFF)}}, 44100, {})), 0);
    EXPECT_EQ(tag.ReadFrameByNameAsText("TITLE"), "T");
}

namespace {

// Returns the file's bytes from the audio offset on, ignoring the load code, so the audio can be
// compared before and after a save.
QByteArray AudioOf(const QString &path)
{
    TFlacTag tag;
    tag.LoadFromFile(path);
    return vtrtest::ReadFile(path).mid(tag.AudioOffset());
}

} // namespace

TEST(FlacTag, SaveRewritesCommentsAndPicturesAndKeepsTheAudio)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("copy.flac");
    vtrtest::WriteFile(path, FixtureBytes("tagged.flac"));
    const QByteArray audio = AudioOf(path);

    TFlacTag tag;
    ASSERT_EQ(tag.LoadFromFile(path), 0);
    tag.SetTextFrameText("title", "New Title");
    tag.SetTextFrameText("GENRE", ""); // empty: left out on writing
    tag.SetTextFrameText("LYRICS", QString("line\nnext ") + QChar(0x263A));
    // All pictures are removed before one back cover is added, so the reload must find exactly
    // one.
    tag.DeleteAllCoverArts();
    TFlacTagCoverArtInfo info;
    info.PictureType = 4;
    info.MIMEType = "image/png";
    info.Description = "Back";
    // AddMetaDataCoverArt yields the index that SetCoverArt then fills.
    tag.SetCoverArt(tag.AddMetaDataCoverArt(), FixtureBytes("back.png"), info);
    ASSERT_EQ(tag.SaveToFile(path), 0);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"copy.flac"}); // no temporary left

    TFlacTag again;
    ASSERT_EQ(again.LoadFromFile(path), 0);
    EXPECT_EQ(again.ReadFrameByNameAsText("TITLE"), "New Title");
    EXPECT_EQ(again.ReadFrameByNameAsText("GENRE"), "");
    // The empty GENRE was not written, so the field is absent rather than present with an empty
    // value.
    EXPECT_EQ(again.FrameExists("GENRE"), -1);
    EXPECT_EQ(again.ReadFrameByNameAsText("LYRICS"), QString("line\nnext ") + QChar(0x263A));
    EXPECT_EQ(again.ReadFrameByNameAsText("ARTIST"), "Flac Artist");
    ASSERT_EQ(again.CoverArtCount(), 1);
    QByteArray picture;
    again.GetCoverArt(0, picture, info);
    EXPECT_EQ(picture, FixtureBytes("back.png"));
    EXPECT_EQ(info.Description, "Back");
    EXPECT_EQ(AudioOf(path), audio);
    // Checks the saved file with the external flac tool only when it is installed.
    if (vtrtest::HaveProgram("flac")) {
        EXPECT_EQ(vtrtest::RunProgram("flac", {"-t", "-s", path}), 0);
    }
}

TEST(FlacTag, SmallCommentChangeIsWrittenIntoThePadding)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("copy.flac");
    vtrtest::WriteFile(path, FixtureBytes("tagged.flac"));
    // flac puts the picture between comments and padding; a first rewrite moves the padding
    // behind the comment block.
    TFlacTag first;
    ASSERT_EQ(first.LoadFromFile(path), 0);
    // ForceReWrite makes this save rewrite the whole metadata, placing the padding after the
    // comment block.
    first.ForceReWrite = true;
    ASSERT_EQ(first.SaveToFile(path), 0);
    const qint64 size = QFileInfo(path).size();
    TFlacTag tag;
    ASSERT_EQ(tag.LoadFromFile(path), 0);
    // The padding must sit right behind the comment block for the next, longer comment to be
    // absorbed into it.
    ASSERT_EQ(tag.FPadding, 4092);
    ASSERT_EQ(tag.FPaddingIndex, tag.FVorbisIndex + 1);
    tag.SetTextFrameText("TITLE", "A somewhat longer title than before");
    ASSERT_EQ(tag.SaveToFile(path), 0);
    // An unchanged file size shows the longer title was taken out of the padding.
    EXPECT_EQ(QFileInfo(path).size(), size);
    TFlacTag again;
    ASSERT_EQ(again.LoadFromFile(path), 0);
    EXPECT_EQ(again.ReadFrameByNameAsText("TITLE"), "A somewhat longer title than before");
    EXPECT_EQ(again.CoverArtCount(), 1);
    if (vtrtest::HaveProgram("flac")) {
        EXPECT_EQ(vtrtest::RunProgram("flac", {"-t", "-s", path}), 0);
    }
}

TEST(FlacTag, SaveKeepsALeadingId3v2Tag)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("id3.flac");
    const QByteArray original = FixtureBytes("id3-front.flac");
    vtrtest::WriteFile(path, original);
    TFlacTag tag;
    ASSERT_EQ(tag.LoadFromFile(path), 0);
    // FStartOffset is the size of the leading tag; the saved file must start with those same
    // bytes.
    const qsizetype id3Size = qsizetype(tag.FStartOffset);
    tag.SetTextFrameText("TITLE", "Behind The Tag");
    tag.ForceReWrite = true;
    ASSERT_EQ(tag.SaveToFile(path), 0);
    const QByteArray saved = vtrtest::ReadFile(path);
    EXPECT_EQ(saved.left(id3Size), original.left(id3Size));
    TFlacTag again;
    ASSERT_EQ(again.LoadFromFile(path), 0);
    EXPECT_EQ(again.ReadFrameByNameAsText("TITLE"), "Behind The Tag");
    EXPECT_EQ(again.CoverArtCount(), 1);
}
