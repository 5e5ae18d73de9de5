/*
 * Colour arithmetic on packed FXColor values, plus the colour-set classes. System colours (top bit
 * set) go through ResolveColor before channel arithmetic, and MakeColor clamps every result. The
 * "Sets" classes hold both looks and report setter changes to their owner through NotifyOwner. The
 * single-look "Set" classes are loaded from them by LoadFrom or LoadColors and never notify,
 * because NotifiesOwner keeps its base value there. Assign copies between any two colour objects
 * by matching Qt property names.
 */
#include "VFX.Colors.h"

#include <QColor>
#include <QMetaProperty>

#include <algorithm>

namespace {

// Red is the low byte, green the next, blue bits 16-23; the top byte is not a channel.
int R(FXColor c) { return c & 0xFF; }
int G(FXColor c) { return (c >> 8) & 0xFF; }
int B(FXColor c) { return (c >> 16) & 0xFF; }
int Clamp255(int v) { return std::clamp(v, 0, 255); }

// Default values of the Windows system colours by index (light desktop), enough for the few
// system colours a stored layout may name.
FXColor SystemColorByIndex(int index)
{
    switch (index) {
    case 5: return 0xFFFFFF;   // window
    case 8: return 0x000000;   // window text
    case 15: return 0xF0F0F0;  // button face
    case 18: return 0x000000;  // button text
    case 13: return 0xD77800;  // highlight
    case 14: return 0xFFFFFF;  // highlight text
    case 17: return 0x6D6D6D;  // gray text
    // Indexes not listed resolve to black.
    default: return 0x000000;
    }
}

} // namespace

FXColor MakeColor(int r, int g, int b)
{
    // Each channel is clamped before packing: MakeColor(300, -5, 10) gives 0x0A00FF.
    return FXColor(Clamp255(r)) | (FXColor(Clamp255(g)) << 8) | (FXColor(Clamp255(b)) << 16);
}

FXColor ResolveColor(FXColor C)
{
    // The low byte is the system index, e.g. 0x8000000F resolves to 0xF0F0F0; plain values only
    // lose their top byte.
    if (C & 0x80000000u)
        return SystemColorByIndex(C & 0xFF);
    return C & 0xFFFFFF;
}

FXColor ShiftColorLightness(FXColor C, int d)
{
    const FXColor c = ResolveColor(C);
    // Clamping stops overflow: shifting 0xF0F0F0 by 30 gives 0xFFFFFF.
    return MakeColor(R(c) + d, G(c) + d, B(c) + d);
}

int ColorBrightness(FXColor C)
{
    return (R(C) + G(C) + B(C)) / 3;
}

FXColor GrayscaleColor(FXColor C)
{
    const FXColor c = ResolveColor(C);
    const int m = (R(c) + G(c) + B(c)) / 3;
    // Multiplying by 0x010101 copies m into all three channels: m = 0x80 gives 0x808080.
    return FXColor(m) * 0x010101u;
}

FXColor ContrastBackground(FXColor C)
{
    return ColorBrightness(C) <= 150 ? 0xF3F3F3 : 0x202020;
}

FXColor BlendColors(FXColor A, FXColor Bc, int t)
{
    // Trunc rounds toward zero: A = 0, B = 255, t = 128 gives 128, and A = 255, B = 0, t = 128
    // gives 255 + trunc(-128.0) = 127.
    auto mix = [t](int a, int b) { return Clamp255(a + VFX::Trunc(double(b - a) * t / 255.0)); };
    return MakeColor(mix(R(A), R(Bc)), mix(G(A), G(Bc)), mix(B(A), B(Bc)));
}

QColor ToQColor(FXColor C, int alpha)
{
    const FXColor c = ResolveColor(C);
    return QColor(R(c), G(c), B(c), alpha);
}

FXColor FromQColor(const QColor &c)
{
    return MakeColor(c.red(), c.green(), c.blue());
}

FXTitleBarColors ComputeTitleBarColors(FXColor Bg, FXColor Fg)
{
    // Example: Bg 0xF3F3F3 gives s = -30, and Fg black gives f = 30, h = 15, so hover background
    // clamps to 0xFFFFFF and pressed background is 0xD5D5D5.
    const int s = ColorBrightness(Bg) >= 100 ? -30 : 30;
    const int f = ColorBrightness(Fg) >= 100 ? -30 : 30;
    const int h = f / 2;
    FXTitleBarColors t{};
    t.Background = t.InactiveBackground = t.ButtonBackground = t.ButtonInactiveBackground = Bg;
    t.ButtonHoverBackground = ShiftColorLightness(Bg, h);
    t.ButtonPressedBackground = ShiftColorLightness(Bg, s);
    t.Foreground = t.ButtonForeground = Fg;
    t.ButtonHoverForeground = ShiftColorLightness(Fg, h);
    t.InactiveForeground = t.ButtonInactiveForeground = t.ButtonPressedForeground = ShiftColorLightness(Fg, f);
    return t;
}

