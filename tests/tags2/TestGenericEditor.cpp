/*
 * Tests the TGenericEncodingEditor family, which picks a per-format editor by file extension and
 * exposes one set of tag properties over the FLAC, Ogg Vorbis/Opus, WMA, WAVE and MP3 taggers. It
 * covers the extension registry, supported properties and features, picture-type code tables, and
 * year and track-number text. It also covers reading fixtures, artwork order and MIME rules, load
 * status codes, writing artwork and fields back, and concurrent use from several threads. Editors
 * come from CreateNew, or are built directly when only their in-memory Tagger is needed.
 */
#include "Tags2Support.h"

#include "Vtr.Tag.GenericEncodeEditor.FLAC.h"
#include "Vtr.Tag.GenericEncodeEditor.MP3.h"
#include "Vtr.Tag.GenericEncodeEditor.Vorbis.h"
#include "Vtr.Tag.GenericEncodeEditor.WAVE.h"
#include "Vtr.Tag.GenericEncodeEditor.WMA.h"
#include "support/TestSupport.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>

using namespace tags2;

namespace {

// Runs fn and returns the message of the Exception it throws ("" when none).
template <class Fn>
QString MessageOf(Fn fn)
{
    // Only Exception is caught; any other exception propagates into the test.
    try {
        fn();
    } catch (const Exception &e) {
        return e.Message();
    }
    return QString();
}

std::unique_ptr<TGenericEncodingEditor> Loaded(const QString &fixture, TEncodingProcessStatus expected = TEncodingProcessStatus::Success)
{
    // Picks the editor by the fixture's suffix without the dot. The status check is an EXPECT, so
    // the editor is returned even when the status differs.
    auto editor = TGenericEncodingEditor::CreateNew(QFileInfo(fixture).suffix());
    EXPECT_EQ(editor->LoadFromFile(Fixture(fixture)), expected) << fixture.toStdString();
    return editor;
}

QImage Solid(QColor color)
{
    // An 8x8 RGB32 image of one colour, so any pixel can be checked after a round trip.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

} // namespace

TEST(GenericEditor, CreateNewPicksTheEditorByExtension)
{
    // Matching ignores case and an optional leading dot.
    for (const char *ext : {".MP3", "mp3", ".Mp3"})
        EXPECT_NE(dynamic_cast<TMP3Editor *>(TGenericEncodingEditor::CreateNew(ext).get()), nullptr) << ext;
    EXPECT_NE(dynamic_cast<TFLACEditor *>(TGenericEncodingEditor::CreateNew(".flac").get()), nullptr);
    EXPECT_NE(dynamic_cast<TWAVEEditor *>(TGenericEncodingEditor::CreateNew("WAV").get()), nullptr);
    EXPECT_NE(dynamic_cast<TVorbisEditor *>(TGenericEncodingEditor::CreateNew(".ogg").get()), nullptr);
    EXPECT_NE(dynamic_cast<TVorbisEditor *>(TGenericEncodingEditor::CreateNew(".opus").get()), nullptr);
    EXPECT_NE(dynamic_cast<TWMAEditor *>(TGenericEncodingEditor::CreateNew(".wma").get()), nullptr);
    // An empty extension, an unregistered one and a doubled dot all raise the same message.
    for (const char *ext : {"", ".m4a", "..mp3", "aac"})
        EXPECT_EQ(MessageOf([&] { TGenericEncodingEditor::CreateNew(ext); }),
                  "Could not find registered encoder for file extension!")
            << ext;
    // Registering an editor class with an empty extension list is refused.
    EXPECT_EQ(MessageOf([] { TGenericEncodingEditor::RegisterEditorClass(EditorClassOf<TFLACEditor>(), {}); }),
              "Invalid length");
    const auto &registry = TGenericEncodingEditor::Registry();
    ASSERT_GE(registry.size(), 5u);
    // Registry order is fixed: mp3 first and the ogg/opus pair at index 3.
    EXPECT_EQ(registry[0].Extensions, QStringList{"mp3"});
    EXPECT_EQ(registry[3].Extensions, QStringList({"ogg", "opus"}));
}

TEST(GenericEditor, SupportedPropertiesAndFeatures)
{
    struct Row
    {
        const char *ext;
        TEncoderProperties props;
        bool writing;
    };
    // Each row gives the expected property set and whether writing is supported; only WMA cannot
    // write, and WAVE has a smaller set.
    for (const Row &r : {Row{"mp3", 0x5FFF, true}, Row{"flac", 0x5FFF, true}, Row{"wav", 0x5757, true},
                         Row{"ogg", 0x5FFF, true}, Row{"wma", 0x5FFF, false}}) {
        auto editor = TGenericEncodingEditor::CreateNew(r.ext);
        EXPECT_EQ(editor->SupportedProperties(), r.props) << r.ext;
        EXPECT_TRUE(editor->Supports(TEncoderFeature::Reading));
        EXPECT_EQ(editor->Supports(TEncoderFeature::Writing), r.writing) << r.ext;
        // No editor supports Rating, and asking for it throws EAbstractError.
        EXPECT_FALSE(editor->Supports(TEncoderProp::Rating));
        EXPECT_TRUE(editor->Supports(TEncoderProp::PlayTime));
        EXPECT_THROW(editor->Rating("user"), EAbstractError);
    }
    auto wave = TGenericEncodingEditor::CreateNew("wav");
    // WAVE lacks artwork and lyrics, which explains the differing property set above.
    EXPECT_FALSE(wave->Supports(TEncoderProp::Artwork));
    EXPECT_FALSE(wave->Supports(TEncoderProp::Lyrics));
}

TEST(GenericEditor, PictureTypeCodeTables)
{
    EXPECT_EQ(ToPictureTypeCode(TArtworkType::Unknown), 0);
    EXPECT_EQ(ToPictureTypeCode(TArtworkType::Cover), 3);
    EXPECT_EQ(ToPictureTypeCode(TArtworkType::CoverBack), 4);
    EXPECT_EQ(ToPictureTypeCode(TArtworkType::Movie), 16);
    EXPECT_EQ(ToPictureTypeCode(TArtworkType::Illustration), 18);
    EXPECT_EQ(ToPictureTypeCode(TArtworkType::BandLogo), 19);
    EXPECT_EQ(ToPictureTypeCode(TArtworkType::Publisher), 20);
    // Every type up to Publisher maps to a code and back to itself.
    for (int t = 0; t <= int(TArtworkType::Publisher); ++t)
        EXPECT_EQ(FromPictureTypeCode(ToPictureTypeCode(TArtworkType(t))), TArtworkType(t)) << t;
    // Codes with no matching type, including ones above the table, map to Unknown.
    for (uint32_t code : {0u, 1u, 2u, 17u, 21u, 255u, 70000u})
        EXPECT_EQ(FromPictureTypeCode(code), TArtworkType::Unknown) << code;
}

TEST(GenericEditor, YearAndTrackText)
{
    TFLACEditor editor; // in-memory fields are enough here
    struct TrackCase
    {
        const char *text;
        uint32_t no, count;
        bool raises;
    };
    // Leading spaces are accepted but trailing ones raise. A third part after the count is
    // ignored, and a missing number on either side of the slash raises EConvertError.
    for (const TrackCase &c : {TrackCase{"", 0, 0, false}, TrackCase{"7", 7, 0, false}, TrackCase{"7/12", 7, 12, false},
                               TrackCase{"7/12/20", 7, 12, false}, TrackCase{"7/", 0, 0, true},
                               TrackCase{"/5", 0, 0, true}, TrackCase{"seven", 0, 0, true},
                               TrackCase{" 7", 7, 0, false}, TrackCase{"7 ", 0, 0, true}}) {
        SCOPED_TRACE(c.text);
        // The editor parses the field straight from its Tagger, so setting the text here changes
        // what TrackNo returns.
        editor.Tagger->SetTextFrameText("TRACKNUMBER", c.text);
        if (c.raises) {
            EXPECT_THROW(editor.TrackNo(), EConvertError);
        } else {
            EXPECT_EQ(editor.TrackNo(), c.no);
            EXPECT_EQ(editor.TrackCount(), c.count);
        }
    }

    editor.Tagger->SetTextFrameText("YEAR", "2004-05-01");
    // The year must be a whole integer: a date string raises with this message, while an empty
    // field reads as 0.
    EXPECT_EQ(MessageOf([&] { editor.Year(); }), "'2004-05-01' is not a valid integer value");
    editor.Tagger->SetTextFrameText("YEAR", "");
    EXPECT_EQ(editor.Year(), 0u);
    editor.SetYear(1987);
    EXPECT_EQ(editor.Tagger->ReadFrameByNameAsText("YEAR"), "1987");

    editor.Tagger->SetTextFrameText("TRACKNUMBER", "3/12");
    // SetTrackNo keeps a count that parses, so 3/12 becomes 5/12.
    editor.SetTrackNo(5);
    EXPECT_EQ(editor.Tagger->ReadFrameByNameAsText("TRACKNUMBER"), "5/12");
    editor.Tagger->SetTextFrameText("TRACKNUMBER", "3/x");
    // A count that does not parse is dropped, so 3/x becomes 5.
    editor.SetTrackNo(5);
    EXPECT_EQ(editor.Tagger->ReadFrameByNameAsText("TRACKNUMBER"), "5");
    editor.SetTrackCount(9);
    EXPECT_EQ(editor.Tagger->ReadFrameByNameAsText("TRACKNUMBER"), "5/9");
    // A count of 0 removes the slash part.
    editor.SetTrackCount(0);
    EXPECT_EQ(editor.Tagger->ReadFrameByNameAsText("TRACKNUMBER"), "5");
    editor.Tagger->SetTextFrameText("TRACKNUMBER", "x/3");
    // SetTrackCount must parse the number part, so x/3 raises.
    EXPECT_THROW(editor.SetTrackCount(4), EConvertError);
}

TEST(GenericEditor, ReadsEveryFormatThroughTheSyncApplicationsRoad)
{
    struct Row
    {
        const char *file;
        const char *title;
        const char *artist;
        uint32_t artworks;
        uint32_t approxPlayTime;
    };
    // approxPlayTime is in milliseconds, as 400 for the 0.4 s fixtures, and is checked within 60.
    const Row rows[] = {
        {"tagged.flac", "Flac Title", "Flac Artist", 1, 400},
        {"id3-front.flac", "Flac Title", "Flac Artist", 1, 400},
        {"tagged.ogg", "Vorbis Title", "Vorbis Artist", 2, 400},
        {"tagged.opus", "Opus Title", "Opus Artist", 1, 407},
        {"mutagen.wma", "Mutagen Title", "Mutagen Artist", 2, 417},
        {"ffmpeg-picture.wma", "Wma Title", "Wma Artist", 0, 417},
        {"tagged23.mp3", "Mp3 Title", "Mp3 Artist", 0, 400},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.file);
        auto editor = Loaded(r.file);
        EXPECT_EQ(editor->Title(), r.title);
        EXPECT_EQ(editor->Artist(), r.artist);
        ASSERT_EQ(editor->ArtworkCount(), r.artworks);
        if (r.artworks > 0) {
            auto picture = editor->GetArtwork(0);
            ASSERT_NE(picture, nullptr);
            // Every fixture picture is 16x16.
            EXPECT_EQ(picture->Image().size(), QSize(16, 16));
        }
        EXPECT_NEAR(double(editor->PlayTime()), r.approxPlayTime, 60);
        EXPECT_GT(editor->BitRate(), 0);
    }

