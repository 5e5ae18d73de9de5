#pragma once
// CImage: a picture control. The picture is placed into the control by DrawMode (CenterFit, the
// default, scales it to fit and centres it), can be enlarged, mirrored, rotated, drawn with an
// opacity and, for animated GIF files with GifSettings.Enable, played.
//
//   auto *logo = new CImage(form);
//   logo->setGeometry(20, 20, 150, 100);
//   logo->SetPicture(QImage(":/logo.png"));

#include <QImage>
#include <QList>
#include <QRect>
#include <QWidget>

class QMovie;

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

class CImage : public QWidget
{
    Q_OBJECT
public:
    explicit CImage(QWidget *Parent = nullptr);
    ~CImage() override;

    const QImage &Picture() const { return FPicture; }
    void SetPicture(const QImage &Value);
    // Loads a picture file; an animated GIF plays when GifSettings.Enable. False when the file
    // cannot be read (the picture is then empty).
    bool LoadFromFile(const QString &Path);
    TDrawMode DrawMode() const { return FDrawMode; }
    void SetDrawMode(TDrawMode Value);
    int Opacity() const { return FOpacity; } // 0..255
    void SetOpacity(int Value);
    bool Smooth() const { return FSmooth; }
    void SetSmooth(bool Value);
    // Kept for stored layouts: Qt pictures carry their own transparency.
    bool TransparentGraphic = false;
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
    // Also draws into CachedCanvas on every paint.
    bool DrawCache = false;
    bool IncrementalDisplay = false;
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    CImageGif GifSettings() const { return FGif; }
    void SetGifSettings(const CImageGif &Value);
    // What the last paint drew, when DrawCache is on.
    const QImage &CachedCanvas() const { return FCache; }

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
    void PictureChanged();
    QList<QRect> PlacedRects() const;
    void UpdateOpaque();
    void DrawInto(QPainter &P);
    QImage FPicture;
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
