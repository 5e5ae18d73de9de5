/*
 * Holds the single process-wide theme manager and the desktop appearance it follows. A lazily
 * built PortalAppearance caches the portal's colour scheme and accent, and ReadSystemDarkMode and
 * ReadSystemAccentColor put the environment overrides in front of it. In Auto mode the manager
 * polls the look every 100 ms. On any change, UpdateSettings refreshes fonts and colour sets,
 * walks every top-level window to call UpdateTheme, then emits ThemeUpdated. The manager also
 * installs the application exception handler, which shows an error box with copy and halt choices.
 */
#include "VFX.ThemeManager.h"

#include "VFX.ErrorReport.h"
#include "VFX.Graphics.h"
#include "VFX.IconFont.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDBusArgument>
#include <QFontDatabase>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

namespace {

// The desktop's appearance from the freedesktop settings portal, asked once and then kept up to
// date through its SettingChanged signal, so the 100 ms poll costs no D-Bus round trip.
class PortalAppearance : public QObject
{
    Q_OBJECT
public:
    // Built on the first call; later calls return the same object, so the constructor's D-Bus
    // reads happen only once per process.
    static PortalAppearance &Instance()
    {
        static PortalAppearance *p = new PortalAppearance;
        return *p;
    }
    // Each Has flag stays false until a valid value arrives, so readers fall back to their
    // defaults (the light look and the built-in accent).
    bool HasColorScheme = false;
    bool PrefersDark = false;
    bool HasAccent = false;
    FXColor Accent = 0;

public slots:
    // Connected to the portal's SettingChanged signal; changes from other namespaces are ignored.
    void SettingChanged(const QString &ns, const QString &key, const QDBusVariant &value)
    {
        if (ns != QLatin1String("org.freedesktop.appearance"))
            return;
        Apply(key, value.variant());
        // The look is picked up by the manager's poll; an accent change is the colourisation
        // notification.
        if (key == QLatin1String("accent-color"))
            ThemeManager->NotifyColorizationChanged();
    }

private:
    // Reads both keys synchronously with a 300 ms limit each, then subscribes to changes. Without
    // a session bus nothing is read or subscribed, and every Has flag stays false.
    PortalAppearance()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        for (const char *key : {"color-scheme", "accent-color"}) {
            QDBusMessage m = QDBusMessage::createMethodCall(
                "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                "org.freedesktop.portal.Settings", "Read");
            m << QStringLiteral("org.freedesktop.appearance") << QString::fromLatin1(key);
            const QDBusMessage r = bus.call(m, QDBus::Block, 300);
            if (r.type() == QDBusMessage::ReplyMessage && !r.arguments().isEmpty())
                Apply(QString::fromLatin1(key), Unwrap(r.arguments().first()));
            else
                break; // no portal: do not wait for a second time-out
        }
        // The subscription is made even when a read failed, so a portal that answers later can
        // still deliver changes.
        bus.connect("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                    "org.freedesktop.portal.Settings", "SettingChanged", this,
                    SLOT(SettingChanged(QString, QString, QDBusVariant)));
    }

    // Peels at most three QDBusVariant layers; a plain value passes through unchanged.
    static QVariant Unwrap(QVariant v)
    {
        // Read() answers a variant inside a variant.
        for (int i = 0; i < 3 && v.canConvert<QDBusVariant>(); ++i)
            v = v.value<QDBusVariant>().variant();
        return v;
    }

    void Apply(const QString &key, QVariant v)
    {
        v = Unwrap(v);
        if (key == QLatin1String("color-scheme")) {
            HasColorScheme = true;
            // Only the value 1 counts as dark; any other number, 0 and 2 included, reads as light.
            PrefersDark = v.toUInt() == 1;
        } else if (key == QLatin1String("accent-color") && v.canConvert<QDBusArgument>()) {
            // The components start out of range, so a structure that yields fewer than three
            // doubles fails the check below and leaves the previous accent in place.
            double r = -1, g = -1, b = -1;
            const QDBusArgument arg = v.value<QDBusArgument>();
            arg.beginStructure();
            arg >> r >> g >> b;
            arg.endStructure();
            if (r >= 0 && r <= 1 && g >= 0 && g <= 1 && b >= 0 && b <= 1) {
                HasAccent = true;
                // Components in 0..1 are scaled to 0..255; for example 0.5 gives Round(127.5) =
                // 128, since halves go to the even neighbour.
                Accent = MakeColor(VFX::Round(r * 255), VFX::Round(g * 255), VFX::Round(b * 255));
            }
        }
    }
};

// Guarded pointer: it becomes null once the manager is destroyed, which the exception handler
// checks before using it.
QPointer<FXThemeManager> GManager;

} // namespace

