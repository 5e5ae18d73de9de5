// Damaged and hostile files: each gives the status and partial result it should, never a crash,
// a hang or an allocation the size fields ask for.

#include "Tagwell.Tag.ID3v1.h"
#include "Tagwell.Tag.ID3v2.h"
#include "Tagwell.Tag.WAV.h"

#include "TagBytes.h"
#include "support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>
#include <random>

using namespace tagbytes;

namespace {
QString Fixture(const QString &name)
{
    return vtrtest::FixturePath(QStringLiteral("tags/") + name);
}
} // namespace

TEST(DamagedID3v2, FixturesKeepWhatWasReadBeforeTheDamage)
{
    struct Case
    {
        const char *file;
        int code;
        int frames;
        QString title;
    } cases[] = {
        {"frame-size-4gib.mp3", 0, 2, "Kept"},         // the oversized frame stops the walk
        {"truncated-in-frame.mp3", 0, 2, "Kept"},      // the picture keeps the bytes that exist
        {"tag-size-past-end.mp3", 0, 1, "Kept"},
        {"zero-length-frames.mp3", 0, 3, "Kept"},
        {"garbage-after-frames.mp3", 0, 1, "Kept"},
        {"unsync-ends-in-ff.mp3", 0, 2, "Kept"},
        {"v22-broken-pic.mp3", 0, 3, "Kept"},
    };
    for (const auto &c : cases) {
        TID3v2Tag tag;
        EXPECT_EQ(tag.LoadFromFile(Fixture(c.file)), c.code) << c.file;
        EXPECT_EQ(tag.Count(), c.frames) << c.file;
        EXPECT_EQ(tag.GetUnicodeText("TIT2"), c.title) << c.file;
        for (int i = 0; i < tag.CoverArtCount(); ++i) {
            TMemoryStream picture;
            QString mime, desc;
            uint8_t type;
            tag.GetUnicodeCoverPictureStream(tag.GetFrameIndexOfCoverArtIndex(i), picture, mime, desc, type);
        }
    }
}

TEST(DamagedID3v2, OversizedFrameSetsErrorAndStops)
{
    TID3v2Tag tag;
    TMemoryStream s(Tag(3, Frame23("TIT2", QByteArray("\0A", 2)) + "TPE1" + BE32(0xFFFFFFFF) + QByteArray(2, '\0') +
                              Frame23("TALB", QByteArray("\0B", 2))));
    EXPECT_EQ(tag.LoadFromStream(s), 0);
    EXPECT_EQ(tag.FError, 1);
    EXPECT_EQ(tag.GetUnicodeText("TIT2"), "A");
    EXPECT_EQ(tag.FrameExists("TALB"), -1);
}

TEST(DamagedID3v2, BrokenVersion22PicturesStayReadable)
{
    // PIC frames cut inside the format, inside the description, and empty.
    for (const QByteArray &pic : {QByteArray("\x00JP", 3), QByteArray("\x01PNG\x03\xFF\xFE" "a", 8), QByteArray()}) {
        TID3v2Tag tag;
        TMemoryStream s(Tag(2, Frame22("PIC", pic) + Frame22("TT2", QByteArray("\0T", 2))));
        EXPECT_EQ(tag.LoadFromStream(s), 0);
        EXPECT_EQ(tag.GetUnicodeText("TIT2"), "T");
        EXPECT_EQ(tag.CoverArtCount(), 1);
    }
}

TEST(DamagedID3v2, MpegSearchIsBounded)
{
    // Sync-like bytes everywhere but no two consecutive valid frames.
    QByteArray noise;
    for (int i = 0; i < 100000; ++i)
        noise += (i % 3 == 0) ? char(0xFF) : char(0xFB);
    TID3v2Tag tag;
    TMemoryStream s(noise);
    EXPECT_EQ(tag.LoadFromStream(s), 1);
    EXPECT_EQ(tag.SourceFileType(), sftUnknown);
    EXPECT_EQ(tag.PlayTime(), 0);
}

