#pragma once
// WAVE files through the RIFF INFO reader; no album artist, composer, lyrics or artwork.

#include "Vtr.Tag.GenericEncodeEditor.h"
#include "Tagwell.Tag.WAV.h"

class TWAVEEditor : public TGenericEncodingEditor
{
public:
    TWAVEEditor();
    ~TWAVEEditor() override;

    using TGenericEncodingEditor::GetArtwork;

    int32_t GetBitRate() override;
    uint32_t GetPlayTime() override;
    TEncoderProperties SupportedProperties() override;
    TEncoderFeatures SupportedFeatures() override;
    void DeleteAllData() override;
    TEncodingProcessStatus LoadFromFile(const QString &filePath) override;
    TEncodingProcessStatus SaveToFile(const QString &filePath) override;

    std::unique_ptr<TWAVTag> Tagger;

protected:
    const char *FieldKey(TEncoderProp prop) override;
    QString ReadField(const char *key) override;
    void WriteField(const char *key, const QString &value) override;
};
