/*
 * Declares the WMA editor on the text-frame template over the WMA tag. Field reading and writing
 * and DeleteAllData come from the template. Capabilities, artwork, duration and file operations
 * are overridden here. The one-argument GetArtwork is re-exposed after the override hides it.
 */
#pragma once
// WMA files through the ASF header reader; reading only.

#include "Vtr.Tag.GenericEncodeEditor.h"
#include "Tagwell.Tag.WMA.h"

class TWMAEditor : public TTextFrameEditor<TWMATag>
{
public:
    using TGenericEncodingEditor::GetArtwork;

    int32_t GetBitRate() override;
    uint32_t GetPlayTime() override;
    TEncoderProperties SupportedProperties() override;
    TEncoderFeatures SupportedFeatures() override;
    uint32_t GetArtworkCount() override;
    void AddArtwork(const TGraphic &artwork, TArtworkType type, const QString &description) override;
    std::unique_ptr<TGraphic> GetArtwork(int index, TArtworkType &type, QString &description) override;
    void DeleteArtwork(int index) override;
    void DeleteAllArtworks() override;
    TEncodingProcessStatus LoadFromFile(const QString &filePath) override;
    TEncodingProcessStatus SaveToFile(const QString &filePath) override;

protected:
    // Maps properties to ASF attribute names; null means the base throws EAbstractError.
    const char *FieldKey(TEncoderProp prop) override;
};
