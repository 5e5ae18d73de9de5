#pragma once
// Colour arithmetic and the colour-set classes through which a control states its own colours or
// takes the system's. Colour values are FXColor (see VFX.Types.h).
//
// The set classes are QObjects whose colours are Qt properties, so Assign can copy "every
// published property the destination also has" by name, as the toolkit expects.

#include "VFX.Types.h"

#include <QObject>

class QColor;

// --- colour helpers -------------------------------------------------------------------------
// Resolves a system colour (top bit set) to a plain colour; plain colours pass unchanged.
FXColor ResolveColor(FXColor C);
// C resolved, d added to each channel, clamped to 0..255.
FXColor ShiftColorLightness(FXColor C, int d);
// Truncated mean of the three channels of the stored value.
int ColorBrightness(FXColor C);
// C resolved, turned into the grey of its channel mean.
FXColor GrayscaleColor(FXColor C);
// 0xF3F3F3 on dark colours (brightness <= 150), else 0x202020.
FXColor ContrastBackground(FXColor C);
// Per channel A + trunc((B - A) * t / 255); t = 0 gives A, 255 gives B.
FXColor BlendColors(FXColor A, FXColor B, int t);
FXColor MakeColor(int R, int G, int B);
QColor ToQColor(FXColor C, int alpha = 255);
FXColor FromQColor(const QColor &c);

// Caption-bar colours derived from a window's background and foreground.
struct FXTitleBarColors
{
    FXColor Background, InactiveBackground, ButtonBackground, ButtonInactiveBackground;
    FXColor ButtonHoverBackground, ButtonPressedBackground;
    FXColor Foreground, ButtonForeground, ButtonHoverForeground;
    FXColor InactiveForeground, ButtonInactiveForeground, ButtonPressedForeground;
};
// The colour rule of ApplyTitleBarColors; the window code applies the result to its caption bar.
FXTitleBarColors ComputeTitleBarColors(FXColor Bg, FXColor Fg);

// --- colour sets ----------------------------------------------------------------------------
// Base of every colour object. Owner (may be null) is told through IFXComponent::UpdateTheme when
// a colour of a "...Sets" class or its Enabled flag changes through a setter.
class FXPersistentColor : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
public:
    explicit FXPersistentColor(QObject *AOwner = nullptr);
    QObject *Owner() const { return FOwner; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    // Copies every property of Source whose name this object also has, through the setters.
    void Assign(const FXPersistentColor &Source);

protected:
    // Tells the owner, unless this class does not notify or the owner is being read.
    void NotifyOwner();
    virtual bool NotifiesOwner() const { return false; }

private:
    QObject *FOwner;
    bool FEnabled = false;
};

// Light and dark foreground/background plus accent.
class FXColorSets : public FXPersistentColor
{
    Q_OBJECT
    Q_PROPERTY(quint32 Accent READ Accent WRITE SetAccent)
    Q_PROPERTY(quint32 LightBackGround READ LightBackGround WRITE SetLightBackGround)
    Q_PROPERTY(quint32 LightForeGround READ LightForeGround WRITE SetLightForeGround)
    Q_PROPERTY(quint32 DarkBackGround READ DarkBackGround WRITE SetDarkBackGround)
    Q_PROPERTY(quint32 DarkForeGround READ DarkForeGround WRITE SetDarkForeGround)
public:
    explicit FXColorSets(bool FocusControl = false) : FXColorSets(nullptr, FocusControl) {}
    FXColorSets(QObject *AOwner, bool FocusControl);
    FXColor Accent() const { return FAccent; }
    FXColor LightBackGround() const { return FColors[1]; }
    FXColor LightForeGround() const { return FColors[2]; }
    FXColor DarkBackGround() const { return FColors[3]; }
    FXColor DarkForeGround() const { return FColors[4]; }
    // Never notifies the owner.
    void SetAccent(FXColor v) { FAccent = v; }
    void SetLightBackGround(FXColor v) { SetColor(1, v); }
    void SetLightForeGround(FXColor v) { SetColor(2, v); }
    void SetDarkBackGround(FXColor v) { SetColor(3, v); }
    void SetDarkForeGround(FXColor v) { SetColor(4, v); }
    // Indexed setter: 0 Accent, 1 LightBackGround, 2 LightForeGround, 3 DarkBackGround, 4 DarkForeGround.
    void SetColor(int Index, FXColor Value);

protected:
    bool NotifiesOwner() const override { return true; }

private:
    FXColor FAccent = 0xD47800;
    FXColor FColors[5] = {};
};

