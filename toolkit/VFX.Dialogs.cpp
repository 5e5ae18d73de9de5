/*
 * Dialog objects are laid out in two passes. DialogContentSize first computes the content size
 * from font metrics alone. FXBaseDialog::Run then resolves a parent window, creates a fixed-size
 * FXDialogComponentForm that is that content plus padding and the title bar, and calls the virtual
 * Build. Along the FXIconDialog chain, Build places the icon, then the bottom button row, then the
 * title and text, each moving the top of the shared Usable rectangle down. A button click records
 * its index and Tag before the modal loop ends. Finished runs next, then a scope guard deletes the
 * form, and each Execute turns the recorded click into its own result.
 */
#include "VFX.Dialogs.h"

#include "VFX.Button.h"
#include "VFX.Colors.h"
#include "VFX.Controls.h"
#include "VFX.Forms.h"
#include "VFX.Graphics.h"
#include "VFX.IconSelect.h"
#include "VFX.StandardIcon.h"
#include "VFX.TextBox.h"
#include "VFX.ThemeManager.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

// --- standard buttons ---------------------------------------------------------------------------

namespace {

// The label and modal result of one standard button.
struct StandardButtonRow
{
    const char *Label;
    int Result;
};
// Indexed by int(StandardButton), so the rows must stay in enum order, Yes through Close.
// StandardButtonLabel, StandardButtonModalResult and FXModalDialog's loops over 0–11 all rely on
// this.
constexpr StandardButtonRow StandardButtonTable[12] = {
    {"Yes", FXModalResult::Yes},         {"No", FXModalResult::No},
    {"Ok", FXModalResult::Ok},           {"Cancel", FXModalResult::Cancel},
    {"Abort", FXModalResult::Abort},     {"Retry", FXModalResult::Retry},
    {"Ignore", FXModalResult::Ignore},   {"All", FXModalResult::All},
    {"No to All", FXModalResult::NoToAll}, {"Yes to All", FXModalResult::YesToAll},
    {"Help", FXModalResult::Help},       {"Close", FXModalResult::Close},
};

// Upper bound in pixels when a title or text widens the content.
constexpr int MaxDialogWidth = 1000;

} // namespace

// B must be one of the twelve enum values; the index is not range-checked.
QString StandardButtonLabel(StandardButton B)
{
    return QString::fromLatin1(StandardButtonTable[int(B)].Label);
}

// Example: StandardButton::Retry is row 5, which gives FXModalResult::Retry, 4.
int StandardButtonModalResult(StandardButton B)
{
    return StandardButtonTable[int(B)].Result;
}

// --- sizing -------------------------------------------------------------------------------------

QFont DialogTitleFont()
{
    return FontFromPoints(DefaultFormFontFamily(), 14, true);
}

QFont DialogTextFont()
{
    return FontFromPoints(DefaultFormFontFamily(), 11);
}

QFont DialogEditFont()
{
    return FontFromPoints(DefaultFormFontFamily(), 12);
}

// Example: a 60 px text with no icon gives 80, which rises to the ButtonWidth of 110. With an
// icon, a 16 px "Aa." height adds round(20) + 25 = 45, so 105 again becomes 110.
int DynamicButtonWidth(const QString &Text, bool HasIcon, int ButtonWidth)
{
    const QFontMetrics fm(FontFromHeight(ThemeManager->FormFont, ThemeManager->FormFontHeight));
    int w = fm.horizontalAdvance(Text);
    w += HasIcon ? VFX::Round(1.25 * fm.boundingRect(QStringLiteral("Aa.")).height()) + 25 : 20;
    return std::max(w, ButtonWidth);
}

// Fixed sizing: two buttons of 110 with spacing 10 give (110 + 10) × 2 + 10 = 250. Dynamic sizing
// sums each width plus spacing, so widths 110 and 130 give 120 + 140 = 260.
int DialogButtonsWidth(const FXDialogSizing &S)
{
    const int count = int(S.ButtonWidths.size());
    if (!S.ButtonDynamicSizing)
        return (S.ButtonWidth + S.ButtonSpacing) * count + S.ButtonSpacing;
    int total = 0;
    for (int w : S.ButtonWidths)
        total += w + S.ButtonSpacing;
    return total;
}

