// ASF header reader (WMA attributes) on raw bytes, then every attribute and picture.
#include "Tagwell.Tag.WMA.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TMemoryStream stream(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    TWMATag tag;
    tag.NormalizeRatingTo255 = size & 1;
    tag.LoadFromStream(stream);
    for (int i = 0; i < tag.Count(); ++i) {
        tag.ReadFrameByNameAsText(tag.Frames[size_t(i)]->Name);
        QByteArray picture;
        QString mime, description;
        uint8_t type;
        tag.GetCoverArtFromFrame(i, picture, mime, type, description);
    }
    tag.Duration();
    tag.BitRate();
    return 0;
}
