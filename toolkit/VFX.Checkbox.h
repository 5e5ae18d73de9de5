#pragma once
// FXCheckBox: a check box drawn with icon-font glyphs, with an optional third (grayed) state and
// an animated check mark.

#include "VFX.Controls.h"

#include <QFont>

#include <functional>

class FXCompleteColorSet;
class FXCompleteColorSets;
class FXIconSelect;
class QTimer;

enum class FXCheckBoxState { Checked = 0, Unchecked = 1, Grayed = 2 };

class FXCheckBox : public FXWindowsControl
{
    Q_OBJECT
public:
    explicit FXCheckBox(QWidget *Parent = nullptr);

    FXCheckBoxState State() const { return FState; }
    void SetState(FXCheckBoxState Value);
    bool Checked() const { return FState != FXCheckBoxState::Unchecked; }
    void SetChecked(bool Value) { SetState(Value ? FXCheckBoxState::Checked : FXCheckBoxState::Unchecked); }
    bool AllowGrayed() const { return FAllowGrayed; }
    // Switching it off turns Grayed into Unchecked.
    void SetAllowGrayed(bool Value);
    QString Text() const { return FText; }
    void SetText(const QString &Value);
    int TextSpacing() const { return FTextSpacing; }
    void SetTextSpacing(int Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    QFont IconFont() const { return FIconFont; }
    void SetIconFont(const QFont &Value);
    FXIconSelect *Image() const { return FImage; }
    double ImageScale() const { return FImageScale; }
    void SetImageScale(double Value);
    FXDrawLayout Layout() const { return FLayout; }
    void SetLayout(FXDrawLayout Value);
    bool AnimationEnabled = true;
    bool AutomaticCursorPointer() const { return FAutomaticCursorPointer; }
    void SetAutomaticCursorPointer(bool Value);
    FXCompleteColorSets *CustomColors() const { return FCustomColors; }
    // After a user toggle.
    std::function<void(QWidget *Sender)> OnChange;
    // After every state change.
    std::function<void(QWidget *Sender)> OnChangeValue;

    // Unchecked -> Checked -> (Grayed when allowed) -> Unchecked, then OnChange.
    void Toggle();

    QRect IconRect() const { return FIconRect; }
    QRect TextRect() const { return FTextRect; }
    // Check-mark animation progress 0..100 (100 = complete).
    int AnimationProgress() const { return FProgress; }
    // Icon colour for a state (accent based, grey when disabled).
    FXColor IconColor(FXControlState AState) const;

protected:
    void UpdateColors() override;
    void UpdateRects() override;
    void PaintBuffer(QPainter &Canvas) override;
    void Click() override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void RelayoutAndRedraw();

    FXCheckBoxState FState = FXCheckBoxState::Unchecked;
    bool FAllowGrayed = false;
    QString FText = QStringLiteral("Fluent Checkbox");
    int FTextSpacing = 6;
    bool FWordWrap = true;
    QFont FIconFont;
    FXIconSelect *FImage;
    double FImageScale = 1.5;
    FXDrawLayout FLayout = FXDrawLayout::Left;
    bool FAutomaticCursorPointer = false;
    FXCompleteColorSets *FCustomColors;
    FXCompleteColorSet *FDrawColors;
    QRect FIconRect, FTextRect, FImageRect;
    int FProgress = 100;
    QTimer *FAnimTimer;
};
