/*
 * Displays a picture in a widget, either a still QImage or a multi-frame file played through a
 * QMovie. GetDrawModeRects places the picture for each draw mode. PlacedRects widens those
 * rectangles by the inflation, and DrawInto paints them with opacity, rotation and mirroring about
 * each rectangle's centre. Every change of picture or transparency flag goes through
 * PictureChanged, which recomputes the transparency state, the colour-keyed copy, the movie's
 * playback and the opaque-paint attribute. Canvas hands out a painter on a copy of a bitmap
 * picture, and the copy is written back when that painter is destroyed.
 */
#include "Vtr.Visual.Image.h"

#include "VFX.Colors.h"
#include "VFX.Types.h"

#include "Platform.Exceptions.h"

#include <QImageReader>
#include <QMovie>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Scaled to fit inside (Cover false) or to cover (Cover true) a box, proportions kept.
QSize ScaledSize(const QSize &Box, const QSize &Pic, bool Cover)
{
    // Computes the height the picture would have at the box width. With a 200x100 box and a
    // 400x100 picture, h is 50, so fitting gives 200x50. Covering needs at least 100, so it
    // switches to full height and gives 400x100. The picture's width and height must be non-zero.
    const double h = double(Pic.height()) * Box.width() / Pic.width();
    const bool fullHeight = Cover ? h < Box.height() : h > Box.height();
    if (fullHeight)
        return QSize(VFX::Trunc(double(Pic.width()) * Box.height() / Pic.height()), Box.height());
    return QSize(Box.width(), VFX::Trunc(h));
}

// Maps a Qt image-format name to a graphic kind, ignoring case; an empty name means no format was
// recognised.
TGraphicKind KindOfFormat(const QByteArray &Format)
{
    const QByteArray f = Format.toLower();
    if (f.isEmpty())
        return TGraphicKind::None;
    if (f == "bmp" || f == "dib")
        return TGraphicKind::Bitmap;
    if (f == "png")
        return TGraphicKind::Png;
    if (f == "jpeg" || f == "jpg")
        return TGraphicKind::Jpeg;
    if (f == "gif")
        return TGraphicKind::Gif;
    if (f == "ico" || f == "cur" || f == "icns")
        return TGraphicKind::Icon;
    if (f == "svg" || f == "svgz" || f == "emf" || f == "wmf")
        return TGraphicKind::Metafile;
    return TGraphicKind::Other;
}

// True as soon as one pixel has alpha below 255; an alpha channel that is fully opaque counts as
// no transparency.
bool HasSeeThroughPixels(const QImage &Img)
{
    if (Img.isNull() || !Img.hasAlphaChannel())
        return false;
    // Alpha sits in the top byte of both 32-bit forms; others are converted once.
    const bool direct = Img.format() == QImage::Format_ARGB32 || Img.format() == QImage::Format_ARGB32_Premultiplied;
    const QImage argb = direct ? Img : Img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return true;
    }
    return false;
}

// The picture with every pixel of its bottom-left colour made see-through.
QImage KeyedByBottomLeft(const QImage &Img)
{
    QImage out = Img.convertToFormat(QImage::Format_ARGB32);
    // The bottom-left pixel is the key. A pixel must match it exactly, alpha included, and then
    // becomes fully transparent. The image must not be empty.
    const QRgb key = out.pixel(0, out.height() - 1);
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if (line[x] == key)
                line[x] = 0;
    }
    return out;
}

} // namespace

