#pragma once
// The text labels: FXTextBox (free text drawn by DrawTextInRect), FXValueTextBox (a text made
// from a format, a name and a value) and FXAnimatedTextBox (cycles through a list of texts on a
// timer). With AutoSize the label takes the size its text needs.

#include "VFX.Controls.h"
#include "VFX.Graphics.h"

#include <QStringList>

class FXColorSets;
class FXCompleteColorSet;
class QTimer;

class FXCustomTextBox : public FXWindowsControl
{
    Q_OBJECT
public:
    explicit FXCustomTextBox(QWidget *Parent = nullptr);

    QString Text() const { return FText; }
    // A changed text re-sizes (with AutoSize) and redraws.
    void SetText(const QString &Value);
    FXLayout LayoutVertical() const { return FLayoutVertical; }
    void SetLayoutVertical(FXLayout Value);
    FXLayout LayoutHorizontal() const { return FLayoutHorizontal; }
    void SetLayoutHorizontal(FXLayout Value);
    int InnerMargin() const { return FInnerMargin; }
    void SetInnerMargin(int Value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool Value);
    // Cuts a text too long for the box with "...".
    bool Elipsis() const { return FElipsis; }
    void SetElipsis(bool Value);
    bool UseAccentAsForeground() const { return FUseAccentAsForeground; }
    void SetUseAccentAsForeground(bool Value);
    FXColorSets *CustomColors() const { return FCustomColors; }
    const FXCompleteColorSet *DrawColors() const { return FDrawColors; }

    // The flags the text is drawn with.
    FXTextFlags TextFlags() const;
    QRect TextRect() const { return FTextRect; }
    // Takes the size the text needs (see the header comment); a docked box keeps the side its
    // parent decides.
    void UpdateAutoSize();

    FXColor Background() const override;

protected:
    void UpdateColors() override;
    void UpdateRects() override;
    void PaintBuffer(QPainter &Canvas) override;
    void ScaleChanged(double Factor) override;
    bool event(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    QString FText = QStringLiteral("Hello World");
    FXLayout FLayoutVertical = FXLayout::Center;
    FXLayout FLayoutHorizontal = FXLayout::Beginning;
    int FInnerMargin = 0;
    bool FAutoSize = true;
    bool FWordWrap = false;
    bool FShowAccelChar = false;
    bool FElipsis = false;
    bool FUseAccentAsForeground = false;
    bool FSizing = false;
    QRect FTextRect;
    QPoint FDrawOffset;
    FXColorSets *FCustomColors;
    FXCompleteColorSet *FDrawColors;
};

class FXTextBox : public FXCustomTextBox
{
    Q_OBJECT
public:
    using FXCustomTextBox::FXCustomTextBox;
};

// Text = ValueFormat filled with (ValueName, Value), or (Value, ValueName) with FlipOrder. Each
// "%s" (or "%S") takes the next argument; "%%" is a percent sign.
class FXValueTextBox : public FXCustomTextBox
{
    Q_OBJECT
public:
    explicit FXValueTextBox(QWidget *Parent = nullptr);

    QString ValueFormat() const { return FValueFormat; }
    void SetValueFormat(const QString &Value);
    QString ValueName() const { return FValueName; }
    void SetValueName(const QString &Value);
    QString Value() const { return FValue; }
    void SetValue(const QString &Value);
    bool FlipOrder() const { return FFlipOrder; }
    void SetFlipOrder(bool Value);

private:
    void Rebuild();

    QString FValueFormat = QStringLiteral("%S: %S");
    QString FValueName = QStringLiteral("Value");
    QString FValue = QStringLiteral("none");
    bool FFlipOrder = false;
};

// Shows its items one after the other, one every Delay ms while Animating and visible. With no
// items the text is "No items".
class FXAnimatedTextBox : public FXCustomTextBox
{
    Q_OBJECT
public:
    explicit FXAnimatedTextBox(QWidget *Parent = nullptr);
    ~FXAnimatedTextBox() override;

    QStringList Items() const { return FItems; }
    // Copies the items and shows the first.
    void SetItems(const QStringList &Value);
    void AddItem(const QString &Item);
    void DeleteItem(int Index);
    void ClearItems();
    int Count() const { return int(FItems.size()); }
    int Delay() const { return FDelay; }
    void SetDelay(int Value);
    bool Animating() const { return FAnimating; }
    void SetAnimating(bool Value);
    bool AdderMode() const { return FAdderMode; }
    void SetAdderMode(bool Value);
    QString AdderText() const { return FAdderText; }
    void SetAdderText(const QString &Value);
    // Index of the item the next tick shows.
    int NextIndex() const { return FPosition; }

private:
    void ShowItem(int Index);
    void ItemsChanged();
    void Tick();

    QStringList FItems;
    int FDelay = 1000;
    bool FAnimating = true;
    bool FAdderMode = false;
    QString FAdderText;
    int FPosition = 0;
    QTimer *FTimer;
};
