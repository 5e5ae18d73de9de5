/*
 * Implements the toolkit's frameless top-level windows. FXCustomForm paints its own background in
 * theme colours, keeps a caption bar docked at the top, and stacks two child overlays above its
 * controls: a border line and a dimming smoke layer. It resizes from its edges by filtering mouse
 * events on its QWindow, and runs ShowModal in a nested event loop that a Hide event or the
 * destructor ends. UpdateTheme reads colours from the custom or system colour set and applies them
 * through ApplyColor, either at once or as a fade, then pushes them down the child tree. FXForm
 * adds full-screen switching and a default minimum size. FXDialogForm centres itself on an owner
 * window, darkens that owner while ShowModal runs, and drags the owner along when the dialog is
 * moved.
 */
#include "VFX.Forms.h"

#include "VFX.Animations.h"
#include "VFX.Button.h"
#include "VFX.Colors.h"
#include "VFX.Graphics.h"
#include "VFX.Hint.h"
#include "VFX.ThemeManager.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {
// Alpha of the black fill while the smoke is fully on: 150 of 255, which covers about 59% of the
// window.
constexpr int kSmokeAlpha = 150;
// Window opacity while MicaEffect is on: 251 / 255, about 0.984.
constexpr int kMicaAlpha = 251;
// Height given to the caption bar the constructor creates when it finds none among the form's
// direct children.
constexpr int kDefaultTitleBarHeight = 32;

// The thin line around a window that has no frame of the window system.
FXColor BorderColor(FXColor Bg)
{
    return ShiftColorLightness(Bg, ColorBrightness(Bg) >= 100 ? -45 : 40);
}
} // namespace

// A child covering the whole window: the dark smoke layer, or (Frame) only the border line.
class FXCustomForm::Smoke : public QWidget
{
public:
    // The frame variant lets mouse input pass to the controls below it. The smoke variant takes
    // strong focus so it can hold the keyboard while shown, and it starts hidden.
    Smoke(FXCustomForm *Form, bool AFrame) : QWidget(Form), FForm(Form), FFrame(AFrame)
    {
        setObjectName(AFrame ? QStringLiteral("FormFrame") : QStringLiteral("SmokeWindow"));
        setAttribute(Qt::WA_TransparentForMouseEvents, AFrame);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(AFrame ? Qt::NoFocus : Qt::StrongFocus);
        if (!AFrame)
            hide();
    }
    // Current alpha of the smoke fill; the fade in SetSmokeEffect writes to it.
    int Alpha = kSmokeAlpha;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (FFrame) {
            // A maximised or full-screen window has no edge to outline.
            if (FForm->isMaximized() || FForm->isFullScreen())
                return;
            p.setPen(ToQColor(BorderColor(FForm->Background())));
            // The rectangle is shrunk by one pixel at the right and bottom so that the one-pixel
            // line of QPainter::drawRect stays inside the widget.
            p.drawRect(rect().adjusted(0, 0, -1, -1));
            return;
        }
        // WA_NoSystemBackground leaves the window content under this translucent black visible.
        p.fillRect(rect(), QColor(0, 0, 0, Alpha));
    }
    // The smoke swallows input meant for the window below it.
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    void keyPressEvent(QKeyEvent *e) override { e->accept(); }

private:
    // The owning form; read for its background colour and its window state.
    FXCustomForm *FForm;
    bool FFrame;
};

// --- FXCustomForm -----------------------------------------------------------------------------

