#include "Vtr.Tag.GenericEncodeEditor.FLAC.h"

#include <cmath>

namespace {
const QString KTitle = QStringLiteral("TITLE");
const QString KArtist = QStringLiteral("ARTIST");
const QString KAlbum = QStringLiteral("ALBUM");
const QString KAlbumArtist = QStringLiteral("ALBUMARTIST");
const QString KComposer = QStringLiteral("COMPOSER");
const QString KComment = QStringLiteral("COMMENT");
const QString KGenre = QStringLiteral("GENRE");
const QString KLyrics = QStringLiteral("LYRICS");
const QString KYear = QStringLiteral("YEAR");
const QString KTrack = QStringLiteral("TRACKNUMBER");

TEncodingProcessStatus StatusOf(int code)
{
    using S = TEncodingProcessStatus;
    switch (code) {
    case 0: return S::Success;
    case 1: return S::TagNotFound;
    case 2: return S::TagEmpty;
    case 4: return S::ErrorOpen;
    case 5: return S::ErrorRead;
    case 6: return S::ErrorWrite;
    case 9: return S::NeedExclusiveAccess;
    case 65535: return S::Error;
    default: return S::Unknown;
    }
}
} // namespace

TFLACEditor::TFLACEditor() : Tagger(std::make_unique<TFlacTag>()) {}
TFLACEditor::~TFLACEditor() = default;

QString TFLACEditor::GetArtist() { return Tagger->ReadFrameByNameAsText(KArtist); }
QString TFLACEditor::GetAlbum() { return Tagger->ReadFrameByNameAsText(KAlbum); }
QString TFLACEditor::GetAlbumArtist() { return Tagger->ReadFrameByNameAsText(KAlbumArtist); }
QString TFLACEditor::GetComposer() { return Tagger->ReadFrameByNameAsText(KComposer); }
QString TFLACEditor::GetLyrics() { return Tagger->ReadFrameByNameAsText(KLyrics); }
QString TFLACEditor::GetComment() { return Tagger->ReadFrameByNameAsText(KComment); }
QString TFLACEditor::GetGenre() { return Tagger->ReadFrameByNameAsText(KGenre); }
QString TFLACEditor::GetTitle() { return Tagger->ReadFrameByNameAsText(KTitle); }

uint32_t TFLACEditor::GetTrackCount()
{
    uint32_t no, count;
    TrackPairFromText(Tagger->ReadFrameByNameAsText(KTrack), no, count);
    return count;
}

uint32_t TFLACEditor::GetTrackNo()
{
    uint32_t no, count;
    TrackPairFromText(Tagger->ReadFrameByNameAsText(KTrack), no, count);
    return no;
}

uint32_t TFLACEditor::GetYear() { return YearFromText(Tagger->ReadFrameByNameAsText(KYear)); }
int32_t TFLACEditor::GetBitRate() { return Tagger->Bitrate(); }
uint32_t TFLACEditor::GetPlayTime() { return uint32_t(std::nearbyint(Tagger->Playtime() * 1000)); }

void TFLACEditor::SetArtist(const QString &value) { Tagger->SetTextFrameText(KArtist, value); }
void TFLACEditor::SetAlbum(const QString &value) { Tagger->SetTextFrameText(KAlbum, value); }
void TFLACEditor::SetAlbumArtist(const QString &value) { Tagger->SetTextFrameText(KAlbumArtist, value); }
void TFLACEditor::SetComposer(const QString &value) { Tagger->SetTextFrameText(KComposer, value); }
void TFLACEditor::SetLyrics(const QString &value) { Tagger->SetTextFrameText(KLyrics, value); }
void TFLACEditor::SetComment(const QString &value) { Tagger->SetTextFrameText(KComment, value); }
void TFLACEditor::SetGenre(const QString &value) { Tagger->SetTextFrameText(KGenre, value); }
void TFLACEditor::SetTitle(const QString &value) { Tagger->SetTextFrameText(KTitle, value); }

void TFLACEditor::SetTrackCount(uint32_t value)
{
    WriteTrackCount(value, [this](const QString &text) { Tagger->SetTextFrameText(KTrack, text); });
}

void TFLACEditor::SetTrackNo(uint32_t value)
{
    WriteTrackNo(value, [this](const QString &text) { Tagger->SetTextFrameText(KTrack, text); });
}

void TFLACEditor::SetYear(uint32_t value) { Tagger->SetTextFrameText(KYear, QString::number(value)); }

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