FXThemeManagerHandle ThemeManager;

FXThemeManager *FXThemeManagerHandle::Get()
{
    // Creates the manager on first use and parents it to the application, so it is deleted with
    // the application; if it was already destroyed, the next access creates a new one.
    if (!GManager) {
        GManager = new FXThemeManager;
        if (QCoreApplication::instance())
            GManager->setParent(QCoreApplication::instance());
    }
    return GManager;
}

bool ReadSystemDarkMode()
{
    // A non-empty environment value wins. "1", "dark", "true" or "yes" (any case, spaces trimmed)
    // mean dark; any other non-empty value means light.
    const QByteArray env = qgetenv("VTR_DARK_MODE").trimmed().toLower();
    if (!env.isEmpty())
        return env == "1" || env == "dark" || env == "true" || env == "yes";
    // Without an application object the portal is not asked and light is reported.
    if (!QCoreApplication::instance())
        return false;
    const PortalAppearance &p = PortalAppearance::Instance();
    return p.HasColorScheme && p.PrefersDark;
}

FXColor ReadSystemAccentColor(bool Lighten)
{
    FXColor c = 0xD77800;
    const QString env = qEnvironmentVariable("VTR_ACCENT_COLOR").trimmed();
    QColor q(env);
    // An environment value that QColor cannot parse is ignored, and the portal accent, or else the
    // built-in default, is used instead.
    if (!env.isEmpty() && q.isValid())
        c = FromQColor(q);
    else if (QCoreApplication::instance() && PortalAppearance::Instance().HasAccent)
        c = PortalAppearance::Instance().Accent;
    // With Lighten, the lightness is shifted by 50 through ShiftColorLightness.
    return Lighten ? ShiftColorLightness(c, 50) : c;
}

bool IsDesignTime()
{
    return false;
}

FXColor GetThemeColor(const FXColorSets &Set, FXColorKind Kind)
{
    // The look comes from the manager, so calling this creates the manager if it does not exist
    // yet.
    const bool dark = ThemeManager->DarkTheme();
    switch (Kind) {
    case FXColorKind::Accent: return Set.Accent();
    case FXColorKind::Foreground: return dark ? Set.DarkForeGround() : Set.LightForeGround();
    case FXColorKind::Background: return dark ? Set.DarkBackGround() : Set.LightBackGround();
    case FXColorKind::BackgroundInterior:
        // Only complete colour sets carry an interior colour; any other set yields 0.
        if (auto *c = qobject_cast<const FXCompleteColorSets *>(&Set))
            return dark ? c->DarkBackGroundInterior() : c->LightBackGroundInterior();
        return 0;
    }
    return 0;
}

// A single set has no light/dark pair, so the stored colour is returned whatever look is in force.
FXColor GetThemeColor(const FXColorSet &Set, FXColorKind Kind)
{
    switch (Kind) {
    case FXColorKind::Accent: return Set.Accent();
    case FXColorKind::Foreground: return Set.ForeGround();
    case FXColorKind::Background: return Set.BackGround();
    case FXColorKind::BackgroundInterior:
        if (auto *c = qobject_cast<const FXCompleteColorSet *>(&Set))
            return c->BackGroundInterior();
        return 0;
    }
    return 0;
}