FXCustomForm::FXCustomForm(QWidget *AOwner)
    : QWidget(AOwner ? AOwner->window() : nullptr, Qt::Window | Qt::FramelessWindowHint),
      FCustomColors(new FXCompleteColorSets(this)),
      FDrawColors(new FXColorSet(*ThemeManager->SystemColorSet(), ThemeManager->DarkTheme()))
{
    // paintEvent fills every dirty pixel with FColor, so Qt does not need to clear the area first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(FontFromHeight(ThemeManager->FormFont, ThemeManager->FormFontHeight));
    // FMicaEffect starts false, so this call stores the current opacity and sets the translucent
    // one.
    SetMicaEffect(true);
    // The frame overlay is created before the smoke, and PlaceTitleBar raises them in the same
    // order, so the smoke always ends up topmost.
    FFrameOverlay = new Smoke(this, true);
    FSmoke = new Smoke(this, false);
    AllowThemeChangeAnimation = false;
    // Reuses a caption bar that is already a direct child; otherwise one is created at the default
    // height.
    FTitleBar = findChild<FXTitleBarPanel *>(QString(), Qt::FindDirectChildrenOnly);
    if (!FTitleBar) {
        FTitleBar = new FXTitleBarPanel(this);
        FTitleBar->resize(width(), kDefaultTitleBarHeight);
    }
    FTitleBar->SetAlign(FXAlign::Top);
    FTitleBar->SetAlignWithMargins(false);
    resize(640, 480);
    // The window is not visible yet and animation is off, so the colours are applied at once.
    UpdateTheme(true);
    connect(ThemeManager.Get(), &FXThemeManager::ColorizationChanged, this, [this] { UpdateTheme(true); });
}

FXCustomForm::~FXCustomForm()
{
    // The animations are dropped first because their callbacks capture this and must not run on a
    // form that is being torn down.
    FSmokeFade.reset();
    FThemeFade.reset();
    // Lets a ShowModal running on this window return; it then sees its QPointer cleared and
    // returns mrCancel.
    if (FModalLoop)
        FModalLoop->quit();
    delete FCustomColors;
    delete FDrawColors;
}

void FXCustomForm::SetBackgroundColor(FXBackgroundColor Value)
{
    // An unchanged value causes no repaint and no theme reload.
    if (FBackgroundColor == Value)
        return;
    FBackgroundColor = Value;
    update();
    // The value selects which colour UpdateTheme reads: Content gives the interior colour,
    // anything else the plain background.
    UpdateTheme(true);
}

void FXCustomForm::SetMicaEffect(bool Value)
{
    if (FMicaEffect == Value)
        return;
    FMicaEffect = Value;
    if (Value) {
        // The opacity is remembered so that turning the effect off restores it: for example 1.0
        // becomes 0.984 and then 1.0 again.
        FMicaRememberedOpacity = windowOpacity();
        setWindowOpacity(kMicaAlpha / 255.0);
    } else {
        setWindowOpacity(FMicaRememberedOpacity);
    }
}

void FXCustomForm::SetWindowUpdateLocked(bool Value)
{
    if (FWindowUpdateLocked == Value)
        return;
    FWindowUpdateLocked = Value;
    // While locked, the window does not repaint. UpdateTheme locks it to batch its changes and
    // then restores the earlier state.
    setUpdatesEnabled(!Value);
}

void FXCustomForm::SetCaption(const QString &Value)
{
    setWindowTitle(Value);
    // The caption bar draws the title, so it repaints.
    if (FTitleBar)
        FTitleBar->update();
}

void FXCustomForm::SetTitleBarEnabled(bool Value)
{
    if (FTitleBarEnabled == Value)
        return;
    FTitleBarEnabled = Value;
    FTitleBar->setVisible(Value);
    // ApplyColor pushes colours only to an enabled caption bar, so a bar that was just enabled is
    // brought up to date here.
    if (Value)
        FTitleBar->ApplyTitleBarColors(FColor, FForeground);
    // Relayout lets docked controls take over, or give back, the caption bar's space.
    PlaceTitleBar();
}

void FXCustomForm::SetDisableTitlebarAlign(bool Value)
{
    if (FDisableTitlebarAlign == Value)
        return;
    FDisableTitlebarAlign = Value;
    // Without alignment the caption bar floats above controls placed under it.
    FTitleBar->SetAlign(Value ? FXAlign::None : FXAlign::Top);
    PlaceTitleBar();
}

