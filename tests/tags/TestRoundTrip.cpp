// Saving a loaded tag with compressed frames and data-length indicators, as version 2.3 and 2.4,
// checked by our reader and by mutagen.

#include "Tagwell.Tag.ID3v2.h"

#include "Mutagen.h"
#include "TagBytes.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Saves ID3v2 tags whose frames are stored compressed and checks that only the edited frame
// changes. The first test loads each fixture, snapshots every frame with Frames, replaces the
// title and saves as 2.3 and as 2.4. It then reloads, compares the snapshots index by index, and
// compares mutagen's frame dump of the fixture with that of the saved file. The second test builds
// a version-4 tag in memory whose comment, lyrics and picture are compressed, calls each setter
// and checks that every mark is cleared.
QString Fixture(const char *name)
{
    return vtrtest::FixturePath(QStringLiteral("tags/") + QLatin1String(name));
}

// A snapshot of one frame: its id, the bytes as stored (still deflated for compressed frames), the
// compressed mark and the data-length indicator value.
struct FrameCopy
{
    std::string id;
    QByteArray data;
    bool compressed;
    uint32_t dataLength;
};

std::vector<FrameCopy> Frames(const TID3v2Tag &tag)
{
    std::vector<FrameCopy> out;
    for (int i = 0; i < tag.Count(); ++i) {
        const TID3v2Frame *f = tag.Frame(i);
        out.push_back({std::string(f->IDString()), f->Stream.Data(), f->Compressed, f->DataLengthIndicatorValue});
    }
    return out;
}

// The inflated size of a zlib stream.
qsizetype InflatedSize(const QByteArray &deflated, uint32_t expected)
{
    // qUncompress expects a 4-byte big-endian length before the zlib data, so the indicator value
    // is put there. For example, a frame announcing 200 bytes is prefixed 00 00 00 C8. A broken
    // stream gives an empty array and size 0, which fails the comparison.
    return qUncompress(tagbytes::BE32(expected) + deflated).size();
}

} // namespace

