#pragma once
// ID3v2 (versions 2.2, 2.3, 2.4) reader and writer. Every frame is kept as raw bytes; text,
// comment, lyrics and picture frames are decoded on request. Loading also finds the first MPEG
// audio frame after the tag and derives bit rate and play time from it.
//
// Result codes of LoadFromFile/LoadFromStream: 0 tag loaded (also when the frame walk stopped
// early), 1 no ID3v2 tag, 4 file missing or not openable, 8 major version outside 2..4.
// SaveToFile: 0 saved, 2 no frames, 3 no frame holds data, 4 cannot open, 5/6 read/write error,
// 7 container not written (RIFF or FORM of another type, damaged DSF) or its rewrite failed,
// 11 needs exclusive access, 65535 any other failure. WAVE, RF64, AIFF and DFF files get the tag
// in their own chunk at the end; a DSF file gets it at the end, where its metadata offset points.

#include "Tagwell.Stream.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// Four ID bytes; a version 2.2 ID not in the renaming table is three letters and a zero byte.
using TFrameID = std::array<char, 4>;
using TLanguageID = std::array<char, 3>;

enum TSourceFileType { sftUnknown, sftMPEG, sftWAVE, sftRF64, sftAIFF, sftDSF, sftDFF };
enum TMPEGVersion { tmpegvUnknown, tmpegv1, tmpegv2, tmpegv25 };
enum TMPEGLayer { tmpeglUnknown, tmpegl1, tmpegl2, tmpegl3 };
enum TMPEGChannelMode { tmpegcmUnknown, tmpegcmMono, tmpegcmDualChannel, tmpegcmJointStereo, tmpegcmStereo };
enum TMPEGModeExtension { tmpegmeUnknown, tmpegmeNone, tmpegmeIntensity, tmpegmeMS, tmpegmeIntensityMS };
enum TMPEGEmphasis { tmpegeUnknown, tmpegeNo, tmpege5015, tmpegeCCITJ17 };
enum TAPICTextEncoding { ateUnicode, ateUTF8, ateANSI };
enum TID3v2SaveVersion { sfid3v2NoChange, sfid3v23, sfid3v24 };

// The first MPEG audio frame and what its Xing/Info/VBRI/LAME headers say.
struct TMPEGHeader
{
    int64_t Position = 0;  // file offset of the frame
    uint32_t Header = 0;   // the four header bytes, big-endian
    uint32_t FrameSize = 0;
    TMPEGVersion Version = tmpegvUnknown;
    TMPEGLayer Layer = tmpeglUnknown;
    bool Protection = false;
    uint16_t BitRate = 0; // kbit/s; 65535 for free format
    uint32_t SampleRate = 0;
    bool Padding = false;
    bool _Private = false;
    TMPEGChannelMode ChannelMode = tmpegcmUnknown;
    TMPEGModeExtension ModeExtension = tmpegmeUnknown;
    bool Copyrighted = false;
    bool Original = false;
    TMPEGEmphasis Emphasis = tmpegeUnknown;
    // Xing/Info/VBRI and the LAME extension
    uint32_t FrameCount = 0;
    uint32_t Quality = 0;
    uint32_t Bytes = 0;
    bool HasInfo = false;
    bool HasXing = false;
    bool HasVBRI = false;
    QByteArray EncoderShortVersionString;
    uint8_t InfoTagRevision = 0;
    uint8_t VBRMethod = 0;
    uint8_t LowpassFilterValue = 0;
    uint32_t PeakSignalSmplitude = 0;
    uint16_t RadioReplayGain = 0;
    uint16_t AudiophileReplayGain = 0;
    uint8_t EncodingFlags = 0;
    uint8_t ATHType = 0;
    uint8_t ABROrMinimalBitrate = 0;
    uint16_t EncoderDelay = 0;
    uint16_t EncoderPadding = 0;
    uint8_t Misc = 0;
    uint8_t MP3Gain = 0;
    uint16_t PresetAndSurroundInfo = 0;
    uint32_t MusicLength = 0;
    uint16_t MusicCRC = 0;
    uint16_t CRC16OfInfoTag = 0;
};

struct TID3v2ExtendedHeader3
{
    uint32_t Size = 0;
    uint16_t Flags = 0;
    bool CRCPresent = false;
    QByteArray Data; // padding size and CRC
};