void FXCustomForm::PlaceTitleBar()
{
    // An unaligned caption bar is laid across the top by hand and raised so it stays above
    // controls that overlap it.
    if (FDisableTitlebarAlign) {
        FTitleBar->setGeometry(0, 0, width(), FTitleBar->height());
        FTitleBar->raise();
    }
    AlignControls(this);
    // Layout may restack children, so the overlays are raised again afterwards, the smoke last.
    FFrameOverlay->raise();
    FSmoke->raise();
}

void FXCustomForm::SetBorderStyle(FXFormBorderStyle Value)
{
    if (FBorderStyle == Value)
        return;
    FBorderStyle = Value;
    FTitleBar->update();
}

void FXCustomForm::SetBorderIcons(FXBorderIcons Value)
{
    if (FBorderIcons == Value)
        return;
    FBorderIcons = Value;
    FTitleBar->update();
}

bool FXCustomForm::IsResizable() const
{
    return FBorderStyle == FXFormBorderStyle::Sizeable || FBorderStyle == FXFormBorderStyle::SizeToolWin;
}

int FXCustomForm::GetTitlebarHeight() const
{
    // Returns 0 while the caption bar is disabled, so controls placed by hand then start at the
    // top edge.
    return FTitleBarEnabled ? FTitleBar->height() : 0;
}

void FXCustomForm::SetBoundsRect(const QRect &Bounds)
{
    setGeometry(Bounds);
}

void FXCustomForm::ToggleMaximized()
{
    // A normal-sized window is maximised only if its border style allows resizing; a maximised one
    // can always be restored.
    if (isMaximized())
        showNormal();
    else if (IsResizable())
        showMaximized();
    FTitleBar->update();
}

// The RedrawAbove argument is ignored; the whole form repaints.
void FXCustomForm::Redraw(bool)
{
    update();
}

void FXCustomForm::ApplyColor(FXColor C)
{
    // FColor is the colour painted now. During a fade it lags behind FTargetColor, the colour the
    // fade is heading to.
    FColor = C;
    if (FTitleBarEnabled)
        FTitleBar->ApplyTitleBarColors(C, FForeground);
    update();
    // The frame line's colour is derived from Background(), so the overlay repaints as well.
    FFrameOverlay->update();
}

// Walks the child tree depth first. A toolkit component is handed UpdateTheme and is not descended
// into further. Plain widgets are descended into so that components nested inside them are
// reached. Children that are windows of their own are skipped.
void FXCustomForm::UpdateChildrenTheme(QWidget *W, bool UpdateChildren)
{
    // The list is copied, so children added or removed during a component's UpdateTheme do not
    // disturb this loop.
    const QObjectList kids = W->children();
    for (QObject *o : kids) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w->isWindow())
            continue; // windows of their own (dialogs) are updated as windows
        if (auto *c = dynamic_cast<IFXComponent *>(w))
            c->UpdateTheme(UpdateChildren);
        else
            UpdateChildrenTheme(w, UpdateChildren);
    }
}

