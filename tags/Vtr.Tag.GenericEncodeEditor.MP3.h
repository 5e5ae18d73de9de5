#pragma once
// MP3 files through the ID3v2 reader; the tags it writes are ID3v2.4 unless WriteVersion says otherwise.

#include "Vtr.Tag.GenericEncodeEditor.h"
#include "Tagwell.Tag.ID3v2.h"

class TMP3Editor : public TGenericEncodingEditor
{
public:
    TMP3Editor();
    ~TMP3Editor() override;

    using TGenericEncodingEditor::GetArtwork;

    QString GetComment() override;
    QString GetLyrics() override;
    void SetComment(const QString &value) override;
    void SetLyrics(const QString &value) override;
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

    std::unique_ptr<TID3v2Tag> Tagger;
    // The version SaveToFile writes; tools that check version 2.3 files set sfid3v23.
    TID3v2SaveVersion WriteVersion = sfid3v24;
    // Filled by the comment and lyrics getters from the frame they read, reused by the setters.
    TLanguageID CommentLanguageID{};
    TLanguageID LyricsLanguageID{};
    QString CommentDescription;
    QString LyricsDescription;

protected:
    const char *FieldKey(TEncoderProp prop) override;
    QString ReadField(const char *key) override;
    void WriteField(const char *key, const QString &value) override;
};
