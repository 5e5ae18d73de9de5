/*
 * A themed push button whose kind (normal, flat, accent, toggle, dropdown, link) decides its
 * colours, cursor and what a click does. ComputeButtonColors fills three colour slots that
 * PaintBuffer picks by the current interaction state, blending from the previous state's slot
 * while FAnimPos climbs to 255. UpdateRects splits the client area into caption, text, image and
 * dropdown-indicator rectangles that PaintBuffer only reads, so any setter touching geometry calls
 * RelayoutAndRedraw. Click runs the kind's action, the state toggle, the modal result and the base
 * click in that order, checking a QPointer after each step because handlers may destroy the
 * button.
 */
#include "VFX.Button.h"

#include "VFX.Animations.h"
#include "VFX.Colors.h"
#include "VFX.Graphics.h"
#include "VFX.IconFont.h"
#include "VFX.IconSelect.h"
#include "VFX.ThemeManager.h"

#include <QDesktopServices>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QUrl>

#include <cmath>

// Slots 0 to 2 line up with FXControlState(0..2), as UpdateColors reads them back; only slot 0 is
// touched for the disabled look.
FXButtonColors ComputeButtonColors(FXButtonKind Kind, bool Checked, bool Dark, FXColor Accent, FXColor Background,
                                   FXColor Foreground, FXColor Interior, bool Enabled)
{
    // Toggle kinds are resolved first, so a checked toggle is coloured exactly like an Accent
    // button and an unchecked one like Normal or Flat.
    if (Kind == FXButtonKind::Toggle)
        Kind = Checked ? FXButtonKind::Accent : FXButtonKind::Normal;
    else if (Kind == FXButtonKind::FlatToggle)
        Kind = Checked ? FXButtonKind::Accent : FXButtonKind::Flat;
    // Both shifts change sign with the theme (dark +10/+5, light -10/-5), so each slot moves the
    // same way relative to the theme's own lightness.
    const int s = Dark ? 10 : -10;
    const int t = Dark ? 5 : -5;
    FXButtonColors c{};
    c.Accent = Accent;
    switch (Kind) {
    case FXButtonKind::Normal:
    case FXButtonKind::Dropdown:
    case FXButtonKind::Flat:
    case FXButtonKind::Toggle:
    case FXButtonKind::FlatToggle: {
        // Flat bodies sit on the plain background; other kinds start from the interior colour
        // shifted by -t, while slot 2 shifts the interior by -s rather than the base.
        const FXColor base = Kind == FXButtonKind::Flat ? Background : ShiftColorLightness(Interior, -t);
        c.Background[0] = base;
        c.Background[1] = ShiftColorLightness(base, s);
        c.Background[2] = ShiftColorLightness(Interior, -s);
        c.Foreground[0] = c.Foreground[1] = Foreground;
        c.Foreground[2] = BlendColors(Foreground, base, 100);
        // This width is later multiplied by FBorderScale in UpdateColors.
        c.BorderWidth = Kind == FXButtonKind::Flat ? 0 : 1;
        break;
    }
    case FXButtonKind::Accent:
        c.Background[0] = Accent;
        c.Background[1] = ShiftColorLightness(Accent, -s);
        c.Background[2] = ShiftColorLightness(Accent, -s - t);
        // Accent fills take the background colour as text so the label contrasts with the accent
        // body.
        c.Foreground[0] = c.Foreground[1] = Background;
        c.Foreground[2] = BlendColors(Background, Accent, 100);
        c.BorderWidth = 1;
        break;
    case FXButtonKind::Link:
        c.Background[0] = Background;
        c.Background[1] = ShiftColorLightness(Background, s);
        c.Background[2] = ShiftColorLightness(c.Background[0], -t);
        c.Foreground[0] = c.Foreground[1] = Accent;
        c.Foreground[2] = ShiftColorLightness(Accent, -s);
        c.BorderWidth = 0;
        break;
    }
    // Disabled buttons grey out the accent and slot 0 only; the text is blended into the greyed
    // body.
    if (!Enabled) {
        c.Accent = GrayscaleColor(c.Accent);
        c.Background[0] = GrayscaleColor(c.Background[0]);
        c.Foreground[0] = BlendColors(c.Background[0], GrayscaleColor(c.Foreground[0]), 100);
    }
    return c;
}

