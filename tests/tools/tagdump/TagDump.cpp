// tagdump [--header] FILE...
// tagdump --set title=TEXT [--set artist=TEXT] [--set album=TEXT] [--id3v2-version 3|4] FILE
// Prints one tab-separated row per file, read through the generic tag editor as the sync
// application reads it: path, format, load status, title, artist, album, year, track number,
// track count, play time in ms, bit rate, artwork count, first artwork MIME type and the SHA-1
// of its stored bytes. Tabs, line breaks and backslashes in texts are written as \t, \n, \r, \\;
// a field whose getter fails reads "!" followed by the error text. Exit code 0, or 2 on usage.
// With --set the file is loaded, the fields are set and saved through the editor (an MP3 as
// ID3v2.4 unless --id3v2-version 3 asks for 2.3), and the row printed is the file read back
// afresh; a failed load or save prints its status on stderr and exits with 1.

#include "Tagwell.Tag.Flac.h"
#include "Tagwell.Tag.ID3v2.h"
#include "Tagwell.Tag.OggVorbisAndOpus.h"
#include "Tagwell.Tag.WMA.h"
#include "Vtr.Tag.GenericEncodeEditor.FLAC.h"
#include "Vtr.Tag.GenericEncodeEditor.MP3.h"
#include "Vtr.Tag.GenericEncodeEditor.Vorbis.h"
#include "Vtr.Tag.GenericEncodeEditor.WAVE.h"
#include "Vtr.Tag.GenericEncodeEditor.WMA.h"
#include "Vtr.Tag.GenericEncodeEditor.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <functional>

namespace {

const char *const HeaderLine = "path\tformat\tstatus\ttitle\tartist\talbum\tyear\ttrack\ttracks\tplaytime_ms\t"
                               "bitrate\tartworks\tmime\tsha1";

QString Escape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\t': out += QStringLiteral("\\t"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        default: out += c;
        }
    }
    return out;
}

// A getter's value, or "!" and the error text when it throws.
QString Field(const std::function<QString()> &get)
{
    try {
        return Escape(get());
    } catch (const Exception &e) {
        return QStringLiteral("!") + Escape(e.Message());
    } catch (const std::exception &e) {
        return QStringLiteral("!") + Escape(QString::fromUtf8(e.what()));
    }
}

QString FormatName(TGenericEncodingEditor *editor)
{
    if (dynamic_cast<TMP3Editor *>(editor))
        return QStringLiteral("MP3");
    if (dynamic_cast<TFLACEditor *>(editor))
        return QStringLiteral("FLAC");
    if (dynamic_cast<TWAVEEditor *>(editor))
        return QStringLiteral("WAVE");
    if (dynamic_cast<TVorbisEditor *>(editor))
        return QStringLiteral("Vorbis");
    if (dynamic_cast<TWMAEditor *>(editor))
        return QStringLiteral("WMA");
    return QStringLiteral("other");
}

// The first picture's MIME type and stored bytes, straight from the format's reader (the editor
// hands out decoded pictures only). False when the format keeps no pictures.
bool FirstPicture(TGenericEncodingEditor *editor, QString &mime, QByteArray &bytes)
{
    if (auto *mp3 = dynamic_cast<TMP3Editor *>(editor)) {
        TMemoryStream picture;
        QString description;
        uint8_t type = 0;
        const int index = mp3->Tagger->GetFrameIndexOfCoverArtIndex(0);
        if (index < 0)
            return false;
        mp3->Tagger->GetUnicodeCoverPictureStream(index, picture, mime, description, type);
        bytes = picture.Data();
        return true;
    }
    if (auto *flac = dynamic_cast<TFLACEditor *>(editor)) {
        TFlacTagCoverArtInfo info;
        if (flac->Tagger->CoverArtCount() == 0 || !flac->Tagger->GetCoverArt(0, bytes, info))
            return false;
        mime = info.MIMEType;
        return true;
    }
    if (auto *vorbis = dynamic_cast<TVorbisEditor *>(editor)) {
        TOpusVorbisCoverArtInfo info;
        const int index = vorbis->Tagger->GetFrameIndexOfCoverArtIndex(0);
        if (index < 0 || !vorbis->Tagger->GetCoverArtFromFrame(index, bytes, info))
            return false;
        mime = info.MIMEType;
        return true;
    }
    if (auto *wma = dynamic_cast<TWMAEditor *>(editor)) {
        uint8_t type = 0;
        QString description;
        const int index = wma->Tagger->GetFrameIndexOfCoverArtIndex(0);
        if (index < 0 || !wma->Tagger->GetCoverArtFromFrame(index, bytes, mime, type, description))
            return false;
        return true;
    }
    return false;
}

