// bench_tags [FILES_PER_FORMAT] [FOLDER]
// Generates FILES_PER_FORMAT MP3 files (ID3v2.3 tag with title, artist and a 24 KB picture in
// front of real MPEG audio made by lame) and as many WAV files (INFO list in front of PCM data),
// then reads title, artist and the first picture's bytes from every file with our readers and
// with TagLib, and prints files per second for each, the ratio, and how many bytes each read
// from the files (from /proc/self/io). Each reader makes three passes; the best one counts.
// Needs sox and lame on PATH for the audio.

#include "Tagwell.Tag.ID3v2.h"
#include "Tagwell.Tag.WAV.h"
#include "TagBench.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mpegfile.h>
#include <taglib/wavfile.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <utility>

namespace {

// Encodes n as an ID3v2 synchsafe integer: four bytes of seven bits each, high byte first, so no
// byte has its top bit set. For example, 200 = 1*128 + 72 becomes 00 00 01 48 (hex). Bits above
// the 28th are dropped.
QByteArray Synchsafe(uint32_t n)
{
    const char b[4] = {char((n >> 21) & 0x7F), char((n >> 14) & 0x7F), char((n >> 7) & 0x7F), char(n & 0x7F)};
    return QByteArray(b, 4);
}

// Big-endian byte order, as ID3v2.3 frame sizes use.
QByteArray BE32(uint32_t n)
{
    const char b[4] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
    return QByteArray(b, 4);
}

// Little-endian byte order, as RIFF chunk sizes and WAV fmt fields use.
QByteArray LE32(uint32_t n)
{
    const char b[4] = {char(n), char(n >> 8), char(n >> 16), char(n >> 24)};
    return QByteArray(b, 4);
}

// Builds an ID3v2.3 frame: the four-character ID, the data size as a plain big-endian 32-bit
// number (version 2.3 frame sizes are not synchsafe), two zero flag bytes, then the data.
QByteArray Frame23(const QByteArray &id, const QByteArray &data)
{
    return id + BE32(uint32_t(data.size())) + QByteArray(2, '\0') + data;
}

// Builds a RIFF chunk: ID, little-endian data size, data, and a zero pad byte when the size is odd
// so the next chunk starts on an even offset. The stored size leaves the pad out. For example,
// "Title 12" plus its terminator is 9 bytes, stored as 9 and written as 10.
QByteArray Chunk(const QByteArray &id, const QByteArray &data)
{
    QByteArray c = id + LE32(uint32_t(data.size())) + data;
    if (data.size() & 1)
        c += '\0';
    return c;
}

// Returns this process's rchar counter from /proc/self/io (Linux), the bytes passed through read
// calls whether or not they came from the page cache, or -1 when the file or the key is missing.
int64_t BytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    int64_t value = 0;
    // Each line is "key: value", so reading a word and then a number walks the pairs; the key
    // keeps its colon.
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

// Figures for one reader: the best pass time, the bytes read in that pass, and the sum the reader
// returned, printed so both readers can be seen to have found the same data.
struct Result
{
    double seconds = 1e9;
    int64_t bytes = 0;
    int64_t checksum = 0;
};

// Reads every MP3 and then every WAV with read (the bool tells it the file is an MP3), three times
// through BestOfThree. Bytes and checksum come from the fastest pass, the bytes being the rchar
// difference around it.
Result Measure(const QStringList &mp3, const QStringList &wav, const std::function<int64_t(const QString &, bool)> &read)
{
    const auto best = BestOfThree([&] {
        const int64_t before = BytesRead();
        int64_t sum = 0;
        for (const QString &f : mp3)
            sum += read(f, true);
        for (const QString &f : wav)
            sum += read(f, false);
        return std::pair(sum, BytesRead() - before);
    });
    return {best.Seconds, best.Result.second, best.Result.first};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const TTagBenchArgs args(argc, argv, 1500);
    const int count = args.Count;
    const QString &dir = args.Dir;

    // One second of real audio per format.
    const QString wavSource = dir + "/source.wav", mp3Source = dir + "/source.mp3";
    // The sine is generated and encoded once; every MP3 reuses these bytes as its audio, so the
    // files differ only in their tags.
    if (QProcess::execute("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", wavSource, "synth", "1", "sine", "440"}) != 0 ||
        QProcess::execute("lame", {"--quiet", "-b", "128", wavSource, mp3Source}) != 0) {
        std::fprintf(stderr, "sox and lame are needed\n");
        return 1;
    }
    QFile mf(mp3Source);
    mf.open(QIODevice::ReadOnly);
    const QByteArray audio = mf.readAll();
    // 16000 zero bytes, one second at the byte rate written in the fmt chunk below.
    QByteArray pcm(16000, '\0');
    QByteArray picture(24 * 1024, '\0');
    // A fixed seed gives the same picture bytes on every run, so both readers always read
    // identical files.
    std::mt19937 rng(7);
    for (auto &c : picture)
        c = char(rng());
    picture[0] = char(0xFF);
    picture[1] = char(0xD8);