    auto flac = Loaded("tagged.flac");
    EXPECT_EQ(flac->Album(), "Flac Album");
    EXPECT_EQ(flac->AlbumArtist(), "Various");
    EXPECT_EQ(flac->Composer(), "Someone");
    EXPECT_EQ(flac->Genre(), "Rock");
    EXPECT_EQ(flac->Comment(), "Line one");
    EXPECT_EQ(flac->Year(), 2004u);
    EXPECT_EQ(flac->TrackNo(), 3u);
    EXPECT_EQ(flac->TrackCount(), 12u);
    EXPECT_EQ(flac->PlayTime(), 400u);

    auto wma = Loaded("mutagen.wma");
    EXPECT_EQ(wma->TrackNo(), 7u); // stored as a DWORD
    EXPECT_EQ(wma->Year(), 1987u);
    EXPECT_EQ(wma->Album(), "Mutagen Album");

    auto mp3 = Loaded("tagged23.mp3");
    EXPECT_EQ(mp3->TrackNo(), 3u);
    EXPECT_EQ(mp3->TrackCount(), 12u);
    EXPECT_EQ(mp3->Year(), 1999u);
}

TEST(GenericEditor, ArtworkOrderTypesAndMimeRules)
{
    // Back cover stored first: artwork 0 is the back cover.
    for (const char *file : {"two-pictures.flac", "tagged.ogg"}) {
        SCOPED_TRACE(file);
        auto editor = Loaded(file);
        TArtworkType type;
        QString description;
        auto picture = editor->GetArtwork(0, type, description);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(type, TArtworkType::CoverBack);
        if (QString(file).endsWith(".flac"))
            continue; // flac's --picture writes no description
        EXPECT_EQ(description, "Back");
        const QColor back = picture->Image().pixelColor(0, 0); // ffmpeg's blue is 0, 0, 254
        // The colour is checked by range, not exact value.
        EXPECT_TRUE(back.blue() > 200 && back.red() < 30 && back.green() < 30) << back.name().toStdString();
        auto second = editor->GetArtwork(1, type, description);
        ASSERT_NE(second, nullptr);
        // The second picture is the front cover, stored after the back.
        EXPECT_EQ(type, TArtworkType::Cover);
    }

    // An index past the pictures gives no picture.
    for (const char *file : {"two-pictures.flac", "tagged.ogg", "mutagen.wma", "tagged23.mp3"})
        EXPECT_EQ(Loaded(file)->GetArtwork(5), nullptr) << file;

    // image/jpg is not one of the three MIME types: counted, but no picture.
    auto odd = Loaded("jpg-mime.flac");
    EXPECT_EQ(odd->ArtworkCount(), 1u);
    EXPECT_EQ(odd->GetArtwork(0), nullptr);

    auto wave = Loaded("info.wav");
    EXPECT_EQ(wave->Title(), "Wave Title");
    EXPECT_EQ(wave->Artist(), "Wave Artist");
    // WAVE throws EAbstractError for artwork and album artist instead of returning empty values.
    EXPECT_THROW(wave->ArtworkCount(), EAbstractError);
    EXPECT_THROW(wave->GetArtwork(0), EAbstractError);
    EXPECT_THROW(wave->AlbumArtist(), EAbstractError);
    EXPECT_EQ(wave->Title(), "Wave Title"); // still usable
}