// Icon changes relayout because the image rectangle depends on whether an icon is enabled.
FXButton::FXButton(QWidget *Parent)
    : FXWindowsControl(Parent),
      FImage(new FXIconSelect(this)),
      FStateImage(new FXIconSelect(this)),
      FCustomColors(new FXCompleteColorSets(this)),
      FCustomButtonColors(new FXColorStateSets(this)),
      FDrawColors(new FXCompleteColorSet(this)),
      FStateTimer(new FXAnimationTimer(this)),
      FRepeatTimer(new FXAnimationTimer(this))
{
    SetAutoFocusLine(true);
    FImage->SetIconType(FXIconType::None);
    FStateImage->SetIconType(FXIconType::None);
    FImage->OnChange = [this] { RelayoutAndRedraw(); };
    FStateImage->OnChange = [this] { RelayoutAndRedraw(); };
    FStateTimer->setSingleShot(true);
    // Single shot: when StateDuration elapses the alternate text and image are switched off once.
    connect(FStateTimer, &FXAnimationTimer::timeout, this, [this] { SetStateEnabled(false); });
    connect(FRepeatTimer, &FXAnimationTimer::timeout, this, [this] {
        // Click can run handlers that delete the button, so the guard stops the timer touching
        // freed members.
        QPointer<FXButton> guard(this);
        Click();
        if (!guard)
            return;
        // The first repeat comes 500 ms after the press (mousePressEvent); later repeats follow
        // every 50 ms.
        FRepeatTimer->setInterval(50);
        Redraw();
    });
    // Colours and rectangles are computed here so the first paint has valid values.
    resize(140, 35);
    UpdateColors();
    UpdateRects();
    UpdateCursor();
}

FXButton::~FXButton()
{
    // Stops a running animation before the button's members are destroyed.
    if (FAni)
        FAni->Terminate();
}

void FXButton::RelayoutAndRedraw()
{
    UpdateRects();
    Redraw();
}

QString FXButton::ShownText() const
{
    // Hidden text yields an empty string, which UpdateRects treats as zero width and no gap.
    if (!FShowText)
        return QString();
    return FStateEnabled ? FStateText : FText;
}

FXIconSelect *FXButton::ShownImage() const
{
    return FStateEnabled ? FStateImage : FImage;
}

