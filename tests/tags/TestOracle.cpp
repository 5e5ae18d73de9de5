// Our readers against independent ones: mutagen (python3) for ID3v2 in MP3 files, TagLib for
// WAVE INFO and audio properties. Only where their rules agree with ours: mutagen does not trim,
// TagLib reads more than TYER as the year, so those fields are left out here.

#include "Tagwell.Tag.ID3v2.h"
#include "Tagwell.Tag.WAV.h"

#include "Mutagen.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <taglib/fileref.h>
#include <taglib/infotag.h>
#include <taglib/wavfile.h>

namespace {

// Checks the ID3v2 and WAVE readers against readings from other libraries. The embedded Python
// script opens each path given after -c with mutagen and prints one JSON object keyed by that
// path. Each entry holds title, artist, album, picture count, the first picture's MIME type and
// SHA-1, length and sample rate. When a file has no tag, the empty-dict fallback makes every text
// field empty and the picture fields empty or zero. A text frame with several strings is joined
// with CR LF, so our reader must join them the same way to match. The WAVE test needs no script:
// it opens each fixture with TagLib in-process.
const char *MutagenScript = R"PY(
import hashlib, json, sys
from mutagen.mp3 import MP3
from mutagen.id3 import ID3
out = {}
for path in sys.argv[1:]:
    f = MP3(path, ID3=ID3)
    tags = f.tags or {}
    def text(fid):
        frame = tags.get(fid) if tags else None
        return '\r\n'.join(str(t) for t in frame.text) if frame else ''
    pics = tags.getall('APIC') if tags else []
    out[path] = {
        'title': text('TIT2'), 'artist': text('TPE1'), 'album': text('TALB'),
        'pictures': len(pics),
        'mime': pics[0].mime if pics else '',
        'sha1': hashlib.sha1(pics[0].data).hexdigest() if pics else '',
        'length': f.info.length, 'sample_rate': f.info.sample_rate,
    }
print(json.dumps(out))
)PY";

} // namespace

TEST(Oracle, Id3v2AgainstMutagen)
{
    const QDir dir(vtrtest::FixturePath("tags"));
    QStringList files;
    // The same path strings go to the script and later serve as JSON keys, so they must match
    // exactly.
    for (const char *name : {"id3v23-full.mp3", "id3v24-utf8.mp3", "two-pictures.mp3", "id3v23-vbr.mp3",
                             "id3v23-unsync-ff-picture.mp3", "id3v24-frame-unsync.mp3", "id3v22-pic.mp3",
                             "sine-cbr.mp3", "sine-vbr.mp3", "mpeg25-mono.mp3", "extheader-v23.mp3",
                             "extheader-v24.mp3"})
        files << dir.filePath(QLatin1String(name));
    QByteArray output;
    // A nonzero result stops the test and prints whatever the script wrote.
    ASSERT_EQ(vtrtest::RunProgram(mutagen::Python(), QStringList{"-c", MutagenScript} + files, &output), 0) << output.constData();
    const QJsonObject all = QJsonDocument::fromJson(output).object();
    // A repeated path would collapse into one JSON key, so the counts would differ.
    ASSERT_EQ(all.size(), files.size()) << output.constData();
    for (const QString &path : files) {
        const QJsonObject o = all.value(path).toObject();
        TID3v2Tag tag;
        // Trimming is off so both sides compare the untrimmed frame text.
        tag.TrimText = false;
        tag.LoadFromFile(path);
        const std::string name = QFileInfo(path).fileName().toStdString();
        EXPECT_EQ(tag.GetUnicodeText("TIT2"), o["title"].toString()) << name;
        EXPECT_EQ(tag.GetUnicodeText("TPE1"), o["artist"].toString()) << name;
        EXPECT_EQ(tag.GetUnicodeText("TALB"), o["album"].toString()) << name;
        EXPECT_EQ(tag.CoverArtCount(), o["pictures"].toInt()) << name;
        if (tag.CoverArtCount() > 0) {
            TMemoryStream picture;
            QString mime, desc;
            uint8_t type;
            // Only the first picture is compared. Its cover index is mapped to a frame index
            // because the picture getter takes a frame index.
            tag.GetUnicodeCoverPictureStream(tag.GetFrameIndexOfCoverArtIndex(0), picture, mime, desc, type);
            EXPECT_EQ(mime, o["mime"].toString()) << name;
            // Both sides give lower-case hex digests, so the strings compare directly.
            EXPECT_EQ(QString::fromLatin1(QCryptographicHash::hash(picture.Data(), QCryptographicHash::Sha1).toHex()),
                      o["sha1"].toString())
                << name;
        }
        EXPECT_EQ(int(tag.MPEGInfo.SampleRate), o["sample_rate"].toInt()) << name;
        // Within one MPEG frame (mutagen counts the decoder delay differently).
        EXPECT_NEAR(tag.PlayTime(), o["length"].toDouble(), 0.03) << name;
    }
}

TEST(Oracle, WaveInfoAgainstTagLib)
{
    // TagLib 1.13 reads neither RF64 nor non-UTF-8 INFO text, so those files are left out.
    for (const char *name : {"info-song-zero.wav", "info-after-adtl.wav", "ffmpeg-info.wav", "bext.wav",
                             "info-song-nozero.wav", "ffmpeg-adpcm-fact.wav"}) {
        const QString path = vtrtest::FixturePath(QStringLiteral("tags/") + QLatin1String(name));
        // TagLib takes an 8-bit path, so the name is encoded with the local file-name encoding.
        TagLib::RIFF::WAV::File ref(QFile::encodeName(path).constData());
        // Stops on an invalid file, since audioProperties() is dereferenced below without a check.
        ASSERT_TRUE(ref.isValid()) << name;
        TWAVTag tag;
        tag.LoadFromFile(path);
        // If TagLib finds no INFO tag, only the audio properties are compared.
        if (ref.hasInfoTag()) {
            EXPECT_EQ(tag.ReadFrameByNameAsText("INAM"), QString::fromStdWString(ref.InfoTag()->title().toWString())) << name;
            EXPECT_EQ(tag.ReadFrameByNameAsText("IART"), QString::fromStdWString(ref.InfoTag()->artist().toWString())) << name;
        }
        EXPECT_EQ(tag.Attributes.SamplesPerSec, uint32_t(ref.audioProperties()->sampleRate())) << name;
        // For compressed formats TagLib derives the rate from the data; we take the header's.
        if (tag.Attributes.FormatTag == 1) {
            EXPECT_EQ(tag.BitRate, ref.audioProperties()->bitrate()) << name;
        }
        // PlayTime is in seconds and TagLib's length is in whole milliseconds, hence the scaling
        // and the 1 ms margin for rounding.
        EXPECT_NEAR(tag.PlayTime * 1000, ref.audioProperties()->lengthInMilliseconds(), 1) << name;
    }
}
