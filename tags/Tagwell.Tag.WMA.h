#pragma once
// Windows Media (ASF) attributes, read from the ASF header object itself: the content
// description, extended content description, metadata and metadata library objects (file-level
// entries, stream 0, in the order the objects stand in the header), after the attributes derived from the file and stream properties (Duration,
// Bitrate, FileSize, Seekable, Broadcast, HasAudio, HasVideo, ...). Each attribute is kept as
// name, Windows Media data type and value bytes in the form the Windows Media runtime hands out:
// strings as zero-terminated UTF-16LE, BOOL as four bytes, and "WM/Picture" as the runtime's packed
// picture record (three 8-byte pointer slots, type byte at 8, data length at 17, strings from 29).
// No process-wide state.
//
// Result codes of LoadFromFile/LoadFromStream: 0 attributes read, 1 the file does not exist,
// 4 not an ASF file (no header object), 5 a damaged header object (the attributes read before
// the damage are kept), 65535 an exception.

#include "Tagwell.Stream.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

enum WMT_ATTR_DATATYPE {
    WMT_TYPE_DWORD = 0,
    WMT_TYPE_STRING = 1,
    WMT_TYPE_BINARY = 2,
    WMT_TYPE_BOOL = 3,
    WMT_TYPE_QWORD = 4,
    WMT_TYPE_WORD = 5,
    WMT_TYPE_GUID = 6,
    WMT_TYPE_UNKNOWN = 7,
};

class TWMATag;

struct TWMATagFrame
{
    QString Name;
    WMT_ATTR_DATATYPE Format = WMT_TYPE_UNKNOWN;
    QByteArray Stream; // value bytes in the runtime's form
    TWMATag *Parent = nullptr;
    bool AlreadyParsed = false;

    uint64_t IntegerValue() const;
};

class TWMATag
{
public:
    TWMATag();
    ~TWMATag();
    TWMATag(const TWMATag &) = delete;
    TWMATag &operator=(const TWMATag &) = delete;

    int LoadFromFile(const QString &fileName);
    int LoadFromStream(TStream &stream);
    void Clear();

    // First attribute whose name equals name with full Unicode upper-casing; empty when none.
    QString ReadFrameByNameAsText(const QString &name) const;
    int64_t ReadAsInteger(const QString &name) const;
    int FrameExists(const QString &name) const;
    int Count() const { return int(Frames.size()); }
    int CoverArtCount() const;
    int GetFrameIndexOfCoverArtIndex(int coverArtIndex) const;
    bool GetCoverArtFromFrame(int index, QByteArray &pictureStream, QString &mimeType, uint8_t &pictureType,
                              QString &description) const;

    // In-memory write side (the editor offers reading only, so nothing is saved to files).
    void SetTextFrameText(const QString &name, const QString &text);
    TWMATagFrame *AddFrame(const QString &name, WMT_ATTR_DATATYPE format = WMT_TYPE_STRING);
    bool SetCoverArtFrame(int index, const QByteArray &picture, const QString &mimeType, uint8_t pictureType,
                          const QString &description);
    bool DeleteFrame(int index);
    void DeleteAllFrames();
    void DeleteAllCoverArts();

    uint32_t Duration() const; // milliseconds
    int BitRate() const;       // kbit/s

    int64_t FFileSize = -1;
    QString FCodecInfo;
    QString FCodecDescription;
    QString FileName;
    bool Loaded = false;
    std::vector<std::unique_ptr<TWMATagFrame>> Frames;
    bool NormalizeRatingTo255 = false;

private:
    int LoadTags(TStream &stream);
};

// The runtime's packed picture record for a picture (what "WM/Picture" holds in memory).
QByteArray BuildWMPictureRecord(const QByteArray &picture, const QString &mimeType, uint8_t pictureType,
                                const QString &description);