void FXButton::UpdateCursor()
{
    // Only link buttons with the automatic pointer enabled get the hand cursor; every other case
    // restores the inherited cursor.
    if (FAutomaticCursorPointer && FKind == FXButtonKind::Link)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void FXButton::SetText(const QString &Value)
{
    if (Value == FText)
        return;
    FText = Value;
    RelayoutAndRedraw();
}

void FXButton::SetButtonKind(FXButtonKind Value)
{
    if (Value == FKind)
        return;
    FKind = Value;
    UpdateCursor();
    UpdateColors();
    RelayoutAndRedraw();
}

void FXButton::SetChecked(bool Value)
{
    if (Value == FChecked)
        return;
    FChecked = Value;
    UpdateColors();
    Redraw();
}

void FXButton::SetShowText(bool Value)
{
    if (Value == FShowText)
        return;
    FShowText = Value;
    RelayoutAndRedraw();
}

void FXButton::SetWordWrap(bool Value)
{
    if (Value == FWordWrap)
        return;
    FWordWrap = Value;
    Redraw();
}

void FXButton::SetRoundness(int Value)
{
    if (Value == FRoundness)
        return;
    FRoundness = Value;
    Redraw();
}

void FXButton::SetDetail(FXDetailType Value)
{
    if (Value == FDetail)
        return;
    FDetail = Value;
    Redraw();
}

void FXButton::SetLineWidth(double Value)
{
    if (Value == FLineWidth)
        return;
    FLineWidth = Value;
    RelayoutAndRedraw();
}

void FXButton::SetImageScale(double Value)
{
    if (Value == FImageScale)
        return;
    FImageScale = Value;
    RelayoutAndRedraw();
}

void FXButton::SetImageLayout(FXDrawLayout Value)
{
    if (Value == FImageLayout)
        return;
    FImageLayout = Value;
    RelayoutAndRedraw();
}

void FXButton::SetLayoutHorizontal(FXLayout Value)
{
    if (Value == FLayoutHorizontal)
        return;
    FLayoutHorizontal = Value;
    RelayoutAndRedraw();
}

void FXButton::SetLayoutVertical(FXLayout Value)
{
    if (Value == FLayoutVertical)
        return;
    FLayoutVertical = Value;
    RelayoutAndRedraw();
}

void FXButton::SetAutomaticCursorPointer(bool Value)
{
    // No equality check: each call reapplies the cursor.
    FAutomaticCursorPointer = Value;
    UpdateCursor();
}

void FXButton::SetMargin(int Value)
{
    if (Value == FMargin)
        return;
    FMargin = Value;
    RelayoutAndRedraw();
}

void FXButton::SetRepeatWhenPressed(bool Value)
{
    FRepeatWhenPressed = Value;
    // Turning repeat off also stops a repeat already in progress.
    if (!Value)
        FRepeatTimer->stop();
}

void FXButton::SetStateText(const QString &Value)
{
    if (Value == FStateText)
        return;
    FStateText = Value;
    // Hidden state text changes nothing on screen, so no relayout is needed.
    if (FStateEnabled)
        RelayoutAndRedraw();
}

void FXButton::SetStateEnabled(bool Value)
{
    // The timer restarts even when the state is already on, so repeated calls extend it; e.g. with
    // StateDuration 2000 the state ends 2 s after the last call. A duration of 0 keeps the state
    // until it is turned off.
    if (Value && StateDuration != 0)
        FStateTimer->start(StateDuration);
    if (Value == FStateEnabled)
        return;
    FStateEnabled = Value;
    if (!Value)
        FStateTimer->stop();
    RelayoutAndRedraw();
}

int FXButton::GetCheckedTag() const
{
    // Scans the parent's children, this button included, and returns the Tag of the first checked
    // FXButton in child order; without a parent or a checked sibling the own Tag is returned.
    if (QWidget *p = parentWidget())
        for (QObject *o : p->children())
            if (auto *b = qobject_cast<FXButton *>(o); b && b->Checked())
                return b->Tag();
    return Tag();
}

void FXButton::UpdateColors()
{
    // Order matters: the theme set loads first, custom light/dark colours override it, then the
    // per-state button colours override the computed slots.
    ThemeManager->LoadColorSet(*FDrawColors);
    const bool dark = ThemeManager->DarkTheme();
    if (FCustomColors->Enabled())
        FDrawColors->LoadFrom(*FCustomColors, dark);
    FColors = ComputeButtonColors(FKind, FChecked, dark, FDrawColors->Accent(), FDrawColors->BackGround(),
                                  FDrawColors->ForeGround(), FDrawColors->BackGroundInterior(), isEnabled());
    if (FCustomButtonColors->Enabled())
        for (int i = 0; i < 3; ++i) {
            // Custom state colours replace the computed ones, including slot 0's disabled look;
            // Accent and BorderWidth stay computed.
            FColors.Background[i] = FCustomButtonColors->GetColor(dark, false, FXControlState(i));
            FColors.Foreground[i] = FCustomButtonColors->GetColor(dark, true, FXControlState(i));
        }
    // Truncated, so a 1-pixel border at scale 1.5 stays 1 and becomes 2 at scale 2.
    FColors.BorderWidth = VFX::Trunc(FColors.BorderWidth * FBorderScale);
}

void FXButton::UpdateRects()
{
    FDrawRect = ClientRect();
    FMainRect = ContentRect();
    // E.g. line width 1 and margin 0 give an inset of 6 pixels on each side of the content
    // rectangle.
    const int inset = VFX::Round(FLineWidth) + FMargin + 5;
    FCaptionRect = FMainRect.adjusted(inset, inset, -inset, -inset);
    const QFontMetrics fm(font());
    FTextHeight = fm.height();
    const int th = FTextHeight;
    FIndicatorRect = QRect();
    if (FKind == FXButtonKind::Dropdown) {
        // A square at least 30 pixels wide, at the caption's right edge and vertically centred;
        // the caption then ends 5 pixels before it.
        const int side = std::max(30, th);
        FIndicatorRect = QRect(FCaptionRect.right() + 1 - side, FCaptionRect.center().y() + 1 - side / 2, side, side);
        FCaptionRect.setRight(FIndicatorRect.left() - 5 - 1);
    }
    const QString text = ShownText();
    const int tw = text.isEmpty() ? 0 : fm.horizontalAdvance(text);
    FXIconSelect *img = ShownImage();
    FImageRect = QRect();
    FTextRect = FCaptionRect;
    // Without an icon the text keeps the whole caption rectangle and FImageRect stays empty.
    if (!img->Enabled())
        return;
    const QRect c = FCaptionRect;
    // The icon side follows the text height, e.g. 16 × 1.5 = 24 pixels.
    const int f = VFX::Round(th * FImageScale);
    const int gap = tw > 0 ? 5 : 0;
    // Places an item of the given size at the start, middle (rounded) or end of a span.
    auto across = [](FXLayout l, int start, int length, int size) {
        switch (l) {
        case FXLayout::Beginning: return start;
        case FXLayout::Center: return start + VFX::Round((length - size) / 2.0);
        case FXLayout::Ending: return start + length - size;
        }
        return start;
    };
    if (FImageLayout == FXDrawLayout::Left || FImageLayout == FXDrawLayout::Right) {
        int group = f + gap + tw;
        int textWidth = tw;
        int x;
        // An overwide group starts at the left and the text gets what remains: width 100, icon 24,
        // gap 5 and text 120 leave a text width of 71.
        if (group > c.width()) {
            x = c.left();
            textWidth = std::max(0, c.width() - f - gap);
            group = c.width();
        } else {
            x = across(FLayoutHorizontal, c.left(), c.width(), group);
        }
        const int iy = across(FLayoutVertical, c.top(), c.height(), f);
        if (FImageLayout == FXDrawLayout::Left) {
            FImageRect = QRect(x, iy, f, f);
            FTextRect = QRect(x + f + gap, c.top(), textWidth, c.height());
        } else {
            FTextRect = QRect(x, c.top(), textWidth, c.height());
            FImageRect = QRect(x + textWidth + gap, iy, f, f);
        }
    } else {
        // Wrapped lines are estimated from the text width: 250 pixels in a 100-pixel caption count
        // as 3 lines, so the text block is 3 × text height.
        const int lines = c.width() > 0 ? std::max(1, int(std::ceil(double(tw) / c.width()))) : 1;
        const int block = tw > 0 ? th * lines : 0;
        const int group = f + gap + block;
        const int y = across(FLayoutVertical, c.top(), c.height(), group);
        const int ix = across(FLayoutHorizontal, c.left(), c.width(), f);
        if (FImageLayout == FXDrawLayout::Top) {
            FImageRect = QRect(ix, y, f, f);
            FTextRect = QRect(c.left(), y + f + gap, c.width(), block);
        } else {
            FTextRect = QRect(c.left(), y, c.width(), block);
            FImageRect = QRect(ix, y + block + gap, f, f);
        }
    }
}

void FXButton::PaintBuffer(QPainter &Canvas)
{
    PaintBackground(Canvas);
    const int cur = int(InteractionState());
    const int prev = int(PreviousState());
    FXColor fill = FColors.Background[cur];
    FXColor textColor = FColors.Foreground[cur];
    // Below 255 an animation is running, so the colours move from the previous state's slot
    // towards the current one.
    if (FAnimPos < 255) {
        fill = BlendColors(FColors.Background[prev], fill, FAnimPos);
        textColor = BlendColors(FColors.Foreground[prev], textColor, FAnimPos);
    }
    const QRectF body = QRectF(FDrawRect).adjusted(0, 0, -1, -1);
    const FXColor interior = FDrawColors->BackGroundInterior();
    switch (FDetail) {
    case FXDetailType::None: {
        FillRoundRect(Canvas, body, FRoundness, ToQColor(fill));
        // A hairline a shade off the interior colour, as Fluent buttons have; accent bodies keep
        // their own colour at the edge.
        const int bw = FColors.BorderWidth;
        // An accent body is recognised by colour equality with the accent.
        const bool accentBody = FColors.Background[0] == FColors.Accent;
        if (bw > 0 && !accentBody)
            StrokeRoundRect(Canvas, body, FRoundness, ToQColor(ShiftColorLightness(interior, ThemeManager->DarkTheme() ? 12 : -22)), bw);
        break;
    }
    case FXDetailType::Underline:
        FillRoundRect(Canvas, body, FRoundness, ToQColor(FColors.Accent));
        // The accent fill is covered except for a strip FLineWidth high at the bottom, which forms
        // the underline.
        FillRoundRect(Canvas, body.adjusted(0, 0, 0, -FLineWidth), FRoundness, ToQColor(fill));
        break;
    case FXDetailType::Outline:
        FillRoundRect(Canvas, body, FRoundness, ToQColor(fill));
        StrokeRoundRect(Canvas, body, FRoundness, ToQColor(interior), FLineWidth);
        break;
    }
    Canvas.setPen(ToQColor(textColor));
    Canvas.setFont(font());
    const QString text = ShownText();
    FXTextFlags flags;
    switch (FLayoutHorizontal) {
    case FXLayout::Beginning: flags |= FXTextFlag::Left; break;
    case FXLayout::Center: flags |= FXTextFlag::Center; break;
    case FXLayout::Ending: flags |= FXTextFlag::Right; break;
    }
    // With no icon the text is always centred vertically, whatever FLayoutVertical says.
    if (!ShownImage()->Enabled()) {
        flags |= FXTextFlag::VerticalCenter;
    } else {
        switch (FLayoutVertical) {
        case FXLayout::Beginning: flags |= FXTextFlag::Top; break;
        case FXLayout::Center: flags |= FXTextFlag::VerticalCenter; break;
        case FXLayout::Ending: flags |= FXTextFlag::Bottom; break;
        }
        // Beside an icon, UpdateRects already placed the text rectangle horizontally, so the text
        // is drawn left-aligned inside it.
        if (FImageLayout == FXDrawLayout::Left || FImageLayout == FXDrawLayout::Right)
            flags = (flags & ~FXTextFlags(FXTextFlag::Center | FXTextFlag::Right)) | FXTextFlag::Left;
    }
    if (FWordWrap)
        flags |= FXTextFlag::Auto;
    Canvas.setRenderHint(QPainter::TextAntialiasing);
    DrawTextInRect(Canvas, FTextRect, text, flags);
    if (FKind == FXButtonKind::Dropdown) {
        FXIconSelect chevron;
        chevron.SetGlyphs(IconGlyph(0xE70D));
        // The chevron is capped by the indicator's height and 0.9 × the form font height, and
        // moved down by FArrowOffset while pressed.
        const int h = std::min(FIndicatorRect.height(), VFX::Round(std::abs(ThemeManager->FormFontHeight) * 0.9));
        const QRect r(FIndicatorRect.center().x() - h / 2 + 1, FIndicatorRect.center().y() - h / 2 + 1 + FArrowOffset, h, h);
        chevron.DrawIcon(Canvas, r);
    }
    if (ShownImage()->Enabled())
        ShownImage()->DrawIcon(Canvas, FImageRect);
}

void FXButton::InteractionStateChanged(FXControlState AState)
{
    // The arrow sinks by at most an eighth of the text height, e.g. 2 pixels for a 16-pixel font.
    const int maxOffset = FTextHeight / 8;
    if (!Animation) {
        FAnimPos = 255;
        if (FKind == FXButtonKind::Dropdown)
            FArrowOffset = AState == FXControlState::Press ? maxOffset : 0;
        Redraw();
        return;
    }
    // A running animation is not restarted; the new state is drawn with the current blend
    // position.
    if (FAni && FAni->Running()) {
        Redraw();
        return;
    }
    const bool pressed = AState == FXControlState::Press;
    const bool released = PreviousState() == FXControlState::Press;
    // The animation drives FAnimPos from 0 to 255; on a press the dropdown arrow moves down, on
    // leaving the press it moves back up.
    FAni = std::make_unique<TIntAni>(0, 255, akIn, afkLinear);
    FAni->Duration = 10;
    FAni->Step = 10;
    QPointer<FXButton> self(this);
    // The callback holds a QPointer so frames arriving after the button is gone do nothing.
    FAni->OnSync = [self, pressed, released, maxOffset](int v) {
        if (!self)
            return;
        self->FAnimPos = v;
        if (self->FKind == FXButtonKind::Dropdown) {
            const int off = VFX::Round(v / 255.0 * maxOffset);
            if (pressed)
                self->FArrowOffset = off;
            else if (released)
                self->FArrowOffset = maxOffset - off;
        }
        self->Redraw();
    };
    // Reset so the first frame shows the previous state's colours.
    FAnimPos = 0;
    FAni->Start();
}

void FXButton::ScaleChanged(double Factor)
{
    // Margin is truncated and border width is scaled through FBorderScale; UpdateColors runs after
    // the base call so BorderWidth uses the new scale.
    FLineWidth *= Factor;
    FMargin = VFX::Trunc(FMargin * Factor);
    FBorderScale *= Factor;
    FXWindowsControl::ScaleChanged(Factor);
    UpdateColors();
}

void FXButton::keyPressEvent(QKeyEvent *e)
{
    // Return, Enter and Space show the pressed look; only the first, non-repeated key press
    // clicks.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
        SetInteractionState(FXControlState::Press);
        if (!e->isAutoRepeat()) {
            QPointer<FXButton> guard(this);
            Click();
            if (!guard)
                return;
        }
        e->accept();
        return;
    }
    FXWindowsControl::keyPressEvent(e);
}

