/*
 * Holds the shared machinery behind every format editor. It turns reader result codes and stored
 * picture-type codes into the common enums, and converts text to integers strictly. TGraphic turns
 * pictures to and from bytes through Qt in a fixed format per kind. A function-local registry maps
 * extensions to editor factories for CreateNew. The base editor routes each named text field
 * through FieldKey, ReadField and WriteField, splits "number/count" track text, and throws
 * EAbstractError for any operation a format does not override.
 */
#include "Vtr.Tag.GenericEncodeEditor.h"

#include "Vtr.Tag.GenericEncodeEditor.FLAC.h"
#include "Vtr.Tag.GenericEncodeEditor.MP3.h"
#include "Vtr.Tag.GenericEncodeEditor.Vorbis.h"
#include "Vtr.Tag.GenericEncodeEditor.WAVE.h"
#include "Vtr.Tag.GenericEncodeEditor.WMA.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <climits>
#include <cmath>

// The two format-specific codes are checked before the shared switch, so they win over it.
// ID3AndWaveStatus(7) gives ErrorCorrupt, while the FLAC mapping (corrupt -1) sends 7 to the
// switch and gets Unknown.
TEncodingProcessStatus TagResultStatus(int code, int exclusiveAccessCode, int corruptCode)
{
    using S = TEncodingProcessStatus;
    if (code == exclusiveAccessCode)
        return S::NeedExclusiveAccess;
    if (code == corruptCode)
        return S::ErrorCorrupt;
    switch (code) {
    case 0: return S::Success;
    case 1: return S::TagNotFound;
    case 2: return S::TagEmpty;
    case 4: return S::ErrorOpen;
    case 5: return S::ErrorRead;
    case 6: return S::ErrorWrite;
    case 65535: return S::Error;
    default: return S::Unknown;
    }
}

// 11 means exclusive access is needed and 7 means corrupt for both readers.
TEncodingProcessStatus ID3AndWaveStatus(int code) { return TagResultStatus(code, 11, 7); }

// Ordinals 1 to 14 shift up by 2, so Cover (1) gives 3 and Movie (14) gives 16. Illustration,
// BandLogo and Publisher skip code 17 and give 18 to 20. Unknown gives 0.
uint8_t ToPictureTypeCode(TArtworkType type)
{
    const int ordinal = int(type);
    if (ordinal >= 1 && ordinal <= 14)
        return uint8_t(ordinal + 2);
    switch (type) {
    case TArtworkType::Illustration: return 18;
    case TArtworkType::BandLogo: return 19;
    case TArtworkType::Publisher: return 20;
    default: return 0;
    }
}

// The inverse of ToPictureTypeCode, so every TArtworkType survives a round trip; for example, code
// 3 gives Cover and 16 gives Movie.
TArtworkType FromPictureTypeCode(uint32_t code)
{
    if (code >= 3 && code <= 16)
        return TArtworkType(code - 2);
    switch (code) {
    case 18: return TArtworkType::Illustration;
    case 19: return TArtworkType::BandLogo;
    case 20: return TArtworkType::Publisher;
    default: return TArtworkType::Unknown; // 0, 1, 2 (file icons), 17 and everything above 20
    }
}

QString EncodingProcessStatusName(TEncodingProcessStatus status)
{
    // Indexed by enum ordinal, so the order must match TEncodingProcessStatus member for member.
    static const char *const names[] = {"Unknown",   "Success",   "Error",         "FileNotFound",
                                        "TagNotFound", "TagEmpty", "ErrorOpen",     "ErrorRead",
                                        "ErrorWrite", "ErrorCorrupt", "ErrorSevere", "NeedExclusiveAccess"};
    const auto i = size_t(status);
    // An ordinal outside the table comes back as its number, for example "12".
    return i < std::size(names) ? QString::fromLatin1(names[i]) : QString::number(int(i));
}

