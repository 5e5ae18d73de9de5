#pragma once
// Byte builders for the hand-laid inputs of the tags2 tests (FLAC blocks, Ogg pages, ASF objects),
// and fixture access.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace tags2 {

QString Fixture(const QString &name);       // tests/fixtures/tags2/<name>
QByteArray FixtureBytes(const QString &name);

QByteArray LE16(uint32_t v);
QByteArray LE32(uint32_t v);
QByteArray LE64(uint64_t v);
QByteArray BE32(uint32_t v);

// "fLaC" + STREAMINFO (44100 Hz, 2 channels, 16 bits, the given sample count) whose last-block bit
// is set when no blocks follow, then the blocks, then the audio bytes.
struct FlacBlock
{
    int Type;
    QByteArray Body;
    int DeclaredLength = -1; // -1: the body's size
};
QByteArray FlacFile(const std::vector<FlacBlock> &blocks, uint64_t samples = 44100, const QByteArray &audio = QByteArray(1000, 'A'));
// A VORBIS_COMMENT body.
QByteArray VorbisCommentBody(const QString &vendor, const std::vector<QByteArray> &fields, int declaredCount = -1);
// A FLAC PICTURE structure.
QByteArray PictureStructure(uint32_t type, const QByteArray &mime, const QByteArray &desc, const QByteArray &data,
                            int declaredDataLength = -1);

// One Ogg page (checksum left 0: the reader does not check it). Packet segments are laid out
// from the given body; complete=false marks the last segment as continuing on the next page.
QByteArray OggPage(const QByteArray &body, uint32_t pageNumber, int64_t granule = 0, uint8_t flags = 0,
                   bool complete = true, uint32_t serial = 0x1234);
// An Opus stream: OpusHead, the comment packet (split over pages of at most pageBody bytes), one
// audio page whose granule position is lastGranule.
QByteArray OpusFile(const QByteArray &commentPacket, int64_t lastGranule, uint16_t preSkip = 312, int pageBody = 4000);
QByteArray OpusCommentPacket(const QString &vendor, const std::vector<QByteArray> &fields, int declaredCount = -1);

// ASF: a header object holding the given objects, then an empty data object.
QByteArray AsfObject(const QByteArray &guid, const QByteArray &body);
QByteArray AsfGuid(uint32_t a, uint16_t b, uint16_t c, uint64_t d);
QByteArray AsfHeader(const std::vector<QByteArray> &objects, int64_t declaredSize = -1);
QByteArray Utf16z(const QString &text);

} // namespace tags2
