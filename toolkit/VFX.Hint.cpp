#include "VFX.Hint.h"

#include "VFX.Colors.h"
#include "VFX.Controls.h"
#include "VFX.Graphics.h"
#include "VFX.Shadow.h"
#include "VFX.ThemeManager.h"

#include <QApplication>
#include <QBasicTimer>
#include <QCursor>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace {
constexpr double Corner = 5; // corner ellipse of the bubble
constexpr int HintPause = 5000; // a control's hint hides after this many ms
} // namespace

// --- FXCustomTooltip ----------------------------------------------------------------------------

FXCustomTooltip::FXCustomTooltip(QWidget *Parent)
    : QWidget(Parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(FontFromPoints(ThemeManager->FormFont, 8));
}

void FXCustomTooltip::SetShowShadow(bool Value)
{
    if (Value == FShowShadow)
        return;
    const QRect body = BodyRect();
    FShowShadow = Value;
    setGeometry(body.adjusted(-Margin(), -Margin(), Margin(), Margin()));
    update();
}

void FXCustomTooltip::SetBorderThickness(int Value)
{
    if (Value == FBorderThickness || Value < 0)
        return;
    FBorderThickness = Value;
    update();
}

int FXCustomTooltip::Margin() const
{
    return FShowShadow && FBlends ? ShadowMargin : 0;
}

QRect FXCustomTooltip::CalcHintRect(int MaxWidth, const QString &Text) const
{
    const QFontMetrics fm(font());
    const int maxWidth = std::max(1, MaxWidth);
    const QStringList lines = WrapTextLines(Text, maxWidth, fm);
    int w = 0, h = 0;
    for (const QString &line : lines) {
        w = std::max(w, fm.horizontalAdvance(line));
        h += LineHeight(line, fm);
    }
    // Painting wraps again in this width, adding word widths rounded one by one, which can come
    // to a pixel more than the whole line: widen until the lines stay as measured.
    while (w < maxWidth && WrapTextLines(Text, w, fm) != lines)
        ++w;
    const int grow = 2 * (SystemBorder + FBorderThickness);
    return QRect(0, 0, w + grow, h + grow);
}

void FXCustomTooltip::ActivateHint(const QRect &Rect, const QString &Text)
{
    FText = Text;
    if (!isVisible())
        FBlends = TranslucentWindowsBlend();
    setGeometry(Rect.adjusted(-Margin(), -Margin(), Margin(), Margin()));
    update();
    show();
    raise();
}

QRect FXCustomTooltip::BodyRect() const
{
    return geometry().adjusted(Margin(), Margin(), -Margin(), -Margin());
}

void FXCustomTooltip::LoadColors(bool Dark)
{
    const FXCompleteColorSets *c = ThemeManager->TooltipColors();
    BackColor = Dark ? c->DarkBackGround() : c->LightBackGround();
    BorderColor = Dark ? c->DarkBackGroundInterior() : c->LightBackGroundInterior();
    update();
}

void FXCustomTooltip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QRectF body = QRectF(rect()).adjusted(Margin(), Margin(), -Margin(), -Margin());
    // Where see-through pixels show black, the bubble is a plain rectangle.
    const double corner = FBlends ? Corner : 0;
    if (Margin() > 0)
        PaintSoftShadow(p, body, corner, ColorBrightness(BackColor) < 128);
    FillRoundRect(p, body, corner, ToQColor(BackColor));
    // The outline, inset by half its pen.
    StrokeRoundRect(p, body, corner, ToQColor(BorderColor), FBorderThickness);
    // A hairline edge: the palette's outline is close to the bubble's and the form's colour, and
    // the bubble would otherwise melt into a window of the same look.
    const bool dark = ColorBrightness(BackColor) < 128;
    StrokeRoundRect(p, body, corner, ToQColor(ShiftColorLightness(BackColor, dark ? 45 : -45), 160), 1);
    p.setFont(font());
    p.setPen(ToQColor(ContrastBackground(BackColor)));
    const int inset = SystemBorder + FBorderThickness;
    DrawTextInRect(p, body.toAlignedRect().adjusted(inset, inset, -inset, -inset), FText,
                   FXTextFlag::WordWrap | FXTextFlag::VerticalCenter | FXTextFlag::Left | FXTextFlag::TrimDots);
}

FXLightTooltip::FXLightTooltip(QWidget *Parent) : FXCustomTooltip(Parent)
{
    LoadColors(false);
}

void FXLightTooltip::LoadColors(bool)
{
    FXCustomTooltip::LoadColors(false);
}

FXDarkTooltip::FXDarkTooltip(QWidget *Parent) : FXCustomTooltip(Parent)
{
    LoadColors(true);
}

void FXDarkTooltip::LoadColors(bool)
{
    FXCustomTooltip::LoadColors(true);
}

// --- the application hint window -----------------------------------------------------------------

