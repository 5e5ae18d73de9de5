/*
 * Ogg Vorbis and Opus editor built on the Vorbis-comment template, so named fields, properties and
 * features come from there. This file adds the reader-specific parts. Bit rate and play time come
 * from the reader's Info after loading, and pictures are stored as cover-art comment frames
 * addressed by cover-art index. Result codes become statuses, with 10 meaning exclusive access is
 * needed.
 */
#include "Vtr.Tag.GenericEncodeEditor.Vorbis.h"

namespace {
// No corrupt code is given, so any code outside the shared set gives Unknown.
TEncodingProcessStatus StatusOf(int code) { return TagResultStatus(code, 10); }
} // namespace

TVorbisEditor::TVorbisEditor()
{
    // Tagger already exists here because the TTextFrameEditor base constructor runs first. The
    // flag must be set before LoadFromFile for Info.PlayTime to be filled.
    Tagger->ParsePlayTime = true;
}

int32_t TVorbisEditor::GetBitRate() { return Tagger->Info.BitRate; }
uint32_t TVorbisEditor::GetPlayTime() { return Milliseconds(Tagger->Info.PlayTime); }

void TVorbisEditor::AddArtwork(const TGraphic &artwork, TArtworkType type, const QString &description)
{
    const auto info = NewCoverArtInfo<TOpusVorbisCoverArtInfo>(type, MimeTypeOf(artwork), description);
    // MimeTypeOf throws for an unsupported kind before the frame is appended, so nothing is added
    // in that case.
    Tagger->AddCoverArtFrame(artwork.SaveToBytes(), info);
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
    // Null for an empty or unknown MIME type and for bytes that do not decode; never throws on bad
    // data.
    return PictureFromBytes(info.MIMEType, bytes, false);
}

// The cover-art index is turned into a frame position first, so only the n-th picture frame is
// removed.
void TVorbisEditor::DeleteArtwork(int index) { Tagger->DeleteFrame(Tagger->GetFrameIndexOfCoverArtIndex(index)); }

TEncodingProcessStatus TVorbisEditor::LoadFromFile(const QString &filePath)
{
    return StatusOf(Tagger->LoadFromFile(filePath));
}

TEncodingProcessStatus TVorbisEditor::SaveToFile(const QString &filePath)
{
    return StatusOf(Tagger->SaveToFile(filePath));
}
