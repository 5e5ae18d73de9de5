// bench_tags_editor [FILES_PER_FORMAT] [FOLDER]
// FLAC, Ogg Vorbis, Opus and WMA through the generic tag editor against TagLib on the same files.
// One tagged file per format is made by the real encoders (flac, oggenc, opusenc, ffmpeg wmav2)
// and tagged by mutagen with title, artist and a 200x200 JPEG cover, then copied
// FILES_PER_FORMAT times. Two figures per format, best of three passes each:
//   road:    CreateNew + LoadFromFile + Title + Artist + GetArtwork(0) (picture decoded), against
//            TagLib reading title, artist and the first picture and decoding it with the same QImage;
//   reader:  the same without decoding (the picture's bytes only), against TagLib likewise.
// Needs sox, flac, oggenc, opusenc, ffmpeg and python3-mutagen.

#include "Tagwell.Tag.Flac.h"
#include "Tagwell.Tag.OggVorbisAndOpus.h"
#include "Tagwell.Tag.WMA.h"
#include "TagBench.h"
#include "Vtr.Tag.GenericEncodeEditor.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include <taglib/asffile.h>
#include <taglib/flacfile.h>
#include <taglib/opusfile.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

#include <cstdio>
#include <functional>

namespace {

// Runs program and waits up to 120 seconds, forwarding its errors to ours. Returns true only for a
// normal exit with code 0, so a missing program, a crash or a timeout all count as failure.
bool Run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Python run with the folder as its first argument. It reads cover.jpg and writes title, artist
// and that picture into base.flac (as a FLAC picture block), base.ogg and base.opus (as a base64
// METADATA_BLOCK_PICTURE comment) and base.wma (as a WM/Picture attribute built by hand). It must
// run after the encoders and ffmpeg have made those files.
const char *const TagScript = R"(
import sys
from mutagen.flac import FLAC, Picture
from mutagen.oggvorbis import OggVorbis
from mutagen.oggopus import OggOpus
from mutagen.asf import ASF, ASFByteArrayAttribute
import base64, struct
folder = sys.argv[1]
jpeg = open(folder + "/cover.jpg", "rb").read()
p = Picture(); p.type = 3; p.mime = "image/jpeg"; p.width = p.height = 200; p.depth = 24; p.data = jpeg
f = FLAC(folder + "/base.flac"); f["TITLE"] = "Flac title"; f["ARTIST"] = "Flac artist"; f.add_picture(p); f.save()
for cls, name in ((OggVorbis, "base.ogg"), (OggOpus, "base.opus")):
    f = cls(folder + "/" + name); f["TITLE"] = "Ogg title"; f["ARTIST"] = "Ogg artist"
    f["METADATA_BLOCK_PICTURE"] = [base64.b64encode(p.write()).decode("ascii")]; f.save()
f = ASF(folder + "/base.wma"); f["Title"] = "Wma title"; f["Author"] = "Wma artist"
f["WM/Picture"] = [ASFByteArrayAttribute(struct.pack("<BI", 3, len(jpeg)) + "image/jpeg\0".encode("utf-16-le")
                   + "\0".encode("utf-16-le") + jpeg)]
f.save()
)";

// Converts a TagLib string to a QString by way of a wide string.
QString Std(const TagLib::String &s)
{
    return QString::fromStdWString(s.toWString());
}

