#include "VFX.BlurMaterial.h"

#include "VFX.FormClasses.h"

#include "VFX.Colors.h"
#include "VFX.ThemeManager.h"

#include "Platform.Exceptions.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <vector>

// --- blur routines ------------------------------------------------------------------------------

FXBlurKernel BuildBlurKernel(double Radius, int MaxData, int Granularity)
{
    FXBlurKernel k;
    double w[101];
    double sum = 0;
    for (int j = -50; j <= 50; ++j) {
        const double x = j / Radius;
        w[j + 50] = std::exp(-x * x / 2);
        sum += w[j + 50];
    }
    for (double &v : w)
        v /= sum;
    // Drop the tails whose weight together cannot change a channel value.
    int size = 50;
    double tail = 0;
    const double limit = double(Granularity) / (2.0 * MaxData);
    while (tail < limit && size > 1) {
        tail += 2 * w[size + 50];
        --size;
    }
    sum = 0;
    for (int j = -size; j <= size; ++j)
        sum += w[j + 50];
    for (int j = -50; j <= 50; ++j)
        k.Weights[j + 50] = float(std::abs(j) <= size ? w[j + 50] / sum : 0.0);
    // Lifts uniform full-intensity areas above 255 so they stay 255 after truncation.
    k.Weights[50] += 0.000001f;
    k.Size = size;
    return k;
}

namespace {

// One line of n pixels with a stride of Step bytes between pixels; Line is the unblurred copy.
void BlurLine(const FXBlurKernel &K, const std::uint8_t *Line, std::uint8_t *Out, int n, int Step)
{
    const int k = K.Size;
    for (int i = 0; i < n; ++i) {
        float s0 = 0, s1 = 0, s2 = 0;
        for (int j = -k; j <= k; ++j) {
            const int p = std::clamp(i - j, 0, n - 1) * 3;
            const float w = K.W(j);
            s0 += w * Line[p];
            s1 += w * Line[p + 1];
            s2 += w * Line[p + 2];
        }
        // A sum of exactly 255 is full intensity too (not black).
        auto store = [](float s) -> std::uint8_t {
            if (s >= 0 && s < 255)
                return std::uint8_t(s);
            return s >= 255 ? 255 : 0;
        };
        std::uint8_t *o = Out + std::ptrdiff_t(i) * Step;
        o[0] = store(s0);
        o[1] = store(s1);
        o[2] = store(s2);
    }
}

} // namespace

void GaussianBlur(QImage &Bitmap, double Radius)
{
    if (Bitmap.format() != QImage::Format_RGB888)
        throw Exception(QStringLiteral("GaussianBlur only works for 24-bit bitmaps"));
    if (Bitmap.isNull() || Radius <= 0)
        return;
    const FXBlurKernel K = BuildBlurKernel(Radius);
    const int w = Bitmap.width(), h = Bitmap.height();
    std::vector<std::uint8_t> line(std::size_t(std::max(w, h)) * 3);
    for (int y = 0; y < h; ++y) {
        std::uint8_t *row = Bitmap.scanLine(y);
        std::copy(row, row + w * 3, line.begin());
        BlurLine(K, line.data(), row, w, 3);
    }
    const qsizetype stride = Bitmap.bytesPerLine();
    std::uint8_t *bits = Bitmap.bits();
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            const std::uint8_t *p = bits + y * stride + x * 3;
            line[y * 3] = p[0];
            line[y * 3 + 1] = p[1];
            line[y * 3 + 2] = p[2];
        }
        BlurLine(K, line.data(), bits + x * 3, h, int(stride));
    }
}

QSize BlurWorkSize(const QSize &Size, int Scale)
{
    Scale = std::max(Scale, 1);
    return QSize(std::max(Size.width() / Scale, 4), std::max(Size.height() / Scale, 4));
}

void BlurBitmap(QImage &Bitmap, double Radius, int Scale, bool HighQualityReduce)
{
    if (Bitmap.isNull())
        return;
    const QSize ws = BlurWorkSize(Bitmap.size(), Scale);
    QImage work = Bitmap.scaled(ws, Qt::IgnoreAspectRatio,
                                HighQualityReduce ? Qt::SmoothTransformation : Qt::FastTransformation)
                      .convertToFormat(QImage::Format_RGB888);
    GaussianBlur(work, Radius);
    // Enlarging with bilinear interpolation widens the blur further.
    if (Bitmap.format() == QImage::Format_Indexed8 || Bitmap.format() == QImage::Format_Mono ||
        Bitmap.format() == QImage::Format_MonoLSB)
        Bitmap = Bitmap.convertToFormat(QImage::Format_RGB32);
    QPainter p(&Bitmap);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // Enlarged from a 32-bit copy: Qt's bilinear scaling reads 32-bit pixels ten times faster
    // than 24-bit ones (a 1920 x 1080 enlargement takes 3 ms instead of 35).
    p.drawImage(QRect(QPoint(0, 0), Bitmap.size()), work.convertToFormat(QImage::Format_RGB32));
}