QString Row(const QString &path)
{
    QStringList row{Escape(path)};
    std::unique_ptr<TGenericEncodingEditor> editor;
    try {
        editor = TGenericEncodingEditor::CreateNew(QFileInfo(path).suffix());
    } catch (const Exception &e) {
        row << QStringLiteral("none") << QStringLiteral("!") + Escape(e.Message());
        while (row.size() < 14)
            row << QString();
        return row.join(QLatin1Char('\t'));
    }
    row << FormatName(editor.get());
    row << Field([&] { return EncodingProcessStatusName(editor->LoadFromFile(path)); });
    row << Field([&] { return editor->Title(); });
    row << Field([&] { return editor->Artist(); });
    row << Field([&] { return editor->Album(); });
    row << Field([&] { return QString::number(editor->Year()); });
    row << Field([&] { return QString::number(editor->TrackNo()); });
    row << Field([&] { return QString::number(editor->TrackCount()); });
    row << Field([&] { return QString::number(editor->PlayTime()); });
    row << Field([&] { return QString::number(editor->BitRate()); });
    // WAVE has no artwork: its editor raises the abstract error, shown as a count of 0.
    uint32_t count = 0;
    row << Field([&] {
        try {
            count = editor->ArtworkCount();
        } catch (const EAbstractError &) {
            count = 0;
        }
        return QString::number(count);
    });
    QString mime;
    QByteArray bytes;
    bool have = false;
    row << Field([&] {
        have = count > 0 && FirstPicture(editor.get(), mime, bytes);
        return have ? mime : QString();
    });
    row << (have ? QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()) : QString());
    return row.join(QLatin1Char('\t'));
}

int Usage()
{
    std::fprintf(stderr, "usage: tagdump [--header] FILE...\n"
                         "       tagdump --set title=TEXT [--set artist=TEXT] [--set album=TEXT] "
                         "[--id3v2-version 3|4] FILE\n");
    return 2;
}

int SetAndSaveOrThrow(const QString &path, const QList<QPair<QString, QString>> &fields, int id3v2Version,
                      bool header);

// Sets the fields, saves, and prints the row read back. Exit code 0, or 1 when load or save fails.
int SetAndSave(const QString &path, const QList<QPair<QString, QString>> &fields, int id3v2Version, bool header)
{
    try {
        return SetAndSaveOrThrow(path, fields, id3v2Version, header);
    } catch (const Exception &e) {
        std::fprintf(stderr, "tagdump: %s\n", e.Message().toUtf8().constData());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tagdump: %s\n", e.what());
    }
    return 1;
}

int SetAndSaveOrThrow(const QString &path, const QList<QPair<QString, QString>> &fields, int id3v2Version, bool header)
{
    std::unique_ptr<TGenericEncodingEditor> editor = TGenericEncodingEditor::CreateNew(QFileInfo(path).suffix());
    auto *mp3 = dynamic_cast<TMP3Editor *>(editor.get());
    if (id3v2Version != 0) {
        if (!mp3) {
            std::fprintf(stderr, "tagdump: --id3v2-version applies to MP3 files only\n");
            return 2;
        }
        mp3->WriteVersion = id3v2Version == 3 ? sfid3v23 : sfid3v24;
    }
    const TEncodingProcessStatus loaded = editor->LoadFromFile(path);
    // A file without a tag yet is fine: the save writes a new one.
    if (loaded != TEncodingProcessStatus::Success && loaded != TEncodingProcessStatus::TagNotFound) {
        std::fprintf(stderr, "tagdump: load: %s\n", EncodingProcessStatusName(loaded).toUtf8().constData());
        return 1;
    }
    for (const auto &[key, value] : fields) {
        if (key == QLatin1String("title"))
            editor->SetTitle(value);
        else if (key == QLatin1String("artist"))
            editor->SetArtist(value);
        else
            editor->SetAlbum(value);
    }
    const TEncodingProcessStatus saved = editor->SaveToFile(path);
    if (saved != TEncodingProcessStatus::Success) {
        std::fprintf(stderr, "tagdump: save: %s\n", EncodingProcessStatusName(saved).toUtf8().constData());
        return 1;
    }
    editor.reset();
    if (header)
        std::printf("%s\n", HeaderLine);
    std::printf("%s\n", Row(path).toUtf8().constData());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool header = args.removeAll(QStringLiteral("--header")) > 0;
    QList<QPair<QString, QString>> fields;
    int id3v2Version = 0;
    QStringList files;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--set") || a == QLatin1String("--id3v2-version")) {
            if (i + 1 >= args.size())
                return Usage();
            const QString value = args[++i];
            if (a == QLatin1String("--id3v2-version")) {
                if (value != QLatin1String("3") && value != QLatin1String("4"))
                    return Usage();
                id3v2Version = value.toInt();
                continue;
            }
            const qsizetype eq = value.indexOf(QLatin1Char('='));
            const QString key = value.left(eq);
            if (eq < 0 || (key != QLatin1String("title") && key != QLatin1String("artist") && key != QLatin1String("album")))
                return Usage();
            fields.append({key, value.mid(eq + 1)});
        } else {
            files << a;
        }
    }
    if (!fields.isEmpty() || id3v2Version != 0) {
        if (fields.isEmpty() || files.size() != 1)
            return Usage();
        return SetAndSave(files.first(), fields, id3v2Version, header);
    }
    if (files.isEmpty())
        return Usage();
    if (header)
        std::printf("%s\n", HeaderLine);
    for (const QString &path : files)
        std::printf("%s\n", Row(path).toUtf8().constData());
    return 0;
}
