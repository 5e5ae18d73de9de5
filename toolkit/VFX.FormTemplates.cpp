/*
 * Builds the fill-form templates and the update screens that the application manager shows.
 * FXFillForm covers a parent window's client area, follows its resizes through an event filter,
 * and lets presses on its own background and panels drag the window. The two templates build their
 * controls in BuildContents inside Content(). FXFormUpdateTemplate runs a chain of steps: a click
 * on Download, a timer, a worker-thread download, a queued DownloadDone on the UI thread, a timer,
 * the installer start, a timer, and finally OnCloseApplication. Any failing step ends in Fail.
 * InstallUpdateWindows hands lambdas wrapping these screens to SetUpdateWindows.
 */
#include "VFX.FormTemplates.h"

#include "VFX.Button.h"
#include "VFX.Colors.h"
#include "VFX.Forms.h"
#include "VFX.Graphics.h"
#include "VFX.Hint.h"
#include "VFX.IconFont.h"
#include "VFX.IconSelect.h"
#include "VFX.Layouts.h"
#include "VFX.QuickDialogs.h"
#include "VFX.TextBox.h"
#include "VFX.ThemeManager.h"

#include "VFX.AppManager.h"
#include "Vtr.Https.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <memory>

namespace {

// A picture slot showing the application's icon.
class FXAppIconBox : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // Paints nothing while the application has no window icon; otherwise scales that icon to the
    // whole widget.
    void paintEvent(QPaintEvent *) override
    {
        QIcon icon = QApplication::windowIcon();
        if (icon.isNull())
            return;
        QPainter p(this);
        icon.paint(&p, rect());
    }
};

// One icon-font glyph drawn in the text colour.
class FXGlyphBox : public FXWindowsControl
{
public:
    // Ignores focus and mouse input, so a press on the glyph reaches the panel underneath and
    // drags the window like any other press on a panel.
    FXGlyphBox(QWidget *Parent, char32_t CodePoint) : FXWindowsControl(Parent), FIcon(this)
    {
        FIcon.SetGlyphs(IconGlyph(CodePoint));
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void PaintBuffer(QPainter &Canvas) override
    {
        // Reads the system foreground on every paint, so the glyph follows a theme change without
        // storing a colour.
        Canvas.setPen(ToQColor(ThemeManager->SystemColor()->ForeGround()));
        FIcon.DrawIcon(Canvas, rect());
    }

private:
    FXIconSelect FIcon;
};

// Gives the new panel the parent's current width and the requested height. This is why the parent
// must already be laid out to its size when it is built.
FXContainerWindowsControl *NewPanel(QWidget *Parent, FXAlign Align, int Height, const QString &Name)
{
    auto *p = new FXContainerWindowsControl(Parent);
    p->setObjectName(Name);
    p->setFocusPolicy(Qt::NoFocus);
    p->resize(Parent->width(), Height);
    p->SetAlign(Align);
    return p;
}

// A word-wrapping text box docked at the top of its parent with the given margins.
FXTextBox *NewTextBox(QWidget *Parent, double Points, const QString &Text, int L, int T, int R, int B,
                      const QString &Name)
{
    auto *t = new FXTextBox(Parent);
    t->setObjectName(Name);
    t->setFocusPolicy(Qt::NoFocus);
    t->setAttribute(Qt::WA_TransparentForMouseEvents);
    t->setFont(FontFromPoints(DefaultFormFontFamily(), Points));
    t->SetWordWrap(true);
    t->SetLayoutVertical(FXLayout::Beginning);
    t->MarginsFill()->SetLeft(L);
    t->MarginsFill()->SetTop(T);
    t->MarginsFill()->SetRight(R);
    t->MarginsFill()->SetBottom(B);
    // Clamps the starting width to at least 1. With a parent 400 wide, L 75 and R 5 the box starts
    // 320 wide; a parent narrower than 80 gives 1. The height of 20 is only a start value before
    // alignment.
    t->resize(std::max(1, Parent->width() - L - R), 20);
    t->SetAlign(FXAlign::Top);
    t->SetText(Text);
    return t;
}

// The area holding a template's texts: scrolls vertically when they do not fit.
FXScrollLayout *NewScrollArea(QWidget *Parent)
{
    auto *a = new FXScrollLayout(Parent);
    a->setObjectName(QStringLiteral("ScrollArea"));
    a->setFocusPolicy(Qt::NoFocus);
    a->SetEnableHorizontal(false);
    // The area never scrolls sideways, so long lines wrap to its width instead of running past it.
    a->SetScrollExtendY(0);
    a->SetAlign(FXAlign::Client);
    return a;
}

// Every button starts at 200×50 and is docked right. Tag is what the update template's ButtonClick
// later switches on.
FXButton *NewButton(QWidget *Parent, const QString &Text, FXButtonKind Kind, char32_t Glyph, int Tag,
                    const QString &Name)
{
    auto *b = new FXButton(Parent);
    b->setObjectName(Name);
    b->SetText(Text);
    b->SetButtonKind(Kind);
    b->Image()->SetGlyphs(IconGlyph(Glyph));
    b->SetTag(Tag);
    b->resize(200, 50);
    b->SetAlign(FXAlign::Right);
    return b;
}

QStringList Dots()
{
    // The four items the animated progress box shows after its adder text: none, one, two and
    // three dots.
    return {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("...")};
}

} // namespace