// --- shared pictures ----------------------------------------------------------------------------

namespace {

struct SharedPictures
{
    QImage WallpaperBlurred, Wallpaper, Screenshot;
    QRect ScreenshotArea; // desktop coordinates the screenshot covers
    bool Building = false;
    qint64 Signature = 0;
    QDateTime LastBuild;
};

SharedPictures &Shared()
{
    static SharedPictures s;
    return s;
}

// A part of the desktop (desktop coordinates; empty: all of it) as one picture; null where
// captures are refused.
QImage CaptureDesktop(QRect Area = QRect())
{
    if (!FXBlurPictures::CaptureAllowed())
        return {};
    const QRect desk = FXBlurPictures::DesktopRect();
    Area = Area.isEmpty() ? desk : Area & desk;
    if (Area.isEmpty())
        return {};
    QImage out(Area.size(), QImage::Format_RGB32);
    out.fill(Qt::black);
    QPainter p(&out);
    bool any = false;
    for (QScreen *s : QGuiApplication::screens()) {
        const QRect part = s->geometry() & Area;
        if (part.isEmpty())
            continue;
        // Only the part that is needed crosses from the window system.
        const QRect local = part.translated(-s->geometry().topLeft());
        const QPixmap px = s->grabWindow(0, local.x(), local.y(), local.width(), local.height());
        if (px.isNull())
            continue;
        any = true;
        p.drawPixmap(QRect(part.topLeft() - Area.topLeft(), part.size()), px);
    }
    p.end();
    return any ? out : QImage();
}

void RebuildScreenshot(const QRect &Area)
{
    SharedPictures &s = Shared();
    s.Building = true;
    s.Screenshot = CaptureDesktop(Area);
    s.ScreenshotArea = s.Screenshot.isNull() ? QRect() : (Area.isEmpty() ? FXBlurPictures::DesktopRect() : Area & FXBlurPictures::DesktopRect());
    BlurBitmap(s.Screenshot, 3, 8, false);
    s.LastBuild = QDateTime::currentDateTimeUtc();
    s.Building = false;
}

} // namespace

QRect FXBlurPictures::DesktopRect()
{
    QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->virtualGeometry() : QRect();
}

bool FXBlurPictures::CaptureAllowed()
{
    const QString p = QGuiApplication::platformName();
    return !(p.startsWith(QLatin1String("wayland")) || p == QLatin1String("offscreen") ||
             p == QLatin1String("minimal"));
}

QRect FXBlurPictures::PictureArea(FXBlurVersion Version)
{
    switch (Version) {
    case FXBlurVersion::WallpaperBlurred:
    case FXBlurVersion::Wallpaper:
        return Picture(Version).isNull() ? QRect() : DesktopRect();
    case FXBlurVersion::Screenshot:
        return Shared().ScreenshotArea;
    case FXBlurVersion::None:
        break;
    }
    return {};
}

const QImage &FXBlurPictures::Picture(FXBlurVersion Version)
{
    static const QImage none;
    switch (Version) {
    case FXBlurVersion::WallpaperBlurred:
        return Shared().WallpaperBlurred;
    case FXBlurVersion::Wallpaper:
        return Shared().Wallpaper;
    case FXBlurVersion::Screenshot:
        return Shared().Screenshot;
    case FXBlurVersion::None:
        break;
    }
    return none;
}

bool FXBlurPictures::Building()
{
    return Shared().Building;
}

qint64 FXBlurPictures::WallpaperSignature()
{
    // Linux desktops keep no wallpaper file at a fixed place; the pictures are built once.
    return -1;
}

void FXBlurPictures::Rebuild(FXBlurVersion Version)
{
    SharedPictures &s = Shared();
    switch (Version) {
    case FXBlurVersion::WallpaperBlurred:
    case FXBlurVersion::Wallpaper: {
        // No wallpaper window exists to grab: the desktop as it shows now stands in for it.
        s.Building = true;
        const QImage capture = CaptureDesktop();
        s.Wallpaper = capture;
        s.WallpaperBlurred = capture;
        BlurBitmap(s.WallpaperBlurred, 8, 10, false);
        s.Signature = WallpaperSignature();
        s.LastBuild = QDateTime::currentDateTimeUtc();
        s.Building = false;
        break;
    }
    case FXBlurVersion::Screenshot:
        RebuildScreenshot(QRect());
        break;
    case FXBlurVersion::None:
        break;
    }
}

void FXBlurPictures::Synchronise(FXBlurVersion Version, const QRect &Needed)
{
    SharedPictures &s = Shared();
    switch (Version) {
    case FXBlurVersion::WallpaperBlurred:
    case FXBlurVersion::Wallpaper:
        if (WallpaperSignature() != s.Signature)
            Rebuild(Version);
        break;
    case FXBlurVersion::Screenshot: {
        const QRect want = Needed.isEmpty() ? DesktopRect() : Needed.adjusted(-ScreenshotMargin, -ScreenshotMargin, ScreenshotMargin, ScreenshotMargin) & DesktopRect();
        if (s.Screenshot.isNull() || !s.LastBuild.isValid() ||
            s.LastBuild.msecsTo(QDateTime::currentDateTimeUtc()) > 1000 || !s.ScreenshotArea.contains(want))
            RebuildScreenshot(Needed.isEmpty() ? QRect() : want);
        break;
    }
    case FXBlurVersion::None:
        break;
    }
}

