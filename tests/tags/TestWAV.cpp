/*
 * Exercises TWAVTag on fixture files and on WAVE images built in memory with the tagbytes helpers.
 * It covers load return codes, INFO text decoding, audio attributes, the broadcast extension
 * chunk, clamping a data size larger than the file, and saving with and without size repair. The
 * saving tests copy a fixture into a temporary directory, make it writable, load, edit and save.
 * They then load a second tag from the same path to check what the file now holds.
 */
#include "Tagwell.Tag.WAV.h"

#include "TagBytes.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tagbytes;

namespace {
QString Fixture(const char *name)
{
    return vtrtest::FixturePath(QStringLiteral("tags/") + QLatin1String(name));
}
} // namespace

TEST(WAV, InfoFieldsFromFixtures)
{
    struct Case
    {
        const char *file;
        // The expected LoadFromFile result. Fields are checked whatever it is, so a nonzero code
        // can still come with text, as info-size-past-end.wav shows.
        int code;
        QString title;
        QString artist;
    } cases[] = {
        {"info-song-zero.wav", 0, "Song", "Singer"},
        // Without a terminator the last real character stays.
        {"info-song-nozero.wav", 0, "Song", "Band"},
        {"info-latin1.wav", 0, QStringLiteral("Caf\u00e9"), ""},
        {"info-after-adtl.wav", 0, "After adtl", ""},
        {"info-two-iart.wav", 0, "", "First"},
        // INFO found behind the ID3 tag, but the later walks start at offset 0: code 9.
        {"id3-before-riff.wav", 9, "Behind ID3", "X"},
        {"bext.wav", 0, "Broadcast", ""},
        {"ffmpeg-info.wav", 0, "FF Title", "FF Artist"},
        {"ffmpeg-rf64.wav", 0, "RF Title", ""},
        {"ffmpeg-adpcm-fact.wav", 0, "Adpcm", ""},
        {"wave-id3-chunk.wav", 0, "", ""},
        {"sine-cbr.mp3", 9, "", ""},
        {"info-size-past-end.wav", 65535, "Good", ""},
    };
    for (const auto &c : cases) {
        TWAVTag tag;
        EXPECT_EQ(tag.LoadFromFile(Fixture(c.file)), c.code) << c.file;
        EXPECT_EQ(tag.ReadFrameByNameAsText("INAM"), c.title) << c.file;
        EXPECT_EQ(tag.ReadFrameByNameAsText("IART"), c.artist) << c.file;
        // Lookup is case-sensitive: a lower-case id finds nothing.
        EXPECT_EQ(tag.ReadFrameByNameAsText("inam"), "") << c.file;
    }
}

TEST(WAV, TextRules)
{
    // Raw INAM bytes and the expected text. Trailing zeros are dropped but an inner one stays, so
    // A, NUL, B, NUL reads as three characters.
    struct Case
    {
        const char *name;
        QByteArray value;
        QString expected;
    } cases[] = {
        {"zero terminated", QByteArray("Song\0", 5), "Song"},
        {"no terminator even", "Song", "Song"},
        {"no terminator odd", "Songs", "Songs"},
        {"several zeros", QByteArray("Song\0\0\0", 7), "Song"},
        {"utf8", QStringLiteral("\u00c4rger").toUtf8() + '\0', QStringLiteral("\u00c4rger")},
        {"cp1252", QByteArray("\x93q\x94\0", 4), QStringLiteral("\u201cq\u201d")},
        {"inner zero kept", QByteArray("A\0B\0", 4), QStringLiteral("A") + QChar(0) + "B"},
        {"empty", QByteArray(), ""},
    };
    for (const auto &c : cases) {
        // A minimal WAVE: PcmFmt's format chunk, a LIST INFO holding one INAM chunk, and 16 zero
        // bytes of sound.
        TMemoryStream s(Wave(PcmFmt() + Chunk("LIST", "INFO" + Chunk("INAM", c.value)) + Chunk("data", QByteArray(16, '\0'))));
        TWAVTag tag;
        ASSERT_EQ(tag.LoadFromStream(s), 0) << c.name;
        EXPECT_EQ(tag.ReadFrameByNameAsText("INAM"), c.expected) << c.name;
        // Loading leaves the stream at its start, so a caller can read it again without seeking.
        EXPECT_EQ(s.Position(), 0) << c.name;
    }
}