void FXCustomForm::UpdateTheme(bool UpdateChildren)
{
    // The caller's lock state is restored at the end, so a call made under an outer lock leaves
    // that lock in place.
    const bool wasLocked = FWindowUpdateLocked;
    SetWindowUpdateLocked(true);
    const FXColorKind kind =
        FBackgroundColor == FXBackgroundColor::Content ? FXColorKind::BackgroundInterior : FXColorKind::Background;
    ThemeManager->LoadColorSet(*FDrawColors);
    FXColor bg, fg;
    // Custom colours, when enabled, take precedence over the system colour set.
    if (FCustomColors->Enabled()) {
        bg = GetThemeColor(*FCustomColors, kind);
        fg = GetThemeColor(*FCustomColors, FXColorKind::Foreground);
    } else {
        bg = GetThemeColor(*ThemeManager->SystemColorSet(), kind);
        fg = GetThemeColor(*ThemeManager->SystemColorSet(), FXColorKind::Foreground);
    }
    // The previous target decides both whether to fade and which kind of change OnThemeChange
    // reports.
    const FXColor previous = FTargetColor;
    FTargetColor = bg;
    FForeground = fg;
    FXApplicationHints::SetHintWindowClass(FXApplicationHints::TooltipClassFor(ThemeManager->DarkTheme()));

    // Stops any running fade. A new fade starts from FColor, the colour painted at that moment.
    FThemeFade.reset();
    // A fade runs only for a visible window, only with AllowThemeChangeAnimation set, and only
    // when the target colour really changes.
    if (isVisible() && AllowThemeChangeAnimation && previous != bg) {
        // The cross-fade: 8 exponential steps 25 ms apart, stepped by the animation clock; each
        // step repaints once. A step counter runs 1..7 (step 0 is applied at once).
        // It starts from the colour shown now (an interrupted fade goes on from where it was).
        auto step = [this, from = FColor, bg, UpdateChildren](int s) {
            const FXColor c = BlendColors(from, bg, AnimationValue(FXAnimationKind::Exponential, s, 8, 0, 255, false));
            // A step that would produce the colour already shown skips the repaint and the child
            // update.
            if (c == FColor)
                return;
            setUpdatesEnabled(false);
            ApplyColor(c);
            if (UpdateChildren)
                UpdateChildrenTheme(this, UpdateChildren);
            // Updates are re-enabled only if the window is not locked, keeping any lock held by
            // the caller.
            setUpdatesEnabled(!FWindowUpdateLocked);
            update();
        };
        FThemeFade = std::make_unique<TIntAni>(0, 7, akIn, afkLinear);
        FThemeFade->Duration = 175;
        FThemeFade->Step = 7;
        FThemeFade->OnSync = step;
        FThemeFade->Start();
    } else {
        // With no fade, the new colour is applied at once.
        ApplyColor(bg);
    }
    // The palette carries the same colours for plain Qt widgets that draw from Window and
    // WindowText.
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, ToQColor(fg));
    pal.setColor(QPalette::Window, ToQColor(bg));
    setPalette(pal);
    if (UpdateChildren)
        UpdateChildrenTheme(this, UpdateChildren);
    // The kind is Redraw when an earlier call already set the same target, and AppTheme otherwise.
    // For example, the first call (FHasTarget still false) always reports AppTheme.
    if (OnThemeChange)
        OnThemeChange(this, FHasTarget && previous == bg ? FXThemeType::Redraw : FXThemeType::AppTheme,
                      ThemeManager->DarkTheme(), ThemeManager->AccentColor());
    FHasTarget = true;
    SetWindowUpdateLocked(wasLocked);
}

// --- smoke -------------------------------------------------------------------------------------

QWidget *FXCustomForm::SmokeWindow() const
{
    return FSmoke;
}

int FXCustomForm::SmokeAlpha() const
{
    // Returns 0 while the smoke is hidden, even if Alpha still holds an older value.
    return FSmoke->isVisible() ? FSmoke->Alpha : 0;
}