TEST(GenericEditor, PictureBytesThatDoNotDecode)
{
    // The kind comes from the MIME text alone: PNG bytes labelled image/jpeg do not decode.
    const QByteArray png = FixtureBytes("front.png");
    TMP3Editor mp3;
    mp3.Tagger->AddFrame("APIC");
    TMemoryStream bytes(png);
    // Adds the PNG bytes to the last frame, the APIC just added, under a JPEG MIME type with
    // picture type 3.
    mp3.Tagger->SetUnicodeCoverPictureFromStream(mp3.Tagger->Count() - 1, "", bytes, "image/jpeg", 3);
    EXPECT_THROW(mp3.GetArtwork(0), Exception); // MP3: the failure reaches the caller

    TFLACEditor flac;
    TFlacTagCoverArtInfo flacInfo;
    flacInfo.MIMEType = "image/jpeg";
    flac.Tagger->SetCoverArt(flac.Tagger->AddMetaDataCoverArt(), png, flacInfo);
    TVorbisEditor vorbis;
    TOpusVorbisCoverArtInfo oggInfo;
    oggInfo.MIMEType = "image/jpeg";
    vorbis.Tagger->AddCoverArtFrame(png, oggInfo);
    TWMAEditor wma;
    // BuildWMPictureRecord packs the same bytes into a WM/Picture binary value.
    wma.Tagger->AddFrame("WM/Picture", WMT_TYPE_BINARY)->Stream = BuildWMPictureRecord(png, "image/jpeg", 3, "");
    // FLAC, Vorbis and WMA count the picture but return null instead of throwing.
    for (TGenericEncodingEditor *editor : std::initializer_list<TGenericEncodingEditor *>{&flac, &vorbis, &wma}) {
        EXPECT_EQ(editor->ArtworkCount(), 1u);
        EXPECT_EQ(editor->GetArtwork(0), nullptr); // the others: no picture
    }
    oggInfo.MIMEType = "IMAGE/PNG"; // MIME text is compared lower-cased
    vorbis.Tagger->AddCoverArtFrame(png, oggInfo);
    EXPECT_NE(vorbis.GetArtwork(1), nullptr);
}

