/*
 * Reads the 128-byte ID3v1 or ID3v1.1 tag at the end of a file and, when one is present, a Lyrics3
 * v2 block stored just before it. LoadFromFile checks and opens the file and hands the stream to
 * LoadFromStream, which decodes the fixed fields through DecodeField and then checks for the
 * lyrics footer. The genre byte is kept as a number and turned into text through the genre table
 * by GenreText, with 255 meaning no genre.
 */
#include "Tagwell.Tag.ID3v1.h"

#include "Tagwell.Text.h"

#include <QFileInfo>

#include <cstring>
#include <memory>

namespace {
// The first ID3v1 list (0..79) continued by the common extension through Psybient.
const char *const Genres[TID3v1Tag::GenreCount] = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz", "Metal",
    "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno", "Industrial",
    "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop", "Vocal",
    "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental", "Acid", "House", "Game", "Sound Clip",
    "Gospel", "Noise", "AlternRock", "Bass", "Soul", "Punk", "Space", "Meditative", "Instrumental Pop",
    "Instrumental Rock", "Ethnic", "Gothic", "Darkwave", "Techno-Industrial", "Electronic", "Pop-Folk",
    "Eurodance", "Dream", "Southern Rock", "Comedy", "Cult", "Gangsta", "Top 40", "Christian Rap", "Pop/Funk",
    "Jungle", "Native American", "Cabaret", "New Wave", "Psychedelic", "Rave", "Showtunes", "Trailer", "Lo-Fi",
    "Tribal", "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock",
    "Folk", "Folk-Rock", "National Folk", "Swing", "Fast Fusion", "Bebob", "Latin", "Revival", "Celtic",
    "Bluegrass", "Avantgarde", "Gothic Rock", "Progressive Rock", "Psychedelic Rock", "Symphonic Rock",
    "Slow Rock", "Big Band", "Chorus", "Easy Listening", "Acoustic", "Humour", "Speech", "Chanson", "Opera",
    "Chamber Music", "Sonata", "Symphony", "Booty Bass", "Primus", "Porn Groove", "Satire", "Slow Jam", "Club",
    "Tango", "Samba", "Folklore", "Ballad", "Power Ballad", "Rhythmic Soul", "Freestyle", "Duet", "Punk Rock",
    "Drum Solo", "A capella", "Euro-House", "Dance Hall", "Goa", "Drum & Bass", "Club-House", "Hardcore",
    "Terror", "Indie", "BritPop", "Negerpunk", "Polsk Punk", "Beat", "Christian Gangsta Rap", "Heavy Metal",
    "Black Metal", "Crossover", "Contemporary Christian", "Christian Rock", "Merengue", "Salsa", "Thrash Metal",
    "Anime", "JPop", "Synthpop", "Abstract", "Art Rock", "Baroque", "Bhangra", "Big Beat", "Breakbeat",
    "Chillout", "Downtempo", "Dub", "EBM", "Eclectic", "Electro", "Electroclash", "Emo", "Experimental",
    "Garage", "Global", "IDM", "Illbient", "Industro-Goth", "Jam Band", "Krautrock", "Leftfield", "Lounge",
    "Math Rock", "New Romantic", "Nu-Breakz", "Post-Punk", "Post-Rock", "Psytrance", "Shoegaze", "Space Rock",
    "Trop Rock", "World Music", "Neoclassical", "Audiobook", "Audio Theatre", "Neue Deutsche Welle", "Podcast",
    "Indie Rock", "G-Funk", "Dubstep", "Garage Rock", "Psybient",
};
} // namespace

void TID3v1Tag::Clear()
{
    Loaded = false;
    Title.clear();
    Artist.clear();
    Album.clear();
    Year.clear();
    Comment.clear();
    Track = 0;
    // 255 marks no genre, for which GenreText returns empty.
    Genre = 255;
    LyricsSize = 0;
    Lyrics3Fields.clear();
}

QString TID3v1Tag::GenreName(int index)
{
    if (index < 0 || index >= GenreCount)
        return QString();
    return QString::fromLatin1(Genres[index]);
}

QString TID3v1Tag::GenreText() const
{
    if (Genre < GenreCount)
        return GenreName(Genre);
    if (Genre == 255)
        return QString();
    // Values past the table other than 255 become "Other" or their decimal number, depending on
    // TreatUnknownGenresAsOther.
    if (TreatUnknownGenresAsOther)
        return QStringLiteral("Other");
    return QString::number(Genre);
}

