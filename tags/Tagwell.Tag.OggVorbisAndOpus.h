#pragma once
// Ogg Vorbis, Ogg Opus and Ogg Theora comment headers: vendor string and NAME=value fields, with
// pictures carried as base64 METADATA_BLOCK_PICTURE (or bare COVERART) text. From the
// identification header and the last page it derives play time and bit rate.
//
// Result codes of LoadFromFile/LoadFromStream: 0 comments read, 4 file missing or not openable,
// 7 the comment fields run past the end of the data (fields read before stay), 65535 no "OggS"
// at the start offset, no recognised comment header, or an exception while reading.
// SaveToFile: 0 saved, 4 cannot open, 6 cannot write, 10 needs exclusive access, 65535 other.

#include "Tagwell.FlacPicture.h"
#include "Tagwell.Stream.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

// One Ogg page header as kept: 27 fixed bytes and up to 255 lacing values (RFC 3533).
struct TOggHeader
{
    char ID[4] = {};
    uint8_t StreamVersion = 0;
    uint8_t TypeFlag = 0;
    int64_t AbsolutePosition = 0; // granule position
    uint32_t Serial = 0;
    uint32_t PageNumber = 0;
    uint32_t Checksum = 0;
    uint8_t Segments = 0;
    uint8_t LacingValues[255] = {};

    // Decodes the 27 fixed bytes (the lacing values are filled by the reader).
    void Decode(const char *fixed27);
    int DataSize() const;
};

struct TOpusHeader
{
    char ID[8] = {};
    uint8_t BitstreamVersion = 0;
    uint8_t ChannelCount = 0;
    uint16_t PreSkip = 0;
    uint32_t SampleRate = 0;
    int16_t OutputGain = 0;
    uint8_t MappingFamily = 0;
};

struct TVorbisHeader
{
    char ID[7] = {};
    uint8_t BitstreamVersion[4] = {};
    uint8_t ChannelMode = 0; // channel count
    int32_t SampleRate = 0;
    int32_t BitRateMaximal = 0;
    int32_t BitRateNominal = 0;
    int32_t BitRateMinimal = 0;
    uint8_t BlockSize = 0;
    uint8_t StopFlag = 0;
};

struct TOpusTags
{
    char ID[8] = {};
    int32_t Fields = 0;
};
using TVorbisTag = TOpusTags;

struct TFileInfo
{
    TOggHeader FPage, SPage, LPage;
    TOpusHeader OpusParameters;
    TOpusTags Tag;
    TVorbisHeader VorbisParameters;
    TVorbisTag VorbisTag;
    QByteArray ChannelMapping;
    QByteArray TheoraHeader;
    int64_t FileSize = 0;
    int64_t ID3v2Size = 0;  // start offset of the Ogg data
    int64_t SPagePos = 0;   // offset just after the first page
    int64_t TagEndPos = 0;  // offset after the last page the comment reading consumed
    int TagCount = 0;
    int DataPageNumberStartsFrom = 0;
    int HeaderOggPageCount = 0;
    int64_t SampleCount = 0;
    double PlayTime = 0;    // seconds
    int BitRate = 0;        // kbit/s
};

enum TOpusTagFrameFormat { otffUnknown, otffText, otffCoverArt, otffBinary };
enum TOggFormat { ofUnknown, ofVorbis, ofOpus, ofTheora };

class TOpusTag;

// One comment field. Stream holds the value bytes exactly as stored (UTF-8, or base64 text for
// pictures).
struct TOpusTagFrame
{
    QString Name; // upper-case
    TOpusTagFrameFormat Format = otffUnknown;
    QByteArray Stream;
    TOpusTag *Parent = nullptr;
    bool AlreadyParsed = false;
};

// Ogg page reader: walks page headers and appends page bodies to a buffer. It checks neither the
// checksum nor the serial number, and does not track packet boundaries.
class TOGGStream
{
public:
    // Reads the header at the source's position into FirstOGGHeader and restores the position.
    explicit TOGGStream(TStream &source);

    // Appends the next page's body to target; false when no complete page header is left. A body
    // cut short by the end of the file appends what is there.
    bool GetNextPageData(QByteArray &target);
    // Reads the next page header; with copy set the page body goes to target, else it is skipped.
    // False when the header is not "OggS" or the file ends.
    bool GetNextPageHeader(TOggHeader &header, QByteArray *target = nullptr);
    int LastPageQueried() const { return FPagesRead; }

    TOggHeader FirstOGGHeader;
    TOggHeader LastHeader; // header of the page read last

private:
    bool ReadHeader(TOggHeader &header);
    TStream &FSource;
    int FPagesRead = 0;
};

// Standard Ogg CRC-32 (polynomial 0x04C11DB7, initial value 0, not reflected).
uint32_t OggCRC32(const char *data, int64_t size, uint32_t crc = 0);

// base64 with every character outside the RFC 4648 alphabet skipped.
QByteArray DecodeBase64Lenient(const QByteArray &text);

class TOpusTag
{
public:
    TOpusTag();
    ~TOpusTag();
    TOpusTag(const TOpusTag &) = delete;
    TOpusTag &operator=(const TOpusTag &) = delete;

    int LoadFromFile(const QString &fileName);
    int LoadFromStream(TStream &stream);
    void Clear();

    // First field whose upper-cased name equals the upper-cased name; empty when none.
    QString ReadFrameByNameAsText(const QString &name) const;
    int FrameExists(const QString &name) const;
    int Count() const { return int(Frames.size()); }
    int CoverArtCount() const;
    int GetFrameIndexOfCoverArtIndex(int coverArtIndex) const;
    bool GetCoverArtFromFrame(int index, QByteArray &pictureStream, TOpusVorbisCoverArtInfo &info) const;

    // Write side.
    void SetTextFrameText(const QString &name, const QString &text);
    TOpusTagFrame *AddFrame(const QString &name);
    bool AddCoverArtFrame(const QByteArray &picture, const TOpusVorbisCoverArtInfo &info);
    bool DeleteFrame(int index);
    void DeleteAllFrames();
    void DeleteAllCoverArts();
    int SaveToFile(const QString &fileName);
    // The comment packet as it would be written.
    QByteArray BuildCommentPacket() const;

    int64_t FFileSize = 0;
    QString FileName;
    bool Loaded = false;
    std::vector<std::unique_ptr<TOpusTagFrame>> Frames;
    TFileInfo Info;
    QString VendorString;
    QByteArray FirstOGGPage;
    TOggFormat Format = ofUnknown;
    QByteArray VorbisData;

    bool WritePadding = false;
    int PaddingSizeToWrite = 2048;
    bool UpperCaseFieldNamesToWrite = true;
    bool ParsePlayTime = false;
    bool DeepOpusBitRateScan = false;
    bool DeepVorbisBitRateScan = false;
    bool PreserveFileDateTime = false;

private:
    int GetInfo(TStream &stream);
    int ReadTag(TStream &stream, TOGGStream &pages, QByteArray &buffer, int offset);
    void ParsePlayTimeAndBitRate(TStream &stream);
};

// Size text used for binary field values: "512 Byte", "1.50 KB", ...
QString FormatByteSize(int64_t size);