class FXCompleteColorSets : public FXColorSets
{
    Q_OBJECT
    Q_PROPERTY(quint32 LightBackGroundInterior READ LightBackGroundInterior WRITE SetLightBackGroundInterior)
    Q_PROPERTY(quint32 DarkBackGroundInterior READ DarkBackGroundInterior WRITE SetDarkBackGroundInterior)
public:
    explicit FXCompleteColorSets(QObject *AOwner = nullptr);
    FXColor LightBackGroundInterior() const { return FLightInterior; }
    FXColor DarkBackGroundInterior() const { return FDarkInterior; }
    void SetLightBackGroundInterior(FXColor v);
    void SetDarkBackGroundInterior(FXColor v);

private:
    FXColor FLightInterior = 0xFBFBFB;
    FXColor FDarkInterior = 0x2B2B2B;
};

// One look's colours (the draw colours of a control).
class FXColorSet : public FXPersistentColor
{
    Q_OBJECT
    Q_PROPERTY(quint32 Accent READ Accent WRITE SetAccent)
    Q_PROPERTY(quint32 BackGround READ BackGround WRITE SetBackGround)
    Q_PROPERTY(quint32 ForeGround READ ForeGround WRITE SetForeGround)
public:
    explicit FXColorSet(QObject *AOwner = nullptr);
    FXColorSet(const FXColorSets &Colors, bool DarkColor, QObject *AOwner = nullptr);
    FXColor Accent() const { return FAccent; }
    FXColor BackGround() const { return FBackGround; }
    FXColor ForeGround() const { return FForeGround; }
    void SetAccent(FXColor v) { FAccent = v; }
    void SetBackGround(FXColor v) { FBackGround = v; }
    void SetForeGround(FXColor v) { FForeGround = v; }
    // Accent from the source; ground colours from its dark or light pair.
    void LoadFrom(const FXColorSets &Colors, bool DarkColor);
    void UpdateSource() {}

private:
    FXColor FAccent = 0xD47800;
    FXColor FBackGround = 0;
    FXColor FForeGround = 0;
};

class FXCompleteColorSet : public FXColorSet
{
    Q_OBJECT
    Q_PROPERTY(quint32 BackGroundInterior READ BackGroundInterior WRITE SetBackGroundInterior)
public:
    explicit FXCompleteColorSet(QObject *AOwner = nullptr) : FXColorSet(AOwner) {}
    FXCompleteColorSet(const FXCompleteColorSets &Colors, bool DarkColor, QObject *AOwner = nullptr);
    FXColor BackGroundInterior() const { return FInterior; }
    void SetBackGroundInterior(FXColor v) { FInterior = v; }
    // The ground a control's BackgroundColor picks: BackGround or BackGroundInterior.
    FXColor BackGroundFor(FXBackgroundColor Which) const
    {
        return Which == FXBackgroundColor::Background ? BackGround() : FInterior;
    }
    void LoadFrom(const FXCompleteColorSets &Colors, bool DarkColor);
    using FXColorSet::LoadFrom;

private:
    FXColor FInterior = 0;
};

// Background/foreground per look and interaction state.
class FXColorStateSets : public FXPersistentColor
{
    Q_OBJECT
    Q_PROPERTY(quint32 Accent READ Accent WRITE SetAccent)
public:
    explicit FXColorStateSets(QObject *AOwner = nullptr);
    FXColor Accent() const { return FAccent; }
    void SetAccent(FXColor v) { FAccent = v; }
    // 0-2 light background None/Hover/Press, 3-5 light foreground, 6-8 dark background,
    // 9-11 dark foreground.
    FXColor Color(int Index) const { return Index >= 0 && Index < 12 ? FColors[Index] : 0; }
    void SetColor(int Index, FXColor Value);
    FXColor GetColor(bool DarkTheme, bool Foreground, FXControlState State) const;

protected:
    bool NotifiesOwner() const override { return true; }

private:
    FXColor FAccent = 0xD47800;
    FXColor FColors[12] = {};
};

