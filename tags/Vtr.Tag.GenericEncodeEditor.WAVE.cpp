/*
 * WAVE editor over the RIFF INFO reader. Named fields are text frames keyed by four-letter INFO
 * chunk IDs through the TTextFrameEditor template. Bit rate and play time are plain reader fields,
 * and both load and save use the ID3/WAVE status codes.
 */
#include "Vtr.Tag.GenericEncodeEditor.WAVE.h"

// AlbumArtist, Composer and Lyrics have no key, so their getters and setters throw EAbstractError
// through the base.
const char *TWAVEEditor::FieldKey(TEncoderProp prop)
{
    switch (prop) {
    case TEncoderProp::Title: return "INAM";
    case TEncoderProp::Artist: return "IART";
    case TEncoderProp::Album: return "IPRD";
    case TEncoderProp::Comment: return "ICMT";
    case TEncoderProp::Genre: return "IGNR";
    case TEncoderProp::Year: return "ICRD";
    case TEncoderProp::TrackNo: return "ITRK";
    default: return nullptr;
    }
}

int32_t TWAVEEditor::GetBitRate() { return Tagger->BitRate; }
uint32_t TWAVEEditor::GetPlayTime() { return Milliseconds(Tagger->PlayTime); }

// 0x5757 sets bits 0, 1, 2, 4, 6, 8, 9, 10, 12 and 14: Title, Album, Artist, Comment, Genre,
// TrackNo, TrackCount, Year, Bitrate and PlayTime.
TEncoderProperties TWAVEEditor::SupportedProperties() { return 0x5757; }
TEncoderFeatures TWAVEEditor::SupportedFeatures()
{
    return FeatureBit(TEncoderFeature::Reading) | FeatureBit(TEncoderFeature::Writing);
}

TEncodingProcessStatus TWAVEEditor::LoadFromFile(const QString &filePath)
{
    return ID3AndWaveStatus(Tagger->LoadFromFile(filePath));
}

TEncodingProcessStatus TWAVEEditor::SaveToFile(const QString &filePath)
{
    return ID3AndWaveStatus(Tagger->SaveToFile(filePath));
}
