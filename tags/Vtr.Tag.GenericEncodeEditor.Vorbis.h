/*
 * Declares the Ogg editor over the Opus tag reader. Text fields and capabilities come from the
 * Vorbis-comment template. The using-declaration brings back the one-argument GetArtwork that the
 * three-argument override would otherwise hide.
 */
#pragma once
// Ogg Vorbis and Opus files (".ogg", ".opus") through the Ogg comment reader.

#include "Vtr.Tag.GenericEncodeEditor.h"
#include "Tagwell.Tag.OggVorbisAndOpus.h"

class TVorbisEditor : public TVorbisCommentEditor<TOpusTag>
{
public:
    // Sets the reader to parse play time.
    TVorbisEditor();

    using TGenericEncodingEditor::GetArtwork;

    int32_t GetBitRate() override;
    uint32_t GetPlayTime() override;
    void AddArtwork(const TGraphic &artwork, TArtworkType type, const QString &description) override;
    std::unique_ptr<TGraphic> GetArtwork(int index, TArtworkType &type, QString &description) override;
    void DeleteArtwork(int index) override;
    TEncodingProcessStatus LoadFromFile(const QString &filePath) override;
    TEncodingProcessStatus SaveToFile(const QString &filePath) override;
};