TEST(ID3v2SaveRoundTrip, CompressedAndDataLengthFramesSurviveBothVersions)
{
    const QString title = QStringLiteral("New Title \u00e9");
    QTemporaryDir dir;
    for (const char *source : {"compressed-dli-v24.mp3", "compressed-v23.mp3"}) {
        for (TID3v2SaveVersion version : {sfid3v23, sfid3v24}) {
            const std::string name = std::string(source) + (version == sfid3v23 ? " as 2.3" : " as 2.4");
            const QString path = dir.filePath(QStringLiteral("rt.mp3"));
            // QFile::copy won't replace an existing file, so the previous iteration's output is
            // removed first.
            QFile::remove(path);
            ASSERT_TRUE(QFile::copy(Fixture(source), path));
            // Made writable so the save can rewrite the copy, whatever permissions it got.
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

            TID3v2Tag tag;
            ASSERT_EQ(tag.LoadFromFile(path), 0) << name;
            const std::vector<FrameCopy> before = Frames(tag);
            // The fixture's compressed frames announce their inflated sizes, one of them 128 or more.
            for (const FrameCopy &f : before)
                if (f.compressed) {
                    EXPECT_EQ(InflatedSize(f.data, f.dataLength), qsizetype(f.dataLength)) << name << " " << f.id;
                }
            // The title must start out compressed, or the later check that it lost its marks would
            // prove nothing.
            ASSERT_TRUE(tag.Frame(tag.FrameExists("TIT2"))->Compressed) << name;
            tag.SetUnicodeText("TIT2", title);
            tag.WriteVersion = version;
            ASSERT_EQ(tag.SaveToFile(path), 0) << name;

            TID3v2Tag back;
            ASSERT_EQ(back.LoadFromFile(path), 0) << name;
            EXPECT_EQ(back.MajorVersion, version == sfid3v23 ? 3 : 4) << name;
            EXPECT_EQ(back.GetUnicodeText("TIT2"), title) << name;
            const std::vector<FrameCopy> after = Frames(back);
            ASSERT_EQ(after.size(), before.size()) << name;
            for (size_t i = 0; i < before.size(); ++i) {
                EXPECT_EQ(after[i].id, before[i].id) << name;
                if (before[i].id == "TIT2") {
                    const TID3v2Frame *t = back.Frame(int(i));
                    EXPECT_FALSE(t->Compressed || t->Encrypted || t->DataLengthIndicator) << name;
                    continue;
                }
                // Untouched frames keep their stored bytes exactly, so a save must neither inflate
                // nor re-deflate them.
                EXPECT_EQ(after[i].data, before[i].data) << name << " " << before[i].id;
                EXPECT_EQ(after[i].compressed, before[i].compressed) << name << " " << before[i].id;
                if (before[i].compressed) {
                    // 2.4 writes this value synchsafe and 2.3 writes it as a plain 32-bit number.
                    // From 128 upward the two forms differ, so writing the wrong form would show
                    // up here.
                    EXPECT_EQ(after[i].dataLength, before[i].dataLength) << name << " " << before[i].id;
                }
            }

            // mutagen inflates the compressed frames: every frame but the title reads as before.
            QByteArray raw;
            const QJsonObject all = mutagen::Run(mutagen::FramesScript, {Fixture(source), path}, &raw);
            ASSERT_EQ(all.size(), 2) << name << "\n" << raw.constData();
            QJsonObject expected = all.value(Fixture(source)).toObject().value("frames").toObject();
            const QJsonObject saved = all.value(path).toObject();
            ASSERT_TRUE(expected.contains("TIT2")) << name;
            // The title is the only expected difference, written in the dump's id=value form.
            expected["TIT2"] = QStringLiteral("TIT2=") + title;
            EXPECT_EQ(saved.value("version").toString(), version == sfid3v23 ? "2.3" : "2.4") << name;
            EXPECT_EQ(saved.value("frames").toObject(), expected)
                << name << "\n" << QJsonDocument(saved).toJson().constData();
        }
    }
}

// The other setters replace compressed content the same way.
TEST(ID3v2SaveRoundTrip, CommentLyricsAndPictureSettersDropTheOldMarks)
{
    using namespace tagbytes;
    // qCompress puts a 4-byte length before the zlib stream, and mid(4) drops it. The 8 raw bytes
    // are a text-encoding byte, the language eng, an empty description's terminator and the text
    // old, which is why the indicator is Synchsafe(8).
    const QByteArray packed = qCompress(QByteArray("\0eng\0old", 8)).mid(4);
    const QByteArray body = Frame24("COMM", Synchsafe(8) + packed, 0x0009) +
                            Frame24("USLT", Synchsafe(8) + packed, 0x0009) +
                            Frame24("APIC", '\x80' + Synchsafe(8) + packed, 0x000D); // encrypted: method byte first
    TID3v2Tag tag;
    TMemoryStream stream(Tag(4, body));
    ASSERT_EQ(tag.LoadFromStream(stream), 0);
    ASSERT_EQ(tag.Count(), 3);
    const TLanguageID lang{'e', 'n', 'g'};
    tag.SetUnicodeComment("COMM", "new comment", lang, "");
    tag.SetUnicodeLyrics("USLT", "new lyrics", lang, "");
    TMemoryStream picture(QByteArray("\x89PNG", 4));
    // Index 2 is the APIC frame, the third one in the body.
    tag.SetUnicodeCoverPictureFromStream(2, "", picture, "image/png", 3);
    for (int i = 0; i < 3; ++i) {
        const TID3v2Frame *f = tag.Frame(i);
        EXPECT_FALSE(f->Compressed || f->Encrypted || f->DataLengthIndicator) << f->IDString();
        // The stored indicator value is reset as well, not just the mark.
        EXPECT_EQ(f->DataLengthIndicatorValue, 0u) << f->IDString();
    }
}