// TagLib: title + artist + first picture bytes.
int64_t TagLibRead(const QString &path, bool decode)
{
    // Picks the TagLib class by suffix; every suffix other than flac, ogg and opus is opened as
    // ASF.
    const QByteArray name = QFile::encodeName(path);
    const QString suffix = QFileInfo(path).suffix();
    QString title, artist;
    QByteArray picture;
    // Ogg Vorbis and Opus keep the picture inside the comment, so both take title, artist and the
    // first picture from it. A file without a comment leaves all three empty.
    auto firstXiphPicture = [&](TagLib::Ogg::XiphComment *c) {
        if (!c)
            return;
        title = Std(c->title());
        artist = Std(c->artist());
        const auto pictures = c->pictureList();
        if (!pictures.isEmpty())
            picture = QByteArray(pictures.front()->data().data(), int(pictures.front()->data().size()));
    };
    if (suffix == "flac") {
        TagLib::FLAC::File f(name.constData());
        // FLAC keeps pictures as blocks of their own, so the picture list comes from the file, not
        // from the comment.
        if (f.xiphComment()) {
            title = Std(f.xiphComment()->title());
            artist = Std(f.xiphComment()->artist());
        }
        const auto pictures = f.pictureList();
        if (!pictures.isEmpty())
            picture = QByteArray(pictures.front()->data().data(), int(pictures.front()->data().size()));
    } else if (suffix == "ogg") {
        TagLib::Ogg::Vorbis::File f(name.constData());
        firstXiphPicture(f.tag());
    } else if (suffix == "opus") {
        TagLib::Ogg::Opus::File f(name.constData());
        firstXiphPicture(f.tag());
    } else {
        TagLib::ASF::File f(name.constData());
        if (f.tag()) {
            title = Std(f.tag()->title());
            artist = Std(f.tag()->artist());
            // front() needs at least one WM/Picture attribute, hence the contains check first.
            if (f.tag()->attributeListMap().contains("WM/Picture")) {
                const TagLib::ByteVector b = f.tag()->attribute("WM/Picture").front().toPicture().picture();
                picture = QByteArray(b.data(), int(b.size()));
            }
        }
    }
    // Adds string lengths in characters and picture bytes. With decode, the decoded width is added
    // too: 200 for this cover, 0 when decoding fails, so the checksum shows whether decoding
    // happened.
    int64_t n = title.size() + artist.size() + picture.size();
    if (decode) {
        QImage image;
        image.loadFromData(picture, "JPEG");
        n += image.width();
    }
    return n;
}

// Ours through the editor (decoding the picture), or through the readers (bytes only).
int64_t OursRead(const QString &path, bool decode)
{
    const QString suffix = QFileInfo(path).suffix();
    // With decode, the generic editor picks the format by suffix and decodes the first artwork;
    // its width is added as in TagLibRead.
    if (decode) {
        auto editor = TGenericEncodingEditor::CreateNew(suffix);
        editor->LoadFromFile(path);
        int64_t n = editor->Title().size() + editor->Artist().size();
        if (editor->ArtworkCount() > 0)
            if (auto picture = editor->GetArtwork(0))
                n += picture->Image().width();
        return n;
    }
    // Without decode, the format readers are used directly and the picture stays raw bytes, giving
    // the same sum as TagLibRead's non-decoding one when both find the same data.
    QString title, artist;
    QByteArray picture;
    if (suffix == "flac") {
        TFlacTag tag;
        tag.LoadFromFile(path, true);
        title = tag.ReadFrameByNameAsText("TITLE");
        artist = tag.ReadFrameByNameAsText("ARTIST");
        TFlacTagCoverArtInfo info;
        tag.GetCoverArt(0, picture, info);
    } else if (suffix == "wma") {
        TWMATag tag;
        tag.LoadFromFile(path);
        title = tag.ReadFrameByNameAsText("Title");
        artist = tag.ReadFrameByNameAsText("Author");
        QString mime, description;
        uint8_t type;
        tag.GetCoverArtFromFrame(tag.GetFrameIndexOfCoverArtIndex(0), picture, mime, type, description);
    } else {
        TOpusTag tag;
        tag.ParsePlayTime = true;
        tag.LoadFromFile(path);
        title = tag.ReadFrameByNameAsText("TITLE");
        artist = tag.ReadFrameByNameAsText("ARTIST");
        TOpusVorbisCoverArtInfo info;
        tag.GetCoverArtFromFrame(tag.GetFrameIndexOfCoverArtIndex(0), picture, info);
    }
    return title.size() + artist.size() + picture.size();
}

