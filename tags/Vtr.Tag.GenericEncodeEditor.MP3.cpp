#include "Vtr.Tag.GenericEncodeEditor.MP3.h"

#include <cmath>

namespace {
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

TMP3Editor::TMP3Editor() : Tagger(std::make_unique<TID3v2Tag>()) {}
TMP3Editor::~TMP3Editor() = default;

QString TMP3Editor::GetArtist() { return Tagger->GetUnicodeText("TPE1"); }
QString TMP3Editor::GetAlbum() { return Tagger->GetUnicodeText("TALB"); }
QString TMP3Editor::GetAlbumArtist() { return Tagger->GetUnicodeText("TPE2"); }
QString TMP3Editor::GetComposer() { return Tagger->GetUnicodeText("TCOM"); }
QString TMP3Editor::GetGenre() { return Tagger->GetUnicodeText("TCON"); }
QString TMP3Editor::GetTitle() { return Tagger->GetUnicodeText("TIT2"); }

QString TMP3Editor::GetComment()
{
    return Tagger->GetUnicodeComment("COMM", CommentLanguageID, CommentDescription);
}

QString TMP3Editor::GetLyrics()
{
    return Tagger->GetUnicodeLyrics("USLT", LyricsLanguageID, LyricsDescription);
}

uint32_t TMP3Editor::GetTrackCount()
{
    uint32_t no, count;
    TrackPairFromText(Tagger->GetUnicodeText("TRCK"), no, count);
    return count;
}

uint32_t TMP3Editor::GetTrackNo()
{
    uint32_t no, count;
    TrackPairFromText(Tagger->GetUnicodeText("TRCK"), no, count);
    return no;
}

// Only "TYER" is the year; a 2.4 tag that keeps it in "TDRC" alone reads 0.
uint32_t TMP3Editor::GetYear() { return YearFromText(Tagger->GetUnicodeText("TYER")); }
int32_t TMP3Editor::GetBitRate() { return Tagger->BitRate(); }
uint32_t TMP3Editor::GetPlayTime() { return uint32_t(std::nearbyint(Tagger->PlayTime() * 1000)); }

void TMP3Editor::SetArtist(const QString &value) { Tagger->SetUnicodeText("TPE1", value); }
void TMP3Editor::SetAlbum(const QString &value) { Tagger->SetUnicodeText("TALB", value); }
void TMP3Editor::SetAlbumArtist(const QString &value) { Tagger->SetUnicodeText("TPE2", value); }
void TMP3Editor::SetComposer(const QString &value) { Tagger->SetUnicodeText("TCOM", value); }
void TMP3Editor::SetGenre(const QString &value) { Tagger->SetUnicodeText("TCON", value); }
void TMP3Editor::SetTitle(const QString &value) { Tagger->SetUnicodeText("TIT2", value); }

void TMP3Editor::SetComment(const QString &value)
{
    GetComment(); // keeps the stored language and description
    Tagger->SetUnicodeComment("COMM", value, CommentLanguageID, CommentDescription);
}

void TMP3Editor::SetLyrics(const QString &value)
{
    GetLyrics();
    Tagger->SetUnicodeLyrics("USLT", value, LyricsLanguageID, LyricsDescription);
}

void TMP3Editor::SetTrackCount(uint32_t value)
{
    WriteTrackCount(value, [this](const QString &text) { Tagger->SetUnicodeText("TRCK", text); });
}

void TMP3Editor::SetTrackNo(uint32_t value)
{
    WriteTrackNo(value, [this](const QString &text) { Tagger->SetUnicodeText("TRCK", text); });
}

void TMP3Editor::SetYear(uint32_t value) { Tagger->SetUnicodeText("TYER", QString::number(value)); }

TEncoderProperties TMP3Editor::SupportedProperties() { return 0x5FFF; }
TEncoderFeatures TMP3Editor::SupportedFeatures()
{
    return FeatureBit(TEncoderFeature::Reading) | FeatureBit(TEncoderFeature::Writing);
}

void TMP3Editor::DeleteAllData() { Tagger->DeleteAllFrames(); }

uint32_t TMP3Editor::GetArtworkCount() { return uint32_t(Tagger->CoverArtCount()); }

void TMP3Editor::AddArtwork(const TGraphic &artwork, TArtworkType type, const QString &description)
{
    const QString mime = MimeTypeOf(artwork);
    TMemoryStream bytes(artwork.SaveToBytes());
    Tagger->AddFrame("APIC");
    Tagger->SetUnicodeCoverPictureFromStream(Tagger->Count() - 1, description, bytes, mime, ToPictureTypeCode(type));
}

std::unique_ptr<TGraphic> TMP3Editor::GetArtwork(int index, TArtworkType &type, QString &description)
{
    description.clear();
    TMemoryStream bytes;
    QString mime;
    uint8_t code = 0;
    Tagger->GetUnicodeCoverPictureStream(Tagger->GetFrameIndexOfCoverArtIndex(index), bytes, mime, description, code);
    // Bytes that do not decode reach the caller as an exception here.
    std::unique_ptr<TGraphic> picture = PictureFromBytes(mime, bytes.Data(), true);
    type = FromPictureTypeCode(code);
    return picture;
}

void TMP3Editor::DeleteArtwork(int index) { Tagger->DeleteFrame(Tagger->GetFrameIndexOfCoverArtIndex(index)); }
void TMP3Editor::DeleteAllArtworks() { Tagger->DeleteAllCoverArts(); }

TEncodingProcessStatus TMP3Editor::LoadFromFile(const QString &filePath)
{
    return StatusOf(Tagger->LoadFromFile(filePath, true));
}

TEncodingProcessStatus TMP3Editor::SaveToFile(const QString &filePath)
{
    Tagger->WriteVersion = sfid3v24;
    return StatusOf(Tagger->SaveToFile(filePath, true));
}
