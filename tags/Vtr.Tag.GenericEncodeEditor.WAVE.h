#pragma once
// WAVE files through the RIFF INFO reader; no album artist, composer, lyrics or artwork.

#include "Vtr.Tag.GenericEncodeEditor.h"
#include "Tagwell.Tag.WAV.h"

class TWAVEEditor : public TTextFrameEditor<TWAVTag>
{
public:
    using TGenericEncodingEditor::GetArtwork;

    int32_t GetBitRate() override;
    uint32_t GetPlayTime() override;
    TEncoderProperties SupportedProperties() override;
    TEncoderFeatures SupportedFeatures() override;
    TEncodingProcessStatus LoadFromFile(const QString &filePath) override;
    TEncodingProcessStatus SaveToFile(const QString &filePath) override;

protected:
    const char *FieldKey(TEncoderProp prop) override;
};
