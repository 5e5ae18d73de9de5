// ID3v1 reader with the Lyrics3 v2 look-up on raw bytes.
#include "Tagwell.Tag.ID3v1.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TMemoryStream stream(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    TID3v1Tag tag;
    tag.LoadFromStream(stream);
    tag.GenreText();
    return 0;
}
