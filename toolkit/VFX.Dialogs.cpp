#include "VFX.Dialogs.h"

#include "VFX.Button.h"
#include "VFX.Colors.h"
#include "VFX.Controls.h"
#include "VFX.Graphics.h"
#include "VFX.IconFont.h"
#include "VFX.IconSelect.h"
#include "VFX.StandardIcon.h"
#include "VFX.TextBox.h"
#include "VFX.ThemeManager.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <algorithm>

// --- standard buttons ---------------------------------------------------------------------------

namespace {

struct StandardButtonRow
{
    const char *Label;
    int Result;
};
constexpr StandardButtonRow StandardButtonTable[12] = {
    {"Yes", FXModalResult::Yes},         {"No", FXModalResult::No},
    {"Ok", FXModalResult::Ok},           {"Cancel", FXModalResult::Cancel},
    {"Abort", FXModalResult::Abort},     {"Retry", FXModalResult::Retry},
    {"Ignore", FXModalResult::Ignore},   {"All", FXModalResult::All},
    {"No to All", FXModalResult::NoToAll}, {"Yes to All", FXModalResult::YesToAll},
    {"Help", FXModalResult::Help},       {"Close", FXModalResult::Close},
};

constexpr int MaxDialogWidth = 1000;

} // namespace

QString StandardButtonLabel(StandardButton B)
{
    return QString::fromLatin1(StandardButtonTable[int(B)].Label);
}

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

int DynamicButtonWidth(const QString &Text, bool HasIcon, int ButtonWidth)
{
    const QFontMetrics fm(FontFromHeight(ThemeManager->FormFont, ThemeManager->FormFontHeight));
    int w = fm.horizontalAdvance(Text);
    w += HasIcon ? VFX::Round(1.25 * fm.boundingRect(QStringLiteral("Aa.")).height()) + 25 : 20;
    return std::max(w, ButtonWidth);
}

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
    const int lines = int(WrapTextLines(Text, std::max(1, Width), fm).size());
    return lines * LineHeight(QStringLiteral("Abc."), fm);
}

QSize DialogContentSize(const FXDialogSizing &S)
{
    int W = 400, H = 0;
    const int B = DialogButtonsWidth(S);
    if (!S.ButtonWidths.isEmpty()) {
        W = std::max(400, B);
        H = std::max(0, 2 * S.ButtonSpacing + S.ButtonHeight);
    }
    int w = B, h = 0;
    if (!S.Title.isEmpty() || !S.Text.isEmpty()) {
        if (!S.Title.isEmpty()) {
            const QFontMetrics fm(S.TitleFont);
            h += LineHeight(QStringLiteral("Abc."), fm) + 8;
            const int tw = fm.horizontalAdvance(S.Title);
            if (tw > w)
                w = std::min(tw, MaxDialogWidth);
        }
        if (!S.Text.isEmpty()) {
            // Widen in 50-pixel steps until the text block is no taller than a third of its width.
            int x = w;
            while (x < MaxDialogWidth && DialogTextHeight(S.Text, S.TextFont, x) > x / 3)
                x += 50;
            if (x != w)
                w = std::min(x, MaxDialogWidth);
            h += DialogTextHeight(S.Text, S.TextFont, x);
        }
        h += 25;
    }
    if (S.IconSize > 0) {
        w += S.IconSize + 10;
        h = std::max(h, S.IconSize + 10);
    }
    if (S.InputBox)
        h += 60;
    return QSize(std::max(W, w), H + h);
}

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
        SetTransparent(false);
        setFocusPolicy(Qt::NoFocus);
    }
    FXColor Background() const override
    {
        const FXCompleteColorSet *c = ThemeManager->SystemColor();
        return FKind == FXColorKind::BackgroundInterior ? c->BackGroundInterior() : c->BackGround();
    }

protected:
    void PaintBuffer(QPainter &Canvas) override { Canvas.fillRect(rect(), ToQColor(Background())); }
    void mousePressEvent(QMouseEvent *e) override { e->ignore(); } // the window drags

private:
    FXColorKind FKind;
};

} // namespace

// The window a dialog object builds: frameless, with the toolkit's own caption strip, dragged by
// a press anywhere on it, centred on its parent (and moving the parent along), Enter and Escape
// for the default and cancel buttons.
class FXDialogComponentForm : public QDialog, public IFXComponent, public IFXControl
{
public:
    explicit FXDialogComponentForm(QWidget *Owner)
        : QDialog(Owner ? Owner->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint)
    {
        setAttribute(Qt::WA_QuitOnClose, false);
        setFont(FontFromHeight(ThemeManager->FormFont, ThemeManager->FormFontHeight));
        setModal(true);
    }

    QString Caption;
    bool ShowIcon = false;
    bool AutoCenter = true;
    bool ScreenCenter = false;
    bool AutoMoveParent = true;
    bool AutoSmoke = true;
    int TitlebarHeight() const { return 35; }

