/*
 * WMA editor over the ASF header reader. Named fields map to ASF attribute names and are read as
 * text frames through TTextFrameEditor. Pictures are binary "WM/Picture" frames addressed by
 * cover-art index. Reader codes go through this file's own status table. Only reading is reported
 * as a feature, and SaveToFile returns Error without touching the file, so any edit stays in
 * memory.
 */
#include "Vtr.Tag.GenericEncodeEditor.WMA.h"

namespace {
// Unlike TagResultStatus, there is no exclusive-access or corrupt code. For example, 3 gives
// ErrorSevere and 6 gives Unknown.
TEncodingProcessStatus StatusOf(int code)
{
    using S = TEncodingProcessStatus;
    switch (code) {
    case 0: return S::Success;
    case 1: return S::FileNotFound;
    case 2:
    case 3:
    case 4:
    case 5: return S::ErrorSevere;
    case 65535: return S::Error;
    default: return S::Unknown;
    }
}
} // namespace

// All ten text fields have a key; only TrackCount, which shares TrackNo's text, and the non-text
// properties return null.
const char *TWMAEditor::FieldKey(TEncoderProp prop)
{
    switch (prop) {
    case TEncoderProp::Title: return "Title";
    case TEncoderProp::Artist: return "Author";
    case TEncoderProp::Album: return "WM/AlbumTitle";
    case TEncoderProp::AlbumArtist: return "WM/AlbumArtist";
    case TEncoderProp::Composer: return "WM/Composer";
    case TEncoderProp::Comment: return "Description";
    case TEncoderProp::Genre: return "WM/Genre";
    case TEncoderProp::Lyrics: return "WM/Lyrics";
    case TEncoderProp::Year: return "WM/Year";
    case TEncoderProp::TrackNo: return "WM/TrackNumber";
    default: return nullptr;
    }
}

int32_t TWMAEditor::GetBitRate() { return Tagger->BitRate(); }
uint32_t TWMAEditor::GetPlayTime() { return Tagger->Duration(); } // already milliseconds

// Reports every property but Rating, even though the features below leave out Writing.
TEncoderProperties TWMAEditor::SupportedProperties() { return 0x5FFF; }
// Only bit 0 is set, so Supports(TEncoderFeature::Writing) is false.
TEncoderFeatures TWMAEditor::SupportedFeatures() { return FeatureBit(TEncoderFeature::Reading); }

uint32_t TWMAEditor::GetArtworkCount() { return uint32_t(Tagger->CoverArtCount()); }

void TWMAEditor::AddArtwork(const TGraphic &artwork, TArtworkType type, const QString &description)
{
    const QString mime = MimeTypeOf(artwork);
    const QByteArray bytes = artwork.SaveToBytes();
    // The MIME type and bytes are computed before the frame is appended, so an unsupported kind
    // throws without adding an empty frame; the new frame is the last one, at Count() - 1.
    Tagger->AddFrame(QStringLiteral("WM/Picture"), WMT_TYPE_BINARY);
    Tagger->SetCoverArtFrame(Tagger->Count() - 1, bytes, mime, ToPictureTypeCode(type), description);
}

std::unique_ptr<TGraphic> TWMAEditor::GetArtwork(int index, TArtworkType &type, QString &description)
{
    description.clear();
    // Preset so that a failed read leaves a defined type of Unknown along with the null result.
    type = TArtworkType::Unknown;
    QByteArray bytes;
    QString mime;
    uint8_t code = 0;
    // A false result from the reader means the frame could not be read as a picture.
    if (!Tagger->GetCoverArtFromFrame(Tagger->GetFrameIndexOfCoverArtIndex(index), bytes, mime, code, description))
        return nullptr;
    type = FromPictureTypeCode(code);
    return PictureFromBytes(mime, bytes, false);
}

void TWMAEditor::DeleteArtwork(int index) { Tagger->DeleteFrame(Tagger->GetFrameIndexOfCoverArtIndex(index)); }
void TWMAEditor::DeleteAllArtworks() { Tagger->DeleteAllCoverArts(); }

TEncodingProcessStatus TWMAEditor::LoadFromFile(const QString &filePath)
{
    return StatusOf(Tagger->LoadFromFile(filePath));
}

// WMA is read only: nothing is written and the file stays as it is.
TEncodingProcessStatus TWMAEditor::SaveToFile(const QString &)
{
    return TEncodingProcessStatus::Error;
}