TEST(WAV, NotRiffAndNoInfo)
{
    TWAVTag tag;
    TMemoryStream notRiff(QByteArray("OggS and more bytes"));
    EXPECT_EQ(tag.LoadFromStream(notRiff), 9);
    TMemoryStream notWave("RIFF" + LE32(4) + "AVI ");
    // A RIFF container of another form type is not an error, but it yields no frames.
    EXPECT_EQ(tag.LoadFromStream(notWave), 0);
    EXPECT_EQ(tag.Count(), 0);
    EXPECT_EQ(tag.LoadFromFile("/nonexistent.wav"), 4);
}

TEST(WAV, AudioAttributes)
{
    struct Case
    {
        const char *file;
        // 2000 samples at 8000 Hz make 0.25 s. The 4000 data bytes expected for info-song-zero.wav
        // in the save test give 2 bytes per sample, so 8000 × 16 bits gives 128 kbit/s. For ADPCM,
        // 2036 / 8000 gives 0.2545 s; its bit rate of -1 skips that check.
        double seconds;
        int bitRate;
        uint64_t samples;
    } cases[] = {
        {"info-song-zero.wav", 0.25, 128, 2000},
        {"ffmpeg-info.wav", 0.25, 128, 2000},
        {"ffmpeg-rf64.wav", 0.25, 128, 2000},
        // ADPCM: the fact chunk gives the sample count; blocks would give the wrong length.
        {"ffmpeg-adpcm-fact.wav", 0.2545, -1, 2036},
    };
    for (const auto &c : cases) {
        TWAVTag tag;
        tag.LoadFromFile(Fixture(c.file));
        EXPECT_NEAR(tag.PlayTime, c.seconds, 0.01) << c.file;
        if (c.bitRate >= 0) {
            EXPECT_EQ(tag.BitRate, c.bitRate) << c.file;
        }
        EXPECT_EQ(tag.SampleCount, c.samples) << c.file;
        EXPECT_EQ(tag.Attributes.SamplesPerSec, 8000u) << c.file;
        EXPECT_EQ(tag.Attributes.Channels, 1) << c.file;
        // The sound data sits after the headers, so it never starts at offset 0.
        EXPECT_GT(tag.SampleDataStartPosition, 0) << c.file;
    }
}

TEST(WAV, BroadcastExtension)
{
    TWAVTag tag;
    ASSERT_EQ(tag.LoadFromFile(Fixture("bext.wav")), 0);
    ASSERT_TRUE(tag.BEXT.Loaded);
    // The fixed-size Description field converts up to its first zero byte.
    EXPECT_EQ(QByteArray(tag.BEXT.BEXTChunk.Description), "Desc");
    const uint64_t timeReference = tag.BEXT.BEXTChunk.TimeReference; // a packed field: copied, not bound
    EXPECT_EQ(timeReference, 12345u);
    EXPECT_EQ(tag.BEXT.CodingHistory, "A=PCM\r\n");
}

TEST(WAV, DataSizeClampedToFile)
{
    TMemoryStream s(Wave(PcmFmt() + "data" + LE32(1000000) + QByteArray(1600, '\0')));
    TWAVTag tag;
    ASSERT_EQ(tag.LoadFromStream(s), 0);
    EXPECT_EQ(tag.SampleDataSize, 1600u);
    // 1600 bytes in 0.1 s means 16000 bytes per second for PcmFmt's format, so PlayTime comes from
    // the clamped size, not the header's.
    EXPECT_NEAR(tag.PlayTime, 0.1, 1e-9);
}

