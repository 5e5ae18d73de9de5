// Our readers against TagLib on the same files, where the two agree on the meaning: first value
// of a field, pictures in stored order with their bytes, play time from the stream headers.
// (Opus play time differs on purpose: we do not subtract the pre-skip.)

#include "Tags2Support.h"

#include "Tagwell.Tag.Flac.h"
#include "Tagwell.Tag.OggVorbisAndOpus.h"
#include "Tagwell.Tag.WMA.h"

#include <QFile>
#include <gtest/gtest.h>

#include <taglib/asffile.h>
#include <taglib/flacfile.h>
#include <taglib/opusfile.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

using namespace tags2;

namespace {

QByteArray Path(const char *name)
{
    return QFile::encodeName(Fixture(QString::fromLatin1(name)));
}

// Gives the first value of a TagLib field as UTF-8 text. A missing field or an empty value list
// gives a null QString, which matches what the reader returns for an absent field.
QString First(TagLib::Ogg::XiphComment *comment, const char *field)
{
    const auto &map = comment->fieldListMap();
    auto it = map.find(field);
    if (it == map.end() || it->second.isEmpty())
        return QString();
    return QString::fromStdString(it->second.front().to8Bit(true));
}

QByteArray Bytes(const TagLib::ByteVector &v)
{
    // Copies a TagLib byte vector into a QByteArray so picture bytes can be compared directly.
    return QByteArray(v.data(), int(v.size()));
}

} // namespace

TEST(Oracles, FlacAgainstTagLib)
{
    // The fixtures cover one picture, two pictures, an ID3v2 tag in front, and a JPEG MIME type.
    for (const char *name : {"tagged.flac", "two-pictures.flac", "id3-front.flac", "jpg-mime.flac"}) {
        SCOPED_TRACE(name);
        TagLib::FLAC::File oracle(Path(name).constData());
        ASSERT_TRUE(oracle.isValid());
        TFlacTag ours;
        ASSERT_EQ(ours.LoadFromFile(Fixture(name)), 0);
        for (const char *field : {"TITLE", "ARTIST", "ALBUM", "TRACKNUMBER"})
            EXPECT_EQ(ours.ReadFrameByNameAsText(field), First(oracle.xiphComment(), field)) << field;
        // Play time in seconds is rounded to whole milliseconds (x × 1000 + 0.5, then truncated)
        // to match TagLib's integer length. For example, 0.4004 s becomes 400 ms.
        EXPECT_EQ(int(ours.Playtime() * 1000 + 0.5), oracle.audioProperties()->lengthInMilliseconds());
        // Bit rates may differ by 1 because the two readers round differently.
        EXPECT_NEAR(ours.Bitrate(), oracle.audioProperties()->bitrate(), 1);
        const auto pictures = oracle.pictureList();
        ASSERT_EQ(ours.CoverArtCount(), int(pictures.size()));
        int i = 0;
        for (auto *p : pictures) {
            QByteArray data;
            TFlacTagCoverArtInfo info;
            // The FLAC reader takes a cover-art index directly, while the Ogg and WMA readers need
            // a frame index.
            ASSERT_TRUE(ours.GetCoverArt(i++, data, info));
            EXPECT_EQ(data, Bytes(p->data()));
            EXPECT_EQ(info.PictureType, uint32_t(p->type()));
            EXPECT_EQ(info.MIMEType, QString::fromStdString(p->mimeType().to8Bit(true)));
        }
    }
}