TEST(GenericEditor, LoadStatusOfMissingDamagedAndForeignFiles)
{
    using S = TEncodingProcessStatus;
    struct Row
    {
        const char *ext;
        S missing;
    };
    // WMA alone reports FileNotFound for a missing file; the others report ErrorOpen.
    for (const Row &r : {Row{"mp3", S::ErrorOpen}, Row{"flac", S::ErrorOpen}, Row{"wav", S::ErrorOpen},
                         Row{"ogg", S::ErrorOpen}, Row{"wma", S::FileNotFound}}) {
        auto editor = TGenericEncodingEditor::CreateNew(r.ext);
        EXPECT_EQ(editor->LoadFromFile(Fixture(QStringLiteral("missing.") + r.ext)), r.missing) << r.ext;
        // WAVE is skipped because its ArtworkCount throws.
        if (QString(r.ext) != "wav") {
            EXPECT_EQ(editor->Title(), "");
            EXPECT_EQ(editor->ArtworkCount(), 0u);
        }
    }
    // A FLAC file with only STREAMINFO reports TagNotFound and an empty title.
    EXPECT_EQ(Loaded("streaminfo-only.flac", S::TagNotFound)->Title(), "");
    TFLACEditor oggFlac; // ".oga" has no editor, but the FLAC editor reads Ogg FLAC
    EXPECT_EQ(oggFlac.LoadFromFile(Fixture("ogg-flac.oga")), S::Success);
    EXPECT_EQ(oggFlac.Title(), "Ogg Flac");
    auto vorbis = TGenericEncodingEditor::CreateNew("ogg");
    // The Vorbis editor reports Error on Ogg FLAC, and the WMA editor reports ErrorSevere on a
    // FLAC file.
    EXPECT_EQ(vorbis->LoadFromFile(Fixture("ogg-flac.oga")), S::Error);
    auto wma = TGenericEncodingEditor::CreateNew("wma");
    EXPECT_EQ(wma->LoadFromFile(Fixture("tagged.flac")), S::ErrorSevere);

    // A damaged FLAC block: the exception reaches the caller, who can catch it.
    QTemporaryDir dir;
    QByteArray bytes = FixtureBytes("tagged.flac");
    TFlacTag probe;
    ASSERT_EQ(probe.LoadFromFile(Fixture("tagged.flac")), 0);
    // A probe load gives FVCOffset, where the vendor length is overwritten with a value far past
    // the end.
    bytes.replace(qsizetype(probe.FVCOffset), 4, LE32(0x7FFFFFF0)); // vendor length
    vtrtest::WriteFile(dir.filePath("damaged.flac"), bytes);
    auto flac = TGenericEncodingEditor::CreateNew("flac");
    // Unlike the status codes above, this failure comes out as an exception.
    EXPECT_THROW(flac->LoadFromFile(dir.filePath("damaged.flac")), Exception);
}

