#include "Vtr.Tag.GenericEncodeEditor.WMA.h"

#include <cmath>

namespace {
const QString KTitle = QStringLiteral("Title");
const QString KArtist = QStringLiteral("Author");
const QString KAlbum = QStringLiteral("WM/AlbumTitle");
const QString KAlbumArtist = QStringLiteral("WM/AlbumArtist");
const QString KComposer = QStringLiteral("WM/Composer");
const QString KComment = QStringLiteral("Description");
const QString KGenre = QStringLiteral("WM/Genre");
const QString KLyrics = QStringLiteral("WM/Lyrics");
const QString KYear = QStringLiteral("WM/Year");
const QString KTrack = QStringLiteral("WM/TrackNumber");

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

TWMAEditor::TWMAEditor() : Tagger(std::make_unique<TWMATag>()) {}
TWMAEditor::~TWMAEditor() = default;

QString TWMAEditor::GetArtist() { return Tagger->ReadFrameByNameAsText(KArtist); }
QString TWMAEditor::GetAlbum() { return Tagger->ReadFrameByNameAsText(KAlbum); }
QString TWMAEditor::GetAlbumArtist() { return Tagger->ReadFrameByNameAsText(KAlbumArtist); }
QString TWMAEditor::GetComposer() { return Tagger->ReadFrameByNameAsText(KComposer); }
QString TWMAEditor::GetLyrics() { return Tagger->ReadFrameByNameAsText(KLyrics); }
QString TWMAEditor::GetComment() { return Tagger->ReadFrameByNameAsText(KComment); }
QString TWMAEditor::GetGenre() { return Tagger->ReadFrameByNameAsText(KGenre); }
QString TWMAEditor::GetTitle() { return Tagger->ReadFrameByNameAsText(KTitle); }

uint32_t TWMAEditor::GetTrackCount()
{
    uint32_t no, count;
    TrackPairFromText(Tagger->ReadFrameByNameAsText(KTrack), no, count);
    return count;
}

uint32_t TWMAEditor::GetTrackNo()
{
    uint32_t no, count;
    TrackPairFromText(Tagger->ReadFrameByNameAsText(KTrack), no, count);
    return no;
}

uint32_t TWMAEditor::GetYear() { return YearFromText(Tagger->ReadFrameByNameAsText(KYear)); }
int32_t TWMAEditor::GetBitRate() { return Tagger->BitRate(); }
uint32_t TWMAEditor::GetPlayTime() { return Tagger->Duration(); } // already milliseconds

void TWMAEditor::SetArtist(const QString &value) { Tagger->SetTextFrameText(KArtist, value); }
void TWMAEditor::SetAlbum(const QString &value) { Tagger->SetTextFrameText(KAlbum, value); }
void TWMAEditor::SetAlbumArtist(const QString &value) { Tagger->SetTextFrameText(KAlbumArtist, value); }
void TWMAEditor::SetComposer(const QString &value) { Tagger->SetTextFrameText(KComposer, value); }
void TWMAEditor::SetLyrics(const QString &value) { Tagger->SetTextFrameText(KLyrics, value); }
void TWMAEditor::SetComment(const QString &value) { Tagger->SetTextFrameText(KComment, value); }
void TWMAEditor::SetGenre(const QString &value) { Tagger->SetTextFrameText(KGenre, value); }
void TWMAEditor::SetTitle(const QString &value) { Tagger->SetTextFrameText(KTitle, value); }

void TWMAEditor::SetTrackCount(uint32_t value)
{
    WriteTrackCount(value, [this](const QString &text) { Tagger->SetTextFrameText(KTrack, text); });
}

void TWMAEditor::SetTrackNo(uint32_t value)
{
    WriteTrackNo(value, [this](const QString &text) { Tagger->SetTextFrameText(KTrack, text); });
}

void TWMAEditor::SetYear(uint32_t value) { Tagger->SetTextFrameText(KYear, QString::number(value)); }

TEncoderProperties TWMAEditor::SupportedProperties() { return 0x5FFF; }
TEncoderFeatures TWMAEditor::SupportedFeatures() { return FeatureBit(TEncoderFeature::Reading); }

void TWMAEditor::DeleteAllData() { Tagger->DeleteAllFrames(); }

uint32_t TWMAEditor::GetArtworkCount() { return uint32_t(Tagger->CoverArtCount()); }

void TWMAEditor::AddArtwork(const TGraphic &artwork, TArtworkType type, const QString &description)
{
    const QString mime = MimeTypeOf(artwork);
    const QByteArray bytes = artwork.SaveToBytes();
    Tagger->AddFrame(QStringLiteral("WM/Picture"), WMT_TYPE_BINARY);
    Tagger->SetCoverArtFrame(Tagger->Count() - 1, bytes, mime, ToPictureTypeCode(type), description);
}

std::unique_ptr<TGraphic> TWMAEditor::GetArtwork(int index, TArtworkType &type, QString &description)
{
    description.clear();
    type = TArtworkType::Unknown;
    QByteArray bytes;
    QString mime;
    uint8_t code = 0;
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