TEST(Oracles, OggAgainstTagLib)
{
    struct Row
    {
        const char *name;
        bool opus;
    };
    for (const Row &r : {Row{"tagged.ogg", false}, Row{"id3-front.ogg", false}, Row{"tagged.opus", true},
                         Row{"big-comment.opus", true}}) {
        SCOPED_TRACE(r.name);
        // The file is owned through the Ogg base class so both codecs share one check path. The
        // comment pointer belongs to that file and is only used while it lives.
        std::unique_ptr<TagLib::Ogg::File> file;
        TagLib::Ogg::XiphComment *comment = nullptr;
        if (r.opus) {
            auto *f = new TagLib::Ogg::Opus::File(Path(r.name).constData());
            comment = f->tag();
            file.reset(f);
        } else {
            auto *f = new TagLib::Ogg::Vorbis::File(Path(r.name).constData());
            comment = f->tag();
            file.reset(f);
        }
        ASSERT_TRUE(file->isValid());
        TOpusTag ours;
        ours.ParsePlayTime = true;
        ASSERT_EQ(ours.LoadFromFile(Fixture(r.name)), 0);
        // LYRICS is included so the multi-page comment in big-comment.opus is compared too.
        for (const char *field : {"TITLE", "ARTIST", "ALBUM", "LYRICS", "TRACKNUMBER"})
            EXPECT_EQ(ours.ReadFrameByNameAsText(field), First(comment, field)) << field;
        EXPECT_EQ(ours.VendorString, QString::fromStdString(comment->vendorID().to8Bit(true)));
        // Only Vorbis play time is compared. For Opus this reader keeps the pre-skip and TagLib
        // removes it.
        if (!r.opus) {
            EXPECT_EQ(int(ours.Info.PlayTime * 1000 + 0.5), file->audioProperties()->lengthInMilliseconds());
        }
        const auto pictures = comment->pictureList();
        ASSERT_EQ(ours.CoverArtCount(), int(pictures.size()));
        int i = 0;
        for (auto *p : pictures) {
            QByteArray data;
            TOpusVorbisCoverArtInfo info;
            // Cover-art index i is mapped to a frame index first, which also checks that pictures
            // come back in TagLib's list order.
            ASSERT_TRUE(ours.GetCoverArtFromFrame(ours.GetFrameIndexOfCoverArtIndex(i++), data, info));
            EXPECT_EQ(data, Bytes(p->data()));
            EXPECT_EQ(info.PictureType, uint32_t(p->type()));
        }
    }
}

TEST(Oracles, AsfAgainstTagLib)
{
    for (const char *name : {"mutagen.wma", "ffmpeg-picture.wma"}) {
        SCOPED_TRACE(name);
        // Title, author and album are compared field by field, since ASF keeps them under fixed
        // attribute names.
        TagLib::ASF::File oracle(Path(name).constData());
        ASSERT_TRUE(oracle.isValid());
        TWMATag ours;
        ASSERT_EQ(ours.LoadFromFile(Fixture(name)), 0);
        EXPECT_EQ(ours.ReadFrameByNameAsText("Title"), QString::fromStdString(oracle.tag()->title().to8Bit(true)));
        EXPECT_EQ(ours.ReadFrameByNameAsText("Author"), QString::fromStdString(oracle.tag()->artist().to8Bit(true)));
        EXPECT_EQ(ours.ReadFrameByNameAsText("WM/AlbumTitle"),
                  QString::fromStdString(oracle.tag()->album().to8Bit(true)));
        // The duration is compared in milliseconds with 1 ms of tolerance.
        EXPECT_NEAR(double(ours.Duration()), oracle.audioProperties()->lengthInMilliseconds(), 1);
        if (QByteArray(name) == "mutagen.wma") { // with a picture stream TagLib's figure is not the audio's
            EXPECT_EQ(ours.BitRate(), oracle.audioProperties()->bitrate());
        }
        // TagLib's attribute() is only called when WM/Picture is present. Otherwise an empty list
        // is used, so a file with no picture attribute must report zero cover art.
        const TagLib::ASF::AttributeList pictures =
            oracle.tag()->attributeListMap().contains("WM/Picture") ? oracle.tag()->attribute("WM/Picture")
                                                                    : TagLib::ASF::AttributeList();
        ASSERT_EQ(ours.CoverArtCount(), int(pictures.size()));
        int i = 0;
        for (const auto &attribute : pictures) {
            const TagLib::ASF::Picture picture = attribute.toPicture();
            QByteArray data;
            QString mime, description;
            uint8_t type = 0;
            ASSERT_TRUE(ours.GetCoverArtFromFrame(ours.GetFrameIndexOfCoverArtIndex(i++), data, mime, type, description));
            EXPECT_EQ(data, Bytes(picture.picture()));
            EXPECT_EQ(mime, QString::fromStdString(picture.mimeType().to8Bit(true)));
            // The reader returns the picture type as one byte, so TagLib's type is cut to uint8_t
            // before comparing.
            EXPECT_EQ(type, uint8_t(picture.type()));
            EXPECT_EQ(description, QString::fromStdString(picture.description().to8Bit(true)));
        }
    }
}