QList<QRect> GetDrawModeRects(const QRect &Rect, const QSize &Picture, TDrawMode Mode)
{
    // An empty picture or rectangle yields the whole rectangle, which also keeps ScaledSize from
    // dividing by zero.
    if (Picture.width() <= 0 || Picture.height() <= 0 || Rect.width() <= 0 || Rect.height() <= 0)
        return {Rect};
    // Centres horizontally; a VerticalDiv of 3 puts a third of the spare height above the picture.
    // With a rectangle 100 high and a picture 70 high, the top offset is 15 with 2 and 10 with 3.
    auto centred = [&Rect](const QSize &s, int VerticalDiv = 2) {
        return QRect(Rect.left() + (Rect.width() - s.width()) / 2,
                     Rect.top() + (Rect.height() - s.height()) / VerticalDiv, s.width(), s.height());
    };
    switch (Mode) {
    case TDrawMode::Stretch:
        return {Rect};
    case TDrawMode::Normal:
        // Normal keeps the picture's own size at the top-left corner, so the picture may overflow
        // the rectangle or leave space around it.
        return {QRect(Rect.topLeft(), Picture)};
    case TDrawMode::Center:
        return {centred(Picture)};
    case TDrawMode::Fit:
        return {QRect(Rect.topLeft(), ScaledSize(Rect.size(), Picture, false))};
    case TDrawMode::CenterFit:
        return {centred(ScaledSize(Rect.size(), Picture, false))};
    case TDrawMode::Fill:
        return {QRect(Rect.topLeft(), ScaledSize(Rect.size(), Picture, true))};
    case TDrawMode::CenterFill:
        return {centred(ScaledSize(Rect.size(), Picture, true))};
    case TDrawMode::Center3Fill:
        return {centred(ScaledSize(Rect.size(), Picture, true), 3)};
    case TDrawMode::Tile: {
        QList<QRect> out;
        // Tiles start at the top-left and step by the picture size while the start point is
        // inside. A 100-wide rectangle with 30-wide tiles gives x offsets 0, 30, 60 and 90, and
        // the last tile runs past the right edge.
        for (int y = Rect.top(); y <= Rect.bottom(); y += Picture.height())
            for (int x = Rect.left(); x <= Rect.right(); x += Picture.width())
                out << QRect(QPoint(x, y), Picture);
        return out;
    }
    }
    return {Rect};
}

CImage::CImage(QWidget *Parent) : QWidget(Parent)
{
    resize(150, 100);
}

CImage::~CImage() = default;

// Any running movie is deleted first, so a still picture replaces an animation; a null image
// forces the kind to None whatever was passed.
void CImage::SetPicture(const QImage &Value, TGraphicKind Kind)
{
    if (FMovie) {
        delete FMovie;
        FMovie = nullptr;
    }
    FPicture = Value;
    FKind = Value.isNull() ? TGraphicKind::None : Kind;
    PictureChanged();
}

bool CImage::LoadFromFile(const QString &Path)
{
    // QMovie decides whether the file can be read at all; an invalid file clears the picture and
    // reports failure.
    auto *movie = new QMovie(Path, QByteArray(), this);
    if (!movie->isValid()) {
        delete movie;
        SetPicture(QImage());
        return false;
    }
    const TGraphicKind kind = KindOfFormat(QImageReader(Path).format());
    // Multi-frame files keep the movie. SetPicture(QImage()) runs first because it deletes the old
    // movie; only then is the new movie stored and its kind restored over the None that SetPicture
    // set.
    if (movie->frameCount() > 1) {
        SetPicture(QImage());
        FMovie = movie;
        FKind = kind;
        // Each new frame replaces FPicture and repaints without going through PictureChanged, so
        // size and transparency stay as computed for the first frame.
        connect(FMovie, &QMovie::frameChanged, this, [this] {
            FPicture = FMovie->currentImage();
            update();
        });
        FMovie->jumpToFrame(0);
        FPicture = FMovie->currentImage();
        PictureChanged();
        return true;
    }
    delete movie;
    QImage img(Path);
    SetPicture(img, kind);
    return !img.isNull();
}

void CImage::PictureChanged()
{
    // AutoSize follows the picture size; an empty picture leaves the size alone.
    if (FAutoSize && !FPicture.isNull())
        resize(FPicture.size());
    // Icons and metafiles are transparent by nature and take no flag.
    FGraphicTransparent = FKind == TGraphicKind::Icon || FKind == TGraphicKind::Metafile
                              ? true
                              : FKind != TGraphicKind::None && FTransparentGraphic;
    // Real alpha is checked so that a keyed copy is built only for pictures without transparency
    // of their own.
    FSeeThrough = HasSeeThroughPixels(FPicture);
    // Animated frames bring their own transparency.
    FKeyed = FGraphicTransparent && !FSeeThrough && !FMovie && !FPicture.isNull() ? KeyedByBottomLeft(FPicture) : QImage();
    if (FMovie) {
        // Endless loop, at the chosen speed, only when enabled.
        FMovie->setSpeed(std::max(1, FGif.AnimationSpeed));
        if (FGif.Enable)
            FMovie->start();
        else
            FMovie->stop();
    }
    // UpdateOpaque runs after the transparency flags are set because it reads PictureTransparent.
    UpdateOpaque();
    update();
}