// --- FXFillForm ---------------------------------------------------------------------------------

FXFillForm::FXFillForm(QWidget *Owner)
    : QWidget(Owner), FParentForm(Owner), FCustomColors(new FXColorSets(this, false))
{
    // Watches the owner so that its resizes can re-place this form (see eventFilter).
    if (Owner)
        Owner->installEventFilter(this);
    InitForm();
}

FXFillForm::~FXFillForm() = default;

void FXFillForm::InitForm()
{
    // The form paints its own background in paintEvent, so neither the style nor Qt fill it.
    setAttribute(Qt::WA_StyledBackground, false);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    setFont(FontFromHeight(ThemeManager->FormFont, ThemeManager->FormFontHeight));
    // Content is laid out twice. The first pass sizes Content to the placed form, because NewPanel
    // and NewTextBox read their parent's width. The second pass places what BuildContents added.
    // Here BuildContents dispatches to this class's empty version, because the derived part does
    // not exist yet.
    PlaceInParent();
    if (!FContent) {
        FContent = new FXContainerWindowsControl(this);
        FContent->setObjectName(QStringLiteral("Content"));
        FContent->setFocusPolicy(Qt::NoFocus);
        FContent->SetAlign(FXAlign::Client);
        FContent->MarginsFill()->SetAround(FMargin);
        // In Complete fill the form also covers the caption bar, so Content keeps that bar's
        // height clear at its top instead.
        if (FFillMode == FXFormFill::Complete)
            FContent->MarginsFill()->SetTop(ParentTitlebarHeight());
    }
    AlignControls(this);
    BuildContents();
    AlignControls(this);
    UpdateTheme(true);
    hide(); // shown by the caller, not with its parent
}

void FXFillForm::WatchContainers()
{
    // Presses on the form's panels (not on its controls) drag the window as well.
    for (FXContainerWindowsControl *c : findChildren<FXContainerWindowsControl *>())
        c->installEventFilter(this);
}

int FXFillForm::ParentTitlebarHeight() const
{
    // Only the toolkit's windows have a caption bar of their own.
    auto *f = qobject_cast<FXCustomForm *>(FParentForm.data());
    // Any other owner, or none, counts as having no caption bar: 0.
    return f ? f->GetTitlebarHeight() : 0;
}

void FXFillForm::SetFillMode(FXFormFill Value)
{
    if (Value == FFillMode)
        return;
    FFillMode = Value;
    // Switching modes moves the caption clearance between the form's position (TitleBar) and
    // Content's top margin (Complete).
    if (FContent)
        FContent->MarginsFill()->SetTop(FFillMode == FXFormFill::Complete ? ParentTitlebarHeight() : 0);
    PlaceInParent();
}

void FXFillForm::PlaceInParent()
{
    if (!FParentForm)
        return;
    // Takes the parent's full rectangle; in TitleBar mode the top moves down by the caption
    // height. Example: an 800×600 parent with a 32-high bar gives geometry (0, 32, 800, 568).
    // raise() keeps the form above the parent's other children.
    QRect r = FParentForm->rect();
    if (FFillMode == FXFormFill::TitleBar)
        r.setTop(r.top() + ParentTitlebarHeight());
    setGeometry(r);
    raise();
    AlignControls(this);
}