TEST(DamagedWAV, ChunkSizesPastTheEnd)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        int code;
        QString title;
    } cases[] = {
        {"list size huge", Wave(PcmFmt() + "LIST" + LE32(0xFFFFFFF0) + "INFO" + Chunk("INAM", QByteArray("T\0", 2))), 0, "T"},
        {"sub-chunk past end", Wave("LIST" + LE32(30) + "INFO" + Chunk("INAM", QByteArray("T\0", 2)) + "IART" + LE32(0x7FFFFFFF)), 65535, "T"},
        {"riff size zero", "RIFF" + LE32(0) + "WAVE" + Chunk("LIST", "INFO" + Chunk("INAM", QByteArray("T\0", 2))), 0, "T"},
        {"truncated header", QByteArray("RIFF\x10\0\0\0WA", 10), 0, ""},
        {"chunk size max", Wave("junk" + LE32(0xFFFFFFFF) + "xx"), 0, ""},
        {"rf64 without ds64", "RF64" + LE32(0xFFFFFFFF) + "WAVE" + PcmFmt() + "data" + LE32(0xFFFFFFFF) + "abcd", 0, ""},
    };
    for (const auto &c : cases) {
        TWAVTag tag;
        TMemoryStream s(c.bytes);
        EXPECT_EQ(tag.LoadFromStream(s), c.code) << c.name;
        EXPECT_EQ(tag.ReadFrameByNameAsText("INAM"), c.title) << c.name;
    }
}

// Every fixture and every crash the fuzzers found, cut at many lengths and with bytes flipped:
// the readers must come back, whatever they return.
TEST(DamagedAll, TruncatedAndFlippedFixturesNeverCrash)
{
    QStringList files;
    for (const QString &dir : {QStringLiteral("tags"), QStringLiteral("tags/fuzz")}) {
        const QDir d(vtrtest::FixturePath(dir));
        for (const QString &name : d.entryList(QDir::Files))
            if (!name.endsWith(".py") && !name.endsWith(".md"))
                files << d.filePath(name);
    }
    ASSERT_GT(files.size(), 30);
    std::mt19937 rng(99);
    for (const QString &path : files) {
        const QByteArray bytes = vtrtest::ReadFile(path);
        for (int variant = 0; variant < 24; ++variant) {
            QByteArray b = bytes;
            if (variant < 12) {
                b.truncate(b.size() * variant / 12);
            } else {
                for (int i = 0; i < 8 && !b.isEmpty(); ++i)
                    b[int(rng() % uint32_t(b.size()))] = char(rng());
            }
            TMemoryStream s1(b), s2(b), s3(b);
            TID3v2Tag id3;
            id3.LoadFromStream(s1, variant % 2 == 0);
            id3.GetUnicodeText("TIT2");
            id3.PlayTime();
            TWAVTag wav;
            wav.LoadFromStream(s2);
            wav.ReadFrameByNameAsText("INAM");
            TID3v1Tag v1;
            v1.LoadFromStream(s3);
        }
    }
}

// Inputs the fuzzers found, named for their defect.
TEST(FuzzFindings, WaveWalksStopAtSizesPastTheEnd)
{
    struct Case
    {
        const char *file;
        int code;
        QString title;
    } cases[] = {
        // RF64 "data" with the 64-bit size from "ds64" near 2^64: the chunk walk wrapped around.
        {"rf64-ds64-data-size-overflow-hang.wav", 0, "RF Title"},
    };
    for (const auto &c : cases) {
        TWAVTag wav;
        EXPECT_EQ(wav.LoadFromFile(Fixture(QStringLiteral("fuzz/") + QLatin1String(c.file))), c.code) << c.file;
        EXPECT_EQ(wav.ReadFrameByNameAsText("INAM"), c.title) << c.file;
        TID3v2Tag id3;
        EXPECT_EQ(id3.LoadFromFile(Fixture(QStringLiteral("fuzz/") + QLatin1String(c.file))), 1) << c.file;
    }
}
