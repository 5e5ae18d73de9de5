#pragma once
// FLAC metadata: STREAMINFO for the audio values, VORBIS_COMMENT for text, PICTURE blocks for
// artwork; other blocks are kept raw so a rewrite reproduces them. Native FLAC (optionally behind
// an ID3v2 tag) and FLAC inside Ogg are read.
//
// Result codes of LoadFromFile/LoadFromStream: 0 metadata read, 1 no metadata block after
// STREAMINFO, 4 file missing, unopenable or empty, 7 an Ogg stream that is not Ogg FLAC, 8 neither
// "fLaC" nor a usable Ogg FLAC stream, 65535 an exception while loading from a caller's stream.
// LoadFromFile lets read errors of damaged blocks (lengths past the end) escape as EStreamError.
// SaveToFile: 0 saved, 4 cannot open, 6 cannot write, 9 needs exclusive access, 65535 other.

#include "Tagwell.FlacPicture.h"
#include "Tagwell.Stream.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

struct TFlacHeader
{
    char StreamMarker[4] = {};
    uint8_t MetaDataBlockHeader[4] = {};
    uint8_t Info[18] = {};
    uint8_t MD5Sum[16] = {};
};

struct TOggFlacHeader
{
    uint8_t PacketType = 0;
    char Signature[4] = {};
    uint8_t MajorVersion = 0;
    uint8_t MinorVersion = 0;
    uint16_t NumberOfHeaderPackets = 0;
    TFlacHeader StreamInfo;
};

enum TVorbisCommentFormat { vcfUnknown, vcfText, vcfBinary };
enum TFlacStreamType { fstUnknown, fstNativeFlac, fstOggFlac };

class TFlacTag;

struct TVorbisComment
{
    QString Name; // upper-case
    TVorbisCommentFormat Format = vcfUnknown;
    QByteArray Stream; // the value's UTF-8 bytes
    TFlacTag *Parent = nullptr;
    bool AlreadyParsed = false;
};

struct TFlacTagCoverArtInfo : TOpusVorbisCoverArtInfo
{
    const char *PictureData = nullptr; // points into the kept block
};

// One kept metadata block.
struct TMetaData
{
    uint8_t MetaDataBlockHeader[4] = {};
    QByteArray Data; // block body
    int BlockType = 0;
    TFlacTagCoverArtInfo CoverArtInfo; // PICTURE blocks; pointers refer into Data
};

class TFlacTag
{
public:
    TFlacTag();
    ~TFlacTag();
    TFlacTag(const TFlacTag &) = delete;
    TFlacTag &operator=(const TFlacTag &) = delete;

    int LoadFromFile(const QString &fileName, bool buffered = true);
    int LoadFromStream(TStream &stream, bool buffered = false);
    void Clear();

    QString ReadFrameByNameAsText(const QString &name) const;
    bool ReadFrameByNameAsList(const QString &name, QStringList &list) const;
    // Index of the first comment whose name equals name exactly, or -1.
    int FrameExists(const QString &name) const;
    int Count() const { return int(Tags.size()); }
    int CoverArtCount() const { return int(MetaBlocksCoverArts.size()); }
    bool GetCoverArt(int index, QByteArray &pictureStream, TFlacTagCoverArtInfo &info) const;

    // Write side.
    void SetTextFrameText(const QString &name, const QString &text);
    TVorbisComment *AddTag(const QString &name);
    int AddMetaDataCoverArt(); // index of a new empty picture block
    bool SetCoverArt(int index, const QByteArray &picture, const TFlacTagCoverArtInfo &info);
    bool DeleteCoverArt(int index);
    void DeleteAllFrames();
    void DeleteAllCoverArts();
    int SaveToFile(const QString &fileName);

    uint8_t Channels() const { return FChannels; }
    int SampleRate() const { return FSampleRate; }
    uint8_t BitsPerSample() const { return FBitsPerSample; }
    int64_t FileSize() const { return FFileSize; }
    int64_t SampleCount() const { return FSamples; }
    bool Valid() const;
    double Playtime() const; // seconds
    double Ratio() const;
    int Bitrate() const { return FBitrate; } // kbit/s
    QString ChannelMode() const;
    bool Exists() const { return FExists; }
    int64_t AudioOffset() const { return FAudioOffset; }
    int64_t AudioSize() const { return FAudioSize; }
    int64_t VCOffset() const { return FVCOffset; }

    TFlacHeader FHeader;
    TOggFlacHeader FOggFlacHeader;
    TFlacStreamType StreamType = fstUnknown;
    uint8_t FChannels = 0;
    int FSampleRate = 0;
    uint8_t FBitsPerSample = 0;
    int64_t FSamples = 0;
    int FBitrate = 0;
    int64_t FFileSize = 0;
    int64_t FAudioOffset = 0;
    int64_t FAudioSize = 0;
    int64_t FVCOffset = 0;
    int64_t FTagSize = 0;
    int FVorbisIndex = 0;
    int64_t FPadding = 0;
    bool FPaddingLast = false;
    int FPaddingIndex = 0;
    bool FPaddingFragments = false;
    int64_t FMetaBlocksSize = 0;
    bool FExists = false;
    int64_t FStartOffset = 0; // behind a leading ID3v2 tag
    int64_t FMetaEnd = 0;     // just after the last metadata block read

    std::vector<std::unique_ptr<TVorbisComment>> Tags;
    QString VendorString;
    bool Loaded = false;
    std::vector<TMetaData> MetaBlocksCoverArts;
    std::vector<TMetaData> aMetaBlockOther;

    bool PreserveDate = false;
    int PaddingSizeToWrite = 4092;
    bool UpperCaseFieldNamesToWrite = true;
    bool ForceReWrite = false;

private:
    int Parse(TStream &stream, bool keepPictures);
    void DecodeStreamInfo(const TFlacHeader &header);
    void ReadComments(class TFlacBlockSource &source);
    void DeriveAudio(int64_t audioOffset);
};
