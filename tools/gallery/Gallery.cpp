// The control gallery: every basic control of the toolkit in the light and the dark look.
//   vfx_gallery [output-folder]   saves controls-light.png and controls-dark.png there
//                                 (default: docs/screenshots of the source tree) and exits;
//   vfx_gallery --show            opens the window instead.
#include "VFX.Button.h"
#include "VFX.Checkbox.h"
#include "VFX.Colors.h"
#include "VFX.ErrorReport.h"
#include "VFX.Graphics.h"
#include "VFX.IconFont.h"
#include "VFX.IconSelect.h"
#include "VFX.Progress.h"
#include "VFX.Scrollbar.h"
#include "VFX.Slider.h"
#include "VFX.StandardIcon.h"
#include "VFX.ThemeManager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QWidget>

namespace {

// A plain window in the theme's colours with section captions (stands in for a toolkit form).
class GalleryWindow : public QWidget, public IFXComponent
{
public:
    // Sizes the window at 1000 by 600 and builds every control at once, so they all exist before
    // main shows or grabs it; the cards Build lays out span x 24 to 976 and y 90 to 582, inside
    // that size.
    GalleryWindow()
    {
        setWindowTitle(QStringLiteral("Toolkit gallery"));
        resize(1000, 600);
        Build();
    }
    // Repaints the window's own background and captions, then, when asked, passes the change on to
    // each direct child that implements IFXComponent; every control Build makes has this window as
    // its parent, so those are the children reached.
    void UpdateTheme(bool UpdateChildren) override
    {
        update();
        if (UpdateChildren)
            for (QObject *o : children())
                if (auto *c = dynamic_cast<IFXComponent *>(o))
                    c->UpdateTheme(true);
    }

protected:
    // Draws only what the window owns: background, one rounded frame per card that Card recorded,
    // the "Controls" heading, the look's subtitle and the card captions. The controls paint over
    // this as child widgets.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const FXCompleteColorSet *c = ThemeManager->SystemColor();
        p.fillRect(rect(), ToQColor(c->BackGround()));
        // Section frames; the controls sit on the window colour they were designed for.
        p.setRenderHint(QPainter::Antialiasing);
        // The frame colour is the background shifted by 16 in lightness, upward in the dark look
        // and downward in the light one.
        for (const QRect &r : FCards)
            StrokeRoundRect(p, r, 16, ToQColor(ShiftColorLightness(c->BackGround(), ThemeManager->DarkTheme() ? 16 : -16)), 1);
        p.setPen(ToQColor(c->ForeGround()));
        p.setFont(FontFromHeight(ThemeManager->FormFont, -26, true));
        DrawTextInRect(p, QRect(32, 18, 600, 40), QStringLiteral("Controls"), FXTextFlag::VerticalCenter);
        p.setFont(FontFromHeight(ThemeManager->FormFont, -13));
        // The subtitle is drawn in a blend of the foreground and background colours, dimmer than
        // the heading.
        p.setPen(ToQColor(BlendColors(c->ForeGround(), c->BackGround(), 110)));
        DrawTextInRect(p, QRect(32, 54, 800, 22),
                       ThemeManager->DarkTheme() ? QStringLiteral("Dark look") : QStringLiteral("Light look"),
                       FXTextFlag::VerticalCenter);
        p.setPen(ToQColor(c->ForeGround()));
        p.setFont(FontFromHeight(ThemeManager->FormFont, -15, true));
        // Captions are drawn in the order Card recorded them, each in the 24-pixel strip Card
        // placed 20 pixels in from its card's left and 12 below its top.
        for (const auto &[r, text] : FCaptions)
            DrawTextInRect(p, r, text, FXTextFlag::VerticalCenter);
    }

private:
    // Records a card's frame and caption for paintEvent and returns the rectangle so Build can
    // place controls relative to it; e.g. Card(24, 90, 952, 160, ...) puts its caption strip at
    // (44, 102), 912 wide.
    QRect Card(int x, int y, int w, int h, const QString &caption)
    {
        const QRect r(x, y, w, h);
        FCards << r;
        FCaptions.append({QRect(x + 20, y + 12, w - 40, 24), caption});
        return r;
    }