// " -42" gives -42, and "-2147483648" gives INT_MIN. The input "12a", "7 ", "", "-" or
// "2147483648" throws EConvertError. Only spaces are skipped, not tabs.
int32_t StrToInt(const QString &text)
{
    // Whole text only: optional leading blanks, an optional sign, decimal digits, nothing after.
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        negative = text.at(i++) == QLatin1Char('-');
    int64_t value = 0;
    const qsizetype digits = i;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Stopping once value passes INT_MAX + 1 keeps the int64 from overflowing on long digit
        // runs; the early stop leaves i short of the end, so the text is then rejected.
        if (c < QLatin1Char('0') || c > QLatin1Char('9') || value > int64_t(INT_MAX) + 1)
            break;
        value = value * 10 + (c.unicode() - '0');
    }
    if (negative)
        value = -value;
    // i == digits catches text with no digit after the optional sign.
    if (i != text.size() || i == digits || value > INT_MAX || value < INT_MIN)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return int32_t(value);
}

// ---------------------------------------------------------------------------------------------

TGraphic::TGraphic() : FImage(std::make_unique<QImage>()) {}
// Defined here, where QImage is a complete type, because the header only forward-declares it and
// unique_ptr's deleter needs the full type.
TGraphic::~TGraphic() = default;

// Decodes with the reader for this kind's FormatName. On failure the stored image is left
// unchanged and false is returned.
bool TGraphic::LoadFromBytes(const QByteArray &bytes)
{
    // QBuffer needs a non-const QByteArray, hence the local copy.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, FormatName());
    reader.setAutoDetectImageFormat(false); // the kind decides, never the bytes
    QImage image;
    if (!reader.read(&image))
        return false;
    *FImage = image;
    return true;
}

// Encodes in this kind's own format, so a TPngImage always gives PNG bytes, matching what
// MimeTypeOf reports for it.
QByteArray TGraphic::SaveToBytes() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    FImage->save(&buffer, FormatName().constData());
    return bytes;
}

const QImage &TGraphic::Image() const
{
    return *FImage;
}

void TGraphic::SetImage(const QImage &image)
{
    *FImage = image;
}

bool TGraphic::Empty() const
{
    // True until a load succeeds or SetImage is given a non-null image.
    return FImage->isNull();
}

// ---------------------------------------------------------------------------------------------

namespace {

std::vector<TGenericEncodingEditorClassSet> &MutableRegistry()
{
    // Filled once, on first use, in the fixed order MP3, FLAC, WAVE, Vorbis, WMA. A function-local
    // static is initialised exactly once even when worker threads arrive together, and no editor
    // registration can be lost to a static library's linker dropping an unreferenced unit.
    static std::vector<TGenericEncodingEditorClassSet> registry = [] {
        // Order matters: CreateNew returns the first set that lists an extension, so these
        // built-ins win over any later registration of the same extension.
        std::vector<TGenericEncodingEditorClassSet> r;
        r.push_back({EditorClassOf<TMP3Editor>(), {QStringLiteral("mp3")}});
        r.push_back({EditorClassOf<TFLACEditor>(), {QStringLiteral("flac")}});
        r.push_back({EditorClassOf<TWAVEEditor>(), {QStringLiteral("wav")}});
        r.push_back({EditorClassOf<TVorbisEditor>(), {QStringLiteral("ogg"), QStringLiteral("opus")}});
        r.push_back({EditorClassOf<TWMAEditor>(), {QStringLiteral("wma")}});
        return r;
    }();
    return registry;
}

} // namespace

const std::vector<TGenericEncodingEditorClassSet> &TGenericEncodingEditor::Registry()
{
    return MutableRegistry();
}

// Extensions are lower-cased to match CreateNew's lower-cased lookup. A leading dot is not removed
// here, while CreateNew strips one before looking up, so extensions must be given without it.
void TGenericEncodingEditor::RegisterEditorClass(TGenericEncodingEditorClass classType, QStringList extensions)
{
    if (extensions.isEmpty())
        throw Exception(QStringLiteral("Invalid length"));
    for (QString &e : extensions)
        e = e.toLower();
    MutableRegistry().push_back({classType, extensions});
}