TEST(GenericEditor, WritesArtworkAndFieldsAndReadsThemBack)
{
    QTemporaryDir dir;
    // Each format gets the same edits on a temporary copy, then a fresh editor reloads and checks
    // them.
    for (const char *file : {"tagged.flac", "tagged.opus", "tagged.ogg"}) {
        SCOPED_TRACE(file);
        const QString path = dir.filePath(QString::fromLatin1(file));
        vtrtest::WriteFile(path, FixtureBytes(QString::fromLatin1(file)));
        auto editor = TGenericEncodingEditor::CreateNew(QFileInfo(path).suffix());
        ASSERT_EQ(editor->LoadFromFile(path), TEncodingProcessStatus::Success);
        // Starting with no artwork makes reloaded indices 0 to 2 the pictures added here, in that
        // order.
        editor->DeleteAllArtworks();
        TPngImage png;
        png.SetImage(Solid(Qt::green));
        TJPEGImage jpeg;
        jpeg.SetImage(Solid(Qt::white));
        TBitmap bitmap;
        bitmap.SetImage(Solid(Qt::black));
        // Each picture kind is saved with its type and description and is read back as the same
        // image class.
        editor->AddArtwork(png, TArtworkType::BandLogo, "logo");
        editor->AddArtwork(jpeg, TArtworkType::Cover, "front");
        editor->AddArtwork(bitmap, TArtworkType::Publisher, "");
        editor->SetTitle("Written");
        editor->SetLyrics("la la");
        editor->SetTrackNo(4);
        editor->SetTrackCount(10);
        ASSERT_EQ(editor->SaveToFile(path), TEncodingProcessStatus::Success);

        auto again = TGenericEncodingEditor::CreateNew(QFileInfo(path).suffix());
        ASSERT_EQ(again->LoadFromFile(path), TEncodingProcessStatus::Success);
        EXPECT_EQ(again->Title(), "Written");
        EXPECT_EQ(again->Lyrics(), "la la");
        EXPECT_EQ(again->TrackNo(), 4u);
        EXPECT_EQ(again->TrackCount(), 10u);
        ASSERT_EQ(again->ArtworkCount(), 3u);
        TArtworkType type;
        QString description;
        auto first = again->GetArtwork(0, type, description);
        ASSERT_NE(dynamic_cast<TPngImage *>(first.get()), nullptr);
        EXPECT_EQ(type, TArtworkType::BandLogo);
        EXPECT_EQ(description, "logo");
        EXPECT_EQ(first->Image().pixelColor(1, 1), QColor(Qt::green));
        EXPECT_NE(dynamic_cast<TJPEGImage *>(again->GetArtwork(1, type, description).get()), nullptr);
        EXPECT_EQ(type, TArtworkType::Cover);
        auto third = again->GetArtwork(2, type, description);
        ASSERT_NE(dynamic_cast<TBitmap *>(third.get()), nullptr);
        EXPECT_EQ(type, TArtworkType::Publisher);
        EXPECT_EQ(third->Image().pixelColor(0, 0), QColor(Qt::black));

        // Deleting one artwork leaves two; DeleteAllData then clears the fields as well.
        again->DeleteArtwork(0);
        EXPECT_EQ(again->ArtworkCount(), 2u);
        again->DeleteAllData();
        EXPECT_EQ(again->Title(), "");
    }

    // A picture kind other than the three is refused before anything changes.
    class TGifImage final : public TGraphic
    {
    public:
        // Overriding FormatName is enough to reach the kind check, and GIF is none of PNG, JPEG or
        // bitmap.
        QByteArray FormatName() const override { return "GIF"; }
    } gif;
    auto editor = Loaded("tagged.flac");
    // The refusal leaves the single original picture in place.
    EXPECT_EQ(MessageOf([&] { editor->AddArtwork(gif, TArtworkType::Cover, ""); }), "Unsupported graphic type.");
    EXPECT_EQ(editor->ArtworkCount(), 1u);

    // WMA is read only: saving reports an error and leaves the file alone.
    const QString wmaPath = dir.filePath("copy.wma");
    vtrtest::WriteFile(wmaPath, FixtureBytes("mutagen.wma"));
    auto wma = TGenericEncodingEditor::CreateNew("wma");
    wma->LoadFromFile(wmaPath);
    wma->SetTitle("Not written");
    // The in-memory edit succeeds; only saving fails, and the file bytes stay as they were.
    EXPECT_EQ(wma->Title(), "Not written");
    EXPECT_EQ(wma->SaveToFile(wmaPath), TEncodingProcessStatus::Error);
    EXPECT_EQ(vtrtest::ReadFile(wmaPath), FixtureBytes("mutagen.wma"));
}