    void SetCloseBox(bool Value)
    {
        if (!Value || FCloseButton)
            return;
        FCloseButton = new FXButton(this);
        FCloseButton->SetButtonKind(FXButtonKind::Flat);
        FCloseButton->SetText(QString());
        FCloseButton->SetShowText(false);
        FCloseButton->SetRoundness(0);
        FCloseButton->Image()->SetGlyphs(IconGlyph(0xE711));
        FCloseButton->setFocusPolicy(Qt::NoFocus);
        FCloseButton->OnClick = [this](QWidget *) { reject(); };
    }

    // IFXComponent / IFXControl
    void UpdateTheme(bool UpdateChildren) override
    {
        update();
        if (!UpdateChildren)
            return;
        for (QObject *o : children())
            if (auto *c = dynamic_cast<IFXComponent *>(o))
                c->UpdateTheme(true);
    }
    bool IsContainer() const override { return true; }
    FXColor Background() const override { return ThemeManager->SystemColor()->BackGroundInterior(); }
    void Redraw(bool) override { update(); }

    int Run()
    {
        AlignControls(this);
        if (FCloseButton)
            FCloseButton->setGeometry(width() - 46, 0, 46, TitlebarHeight());
        return exec();
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        QDialog::showEvent(e);
        if (!FShownOnce) {
            FShownOnce = true;
            Place();
            // The default button, else the first dialog button, takes the focus unless a control
            // (the input box's edit) already has it.
            if (!focusWidget() || !isAncestorOf(focusWidget())) {
                FXButton *first = findChild<FXButton *>(QStringLiteral("DialogButton0"));
                FXButton *def = Find(true);
                if (FXButton *b = def && def->isEnabled() ? def : first)
                    b->setFocus(Qt::OtherFocusReason);
            }
        }
        FLastPos = pos();
    }

    void moveEvent(QMoveEvent *e) override
    {
        QDialog::moveEvent(e);
        // Dragging the dialog drags its parent: the parent's centre stays under the dialog's.
        QWidget *p = parentWidget();
        if (FShownOnce && isVisible() && AutoMoveParent && AutoCenter && p && !FPlacing) {
            const QPoint delta = pos() - FLastPos;
            if (!delta.isNull())
                p->move(p->pos() + delta);
        }
        FLastPos = pos();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const FXCompleteColorSet *c = ThemeManager->SystemColor();
        p.fillRect(rect(), ToQColor(c->BackGroundInterior()));
        if (!Caption.isEmpty()) {
            p.setPen(ToQColor(c->ForeGround()));
            QFont f = font();
            f.setPixelSize(std::max(1, f.pixelSize() > 0 ? f.pixelSize() * 2 / 3 : 14));
            p.setFont(f);
            DrawTextInRect(p, QRect(12, 0, width() - 60, TitlebarHeight()), Caption,
                           FXTextFlag::VerticalCenter | FXTextFlag::Left | FXTextFlag::TrimDots);
        }
        // A fine outline: the window has no system frame.
        p.setPen(ToQColor(BlendColors(c->BackGround(), c->ForeGround(), 60)));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }

    void keyPressEvent(QKeyEvent *e) override
    {
        const int key = e->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
            if (FXButton *b = Find(true); b && b->isEnabled() && b->isVisible())
                b->Click();
            e->accept();
            return;
        }
        if (key == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
            if (FXButton *b = Find(false); b && b->isEnabled() && b->isVisible())
                b->Click();
            else
                reject();
            e->accept();
            return;
        }
        QDialog::keyPressEvent(e);
    }

    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() != Qt::LeftButton)
            return QDialog::mousePressEvent(e);
        FDragOrigin = e->globalPosition().toPoint() - frameGeometry().topLeft();
        FDragging = !(windowHandle() && windowHandle()->startSystemMove());
        e->accept();
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (FDragging && (e->buttons() & Qt::LeftButton))
            move(e->globalPosition().toPoint() - FDragOrigin);
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        FDragging = false;
        e->accept();
    }

private:
    FXButton *Find(bool Default) const
    {
        for (FXButton *b : findChildren<FXButton *>())
            if (Default ? b->Default : b->Cancel)
                return b;
        return nullptr;
    }

    void Place()
    {
        FPlacing = true;
        QWidget *p = parentWidget();
        if (AutoCenter && p) {
            const QRect pr = p->frameGeometry();
            move(pr.left() + (pr.width() - width()) / 2, pr.top() + (pr.height() - height()) / 2);
        } else if (AutoCenter || ScreenCenter) {
            if (QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen()) {
                const QRect a = s->availableGeometry();
                move(a.left() + (a.width() - width()) / 2, a.top() + (a.height() - height()) / 2);
            }
        }
        FPlacing = false;
    }

    FXButton *FCloseButton = nullptr;
    bool FShownOnce = false;
    bool FPlacing = false;
    bool FDragging = false;
    QPoint FDragOrigin;
    QPoint FLastPos;
};

