#pragma once
// One object through which the metadata of an audio file is read (and, for most formats,
// written), whatever the format. CreateNew picks the concrete editor from the file extension:
//
//     auto editor = TGenericEncodingEditor::CreateNew(QStringLiteral(".flac"));
//     editor->LoadFromFile(path);           // status; readers keep what they parsed before a failure
//     QString title = editor->Title();
//     std::unique_ptr<TGraphic> cover = editor->GetArtwork(0); // null when none or not decodable
//
// Every operation may throw an Exception (unknown extension, conversion of year or track text,
// operations a format does not offer, read errors of damaged FLAC blocks); callers on worker
// threads catch them. One editor is used by one thread at a time; editors share nothing but the
// registry, which is filled once, before first use.

#include "Platform.Exceptions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class QImage;

// Calling an operation the concrete editor does not offer.
class EAbstractError : public Exception
{
public:
    EAbstractError() : Exception(QStringLiteral("Abstract Error")) {}
};

// Text that is not a whole integer where one is needed (year, track number).
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

// Member order is significant: sets are bit masks by ordinal.
enum class TEncoderProp : uint8_t {
    Title, Album, Artist, AlbumArtist, Comment, Composer, Genre, Lyrics, TrackNo, TrackCount, Year, Artwork,
    Bitrate, Rating, PlayTime
};
enum class TEncoderFeature : uint8_t { Reading, Writing };
enum class TEncodingProcessStatus : uint8_t {
    Unknown, Success, Error, FileNotFound, TagNotFound, TagEmpty, ErrorOpen, ErrorRead, ErrorWrite, ErrorCorrupt,
    ErrorSevere, NeedExclusiveAccess
};
enum class TArtworkType : uint8_t {
    Unknown, Cover, CoverBack, Leaflet, Media, LeadArtist, Artist, Conductor, Band, Composer, Lyrist,
    RecordLocation, DuringRecording, DuringPerformance, Movie, Illustration, BandLogo, Publisher
};

using TEncoderProperties = uint16_t; // bit n = TEncoderProp member n
using TEncoderFeatures = uint8_t;    // bit 0 Reading, bit 1 Writing

constexpr TEncoderProperties PropBit(TEncoderProp p) { return TEncoderProperties(1u << unsigned(p)); }
constexpr TEncoderFeatures FeatureBit(TEncoderFeature f) { return TEncoderFeatures(1u << unsigned(f)); }

// Picture type codes as stored (ID3v2 APIC numbering) and back.
uint8_t ToPictureTypeCode(TArtworkType type);
TArtworkType FromPictureTypeCode(uint32_t code);

QString EncodingProcessStatusName(TEncodingProcessStatus status);

// The status of a tag reader's result code. The readers share most codes but number "needs
// exclusive access" (and, where they have it, "corrupt") each their own way; -1 for none.
TEncodingProcessStatus TagResultStatus(int code, int exclusiveAccessCode, int corruptCode = -1);
// The ID3v2 and WAVE readers share one code set.
TEncodingProcessStatus ID3AndWaveStatus(int code);

// A picture that loads itself from bytes and saves itself to bytes in its own format.
class TGraphic
{
public:
    TGraphic();
    virtual ~TGraphic();
    TGraphic(const TGraphic &) = delete;
    TGraphic &operator=(const TGraphic &) = delete;

    // Qt image format name: "JPEG", "PNG", "BMP"; other kinds return something else.
    virtual QByteArray FormatName() const = 0;
    // Decodes the bytes as this kind only (never by sniffing them); false when they do not decode.
    bool LoadFromBytes(const QByteArray &bytes);
    QByteArray SaveToBytes() const;

    const QImage &Image() const;
    void SetImage(const QImage &image);
    bool Empty() const;

private:
    std::unique_ptr<QImage> FImage;
};

class TJPEGImage final : public TGraphic
{
public:
    QByteArray FormatName() const override { return QByteArrayLiteral("JPEG"); }
};

class TPngImage final : public TGraphic
{
public:
    QByteArray FormatName() const override { return QByteArrayLiteral("PNG"); }
};

