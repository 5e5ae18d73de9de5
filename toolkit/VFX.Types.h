#pragma once
// Small value types shared by every toolkit unit: colours, interaction state, layouts, rounding.

#include <cmath>
#include <cstdint>

// A colour in the Windows convention: red in bits 0-7, green 8-15, blue 16-23. A value with the
// top bit set names a system colour (index in the low byte) and is resolved where needed.
using FXColor = std::uint32_t;

enum class FXControlState { None = 0, Hover = 1, Press = 2 };
enum class FXDarkSetting { Auto = 0, ForceDark = 1, ForceLight = 2 };
enum class FXThemeType { Redraw = 0, Colorization = 1, AppTheme = 2 };
enum class FXLayout { Beginning, Center, Ending };
enum class FXDrawLayout { Left, Top, Right, Bottom };
enum class FXDetailType { None, Underline, Outline };
enum class FXOrientation { Horizontal, Vertical };
// VCL-style docking of a control inside its parent (see AlignControls in VFX.Controls).
enum class FXAlign { None, Top, Bottom, Left, Right, Client };
// Which background colour a window or list draws: the plain background or the interior (content).
enum class FXBackgroundColor { Background = 0, Content = 1 };

namespace VFX {
// Round to nearest with halves to the even neighbour; trunc toward zero. Used everywhere the
// toolkit says "round" or "trunc".
inline int Round(double v) { return static_cast<int>(std::nearbyint(v)); }
inline int Trunc(double v) { return static_cast<int>(std::trunc(v)); }
} // namespace VFX

// Every toolkit control and window: a theme change walks the window tree through UpdateTheme.
class IFXComponent
{
public:
    virtual ~IFXComponent() = default;
    // Re-resolve colours and rectangles and repaint; with UpdateChildren, pass it on down.
    virtual void UpdateTheme(bool UpdateChildren) = 0;
    // True while the owner is being built from a stored layout (colour sets then stay quiet).
    virtual bool IsReading() const { return false; }
};

// Visual controls and windows.
class IFXControl
{
public:
    virtual ~IFXControl() = default;
    virtual bool IsContainer() const = 0;
    virtual FXColor Background() const = 0;
    virtual void Redraw(bool RedrawAbove) = 0;
};