// --- FXPersistentColor ----------------------------------------------------------------------

// Owned (freed) by its owner, like every other part of a control.
FXPersistentColor::FXPersistentColor(QObject *AOwner) : QObject(AOwner), FOwner(AOwner) {}

void FXPersistentColor::SetEnabled(bool Value)
{
    // The owner is told only on a real change.
    if (FEnabled == Value)
        return;
    FEnabled = Value;
    NotifyOwner();
}

void FXPersistentColor::NotifyOwner()
{
    // Nothing is sent for non-notifying classes, for owners that are not IFXComponent, or while
    // the owner is being read.
    if (!NotifiesOwner() || !FOwner)
        return;
    if (auto *c = dynamic_cast<IFXComponent *>(FOwner); c && !c->IsReading())
        c->UpdateTheme(true);
}

void FXPersistentColor::Assign(const FXPersistentColor &Source)
{
    const QMetaObject *src = Source.metaObject();
    const QMetaObject *dst = metaObject();
    // Skip QObject's own properties (objectName); everything from FXPersistentColor up counts.
    for (int i = QObject::staticMetaObject.propertyCount(); i < src->propertyCount(); ++i) {
        const QMetaProperty sp = src->property(i);
        const int di = dst->indexOfProperty(sp.name());
        if (di < 0)
            continue;
        // The write goes through the WRITE setter, so a notifying destination notifies once per
        // copied property.
        dst->property(di).write(this, sp.read(&Source));
    }
}

// --- FXColorSets ----------------------------------------------------------------------------

FXColorSets::FXColorSets(QObject *AOwner, bool FocusControl) : FXPersistentColor(AOwner)
{
    // Slot 0 keeps the starting accent; the getters never read it, and SetColor(0) writes FAccent
    // instead.
    FColors[0] = FAccent;
    FColors[1] = FocusControl ? 0xFBFBFB : 0xF3F3F3;
    FColors[2] = 0x1B1B1A;
    FColors[3] = FocusControl ? 0x2B2B2B : 0x202020;
    FColors[4] = 0xFFFFFF;
}

void FXColorSets::SetColor(int Index, FXColor Value)
{
    // Index 0 changes the accent without notifying, like SetAccent.
    if (Index == 0) {
        FAccent = Value;
        return;
    }
    if (Index < 1 || Index > 4)
        return;
    FColors[Index] = Value;
    NotifyOwner();
}

FXCompleteColorSets::FXCompleteColorSets(QObject *AOwner) : FXColorSets(AOwner, false) {}

void FXCompleteColorSets::SetLightBackGroundInterior(FXColor v)
{
    // Notifies on every call, including when the value is unchanged.
    FLightInterior = v;
    NotifyOwner();
}

void FXCompleteColorSets::SetDarkBackGroundInterior(FXColor v)
{
    FDarkInterior = v;
    NotifyOwner();
}

// --- FXColorSet -----------------------------------------------------------------------------

FXColorSet::FXColorSet(QObject *AOwner) : FXPersistentColor(AOwner) {}

FXColorSet::FXColorSet(const FXColorSets &Colors, bool DarkColor, QObject *AOwner)
    : FXPersistentColor(AOwner)
{
    LoadFrom(Colors, DarkColor);
}

void FXColorSet::LoadFrom(const FXColorSets &Colors, bool DarkColor)
{
    // Plain member writes, so loading never notifies an owner.
    FAccent = Colors.Accent();
    FBackGround = DarkColor ? Colors.DarkBackGround() : Colors.LightBackGround();
    FForeGround = DarkColor ? Colors.DarkForeGround() : Colors.LightForeGround();
}

FXCompleteColorSet::FXCompleteColorSet(const FXCompleteColorSets &Colors, bool DarkColor, QObject *AOwner)
    : FXColorSet(AOwner)
{
    LoadFrom(Colors, DarkColor);
}

void FXCompleteColorSet::LoadFrom(const FXCompleteColorSets &Colors, bool DarkColor)
{
    FXColorSet::LoadFrom(Colors, DarkColor);
    // The base part loads first, then the interior of the same look.
    FInterior = DarkColor ? Colors.DarkBackGroundInterior() : Colors.LightBackGroundInterior();
}

// --- state sets -----------------------------------------------------------------------------

namespace {
int StateIndex(FXControlState s)
{
    switch (s) {
    case FXControlState::None: return 0;
    case FXControlState::Hover: return 1;
    case FXControlState::Press: return 2;
    }
    // Any other state value gives -1, which every caller turns into colour 0.
    return -1;
}
} // namespace

