// WAVE reader on raw bytes: INFO, bext, cart, EVNT and the audio attributes, then every field.
#include "Tagwell.Tag.WAV.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TMemoryStream stream(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    TWAVTag tag;
    tag.LoadFromStream(stream);
    for (const auto &frame : tag.Frames)
        tag.ReadFrameByNameAsText(frame->Name);
    return 0;
}