FXThemeManager::FXThemeManager()
{
    FDesigning = IsDesignTime();
    // Order matters here: fonts and the look are settled before the colour objects are built from
    // FDarkTheme, and UpdateColors needs all four system sets to exist.
    FDarkTheme = FDesigning ? false : ReadSystemDarkMode();
    FDarkThemeMode = FXDarkSetting::Auto;
    FAutoAccentColor = true;
    HandleApplicationExceptions = true;
    ExceptionDisplayHalt = true;
    FLastUpdate = QDateTime::currentDateTimeUtc();
    LoadFontSettings();
    FSystemColorSet = new FXCompleteColorSets;
    FSystemColor = new FXCompleteColorSet(*FSystemColorSet, FDarkTheme);
    FSystemGrayControl = new FXSingleColorStateSets;
    FSystemAccentInteractStates = new FXSingleColorStateSet(*FSystemGrayControl, FDarkTheme);
    UpdateColors();
    FTooltipColors = new FXCompleteColorSets;
    if (!FDesigning) {
        FMonitor = new QTimer(this);
        FMonitor->setInterval(100);
        // The poll acts only in Auto mode; forced modes keep the look that SetDarkThemeMode set.
        connect(FMonitor, &QTimer::timeout, this, [this] {
            if (FDarkThemeMode == FXDarkSetting::Auto)
                UpdateThemeInformation();
        });
        FMonitor->start();
        // Goes through GManager rather than this, so an exception raised after the manager is gone
        // falls back to the default display.
        SetApplicationExceptionHandler([](const std::exception &e) {
            if (GManager)
                GManager->ShowException(e);
            else
                DefaultExceptionDisplay(ExceptionText(e));
        });
    }
}

FXThemeManager::~FXThemeManager()
{
    // Removes the handler the constructor installed. The colour objects are owned and freed here,
    // while the timer is freed as a child QObject.
    if (!FDesigning)
        SetApplicationExceptionHandler(nullptr);
    delete FSystemColorSet;
    delete FSystemColor;
    delete FSystemGrayControl;
    delete FSystemAccentInteractStates;
    delete FTooltipColors;
}

void FXThemeManager::SetDarkTheme(bool Value)
{
    // An unchanged look returns early, so the 100 ms poll does not rebuild anything while the
    // desktop stays the same.
    if (Value == FDarkTheme)
        return;
    FDarkTheme = Value;
    UpdateSettings();
}

void FXThemeManager::SetDarkThemeMode(FXDarkSetting Value)
{
    FDarkThemeMode = Value;
    // Auto keeps the current look until the next poll changes it. Forced modes apply at once, and
    // SetDarkTheme skips the update when the look is already right.
    bool look = FDarkTheme;
    if (Value == FXDarkSetting::ForceDark)
        look = true;
    else if (Value == FXDarkSetting::ForceLight)
        look = false;
    SetDarkTheme(look);
}

void FXThemeManager::SetAccentColor(FXColor Value)
{
    FAutoAccentColor = false;
    FAccentColor = Value;
    UpdateSettings();
}

void FXThemeManager::SetAutoAccentColor(bool Value)
{
    // Switching back on reloads the desktop accent at once; switching off keeps the current accent
    // until the next update.
    FAutoAccentColor = Value;
    if (Value)
        UpdateSettings();
}

// The single-set overloads copy the colours resolved for the current look; the sets overloads copy
// from the full system sets.
void FXThemeManager::LoadColorSet(FXColorSet &ColorSet) const { ColorSet.Assign(*FSystemColor); }
void FXThemeManager::LoadColorSet(FXCompleteColorSet &ColorSet) const { ColorSet.Assign(*FSystemColor); }
void FXThemeManager::LoadColorSet(FXColorSets &ColorSet) const { ColorSet.Assign(*FSystemColorSet); }
void FXThemeManager::LoadColorSet(FXCompleteColorSets &ColorSet) const { ColorSet.Assign(*FSystemColorSet); }

FXColor FXThemeManager::GetThemePrimaryColor() const
{
    return FDarkTheme ? 0x000000 : 0xFFFFFF;
}

void FXThemeManager::LoadFontSettings()
{
    IconFont = IconFontFamily();
    FormFont = DefaultFormFontFamily();
    FormFontHeight = 22;
    LargeFontHeight = -20;
}

void FXThemeManager::UpdateThemeInformation()
{
    // The update runs only when the desktop look differs from the stored one, and it then triggers
    // a full UpdateSettings.
    const bool dark = ReadSystemDarkMode();
    if (dark != FDarkTheme)
        SetDarkTheme(dark);
}

