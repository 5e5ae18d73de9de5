#pragma once
// CImage: a picture control. The picture is placed into the control by DrawMode (CenterFit, the
// default, scales it to fit and centres it), can be enlarged, mirrored, rotated, drawn with an
// opacity and, for animated GIF files with GifSettings.Enable, played.
//
//   auto *logo = new CImage(form);
//   logo->setGeometry(20, 20, 150, 100);
//   logo->SetPicture(QImage(":/logo.png"));
//
//   auto *mark = new CImage(form);                   // drawing on a bitmap picture (throws
//   mark->Canvas()->fillRect(0, 0, 10, 10, Qt::red); // EInvalidOperation for other kinds)

#include <QImage>
#include <QList>
#include <QPainter>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <memory>

class QMovie;
class CImage;

// The kind of graphic a picture is: what its file was, or what the caller says it is. A picture
// made in memory is a bitmap.
enum class TGraphicKind { None, Bitmap, Png, Jpeg, Gif, Icon, Metafile, Other };

enum class TDrawMode { Fill, Fit, Stretch, Center, CenterFill, Center3Fill, CenterFit, Normal, Tile };

// The rectangles a picture of size Picture is drawn into inside Rect: one, or one per tile.
// A picture of no size gives Rect itself.
//  - Stretch: Rect.               - Normal: picture size at the top-left.
//  - Center: picture size, centred.
//  - Fit / CenterFit: scaled to fit inside Rect keeping its proportions, at the top-left /
//    centred.
//  - Fill / CenterFill: scaled to cover Rect keeping its proportions, at the top-left / centred;
//    Center3Fill is CenterFill with the upper third kept in view (vertically at one third).
//  - Tile: picture-sized tiles from the top-left covering Rect.
QList<QRect> GetDrawModeRects(const QRect &Rect, const QSize &Picture, TDrawMode Mode);

struct CImageGif
{
    bool Enable = false;
    // Playback speed in percent (100: as the file says).
    int AnimationSpeed = 100;
};

// A painter on a CImage's bitmap picture; when it is destroyed the control takes the drawn
// picture and repaints. It paints on its own copy, so it may outlive the control.
class CImageCanvas : public QPainter
{
public:
    explicit CImageCanvas(CImage *Owner);
    ~CImageCanvas();
    CImageCanvas(const CImageCanvas &) = delete;
    CImageCanvas &operator=(const CImageCanvas &) = delete;

private:
    QPointer<CImage> FOwner;
    QImage FBitmap;
};

class CImage : public QWidget
{
    Q_OBJECT
public:
    explicit CImage(QWidget *Parent = nullptr);
    ~CImage() override;

    const QImage &Picture() const { return FPicture; }
    // A null image empties the control.
    void SetPicture(const QImage &Value, TGraphicKind Kind = TGraphicKind::Bitmap);
    // Loads a picture file; its format gives the graphic kind; an animated GIF plays when
    // GifSettings.Enable. False when the file cannot be read (the picture is then empty).
    bool LoadFromFile(const QString &Path);
    TGraphicKind GraphicKind() const { return FKind; }
    TDrawMode DrawMode() const { return FDrawMode; }
    void SetDrawMode(TDrawMode Value);
    int Opacity() const { return FOpacity; } // 0..255
    void SetOpacity(int Value);
    bool Smooth() const { return FSmooth; }
    void SetSmooth(bool Value);
    // Given to the graphic at every picture change (icons and metafiles keep their own, always
    // transparent): a transparent graphic lets the control's parent show through its see-through
    // pixels, and a graphic without any is keyed by the colour of its bottom-left pixel, as the
    // framework's bitmaps are.
    bool TransparentGraphic() const { return FTransparentGraphic; }
    void SetTransparentGraphic(bool Value);
    // The graphic's transparent flag since the last picture change.
    bool GraphicTransparent() const { return FGraphicTransparent; }
    // The picture lets something through: a transparent graphic, or see-through pixels of its
    // own. The control is opaque only when this is false and the picture covers all of it.
    bool PictureTransparent() const;
    // When off, the parts the picture leaves free are filled with the parent's background.
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    int InflationValue() const { return FInflation; }
    void SetInflationValue(int Value);
    // Degrees clockwise around each rectangle's centre.
    double RotationAngle() const { return FRotation; }
    void SetRotationAngle(double Value);
    bool FlipX() const { return FFlipX; }
    void SetFlipX(bool Value);
    bool FlipY() const { return FFlipY; }
    void SetFlipY(bool Value);
    // Also draws into CachedCanvas on every paint; switching it off frees the cache.
    bool DrawCache() const { return FDrawCache; }
    void SetDrawCache(bool Value);
    bool IncrementalDisplay = false;
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    CImageGif GifSettings() const { return FGif; }
    void SetGifSettings(const CImageGif &Value);
    // What the last paint drew, when DrawCache is on (the cache bitmap, control-sized).
    const QImage &CachedCanvas() const { return FCache; }
    // A painter on the picture, for drawing on it; the control shows the result when the
    // painter is destroyed. The picture must be a bitmap: an empty control first gets a
    // transparent bitmap of its own size, any other kind of picture throws EInvalidOperation.
    std::unique_ptr<CImageCanvas> Canvas();

    // The rectangles the picture is drawn into now (after inflation and flipping: a flipped
    // rectangle has its left greater than its right, or its top below its bottom).
    QList<QRect> DrawRects() const;
    // Grows the control outward by the four amounts.
    void Inflate(int Up, int Right, int Down, int Lft);
    void InvalidateControl();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    friend class CImageCanvas;
    void PictureChanged();
    // The picture as drawn: keyed by its bottom-left colour when a transparent graphic has no
    // see-through pixels of its own.
    const QImage &DrawnPicture() const;
    QList<QRect> PlacedRects() const;
    void UpdateOpaque();
    void DrawInto(QPainter &P);
    QImage FPicture;
    QImage FKeyed;
    TGraphicKind FKind = TGraphicKind::None;
    bool FTransparentGraphic = false;
    bool FGraphicTransparent = false;
    bool FSeeThrough = false; // the picture has pixels that are not fully opaque
    bool FDrawCache = false;
    QMovie *FMovie = nullptr;
    TDrawMode FDrawMode = TDrawMode::CenterFit;
    int FOpacity = 255;
    bool FSmooth = true;
    bool FTransparent = true;
    int FInflation = 0;
    double FRotation = 0;
    bool FFlipX = false;
    bool FFlipY = false;
    bool FAutoSize = false;
    CImageGif FGif;
    QImage FCache;
};
