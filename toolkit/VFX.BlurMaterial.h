#pragma once
// FXBlurMaterial: a frosted-glass backdrop. It shows the part of a blurred picture of the screen
// (or of the wallpaper) that lies under its own screen position, tinted towards the look's
// background. The pictures are made once per process and shared by every material; the blur
// routines (GaussianBlur, BlurBitmap) are here too.
//
// Capture: on X11 straight from the root window (only the pixels the blur's reduced copy keeps,
// for the screenshot), elsewhere QScreen::grabWindow(0) over every screen of the desktop. Where
// the platform refuses captures (Wayland, the offscreen and minimal platforms) no picture is made
// and the material shows a plain picture in the look's interior background instead (see
// docs/platform.md).

#include "VFX.Controls.h"

#include <QImage>

#include <array>
#include <functional>

class FXColorSet;
class FXColorSets;
class QTimer;

enum class FXGlassRefreshMode { Automatic, Manual, Timer };
enum class FXBlurVersion { WallpaperBlurred, Wallpaper, Screenshot, None };

// Weights for offsets -50..+50 (Weights[j + 50]); only -Size..+Size are used.
struct FXBlurKernel
{
    std::array<float, 101> Weights{};
    int Size = 1;
    float W(int j) const { return Weights[j + 50]; }
};
FXBlurKernel BuildBlurKernel(double Radius, int MaxData = 255, int Granularity = 1);

// Blurs a 24-bit picture (QImage::Format_RGB888) in place; any other format throws Exception
// "GaussianBlur only works for 24-bit bitmaps" and leaves the picture unchanged.
void GaussianBlur(QImage &Bitmap, double Radius);
// Blurs any picture in place through a copy reduced by Scale (at least 4 x 4), enlarged again
// with bilinear interpolation.
void BlurBitmap(QImage &Bitmap, double Radius, int Scale, bool HighQualityReduce);
// Size of the reduced copy BlurBitmap works on.
QSize BlurWorkSize(const QSize &Size, int Scale);

// The shared pictures of the process.
namespace FXBlurPictures {
// Desktop rectangle (all screens) in screen coordinates; the pictures start at its top-left.
QRect DesktopRect();
// False where the platform refuses screen captures.
bool CaptureAllowed();
// The picture of a version (null while none was made, always for None). It is drawn stretched
// over its PictureArea: the screenshot is kept as blurred, reduced (BlurWorkSize of its area with
// scale 8), and enlarged with bilinear interpolation when painted, only where a material shows it.
const QImage &Picture(FXBlurVersion Version);
// The desktop rectangle a picture shows (the whole desktop, or the part of it captured for the
// screenshot); empty without a picture.
QRect PictureArea(FXBlurVersion Version);
// Room captured around a needed area, so the blur at its edges sees the same pixels as a capture
// of the whole desktop would (the blur reaches about 3 x radius x scale = 72 pixels).
constexpr int ScreenshotMargin = 80;
bool Building();
// Rebuilds at once: the two wallpaper pictures, or the screenshot.
void Rebuild(FXBlurVersion Version);
// Rebuilds when due: wallpaper when its signature changed, screenshot when none exists, the
// last one is older than a second or (with Needed, desktop coordinates) it does not cover
// Needed. With Needed only that area and a margin are captured, which costs a fraction of the
// whole desktop.
void Synchronise(FXBlurVersion Version, const QRect &Needed = QRect());
// The change signal for the wallpaper pictures (-1: no wallpaper file known).
qint64 WallpaperSignature();
} // namespace FXBlurPictures

class FXBlurMaterial : public FXWindowsControl
{
    Q_OBJECT
public:
    explicit FXBlurMaterial(QWidget *Parent = nullptr);
    ~FXBlurMaterial() override;

    FXGlassRefreshMode RefreshMode() const { return FRefreshMode; }
    void SetRefreshMode(FXGlassRefreshMode Value);
    FXBlurVersion Version() const { return FVersion; }
    void SetVersion(FXBlurVersion Value);
    int DarkTintOpacity() const { return FDarkTintOpacity; }
    void SetDarkTintOpacity(int Value);
    int WhiteTintOpacity() const { return FWhiteTintOpacity; }
    void SetWhiteTintOpacity(int Value);
    bool EnableTinting() const { return FEnableTinting; }
    void SetEnableTinting(bool Value);
    // Custom light/dark backgrounds (not enabled at creation); changing it re-themes.
    FXColorSets *CustomColors() const { return FCustomColors; }
    const FXColorSet *DrawColors() const { return FDrawColors; }

    void SyncroniseImage();
    void RebuildImage();
    FXColor Background() const override;

    // Runs after the material has painted (the popup menu draws its rows here).
    std::function<void(FXBlurMaterial *Sender, QPainter &Canvas)> OnPaintBuffer;

protected:
    void UpdateColors() override;
    void PaintBuffer(QPainter &Canvas) override;
    bool event(QEvent *e) override;

private:
    FXGlassRefreshMode FRefreshMode = FXGlassRefreshMode::Automatic;
    QTimer *FTimer;
    FXBlurVersion FVersion = FXBlurVersion::WallpaperBlurred;
    int FDarkTintOpacity = 75;
    int FWhiteTintOpacity = 200;
    FXColorSets *FCustomColors;
    FXColorSet *FDrawColors;
    bool FEnableTinting = true;
};