    void Build()
    {
        // Buttons
        const QRect b = Card(24, 90, 952, 160, QStringLiteral("Buttons"));
        // The width field defaults to 120 and only the second row reads it; the first row takes
        // its widths from the kind.
        struct Spec { QString text; FXButtonKind kind; char32_t glyph; bool checked; int width = 120; };
        const Spec row1[] = {
            {QStringLiteral("Button"), FXButtonKind::Normal, 0, false},
            {QStringLiteral("Accent"), FXButtonKind::Accent, 0, false},
            {QStringLiteral("Toggle"), FXButtonKind::Toggle, 0, true},
            {QStringLiteral("Flat toggle"), FXButtonKind::FlatToggle, 0, false},
            {QStringLiteral("Dropdown"), FXButtonKind::Dropdown, 0, false},
            {QStringLiteral("Link"), FXButtonKind::Link, 0, false},
            {QStringLiteral("Flat"), FXButtonKind::Flat, 0, false},
        };
        // Buttons run left to right from 20 pixels inside the card, each starting 10 pixels after
        // the previous one's actual width.
        int x = b.left() + 20;
        for (const Spec &s : row1) {
            auto *btn = new FXButton(this);
            btn->SetText(s.text);
            btn->SetButtonKind(s.kind);
            btn->SetChecked(s.checked);
            // A Dropdown is 140 wide, the rest 120: from x 44 the seven buttons start at 44, 174,
            // 304, 434, 564, 714 and 844, so the last ends at 964, inside the card's right edge at
            // 976.
            btn->setGeometry(x, b.top() + 48, s.kind == FXButtonKind::Dropdown ? 140 : 120, 35);
            x += btn->width() + 10;
        }
        const Spec row2[] = {
            {QStringLiteral("Download"), FXButtonKind::Accent, 0xE118, false, 150},
            {QStringLiteral("Copy"), FXButtonKind::Normal, 0xE8C8, false, 110},
            {QStringLiteral("Cancel"), FXButtonKind::Normal, 0xE711, false, 124},
            {QStringLiteral("Disabled"), FXButtonKind::Normal, 0, false, 110},
            {QStringLiteral("Disabled"), FXButtonKind::Accent, 0, false, 110},
        };
        // With gaps of 8 and widths 150, 110, 124, 110 and 110, this row starts at 44, 202, 320,
        // 452 and 570 and leaves x at 688 for the Underline button.
        x = b.left() + 20;
        for (const Spec &s : row2) {
            auto *btn = new FXButton(this);
            btn->SetText(s.text);
            btn->SetButtonKind(s.kind);
            // A glyph of 0 means the button gets no icon.
            if (s.glyph)
                btn->Image()->SetGlyphs(IconGlyph(s.glyph));
            btn->setGeometry(x, b.top() + 98, s.width, 35);
            // Buttons are recognised by their text, so both "Disabled" entries are disabled and
            // the one "Cancel" button becomes FFocused.
            if (s.text == QLatin1String("Disabled"))
                btn->setEnabled(false);
            if (s.text == QLatin1String("Cancel"))
                FFocused = btn;
            x += btn->width() + 8;
        }
        auto *under = new FXButton(this);
        under->SetText(QStringLiteral("Underline"));
        under->SetDetail(FXDetailType::Underline);
        under->setGeometry(x, b.top() + 98, 120, 35);
        x += 128;
        auto *hover = new FXButton(this);
        hover->SetText(QStringLiteral("Hovered"));
        hover->setGeometry(x, b.top() + 98, 110, 35);
        hover->Animation = false;
        // The state is set directly because an offscreen grab has no pointer to hover the button.
        hover->SetInteractionState(FXControlState::Hover);

        // Check boxes
        const QRect c = Card(24, 266, 300, 196, QStringLiteral("Check boxes"));
        const struct { QString text; FXCheckBoxState state; bool enabled; } boxes[] = {
            {QStringLiteral("Unchecked"), FXCheckBoxState::Unchecked, true},
            {QStringLiteral("Checked"), FXCheckBoxState::Checked, true},
            {QStringLiteral("Grayed"), FXCheckBoxState::Grayed, true},
            {QStringLiteral("Disabled"), FXCheckBoxState::Checked, false},
        };
        // Boxes are 34 pixels apart, starting 44 below the card's top; the fourth, 32 high, ends
        // 178 below it, inside the 196-pixel card.
        int y = c.top() + 44;
        for (const auto &bx : boxes) {
            auto *cb = new FXCheckBox(this);
            // Every box allows the grayed state, which the third one shows.
            cb->SetAllowGrayed(true);
            cb->SetText(bx.text);
            cb->SetState(bx.state);
            cb->setEnabled(bx.enabled);
            cb->setGeometry(c.left() + 16, y, 260, 32);
            y += 34;
        }

        // Sliders and progress
        const QRect s = Card(340, 266, 440, 196, QStringLiteral("Sliders and progress"));
        auto *slider = new FXSlider(this);
        slider->setGeometry(s.left() + 16, s.top() + 40, 180, 40);
        slider->SetPosition(60);
        auto *ticks = new FXSlider(this);
        ticks->setGeometry(s.left() + 216, s.top() + 40, 180, 40);
        ticks->SetTotalTicks(6);
        ticks->SetPosition(40);
        const struct { FXProgressKind kind; int value; } bars[] = {
            {FXProgressKind::Normal, 65}, {FXProgressKind::Paused, 45},
            {FXProgressKind::Error, 80}, {FXProgressKind::Intermediate, 0}};
        // Four bars 22 apart, starting 96 below the card's top: the last, 16 high, ends 178 below
        // it, inside the card.
        y = s.top() + 96;
        for (const auto &pb : bars) {
            auto *p = new FXProgress(this);
            p->Animations = false;
            p->SetValue(pb.value);
            p->SetProgressKind(pb.kind);
            p->setGeometry(s.left() + 20, y, 380, 16);
            y += 22;
        }

        // Scrollbars
        const QRect sc = Card(796, 266, 180, 196, QStringLiteral("Scrollbars"));
        auto *thin = new FXScrollbar(this);
        thin->setGeometry(sc.left() + 24, sc.top() + 44, 12, 130);
        thin->SetPosition(30);
        // None of the three bars minimises on its own; the wide and horizontal bars are also set
        // not minimised outright.
        thin->AutoMinimise = false;
        auto *wide = new FXScrollbar(this);
        wide->setGeometry(sc.left() + 56, sc.top() + 44, 14, 130);
        wide->SetPageSize(30);
        wide->SetPosition(55);
        wide->Animation = false;
        wide->AutoMinimise = false;
        wide->SetMinimised(false);
        auto *hbar = new FXScrollbar(this);
        hbar->SetOrientation(FXOrientation::Horizontal);
        hbar->setGeometry(sc.left() + 84, sc.top() + 44, 56, 14);
        hbar->SetPageSize(40);
        hbar->Animation = false;
        hbar->AutoMinimise = false;
        hbar->SetMinimised(false);

        // Standard icons
        const QRect i = Card(24, 478, 952, 104, QStringLiteral("Standard icons"));
        x = i.left() + 20;
        // Six icons 64 apart from 20 pixels in; the accent-coloured one after them lands at x 428
        // and keeps its default icon, as no type is selected for it.
        for (FXStandardIconType t : {FXStandardIconType::Checkmark, FXStandardIconType::Error, FXStandardIconType::Question,
                                     FXStandardIconType::Information, FXStandardIconType::Warning, FXStandardIconType::Star}) {
            auto *icon = new FXStandardIcon(this);
            icon->setGeometry(x, i.top() + 40, 48, 48);
            icon->SetSelectedIcon(t);
            x += 64;
        }
        auto *accentIcon = new FXStandardIcon(this);
        accentIcon->setGeometry(x, i.top() + 40, 48, 48);
        accentIcon->SetUseAccentColor(true);
    }

public:
    // Shown with the keyboard focus line, as after Tab.
    QWidget *FFocused = nullptr;

private:
    QList<QRect> FCards;
    QList<std::pair<QRect, QString>> FCaptions;
};