class FXColorStateSet : public FXPersistentColor
{
    Q_OBJECT
    Q_PROPERTY(quint32 Accent READ Accent WRITE SetAccent)
public:
    explicit FXColorStateSet(QObject *AOwner = nullptr) : FXPersistentColor(AOwner) {}
    FXColorStateSet(const FXColorStateSets &AFrom, bool DarkColor);
    FXColor Accent() const { return FAccent; }
    void SetAccent(FXColor v) { FAccent = v; }
    // Index 0-2 background None/Hover/Press, 3-5 foreground.
    FXColor Color(int Index) const { return Index >= 0 && Index < 6 ? FColors[Index] : 0; }
    void SetColor(int Index, FXColor Value) { if (Index >= 0 && Index < 6) FColors[Index] = Value; }
    // Copies accent and both grounds of the chosen look (foregrounds too, so a loaded set is usable).
    void LoadFrom(const FXColorStateSets &AFrom, bool DarkColor);
    FXColor GetColor(bool Foreground, FXControlState State) const;

private:
    FXColor FAccent = 0xD47800;
    FXColor FColors[6] = {};
};

// One colour per look and interaction state.
class FXSingleColorStateSets : public FXPersistentColor
{
    Q_OBJECT
    Q_PROPERTY(quint32 Accent READ Accent WRITE SetAccent)
    Q_PROPERTY(quint32 LightNone READ LightNone WRITE SetLightNone)
    Q_PROPERTY(quint32 LightHover READ LightHover WRITE SetLightHover)
    Q_PROPERTY(quint32 LightPress READ LightPress WRITE SetLightPress)
    Q_PROPERTY(quint32 DarkNone READ DarkNone WRITE SetDarkNone)
    Q_PROPERTY(quint32 DarkHover READ DarkHover WRITE SetDarkHover)
    Q_PROPERTY(quint32 DarkPress READ DarkPress WRITE SetDarkPress)
public:
    explicit FXSingleColorStateSets(QObject *AOwner = nullptr);
    FXColor Accent() const { return FAccent; }
    void SetAccent(FXColor v) { FAccent = v; }
    FXColor LightNone() const { return FColors[0]; }
    FXColor LightHover() const { return FColors[1]; }
    FXColor LightPress() const { return FColors[2]; }
    FXColor DarkNone() const { return FColors[3]; }
    FXColor DarkHover() const { return FColors[4]; }
    FXColor DarkPress() const { return FColors[5]; }
    void SetLightNone(FXColor v) { SetColor(0, v); }
    void SetLightHover(FXColor v) { SetColor(1, v); }
    void SetLightPress(FXColor v) { SetColor(2, v); }
    void SetDarkNone(FXColor v) { SetColor(3, v); }
    void SetDarkHover(FXColor v) { SetColor(4, v); }
    void SetDarkPress(FXColor v) { SetColor(5, v); }
    // 0-2 light None/Hover/Press, 3-5 dark.
    void SetColor(int Index, FXColor Value);
    // Store the three colours of one look and notify once.
    void SetLightColor(FXColor ANone, FXColor AHover, FXColor APress);
    void SetDarkColor(FXColor ANone, FXColor AHover, FXColor APress);
    FXColor GetColor(bool DarkTheme, FXControlState State) const;

protected:
    bool NotifiesOwner() const override { return true; }

private:
    FXColor FAccent = 0xD47800;
    FXColor FColors[6] = {};
};

class FXSingleColorStateSet : public FXPersistentColor
{
    Q_OBJECT
    Q_PROPERTY(quint32 Accent READ Accent WRITE SetAccent)
    Q_PROPERTY(quint32 None READ None WRITE SetNone)
    Q_PROPERTY(quint32 Hover READ Hover WRITE SetHover)
    Q_PROPERTY(quint32 Press READ Press WRITE SetPress)
public:
    explicit FXSingleColorStateSet(QObject *AOwner = nullptr) : FXPersistentColor(AOwner) {}
    FXSingleColorStateSet(FXColor ANone, FXColor AHover, FXColor APress);
    FXSingleColorStateSet(const FXSingleColorStateSets &Colors, bool DarkTheme);
    FXColor Accent() const { return FAccent; }
    void SetAccent(FXColor v) { FAccent = v; }
    FXColor None() const { return FNone; }
    FXColor Hover() const { return FHover; }
    FXColor Press() const { return FPress; }
    void SetNone(FXColor v) { FNone = v; }
    void SetHover(FXColor v) { FHover = v; }
    void SetPress(FXColor v) { FPress = v; }
    void LoadColors(FXColor ANone, FXColor AHover, FXColor APress);
    void LoadColors(const FXSingleColorStateSets &Colors, bool DarkTheme);
    FXColor GetColor(FXControlState AState) const;
    void CopyFrom(const FXSingleColorStateSet &FromSet);

private:
    FXColor FAccent = 0xD47800;
    FXColor FNone = 0, FHover = 0, FPress = 0;
};

