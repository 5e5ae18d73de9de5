#pragma once
// FXIconSelect: an image slot of a control holding a picture, a bitmap or a string of icon-font
// glyphs (Segoe code points, mapped through VFX.IconFont; several glyphs are drawn on top of
// each other as one layered icon).

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>

class QPainter;
class QRect;

enum class FXIconType { None, Image, BitMap, ImageList, SegoeIcon };

class FXIconSelect : public QObject
{
    Q_OBJECT
public:
    explicit FXIconSelect(QObject *Owner = nullptr) : QObject(Owner) {}
    FXIconType IconType() const { return FIconType; }
    void SetIconType(FXIconType Value);
    const QImage &SelectPicture() const { return FPicture; }
    void SetSelectPicture(const QImage &Value);
    const QImage &SelectBitmap() const { return FBitmap; }
    void SetSelectBitmap(const QImage &Value);
    const QString &SelectSegoe() const { return FSegoe; }
    void SetSelectSegoe(const QString &Value);
    int SelectImageIndex() const { return FImageIndex; }
    void SetSelectImageIndex(int Value);
    // IconType other than None.
    bool Enabled() const { return FIconType != FXIconType::None; }
    // Sets glyphs and switches to SegoeIcon in one step.
    void SetGlyphs(const QString &SegoeText);

    // Image and BitMap are fitted into Rect; glyphs are drawn in the painter's pen colour at the
    // largest size at which the first glyph fits, centred; ImageList draws nothing.
    void DrawIcon(QPainter &Canvas, const QRect &Rect) const;

    std::function<void()> OnChange;

private:
    void Changed();
    FXIconType FIconType = FXIconType::SegoeIcon;
    QImage FPicture;
    QImage FBitmap;
    QString FSegoe;
    int FImageIndex = -1;
};
