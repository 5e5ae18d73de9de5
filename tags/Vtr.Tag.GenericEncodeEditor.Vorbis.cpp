#include "Vtr.Tag.GenericEncodeEditor.Vorbis.h"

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
    case 10: return S::NeedExclusiveAccess;
    case 65535: return S::Error;
    default: return S::Unknown;
    }
}
} // namespace

TVorbisEditor::TVorbisEditor() : Tagger(std::make_unique<TOpusTag>())
{
    Tagger->ParsePlayTime = true;
}
TVorbisEditor::~TVorbisEditor() = default;

QString TVorbisEditor::GetArtist() { return Tagger->ReadFrameByNameAsText(KArtist); }
QString TVorbisEditor::GetAlbum() { return Tagger->ReadFrameByNameAsText(KAlbum); }
QString TVorbisEditor::GetAlbumArtist() { return Tagger->ReadFrameByNameAsText(KAlbumArtist); }
QString TVorbisEditor::GetComposer() { return Tagger->ReadFrameByNameAsText(KComposer); }
QString TVorbisEditor::GetLyrics() { return Tagger->ReadFrameByNameAsText(KLyrics); }
QString TVorbisEditor::GetComment() { return Tagger->ReadFrameByNameAsText(KComment); }
QString TVorbisEditor::GetGenre() { return Tagger->ReadFrameByNameAsText(KGenre); }
QString TVorbisEditor::GetTitle() { return Tagger->ReadFrameByNameAsText(KTitle); }

uint32_t TVorbisEditor::GetTrackCount()
{
    uint32_t no, count;
    TrackPairFromText(Tagger->ReadFrameByNameAsText(KTrack), no, count);
    return count;
}

uint32_t TVorbisEditor::GetTrackNo()
{
    uint32_t no, count;
    TrackPairFromText(Tagger->ReadFrameByNameAsText(KTrack), no, count);
    return no;
}

uint32_t TVorbisEditor::GetYear() { return YearFromText(Tagger->ReadFrameByNameAsText(KYear)); }
int32_t TVorbisEditor::GetBitRate() { return Tagger->Info.BitRate; }
uint32_t TVorbisEditor::GetPlayTime() { return uint32_t(std::nearbyint(Tagger->Info.PlayTime * 1000)); }

void TVorbisEditor::SetArtist(const QString &value) { Tagger->SetTextFrameText(KArtist, value); }
void TVorbisEditor::SetAlbum(const QString &value) { Tagger->SetTextFrameText(KAlbum, value); }
void TVorbisEditor::SetAlbumArtist(const QString &value) { Tagger->SetTextFrameText(KAlbumArtist, value); }
void TVorbisEditor::SetComposer(const QString &value) { Tagger->SetTextFrameText(KComposer, value); }
void TVorbisEditor::SetLyrics(const QString &value) { Tagger->SetTextFrameText(KLyrics, value); }
void TVorbisEditor::SetComment(const QString &value) { Tagger->SetTextFrameText(KComment, value); }
void TVorbisEditor::SetGenre(const QString &value) { Tagger->SetTextFrameText(KGenre, value); }
void TVorbisEditor::SetTitle(const QString &value) { Tagger->SetTextFrameText(KTitle, value); }

void TVorbisEditor::SetTrackCount(uint32_t value)
{
    WriteTrackCount(value, [this](const QString &text) { Tagger->SetTextFrameText(KTrack, text); });
}

void TVorbisEditor::SetTrackNo(uint32_t value)
{
    WriteTrackNo(value, [this](const QString &text) { Tagger->SetTextFrameText(KTrack, text); });
}

void TVorbisEditor::SetYear(uint32_t value) { Tagger->SetTextFrameText(KYear, QString::number(value)); }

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