void CImage::SetTransparentGraphic(bool Value)
{
    if (Value == FTransparentGraphic)
        return;
    FTransparentGraphic = Value;
    PictureChanged();
}

// Transparent when the kind or the flag asks for it, or when the pixels themselves are
// see-through.
bool CImage::PictureTransparent() const
{
    return FGraphicTransparent || FSeeThrough;
}

const QImage &CImage::DrawnPicture() const
{
    // The keyed copy replaces the picture only when PictureChanged has built one.
    return FKeyed.isNull() ? FPicture : FKeyed;
}

void CImage::SetDrawCache(bool Value)
{
    if (Value == FDrawCache)
        return;
    FDrawCache = Value;
    // Turning the cache off frees it; turning it on fills it at the next paint.
    if (FDrawCache)
        update();
    else
        FCache = QImage();
}

std::unique_ptr<CImageCanvas> CImage::Canvas()
{
    // An empty control gets a fully transparent bitmap of its own size, at least 1x1, so drawing
    // can start on a blank picture.
    if (FKind == TGraphicKind::None && !FMovie) {
        QImage bitmap(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        bitmap.fill(Qt::transparent);
        FPicture = bitmap;
        FKind = TGraphicKind::Bitmap;
    }
    // Any other kind, and any animation, throws EInvalidOperation.
    if (FKind != TGraphicKind::Bitmap || FMovie)
        throw EInvalidOperation(QStringLiteral("Can only modify an image if it contains a bitmap"));
    // Indexed and one-bit bitmaps cannot be painted on.
    const QImage::Format f = FPicture.format();
    if (f == QImage::Format_Indexed8 || f == QImage::Format_Mono || f == QImage::Format_MonoLSB)
        FPicture = FPicture.convertToFormat(FPicture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                       : QImage::Format_RGB32);
    // The canvas keeps a raw pointer to this image and writes back into it when destroyed, so it
    // must be destroyed before the image.
    return std::make_unique<CImageCanvas>(this);
}

// Paints into a copy of the picture; the owner sees no change until the canvas is destroyed.
CImageCanvas::CImageCanvas(CImage *Owner) : FOwner(Owner), FBitmap(Owner->FPicture)
{
    begin(&FBitmap);
}

CImageCanvas::~CImageCanvas()
{
    // The painter must end before the copy is handed back. PictureChanged then redoes auto-size,
    // transparency and keying.
    end();
    if (FOwner) {
        FOwner->FPicture = FBitmap;
        FOwner->PictureChanged();
    }
}

void CImage::SetGifSettings(const CImageGif &Value)
{
    FGif = Value;
    PictureChanged();
}

void CImage::SetDrawMode(TDrawMode Value)
{
    if (Value == FDrawMode)
        return;
    FDrawMode = Value;
    UpdateOpaque();
    update();
}

void CImage::SetOpacity(int Value)
{
    // Out-of-range values are clamped before the change check, so 300 becomes 255.
    Value = std::clamp(Value, 0, 255);
    if (Value == FOpacity)
        return;
    FOpacity = Value;
    UpdateOpaque();
    update();
}

void CImage::SetSmooth(bool Value)
{
    if (Value == FSmooth)
        return;
    FSmooth = Value;
    update();
}

void CImage::SetTransparent(bool Value)
{
    if (Value == FTransparent)
        return;
    FTransparent = Value;
    UpdateOpaque();
    update();
}

void CImage::SetInflationValue(int Value)
{
    if (Value == FInflation)
        return;
    FInflation = Value;
    UpdateOpaque();
    update();
}

void CImage::SetRotationAngle(double Value)
{
    if (Value == FRotation)
        return;
    FRotation = Value;
    UpdateOpaque();
    update();
}

void CImage::SetFlipX(bool Value)
{
    if (Value == FFlipX)
        return;
    FFlipX = Value;
    update();
}

void CImage::SetFlipY(bool Value)
{
    if (Value == FFlipY)
        return;
    FFlipY = Value;
    update();
}

void CImage::SetAutoSize(bool Value)
{
    if (Value == FAutoSize)
        return;
    FAutoSize = Value;
    if (FAutoSize && !FPicture.isNull())
        resize(FPicture.size());
}

QList<QRect> CImage::PlacedRects() const
{
    // Inflation grows each placed rectangle on all four sides. An inflation of 5 turns a 100x50
    // rectangle at 0,0 into 110x60 at -5,-5.
    QList<QRect> rects = GetDrawModeRects(rect(), FPicture.size(), FDrawMode);
    for (QRect &r : rects)
        r.adjust(-FInflation, -FInflation, FInflation, FInflation);
    return rects;
}

QList<QRect> CImage::DrawRects() const
{
    QList<QRect> rects = PlacedRects();
    // A flip swaps opposite edges, leaving rectangles whose left lies past their right or whose
    // top lies below their bottom.
    for (QRect &r : rects) {
        if (FFlipX) {
            const int l = r.left(), rr = r.right();
            r.setLeft(rr);
            r.setRight(l);
        }
        if (FFlipY) {
            const int t = r.top(), b = r.bottom();
            r.setTop(b);
            r.setBottom(t);
        }
    }
    return rects;
}

void CImage::Inflate(int Up, int Right, int Down, int Lft)
{
    // Each argument grows its own side of the geometry; a negative value shrinks that side.
    setGeometry(x() - Lft, y() - Up, width() + Lft + Right, height() + Up + Down);
}

void CImage::InvalidateControl()
{
    update();
}

void CImage::UpdateOpaque()
{
    // Opaque only when the picture itself is and it covers the whole control.
    bool covers = false;
    // Any transparency, partial opacity or rotation counts as not covering. Tile is excluded even
    // when its tiles cover the control.
    if (!FPicture.isNull() && !PictureTransparent() && FOpacity == 255 && FRotation == 0) {
        QRect all;
        for (const QRect &r : PlacedRects())
            all |= r;
        covers = all.contains(rect()) && FDrawMode != TDrawMode::Tile;
    }
    // The widget skips background erasing when the picture covers everything or when the control
    // fills its own background.
    setAttribute(Qt::WA_OpaquePaintEvent, covers || !FTransparent);
}

void CImage::DrawInto(QPainter &P)
{
    if (!FTransparent) {
        QColor back = palette().color(QPalette::Window);
        // When the parent is a toolkit control, its background colour is used; otherwise the
        // palette's window colour is.
        if (auto *c = dynamic_cast<IFXControl *>(parentWidget()))
            back = ToQColor(c->Background());
        P.fillRect(rect(), back);
    }
    if (FPicture.isNull())
        return;
    P.setRenderHint(QPainter::SmoothPixmapTransform, FSmooth);
    P.setRenderHint(QPainter::Antialiasing, FSmooth);
    P.setOpacity(FOpacity / 255.0);
    for (const QRect &n : PlacedRects()) {
        // Flipping mirrors the picture inside its rectangle.
        P.save();
        // Rotation and mirroring happen about the rectangle's centre, so the picture stays in
        // place; a scale of -1 on an axis mirrors it.
        P.translate(QRectF(n).center());
        if (FRotation != 0)
            P.rotate(FRotation);
        P.scale(FFlipX ? -1 : 1, FFlipY ? -1 : 1);
        P.translate(-QRectF(n).center());
        P.drawImage(n, DrawnPicture());
        P.restore();
    }
}

void CImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    DrawInto(p);
    // With DrawCache, the same drawing is repeated into an image of the control's size,
    // reallocated only when the size changes.
    if (FDrawCache) {
        if (FCache.size() != size())
            FCache = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        FCache.fill(Qt::transparent);
        QPainter c(&FCache);
        DrawInto(c);
    }
}

void CImage::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // Coverage depends on the control size, so the opaque attribute is recomputed on every resize.
    UpdateOpaque();
}