class TBitmap final : public TGraphic
{
public:
    QByteArray FormatName() const override { return QByteArrayLiteral("BMP"); }
};

class TGenericEncodingEditor;
// Something that constructs a concrete editor.
using TGenericEncodingEditorClass = std::unique_ptr<TGenericEncodingEditor> (*)();

template <class T>
TGenericEncodingEditorClass EditorClassOf()
{
    return []() -> std::unique_ptr<TGenericEncodingEditor> { return std::make_unique<T>(); };
}

struct TGenericEncodingEditorClassSet
{
    TGenericEncodingEditorClass ClassType = nullptr;
    QStringList Extensions; // lower-case, no leading dot
};

class TGenericEncodingEditor
{
public:
    TGenericEncodingEditor();
    virtual ~TGenericEncodingEditor();
    TGenericEncodingEditor(const TGenericEncodingEditor &) = delete;
    TGenericEncodingEditor &operator=(const TGenericEncodingEditor &) = delete;

    // Operations a concrete editor does not override raise EAbstractError.
    virtual QString GetArtist();
    virtual QString GetAlbum();
    virtual QString GetAlbumArtist();
    virtual QString GetComposer();
    virtual QString GetComment();
    virtual QString GetGenre();
    virtual QString GetLyrics();
    virtual uint8_t GetRating(const QString &user);
    virtual QString GetTitle();
    virtual uint32_t GetTrackCount();
    virtual uint32_t GetTrackNo();
    virtual uint32_t GetYear();
    virtual uint32_t GetArtworkCount();
    virtual int32_t GetBitRate();
    virtual uint32_t GetPlayTime(); // milliseconds
    virtual void SetArtist(const QString &value);
    virtual void SetAlbum(const QString &value);
    virtual void SetAlbumArtist(const QString &value);
    virtual void SetComposer(const QString &value);
    virtual void SetComment(const QString &value);
    virtual void SetGenre(const QString &value);
    virtual void SetLyrics(const QString &value);
    virtual void SetRating(const QString &user, uint8_t value);
    virtual void SetTitle(const QString &value);
    virtual void SetTrackCount(uint32_t value);
    virtual void SetTrackNo(uint32_t value);
    virtual void SetYear(uint32_t value);
    virtual TEncoderProperties SupportedProperties();
    virtual TEncoderFeatures SupportedFeatures();
    virtual void DeleteAllData();
    virtual void AddArtwork(const TGraphic &artwork, TArtworkType type, const QString &description);
    // The picture (caller owns it), or null when the MIME type is not JPEG, PNG or BMP.
    virtual std::unique_ptr<TGraphic> GetArtwork(int index, TArtworkType &type, QString &description);
    virtual void DeleteArtwork(int index);
    virtual void DeleteAllArtworks();
    virtual TEncodingProcessStatus LoadFromFile(const QString &filePath);
    virtual TEncodingProcessStatus SaveToFile(const QString &filePath);

    // A new editor for the extension (".MP3", "mp3", ...); throws when none is registered.
    static std::unique_ptr<TGenericEncodingEditor> CreateNew(const QString &extension);
    // Start-up registration; throws "Invalid length" for an empty list.
    static void RegisterEditorClass(TGenericEncodingEditorClass classType, QStringList extensions);
    static const std::vector<TGenericEncodingEditorClassSet> &Registry();

    std::unique_ptr<TGraphic> GetArtwork(int index);
    bool Supports(TEncoderFeature feature);
    bool Supports(TEncoderProp prop);