struct TID3v2ExtendedHeader4
{
    uint32_t Size = 0;
    uint8_t FlagBytes = 0;
    uint8_t Flags = 0;
    bool TagIsAnUpdate = false;
    bool CRCPresent = false;
    bool TagRestrictions = false;
};

class TID3v2Frames;
class TID3v2Tag;

// One frame, kept raw. Stream holds the data as stored (after unsynchronisation is undone);
// compressed or encrypted data is kept as stored.
class TID3v2Frame
{
public:
    explicit TID3v2Frame(TID3v2Frames *parent);
    virtual ~TID3v2Frame();

    // The ID as text: the non-zero ID bytes (a 2.2 ID not in the table has three letters).
    std::string_view IDString() const;
    void SetID(std::string_view id);
    // Parses the data of frames with sub-structure (CHAP, CTOC); plain frames do nothing.
    virtual void ParseData() {}
    // Replaces the data with new, plain content: the compression, encryption, unsynchronisation
    // and data-length marks described the old bytes and are dropped with them.
    void SetPlainData(const QByteArray &data);

    TFrameID ID{};
    uint32_t Size = 0;
    TMemoryStream Stream;
    uint16_t Flags = 0; // as loaded, in the loaded version's layout; the fields below are what is written
    bool TagAlterPreservation = false;
    bool FileAlterPreservation = false;
    bool ReadOnly = false;
    bool Compressed = false;
    bool Encrypted = false;
    bool GroupingIdentity = false;
    bool Unsynchronised = false;
    bool DataLengthIndicator = false;
    uint8_t GroupIdentifier = 0;
    uint8_t EncryptionMethod = 0;
    uint32_t DataLengthIndicatorValue = 0;
    bool FWasUnsynchronised = false;
    TID3v2Frames *Parent = nullptr;
};

// An ordered list of owned frames in file order.
class TID3v2Frames
{
public:
    explicit TID3v2Frames(TID3v2Tag *root) : Root(root) {}
    virtual ~TID3v2Frames();
    TID3v2Frames(const TID3v2Frames &) = delete;
    TID3v2Frames &operator=(const TID3v2Frames &) = delete;

    int Count() const { return int(Frames.size()); }
    TID3v2Frame *Frame(int index) const;
    // Index of the first frame with that ID, or -1.
    int FrameExists(std::string_view id) const;
    // Appends a new frame of the right class for the ID (CHAP and CTOC get their own classes).
    TID3v2Frame *AddFrame(std::string_view id);
    bool DeleteFrame(int index);
    void DeleteAllFrames();

    // Appends the frames of a body that holds nothing but frames (sub-frames of CHAP/CTOC).
    void LoadFramesFromBuffer(const QByteArray &body, uint8_t majorVersion);

    std::vector<std::unique_ptr<TID3v2Frame>> Frames;
    TID3v2Tag *Root = nullptr;
};

class TID3v2FrameWithSubFrames : public TID3v2Frame
{
public:
    explicit TID3v2FrameWithSubFrames(TID3v2Frames *parent);
    ~TID3v2FrameWithSubFrames() override;
    std::unique_ptr<TID3v2Frames> SubFrames;
};

// Chapter frame (ID3v2 chapter addendum).
class TID3v2FrameCHAP : public TID3v2FrameWithSubFrames
{
public:
    using TID3v2FrameWithSubFrames::TID3v2FrameWithSubFrames;
    void ParseData() override;
    QByteArray ElementID;
    uint32_t StartTime = 0, EndTime = 0, StartOffset = 0, EndOffset = 0;
};

// Table of contents frame (ID3v2 chapter addendum).
class TID3v2FrameCTOC : public TID3v2FrameWithSubFrames
{
public:
    using TID3v2FrameWithSubFrames::TID3v2FrameWithSubFrames;
    void ParseData() override;
    QByteArray ElementID;
    bool TopLevel = false;
    bool Ordered = false;
    std::vector<QByteArray> ChildElementIDs;
};

class TID3v2Tag : public TID3v2Frames
{
public:
    TID3v2Tag();
    ~TID3v2Tag() override;

    void Clear();

    int LoadFromFile(const QString &fileName, bool buffered = true);
    int LoadFromStream(TStream &stream, bool buffered = false);
    // Parses a tag whose "ID3" starts at the stream position.
    int LoadTagFromStream(TStream &stream);

    // Text of the first frame with the ID (lists joined with CR LF, trimmed when TrimText).
    QString GetUnicodeText(std::string_view frameID, bool returnNativeText = false) const;
    QString GetUnicodeComment(std::string_view frameID, TLanguageID &languageID, QString &description) const;
    QString GetUnicodeLyrics(std::string_view frameID, TLanguageID &languageID, QString &description) const;