// Best pass time and that pass's checksum; this benchmark keeps no byte count.
struct Result
{
    double seconds = 1e9;
    int64_t checksum = 0;
};

// Times reading every file with one decode setting, best of three; the checksum is the fastest
// pass's sum.
Result Measure(const QStringList &files, bool decode, const std::function<int64_t(const QString &, bool)> &read)
{
    const auto best = BestOfThree([&] {
        int64_t sum = 0;
        for (const QString &f : files)
            sum += read(f, decode);
        return sum;
    });
    return {best.Seconds, best.Result};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const TTagBenchArgs args(argc, argv, 1000);
    const int count = args.Count;
    const QString &dir = args.Dir;

    // Two sine sources: 44.1 kHz for flac, oggenc and ffmpeg, and 48 kHz used only by opusenc.
    const QString wav = dir + "/source.wav", wav48 = dir + "/source48.wav";
    // The steps run in order and stop at the first failure: sources, cover, the four encodes, then
    // tagging, which needs every file made before it.
    const bool made =
        Run("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "1", "sine", "440"}) &&
        Run("sox", {"-n", "-r", "48000", "-c", "2", "-b", "16", wav48, "synth", "1", "sine", "440"}) &&
        Run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=200x200", "-frames:v", "1",
                       dir + "/cover.jpg"}) &&
        Run("flac", {"-s", "-f", "-o", dir + "/base.flac", wav}) &&
        Run("oggenc", {"-Q", "-o", dir + "/base.ogg", wav}) &&
        Run("opusenc", {"--quiet", wav48, dir + "/base.opus"}) &&
        Run("ffmpeg", {"-v", "error", "-y", "-i", wav, "-c:a", "wmav2", "-b:a", "128k", dir + "/base.wma"}) &&
        Run("/usr/bin/python3", {"-c", QString::fromUtf8(TagScript), dir});
    if (!made) {
        std::fprintf(stderr, "sox, flac, oggenc, opusenc, ffmpeg and python3-mutagen are needed\n");
        return 1;
    }

    // The cover's size is read from disk because ffmpeg decides it.
    std::printf("%d files per format, 1 s of audio, title, artist, a %lld-byte 200x200 JPEG; best of 3 passes\n",
                count, (long long)QFileInfo(dir + "/cover.jpg").size());
    std::printf("%-6s %-7s %12s %12s %7s\n", "format", "figure", "ours f/s", "TagLib f/s", "ratio");
    // Each format's copies are made, measured and removed before the next format starts, so only
    // one format's files exist at a time.
    for (const QString suffix : {"flac", "ogg", "opus", "wma"}) {
        QStringList files;
        for (int i = 0; i < count; ++i) {
            const QString path = dir + QString("/%1.%2").arg(i).arg(suffix);
            // QFile::copy does not overwrite an existing file, so a copy left from an earlier run
            // is removed first.
            QFile::remove(path);
            QFile::copy(dir + "/base." + suffix, path);
            files << path;
        }
        // Each format gets the decoding figure first, then the byte-only one, on the same copies;
        // ours runs before TagLib each time.
        for (bool decode : {true, false}) {
            const Result ours = Measure(files, decode, OursRead);
            const Result taglib = Measure(files, decode, TagLibRead);
            // Rates are files over the best pass seconds; a ratio above 1 means ours is faster.
            const double a = files.size() / ours.seconds, b = files.size() / taglib.seconds;
            // A zero checksum on either side means that reader found nothing, which is flagged
            // after the row.
            std::printf("%-6s %-7s %12.0f %12.0f %7.2f%s\n", qPrintable(suffix), decode ? "road" : "reader", a, b,
                        a / b, ours.checksum > 0 && taglib.checksum > 0 ? "" : "  (nothing read!)");
        }
        for (const QString &f : files)
            QFile::remove(f);
    }
    return 0;
}