namespace {

// The hint window class the forms chose; kept apart from the watcher so that choosing it does
// not start watching every event of a program that shows no hints.
const QMetaObject *GHintWindowClass = nullptr;

class HintWatcher : public QObject
{
public:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::ToolTip:
            return ShowFor(o, static_cast<QHelpEvent *>(e));
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::Wheel:
        case QEvent::WindowDeactivate:
            FXApplicationHints::Hide();
            break;
        case QEvent::Leave:
            if (o == FOwner)
                FXApplicationHints::Hide();
            break;
        default:
            break;
        }
        return false;
    }
    bool ShowFor(QObject *o, QHelpEvent *e)
    {
        FXWindowsControl *owner = nullptr;
        for (auto *w = qobject_cast<QWidget *>(o); w && !owner; w = w->isWindow() ? nullptr : w->parentWidget())
            if (auto *c = qobject_cast<FXWindowsControl *>(w); c && !c->Hint().isEmpty())
                owner = c;
        if (!owner)
            return false;
        EnsureClass(EffectiveClass());
        FOwner = owner;
        const int maxWidth = 400;
        QRect r = FWindow->CalcHintRect(maxWidth, owner->Hint());
        // Below the pointer, kept on its screen.
        r.moveTopLeft(e->globalPos() + QPoint(0, 20));
        if (QScreen *s = QGuiApplication::screenAt(e->globalPos())) {
            const QRect avail = s->availableGeometry();
            if (r.right() > avail.right())
                r.moveRight(avail.right());
            if (r.bottom() > avail.bottom())
                r.moveBottom(e->globalPos().y() - 4);
            r.moveLeft(std::max(r.left(), avail.left()));
        }
        FWindow->ActivateHint(r, owner->Hint());
        FTimer.start(HintPause, this);
        return true;
    }
    void timerEvent(QTimerEvent *) override { FXApplicationHints::Hide(); }

    const QMetaObject *EffectiveClass() const
    {
        return GHintWindowClass ? GHintWindowClass : FXApplicationHints::TooltipClassFor(ThemeManager->DarkTheme());
    }
    // Makes the hint window one of Class; an open hint moves into the new window.
    void EnsureClass(const QMetaObject *Class)
    {
        if (FWindow && FWindow->metaObject() == Class)
            return;
        QPointer<FXCustomTooltip> old = FWindow;
        FWindow = qobject_cast<FXCustomTooltip *>(Class->newInstance());
        if (!FWindow) // not a tooltip class, or no invokable constructor
            FWindow = new FXLightTooltip;
        if (old) {
            if (old->isVisible())
                FWindow->ActivateHint(old->BodyRect(), old->Text());
            old->hide();
            old->deleteLater();
        }
    }

    QPointer<FXCustomTooltip> FWindow;
    QPointer<QWidget> FOwner;
    QBasicTimer FTimer;
};

HintWatcher *Watcher(bool Create = true)
{
    static HintWatcher *w = nullptr;
    if (!w && qApp && Create) {
        w = new HintWatcher;
        w->setParent(qApp);
        qApp->installEventFilter(w);
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, w, [] { FXApplicationHints::Hide(); });
    }
    return w;
}

} // namespace

void FXApplicationHints::Install()
{
    Watcher();
}

const QMetaObject *FXApplicationHints::TooltipClassFor(bool Dark)
{
    return Dark ? &FXDarkTooltip::staticMetaObject : &FXLightTooltip::staticMetaObject;
}

const QMetaObject *FXApplicationHints::HintWindowClass()
{
    return GHintWindowClass;
}

void FXApplicationHints::SetHintWindowClass(const QMetaObject *Class)
{
    if (Class == GHintWindowClass)
        return;
    GHintWindowClass = Class;
    // Only an open hint needs a window now; a hidden one is made at the next hint.
    HintWatcher *w = Watcher(false);
    if (w && w->FWindow && w->FWindow->isVisible())
        w->EnsureClass(w->EffectiveClass());
}

FXCustomTooltip *FXApplicationHints::Window()
{
    HintWatcher *w = Watcher();
    return w && w->FWindow && w->FWindow->isVisible() ? w->FWindow.data() : nullptr;
}

void FXApplicationHints::Hide()
{
    HintWatcher *w = Watcher();
    if (!w)
        return;
    w->FTimer.stop();
    w->FOwner = nullptr;
    // Made again for the next hint: nothing stays behind when the program ends.
    if (w->FWindow) {
        w->FWindow->hide();
        w->FWindow->deleteLater();
        w->FWindow = nullptr;
    }
}

// --- FXHintPopup ----------------------------------------------------------------------------------

FXHintPopup::FXHintPopup(QObject *Owner)
    : QObject(Owner), FTooltip(new FXCustomTooltip), FTimer(new QTimer(this))
{
    FTimer->setSingleShot(true);
    // Never before Duration has passed.
    FTimer->setTimerType(Qt::PreciseTimer);
    connect(FTimer, &QTimer::timeout, this, [this] {
        if (FAutoHide)
            Hide();
    });
}

FXHintPopup::~FXHintPopup()
{
    delete FTooltip;
}

void FXHintPopup::SetAutoHide(bool Value)
{
    if (Value == FAutoHide)
        return;
    FAutoHide = Value;
    if (FAutoHide && FVisible)
        FTimer->start(Duration);
    else if (!FAutoHide)
        FTimer->stop();
}

QFont FXHintPopup::Font() const
{
    return FTooltip->font();
}

void FXHintPopup::SetFont(const QFont &Value)
{
    FTooltip->setFont(Value);
}

void FXHintPopup::Show()
{
    FTimer->stop();
    if (FAutoHide)
        FTimer->start(std::max(0, Duration));
    FTooltip->LoadColors(ThemeManager->DarkTheme());
    FVisible = true;
    QRect r = FTooltip->CalcHintRect(MaxWidth, Text);
    r.moveTopLeft(Position);
    if (CenterToPosition)
        r.translate(-r.width() / 2, -r.height() / 2);
    FTooltip->ActivateHint(r, Text);
}

void FXHintPopup::ShowAtPoint(const QPoint &Point)
{
    Position = Point;
    Show();
}

void FXHintPopup::Hide()
{
    FTimer->stop();
    FVisible = false;
    FTooltip->hide();
}