FXColorStateSets::FXColorStateSets(QObject *AOwner) : FXPersistentColor(AOwner)
{
    const FXColor defaults[12] = {0x8B8B8B, 0x9F9F9F, 0x757575, 0x1B1B1B, 0x1B1B1B, 0x878787,
                                  0xA29F9D, 0xB7B5B3, 0x8D8987, 0xFFFFFF, 0xFFFFFF, 0xCECECE};
    std::copy(std::begin(defaults), std::end(defaults), FColors);
}

void FXColorStateSets::SetColor(int Index, FXColor Value)
{
    if (Index < 0 || Index >= 12)
        return;
    FColors[Index] = Value;
    NotifyOwner();
}

FXColor FXColorStateSets::GetColor(bool DarkTheme, bool Foreground, FXControlState State) const
{
    const int s = StateIndex(State);
    if (s < 0)
        return 0;
    // For example, dark, foreground, Hover reads index 6 + 3 + 1 = 10.
    return FColors[(DarkTheme ? 6 : 0) + (Foreground ? 3 : 0) + s];
}

FXColorStateSet::FXColorStateSet(const FXColorStateSets &AFrom, bool DarkColor)
{
    LoadFrom(AFrom, DarkColor);
}

void FXColorStateSet::LoadFrom(const FXColorStateSets &AFrom, bool DarkColor)
{
    FAccent = AFrom.Accent();
    // A look's six entries are contiguous: backgrounds first, then foregrounds.
    const int base = DarkColor ? 6 : 0;
    for (int i = 0; i < 6; ++i)
        FColors[i] = AFrom.Color(base + i);
}

FXColor FXColorStateSet::GetColor(bool Foreground, FXControlState State) const
{
    const int s = StateIndex(State);
    return s < 0 ? 0 : FColors[(Foreground ? 3 : 0) + s];
}

FXSingleColorStateSets::FXSingleColorStateSets(QObject *AOwner) : FXPersistentColor(AOwner)
{
    const FXColor defaults[6] = {0x8B8B8B, 0x9F9F9F, 0x757575, 0xA29F9D, 0xB7B5B3, 0x8D8987};
    std::copy(std::begin(defaults), std::end(defaults), FColors);
}

void FXSingleColorStateSets::SetColor(int Index, FXColor Value)
{
    if (Index < 0 || Index >= 6)
        return;
    FColors[Index] = Value;
    NotifyOwner();
}

void FXSingleColorStateSets::SetLightColor(FXColor ANone, FXColor AHover, FXColor APress)
{
    FColors[0] = ANone;
    FColors[1] = AHover;
    FColors[2] = APress;
    // All three are written before the owner is told once.
    NotifyOwner();
}

void FXSingleColorStateSets::SetDarkColor(FXColor ANone, FXColor AHover, FXColor APress)
{
    FColors[3] = ANone;
    FColors[4] = AHover;
    FColors[5] = APress;
    NotifyOwner();
}

FXColor FXSingleColorStateSets::GetColor(bool DarkTheme, FXControlState State) const
{
    const int s = StateIndex(State);
    // For example, dark Press reads index 3 + 2 = 5.
    return s < 0 ? 0 : FColors[(DarkTheme ? 3 : 0) + s];
}

FXSingleColorStateSet::FXSingleColorStateSet(FXColor ANone, FXColor AHover, FXColor APress)
{
    // This overload leaves the accent at its default.
    LoadColors(ANone, AHover, APress);
}

FXSingleColorStateSet::FXSingleColorStateSet(const FXSingleColorStateSets &Colors, bool DarkTheme)
{
    LoadColors(Colors, DarkTheme);
}

void FXSingleColorStateSet::LoadColors(FXColor ANone, FXColor AHover, FXColor APress)
{
    FNone = ANone;
    FHover = AHover;
    FPress = APress;
}

void FXSingleColorStateSet::LoadColors(const FXSingleColorStateSets &Colors, bool DarkTheme)
{
    // The accent is copied too, then the three colours of the chosen look.
    FAccent = Colors.Accent();
    LoadColors(Colors.GetColor(DarkTheme, FXControlState::None),
               Colors.GetColor(DarkTheme, FXControlState::Hover),
               Colors.GetColor(DarkTheme, FXControlState::Press));
}

FXColor FXSingleColorStateSet::GetColor(FXControlState AState) const
{
    switch (AState) {
    case FXControlState::None: return FNone;
    case FXControlState::Hover: return FHover;
    case FXControlState::Press: return FPress;
    }
    return 0;
}

void FXSingleColorStateSet::CopyFrom(const FXSingleColorStateSet &FromSet)
{
    // Direct copy of the accent and the three colours; no owner is notified.
    FAccent = FromSet.FAccent;
    LoadColors(FromSet.FNone, FromSet.FHover, FromSet.FPress);
}
