#pragma once
// WMA files through the ASF header reader; reading only.

#include "Vtr.Tag.GenericEncodeEditor.h"
#include "Tagwell.Tag.WMA.h"

class TWMAEditor : public TGenericEncodingEditor
{
public:
    TWMAEditor();
    ~TWMAEditor() override;

    using TGenericEncodingEditor::GetArtwork;

    int32_t GetBitRate() override;
    uint32_t GetPlayTime() override;
    TEncoderProperties SupportedProperties() override;
    TEncoderFeatures SupportedFeatures() override;
    void DeleteAllData() override;
    uint32_t GetArtworkCount() override;
    void AddArtwork(const TGraphic &artwork, TArtworkType type, const QString &description) override;
    std::unique_ptr<TGraphic> GetArtwork(int index, TArtworkType &type, QString &description) override;
    void DeleteArtwork(int index) override;
    void DeleteAllArtworks() override;
    TEncodingProcessStatus LoadFromFile(const QString &filePath) override;
    TEncodingProcessStatus SaveToFile(const QString &filePath) override;

    std::unique_ptr<TWMATag> Tagger;

protected:
    const char *FieldKey(TEncoderProp prop) override;
    QString ReadField(const char *key) override;
    void WriteField(const char *key, const QString &value) override;
};
