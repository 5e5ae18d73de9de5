#pragma once
// RIFF and RF64 WAVE reader and writer: the text sub-chunks of the "LIST"/"INFO" chunk, the
// broadcast-extension ("bext"), cart ("cart") and event ("EVNT") chunks, and play time and bit
// rate from "fmt " and "data".
//
// Result codes of LoadFromFile/LoadFromStream: 0 loaded (also without an INFO list), 4 file
// missing or not openable, 9 neither "RIFF" nor "RF64", 65535 a failure while reading (frames
// read before it stay). SaveToFile: 0 saved, 4 cannot open, 6 write error, 9 not a WAVE file,
// 11 needs exclusive access, 65535 any other failure.

#include "Tagwell.Stream.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

enum TWAVTagFrameFormat { ffUnknown, ffText, ffBinary };
enum TFixWAVEResult { fwrFalse, fwrTrue, fwrUnsupported };

class TWAVTag;

// One INFO sub-chunk. Stream holds its data including the pad byte.
class TWAVTagFrame
{
public:
    explicit TWAVTagFrame(TWAVTag *parent) : Parent(parent) {}
    // The value without its terminating zero and pad byte, as UTF-8, else Windows-1252.
    QString GetAsText() const;
    // The text in Windows-1252 when that is exact, else UTF-8, and one zero byte.
    void SetAsText(const QString &text);

    QString Name;
    TWAVTagFrameFormat Format = ffUnknown;
    TMemoryStream Stream;
    uint32_t DataSize = 0; // the chunk's declared size (Stream may add a pad byte)
    TWAVTag *Parent = nullptr;
    bool AlreadyParsed = false;
};

// 44 bytes as read from the "fmt " chunk's size field on (little-endian).
struct TWaveFmt
{
    uint32_t fmtSize = 0;
    uint16_t FormatTag = 0;
    uint16_t Channels = 0;
    uint32_t SamplesPerSec = 0;
    uint32_t AvgBytesPerSec = 0;
    uint16_t BlockAlign = 0;
    uint16_t BitsPerSample = 0;
    uint16_t cbSize = 0;
    uint16_t ValidBitsPerSample = 0;
    uint32_t ChannelMask = 0;
    uint8_t SubFormat[16] = {};
};

#pragma pack(push, 1)
// Broadcast-extension record (EBU Tech 3285), 602 bytes.
struct TAG_BEXT
{
    char Description[256];
    char Originator[32];
    char OriginatorReference[32];
    char OriginationDate[10];
    char OriginationTime[8];
    uint64_t TimeReference;
    uint16_t Version;
    uint8_t UMID[64];
    int16_t LoudnessValue;
    int16_t LoudnessRange;
    int16_t MaxTruePeakLevel;
    int16_t MaxMomentaryLoudness;
    int16_t MaxShortTermLoudness;
    uint8_t Reserved[180];
};

struct TAG_CART_TIMER
{
    char Usage[4];
    uint32_t Value;
};

// Cart chunk (AES46), 2048 bytes.
struct TAG_CART
{
    char Version[4];
    char Title[64];
    char Artist[64];
    char CutID[64];
    char ClientID[64];
    char Category[64];
    char Classification[64];
    char OutCue[64];
    char StartDate[10];
    char StartTime[8];
    char EndDate[10];
    char EndTime[8];
    char ProducerAppID[64];
    char ProducerAppVersion[64];
    char UserDef[64];
    uint32_t dwLevelReference;
    TAG_CART_TIMER PostTimer[8];
    char Reserved[276];
    char URL[1024];
};

// One 24-byte event record of an "EVNT" chunk.
struct TSPEVENT
{
    uint16_t eEventId;
    uint16_t elParamType;
    uint32_t ulStreamNum;
    uint64_t ullAudioStreamOffset;
    uint32_t wParam;
    uint32_t lParam;
};
#pragma pack(pop)
static_assert(sizeof(TAG_BEXT) == 602);
static_assert(sizeof(TAG_CART) == 2048);
static_assert(sizeof(TSPEVENT) == 24);

struct TBEXT
{
    TAG_BEXT BEXTChunk{};
    QByteArray CodingHistory; // free text after the 602-byte record
    bool Loaded = false;
};

struct TCART
{
    TAG_CART CARTChunk{};
    QByteArray TagTextBytes;
    bool Loaded = false;
};

struct TEVNTEntry
{
    TSPEVENT Event{};
    QByteArray ExtraData;
};

struct TEVNT
{
    bool Loaded = false;
    std::vector<TEVNTEntry> Events;
};

class TWAVTag
{
public:
    TWAVTag();
    ~TWAVTag();
    TWAVTag(const TWAVTag &) = delete;
    TWAVTag &operator=(const TWAVTag &) = delete;

    void Clear();
    int LoadFromFile(const QString &fileName);
    // The stream position is restored afterwards.
    int LoadFromStream(TStream &tagStream);

    // Exact, case-sensitive name; empty text when missing or not text.
    QString ReadFrameByNameAsText(const QString &name) const;
    int FrameExists(const QString &name) const;
    int Count() const { return int(Frames.size()); }

    // Write side.
    void SetTextFrameText(const QString &name, const QString &text);
    TWAVTagFrame *AddFrame(const QString &name);
    bool DeleteFrame(int index);
    void DeleteAllFrames();
    int SaveToFile(const QString &fileName);

    int64_t FFileSize = 0;
    QString FileName;
    bool Loaded = false;
    uint32_t Size = 0; // INFO list size + 8, 0 without a list
    std::vector<std::unique_ptr<TWAVTagFrame>> Frames;
    TBEXT BEXT;
    TCART CART;
    TEVNT EVNT;
    TWaveFmt Attributes;
    double PlayTime = 0;
    uint64_t SampleCount = 0;
    int BitRate = 0;
    int64_t SampleDataStartPosition = 0;
    uint64_t SampleDataSize = 0;
    bool AutomaticallyFix = false;
    TFixWAVEResult FixedOnSave = fwrFalse;

private:
    bool ReadInfoList(TStream &stream, int64_t start);
    void ReadExtraChunks(TStream &stream, int64_t start);
    void ReadAudioAttributes(TStream &stream, int64_t start);
};
