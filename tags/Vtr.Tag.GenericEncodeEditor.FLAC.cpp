/*
 * Connects the FLAC editor to its TFlacTag reader. Bit rate and play time come from the reader,
 * with play time turned from seconds into milliseconds. Pictures go in and out as metadata
 * cover-art blocks described by kind, MIME type and text. Reader result codes become statuses,
 * with 9 meaning exclusive access is needed.
 */
#include "Vtr.Tag.GenericEncodeEditor.FLAC.h"

namespace {
// No corrupt code is given, so a reader code of 7 falls through to the shared switch and gives
// Unknown.
TEncodingProcessStatus StatusOf(int code) { return TagResultStatus(code, 9); }
} // namespace

int32_t TFLACEditor::GetBitRate() { return Tagger->Bitrate(); }
uint32_t TFLACEditor::GetPlayTime() { return Milliseconds(Tagger->Playtime()); }

void TFLACEditor::AddArtwork(const TGraphic &artwork, TArtworkType type, const QString &description)
{
    // MimeTypeOf runs before any block is added, so a picture kind other than JPEG, PNG or BMP
    // throws and leaves the tag as it was.
    const auto info = NewCoverArtInfo<TFlacTagCoverArtInfo>(type, MimeTypeOf(artwork), description);
    Tagger->SetCoverArt(Tagger->AddMetaDataCoverArt(), artwork.SaveToBytes(), info);
}

std::unique_ptr<TGraphic> TFLACEditor::GetArtwork(int index, TArtworkType &type, QString &description)
{
    // Cleared first so that a throw from the reader leaves the out-parameter empty rather than
    // holding the caller's old text.
    description.clear();
    QByteArray bytes;
    TFlacTagCoverArtInfo info;
    Tagger->GetCoverArt(index, bytes, info);
    type = FromPictureTypeCode(info.PictureType);
    description = info.Description;
    return PictureFromBytes(info.MIMEType, bytes, false);
}

void TFLACEditor::DeleteArtwork(int index) { Tagger->DeleteCoverArt(index); }

TEncodingProcessStatus TFLACEditor::LoadFromFile(const QString &filePath)
{
    return StatusOf(Tagger->LoadFromFile(filePath, true));
}

TEncodingProcessStatus TFLACEditor::SaveToFile(const QString &filePath)
{
    return StatusOf(Tagger->SaveToFile(filePath));
}