bool FXFillForm::eventFilter(QObject *Watched, QEvent *Event)
{
    // The owner's resizes re-place the form. Presses on the owner itself pass through, while a
    // left press on any other watched object (the containers from WatchContainers) starts a window
    // move and is consumed.
    if (Watched == FParentForm && Event->type() == QEvent::Resize)
        PlaceInParent();
    if (Watched != FParentForm && Event->type() == QEvent::MouseButtonPress) {
        auto *me = static_cast<QMouseEvent *>(Event);
        if (me->button() == Qt::LeftButton) {
            StartWindowMove(window(), me->globalPosition().toPoint());
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

void FXFillForm::UpdateTheme(bool UpdateChildren)
{
    const bool dark = ThemeManager->DarkTheme();
    // Custom colours, when enabled, pick their dark or light pair by the current theme; otherwise
    // the system colour set is used.
    if (FCustomColors->Enabled()) {
        FBackground = dark ? FCustomColors->DarkBackGround() : FCustomColors->LightBackGround();
        FForeground = dark ? FCustomColors->DarkForeGround() : FCustomColors->LightForeGround();
    } else {
        FBackground = ThemeManager->SystemColor()->BackGround();
        FForeground = ThemeManager->SystemColor()->ForeGround();
    }
    FXApplicationHints::SetHintWindowClass(FXApplicationHints::TooltipClassFor(dark));
    update();
    if (OnThemeChange)
        OnThemeChange(this, FXThemeType::AppTheme);
    if (!UpdateChildren)
        return;
    // Repaints are held off while every child component re-themes, so the children redraw once
    // when updates are enabled again.
    setUpdatesEnabled(false);
    for (QObject *o : children())
        if (auto *c = dynamic_cast<IFXComponent *>(o))
            c->UpdateTheme(true);
    setUpdatesEnabled(true);
}

void FXFillForm::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ToQColor(FBackground));
}

void FXFillForm::closeEvent(QCloseEvent *e)
{
    e->accept();
    // Hide and Minimise leave the form alive after closing. Default and Free both lead to
    // deleteLater.
    if (CloseAction == FXFormCloseAction::Hide || CloseAction == FXFormCloseAction::Minimise)
        return;
    // Freed once the close has run through.
    deleteLater();
}

void FXFillForm::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Containers built since the last show get the drag filter too. The form takes focus unless
    // focus is already inside it, so Enter, Escape and Tab reach it.
    WatchContainers();
    PlaceInParent();
    if (!isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
}

void FXFillForm::keyPressEvent(QKeyEvent *e)
{
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // Only a bare Enter or Escape counts. The first visible, enabled button with Default (Enter)
    // or Cancel (Escape) set, in findChildren order, is clicked. Without one, the key goes to
    // QWidget.
    if ((enter || e->key() == Qt::Key_Escape) && e->modifiers() == Qt::NoModifier) {
        for (FXButton *b : findChildren<FXButton *>())
            if ((enter ? b->Default : b->Cancel) && b->isVisible() && b->isEnabled()) {
                b->Click();
                e->accept();
                return;
            }
    }
    QWidget::keyPressEvent(e);
}

bool FXFillForm::focusNextPrevChild(bool Next)
{
    QList<QWidget *> chain;
    // Gathers from the focus chain only the form's own descendants that are visible within it,
    // enabled and reachable by Tab. Widgets of the covered window below are therefore skipped.
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            chain << w;
    // With nothing focusable, the form keeps focus itself, and returning true stops Qt from moving
    // focus elsewhere.
    if (chain.isEmpty()) {
        setFocus(Qt::TabFocusReason);
        return true;
    }
    int i = int(chain.indexOf(QApplication::focusWidget()));
    // Unfocused: forward starts at the first widget, backward at the last. Otherwise it steps by
    // one, wrapping around. With 3 widgets and focus on index 0, backward gives (0 + 2) % 3 = 2,
    // the last one.
    i = i < 0 ? (Next ? 0 : int(chain.size()) - 1) : (i + (Next ? 1 : int(chain.size()) - 1)) % int(chain.size());
    chain[i]->setFocus(Next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void FXFillForm::mousePressEvent(QMouseEvent *e)
{
    // A press drags the parent window.
    if (e->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(e);
    // Only the left button drags; other buttons go to QWidget's handling.
    StartWindowMove(window(), e->globalPosition().toPoint());
    e->accept();
}

// --- FXTaskExecutingTemplate --------------------------------------------------------------------

FXTaskExecutingTemplate::FXTaskExecutingTemplate(QWidget *Owner) : FXFillForm(Owner)
{
    // Base InitForm could only call the empty BuildContents, so the real contents are built, laid
    // out and themed from here.
    BuildContents();
    AlignControls(this);
    UpdateTheme(true);
}

void FXTaskExecutingTemplate::BuildContents()
{
    if (FTitleBox)
        return; // built once (the base constructor's call runs before this class exists)
    QWidget *c = Content();
    // Bottom first: the button row is the lowest, the progress panel above it.
    FButtonPanel = NewPanel(c, FXAlign::Bottom, 50, QStringLiteral("ButtonPanel"));
    // Cancel = true lets Escape press this button through keyPressEvent. The click only sets the
    // flag the caller polls through Canceled() and raises OnCancel; it does not close the form.
    FCancelButton = NewButton(FButtonPanel, QStringLiteral("Cancel"), FXButtonKind::Normal, 0xE711, 0,
                              QStringLiteral("CancelButton"));
    FCancelButton->MarginsFill()->SetRight(15);
    FCancelButton->Cancel = true;
    FCancelButton->OnClick = [this](QWidget *) {
        FCanceled = true;
        if (OnCancel)
            OnCancel(this);
    };

    auto *progress = NewPanel(c, FXAlign::Bottom, 50, QStringLiteral("ProgressPanel"));
    FProgress = new FXProgress(progress);
    FProgress->setObjectName(QStringLiteral("Progress"));
    FProgress->setFocusPolicy(Qt::NoFocus);
    FProgress->resize(progress->width(), 8);
    FProgress->SetAlign(FXAlign::Top);
    FProgress->SetProgressKind(FXProgressKind::Intermediate);
    FProgressTextBox = new FXAnimatedTextBox(progress);
    FProgressTextBox->setObjectName(QStringLiteral("ProgressText"));
    FProgressTextBox->setFocusPolicy(Qt::NoFocus);
    FProgressTextBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    FProgressTextBox->setFont(FontFromPoints(DefaultFormFontFamily(), 12));
    FProgressTextBox->SetAutoSize(false);
    FProgressTextBox->SetLayoutHorizontal(FXLayout::Center);
    FProgressTextBox->MarginsFill()->SetLeft(5);
    FProgressTextBox->MarginsFill()->SetTop(5);
    FProgressTextBox->MarginsFill()->SetRight(5);
    FProgressTextBox->MarginsFill()->SetBottom(20);
    FProgressTextBox->SetAlign(FXAlign::Client);
    FProgressTextBox->SetAdderMode(true);
    // The progress line starts with the member's initial text, so a template that is never given a
    // progress text still shows one.
    FProgressTextBox->SetAdderText(FProgressText);
    FProgressTextBox->SetItems(Dots());

    auto *area = NewScrollArea(c);
    // Both texts keep a left margin of 75 for the icon placed at x 5, 50 wide, which leaves a
    // 20-pixel gap. The title's top margin of 50 lines it up with the icon's y of 50.
    FTitleBox = NewTextBox(area, 18, QStringLiteral("Title"), 75, 50, 5, 5, QStringLiteral("Title"));
    FTextBox = NewTextBox(area, 12, QStringLiteral("Text"), 75, 5, 5, 5, QStringLiteral("Text"));
    FIcon = new FXStandardIcon(area);
    FIcon->setObjectName(QStringLiteral("Icon"));
    FIcon->setFocusPolicy(Qt::NoFocus);
    FIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    FIcon->setGeometry(5, 50, 50, 50);
    FIcon->SetSelectedIcon(FXStandardIconType::Information);
    AlignControls(c);
}

QString FXTaskExecutingTemplate::Title() const { return FTitleBox->Text(); }
void FXTaskExecutingTemplate::SetTitle(const QString &Value) { FTitleBox->SetText(Value); }
QString FXTaskExecutingTemplate::Text() const { return FTextBox->Text(); }
void FXTaskExecutingTemplate::SetText(const QString &Value) { FTextBox->SetText(Value); }
int FXTaskExecutingTemplate::ProgressValue() const { return FProgress->Value(); }
void FXTaskExecutingTemplate::SetProgressValue(int Value) { FProgress->SetValue(Value); }
FXProgressKind FXTaskExecutingTemplate::ProgressKind() const { return FProgress->ProgressKind(); }
void FXTaskExecutingTemplate::SetProgressKind(FXProgressKind Value) { FProgress->SetProgressKind(Value); }
FXStandardIconType FXTaskExecutingTemplate::SelectedIcon() const { return FIcon->SelectedIcon(); }

void FXTaskExecutingTemplate::SetProgressText(const QString &Value)
{
    if (Value == FProgressText)
        return;
    FProgressText = Value;
    FProgressTextBox->SetAdderText(Value);
    FProgressTextBox->SetItems(Dots()); // shows the new text at once
}

void FXTaskExecutingTemplate::SetSelectedIcon(FXStandardIconType Value)
{
    FIcon->SetSelectedIcon(Value);
    // Choosing None hides the icon, and UpdateTextMargins then shifts both texts to the left edge.
    FIcon->setVisible(Value != FXStandardIconType::None);
    UpdateTextMargins();
}

void FXTaskExecutingTemplate::UpdateTextMargins()
{
    // A left margin of 5 when no icon is chosen and 75 when one is; 75 keeps the texts clear of
    // the icon.
    const int left = FIcon->SelectedIcon() == FXStandardIconType::None ? 5 : 75;
    FTitleBox->MarginsFill()->SetLeft(left);
    FTextBox->MarginsFill()->SetLeft(left);
}

void FXTaskExecutingTemplate::SetShowCancel(bool Value)
{
    if (Value == FShowCancel)
        return;
    FShowCancel = Value;
    // Re-aligning Content lets the progress panel drop into the space the hidden button row
    // leaves, or move back up when it returns.
    FButtonPanel->setVisible(Value);
    AlignControls(Content());
}

// --- FXFormUpdateTemplate -----------------------------------------------------------------------

FXFormUpdateTemplate::FXFormUpdateTemplate(QWidget *Owner) : FXFillForm(Owner)
{
    // Base InitForm could only call the empty BuildContents; the update form's own controls are
    // built here.
    BuildContents();
    AlignControls(this);
    UpdateTheme(true);
    // The default end step closes the parent's top-level window; with no parent it does nothing.
    OnCloseApplication = [this] {
        if (QWidget *p = ParentForm())
            p->window()->close();
    };
}

FXFormUpdateTemplate::~FXFormUpdateTemplate()
{
    // A download thread that is still running sees this flag when it finishes. It then deletes its
    // folder instead of reporting back to a window that is gone.
    if (FCancel)
        FCancel->store(true);
}

void FXFormUpdateTemplate::BuildContents()
{
    if (FTitleBox)
        return;
    QWidget *c = Content();
    // Bottom panels, lowest first.
    FButtonPanel = NewPanel(c, FXAlign::Bottom, 50, QStringLiteral("ButtonPanel"));
    // The tags 1, 0, 3 and 2 given here are the cases of ButtonClick. The error panel and the
    // progress panel start hidden, and only one bottom row shows at a time.
    FDownload = NewButton(FButtonPanel, QStringLiteral("Download"), FXButtonKind::Accent, 0xE118, 1,
                          QStringLiteral("DownloadButton"));
    FSnooze = NewButton(FButtonPanel, QStringLiteral("Snooze"), FXButtonKind::Normal, 0xF2A8, 0,
                        QStringLiteral("SnoozeButton"));
    FSnooze->MarginsFill()->SetRight(15);

    FErrorButtonPanel = NewPanel(c, FXAlign::Bottom, 50, QStringLiteral("ErrorButtonPanel"));
    FClose = NewButton(FErrorButtonPanel, QStringLiteral("Close"), FXButtonKind::Accent, 0xE10A, 3,
                       QStringLiteral("CloseButton"));
    FCopyError = NewButton(FErrorButtonPanel, QStringLiteral("Copy error"), FXButtonKind::Normal, 0xE16F, 2,
                           QStringLiteral("CopyErrorButton"));
    FCopyError->MarginsFill()->SetRight(15);
    // With AutoStateToggle set, the Copy error button switches to its state text and glyph when
    // clicked.
    FCopyError->SetStateText(QStringLiteral("Copied!"));
    FCopyError->StateImage()->SetGlyphs(IconGlyph(0xE001));
    FCopyError->AutoStateToggle = true;
    FErrorButtonPanel->hide();

    FProgressPanel = NewPanel(c, FXAlign::Bottom, 50, QStringLiteral("ProgressPanel"));
    auto *bar = new FXProgress(FProgressPanel);
    bar->setFocusPolicy(Qt::NoFocus);
    bar->resize(FProgressPanel->width(), 8);
    bar->SetAlign(FXAlign::Top);
    bar->SetProgressKind(FXProgressKind::Intermediate);
    FProgressText = new FXAnimatedTextBox(FProgressPanel);
    FProgressText->setObjectName(QStringLiteral("ProgressText"));
    FProgressText->setFocusPolicy(Qt::NoFocus);
    FProgressText->setFont(FontFromPoints(DefaultFormFontFamily(), 12));
    FProgressText->SetAutoSize(false);
    FProgressText->SetLayoutHorizontal(FXLayout::Center);
    FProgressText->MarginsFill()->SetAround(5);
    FProgressText->MarginsFill()->SetBottom(15);
    FProgressText->SetAlign(FXAlign::Client);
    FProgressText->SetAdderMode(true);
    FProgressText->SetAdderText(QStringLiteral("Downloading updates"));
    FProgressText->SetItems(Dots());
    FProgressPanel->hide();

    // Each lambda captures its button's tag by value, so all four buttons lead into ButtonClick.
    for (FXButton *b : {FDownload, FSnooze, FClose, FCopyError}) {
        const int tag = b->Tag();
        b->OnClick = [this, tag](QWidget *) { ButtonClick(tag); };
    }

    auto *area = NewScrollArea(c);
    FErrorPanel = NewPanel(area, FXAlign::Top, 150, QStringLiteral("ErrorPanel"));
    FErrorPanel->MarginsFill()->SetTop(50);
    auto *glyph = new FXGlyphBox(FErrorPanel, 0xEA39);
    glyph->setGeometry(5, 5, 50, 50);
    NewTextBox(FErrorPanel, 18, QStringLiteral("An error occured"), 75, 5, 5, 5, QStringLiteral("ErrorTitle"));
    NewTextBox(FErrorPanel, 14,
               QStringLiteral("Unfortunately an error occured and the installation will not be able to continue."), 75,
               5, 5, 5, QStringLiteral("ErrorText"));
    FErrorPanel->hide();
    FTitleBox = NewTextBox(area, 18, QString(), 75, 50, 5, 5, QStringLiteral("Title"));
    FNotice = NewTextBox(area, 12,
                         QStringLiteral("On mobile networks, data charges may occur. After the update, the application "
                                        "will re-open automatically."),
                         75, 5, 5, 5, QStringLiteral("Notice"));
    FAppIcon = new FXAppIconBox(area);
    FAppIcon->setObjectName(QStringLiteral("AppIcon"));
    FAppIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    FAppIcon->setGeometry(5, 50, 50, 50);
    // Fills the title with an empty application name until SetAppName is called with the real one.
    SetAppName(QString());
    AlignControls(c);
}

void FXFormUpdateTemplate::SetAppName(const QString &Value)
{
    FAppName = Value;
    FTitleBox->SetText(QStringLiteral("%1 needs an update. Would you like to download the update now?").arg(Value));
}

void FXFormUpdateTemplate::SetAllowSnooze(bool Value)
{
    FAllowSnooze = Value;
    // UpdateTheme(false) repaints only the button itself, in its disabled or enabled look.
    FSnooze->setEnabled(Value);
    FSnooze->UpdateTheme(false);
}

void FXFormUpdateTemplate::ButtonClick(int Tag)
{
    switch (Tag) {
    case 0:
        // Snooze closes the form only while snoozing is allowed. Download swaps the button row for
        // the progress panel before the timed chain starts.
        if (FAllowSnooze)
            close();
        break;
    case 3:
        close();
        break;
    case 2:
        QApplication::clipboard()->setText(FLastError);
        break;
    case 1:
        FButtonPanel->hide();
        FProgressPanel->show();
        AlignControls(Content());
        StartInstall();
        break;
    default:
        break;
    }
}

void FXFormUpdateTemplate::SetProgressText(const QString &Text)
{
    FProgressText->SetAdderText(Text);
    // Resetting the items shows the new text at once, as in the task template.
    FProgressText->SetItems(Dots());
}

void FXFormUpdateTemplate::Fail(const QString &Error)
{
    FLastError = Error;
    // Deletes the whole folder holding the downloaded file, not just the file. Clearing the path
    // afterwards keeps a second Fail from deleting anything again.
    if (!FInstallerPath.isEmpty())
        QDir(QFileInfo(FInstallerPath).absolutePath()).removeRecursively();
    FInstallerPath.clear();
    FProgressPanel->hide();
    FButtonPanel->hide();
    FTitleBox->hide();
    FNotice->hide();
    FAppIcon->hide();
    FErrorPanel->show();
    FErrorButtonPanel->show();
    // The error panel's parent, the scroll area, is re-aligned before Content, so the error texts
    // are placed inside a scroll area that is already sized.
    AlignControls(FErrorPanel->parentWidget());
    AlignControls(Content());
}

void FXFormUpdateTemplate::StartInstall()
{
    // The UI keeps running: the waits are timers and the download runs on its own thread.
    QTimer::singleShot(WaitBeforeDownload, this, [this] { StartDownload(); });
}

namespace {

void RemoveDownloadFolder(const QString &Path)
{
    // An empty path means there is nothing on disk to remove.
    if (!Path.isEmpty())
        QDir(QFileInfo(Path).absolutePath()).removeRecursively();
}

} // namespace

void FXFormUpdateTemplate::StartDownload()
{
    QString id;
    // Builds an 8-character name from the 36 letters and digits; bounded(36) yields 0..35 and
    // never reaches the string's terminating null.
    static const char chars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int i = 0; i < 8; ++i)
        id += QLatin1Char(chars[QRandomGenerator::system()->bounded(36)]);
    const QString url = DownloadURL;
    const QString name = QStringLiteral("updateinstall_%1").arg(id);
    THttpsOptions options;
    options.MaxReplyBytes = MaxDownloadSize;
    auto cancel = std::make_shared<std::atomic_bool>(false);
    FCancel = cancel;
    QPointer<FXFormUpdateTemplate> self(this);
    // The worker captures only copies and the shared flag, never this, so it may outlive the
    // window. The QPointer is read only back on the UI thread.
    QThread *worker = QThread::create([url, name, options, cancel, self] {
        SetThreadCancelFlag(cancel);
        QString path, error;
        try {
            path = HttpsDownloadProgram(url, name, options);
        } catch (const Exception &e) {
            error = e.Message();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        // A download that returns no path and throws nothing is still a failure.
        if (error.isEmpty() && path.isEmpty())
            error = QStringLiteral("The file could not be downloaded.");
        QCoreApplication *app = QCoreApplication::instance();
        // When the window is gone or the application is shutting down, the file is removed on the
        // worker thread and nothing is posted.
        if (cancel->load() || !app) {
            RemoveDownloadFolder(path);
            return;
        }
        // Back on the UI thread; a window closed meanwhile leaves nothing behind.
        QMetaObject::invokeMethod(
            app,
            [self, path, error] {
                // The queued call runs on the UI thread. A window deleted in the meantime leaves
                // the QPointer null, so the file is removed there instead.
                if (self)
                    self->DownloadDone(path, error);
                else
                    RemoveDownloadFolder(path);
            },
            Qt::QueuedConnection);
    });
    // The thread object frees itself once its function has returned.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void FXFormUpdateTemplate::DownloadDone(const QString &Path, const QString &Error)
{
    // The path is stored before any check, so Fail can remove the downloaded folder even when an
    // error is reported.
    FInstallerPath = Path;
    if (!Error.isEmpty()) {
        Fail(Error);
        return;
    }
    // Success is a file that exists; an empty one cannot be an installer.
    if (QFileInfo(Path).size() <= 0) {
        Fail(QStringLiteral("The file could not be downloaded."));
        return;
    }
    SetProgressText(QStringLiteral("Installing"));
    QTimer::singleShot(WaitBeforeStart, this, [this] { StartInstaller(); });
}

void FXFormUpdateTemplate::StartInstaller()
{
    // Parameters are split at single spaces with empty parts dropped: "/S  /D" becomes ["/S",
    // "/D"]. An argument therefore cannot hold a space.
    if (!StartDownloadedProgram(FInstallerPath, InstallParameters.split(QLatin1Char(' '), Qt::SkipEmptyParts))) {
        Fail(QStringLiteral("The installer could not be started."));
        return;
    }
    SetProgressText(QStringLiteral("Closing"));
    QTimer::singleShot(WaitBeforeClose, this, [this] {
        // After the installer starts, the form waits WaitBeforeClose before ending the program. An
        // empty OnCloseApplication leaves the window open.
        if (OnCloseApplication)
            OnCloseApplication();
    });
}

// --- update screens -----------------------------------------------------------------------------

void ShowUpdateCheckScreen(QWidget *Owner, QPointer<FXTaskExecutingTemplate> &Template, const QString &ApplicationName,
                           unsigned WaitDelayMs)
{
    // The template is freed when it closes (Free) and sits below the owner's caption bar.
    auto *t = new FXTaskExecutingTemplate(Owner);
    t->CloseAction = FXFormCloseAction::Free;
    t->SetFillMode(FXFormFill::TitleBar);
    t->SetTitle(QStringLiteral("Checking for updates"));
    t->SetText(QStringLiteral("Checking the update server for a new version of \"%1\". Please stand by...").arg(ApplicationName));
    t->SetProgressText(QStringLiteral("Now contacting the update server"));
    t->SetShowCancel(false);
    t->show();
    Template = t;
    // The window stays a moment before the check starts; events keep running meanwhile.
    for (unsigned i = 0; i < WaitDelayMs / 5; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(5);
    }
}

void CloseUpdateCheckScreen(QPointer<FXTaskExecutingTemplate> &Template)
{
    // The caller's pointer is cleared before the delete, so a second call returns here at once.
    // The processEvents between hide and delete lets the hide take effect on screen first.
    if (!Template)
        return;
    FXTaskExecutingTemplate *t = Template;
    Template = nullptr;
    t->hide();
    QCoreApplication::processEvents();
    delete t;
}

FXFormUpdateTemplate *ShowUpdateWindow(QWidget *Owner, const FXUpdateOffer &Offer)
{
    // Copies the offer's fields onto the new form, which is freed when it closes.
    auto *t = new FXFormUpdateTemplate(Owner);
    t->CloseAction = FXFormCloseAction::Free;
    t->SetFillMode(FXFormFill::TitleBar);
    t->SetAllowSnooze(Offer.AllowSnooze);
    t->SetAppName(Offer.AppName);
    t->DownloadURL = Offer.DownloadURL;
    t->InstallParameters = Offer.InstallParameters;
    t->show();
    return t;
}

void InstallUpdateWindows()
{
    FXUpdateWindows w;
    w.ShowMessage = [](QWidget *Owner, const QString &Title, const QString &Text) {
        FXMessageBox d;
        // A hidden or missing owner is replaced by FindDialogParent, so the message box always has
        // a parent shown on screen.
        d.Parent = Owner && Owner->isVisible() ? Owner : FindDialogParent();
        d.Title = Title;
        d.Text = Text;
        d.Execute();
    };
    w.ShowUpdateCheckScreen = [](QWidget *Owner, const QString &Title, const QString &Text,
                                 const QString &ProgressText) -> QWidget * {
        auto *t = new FXTaskExecutingTemplate(Owner);
        t->CloseAction = FXFormCloseAction::Free;
        t->SetFillMode(FXFormFill::TitleBar);
        t->SetTitle(Title);
        t->SetText(Text);
        t->SetProgressText(ProgressText);
        t->SetShowCancel(false);
        t->show();
        return t;
    };
    w.CloseUpdateCheckScreen = [](QWidget *Screen) {
        // A Screen that is not a task template casts to null, and CloseUpdateCheckScreen then does
        // nothing.
        QPointer<FXTaskExecutingTemplate> t = qobject_cast<FXTaskExecutingTemplate *>(Screen);
        CloseUpdateCheckScreen(t);
    };
    // The returned form is not kept; with CloseAction Free it frees itself when closed.
    w.ShowUpdateWindow = [](QWidget *Owner, const FXUpdateOffer &Offer) { ShowUpdateWindow(Owner, Offer); };
    SetUpdateWindows(w);
}
