#pragma once
// The toolkit's tooltips: FXCustomTooltip (a borderless bubble window with a rounded outline and a
// soft shadow), its light and dark forms, the application hint window that shows a control's Hint
// when the pointer rests on it, and FXHintPopup, a bubble shown by code at a screen point that
// hides itself after Duration ms.
//
//   FXHintPopup hint;
//   hint.Text = "42";
//   hint.CenterToPosition = true;
//   hint.ShowAtPoint(slider->mapToGlobal(QPoint(x, y)));

#include "VFX.Types.h"

#include <QFont>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

class QTimer;

class FXCustomTooltip : public QWidget
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit FXCustomTooltip(QWidget *Parent = nullptr);

    bool ShowShadow() const { return FShowShadow; }
    void SetShowShadow(bool Value);
    int BorderThickness() const { return FBorderThickness; }
    void SetBorderThickness(int Value);
    FXColor BackColor = 0xF3F3F3;
    FXColor BorderColor = 0xFBFBFB;
    QString Text() const { return FText; }
    // The bubble for a text no wider than MaxWidth, at (0, 0): the text's wrapped size plus
    // border and outline on every side.
    QRect CalcHintRect(int MaxWidth, const QString &Text) const;
    // Shows Text in a bubble whose body covers Rect (screen coordinates).
    void ActivateHint(const QRect &Rect, const QString &Text);
    // The bubble's body in screen coordinates (the window is larger by its shadow).
    QRect BodyRect() const;
    // Takes the look's tooltip palette.
    virtual void LoadColors(bool Dark);

    // Room around the text besides the outline (stands in for the system border size).
    static constexpr int SystemBorder = 6;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    int Margin() const;
    bool FShowShadow = true;
    bool FBlends = true; // whether the screen blended translucent windows when the hint opened
    int FBorderThickness = 2;
    QString FText;
};

// Colours from the theme's tooltip palette of one look.
class FXLightTooltip : public FXCustomTooltip
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit FXLightTooltip(QWidget *Parent = nullptr);
    void LoadColors(bool Dark) override;
};

class FXDarkTooltip : public FXCustomTooltip
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit FXDarkTooltip(QWidget *Parent = nullptr);
    void LoadColors(bool Dark) override;
};

// The application's hint window: shows the Hint of the toolkit control under a resting pointer
// (Qt's tool-tip event) in a window of the hint window class; hides on a press, a key, the
// wheel, leaving the control or after a few seconds.
namespace FXApplicationHints {
// Installs the watcher once (controls do it when they get a hint).
void Install();
// The class of the hint window: FXLightTooltip, FXDarkTooltip or another FXCustomTooltip
// with an invokable constructor. Forms switch it with their look when they update their theme
// (SetHintWindowClass(&FXDarkTooltip::staticMetaObject)); a hint open at the switch is shown
// again in the new class. Null (before any form set it): the class follows the theme's look.
const QMetaObject *HintWindowClass();
void SetHintWindowClass(const QMetaObject *Class);
// The dark or light tooltip class.
const QMetaObject *TooltipClassFor(bool Dark);
// The shown hint window, or null.
FXCustomTooltip *Window();
void Hide();
} // namespace FXApplicationHints

class FXHintPopup : public QObject
{
    Q_OBJECT
public:
    explicit FXHintPopup(QObject *Owner = nullptr);
    ~FXHintPopup() override;

    bool IsVisible() const { return FVisible; }
    bool CenterToPosition = false;
    QString Text = QStringLiteral("Hello World");
    // Screen point of the bubble's top-left corner (its centre with CenterToPosition).
    QPoint Position;
    int Duration = 1000; // ms
    bool AutoHide() const { return FAutoHide; }
    // Switching it on while visible starts the countdown.
    void SetAutoHide(bool Value);
    int MaxWidth = 200;
    QFont Font() const;
    void SetFont(const QFont &Value);
    FXCustomTooltip *Tooltip() const { return FTooltip; }

    void Show();
    void ShowAtPoint(const QPoint &Point);
    void Hide();

private:
    FXCustomTooltip *FTooltip;
    QTimer *FTimer;
    bool FVisible = false;
    bool FAutoHide = true;
};