// Runs the event loop for about ms milliseconds so that theme repaints land before a grab; each
// processEvents call handles pending events for at most 10 ms, so the elapsed time is checked
// often.
void Settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

int main(int argc, char **argv)
{
    // Only the first argument is examined: "--show" opens the window, and anything else is taken
    // as the output folder.
    const bool show = argc > 1 && QByteArray(argv[1]) == "--show";
    // Picture-saving runs use the offscreen platform unless the caller already chose one, so they
    // need no display.
    if (!show && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    FXApplication app(argc, argv);
    GalleryWindow window;
    if (show) {
        window.show();
        return app.exec();
    }
    QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(VTR_GALLERY_DEFAULT_DIR);
    // Missing parent folders are made too; a folder that cannot be made is not reported here but
    // shows up as failed saves.
    QDir().mkpath(out);
    // The window is shown and made the active window even offscreen, before FFocused gets Tab
    // focus for the focus line.
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    if (window.FFocused)
        window.FFocused->setFocus(Qt::TabFocusReason);
    int failures = 0;
    // Light first, then dark: each pass switches the theme mode, applies it, lets repaints settle
    // for 300 ms, and saves a grab of the whole window.
    for (const auto &[mode, name] : {std::pair{FXDarkSetting::ForceLight, "controls-light.png"},
                                     std::pair{FXDarkSetting::ForceDark, "controls-dark.png"}}) {
        ThemeManager->SetDarkThemeMode(mode);
        ThemeManager->UpdateSettings();
        Settle(300);
        const QString path = QDir(out).filePath(QString::fromLatin1(name));
        if (!window.grab().save(path, "PNG"))
            ++failures;
    }
    // Exits with 1 if either picture could not be saved.
    return failures == 0 ? 0 : 1;
}
