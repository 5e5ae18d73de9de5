// Ogg Vorbis/Opus/Theora comment reader on raw bytes, play time on, then every field and picture.
#include "Tagwell.Tag.OggVorbisAndOpus.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TMemoryStream stream(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    TOpusTag tag;
    tag.ParsePlayTime = true;
    tag.DeepOpusBitRateScan = size & 1;
    tag.DeepVorbisBitRateScan = size & 2;
    tag.LoadFromStream(stream);
    for (const auto &frame : tag.Frames)
        tag.ReadFrameByNameAsText(frame->Name);
    for (int i = 0; i < tag.Count(); ++i) {
        QByteArray picture;
        TOpusVorbisCoverArtInfo info;
        tag.GetCoverArtFromFrame(i, picture, info);
    }
    tag.BuildCommentPacket();
    return 0;
}