std::unique_ptr<TGenericEncodingEditor> TGenericEncodingEditor::CreateNew(const QString &extension)
{
    // ".MP3" becomes "mp3" and gives a TMP3Editor; only one leading dot is removed.
    QString ext = extension.toLower();
    if (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    for (const TGenericEncodingEditorClassSet &set : Registry())
        if (set.Extensions.contains(ext))
            return set.ClassType();
    throw Exception(QStringLiteral("Could not find registered encoder for file extension!"));
}

// ---------------------------------------------------------------------------------------------

TGenericEncodingEditor::TGenericEncodingEditor() = default;
TGenericEncodingEditor::~TGenericEncodingEditor() = default;

QString TGenericEncodingEditor::GetArtist() { return FieldText(TEncoderProp::Artist); }
QString TGenericEncodingEditor::GetAlbum() { return FieldText(TEncoderProp::Album); }
QString TGenericEncodingEditor::GetAlbumArtist() { return FieldText(TEncoderProp::AlbumArtist); }
QString TGenericEncodingEditor::GetComposer() { return FieldText(TEncoderProp::Composer); }
QString TGenericEncodingEditor::GetComment() { return FieldText(TEncoderProp::Comment); }
QString TGenericEncodingEditor::GetGenre() { return FieldText(TEncoderProp::Genre); }
QString TGenericEncodingEditor::GetLyrics() { return FieldText(TEncoderProp::Lyrics); }
uint8_t TGenericEncodingEditor::GetRating(const QString &) { throw EAbstractError(); }
QString TGenericEncodingEditor::GetTitle() { return FieldText(TEncoderProp::Title); }

// Parses the shared TrackNo text: "7/12" gives 12 and "7" gives 0. Unparsable text throws
// EConvertError.
uint32_t TGenericEncodingEditor::GetTrackCount()
{
    // Both are set to 0 by TrackPairFromText before anything else, so they are never read
    // uninitialised.
    uint32_t no, count;
    TrackPairFromText(FieldText(TEncoderProp::TrackNo), no, count);
    return count;
}

uint32_t TGenericEncodingEditor::GetTrackNo()
{
    uint32_t no, count;
    TrackPairFromText(FieldText(TEncoderProp::TrackNo), no, count);
    return no;
}

uint32_t TGenericEncodingEditor::GetYear() { return YearFromText(FieldText(TEncoderProp::Year)); }
uint32_t TGenericEncodingEditor::GetArtworkCount() { throw EAbstractError(); }
int32_t TGenericEncodingEditor::GetBitRate() { throw EAbstractError(); }
uint32_t TGenericEncodingEditor::GetPlayTime() { throw EAbstractError(); }
void TGenericEncodingEditor::SetArtist(const QString &value) { SetFieldText(TEncoderProp::Artist, value); }
void TGenericEncodingEditor::SetAlbum(const QString &value) { SetFieldText(TEncoderProp::Album, value); }
void TGenericEncodingEditor::SetAlbumArtist(const QString &value) { SetFieldText(TEncoderProp::AlbumArtist, value); }
void TGenericEncodingEditor::SetComposer(const QString &value) { SetFieldText(TEncoderProp::Composer, value); }
void TGenericEncodingEditor::SetComment(const QString &value) { SetFieldText(TEncoderProp::Comment, value); }
void TGenericEncodingEditor::SetGenre(const QString &value) { SetFieldText(TEncoderProp::Genre, value); }
void TGenericEncodingEditor::SetLyrics(const QString &value) { SetFieldText(TEncoderProp::Lyrics, value); }
void TGenericEncodingEditor::SetRating(const QString &, uint8_t) { throw EAbstractError(); }
void TGenericEncodingEditor::SetTitle(const QString &value) { SetFieldText(TEncoderProp::Title, value); }

// The current number is read first so that it is kept: "7/12" with a value of 20 becomes "7/20",
// and a value of 0 becomes "7". Unreadable text makes GetTrackNo throw out of here.
void TGenericEncodingEditor::SetTrackCount(uint32_t value)
{
    const uint32_t number = GetTrackNo();
    SetFieldText(TEncoderProp::TrackNo, TrackPairText(number, value));
}

// "3/10" with a value of 4 becomes "4/10"; a count of -1 makes TrackPairText write the number
// alone.
void TGenericEncodingEditor::SetTrackNo(uint32_t value)
{
    int64_t count;
    try {
        count = GetTrackCount();
    } catch (const EConvertError &) {
        count = -1; // unreadable count: write the number alone
    }
    SetFieldText(TEncoderProp::TrackNo, TrackPairText(value, count));
}

void TGenericEncodingEditor::SetYear(uint32_t value) { SetFieldText(TEncoderProp::Year, QString::number(value)); }
// No property bits and no feature bits, so Supports is false for everything unless overridden.
TEncoderProperties TGenericEncodingEditor::SupportedProperties() { return 0; }
TEncoderFeatures TGenericEncodingEditor::SupportedFeatures() { return 0; }
void TGenericEncodingEditor::DeleteAllData() { throw EAbstractError(); }
void TGenericEncodingEditor::AddArtwork(const TGraphic &, TArtworkType, const QString &) { throw EAbstractError(); }
std::unique_ptr<TGraphic> TGenericEncodingEditor::GetArtwork(int, TArtworkType &, QString &) { throw EAbstractError(); }
void TGenericEncodingEditor::DeleteArtwork(int) { throw EAbstractError(); }
void TGenericEncodingEditor::DeleteAllArtworks() { throw EAbstractError(); }
TEncodingProcessStatus TGenericEncodingEditor::LoadFromFile(const QString &) { throw EAbstractError(); }
TEncodingProcessStatus TGenericEncodingEditor::SaveToFile(const QString &) { throw EAbstractError(); }

// Throws away the type and description and keeps only the picture, which may be null.
std::unique_ptr<TGraphic> TGenericEncodingEditor::GetArtwork(int index)
{
    TArtworkType type;
    QString description;
    return GetArtwork(index, type, description);
}

bool TGenericEncodingEditor::Supports(TEncoderFeature feature)
{
    const unsigned ordinal = unsigned(feature);
    // The bound keeps the shift inside the 8-bit mask; Writing (ordinal 1) tests bit 1.
    return ordinal < 8 && (SupportedFeatures() >> ordinal & 1u);
}

bool TGenericEncodingEditor::Supports(TEncoderProp prop)
{
    const unsigned ordinal = unsigned(prop);
    // With 0x5FFF, Rating (ordinal 13) tests a clear bit and gives false.
    return ordinal < 16 && (SupportedProperties() >> ordinal & 1u);
}

uint32_t TGenericEncodingEditor::YearFromText(const QString &text)
{
    // Empty text gives 0 and "1999" gives 1999; any other text must pass StrToInt.
    return text.isEmpty() ? 0 : uint32_t(StrToInt(text));
}

void TGenericEncodingEditor::TrackPairFromText(const QString &text, uint32_t &trackNo, uint32_t &trackCount)
{
    trackNo = 0;
    trackCount = 0;
    if (text.isEmpty())
        return;
    // The text is split on '/'. With at least one '/' there are always two parts, and parts after
    // the second are ignored. "/12" or "7/" throws because one part is empty.
    if (text.contains(QLatin1Char('/'))) {
        const QStringList parts = text.split(QLatin1Char('/'));
        trackNo = uint32_t(StrToInt(parts.value(0)));
        trackCount = uint32_t(StrToInt(parts.value(1)));
    } else {
        trackNo = uint32_t(StrToInt(text));
    }
}

QString TGenericEncodingEditor::TrackPairText(int64_t trackNo, int64_t trackCount)
{
    // (7, 12) gives "7/12"; (7, 0) and (7, -1) give "7".
    if (trackCount > 0)
        return QStringLiteral("%1/%2").arg(trackNo).arg(trackCount);
    return QString::number(trackNo);
}

uint32_t TGenericEncodingEditor::Milliseconds(double seconds)
{
    // 183.2456 s becomes 183245.6 ms and then 183246, rounded in the current floating-point
    // rounding mode.
    return uint32_t(std::nearbyint(seconds * 1000));
}

// Null by default, so every named field throws EAbstractError unless a format supplies keys.
const char *TGenericEncodingEditor::FieldKey(TEncoderProp) { return nullptr; }
QString TGenericEncodingEditor::ReadField(const char *) { throw EAbstractError(); }
void TGenericEncodingEditor::WriteField(const char *, const QString &) { throw EAbstractError(); }

QString TGenericEncodingEditor::FieldText(TEncoderProp prop)
{
    // The key is checked before ReadField is reached, so a format without the field never touches
    // its tag.
    const char *key = FieldKey(prop);
    if (!key)
        throw EAbstractError();
    return ReadField(key);
}

void TGenericEncodingEditor::SetFieldText(TEncoderProp prop, const QString &value)
{
    const char *key = FieldKey(prop);
    if (!key)
        throw EAbstractError();
    WriteField(key, value);
}

// Covers the ten text fields; TrackCount and the non-text properties give null.
const char *TGenericEncodingEditor::VorbisCommentKey(TEncoderProp prop)
{
    switch (prop) {
    case TEncoderProp::Title: return "TITLE";
    case TEncoderProp::Artist: return "ARTIST";
    case TEncoderProp::Album: return "ALBUM";
    case TEncoderProp::AlbumArtist: return "ALBUMARTIST";
    case TEncoderProp::Composer: return "COMPOSER";
    case TEncoderProp::Comment: return "COMMENT";
    case TEncoderProp::Genre: return "GENRE";
    case TEncoderProp::Lyrics: return "LYRICS";
    case TEncoderProp::Year: return "YEAR";
    case TEncoderProp::TrackNo: return "TRACKNUMBER";
    default: return nullptr;
    }
}

std::unique_ptr<TGraphic> TGenericEncodingEditor::PictureFromBytes(const QString &mimeType, const QByteArray &bytes,
                                                                   bool throwOnBadData)
{
    // MIME text is compared lower-cased, so "IMAGE/PNG" is accepted while "image/jpg" gives null
    // whatever throwOnBadData says.
    const QString mime = mimeType.toLower();
    std::unique_ptr<TGraphic> picture;
    if (mime == QLatin1String("image/jpeg"))
        picture = std::make_unique<TJPEGImage>();
    else if (mime == QLatin1String("image/png"))
        picture = std::make_unique<TPngImage>();
    else if (mime == QLatin1String("image/bmp"))
        picture = std::make_unique<TBitmap>();
    else
        return nullptr;
    if (!picture->LoadFromBytes(bytes)) {
        if (throwOnBadData)
            throw Exception(QStringLiteral("Picture data of type %1 cannot be decoded").arg(mime));
        return nullptr;
    }
    return picture;
}

QString TGenericEncodingEditor::MimeTypeOf(const TGraphic &artwork)
{
    // The three picture classes are final, so each cast matches exactly one kind and the order of
    // the checks does not matter.
    if (dynamic_cast<const TPngImage *>(&artwork))
        return QStringLiteral("image/png");
    if (dynamic_cast<const TJPEGImage *>(&artwork))
        return QStringLiteral("image/jpeg");
    if (dynamic_cast<const TBitmap *>(&artwork))
        return QStringLiteral("image/bmp");
    throw Exception(QStringLiteral("Unsupported graphic type."));
}