QString TID3v1Tag::DecodeField(const char *data, int size) const
{
    // Fields are NUL-padded: decoding stops at the first zero byte or after size bytes, whichever
    // comes first, so a full 30-byte field without a terminator is taken whole.
    int n = 0;
    while (n < size && data[n] != 0)
        ++n;
    QString text = ReturnANSIText ? tagtext::AnsiToUnicode(data, n) : tagtext::Latin1ToUnicode(data, n);
    return TrimText ? tagtext::TrimControls(text) : text;
}

int TID3v1Tag::LoadFromFile(const QString &fileName)
{
    Clear();
    // Returns 3 for a path that is not a regular file and 4 when the file cannot be opened;
    // otherwise the stream's own codes are returned.
    if (!QFileInfo(fileName).isFile())
        return 3;
    const std::unique_ptr<TFileStream> file = OpenFileForReading(fileName);
    if (!file)
        return 4;
    return LoadFromStream(*file);
}

int TID3v1Tag::LoadFromStream(TStream &stream)
{
    Clear();
    try {
        const int64_t size = stream.Size();
        char tag[128];
        // Streams shorter than 128 bytes are read from the start and zero-filled, so they fail the
        // "TAG" check.
        stream.Seek(size > 128 ? size - 128 : 0, TSeekOrigin::soBeginning);
        stream.ReadZeroFilled(tag, 128);
        if (std::memcmp(tag, "TAG", 3) != 0)
            return 65535;
        Loaded = true;
        // Layout: "TAG", title 30, artist 30, album 30, year 4, comment 30, genre 1.
        Title = DecodeField(tag + 3, 30);
        Artist = DecodeField(tag + 33, 30);
        Album = DecodeField(tag + 63, 30);
        Year = DecodeField(tag + 93, 4);
        // Decoding stops at the first zero, so with an ID3v1.1 track number the comment ends
        // before byte 125 and never contains the track byte.
        Comment = DecodeField(tag + 97, 30);
        if (tag[125] == 0 && tag[126] != 0) // ID3v1.1: the 29th comment byte is zero
            Track = uint8_t(tag[126]);
        Genre = uint8_t(tag[127]);

        // Lyrics3 v2: "LYRICS200" and a six-digit size just before "TAG", "LYRICSBEGIN" at the
        // start of the block. Counted only when all three agree, so a stray size eats no audio.
        if (size > 128 + 15) {
            char foot[15];
            // The 15-byte footer sits directly before the 128-byte tag: six ASCII digits, then
            // "LYRICS200".
            stream.Seek(size - 143, TSeekOrigin::soBeginning);
            stream.ReadZeroFilled(foot, 15);
            if (std::memcmp(foot + 6, "LYRICS200", 9) == 0) {
                bool digits = true;
                int64_t lyricsSize = 0;
                // Non-digit bytes still enter the sum, but the digits flag discards the result.
                for (int i = 0; i < 6; ++i) {
                    if (foot[i] < '0' || foot[i] > '9')
                        digits = false;
                    lyricsSize = lyricsSize * 10 + (foot[i] - '0');
                }
                // The size covers the block from "LYRICSBEGIN" up to the footer, so it is at least
                // 11 and must fit before footer and tag. Example: a 10,000-byte file with "000500"
                // reads 500 bytes from offset 9357, and LyricsSize becomes 515, block plus footer.
                if (digits && lyricsSize >= 11 && lyricsSize + 143 <= size) {
                    stream.Seek(size - 143 - lyricsSize, TSeekOrigin::soBeginning);
                    const QByteArray block = stream.ReadBytes(lyricsSize);
                    if (block.startsWith("LYRICSBEGIN")) {
                        LyricsSize = lyricsSize + 15;
                        // Keeps the raw field text after "LYRICSBEGIN", unsplit.
                        Lyrics3Fields = tagtext::Latin1ToUnicode(block.constData() + 11, block.size() - 11);
                    }
                }
            }
        }
        return 0;
    } catch (const std::exception &) {
        // Any exception while reading reports 4 and keeps whatever was decoded so far, with Loaded
        // possibly already true.
        return 4;
    }
}
