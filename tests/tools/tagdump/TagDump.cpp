// tagdump [--header] FILE...
// Prints one tab-separated row per file, read through the generic tag editor as the sync
// application reads it: path, format, load status, title, artist, album, year, track number,
// track count, play time in ms, bit rate, artwork count, first artwork MIME type and the SHA-1
// of its stored bytes. Tabs, line breaks and backslashes in texts are written as \t, \n, \r, \\;
// a field whose getter fails reads "!" followed by the error text. Exit code 0, or 2 on usage.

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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList files = app.arguments().mid(1);
    const bool header = files.removeAll(QStringLiteral("--header")) > 0;
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: tagdump [--header] FILE...\n");
        return 2;
    }
    if (header)
        std::printf("path\tformat\tstatus\ttitle\tartist\talbum\tyear\ttrack\ttracks\tplaytime_ms\tbitrate\t"
                    "artworks\tmime\tsha1\n");
    for (const QString &path : files)
        std::printf("%s\n", Row(path).toUtf8().constData());
    return 0;
}
