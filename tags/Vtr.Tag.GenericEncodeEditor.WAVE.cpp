#include "Vtr.Tag.GenericEncodeEditor.WAVE.h"

#include <cmath>

namespace {
const QString KTitle = QStringLiteral("INAM");
const QString KArtist = QStringLiteral("IART");
const QString KAlbum = QStringLiteral("IPRD");
const QString KComment = QStringLiteral("ICMT");
const QString KGenre = QStringLiteral("IGNR");
const QString KYear = QStringLiteral("ICRD");
const QString KTrack = QStringLiteral("ITRK");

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
    case 7: return S::ErrorCorrupt;
    case 11: return S::NeedExclusiveAccess;
    case 65535: return S::Error;
    default: return S::Unknown;
    }
}
} // namespace

TWAVEEditor::TWAVEEditor() : Tagger(std::make_unique<TWAVTag>()) {}
TWAVEEditor::~TWAVEEditor() = default;

QString TWAVEEditor::GetArtist() { return Tagger->ReadFrameByNameAsText(KArtist); }
QString TWAVEEditor::GetAlbum() { return Tagger->ReadFrameByNameAsText(KAlbum); }
QString TWAVEEditor::GetComment() { return Tagger->ReadFrameByNameAsText(KComment); }
QString TWAVEEditor::GetGenre() { return Tagger->ReadFrameByNameAsText(KGenre); }
QString TWAVEEditor::GetTitle() { return Tagger->ReadFrameByNameAsText(KTitle); }

uint32_t TWAVEEditor::GetTrackCount()
{
    uint32_t no, count;
    TrackPairFromText(Tagger->ReadFrameByNameAsText(KTrack), no, count);
    return count;
}

uint32_t TWAVEEditor::GetTrackNo()
{
    uint32_t no, count;
    TrackPairFromText(Tagger->ReadFrameByNameAsText(KTrack), no, count);
    return no;
}

uint32_t TWAVEEditor::GetYear() { return YearFromText(Tagger->ReadFrameByNameAsText(KYear)); }
int32_t TWAVEEditor::GetBitRate() { return Tagger->BitRate; }
uint32_t TWAVEEditor::GetPlayTime() { return uint32_t(std::nearbyint(Tagger->PlayTime * 1000)); }

void TWAVEEditor::SetArtist(const QString &value) { Tagger->SetTextFrameText(KArtist, value); }
void TWAVEEditor::SetAlbum(const QString &value) { Tagger->SetTextFrameText(KAlbum, value); }
void TWAVEEditor::SetComment(const QString &value) { Tagger->SetTextFrameText(KComment, value); }
void TWAVEEditor::SetGenre(const QString &value) { Tagger->SetTextFrameText(KGenre, value); }
void TWAVEEditor::SetTitle(const QString &value) { Tagger->SetTextFrameText(KTitle, value); }

void TWAVEEditor::SetTrackCount(uint32_t value)
{
    WriteTrackCount(value, [this](const QString &text) { Tagger->SetTextFrameText(KTrack, text); });
}

void TWAVEEditor::SetTrackNo(uint32_t value)
{
    WriteTrackNo(value, [this](const QString &text) { Tagger->SetTextFrameText(KTrack, text); });
}

void TWAVEEditor::SetYear(uint32_t value) { Tagger->SetTextFrameText(KYear, QString::number(value)); }

TEncoderProperties TWAVEEditor::SupportedProperties() { return 0x5757; }
TEncoderFeatures TWAVEEditor::SupportedFeatures()
{
    return FeatureBit(TEncoderFeature::Reading) | FeatureBit(TEncoderFeature::Writing);
}

void TWAVEEditor::DeleteAllData() { Tagger->DeleteAllFrames(); }

TEncodingProcessStatus TWAVEEditor::LoadFromFile(const QString &filePath)
{
    return StatusOf(Tagger->LoadFromFile(filePath));
}

TEncodingProcessStatus TWAVEEditor::SaveToFile(const QString &filePath)
{
    return StatusOf(Tagger->SaveToFile(filePath));
}