    QStringList mp3, wav;
    for (int i = 0; i < count; ++i) {
        // Titles never repeat; artists repeat every 97 files.
        const QByteArray title = "Title " + QByteArray::number(i);
        const QByteArray artist = "Artist " + QByteArray::number(i % 97);
        // Each text frame starts with a zero text-encoding byte. The APIC data is the encoding
        // byte, the MIME type and its terminator, a picture type byte, an empty description's
        // terminator, then the picture. The 1024 zero bytes after the frames are tag padding: they
        // count in the header size but hold no frame.
        const QByteArray body = Frame23("TIT2", '\0' + title) + Frame23("TPE1", '\0' + artist) +
                                Frame23("TALB", QByteArray("\0Album", 6)) +
                                Frame23("APIC", QByteArray("\0image/jpeg\0\x03\0", 14) + picture) + QByteArray(1024, '\0');
        QFile m(dir + QString("/t%1.mp3").arg(i));
        m.open(QIODevice::WriteOnly);
        // Header "ID3", version 3, revision 0, no flags, then the synchsafe size of everything
        // after the ten-byte header. Literals holding zero bytes are given their length because
        // QByteArray would otherwise stop at the first zero.
        m.write(QByteArray("ID3\x03\0\0", 6) + Synchsafe(uint32_t(body.size())) + body + audio);
        mp3 << m.fileName();

        QByteArray fmt;
        // fmt fields in WAV order: format tag, channel count, sample rate, byte rate, block align,
        // bits per sample.
        fmt += QByteArray("\x01\0\x01\0", 4) + LE32(8000) + LE32(16000) + QByteArray("\x02\0\x10\0", 4);
        const QByteArray chunks = Chunk("fmt ", fmt) +
                                  Chunk("LIST", "INFO" + Chunk("INAM", title + '\0') + Chunk("IART", artist + '\0')) +
                                  Chunk("data", pcm);
        QFile w(dir + QString("/t%1.wav").arg(i));
        w.open(QIODevice::WriteOnly);
        // The RIFF size counts the "WAVE" form type plus all chunks, hence the +4.
        w.write("RIFF" + LE32(uint32_t(chunks.size() + 4)) + "WAVE" + chunks);
        wav << w.fileName();
    }

    // Returns the combined length of title, artist and, for MP3, the first picture, so its
    // checksum matches TagLib's only when both read the same data.
    auto ours = [](const QString &path, bool isMp3) -> int64_t {
        if (isMp3) {
            TID3v2Tag tag;
            tag.LoadFromFile(path, true);
            int64_t n = tag.GetUnicodeText("TIT2").size() + tag.GetUnicodeText("TPE1").size();
            // A negative index means no cover picture was found, and nothing is added for it.
            const int index = tag.GetFrameIndexOfCoverArtIndex(0);
            if (index >= 0) {
                TMemoryStream picture;
                QString mime, desc;
                uint8_t type;
                tag.GetUnicodeCoverPictureStream(index, picture, mime, desc, type);
                n += picture.Size();
            }
            return n;
        }
        TWAVTag tag;
        tag.LoadFromFile(path);
        // The WAV files carry no picture, so only the two INFO texts count.
        return tag.ReadFrameByNameAsText("INAM").size() + tag.ReadFrameByNameAsText("IART").size();
    };
    // Forms the same sum as ours, through TagLib. A file without an ID3v2 or INFO tag counts 0.
    auto taglib = [](const QString &path, bool isMp3) -> int64_t {
        const QByteArray name = QFile::encodeName(path);
        if (isMp3) {
            TagLib::MPEG::File f(name.constData());
            TagLib::ID3v2::Tag *tag = f.ID3v2Tag();
            if (!tag)
                return 0;
            int64_t n = tag->title().size() + tag->artist().size();
            // Takes the first APIC frame and treats it as a picture frame.
            const auto &pics = tag->frameListMap()["APIC"];
            if (!pics.isEmpty())
                n += static_cast<TagLib::ID3v2::AttachedPictureFrame *>(pics.front())->picture().size();
            return n;
        }
        TagLib::RIFF::WAV::File f(name.constData());
        TagLib::RIFF::Info::Tag *tag = f.InfoTag();
        return tag ? tag->title().size() + tag->artist().size() : 0;
    };

    // ours is measured first, so its first pass also meets the files just written; only the best
    // of three passes counts.
    const Result a = Measure(mp3, wav, ours);
    const Result b = Measure(mp3, wav, taglib);
    const int files = int(mp3.size() + wav.size());
    // Rates use the best pass times; a ratio above 1 means ours read more files per second.
    const double oursRate = files / a.seconds, taglibRate = files / b.seconds;
    std::printf("files: %d (%d MP3 with a 24 KB picture, %d WAV), best of 3 passes\n", files, count, count);
    std::printf("ours:   %10.0f files/s  %8.0f bytes read per file  (checksum %lld)\n", oursRate,
                double(a.bytes) / files, (long long)a.checksum);
    std::printf("TagLib: %10.0f files/s  %8.0f bytes read per file  (checksum %lld)\n", taglibRate,
                double(b.bytes) / files, (long long)b.checksum);
    std::printf("ratio (ours / TagLib): %.2f\n", oursRate / taglibRate);
    return 0;
}
