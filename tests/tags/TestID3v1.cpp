/*
 * Checks the ID3v1 reader against tags built in memory by V1 and against fixture files, comparing
 * title, artist, track, genre text, the load status and the Lyrics3 size. Built tags go through
 * TMemoryStream and fixtures through LoadFromFile. In Lyrics3SizeAndFiles one TID3v1Tag is reused
 * for several loads, and LyricsSize must fall back to 0 on the second load, so each load has to
 * replace what the previous one set.
 */
#include "Tagwell.Tag.ID3v1.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {
// Builds a 128-byte block: 3 for "TAG", then 30 each for title, artist and album, 4 for the year
// and 30 for the comment, then one genre byte. leftJustified with truncate cuts the title and
// comment to 30 bytes or pads them with zeros, the artist is always "Artist", the album stays all
// zeros and the year is "1999".
QByteArray V1(const QByteArray &title, const QByteArray &comment30, uint8_t genre)
{
    QByteArray t = "TAG" + title.leftJustified(30, '\0', true) + QByteArray("Artist").leftJustified(30, '\0') +
                   QByteArray(30, '\0') + "1999" + comment30.leftJustified(30, '\0', true);
    t += char(genre);
    return t;
}
} // namespace

TEST(ID3v1, FieldsTrackAndGenre)
{
    // In the "v1.1 track" case the comment is 7 + 22 = 29 bytes, ending in a zero, and 0x05 sits
    // in the last comment byte, so the track reads 5 and the 500 'x' bytes before the tag are
    // skipped. A three-byte "TAG" file still loads with 0 and genre 0.
    struct Case
    {
        const char *name;
        QByteArray bytes;
        int code;
        QString title;
        int track;
        QString genre;
        bool unknownAsOther;
    } cases[] = {
        {"v1.1 track", QByteArray(500, 'x') + V1("  Title  ", QByteArray("comment") + QByteArray(22, '\0') + '\x05', 17),
         0, "Title", 5, "Rock", false},
        {"plain v1", V1("T", QByteArray(30, 'c'), 67), 0, "T", 0, "Psychedelic", false},
        {"cp1252", V1("\x80uro \xE9", "", 191), 0, QStringLiteral("\u20acuro \u00e9"), 0, "Psybient", false},
        {"no genre", V1("T", "", 255), 0, "T", 0, "", false},
        {"unknown genre", V1("T", "", 200), 0, "T", 0, "200", false},
        {"unknown as other", V1("T", "", 200), 0, "T", 0, "Other", true},
        {"no tag", QByteArray(300, 'a'), 65535, "", 0, "", false},
        {"tiny file", QByteArray("TAG", 3), 0, "", 0, "Blues", false},
    };
    for (const auto &c : cases) {
        TID3v1Tag tag;
        // With the flag off, the unknown genre 200 reads back as the text "200"; with it on, it
        // reads as "Other". Genre 255 gives an empty string, and 191 is the highest value that
        // gets a name.
        tag.TreatUnknownGenresAsOther = c.unknownAsOther;
        TMemoryStream s(c.bytes);
        EXPECT_EQ(tag.LoadFromStream(s), c.code) << c.name;
        EXPECT_EQ(tag.Loaded, c.code == 0) << c.name;
        EXPECT_EQ(tag.Title, c.title) << c.name;
        EXPECT_EQ(tag.Track, c.track) << c.name;
        EXPECT_EQ(tag.GenreText(), c.genre) << c.name;
    }
}

TEST(ID3v1, GenreTableEnds)
{
    // Both ends of the name table: 191 is the last entry with a name and 192 is already empty.
    EXPECT_EQ(TID3v1Tag::GenreName(0), "Blues");
    EXPECT_EQ(TID3v1Tag::GenreName(79), "Hard Rock");
    EXPECT_EQ(TID3v1Tag::GenreName(147), "Synthpop");
    EXPECT_EQ(TID3v1Tag::GenreName(191), "Psybient");
    EXPECT_EQ(TID3v1Tag::GenreName(192), "");
}

TEST(ID3v1, Lyrics3SizeAndFiles)
{
    TID3v1Tag tag;
    EXPECT_EQ(tag.LoadFromFile(vtrtest::FixturePath("tags/lyrics3-id3v1.mp3")), 0);
    EXPECT_EQ(tag.Title, "Lyr");
    // "LYRICSBEGIN" + two fields (11 + 11 + 13 bytes) + size digits and "LYRICS200".
    EXPECT_EQ(tag.LyricsSize, 11 + 11 + 13 + 15);
    EXPECT_TRUE(tag.Lyrics3Fields.contains("LYR00005hello"));

    EXPECT_EQ(tag.LoadFromFile(vtrtest::FixturePath("tags/id3v1-only.mp3")), 0);
    EXPECT_EQ(tag.Title, "V1 Title");
    EXPECT_EQ(tag.Artist, "V1 Artist");
    EXPECT_EQ(tag.Track, 5);
    EXPECT_EQ(tag.LyricsSize, 0);

    // The sine-cbr fixture has no ID3v1 block and gives 65535, as "no tag" does above; a path that
    // cannot be opened gives 3.
    EXPECT_EQ(tag.LoadFromFile(vtrtest::FixturePath("tags/sine-cbr.mp3")), 65535);
    EXPECT_EQ(tag.LoadFromFile("/nonexistent.mp3"), 3);
}

TEST(ID3v1, BrokenLyrics3SizeIsNotCounted)
{
    // "LYRICS200" with a size pointing before the file start, and one without "LYRICSBEGIN".
    for (const QByteArray &digits : {QByteArray("999999"), QByteArray("000020")}) {
        // Each stream is 100 'a' bytes, six size digits, "LYRICS200" and a 128-byte tag. 999999
        // reaches back past the start of the stream, and 000020 lands among the 'a' bytes where no
        // "LYRICSBEGIN" is, so LyricsSize stays 0 while the tag itself still loads.
        const QByteArray bytes = QByteArray(100, 'a') + digits + "LYRICS200" + V1("T", "", 1);
        TMemoryStream s(bytes);
        TID3v1Tag tag;
        EXPECT_EQ(tag.LoadFromStream(s), 0);
        EXPECT_EQ(tag.LyricsSize, 0) << digits.constData();
    }
}
