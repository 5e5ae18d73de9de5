#pragma once
// The FLAC PICTURE structure: a FLAC PICTURE metadata block body, and (base64) the
// METADATA_BLOCK_PICTURE field of Ogg comments.

#include <QByteArray>
#include <QString>
#include <cstdint>

struct TOpusVorbisCoverArtInfo
{
    uint32_t PictureType = 0;
    QString MIMEType;
    QString Description;
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t ColorDepth = 0;
    uint32_t NoOfColors = 0;
    uint32_t SizeOfPictureData = 0;
};

// A FLAC PICTURE structure (big-endian) as carried by METADATA_BLOCK_PICTURE; false when the
// structure does not fit in data (the fields read so far are set).
bool ParseFlacPictureStructure(const QByteArray &data, TOpusVorbisCoverArtInfo &info, QByteArray &picture,
                               bool mimeAsUtf8);
QByteArray BuildFlacPictureStructure(const TOpusVorbisCoverArtInfo &info, const QByteArray &picture);