int DialogTextHeight(const QString &Text, const QFont &Font, int Width)
{
    const QFontMetrics fm(Font);
    // Width is floored at 1 so the wrapper is never asked for a zero width.
    const int lines = int(WrapTextLines(Text, std::max(1, Width), fm).size());
    return lines * LineHeight(QStringLiteral("Abc."), fm);
}

// W and H are the button-row floor: at least 400 wide, and 2 × spacing + height tall, which is 55
// with the defaults. w and h come from the header and icon. The result is the larger width, with
// the heights stacked.
QSize DialogContentSize(const FXDialogSizing &S)
{
    int W = 400, H = 0;
    const int B = DialogButtonsWidth(S);
    if (!S.ButtonWidths.isEmpty()) {
        W = std::max(400, B);
        H = std::max(0, 2 * S.ButtonSpacing + S.ButtonHeight);
    }
    // w starts at the button-row width rather than 400, so the title or text widens the dialog
    // only past the buttons.
    int w = B, h = 0;
    if (!S.Title.isEmpty() || !S.Text.isEmpty()) {
        if (!S.Title.isEmpty()) {
            const QFontMetrics fm(S.TitleFont);
            h += LineHeight(QStringLiteral("Abc."), fm) + 8;
            const int tw = fm.horizontalAdvance(S.Title);
            // A title wider than everything so far widens the content, up to 1000. Anything still
            // wider is cut with an ellipsis in FXHeaderedDialog::Build.
            if (tw > w)
                w = std::min(tw, MaxDialogWidth);
        }
        if (!S.Text.isEmpty()) {
            // Widen in 50-pixel steps until the text block is no taller than a third of its width.
            int x = w;
            while (x < MaxDialogWidth && DialogTextHeight(S.Text, S.TextFont, x) > x / 3)
                x += 50;
            // x only grows from w, so the width never shrinks. The min catches a last 50 px step
            // that overshoots 1000, for example 980 becoming 1030.
            if (x != w)
                w = std::min(x, MaxDialogWidth);
            // The height is measured at x, the last width the loop tried.
            h += DialogTextHeight(S.Text, S.TextFont, x);
        }
        // The same 25 px gap below the header that FXHeaderedDialog::Build adds, so the measured
        // and built layouts agree.
        h += 25;
    }
    // Widens by the icon plus its 10 px gap, matching FXIconDialog::ContentShiftX, and makes the
    // header at least as tall as the icon plus 10.
    if (S.IconSize > 0) {
        w += S.IconSize + 10;
        h = std::max(h, S.IconSize + 10);
    }
    // Room for an input box's edit below the text.
    if (S.InputBox)
        h += 60;
    return QSize(std::max(W, w), H + h);
}

// An active window that is hidden, or that is not a top-level widget, yields null.
QWidget *FindDialogParent()
{
    QWidget *active = QApplication::activeWindow();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w == active)
            return w;
    return nullptr;
}

// --- the dialog window --------------------------------------------------------------------------

namespace {

// A docked area painted in one of the look's colours.
class FXDialogPanel : public FXContainerWindowsControl
{
public:
    FXDialogPanel(QWidget *Parent, FXColorKind Kind) : FXContainerWindowsControl(Parent), FKind(Kind)
    {
        // An opaque panel with no focus, so Tab skips it and it paints its own fill.
        SetTransparent(false);
        setFocusPolicy(Qt::NoFocus);
    }
    FXColor Background() const override
    {
        const FXCompleteColorSet *c = ThemeManager->SystemColor();
        // Only BackgroundInterior picks the interior colour; every other kind gets the plain
        // background.
        return FKind == FXColorKind::BackgroundInterior ? c->BackGroundInterior() : c->BackGround();
    }

protected:
    void PaintBuffer(QPainter &Canvas) override { Canvas.fillRect(rect(), ToQColor(Background())); }
    // The ignored press passes up to the form, whose mousePressEvent starts the window move.
    void mousePressEvent(QMouseEvent *e) override { e->ignore(); } // the window drags

private:
    FXColorKind FKind;
};

} // namespace

