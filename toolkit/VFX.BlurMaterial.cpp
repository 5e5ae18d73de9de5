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
#include <cstdlib>
#include <vector>

#if defined(VTR_HAVE_XCB) && QT_CONFIG(xcb)
#include <xcb/xcb.h>
#define VTR_X11_ROOT_CAPTURE 1
#endif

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

namespace {

// The reduced copy BlurBitmap blurs: 24-bit, BlurWorkSize.
QImage ReduceForBlur(const QImage &Bitmap, int Scale, bool HighQualityReduce)
{
    return Bitmap
        .scaled(BlurWorkSize(Bitmap.size(), Scale), Qt::IgnoreAspectRatio,
                HighQualityReduce ? Qt::SmoothTransformation : Qt::FastTransformation)
        .convertToFormat(QImage::Format_RGB888);
}

// Enlarges a blurred reduced copy over Target with bilinear interpolation, which widens the blur
// further. Only the painter's clip is filled, so a part of a large picture costs only that part.
void DrawEnlarged(QPainter &P, const QRect &Target, const QImage &Reduced)
{
    P.setRenderHint(QPainter::SmoothPixmapTransform);
    // From a 32-bit copy: Qt's bilinear scaling reads 32-bit pixels ten times faster than 24-bit
    // ones (a 1920 x 1080 enlargement takes 3 ms instead of 35).
    if (Reduced.format() == QImage::Format_RGB32)
        P.drawImage(Target, Reduced);
    else
        P.drawImage(Target, Reduced.convertToFormat(QImage::Format_RGB32));
}

} // namespace

void BlurBitmap(QImage &Bitmap, double Radius, int Scale, bool HighQualityReduce)
{
    if (Bitmap.isNull())
        return;
    QImage work = ReduceForBlur(Bitmap, Scale, HighQualityReduce);
    GaussianBlur(work, Radius);
    if (Bitmap.format() == QImage::Format_Indexed8 || Bitmap.format() == QImage::Format_Mono ||
        Bitmap.format() == QImage::Format_MonoLSB)
        Bitmap = Bitmap.convertToFormat(QImage::Format_RGB32);
    QPainter p(&Bitmap);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    DrawEnlarged(p, QRect(QPoint(0, 0), Bitmap.size()), work);
}

// --- shared pictures ----------------------------------------------------------------------------