    // Properties.
    QString Title() { return GetTitle(); }
    QString Artist() { return GetArtist(); }
    QString AlbumArtist() { return GetAlbumArtist(); }
    QString Composer() { return GetComposer(); }
    QString Album() { return GetAlbum(); }
    QString Genre() { return GetGenre(); }
    QString Comment() { return GetComment(); }
    QString Lyrics() { return GetLyrics(); }
    uint32_t Year() { return GetYear(); }
    uint32_t TrackNo() { return GetTrackNo(); }
    uint32_t TrackCount() { return GetTrackCount(); }
    uint32_t ArtworkCount() { return GetArtworkCount(); }
    uint32_t PlayTime() { return GetPlayTime(); }
    int32_t BitRate() { return GetBitRate(); }
    uint8_t Rating(const QString &user) { return GetRating(user); }

protected:
    // Named text fields. FieldKey gives the format's key of a property (null: the format has no
    // such field, its getter and setter raise EAbstractError); TrackNo's key names the
    // "number/count" text that TrackCount shares. ReadField and WriteField reach the tag.
    virtual const char *FieldKey(TEncoderProp prop);
    virtual QString ReadField(const char *key);
    virtual void WriteField(const char *key, const QString &value);
    QString FieldText(TEncoderProp prop);
    void SetFieldText(TEncoderProp prop, const QString &value);
    // Field names of Vorbis comments (FLAC and Ogg).
    static const char *VorbisCommentKey(TEncoderProp prop);

    // Year text: empty gives 0, anything but a whole integer throws EConvertError.
    static uint32_t YearFromText(const QString &text);
    // "7" gives 7 and 0; "7/12" 7 and 12; "7/12/20" 7 and 12; "7/" throws EConvertError.
    static void TrackPairFromText(const QString &text, uint32_t &trackNo, uint32_t &trackCount);
    static QString TrackPairText(int64_t trackNo, int64_t trackCount);
    static uint32_t Milliseconds(double seconds);
    // The picture kind chosen by MIME text alone; null for any other MIME type. With
    // throwOnBadData a decoding failure throws, else it gives null.
    static std::unique_ptr<TGraphic> PictureFromBytes(const QString &mimeType, const QByteArray &bytes,
                                                      bool throwOnBadData);
    // MIME type of a picture kind; throws "Unsupported graphic type." for any other kind.
    static QString MimeTypeOf(const TGraphic &artwork);
};

// An editor working through one tag reader, Tagger, whose tag keeps named text frames: a field
// is the text of its frame (FLAC, Ogg, WMA and WAVE; MP3 has ID3v2 calls of its own).
template <class Tag>
class TTextFrameEditor : public TGenericEncodingEditor
{
public:
    TTextFrameEditor() : Tagger(std::make_unique<Tag>()) {}

    void DeleteAllData() override { Tagger->DeleteAllFrames(); }

    std::unique_ptr<Tag> Tagger;

protected:
    QString ReadField(const char *key) override { return Tagger->ReadFrameByNameAsText(QLatin1String(key)); }
    void WriteField(const char *key, const QString &value) override
    {
        Tagger->SetTextFrameText(QLatin1String(key), value);
    }
};

// Vorbis comments with pictures (FLAC and Ogg): the same fields, properties and features.
template <class Tag>
class TVorbisCommentEditor : public TTextFrameEditor<Tag>
{
public:
    TEncoderProperties SupportedProperties() override { return 0x5FFF; }
    TEncoderFeatures SupportedFeatures() override
    {
        return FeatureBit(TEncoderFeature::Reading) | FeatureBit(TEncoderFeature::Writing);
    }
    uint32_t GetArtworkCount() override { return uint32_t(this->Tagger->CoverArtCount()); }
    void DeleteAllArtworks() override { this->Tagger->DeleteAllCoverArts(); }

protected:
    const char *FieldKey(TEncoderProp prop) override { return TGenericEncodingEditor::VorbisCommentKey(prop); }
    // A picture block's description of a new picture: its kind, MIME type and text, sized as
    // a 500 x 500 true-colour picture whatever it holds.
    template <class CoverArtInfo>
    static CoverArtInfo NewCoverArtInfo(TArtworkType type, const QString &mime, const QString &description)
    {
        CoverArtInfo info;
        info.PictureType = ToPictureTypeCode(type);
        info.MIMEType = mime;
        info.Description = description;
        info.Width = 500;
        info.Height = 500;
        info.ColorDepth = 24;
        info.NoOfColors = 0;
        return info;
    }
};

// Whole-text conversion to a signed 32-bit integer, as year and track text need it.
int32_t StrToInt(const QString &text);