TEST(GenericEditor, Mp3SaveWritesId3v24)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("copy.mp3");
    vtrtest::WriteFile(path, FixtureBytes("tagged23.mp3"));
    // Byte 3 of an ID3v2 header is the major version: 3 before the save, 4 after.
    ASSERT_EQ(vtrtest::ReadFile(path).at(3), 3);
    auto editor = TGenericEncodingEditor::CreateNew("mp3");
    ASSERT_EQ(editor->LoadFromFile(path), TEncodingProcessStatus::Success);
    editor->SetComment("note");
    ASSERT_EQ(editor->SaveToFile(path), TEncodingProcessStatus::Success);
    EXPECT_EQ(vtrtest::ReadFile(path).at(3), 4);
    auto again = TGenericEncodingEditor::CreateNew("mp3");
    ASSERT_EQ(again->LoadFromFile(path), TEncodingProcessStatus::Success);
    EXPECT_EQ(again->Title(), "Mp3 Title");
    EXPECT_EQ(again->Comment(), "note");
}

TEST(GenericEditor, EditorsOnSeveralThreadsAtOnce)
{
    // Four threads each load 30 files, starting at offset t in the list, so different formats load
    // at the same moment.
    const QStringList files = {"tagged.flac", "tagged.ogg", "tagged.opus", "mutagen.wma", "tagged23.mp3", "info.wav"};
    std::vector<std::thread> threads;
    // Every thread updates this counter, hence atomic. An empty title, a null first picture or a
    // thrown std::exception each count as one failure.
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 30; ++i) {
                const QString file = files[(i + t) % files.size()];
                try {
                    auto editor = TGenericEncodingEditor::CreateNew(QFileInfo(file).suffix());
                    editor->LoadFromFile(Fixture(file));
                    if (editor->Title().isEmpty())
                        ++failures;
                    // Supports is checked first because editors without artwork throw from
                    // ArtworkCount.
                    if (editor->Supports(TEncoderProp::Artwork) && editor->ArtworkCount() > 0 && !editor->GetArtwork(0))
                        ++failures;
                } catch (const std::exception &) {
                    ++failures;
                }
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);
}