TEST(WAV, WriteRoundTrip)
{
    QTemporaryDir dir;
    for (const char *name : {"ffmpeg-info.wav", "bext.wav", "info-song-nozero.wav", "id3-before-riff.wav"}) {
        const QString path = dir.filePath("w.wav");
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(Fixture(name), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        TWAVTag tag;
        // The load result is not checked: id3-before-riff.wav loads with code 9 in
        // InfoFieldsFromFixtures, yet it must still save with 0 and read back.
        tag.LoadFromFile(path);
        const uint64_t samples = tag.SampleDataSize;
        const bool hadBext = tag.BEXT.Loaded;
        tag.SetTextFrameText("INAM", QStringLiteral("\u00c9crit"));
        tag.SetTextFrameText("IPRD", QStringLiteral("\u65e5\u672c"));
        // An empty text removes the field, so the reloaded tag has no IART.
        tag.SetTextFrameText("IART", QString());
        ASSERT_EQ(tag.SaveToFile(path), 0) << name;
        TWAVTag back;
        back.LoadFromFile(path);
        EXPECT_EQ(back.ReadFrameByNameAsText("INAM"), QStringLiteral("\u00c9crit")) << name;
        EXPECT_EQ(back.ReadFrameByNameAsText("IPRD"), QStringLiteral("\u65e5\u672c")) << name;
        EXPECT_EQ(back.FrameExists("IART"), -1) << name;
        // Changing INFO text must leave the sound data's size, and any bext chunk, as they were.
        EXPECT_EQ(back.SampleDataSize, samples) << name;
        EXPECT_EQ(back.BEXT.Loaded, hadBext) << name;
    }
}

// A RIFF size and a data size claiming more than the file holds: the save always writes the right
// RIFF size; with AutomaticallyFix the data size becomes what the file holds and FixedOnSave says
// so. 64-bit files are not rewritten, so nothing can be fixed there.
TEST(WAV, AutomaticallyFixSizesOnSave)
{
    // sizes-past-end.wav keeps its header's 8000 without repair and gets the 4000 bytes the file
    // holds with repair. A file whose sizes are already right reports fwrFalse. The RF64 file
    // fails the save with 7 and is skipped after the FixedOnSave check.
    struct Case
    {
        const char *file;
        bool fix;
        int code;
        TFixWAVEResult fixed;
        uint32_t dataSizeAfter; // 0: not checked
    } cases[] = {
        {"sizes-past-end.wav", false, 0, fwrFalse, 8000},
        {"sizes-past-end.wav", true, 0, fwrTrue, 4000},
        {"info-song-zero.wav", true, 0, fwrFalse, 4000},
        {"ffmpeg-rf64.wav", true, 7, fwrUnsupported, 0},
        {"ffmpeg-rf64.wav", false, 7, fwrFalse, 0},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        const QString path = dir.filePath("f.wav");
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(Fixture(c.file), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        TWAVTag tag;
        tag.LoadFromFile(path);
        // The sound bytes are taken at the loaded position and size before saving, to compare with
        // where the reloaded tag finds them.
        const QByteArray sound = vtrtest::ReadFile(path).mid(tag.SampleDataStartPosition, qsizetype(tag.SampleDataSize));
        tag.SetTextFrameText("INAM", "Saved");
        tag.FixedOnSave = fwrTrue; // every save reports afresh
        tag.AutomaticallyFix = c.fix;
        EXPECT_EQ(tag.SaveToFile(path), c.code) << c.file;
        EXPECT_EQ(tag.FixedOnSave, c.fixed) << c.file << " fix " << c.fix;
        if (c.code != 0)
            continue;
        const QByteArray after = vtrtest::ReadFile(path);
        // The RIFF size counts everything after its 8-byte id and size field, so a 4052-byte file
        // must hold 4044 there.
        EXPECT_EQ(after.mid(4, 4), LE32(uint32_t(after.size() - 8))) << c.file;
        // The first occurrence of data is taken as the chunk id, so no earlier bytes may spell it.
        const qsizetype data = after.indexOf("data");
        ASSERT_GE(data, 0) << c.file;
        EXPECT_EQ(after.mid(data + 4, 4), LE32(c.dataSizeAfter)) << c.file << " fix " << c.fix;
        TWAVTag back;
        ASSERT_EQ(back.LoadFromFile(path), 0) << c.file;
        EXPECT_EQ(back.ReadFrameByNameAsText("INAM"), "Saved") << c.file;
        EXPECT_EQ(after.mid(back.SampleDataStartPosition, qsizetype(back.SampleDataSize)), sound) << c.file;
        // The length is 0.25 s even when the header still claims 8000 bytes, since loading clamps
        // the data size to what the file holds.
        EXPECT_NEAR(back.PlayTime, 0.25, 1e-9) << c.file;
    }
}