void FXCustomForm::SetSmokeEffect(bool Value)
{
    if (FSmokeEffect == Value)
        return;
    FSmokeEffect = Value;
    // Stops a running fade-out, so its OnDone cannot hide the smoke that is being shown.
    FSmokeFade.reset();
    if (Value) {
        // Turning the effect on shows full alpha at once, with no fade-in.
        FSmoke->Alpha = kSmokeAlpha;
        FSmoke->setGeometry(rect());
        FSmoke->show();
        FSmoke->raise();
        FSmoke->update();
        // No resizing while a dialog is open over the window.
        FSmokeMin = minimumSize();
        // Both limits are saved here because setFixedSize overwrites them, and turning the effect
        // off restores them.
        FSmokeMax = maximumSize();
        setFixedSize(size());
        // The smoke takes focus only in the active window. The earlier focus widget is remembered
        // unless it is the smoke itself.
        if (isActiveWindow()) {
            if (QWidget *f = focusWidget(); f != FSmoke)
                FSmokeFocus = f;
            FSmoke->setFocus();
        }
        return;
    }
    setMinimumSize(FSmokeMin);
    setMaximumSize(FSmokeMax);
    // The focus goes back where it was; left on the hidden smoke it would fall on the next
    // control in the window.
    if (focusWidget() == FSmoke && FSmokeFocus && FSmokeFocus->isVisibleTo(this) && FSmokeFocus->isEnabled())
        FSmokeFocus->setFocus(Qt::ActiveWindowFocusReason);
    FSmokeFocus = nullptr;
    // The fade starts from the alpha shown now, or from 0 if the smoke is already hidden.
    const int from = FSmoke->isVisible() ? FSmoke->Alpha : 0;
    FSmokeFade = std::make_unique<TIntAni>(from, -from, akIn, afkLinear);
    FSmokeFade->Duration = 100;
    FSmokeFade->Step = 25;
    // Each value the animation reports becomes the smoke's alpha and triggers a repaint.
    FSmokeFade->OnSync = [this](int v) {
        FSmoke->Alpha = v;
        FSmoke->update();
    };
    FSmokeFade->OnDone = [this] {
        // The smoke is hidden only if the effect is still off when the fade ends.
        if (!FSmokeEffect)
            FSmoke->hide();
    };
    FSmokeFade->Start();
}

// --- modal ---------------------------------------------------------------------------------------

FXButton *FXCustomForm::DefaultButton() const
{
    // findChildren searches the whole subtree. Buttons belonging to other windows, such as child
    // dialogs, and hidden or disabled buttons are skipped, and the first match wins.
    for (FXButton *b : findChildren<FXButton *>())
        if (b->Default && b->window() == this && b->isVisibleTo(this) && b->isEnabled())
            return b;
    return nullptr;
}

FXButton *FXCustomForm::CancelButton() const
{
    for (FXButton *b : findChildren<FXButton *>())
        if (b->Cancel && b->window() == this && b->isVisibleTo(this) && b->isEnabled())
            return b;
    return nullptr;
}

void FXCustomForm::SetModalResult(int Value)
{
    FModalResult = Value;
    // mrNone only stores the value. Any other value closes the window, but only while ShowModal is
    // running; the close still passes through OnCloseQuery.
    if (Value != mrNone && FModalLoop)
        close();
}

int FXCustomForm::ShowModal()
{
    // A second ShowModal while one is already running returns mrNone without showing anything.
    if (FModalLoop)
        return mrNone;
    FModalResult = mrNone;
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    // Detects the form being deleted while the nested loop runs.
    QPointer<FXCustomForm> self(this);
    QEventLoop loop;
    // Points at the loop on the stack. The Hide event and the destructor call quit on it, which is
    // what ends ShowModal.
    FModalLoop = &loop;
    // The loop runs only if the window is visible, since only a Hide event or the destructor can
    // end it.
    if (isVisible())
        loop.exec(QEventLoop::DialogExec);
    if (!self)
        return mrCancel; // freed while open
    FModalLoop = nullptr;
    hide();
    setWindowModality(Qt::NonModal);
    // Closing the window without setting a result counts as a cancel.
    if (FModalResult == mrNone)
        FModalResult = mrCancel;
    return FModalResult;
}

// --- events ----------------------------------------------------------------------------------------

void FXCustomForm::FirstShow()
{
    if (!FTitleBarInitialised) {
        FTitleBarInitialised = true;
        FTitleBar->setVisible(FTitleBarEnabled);
        // Colours the form itself only; its children are not updated here.
        UpdateTheme(false);
    }
}

void FXCustomForm::showEvent(QShowEvent *e)
{
    if (!FFirstShown) {
        FFirstShown = true;
        FirstShow();
    }
    // The native window handle can change, so the filter is installed on each new handle exactly
    // once.
    if (QWindow *h = windowHandle(); h && FFilteredWindow != h) {
        h->installEventFilter(this);
        FFilteredWindow = h;
    }
    PlaceTitleBar();
    QWidget::showEvent(e);
}