// The window a dialog object builds: a toolkit dialog window with the interior colour, a 35-high
// caption bar, dragged by a press anywhere on it.
class FXDialogComponentForm : public FXDialogForm
{
public:
    explicit FXDialogComponentForm(QWidget *Owner) : FXDialogForm(Owner)
    {
        // Closing this window, even as the last visible one, does not end the application.
        setAttribute(Qt::WA_QuitOnClose, false);
        SetBackgroundColor(FXBackgroundColor::Content);
        SetBorderStyle(FXFormBorderStyle::Single);
        TitleBarPanel()->SetHeight(35);
    }
    // Set by FXBaseDialog::Run, and honoured only when AutoCenter is off.
    bool ScreenCenter = false;

    int Run()
    {
        // Lays out the docked children before the window is placed and shown.
        AlignControls(this);
        if (!AutoCenter && ScreenCenter)
            if (QScreen *s = QGuiApplication::primaryScreen()) {
                const QRect a = s->availableGeometry();
                // Example: a 1920 × 1040 available area at (0, 0) and a 500-wide form give x =
                // 710.
                move(a.left() + (a.width() - width()) / 2, a.top() + (a.height() - height()) / 2);
            }
        return ShowModal();
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        FXDialogForm::showEvent(e);
        // Focus is placed on the first show only; later shows keep whatever had the focus.
        if (FShownOnce)
            return;
        FShownOnce = true;
        // The default button, else the first dialog button, takes the focus unless a control (the
        // input box's edit) already has it.
        if (!focusWidget() || !isAncestorOf(focusWidget()) || focusWidget() == TitleBarPanel()) {
            // The name is set by FXButtonedDialog::Build for the button at index 0.
            FXButton *first = findChild<FXButton *>(QStringLiteral("DialogButton0"));
            FXButton *def = DefaultButton();
            if (FXButton *b = def ? def : first)
                b->setFocus(Qt::OtherFocusReason);
        }
    }

    void mousePressEvent(QMouseEvent *e) override
    {
        // A left press that no child consumed starts a window move. Other buttons go to the base
        // form.
        if (e->button() == Qt::LeftButton) {
            StartWindowMove(this, e->globalPosition().toPoint());
            e->accept();
            return;
        }
        FXDialogForm::mousePressEvent(e);
    }

private:
    bool FShownOnce = false;
};

// --- FXBaseDialog -------------------------------------------------------------------------------

FXBaseDialog::FXBaseDialog() = default;

FXBaseDialog::~FXBaseDialog()
{
    // Outside Run, FForm is null, so this deletes nothing.
    delete FForm;
}