namespace {

// The screenshot's blur: radius 3 on a copy reduced 8 times with the plain reduce.
constexpr double ScreenshotRadius = 3;
constexpr int ScreenshotScale = 8;

struct SharedPictures
{
    QImage WallpaperBlurred, Wallpaper;
    // Kept as blurred, reduced; enlarged over ScreenshotArea (desktop coordinates) when painted.
    QImage Screenshot;
    QRect ScreenshotArea;
    bool Building = false;
    qint64 Signature = 0;
    QDateTime LastBuild;
};

SharedPictures &Shared()
{
    static SharedPictures s;
    return s;
}

// The columns (or rows) of a line From pixels long that Qt's plain reduce to To pixels keeps.
// Asked of Qt itself, so a capture of only these pixels equals the reduced copy of a full one.
std::vector<int> PlainReduceSamples(int From, int To, Qt::Orientation Along)
{
    const bool h = Along == Qt::Horizontal;
    QImage index(h ? From : 1, h ? 1 : From, QImage::Format_RGB32);
    for (int i = 0; i < From; ++i)
        index.setPixel(h ? i : 0, h ? 0 : i, 0xFF000000u | quint32(i));
    const QImage reduced = index.scaled(h ? To : 1, h ? 1 : To, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    std::vector<int> out(std::size_t(std::max(To, 0)));
    for (int i = 0; i < To; ++i)
        out[std::size_t(i)] = int(reduced.pixel(h ? i : 0, h ? 0 : i) & 0xFFFFFFu);
    return out;
}

#ifdef VTR_X11_ROOT_CAPTURE
// Reads the screen from the X server's root window, which shows the whole desktop. Qt's
// grabWindow copies the area into a new server pixmap first and asks for the window's geometry
// and attributes (four round trips), and the full-size picture's fresh memory costs a page fault
// per 4 KiB: on a busy machine a menu's area took 20 to 45 ms that way.
// With Rows and Cols (offsets in Area, ascending) only those pixels are read: one GetImage
// request per row, all sent before the first reply is awaited (one round trip). Without them the
// whole area comes in one request and its reply holds the picture's pixels.
// Null where the root's pixels are not 32-bit 8-8-8 RGB in this machine's byte order, the
// screens are scaled or the server refuses; the caller then uses grabWindow.
QImage CaptureX11(const QRect &Area, const std::vector<int> *Rows = nullptr, const std::vector<int> *Cols = nullptr)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return {};
    for (QScreen *s : QGuiApplication::screens())
        if (s->devicePixelRatio() != 1.0)
            return {};
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return {};
    const xcb_setup_t *setup = xcb_get_setup(c);
    const int hostOrder = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST;
    if (setup->image_byte_order != hostOrder)
        return {};
    // The root that holds the desktop: the only one, or the one of the desktop's size.
    const QSize desk = FXBlurPictures::DesktopRect().size();
    const xcb_screen_t *root = nullptr;
    int roots = 0;
    for (auto it = xcb_setup_roots_iterator(setup); it.rem; xcb_screen_next(&it), ++roots)
        if (!root || QSize(it.data->width_in_pixels, it.data->height_in_pixels) == desk)
            root = it.data;
    if (!root || (roots > 1 && QSize(root->width_in_pixels, root->height_in_pixels) != desk) ||
        !QRect(0, 0, root->width_in_pixels, root->height_in_pixels).contains(Area))
        return {};
    bool bits32 = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == root->root_depth)
            bits32 = f.data->bits_per_pixel == 32;
    bool rgb888 = false;
    for (auto d = xcb_screen_allowed_depths_iterator(root); d.rem; xcb_depth_next(&d))
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == root->root_visual)
                rgb888 = d.data->depth == root->root_depth && v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                         v.data->red_mask == 0xFF0000 && v.data->green_mask == 0xFF00 && v.data->blue_mask == 0xFF;
    if (!bits32 || !rgb888)
        return {};
    // A reply of Width pixels from the root's depth, or null (and freed).
    auto take = [&](xcb_get_image_cookie_t Cookie, int Width) -> xcb_get_image_reply_t * {
        xcb_generic_error_t *error = nullptr;
        xcb_get_image_reply_t *reply = xcb_get_image_reply(c, Cookie, &error);
        std::free(error);
        if (reply && (reply->depth != root->root_depth ||
                      xcb_get_image_data_length(reply) < qsizetype(Width) * 4 * (Rows ? 1 : Area.height()))) {
            std::free(reply);
            reply = nullptr;
        }
        return reply;
    };
    // The server leaves the top byte of a pixel undefined; RGB32 wants it 0xFF.
    constexpr quint32 Opaque = 0xFF000000u;

    if (!Rows || !Cols) {
        xcb_get_image_reply_t *reply =
            take(xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root->root, qint16(Area.x()), qint16(Area.y()),
                               quint16(Area.width()), quint16(Area.height()), ~0u),
                 Area.width());
        if (!reply)
            return {};
        auto *px = reinterpret_cast<quint32 *>(xcb_get_image_data(reply));
        for (qsizetype i = 0, n = qsizetype(Area.width()) * Area.height(); i < n; ++i)
            px[i] |= Opaque;
        return QImage(reinterpret_cast<uchar *>(px), Area.width(), Area.height(), Area.width() * 4,
                      QImage::Format_RGB32, [](void *r) { std::free(r); }, reply);
    }

    if (Rows->empty() || Cols->empty())
        return {};
    const int x0 = Cols->front(), span = Cols->back() - x0 + 1;
    std::vector<xcb_get_image_cookie_t> cookies;
    cookies.reserve(Rows->size());
    for (int r : *Rows)
        cookies.push_back(xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root->root, qint16(Area.x() + x0),
                                        qint16(Area.y() + r), quint16(span), 1, ~0u));
    QImage out(int(Cols->size()), int(Rows->size()), QImage::Format_RGB32);
    bool ok = true;
    for (std::size_t y = 0; y < cookies.size(); ++y) {
        // Every reply is taken, also after a failure, so none stays queued.
        xcb_get_image_reply_t *reply = take(cookies[y], span);
        if (!reply || !ok) {
            ok = false;
            std::free(reply);
            continue;
        }
        const auto *px = reinterpret_cast<const quint32 *>(xcb_get_image_data(reply));
        auto *line = reinterpret_cast<quint32 *>(out.scanLine(int(y)));
        for (std::size_t x = 0; x < Cols->size(); ++x)
            line[x] = px[(*Cols)[x] - x0] | Opaque;
        std::free(reply);
    }
    return ok ? out : QImage();
}
#endif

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
#ifdef VTR_X11_ROOT_CAPTURE
    if (QImage root = CaptureX11(Area); !root.isNull())
        return root;
#endif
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

// The reduced copy of a part of the desktop (as ReduceForBlur with the plain reduce makes it of a
// full capture); null where captures are refused. On X11 only the kept pixels are read (one in
// Scale x Scale): the full-size capture and its conversions were most of a menu's opening time.
QImage CaptureReduced(const QRect &Area, int Scale)
{
    if (!FXBlurPictures::CaptureAllowed() || Area.isEmpty())
        return {};
#ifdef VTR_X11_ROOT_CAPTURE
    const QSize ws = BlurWorkSize(Area.size(), Scale);
    const std::vector<int> cols = PlainReduceSamples(Area.width(), ws.width(), Qt::Horizontal);
    const std::vector<int> rows = PlainReduceSamples(Area.height(), ws.height(), Qt::Vertical);
    if (QImage kept = CaptureX11(Area, &rows, &cols); !kept.isNull())
        return kept.convertToFormat(QImage::Format_RGB888);
#endif
    const QImage full = CaptureDesktop(Area);
    return full.isNull() ? QImage() : ReduceForBlur(full, Scale, false);
}

void RebuildScreenshot(QRect Area)
{
    SharedPictures &s = Shared();
    s.Building = true;
    const QRect desk = FXBlurPictures::DesktopRect();
    Area = Area.isEmpty() ? desk : Area & desk;
    QImage work = CaptureReduced(Area, ScreenshotScale);
    if (!work.isNull())
        GaussianBlur(work, ScreenshotRadius);
    s.Screenshot = work.isNull() ? QImage() : work.convertToFormat(QImage::Format_RGB32);
    s.ScreenshotArea = work.isNull() ? QRect() : Area;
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
        Canvas.fillRect(rect(), ToQColor(Background()));
        Canvas.save();
        Canvas.setClipRect(client, Qt::IntersectClip);
        DrawEnlarged(Canvas, QRect(area.topLeft() - mapToGlobal(QPoint(0, 0)), area.size()), pic);
        Canvas.restore();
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
