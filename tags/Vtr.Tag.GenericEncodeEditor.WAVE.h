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

    QString GetArtist() override;
    QString GetAlbum() override;
    QString GetComment() override;
    QString GetGenre() override;
    QString GetTitle() override;
    uint32_t GetTrackCount() override;
    uint32_t GetTrackNo() override;
    uint32_t GetYear() override;
    int32_t GetBitRate() override;
    uint32_t GetPlayTime() override;
    void SetArtist(const QString &value) override;
    void SetAlbum(const QString &value) override;
    void SetComment(const QString &value) override;
    void SetGenre(const QString &value) override;
    void SetTitle(const QString &value) override;
    void SetTrackCount(uint32_t value) override;
    void SetTrackNo(uint32_t value) override;
    void SetYear(uint32_t value) override;
    TEncoderProperties SupportedProperties() override;
    TEncoderFeatures SupportedFeatures() override;
    void DeleteAllData() override;
    TEncodingProcessStatus LoadFromFile(const QString &filePath) override;
    TEncodingProcessStatus SaveToFile(const QString &filePath) override;

    std::unique_ptr<TWAVTag> Tagger;
};
