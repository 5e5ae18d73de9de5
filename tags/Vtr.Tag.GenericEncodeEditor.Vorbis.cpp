#include "Vtr.Tag.GenericEncodeEditor.Vorbis.h"

namespace {
TEncodingProcessStatus StatusOf(int code) { return TagResultStatus(code, 10); }
} // namespace

TVorbisEditor::TVorbisEditor() : Tagger(std::make_unique<TOpusTag>())
{
    Tagger->ParsePlayTime = true;
}
TVorbisEditor::~TVorbisEditor() = default;

const char *TVorbisEditor::FieldKey(TEncoderProp prop) { return VorbisCommentKey(prop); }

QString TVorbisEditor::ReadField(const char *key) { return Tagger->ReadFrameByNameAsText(QLatin1String(key)); }
void TVorbisEditor::WriteField(const char *key, const QString &value)
{
    Tagger->SetTextFrameText(QLatin1String(key), value);
}

int32_t TVorbisEditor::GetBitRate() { return Tagger->Info.BitRate; }
uint32_t TVorbisEditor::GetPlayTime() { return Milliseconds(Tagger->Info.PlayTime); }

TEncoderProperties TVorbisEditor::SupportedProperties() { return 0x5FFF; }
TEncoderFeatures TVorbisEditor::SupportedFeatures()
{
    return FeatureBit(TEncoderFeature::Reading) | FeatureBit(TEncoderFeature::Writing);
}

void TVorbisEditor::DeleteAllData() { Tagger->DeleteAllFrames(); }

uint32_t TVorbisEditor::GetArtworkCount() { return uint32_t(Tagger->CoverArtCount()); }

void TVorbisEditor::AddArtwork(const TGraphic &artwork, TArtworkType type, const QString &description)
{
    const QString mime = MimeTypeOf(artwork);
    const QByteArray bytes = artwork.SaveToBytes();
    TOpusVorbisCoverArtInfo info;
    info.PictureType = ToPictureTypeCode(type);
    info.MIMEType = mime;
    info.Description = description;
    info.Width = 500;
    info.Height = 500;
    info.ColorDepth = 24;
    info.NoOfColors = 0;
    Tagger->AddCoverArtFrame(bytes, info);
}

std::unique_ptr<TGraphic> TVorbisEditor::GetArtwork(int index, TArtworkType &type, QString &description)
{
    description.clear();
    QByteArray bytes;
    TOpusVorbisCoverArtInfo info;
    // A field that does not parse leaves the MIME type empty: no picture.
    Tagger->GetCoverArtFromFrame(Tagger->GetFrameIndexOfCoverArtIndex(index), bytes, info);
    type = FromPictureTypeCode(info.PictureType);
    description = info.Description;
    return PictureFromBytes(info.MIMEType, bytes, false);
}

void TVorbisEditor::DeleteArtwork(int index) { Tagger->DeleteFrame(Tagger->GetFrameIndexOfCoverArtIndex(index)); }
void TVorbisEditor::DeleteAllArtworks() { Tagger->DeleteAllCoverArts(); }

TEncodingProcessStatus TVorbisEditor::LoadFromFile(const QString &filePath)
{
    return StatusOf(Tagger->LoadFromFile(filePath));
}

TEncodingProcessStatus TVorbisEditor::SaveToFile(const QString &filePath)
{
    return StatusOf(Tagger->SaveToFile(filePath));
}