// --- FXBlurMaterial -----------------------------------------------------------------------------

FXBlurMaterial::FXBlurMaterial(QWidget *Parent)
    : FXWindowsControl(Parent),
      FTimer(new QTimer(this)),
      FCustomColors(new FXColorSets(this, false)),
      FDrawColors(new FXColorSet(this))
{
    FCustomColors->SetLightBackGround(0xFFFFFF);
    FCustomColors->SetDarkBackGround(0x000000);
    FCustomColors->SetAccent(ThemeManager->AccentColor());
    FTimer->setInterval(1);
    connect(FTimer, &QTimer::timeout, this, [this] { SyncroniseImage(); });
    resize(150, 200);
    SetTabStop(false);
    UpdateColors();
}

FXBlurMaterial::~FXBlurMaterial()
{
    FTimer->stop();
}

void FXBlurMaterial::SetRefreshMode(FXGlassRefreshMode Value)
{
    if (Value == FRefreshMode)
        return;
    FRefreshMode = Value;
    if (FRefreshMode == FXGlassRefreshMode::Timer && !IsDesignTime())
        FTimer->start();
    else
        FTimer->stop();
}

void FXBlurMaterial::SetVersion(FXBlurVersion Value)
{
    if (Value == FVersion)
        return;
    FVersion = Value;
    if (testAttribute(Qt::WA_WState_Created))
        SyncroniseImage();
}

void FXBlurMaterial::SetDarkTintOpacity(int Value)
{
    if (Value == FDarkTintOpacity)
        return;
    FDarkTintOpacity = Value;
    Redraw();
}

void FXBlurMaterial::SetWhiteTintOpacity(int Value)
{
    if (Value == FWhiteTintOpacity)
        return;
    FWhiteTintOpacity = Value;
    Redraw();
}

void FXBlurMaterial::SetEnableTinting(bool Value)
{
    if (Value == FEnableTinting)
        return;
    FEnableTinting = Value;
    Redraw();
}

void FXBlurMaterial::SyncroniseImage()
{
    FXBlurPictures::Synchronise(FVersion);
    Redraw();
}

void FXBlurMaterial::RebuildImage()
{
    FXBlurPictures::Rebuild(FVersion);
    Redraw();
}

FXColor FXBlurMaterial::Background() const
{
    return FDrawColors->BackGround();
}

void FXBlurMaterial::UpdateColors()
{
    const bool dark = ThemeManager->DarkTheme();
    if (FCustomColors->Enabled()) {
        FDrawColors->LoadFrom(*FCustomColors, dark);
    } else {
        FDrawColors->SetAccent(ThemeManager->AccentColor());
        FDrawColors->SetBackGround(dark ? 0x000000 : 0xFFFFFF);
    }
}

void FXBlurMaterial::PaintBuffer(QPainter &Canvas)
{
    const QRect client = ClientRect();
    const QImage &pic = FXBlurPictures::Picture(FVersion);
    if (FVersion != FXBlurVersion::None && !FXBlurPictures::Building() && !pic.isNull()) {
        // The part of the shared picture under the control; the pictures start at the desktop's
        // top-left corner.
        const QRect area = FXBlurPictures::PictureArea(FVersion);
        const QRect src(mapToGlobal(client.topLeft()) - area.topLeft(), client.size());
        Canvas.fillRect(rect(), ToQColor(Background()));
        Canvas.drawImage(client, pic, src);
    } else if (FVersion != FXBlurVersion::None && !FXBlurPictures::CaptureAllowed()) {
        // No capture here: a plain picture in the look's interior background.
        Canvas.fillRect(rect(), ToQColor(ThemeManager->SystemColor()->BackGroundInterior()));
    } else {
        Canvas.fillRect(rect(), ToQColor(Background()));
    }
    if (FEnableTinting) {
        const int alpha = ThemeManager->DarkTheme() ? FDarkTintOpacity : FWhiteTintOpacity;
        Canvas.fillRect(client.adjusted(-1, -1, 1, 1), ToQColor(Background(), std::clamp(alpha, 0, 255)));
    }
    if (OnPaintBuffer)
        OnPaintBuffer(this, Canvas);
}

bool FXBlurMaterial::event(QEvent *e)
{
    if (int(e->type()) == WM_WINDOW_MOVED && FRefreshMode == FXGlassRefreshMode::Automatic &&
        testAttribute(Qt::WA_WState_Created) && !IsDesignTime())
        SyncroniseImage();
    return FXWindowsControl::event(e);
}