bool FXCustomForm::eventFilter(QObject *o, QEvent *e)
{
    if (o != FFilteredWindow)
        return QWidget::eventFilter(o, e);
    // Edge resizing is off while the window is maximised or full screen, has a fixed border style,
    // or is covered by smoke.
    const bool canResize = IsResizable() && !isMaximized() && !isFullScreen() && !FSmokeEffect;
    switch (e->type()) {
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(e);
        // The cursor changes only while no mouse button is held. The point (-1, -1) lies outside
        // every edge band and clears the resize cursor.
        if (me->buttons() == Qt::NoButton)
            UpdateEdgeCursor(canResize ? me->position().toPoint() : QPoint(-1, -1));
        break;
    }
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(e);
        if (canResize && me->button() == Qt::LeftButton) {
            const Qt::Edges edges = ResizeEdgesAt(size(), me->position().toPoint(), ResizeBorder);
            if (edges) {
                // A left press inside an edge band starts a window-system resize, and the press is
                // consumed so the controls under it never see it.
                StartWindowResize(this, edges, me->globalPosition().toPoint());
                return true;
            }
        }
        break;
    }
    case QEvent::Leave:
        UpdateEdgeCursor(QPoint(-1, -1));
        break;
    default:
        break;
    }
    return QWidget::eventFilter(o, e);
}

void FXCustomForm::UpdateEdgeCursor(const QPoint &LocalPos)
{
    // For example, a point inside both the left and top bands gives the diagonal cursor. Corners
    // are checked before single edges.
    const Qt::Edges edges = ResizeEdgesAt(size(), LocalPos, ResizeBorder);
    Qt::CursorShape shape = Qt::ArrowCursor;
    if ((edges & Qt::LeftEdge && edges & Qt::TopEdge) || (edges & Qt::RightEdge && edges & Qt::BottomEdge))
        shape = Qt::SizeFDiagCursor;
    else if ((edges & Qt::RightEdge && edges & Qt::TopEdge) || (edges & Qt::LeftEdge && edges & Qt::BottomEdge))
        shape = Qt::SizeBDiagCursor;
    else if (edges & (Qt::LeftEdge | Qt::RightEdge))
        shape = Qt::SizeHorCursor;
    else if (edges & (Qt::TopEdge | Qt::BottomEdge))
        shape = Qt::SizeVerCursor;
    // An override cursor, so the controls' own cursors come back untouched afterwards.
    if (edges && !FEdgeCursor) {
        // The override is pushed once, changed while the pointer stays on an edge, and popped once
        // when it leaves, keeping the override stack balanced.
        QGuiApplication::setOverrideCursor(shape);
        FEdgeCursor = true;
    } else if (edges && FEdgeCursor) {
        QGuiApplication::changeOverrideCursor(shape);
    } else if (!edges && FEdgeCursor) {
        QGuiApplication::restoreOverrideCursor();
        FEdgeCursor = false;
    }
}

bool FXCustomForm::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::Hide:
        // This is how close() and hide() end a running ShowModal.
        if (FModalLoop)
            FModalLoop->quit();
        // An edge cursor left over would otherwise outlive the hidden window.
        if (FEdgeCursor) {
            QGuiApplication::restoreOverrideCursor();
            FEdgeCursor = false;
        }
        break;
    case QEvent::ChildAdded:
        // Keep the frame line and the smoke above controls added later.
        if (FSmoke)
            QTimer::singleShot(0, this, [this] {
                FFrameOverlay->raise();
                FSmoke->raise();
            });
        break;
    case QEvent::WindowStateChange:
        // Maximising shows or hides the frame line and changes the caption buttons, so both
        // repaint.
        FTitleBar->update();
        FFrameOverlay->update();
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