    int CoverArtCount() const;
    int GetFrameIndexOfCoverArtIndex(int coverArtIndex) const;
    // Picture bytes go to pictureStream (rewound). False when the frame cannot be decoded.
    bool GetUnicodeCoverPictureStream(int frameIndex, TStream &pictureStream, QString &mimeType,
                                      QString &description, uint8_t &coverType) const;

    double PlayTime();
    int BitRate() const { return FBitRate; }
    TSourceFileType SourceFileType() const { return FSourceFileType; }
    int64_t Position() const { return FPosition; }
    uint64_t SampleCount() const { return FSampleCount; }

    // Write side.
    bool SetUnicodeText(std::string_view frameID, const QString &text);
    bool SetUnicodeComment(std::string_view frameID, const QString &comment, const TLanguageID &languageID,
                           const QString &description);
    bool SetUnicodeLyrics(std::string_view frameID, const QString &lyrics, const TLanguageID &languageID,
                          const QString &description);
    bool SetUnicodeCoverPictureFromStream(int frameIndex, const QString &description, TStream &pictureStream,
                                          const QString &mimeType, uint8_t coverType);
    bool DeleteAllCoverArts();
    int SaveToFile(const QString &fileName, bool buffered = true);

    // Undoes unsynchronisation in the frames that carry it and clears the flags.
    void RemoveUnsynchronisationOnAllFrames();

    // Header fields.
    uint8_t MajorVersion = 3;
    uint8_t MinorVersion = 0;
    uint8_t Flags = 0;
    bool Unsynchronised = false;
    bool Compressed = false;
    bool ExtendedHeader = false;
    bool Experimental = false;
    bool FooterPresent = false;
    std::array<uint8_t, 4> CodedSize{};
    uint32_t Size = 0; // decoded tag size + 10; 0 without a tag
    int64_t FPosition = 0;
    uint8_t FError = 0;
    bool Loaded = false;
    bool FWasUnsynchronised = false;
    QString SourceFileName;
    int64_t FFileSize = 0;
    TID3v2ExtendedHeader3 ExtendedHeader3;
    TID3v2ExtendedHeader4 ExtendedHeader4;
    TSourceFileType FSourceFileType = sftUnknown;

    // Audio properties.
    TMPEGHeader MPEGInfo;
    uint32_t APEv2TagSize = 0;
    int FBitRate = 0;
    double FPlayTime = 0;
    bool FPlayTimeKnown = false;
    uint64_t FSampleCount = 0;

    // Options.
    bool ParseAudioAttributes = true;
    bool TrimText = true;
    int64_t BeginningSearchLength = 0;
    int MPEGSearchLength = 4096;
    bool AutoRemoveUnsynchronisation = true;
    bool ParseCoverArts = true;
    bool UseTLENForPlaytime = false;
    bool PreserveFileDateTime = false;
    TAPICTextEncoding APICTextEncodingToWrite = ateUnicode;
    TID3v2SaveVersion WriteVersion = sfid3v2NoChange;
    uint32_t PaddingToWrite = 4096;

private:
    int LoadStream(TStream &stream);
    bool LoadFrame(TStream &stream, uint64_t tagEnd);
    void LoadFrameData(TStream &stream, TID3v2Frame &frame, uint64_t tagEnd);
    bool LocateContainerTag(TStream &stream, int64_t start);
    void Convertv2Tov3(TID3v2Frame &frame);
    void Convertv2PICtoAPIC(TID3v2Frame &frame);
    void ParseAudio(TStream &stream);
    QString GetUnicodeContent(std::string_view frameID, TLanguageID &languageID, QString &description) const;
    bool SetUnicodeContent(std::string_view frameID, const QString &content, const TLanguageID &languageID,
                           const QString &description);
    QByteArray RenderTag(uint8_t version, uint32_t padding) const;
    int SaveToContainer(TStream &file, const QString &fileName, TSourceFileType container);
    int SaveToDsf(TStream &file, const QString &fileName);
    uint8_t VersionToWrite() const;
};

// Where the data behind an ID3v2 tag that starts at base begins: base when there is no tag there
// or its size runs past fileSize. FLAC, Ogg and WAVE files may carry such a tag in front.
int64_t OffsetBehindID3v2Tag(TStream &stream, int64_t base, int64_t fileSize);