void FXThemeManager::UpdateColors()
{
    FSystemColor->LoadFrom(*FSystemColorSet, FDarkTheme);
    if (FAutoAccentColor)
        FAccentColor = ReadSystemAccentColor(true);
    // The same accent is pushed into every system set, so all four share one accent whichever
    // source it came from.
    FSystemColor->SetAccent(FAccentColor);
    FSystemColorSet->SetAccent(FAccentColor);
    FSystemGrayControl->SetAccent(FAccentColor);
    // The interactive states get the accent plus two variants 25 lightness steps away, one in each
    // direction.
    FSystemAccentInteractStates->LoadColors(FAccentColor, ShiftColorLightness(FAccentColor, 25),
                                            ShiftColorLightness(FAccentColor, -25));
}

void FXThemeManager::UpdateSettings()
{
    // Stamps the time that MeasuredUpdateSettings compares against and counts the run. Fonts and
    // colours are then rebuilt before the window walk, so windows repaint with the new values.
    FLastUpdate = QDateTime::currentDateTimeUtc();
    ++FUpdateCount;
    LoadFontSettings();
    UpdateColors();
    NotifyUpdate();
    emit ThemeUpdated();
}

namespace {
// Windows that are not toolkit components still carry toolkit controls: update the outermost
// toolkit components below them.
void NotifyTree(QWidget *w)
{
    // A toolkit component updates its own subtree (UpdateChildren true), so the walk stops here
    // and does not reach those children twice.
    if (auto *c = dynamic_cast<IFXComponent *>(w)) {
        c->UpdateTheme(true);
        return;
    }
    // Child windows are skipped because topLevelWidgets lists them too, so each is reached by its
    // own walk.
    for (QObject *o : w->children())
        if (auto *child = qobject_cast<QWidget *>(o); child && !child->isWindow())
            NotifyTree(child);
}
} // namespace

void FXThemeManager::NotifyUpdate()
{
    // Without a QApplication there are no widgets to notify.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    for (QWidget *w : QApplication::topLevelWidgets())
        NotifyTree(w);
}

void FXThemeManager::MeasuredUpdateSettings()
{
    // Coalesces updates: with an update at t=0, a call at 400 ms does nothing and one at 1200 ms
    // updates.
    if (FLastUpdate.msecsTo(QDateTime::currentDateTimeUtc()) >= 1000)
        UpdateSettings();
}

void FXThemeManager::NotifyColorizationChanged()
{
    // ColorizationChanged is emitted even when the update was coalesced away.
    MeasuredUpdateSettings();
    emit ColorizationChanged();
}

void FXThemeManager::ShowException(const std::exception &E)
{
    ShowException(ExceptionText(E));
}

void FXThemeManager::ShowException(const QString &Message)
{
    // With handling off, the message goes straight to the default display and no box is shown.
    if (!HandleApplicationExceptions) {
        DefaultExceptionDisplay(Message);
        return;
    }
    // A std::exception thrown while the box is shown is caught here and reported through the
    // default display, so it does not leave the handler.
    try {
        QList<FXErrorBoxButton> buttons = {{QStringLiteral("Close"), QString(), true, 0},
                                           {QStringLiteral("Copy"), IconGlyph(0xE8C8), false, 1}};
        if (ExceptionDisplayHalt)
            buttons.append({QStringLiteral("Halt"), IconGlyph(0xECE4), false, 2});
        QApplication::beep();
        // A result of 1 copies the message, 2 asks for confirmation to halt, and any other result
        // just closes.
        const int r = ShowErrorBox(QStringLiteral("Application error"), Message, buttons);
        if (r == 1) {
            if (QClipboard *cb = QGuiApplication::clipboard())
                cb->setText(Message);
        } else if (r == 2) {
            const int q = ShowErrorBox(
                QStringLiteral("Are you sure?"),
                QStringLiteral("Are you sure you want to halt the application? Data may be lost or corrupted."),
                {{QStringLiteral("Yes"), QString(), true, 1}, {QStringLiteral("No"), QString(), false, 0}});
            // _Exit ends the process at once, without running destructors or atexit handlers.
            if (q == 1)
                std::_Exit(1);
        }
    } catch (const std::exception &inner) {
        DefaultExceptionDisplay(QStringLiteral("Could not display error.\r") + ExceptionText(inner));
    }
}

#include "VFX.ThemeManager.moc"
