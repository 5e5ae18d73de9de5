// Toolkit windows under a real window manager: a form with the drawn caption bar opens at its
// size, moves when its caption is dragged, maximises and restores on a double click, resizes at
// its edges and closes through its caption button.
#include "X11Probe.h"

#include "VFX.Button.h"
#include "VFX.Forms.h"

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QWindow>

namespace {

// Optionally leaves a picture of the whole screen for a person to look at.
void Shot(X11Context &x, const char *Name)
{
    const QString dir = qEnvironmentVariable("VTR_X11_SHOT_DIR");
    if (dir.isEmpty())
        return;
    x.Settle(150);
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                  dir + QLatin1Char('/') + QLatin1String(Name) + QStringLiteral(".png")});
}

FXForm *OpenForm(X11Context &x, QRect Bounds)
{
    auto *form = new FXForm;
    form->SetCaption(QStringLiteral("Toolkit window"));
    form->setGeometry(Bounds);
    auto *b = new FXButton(form);
    b->SetText(QStringLiteral("Content"));
    b->move(40, 80);
    form->show();
    x.WaitUntil([&] { return form->windowHandle() && form->windowHandle()->isExposed(); });
    x.Settle(300);
    return form;
}

X11CheckRegistration caption("form-caption", [](X11Context &x) {
    const QRect bounds(200, 150, 640, 420);
    FXForm *form = OpenForm(x, bounds);
    X11_EXPECT(form->geometry() == bounds, x, QStringLiteral("opens at its place and size"));
    X11_EXPECT(x.ServerGeometry(form) == bounds, x, QStringLiteral("the X server agrees"));
    Shot(x, "x11-form-open");

    // Drag the caption by (120, 80): the window manager moves the window. It takes over once the
    // pointer has travelled a few pixels (so clicks stay clicks), hence the small nudge first and
    // the tolerance of that nudge.
    const QPoint grab = form->mapToGlobal(QPoint(250, 12));
    const QRect target = bounds.translated(120, 80);
    const auto arrived = [&] { return (form->pos() - target.topLeft()).manhattanLength() <= 3; };
    // As at the corner: a drag that moved nothing on a busy server is tried again.
    for (int attempt = 0; attempt < 3 && form->pos() == bounds.topLeft(); ++attempt) {
        x.PointerTo(grab);
        x.Settle(100);
        x.ButtonDown();
        x.Settle(100);
        x.PointerTo(grab + QPoint(2, 1));
        x.PointerTo(grab + QPoint(120, 80), 8);
        x.ButtonUp();
        x.WaitUntil(arrived, 3000);
    }
    const QRect moved = form->geometry();
    X11_EXPECT((moved.topLeft() - target.topLeft()).manhattanLength() <= 3, x,
               QStringLiteral("moved with the caption: %1,%2").arg(form->x()).arg(form->y()));
    X11_EXPECT(x.ServerGeometry(form) == moved, x, QStringLiteral("moved on the server"));
    X11_EXPECT(form->size() == bounds.size(), x, QStringLiteral("a move keeps the size"));

    // Double click on the caption: maximised to the work area, again: back where it was.
    x.PointerTo(form->mapToGlobal(QPoint(250, 12)));
    x.Click(2);
    const QRect work = form->screen()->availableGeometry();
    x.WaitUntil([&] { return form->isMaximized() && form->geometry() == work; });
    X11_EXPECT(form->isMaximized(), x, QStringLiteral("double click maximises"));
    X11_EXPECT(form->geometry() == work, x, QStringLiteral("fills the work area"));
    Shot(x, "x11-form-maximised");
    x.PointerTo(form->mapToGlobal(QPoint(250, 12)));
    x.Click(2);
    x.WaitUntil([&] { return !form->isMaximized() && form->geometry() == moved; });
    X11_EXPECT(!form->isMaximized(), x, QStringLiteral("double click restores"));
    X11_EXPECT(form->geometry() == moved, x, QStringLiteral("restored to its bounds"));

    // The maximise button does the same.
    FXTitleBarPanel *bar = form->TitleBarPanel();
    x.PointerTo(bar->mapToGlobal(bar->ButtonRect(FXTitleBarButton::Maximize).center()));
    x.Click();
    X11_EXPECT(x.WaitUntil([&] { return form->isMaximized(); }), x, QStringLiteral("maximise button"));
    x.PointerTo(bar->mapToGlobal(bar->ButtonRect(FXTitleBarButton::Maximize).center()));
    x.Click();
    X11_EXPECT(x.WaitUntil([&] { return !form->isMaximized(); }), x, QStringLiteral("restore button"));

    // Close.
    x.WaitUntil([&] { return form->geometry() == moved; });
    x.PointerTo(bar->mapToGlobal(bar->ButtonRect(FXTitleBarButton::Close).center()));
    x.Click();
    X11_EXPECT(x.WaitUntil([&] { return !form->isVisible(); }), x, QStringLiteral("close button"));
    delete form;
});

X11CheckRegistration edges("form-edges", [](X11Context &x) {
    const QRect bounds(150, 120, 600, 400);
    FXForm *form = OpenForm(x, bounds);
    // Drag the bottom-right corner by (100, 60).
    const QPoint corner = form->mapToGlobal(QPoint(form->width() - 2, form->height() - 2));
    const QRect grown(bounds.topLeft(), bounds.size() + QSize(100, 60));
    // A busy X server may take the press before the window manager grabs the pointer: a drag
    // that moved nothing is tried again.
    for (int attempt = 0; attempt < 3 && form->geometry() != grown; ++attempt) {
        x.PointerTo(corner);
        x.Settle(100);
        x.ButtonDown();
        x.Settle(100);
        x.PointerTo(corner + QPoint(100, 60), 8);
        x.ButtonUp();
        x.WaitUntil([&] { return form->geometry() == grown; }, 3000);
    }
    X11_EXPECT(form->geometry() == grown, x,
               QStringLiteral("resized at the corner: %1x%2").arg(form->width()).arg(form->height()));
    X11_EXPECT(x.ServerGeometry(form) == grown, x, QStringLiteral("resized on the server"));
    // A dialog border does not resize.
    form->SetBorderStyle(FXFormBorderStyle::Dialog);
    const QPoint edge = form->mapToGlobal(QPoint(form->width() - 2, form->height() / 2));
    x.PointerTo(edge);
    x.ButtonDown();
    x.PointerTo(edge + QPoint(80, 0), 6);
    x.ButtonUp();
    x.Settle(200);
    X11_EXPECT(form->size() == grown.size(), x, QStringLiteral("a dialog border keeps its size"));
    delete form;
});

} // namespace
