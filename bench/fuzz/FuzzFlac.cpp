// FLAC metadata reader on raw bytes (native and Ogg FLAC), then every getter and every picture.
#include "Tagwell.Tag.Flac.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (bool buffered : {false, true}) {
        TMemoryStream stream(bytes);
        TFlacTag tag;
        tag.LoadFromStream(stream, buffered); // damaged blocks give 65535, never a crash
        for (const auto &comment : tag.Tags)
            tag.ReadFrameByNameAsText(comment->Name);
        QStringList list;
        tag.ReadFrameByNameAsList(QStringLiteral("TITLE"), list);
        for (int i = 0; i < tag.CoverArtCount(); ++i) {
            QByteArray picture;
            TFlacTagCoverArtInfo info;
            try {
                tag.GetCoverArt(i, picture, info);
            } catch (const EStreamError &) {
            }
        }
        tag.Playtime();
        tag.Ratio();
        tag.ChannelMode();
    }
    return 0;
}
