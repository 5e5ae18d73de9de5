#pragma once
// The one theme manager of the process: which look (light/dark) is in force, the accent colour,
// the fonts, the system colour sets, change detection while running and the push of a change
// through every window (IFXComponent::UpdateTheme).
//
// Access it through the global `ThemeManager` (ThemeManager->DarkTheme()); it is created on first
// use, which must happen on the UI thread after the QApplication exists, and freed with the
// application object.
//
// Look and accent come from the desktop (freedesktop settings portal); the environment variables
// VTR_DARK_MODE (dark/light, 1/0) and VTR_ACCENT_COLOR (#RRGGBB) override them, see docs/platform.md.

#include "VFX.Colors.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <exception>

class QTimer;

// Colour kind for GetThemeColor: 0 accent, 1 foreground, 2 background, 3 background interior.
enum class FXColorKind { Accent = 0, Foreground = 1, Background = 2, BackgroundInterior = 3 };

class FXThemeManager : public QObject
{
    Q_OBJECT
public:
    FXThemeManager();
    ~FXThemeManager() override;

    bool DarkTheme() const { return FDarkTheme; }
    // A different value is stored and UpdateSettings runs.
    void SetDarkTheme(bool Value);
    FXDarkSetting DarkThemeMode() const { return FDarkThemeMode; }
    void SetDarkThemeMode(FXDarkSetting Value);
    FXColor AccentColor() const { return FAccentColor; }
    // Switches AutoAccentColor off, stores the value and runs UpdateSettings.
    void SetAccentColor(FXColor Value);
    bool AutoAccentColor() const { return FAutoAccentColor; }
    void SetAutoAccentColor(bool Value);

    bool HandleApplicationExceptions = true;
    bool ExceptionDisplayHalt = true;
    QString FormFont;
    QString IconFont;
    int FormFontHeight = 22;   // Windows font-height convention: > 0 cell height, < 0 em height
    int LargeFontHeight = -20;
    bool Designing() const { return FDesigning; }

    FXCompleteColorSets *SystemColorSet() const { return FSystemColorSet; }
    FXCompleteColorSet *SystemColor() const { return FSystemColor; }
    FXSingleColorStateSets *SystemGrayControl() const { return FSystemGrayControl; }
    FXSingleColorStateSet *SystemAccentInteractStates() const { return FSystemAccentInteractStates; }
    // Tooltip palette: back and border colours per look (ground and interior).
    FXCompleteColorSets *TooltipColors() const { return FTooltipColors; }

    void LoadColorSet(FXColorSet &ColorSet) const;
    void LoadColorSet(FXCompleteColorSet &ColorSet) const;
    void LoadColorSet(FXColorSets &ColorSet) const;
    void LoadColorSet(FXCompleteColorSets &ColorSet) const;
    // White in the light look, black in the dark one.
    FXColor GetThemePrimaryColor() const;

    void LoadFontSettings();
    // Follows the desktop's look when it changed (run by the 100 ms monitor in Auto mode).
    void UpdateThemeInformation();
    void UpdateColors();
    void UpdateSettings();
    // UpdateTheme(true) on every open window (descending into plain windows to their toolkit
    // controls).
    void NotifyUpdate();
    // UpdateSettings at most once per second (coalesces desktop colour notifications).
    void MeasuredUpdateSettings();
    // The application error report for an exception that escaped an event handler.
    void ShowException(const std::exception &E);
    void ShowException(const QString &Message);

    // The desktop's colours changed (the Windows colourisation notification): a coalesced
    // UpdateSettings, then ColorizationChanged so every window refreshes itself.
    void NotifyColorizationChanged();

    // Kept for stored layouts; has no effect.
    bool LegacyFontColor = false;

    // Counts UpdateSettings runs; lets tests observe coalescing.
    int UpdateCount() const { return FUpdateCount; }

signals:
    // Raised after every theme push (after NotifyUpdate).
    void ThemeUpdated();
    // After NotifyColorizationChanged; windows connect it to their own UpdateTheme(true).
    void ColorizationChanged();

private:
    bool FDesigning = false;
    bool FDarkTheme = false;
    FXDarkSetting FDarkThemeMode = FXDarkSetting::Auto;
    FXColor FAccentColor = 0;
    bool FAutoAccentColor = true;
    QDateTime FLastUpdate;
    QTimer *FMonitor = nullptr;
    FXCompleteColorSets *FSystemColorSet = nullptr;
    FXCompleteColorSet *FSystemColor = nullptr;
    FXSingleColorStateSets *FSystemGrayControl = nullptr;
    FXSingleColorStateSet *FSystemAccentInteractStates = nullptr;
    FXCompleteColorSets *FTooltipColors = nullptr;
    int FUpdateCount = 0;
};

// Lazily creating handle to the one manager: ThemeManager->DarkTheme().
class FXThemeManagerHandle
{
public:
    FXThemeManager *operator->() const { return Get(); }
    FXThemeManager &operator*() const { return *Get(); }
    static FXThemeManager *Get();
};
extern FXThemeManagerHandle ThemeManager;

// The desktop's look: VTR_DARK_MODE when set, else the settings portal's colour scheme, else light.
bool ReadSystemDarkMode();
// The desktop's accent (VTR_ACCENT_COLOR, else the portal's accent, else RGB 0,120,215),
// shifted by +50 when Lighten.
FXColor ReadSystemAccentColor(bool Lighten);
// No form designer runs on this platform.
bool IsDesignTime();
// Accent / foreground / background / interior of the look in force (sets), or stored (set).
FXColor GetThemeColor(const FXColorSets &Set, FXColorKind Kind);
FXColor GetThemeColor(const FXColorSet &Set, FXColorKind Kind);
