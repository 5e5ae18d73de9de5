#include "Vtr.Tag.GenericEncodeEditor.FLAC.h"

namespace {
TEncodingProcessStatus StatusOf(int code) { return TagResultStatus(code, 9); }
} // namespace

TFLACEditor::TFLACEditor() : Tagger(std::make_unique<TFlacTag>()) {}
TFLACEditor::~TFLACEditor() = default;

const char *TFLACEditor::FieldKey(TEncoderProp prop) { return VorbisCommentKey(prop); }

QString TFLACEditor::ReadField(const char *key) { return Tagger->ReadFrameByNameAsText(QLatin1String(key)); }
void TFLACEditor::WriteField(const char *key, const QString &value)
{
    Tagger->SetTextFrameText(QLatin1String(key), value);
}

int32_t TFLACEditor::GetBitRate() { return Tagger->Bitrate(); }
uint32_t TFLACEditor::GetPlayTime() { return Milliseconds(Tagger->Playtime()); }

TEncoderProperties TFLACEditor::SupportedProperties() { return 0x5FFF; }
TEncoderFeatures TFLACEditor::SupportedFeatures()
{
    return FeatureBit(TEncoderFeature::Reading) | FeatureBit(TEncoderFeature::Writing);
}

void TFLACEditor::DeleteAllData() { Tagger->DeleteAllFrames(); }

uint32_t TFLACEditor::GetArtworkCount() { return uint32_t(Tagger->CoverArtCount()); }

void TFLACEditor::AddArtwork(const TGraphic &artwork, TArtworkType type, const QString &description)
{
    const QString mime = MimeTypeOf(artwork);
    const QByteArray bytes = artwork.SaveToBytes();
    TFlacTagCoverArtInfo info;
    info.PictureType = ToPictureTypeCode(type);
    info.MIMEType = mime;
    info.Description = description;
    info.Width = 500;
    info.Height = 500;
    info.ColorDepth = 24;
    info.NoOfColors = 0;
    Tagger->SetCoverArt(Tagger->AddMetaDataCoverArt(), bytes, info);
}

std::unique_ptr<TGraphic> TFLACEditor::GetArtwork(int index, TArtworkType &type, QString &description)
{
    description.clear();
    QByteArray bytes;
    TFlacTagCoverArtInfo info;
    Tagger->GetCoverArt(index, bytes, info);
    type = FromPictureTypeCode(info.PictureType);
    description = info.Description;
    return PictureFromBytes(info.MIMEType, bytes, false);
}

void TFLACEditor::DeleteArtwork(int index) { Tagger->DeleteCoverArt(index); }
void TFLACEditor::DeleteAllArtworks() { Tagger->DeleteAllCoverArts(); }

TEncodingProcessStatus TFLACEditor::LoadFromFile(const QString &filePath)
{
    return StatusOf(Tagger->LoadFromFile(filePath, true));
}

TEncodingProcessStatus TFLACEditor::SaveToFile(const QString &filePath)
{
    return StatusOf(Tagger->SaveToFile(filePath));
}