void FXCustomForm::moveEvent(QMoveEvent *e)
{
    QWidget::moveEvent(e);
    // The OnMove handler may delete the form, so the broadcast is sent only if the form still
    // exists.
    QPointer<FXCustomForm> self(this);
    if (OnMove)
        OnMove(this, pos());
    if (self)
        BroadcastToolkitMessage(this, WM_WINDOW_MOVED, this);
}

void FXCustomForm::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // Both overlays always cover the whole window.
    FFrameOverlay->setGeometry(rect());
    FSmoke->setGeometry(rect());
    PlaceTitleBar();
    BroadcastToolkitMessage(this, WM_WINDOW_RESIZED, this);
}

void FXCustomForm::paintEvent(QPaintEvent *e)
{
    QPainter p(this);
    p.fillRect(e->rect(), ToQColor(FColor));
}

void FXCustomForm::keyPressEvent(QKeyEvent *e)
{
    // The keypad flag is ignored, so the keypad Enter key counts as a plain Enter.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
        if (FXButton *b = DefaultButton()) {
            // Auto-repeated keys are consumed without clicking again.
            if (!e->isAutoRepeat())
                b->Click();
            e->accept();
            return;
        }
    } else if (e->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        if (FXButton *b = CancelButton()) {
            if (!e->isAutoRepeat())
                b->Click();
        } else {
            // With no cancel button, the key goes to a hook; FXDialogForm overrides it to set
            // mrCancel.
            EscapeWithoutCancel();
        }
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void FXCustomForm::closeEvent(QCloseEvent *e)
{
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    if (!canClose) {
        // A veto resets a result set just before close(), such as by SetModalResult, so the modal
        // loop keeps running.
        if (FModalLoop)
            FModalResult = mrNone;
        e->ignore();
        return;
    }
    if (FModalLoop && FModalResult == mrNone)
        FModalResult = mrCancel;
    QWidget::closeEvent(e);
}

void FXCustomForm::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::ActivationChange) {
        // When the window is re-activated, the smoke takes the focus back so keystrokes do not
        // reach the covered controls.
        if (isActiveWindow() && FSmoke->isVisible())
            FSmoke->setFocus();
        FTitleBar->update();
    }
    QWidget::changeEvent(e);
}

// --- FXForm ----------------------------------------------------------------------------------------

FXForm::FXForm(QWidget *AOwner) : FXCustomForm(AOwner) {}

void FXForm::FirstShow()
{
    // A window that set none of its four size limits gets the default minimum.
    if (minimumSize() == QSize(0, 0) && maximumSize() == QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX))
        setMinimumSize(DefaultConstraints());
    FXCustomForm::FirstShow();
}

void FXForm::SetFullScreen(bool Value)
{
    if (FFullScreen == Value)
        return;
    FFullScreen = Value;
    if (Value) {
        // Maximised bounds are not kept; normalGeometry is the size the window returns to when it
        // leaves the maximised state.
        FRestoreMaximized = isMaximized();
        FRestoreBounds = FRestoreMaximized ? normalGeometry() : geometry();
        FRestoreBorderStyle = BorderStyle();
        SetTitleBarEnabled(false);
        SetBorderStyle(FXFormBorderStyle::None);
        // Covers the whole screen before switching to full screen.
        if (QScreen *s = screen())
            setGeometry(s->geometry());
        showFullScreen();
    } else {
        // The order is: leave full screen, restore style and caption bar, restore bounds, then
        // maximise again if the window was maximised before.
        showNormal();
        SetBorderStyle(FRestoreBorderStyle);
        SetTitleBarEnabled(true);
        setGeometry(FRestoreBounds);
        if (FRestoreMaximized)
            showMaximized();
    }
}

// --- FXDialogForm ------------------------------------------------------------------------------------

FXDialogForm::FXDialogForm(QWidget *AOwner) : FXCustomForm(AOwner), FParentForm(AOwner ? AOwner->window() : nullptr)
{
    SetBorderStyle(FXFormBorderStyle::Dialog);
    SetBorderIcons(FXBorderIcon::SystemMenu);
}

