// ID3v2 reader on raw bytes: the whole load (tag, container walk, MPEG search), every getter.
#include "Tagwell.Tag.ID3v2.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (int variant = 0; variant < 3; ++variant) {
        const bool buffered = variant == 1;
        TMemoryStream stream(bytes);
        TID3v2Tag tag;
        tag.BeginningSearchLength = buffered ? 64 : 0;
        tag.UseTLENForPlaytime = buffered;
        // Options off the default road: pictures skipped, unsynchronisation kept, no trimming.
        tag.ParseCoverArts = variant != 2;
        tag.AutoRemoveUnsynchronisation = variant != 2;
        tag.TrimText = variant != 2;
        tag.LoadFromStream(stream, buffered);
        tag.GetUnicodeText("TIT2");
        tag.GetUnicodeText("TPE1", true);
        TLanguageID lang;
        QString desc;
        tag.GetUnicodeComment("COMM", lang, desc);
        tag.GetUnicodeLyrics("USLT", lang, desc);
        for (int i = 0; i < tag.CoverArtCount(); ++i) {
            TMemoryStream picture;
            QString mime;
            uint8_t type;
            tag.GetUnicodeCoverPictureStream(tag.GetFrameIndexOfCoverArtIndex(i), picture, mime, desc, type);
        }
        tag.PlayTime();
        tag.BitRate();
    }
    return 0;
}