// The parent is chosen in order: the caller's Parent, then the active window if GetParentActive is
// set, then the first visible top-level window that is not a dialog, popup or tooltip if
// GetParentMain is set. It may stay null.
void FXBaseDialog::Run()
{
    QWidget *parent = Parent;
    if (!parent && Flags.testFlag(FXDialogFlag::GetParentActive))
        parent = QApplication::activeWindow();
    if (!parent && Flags.testFlag(FXDialogFlag::GetParentMain))
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowType() != Qt::Dialog && w->windowType() != Qt::Popup &&
                w->windowType() != Qt::ToolTip) {
                parent = w;
                break;
            }
    // Held in a QPointer, so a parent destroyed during the modal loop reads as null at the end of
    // Run.
    FResolvedParent = parent;

    auto *form = new FXDialogComponentForm(parent);
    FForm = form;
    // This guard runs on every exit from Run, including an exception thrown from Build or
    // Finished. It deletes the form and clears both pointers so Form() returns null again.
    struct Cleanup
    {
        FXBaseDialog *D;
        ~Cleanup()
        {
            delete D->FForm;
            D->FForm = nullptr;
            D->FResolvedParent = nullptr;
        }
    } cleanup{this};

    form->SetCaption(TitlebarText);
    form->TitleBarPanel()->SetShowIcon(TitlebarIcon);
    // The close button exists only through the system-menu border icon.
    form->SetBorderIcons(TitlebarClose ? FXBorderIcons(FXBorderIcon::SystemMenu) : FXBorderIcons());
    form->AutoMoveParent = Flags.testFlag(FXDialogFlag::MoveParent);
    form->AutoSmoke = Flags.testFlag(FXDialogFlag::ParentSmoke);
    form->AutoCenter = Flags.testFlag(FXDialogFlag::ParentCenter);
    // Screen centring applies only when parent centring is off.
    form->ScreenCenter = !form->AutoCenter && Flags.testFlag(FXDialogFlag::ScreenCenter);

    // ContentSize is virtual, so the most derived class's Sizing decides the size.
    const QSize content = ContentSize();
    const int left = ContentPadding.width() + ContentShiftX();
    const int top = ContentPadding.height();
    const int tb = form->GetTitlebarHeight();
    // Example: content 400 × 55, padding 20 × 5, no icon, 35 px title bar: left = 20, so the form
    // is 440 × (55 + 10 + 35) = 440 × 100. A 50 px icon makes left 80, leaving the icon's strip to
    // the left of Usable.
    form->setFixedSize(content.width() + 2 * left, content.height() + 2 * top + tb);
    QRect usable(left, top + tb, content.width(), content.height());
    // Build places the controls, and each part moves Usable's top down past what it added.
    Build(form, usable);
    form->Run();
    // Called before the guard deletes the form, so the results can still be read from it.
    Finished(form);
    // The window below is active again at once, as the owner of a closed modal dialog is, so a
    // dialog that follows right away (a confirmation) finds it as its parent.
    if (QWidget *p = FResolvedParent; p && p->isVisible()) {
        p->activateWindow();
        if (QApplication::activeWindow() != p)
            QApplication::setActiveWindow(p);
    }
}

// --- FXButtonedDialog ---------------------------------------------------------------------------

void FXButtonedDialog::AddButton(const QString &Text, const QString &FontIcon, bool Highlighted, int Tag)
{
    FButtons.append(FXDialogButtonInfo{Text, FontIcon, Highlighted, Tag});
}

void FXButtonedDialog::RemoveButton(int Index)
{
    // An out-of-range index is ignored.
    if (Index >= 0 && Index < FButtons.size())
        FButtons.removeAt(Index);
}

int FXButtonedDialog::ButtonPixelWidth(int Index) const
{
    // Index must be a valid button index.
    const FXDialogButtonInfo &b = FButtons[Index];
    return ButtonDynamicSizing ? DynamicButtonWidth(b.Text, !b.FontIcon.isEmpty(), ButtonWidth) : ButtonWidth;
}

FXDialogSizing FXButtonedDialog::Sizing() const
{
    FXDialogSizing s;
    // The widths are recomputed from the current buttons on each call, so they follow AddButton
    // and RemoveButton.
    for (int i = 0; i < FButtons.size(); ++i)
        s.ButtonWidths << ButtonPixelWidth(i);
    s.ButtonDynamicSizing = ButtonDynamicSizing;
    s.ButtonSpacing = ButtonSpacing;
    s.ButtonWidth = ButtonWidth;
    s.ButtonHeight = ButtonHeight;
    return s;
}

QSize FXButtonedDialog::ContentSize() const
{
    return DialogContentSize(Sizing());
}

