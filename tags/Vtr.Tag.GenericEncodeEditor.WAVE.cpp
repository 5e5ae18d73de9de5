#include "Vtr.Tag.GenericEncodeEditor.WAVE.h"

namespace {
TEncodingProcessStatus StatusOf(int code)
{
    using S = TEncodingProcessStatus;
    switch (code) {
    case 0: return S::Success;
    case 1: return S::TagNotFound;
    case 2: return S::TagEmpty;
    case 4: return S::ErrorOpen;
    case 5: return S::ErrorRead;
    case 6: return S::ErrorWrite;
    case 7: return S::ErrorCorrupt;
    case 11: return S::NeedExclusiveAccess;
    case 65535: return S::Error;
    default: return S::Unknown;
    }
}
} // namespace

TWAVEEditor::TWAVEEditor() : Tagger(std::make_unique<TWAVTag>()) {}
TWAVEEditor::~TWAVEEditor() = default;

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

QString TWAVEEditor::ReadField(const char *key) { return Tagger->ReadFrameByNameAsText(QLatin1String(key)); }
void TWAVEEditor::WriteField(const char *key, const QString &value)
{
    Tagger->SetTextFrameText(QLatin1String(key), value);
}

int32_t TWAVEEditor::GetBitRate() { return Tagger->BitRate; }
uint32_t TWAVEEditor::GetPlayTime() { return Milliseconds(Tagger->PlayTime); }

TEncoderProperties TWAVEEditor::SupportedProperties() { return 0x5757; }
TEncoderFeatures TWAVEEditor::SupportedFeatures()
{
    return FeatureBit(TEncoderFeature::Reading) | FeatureBit(TEncoderFeature::Writing);
}

void TWAVEEditor::DeleteAllData() { Tagger->DeleteAllFrames(); }

TEncodingProcessStatus TWAVEEditor::LoadFromFile(const QString &filePath)
{
    return StatusOf(Tagger->LoadFromFile(filePath));
}

TEncodingProcessStatus TWAVEEditor::SaveToFile(const QString &filePath)
{
    return StatusOf(Tagger->SaveToFile(filePath));
}
