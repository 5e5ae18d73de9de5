#pragma once
// ID3v1 / ID3v1.1 reader with the size of a Lyrics3 v2 block in front of it. Used to measure the
// trailer of a constant-bit-rate MP3.
//
// Result codes: 0 tag found, 65535 no "TAG" (Loaded stays false), 3 file missing, 4 read error.

#include "Tagwell.Stream.h"

#include <QString>
#include <cstdint>

class TID3v1Tag
{
public:
    void Clear();
    int LoadFromFile(const QString &fileName);
    int LoadFromStream(TStream &stream);

    // The extended genre list entry for a genre byte (empty for 255, the number otherwise).
    QString GenreText() const;
    static QString GenreName(int index); // 0..191, else empty
    static constexpr int GenreCount = 192;

    bool Loaded = false;
    QString Title;
    QString Artist;
    QString Album;
    QString Year;
    QString Comment;
    uint8_t Track = 0; // ID3v1.1; 0 when the tag is plain ID3v1
    uint8_t Genre = 255;
    // Lyrics3 v2 block: its size (size field + 15), 0 when none.
    int64_t LyricsSize = 0;
    QString Lyrics3Fields; // raw "IDnnnnnDATA" field bytes, ISO-8859-1

    bool ReturnANSIText = true;
    bool TrimText = true;
    bool TreatUnknownGenresAsOther = false;

private:
    QString DecodeField(const char *data, int size) const;
};