// --- FXBaseDialog -------------------------------------------------------------------------------

FXBaseDialog::FXBaseDialog() = default;

FXBaseDialog::~FXBaseDialog()
{
    delete FForm;
}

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
    FResolvedParent = parent;

    auto *form = new FXDialogComponentForm(parent);
    FForm = form;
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

    form->setWindowTitle(TitlebarText);
    form->Caption = TitlebarText;
    form->ShowIcon = TitlebarIcon;
    form->SetCloseBox(TitlebarClose);
    form->AutoMoveParent = Flags.testFlag(FXDialogFlag::MoveParent);
    form->AutoSmoke = Flags.testFlag(FXDialogFlag::ParentSmoke);
    form->AutoCenter = Flags.testFlag(FXDialogFlag::ParentCenter);
    form->ScreenCenter = !form->AutoCenter && Flags.testFlag(FXDialogFlag::ScreenCenter);

    const QSize content = ContentSize();
    const int left = ContentPadding.width() + ContentShiftX();
    const int top = ContentPadding.height();
    const int tb = form->TitlebarHeight();
    form->setFixedSize(content.width() + 2 * left, content.height() + 2 * top + tb);
    QRect usable(left, top + tb, content.width(), content.height());
    Build(form, usable);
    form->Run();
    Finished(form);
}

// --- FXButtonedDialog ---------------------------------------------------------------------------

void FXButtonedDialog::AddButton(const QString &Text, const QString &FontIcon, bool Highlighted, int Tag)
{
    FButtons.append(FXDialogButtonInfo{Text, FontIcon, Highlighted, Tag});
}

void FXButtonedDialog::RemoveButton(int Index)
{
    if (Index >= 0 && Index < FButtons.size())
        FButtons.removeAt(Index);
}

int FXButtonedDialog::ButtonPixelWidth(int Index) const
{
    const FXDialogButtonInfo &b = FButtons[Index];
    return ButtonDynamicSizing ? DynamicButtonWidth(b.Text, !b.FontIcon.isEmpty(), ButtonWidth) : ButtonWidth;
}

FXDialogSizing FXButtonedDialog::Sizing() const
{
    FXDialogSizing s;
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
    FClickedButton = -1;
    if (FButtons.isEmpty())
        return;
    auto *row = new FXDialogPanel(Form, FXColorKind::Background);
    row->setObjectName(QStringLiteral("ButtonRow"));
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
        b->Default = i == ButtonDefault;
        b->Cancel = i == ButtonCancel;
        b->MarginsFill()->SetRight(ButtonSpacing);
        b->resize(ButtonPixelWidth(i), ButtonHeight);
        b->SetAlign(ButtonAlignment == FXLayout::Beginning ? FXAlign::Left : FXAlign::Right);
        b->ModalResult = FXModalResult::Close;
        b->SetTag(info.Tag);
        b->OnBeforeModalResult = [this, i](QWidget *, bool &) {
            FClickedButton = i;
            FClickedTag = FButtons[i].Tag;
        };
    }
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
        t->setGeometry(Usable.left(), Usable.top(), Usable.width(), QFontMetrics(TitleFont).height());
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
    ClearButtons();
    AddButton(QStringLiteral("OK"), QString(), true, 0);
    ButtonDefault = 0;
    // Escape dismisses a message as OK does.
    ButtonCancel = 0;
    Run();
}

int FXDialog::Execute()
{
    Run();
    return FClickedButton;
}

// --- FXIconDialog -------------------------------------------------------------------------------

FXDialogSizing FXIconDialog::Sizing() const
{
    FXDialogSizing s = FXDialog::Sizing();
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
        icon->setGeometry(Usable.left() - 10 - IconSize, Usable.top(), IconSize, IconSize);
    }
    FXDialog::Build(Form, Usable);
}

// --- FXModalDialog ------------------------------------------------------------------------------

FXModalDialog::FXModalDialog()
{
    for (int i = 0; i < 12; ++i)
        ButtonLabels << StandardButtonLabel(StandardButton(i));
}

int FXModalDialog::Execute()
{
    ClearButtons();
    StandardButton highlight = StandardButton::Ok;
    bool any = false;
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
        AddButton(i < ButtonLabels.size() ? ButtonLabels[i] : StandardButtonLabel(b), QString(), hl, i);
    }
    // Escape: Cancel, else Close, else the only button.
    ButtonCancel = cancel >= 0 ? cancel : close >= 0 ? close : ButtonCount() == 1 ? 0 : -1;
    Run();
    if (FClickedButton < 0)
        return FXModalResult::None;
    return StandardButtonModalResult(StandardButton(FClickedTag));
}