FXDialogForm::~FXDialogForm() = default;

void FXDialogForm::CenterOnParent()
{
    QWidget *p = FParentForm;
    if (p && p->isVisible()) {
        const QRect g = p->geometry();
        // For example, a parent at (100, 100) of size 800 x 600 and a dialog of 400 x 200 put the
        // dialog at (300, 300).
        move(g.left() + (g.width() - width()) / 2, g.top() + (g.height() - height()) / 2);
        return;
    }
    // Without a visible parent, the dialog centres on the available area of the parent's screen,
    // or of the primary screen.
    QScreen *s = p ? p->screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    const QRect a = s->availableGeometry();
    move(a.left() + (a.width() - width()) / 2, a.top() + (a.height() - height()) / 2);
}

int FXDialogForm::ShowModal()
{
    // Only a dialog created without an owner looks for a parent here.
    if (!FParentForm) {
        // Without an owner the active window is the parent (centring, smoke, stacking).
        QWidget *active = QApplication::activeWindow();
        if (active && active != this)
            FParentForm = active;
        if (FParentForm) {
            // winId() creates the native window, so windowHandle() is non-null for the
            // transient-parent link that keeps the dialog stacked above its parent.
            winId();
            if (windowHandle() && FParentForm->windowHandle())
                windowHandle()->setTransientParent(FParentForm->windowHandle());
        }
    }
    // FPlaced stays false until the modal loop has run once, so the moves and resizes caused by
    // showing the dialog do not drag the parent.
    FPlaced = false;
    if (AutoCenter)
        CenterOnParent();
    // The parent's smoke goes off again however the dialog ends.
    struct SmokeGuard
    {
        QPointer<FXCustomForm> Form;
        ~SmokeGuard()
        {
            if (Form)
                Form->SetSmokeEffect(false);
        }
    } guard;
    // Smoke is used only when the parent is a toolkit form and is visible; the guard then turns it
    // off again on every way out.
    if (auto *pf = qobject_cast<FXCustomForm *>(FParentForm.data()); AutoSmoke && pf && pf->isVisible()) {
        pf->SetSmokeEffect(true);
        guard.Form = pf;
    }
    QPointer<FXDialogForm> self(this);
    // The queued call runs inside the modal loop, after the first show has settled.
    QTimer::singleShot(0, this, [this] { FPlaced = true; });
    const int result = FXCustomForm::ShowModal();
    if (self)
        FPlaced = false;
    // The owner is active again at once, as on the desktop the window manager makes it only
    // later: a dialog that follows right away (a question after the drive picker) finds it as
    // its parent instead of opening unowned, without smoke, behind it.
    if (QWidget *p = self ? FParentForm.data() : nullptr; p && p->isVisible()) {
        p->activateWindow();
        if (QApplication::activeWindow() != p)
            QApplication::setActiveWindow(p);
    }
    return result;
}

void FXDialogForm::moveEvent(QMoveEvent *e)
{
    FXCustomForm::moveEvent(e);
    QWidget *p = FParentForm;
    // FMovingParent guards against re-entry while the parent is being moved.
    if (!FPlaced || FMovingParent || !isVisible() || !AutoMoveParent || !AutoCenter || !p)
        return;
    // The parent follows so that its centre stays under the dialog's centre.
    FMovingParent = true;
    const QRect g = geometry();
    // For example, a dialog at (300, 300) of size 400 x 200 puts an 800 x 600 parent at (100,
    // 100).
    p->move(g.left() + (g.width() - p->width()) / 2, g.top() + (g.height() - p->height()) / 2);
    FMovingParent = false;
}

void FXDialogForm::resizeEvent(QResizeEvent *e)
{
    FXCustomForm::resizeEvent(e);
    // After a resize the dialog re-centres itself on the parent; the parent does not move.
    if (FPlaced && isVisible() && AutoCenter && AutoMoveParent && FParentForm)
        CenterOnParent();
}