void FXButtonedDialog::Build(QWidget *Form, QRect &Usable)
{
    // Reset so a window closed without a button leaves -1. FClickedTag keeps its previous value.
    FClickedButton = -1;
    if (FButtons.isEmpty())
        return;
    auto *row = new FXDialogPanel(Form, FXColorKind::Background);
    row->setObjectName(QStringLiteral("ButtonRow"));
    // The row spans the full form width and is docked to the bottom. Its height, 2 × ButtonSpacing
    // + ButtonHeight, matches H in DialogContentSize.
    row->resize(Form->width(), 2 * ButtonSpacing + ButtonHeight);
    row->PaddingFill()->SetTop(ButtonSpacing);
    row->PaddingFill()->SetLeft(ButtonSpacing);
    row->PaddingFill()->SetBottom(ButtonSpacing);
    if (ButtonAlignment == FXLayout::Center)
        row->PaddingFill()->SetRight((Form->width() - DialogButtonsWidth(Sizing())) / 2);
    row->SetAlign(FXAlign::Bottom);
    for (int i = 0; i < FButtons.size(); ++i) {
        const FXDialogButtonInfo &info = FButtons[i];
        auto *b = new FXButton(row);
        b->setObjectName(QStringLiteral("DialogButton%1").arg(i));
        b->SetText(info.Text);
        if (info.FontIcon.isEmpty())
            b->Image()->SetIconType(FXIconType::None);
        else
            b->Image()->SetGlyphs(info.FontIcon);
        b->SetButtonKind(info.Highlight ? FXButtonKind::Accent : FXButtonKind::Normal);
        // Indices of -1 match no button.
        b->Default = i == ButtonDefault;
        b->Cancel = i == ButtonCancel;
        b->MarginsFill()->SetRight(ButtonSpacing);
        b->resize(ButtonPixelWidth(i), ButtonHeight);
        b->SetAlign(ButtonAlignment == FXLayout::Beginning ? FXAlign::Left : FXAlign::Right);
        // Every button closes the window with Close; callers read the recorded index or Tag
        // instead.
        b->ModalResult = FXModalResult::Close;
        b->SetTag(info.Tag);
        // Runs before the modal result is applied and records which button ended the dialog. It
        // captures this, which stays valid because Run deletes the form before it returns.
        b->OnBeforeModalResult = [this, i](QWidget *, bool &) {
            FClickedButton = i;
            FClickedTag = FButtons[i].Tag;
        };
    }
    // Lays out the docked buttons inside the row.
    AlignControls(row);
}

// --- FXHeaderedDialog ---------------------------------------------------------------------------

FXHeaderedDialog::FXHeaderedDialog() : TitleFont(DialogTitleFont()), TextFont(DialogTextFont()) {}

FXDialogSizing FXHeaderedDialog::Sizing() const
{
    FXDialogSizing s = FXButtonedDialog::Sizing();
    s.Title = Title;
    s.Text = Text;
    s.TitleFont = TitleFont;
    s.TextFont = TextFont;
    return s;
}

void FXHeaderedDialog::Build(QWidget *Form, QRect &Usable)
{
    // The button row is docked at the bottom first; the header is then placed from Usable's top.
    FXButtonedDialog::Build(Form, Usable);
    if (!Title.isEmpty()) {
        auto *t = new FXTextBox(Form);
        t->setObjectName(QStringLiteral("DialogTitle"));
        t->setAttribute(Qt::WA_TransparentForMouseEvents);
        t->setFocusPolicy(Qt::NoFocus);
        t->setFont(TitleFont);
        t->SetAutoSize(false);
        t->SetText(Title);
        t->SetElipsis(true);
        // One font line high. The ellipsis shortens a title wider than the content, which
        // DialogContentSize caps at 1000.
        t->setGeometry(Usable.left(), Usable.top(), Usable.width(), QFontMetrics(TitleFont).height());
        // The 8 px gap matches the + 8 in DialogContentSize.
        Usable.setTop(Usable.top() + t->height() + 8);
    }
    if (!Text.isEmpty()) {
        auto *t = new FXTextBox(Form);
        t->setObjectName(QStringLiteral("DialogText"));
        t->setAttribute(Qt::WA_TransparentForMouseEvents);
        t->setFocusPolicy(Qt::NoFocus);
        t->setFont(TextFont);
        t->SetAutoSize(false);
        t->SetWordWrap(true);
        t->SetLayoutVertical(FXLayout::Beginning);
        t->SetText(Text);
        // The height comes from wrapping at the actual usable width inside a practically unbounded
        // height.
        const int h = MeasureTextRect(TextFont, QRect(0, 0, Usable.width(), 100000), Text, FXTextFlag::WordWrap).height();
        t->setGeometry(Usable.left(), Usable.top(), Usable.width(), h);
        Usable.setTop(Usable.top() + h);
    }
    if (!Title.isEmpty() || !Text.isEmpty())
        Usable.setTop(Usable.top() + 25);
}

// --- FXMessageBox, FXDialog ---------------------------------------------------------------------

