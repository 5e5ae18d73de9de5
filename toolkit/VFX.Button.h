#pragma once
// FXButton: the push button in seven kinds (Normal, Accent, Toggle, FlatToggle, Dropdown, Link,
// Flat), with an optional icon, a temporary "state" text and image, hover/press feedback blended
// by a short TIntAni, repeat-while-pressed and a modal result for dialogs.

#include "VFX.Controls.h"

#include <functional>
#include <memory>

class FXColorStateSets;
class FXCompleteColorSet;
class FXCompleteColorSets;
class FXIconSelect;
class FXAnimationTimer;
class TIntAni;

enum class FXButtonKind { Normal, Accent, Toggle, FlatToggle, Dropdown, Link, Flat };

// Background and foreground per interaction state (index = FXControlState) and the border width.
struct FXButtonColors
{
    FXColor Background[3];
    FXColor Foreground[3];
    FXColor Accent;
    int BorderWidth;
};
// The colour rule of a button kind for one look; Toggle and FlatToggle resolve through Checked.
FXButtonColors ComputeButtonColors(FXButtonKind Kind, bool Checked, bool Dark, FXColor Accent, FXColor Background,
                                   FXColor Foreground, FXColor Interior, bool Enabled);

class FXButton : public FXWindowsControl
{
    Q_OBJECT
public:
    explicit FXButton(QWidget *Parent = nullptr);
    ~FXButton() override;

    QString Text() const { return FText; }
    void SetText(const QString &Value);
    FXButtonKind ButtonKind() const { return FKind; }
    void SetButtonKind(FXButtonKind Value);
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value);
    bool ShowText() const { return FShowText; }
    void SetShowText(bool Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    int Roundness() const { return FRoundness; }
    void SetRoundness(int Value);
    bool Animation = true;
    FXDetailType Detail() const { return FDetail; }
    void SetDetail(FXDetailType Value);
    double LineWidth() const { return FLineWidth; }
    void SetLineWidth(double Value);
    FXIconSelect *Image() const { return FImage; }
    FXIconSelect *StateImage() const { return FStateImage; }
    double ImageScale() const { return FImageScale; }
    void SetImageScale(double Value);
    FXDrawLayout ImageLayout() const { return FImageLayout; }
    void SetImageLayout(FXDrawLayout Value);
    FXLayout LayoutHorizontal() const { return FLayoutHorizontal; }
    void SetLayoutHorizontal(FXLayout Value);
    FXLayout LayoutVertical() const { return FLayoutVertical; }
    void SetLayoutVertical(FXLayout Value);
    bool AutomaticCursorPointer() const { return FAutomaticCursorPointer; }
    void SetAutomaticCursorPointer(bool Value);
    QString HyperLinkURL;
    // Shown under the button by a Dropdown click (not owned).
    IFXPopupMenu *DropDown = nullptr;
    int Margin() const { return FMargin; }
    void SetMargin(int Value);
    bool RepeatWhenPressed() const { return FRepeatWhenPressed; }
    void SetRepeatWhenPressed(bool Value);
    bool AutomaticCheck = true;
    QString StateText() const { return FStateText; }
    void SetStateText(const QString &Value);
    bool StateEnabled() const { return FStateEnabled; }
    // True with a non-zero StateDuration starts (or restarts) a timer that sets it back.
    void SetStateEnabled(bool Value);
    int StateDuration = 1000; // ms
    bool AutoStateToggle = false;
    bool Default = false;
    bool Cancel = false;
    int ModalResult = 0;
    FXCompleteColorSets *CustomColors() const { return FCustomColors; }
    FXColorStateSets *CustomButtonColors() const { return FCustomButtonColors; }

    std::function<void(QWidget *Sender)> OnCheck, OnOpenLink, OnDropDown;
    std::function<void(QWidget *Sender, bool &SendModal)> OnBeforeModalResult;

    // The Tag of the first checked button among the parent's buttons, else this one's Tag.
    int GetCheckedTag() const;
    // Runs the click as the mouse would.
    void Click() override;

    // Resolved colours and rectangles (for tests and for code drawing alike).
    const FXButtonColors &StateColors() const { return FColors; }
    QRect CaptionRect() const { return FCaptionRect; }
    QRect TextRect() const { return FTextRect; }
    QRect ImageRect() const { return FImageRect; }
    QRect IndicatorRect() const { return FIndicatorRect; }
    // Blend position of the state animation, 0..255 (255 = settled).
    int AnimationPosition() const { return FAnimPos; }

protected:
    void UpdateColors() override;
    void UpdateRects() override;
    void PaintBuffer(QPainter &Canvas) override;
    void InteractionStateChanged(FXControlState AState) override;
    void ScaleChanged(double Factor) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void RelayoutAndRedraw();
    QString ShownText() const;
    FXIconSelect *ShownImage() const;
    void UpdateCursor();

    QString FText = QStringLiteral("Button");
    FXButtonKind FKind = FXButtonKind::Normal;
    bool FChecked = false;
    bool FShowText = true;
    bool FWordWrap = true;
    int FRoundness = 10;
    FXDetailType FDetail = FXDetailType::None;
    double FLineWidth = 3.0;
    FXIconSelect *FImage;
    FXIconSelect *FStateImage;
    double FImageScale = 1.25;
    FXDrawLayout FImageLayout = FXDrawLayout::Left;
    FXLayout FLayoutHorizontal = FXLayout::Center;
    FXLayout FLayoutVertical = FXLayout::Center;
    bool FAutomaticCursorPointer = true;
    int FMargin = 0;
    bool FRepeatWhenPressed = false;
    QString FStateText;
    bool FStateEnabled = false;
    FXCompleteColorSets *FCustomColors;
    FXColorStateSets *FCustomButtonColors;
    FXCompleteColorSet *FDrawColors;
    FXButtonColors FColors{};
    QRect FDrawRect, FMainRect, FCaptionRect, FTextRect, FImageRect, FIndicatorRect;
    int FTextHeight = 0;
    int FAnimPos = 255;
    int FArrowOffset = 0;
    std::unique_ptr<TIntAni> FAni;
    FXAnimationTimer *FStateTimer;
    FXAnimationTimer *FRepeatTimer;
    double FBorderScale = 1.0;
};
