#pragma once
// Window parts of Rovatune's windows that the toolkit does not offer yet: a layout container that
// paints one of the theme's ground colours, a picture slot, and the plain window base both of
// Rovatune's windows derive from. Each is a thin class so that the toolkit's own container, icon
// view and form can replace it in one place (the aliases at the end).

#include "VFX.Controls.h"

#include <QDialog>
#include <QImage>
#include <QWidget>

class FXIconSelect;
class QPainter;

// Which theme colour a container fills itself with.
enum class TAppFill { None, Background, Content };

// A container: docks its toolkit children (Align) and fills itself with a theme colour.
class TAppLayout : public FXContainerWindowsControl
{
    Q_OBJECT
public:
    explicit TAppLayout(QWidget *Parent = nullptr);
    TAppFill Fill() const { return FFill; }
    void SetFill(TAppFill Value);
    // Corner roundness of the filled area (0: square).
    int Roundness = 0;
    FXColor Background() const override;
    std::function<void(QWidget *Sender)> OnResize;

protected:
    void PaintBuffer(QPainter &Canvas) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    TAppFill FFill = TAppFill::None;
};

// A picture slot: a picture, or icon-font glyphs in the foreground or the accent colour.
class TAppIconView : public FXWindowsControl
{
    Q_OBJECT
public:
    explicit TAppIconView(QWidget *Parent = nullptr);
    FXIconSelect *Image() const { return FImage; }
    // Glyphs drawn in this colour when UseAccentColor (else the theme's foreground).
    FXColor AccentColor() const { return FAccent; }
    void SetAccentColor(FXColor Value);
    bool UseAccentColor() const { return FUseAccent; }
    void SetUseAccentColor(bool Value);
    // Share of the control's smaller side that glyphs take.
    double ImageScale = 1.0;

protected:
    void PaintBuffer(QPainter &Canvas) override;

private:
    FXIconSelect *FImage;
    FXColor FAccent = 0;
    bool FUseAccent = false;
};

// The program's icon (a drawn USB stick with a note), for the window and the header.
QImage AppPicture(int size);

// A modal dialog window in the theme's background with a thin outline.
class TAppDialogWindow : public QDialog, public IFXComponent
{
    Q_OBJECT
public:
    explicit TAppDialogWindow(QWidget *Parent = nullptr);
    void UpdateTheme(bool UpdateChildren) override;

protected:
    void paintEvent(QPaintEvent *e) override;
};

// The outline of a dialog window.
void PaintDialogFrame(QPainter &Canvas, const QRect &Rect);

// Walks a window's children and runs UpdateTheme on every toolkit component below it.
void UpdateThemeOfChildren(QObject *Root);
