/*
 * Adapts the ID3v2 reader to the generic editor. Named fields map to ID3v2 frame IDs and travel
 * through the base's FieldText/SetFieldText path as Unicode text. Comment and lyrics bypass that
 * path and use COMM and USLT frames, whose language and description are remembered by the getters
 * and reused by the setters. Pictures are APIC frames, addressed by cover-art index and translated
 * to frame positions. Both load and save map codes through ID3AndWaveStatus, and every save first
 * copies WriteVersion into the tagger.
 */
#include "Vtr.Tag.GenericEncodeEditor.MP3.h"

// Tagger is created here, so every method below may dereference it without a check.
TMP3Editor::TMP3Editor() : Tagger(std::make_unique<TID3v2Tag>()) {}
TMP3Editor::~TMP3Editor() = default;

// Only "TYER" is the year; a 2.4 tag that keeps it in "TDRC" alone reads 0.
const char *TMP3Editor::FieldKey(TEncoderProp prop)
{
    // TrackNo's "TRCK" holds the "number/count" text that the base splits for TrackCount. Comment,
    // Lyrics and every non-text property fall to null, so the base's FieldText would throw
    // EAbstractError for them; comment and lyrics are overridden instead.
    switch (prop) {
    case TEncoderProp::Title: return "TIT2";
    case TEncoderProp::Artist: return "TPE1";
    case TEncoderProp::Album: return "TALB";
    case TEncoderProp::AlbumArtist: return "TPE2";
    case TEncoderProp::Composer: return "TCOM";
    case TEncoderProp::Genre: return "TCON";
    case TEncoderProp::Year: return "TYER";
    case TEncoderProp::TrackNo: return "TRCK";
    default: return nullptr; // comment and lyrics have their own frames, below
    }
}

QString TMP3Editor::ReadField(const char *key) { return Tagger->GetUnicodeText(key); }
void TMP3Editor::WriteField(const char *key, const QString &value) { Tagger->SetUnicodeText(key, value); }

QString TMP3Editor::GetComment()
{
    // Besides returning the text, the call fills CommentLanguageID and CommentDescription from the
    // frame it reads.
    return Tagger->GetUnicodeComment("COMM", CommentLanguageID, CommentDescription);
}

QString TMP3Editor::GetLyrics()
{
    return Tagger->GetUnicodeLyrics("USLT", LyricsLanguageID, LyricsDescription);
}

void TMP3Editor::SetComment(const QString &value)
{
    // Without this call the setter would use language and description left from an earlier file or
    // the defaults.
    GetComment(); // keeps the stored language and description
    Tagger->SetUnicodeComment("COMM", value, CommentLanguageID, CommentDescription);
}

void TMP3Editor::SetLyrics(const QString &value)
{
    // Called only for its side effect of refreshing LyricsLanguageID and LyricsDescription; the
    // returned text is discarded.
    GetLyrics();
    Tagger->SetUnicodeLyrics("USLT", value, LyricsLanguageID, LyricsDescription);
}

int32_t TMP3Editor::GetBitRate() { return Tagger->BitRate(); }
uint32_t TMP3Editor::GetPlayTime() { return Milliseconds(Tagger->PlayTime()); }

// 0x5FFF sets bits 0 to 12 and bit 14, so every property but Rating (bit 13) is reported.
TEncoderProperties TMP3Editor::SupportedProperties() { return 0x5FFF; }
TEncoderFeatures TMP3Editor::SupportedFeatures()
{
    return FeatureBit(TEncoderFeature::Reading) | FeatureBit(TEncoderFeature::Writing);
}

void TMP3Editor::DeleteAllData() { Tagger->DeleteAllFrames(); }

uint32_t TMP3Editor::GetArtworkCount() { return uint32_t(Tagger->CoverArtCount()); }

void TMP3Editor::AddArtwork(const TGraphic &artwork, TArtworkType type, const QString &description)
{
    // The MIME type is worked out before the frame is added, so an unsupported picture kind throws
    // without leaving an empty APIC frame behind.
    const QString mime = MimeTypeOf(artwork);
    TMemoryStream bytes(artwork.SaveToBytes());
    Tagger->AddFrame("APIC");
    // AddFrame appends, so the new frame is the last one, at Count() - 1.
    Tagger->SetUnicodeCoverPictureFromStream(Tagger->Count() - 1, description, bytes, mime, ToPictureTypeCode(type));
}

std::unique_ptr<TGraphic> TMP3Editor::GetArtwork(int index, TArtworkType &type, QString &description)
{
    description.clear();
    TMemoryStream bytes;
    QString mime;
    uint8_t code = 0;
    // The cover-art index counts pictures only; it is turned into that picture's position among
    // all frames.
    Tagger->GetUnicodeCoverPictureStream(Tagger->GetFrameIndexOfCoverArtIndex(index), bytes, mime, description, code);
    // Bytes that do not decode reach the caller as an exception here.
    std::unique_ptr<TGraphic> picture = PictureFromBytes(mime, bytes.Data(), true);
    // Set only after decoding, so when decoding throws, the caller's type is left untouched.
    type = FromPictureTypeCode(code);
    return picture;
}

// Translated the same way as in GetArtwork, so index n deletes the n-th picture, not the n-th
// frame.
void TMP3Editor::DeleteArtwork(int index) { Tagger->DeleteFrame(Tagger->GetFrameIndexOfCoverArtIndex(index)); }
void TMP3Editor::DeleteAllArtworks() { Tagger->DeleteAllCoverArts(); }

TEncodingProcessStatus TMP3Editor::LoadFromFile(const QString &filePath)
{
    return ID3AndWaveStatus(Tagger->LoadFromFile(filePath, true));
}

TEncodingProcessStatus TMP3Editor::SaveToFile(const QString &filePath)
{
    // Copied on every save, so a change to WriteVersion between saves takes effect at the next
    // one.
    Tagger->WriteVersion = WriteVersion;
    return ID3AndWaveStatus(Tagger->SaveToFile(filePath, true));
}
