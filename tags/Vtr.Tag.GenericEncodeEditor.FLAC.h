/*
 * Declares the FLAC editor, which derives straight from the generic editor rather than from the
 * text-frame templates. It owns its own TFlacTag in Tagger and declares its own override of every
 * getter, setter, artwork, capability and file operation. The using-declaration is needed because
 * declaring the three-argument GetArtwork override hides the base's one-argument overload.
 */
#pragma once
// FLAC files through the FLAC metadata reader (Vorbis comments, PICTURE blocks).

#include "Vtr.Tag.GenericEncodeEditor.h"
#include "Tagwell.Tag.Flac.h"

// Every operation declared here goes through Tagger, so Tagger must be non-null from construction
// on.
class TFLACEditor : public TGenericEncodingEditor
{
public:
    TFLACEditor();
    ~TFLACEditor() override;

    using TGenericEncodingEditor::GetArtwork;

    QString GetArtist() override;
    QString GetAlbum() override;
    QString GetAlbumArtist() override;
    QString GetComposer() override;
    QString GetLyrics() override;
    QString GetComment() override;
    QString GetGenre() override;
    QString GetTitle() override;
    uint32_t GetTrackCount() override;
    uint32_t GetTrackNo() override;
    uint32_t GetYear() override;
    int32_t GetBitRate() override;
    // Milliseconds, rounded from the reader's play time in seconds.
    uint32_t GetPlayTime() override;
    void SetArtist(const QString &value) override;
    void SetAlbum(const QString &value) override;
    void SetAlbumArtist(const QString &value) override;
    void SetComposer(const QString &value) override;
    void SetLyrics(const QString &value) override;
    void SetComment(const QString &value) override;
    void SetGenre(const QString &value) override;
    void SetTitle(const QString &value) override;
    void SetTrackCount(uint32_t value) override;
    void SetTrackNo(uint32_t value) override;
    void SetYear(uint32_t value) override;
    TEncoderProperties SupportedProperties() override;
    TEncoderFeatures SupportedFeatures() override;
    void DeleteAllData() override;
    uint32_t GetArtworkCount() override;
    void AddArtwork(const TGraphic &artwork, TArtworkType type, const QString &description) override;
    // Never throws on undecodable bytes, because it asks PictureFromBytes for null instead.
    std::unique_ptr<TGraphic> GetArtwork(int index, TArtworkType &type, QString &description) override;
    void DeleteArtwork(int index) override;
    void DeleteAllArtworks() override;
    TEncodingProcessStatus LoadFromFile(const QString &filePath) override;
    TEncodingProcessStatus SaveToFile(const QString &filePath) override;

    // Owned by the editor and public; replacing it discards whatever was loaded into the old
    // reader.
    std::unique_ptr<TFlacTag> Tagger;
};