void FXMessageBox::Execute()
{
    // Any caller-added buttons are cleared on every Execute.
    ClearButtons();
    AddButton(QStringLiteral("OK"), QString(), true, 0);
    // A single button at index 0 is both the default and the cancel button.
    ButtonDefault = 0;
    // Escape dismisses a message as OK does.
    ButtonCancel = 0;
    Run();
}

int FXDialog::Execute()
{
    Run();
    // The index recorded by the clicked button, or -1 from FXButtonedDialog::Build's reset.
    return FClickedButton;
}

// --- FXIconDialog -------------------------------------------------------------------------------

FXDialogSizing FXIconDialog::Sizing() const
{
    FXDialogSizing s = FXDialog::Sizing();
    // Kind None gives no icon; ContentShiftX then returns 0 as well.
    if (Kind != FXDialogKind::None)
        s.IconSize = IconSize;
    return s;
}

int FXIconDialog::ContentShiftX() const
{
    return Kind != FXDialogKind::None ? IconSize + 10 : 0;
}

void FXIconDialog::Build(QWidget *Form, QRect &Usable)
{
    if (Kind != FXDialogKind::None) {
        // Indexed by int(Kind), so the order must follow FXDialogKind; Success shows the
        // checkmark.
        static const FXStandardIconType map[] = {
            FXStandardIconType::None,     FXStandardIconType::Information, FXStandardIconType::Error,
            FXStandardIconType::Question, FXStandardIconType::Checkmark,   FXStandardIconType::Warning,
            FXStandardIconType::Star,
        };
        auto *icon = new FXStandardIcon(Form);
        icon->setObjectName(QStringLiteral("DialogIcon"));
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        icon->setFocusPolicy(Qt::NoFocus);
        icon->SetSelectedIcon(map[int(Kind)]);
        // The icon sits in the strip that ContentShiftX reserved. Example: Usable.left = 80 and
        // IconSize 50 give x = 20, the padding.
        icon->setGeometry(Usable.left() - 10 - IconSize, Usable.top(), IconSize, IconSize);
    }
    FXDialog::Build(Form, Usable);
}

// --- FXModalDialog ------------------------------------------------------------------------------

FXModalDialog::FXModalDialog()
{
    // One default label per standard button, in enum order. Callers may replace entries before
    // Execute.
    for (int i = 0; i < 12; ++i)
        ButtonLabels << StandardButtonLabel(StandardButton(i));
}

int FXModalDialog::Execute()
{
    ClearButtons();
    StandardButton highlight = StandardButton::Ok;
    bool any = false;
    // The first of Yes, Ok, Retry, All, YesToAll present in the mask becomes the highlighted
    // default. Example: Buttons = 3 (Yes, No) highlights Yes. Buttons = 10 (No, Cancel) highlights
    // nothing and has no default.
    for (StandardButton b : {StandardButton::Yes, StandardButton::Ok, StandardButton::Retry, StandardButton::All,
                             StandardButton::YesToAll})
        if (Buttons & ButtonBit(b)) {
            highlight = b;
            any = true;
            break;
        }
    ButtonDefault = -1;
    ButtonCancel = -1;
    int cancel = -1, close = -1;
    // Buttons are added in enum order, so a button's index in FButtons can differ from its enum
    // number. Its Tag keeps the enum number.
    for (int i = 0; i < 12; ++i) {
        const auto b = StandardButton(i);
        if (!(Buttons & ButtonBit(b)))
            continue;
        const bool hl = any && b == highlight;
        if (hl)
            ButtonDefault = ButtonCount();
        if (b == StandardButton::Cancel)
            cancel = ButtonCount();
        if (b == StandardButton::Close)
            close = ButtonCount();
        // Falls back to the built-in label when ButtonLabels has fewer than i + 1 entries.
        AddButton(i < ButtonLabels.size() ? ButtonLabels[i] : StandardButtonLabel(b), QString(), hl, i);
    }
    // Escape: Cancel, else Close, else the only button.
    ButtonCancel = cancel >= 0 ? cancel : close >= 0 ? close : ButtonCount() == 1 ? 0 : -1;
    Run();
    if (FClickedButton < 0)
        return FXModalResult::None;
    // Example: Buttons = 3 and No is clicked: Tag 1 maps to result 7.
    return StandardButtonModalResult(StandardButton(FClickedTag));
}