void FXButton::keyReleaseEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
        // Releasing the key ends the pressed look; auto-repeat releases are ignored so the look
        // stays during repetition.
        if (!e->isAutoRepeat())
            SetInteractionState(FXControlState::None);
        e->accept();
        return;
    }
    FXWindowsControl::keyReleaseEvent(e);
}

void FXButton::mousePressEvent(QMouseEvent *e)
{
    FXWindowsControl::mousePressEvent(e);
    // Only the left button starts repeating, first after 500 ms.
    if (FRepeatWhenPressed && e->button() == Qt::LeftButton)
        FRepeatTimer->start(500);
}

void FXButton::mouseReleaseEvent(QMouseEvent *e)
{
    // Stopped before the base release so no repeat click fires after the button is let go.
    FRepeatTimer->stop();
    FXWindowsControl::mouseReleaseEvent(e);
}

void FXButton::Click()
{
    QPointer<FXButton> guard(this);
    switch (FKind) {
    case FXButtonKind::Toggle:
    case FXButtonKind::FlatToggle:
        if (AutomaticCheck) {
            // The check flips before OnCheck, so the handler sees the new value.
            FChecked = !FChecked;
            UpdateColors();
            Redraw();
        }
        if (OnCheck)
            OnCheck(this);
        break;
    case FXButtonKind::Dropdown:
        if (DropDown)
            DropDown->PopupAtPoint(mapToGlobal(QPoint(0, height() + 5)));
        if (guard && OnDropDown)
            OnDropDown(this);
        break;
    case FXButtonKind::Link:
        if (!HyperLinkURL.isEmpty())
            QDesktopServices::openUrl(QUrl(HyperLinkURL));
        if (OnOpenLink)
            OnOpenLink(this);
        break;
    default:
        break;
    }
    if (!guard)
        return;
    if (AutoStateToggle)
        SetStateEnabled(StateDuration != 0 ? true : !FStateEnabled);
    if (QWidget *w = window(); w && w != this) {
        bool sendModal = true;
        // OnBeforeModalResult may set sendModal to false to keep the window open; a ModalResult of
        // 0 never sends anything.
        if (OnBeforeModalResult)
            OnBeforeModalResult(this, sendModal);
        if (!guard)
            return;
        if (sendModal && ModalResult != 0) {
            // Dialogs close with the result; other windows only receive it as the "ModalResult"
            // property.
            if (auto *d = qobject_cast<QDialog *>(w))
                d->done(ModalResult);
            else
                w->setProperty("ModalResult", ModalResult);
        }
    }
    if (guard)
        FXWindowsControl::Click();
}
