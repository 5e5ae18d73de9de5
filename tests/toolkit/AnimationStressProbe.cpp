// A program that keeps hundreds of animations running (button feedback, scrollbar expansion,
// progress glides, looping property animations, smoke fades, theme cross-fades) and then, by its
// first argument:
//   close  closes (and so deletes) every window mid-animation, then quits;
//   quit   quits with everything still running and frees the windows afterwards;
//   self   lets animation callbacks delete their own controls and animations, then quits.
// It must end with 0, without crashing or hanging (run under AddressSanitizer with -DVTR_ASAN=ON).
#include "VFX.Animation.Component.h"
#include "VFX.Animations.h"
#include "VFX.Button.h"
#include "VFX.Forms.h"
#include "VFX.Progress.h"
#include "VFX.Scrollbar.h"
#include "VFX.ThemeManager.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

void Hover(QWidget *w, bool In)
{
    if (In) {
        QEnterEvent e(QPointF(3, 3), QPointF(3, 3), w->mapToGlobal(QPointF(3, 3)));
        QApplication::sendEvent(w, &e);
    } else {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(w, &e);
    }
}

FXForm *BuildForm(int Index, bool SelfDeleting)
{
    auto *form = new FXForm;
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->AllowThemeChangeAnimation = true;
    form->SetCaption(QStringLiteral("Stress %1").arg(Index));
    form->setGeometry(20 + 30 * Index, 20 + 30 * Index, 900, 600);
    for (int i = 0; i < 80; ++i) {
        auto *b = new FXButton(form);
        b->setGeometry(10 + (i % 10) * 85, 40 + (i / 10) * 40, 80, 32);
        b->SetText(QString::number(i));
    }
    for (int i = 0; i < 10; ++i) {
        auto *s = new FXScrollbar(form);
        s->setGeometry(10 + i * 20, 380, 12, 200);
        s->SetMax(100);
    }
    for (int i = 0; i < 10; ++i) {
        auto *p = new FXProgress(form);
        p->setGeometry(250, 380 + i * 20, 300, 6);
        if (i % 3 == 0)
            p->SetProgressKind(FXProgressKind::Intermediate);
    }
    // Looping property animations on controls of the window, owned by the window.
    const auto buttons = form->findChildren<FXButton *>();
    for (int i = 0; i < 20; ++i) {
        auto *a = new FXIntAnim(form);
        a->SetComponent(buttons[i]);
        a->PropertyName = QStringLiteral("Top");
        a->StartValue = 40;
        a->EndValue = 300;
        a->SetDuration(0.3);
        a->Loop = true;
        a->LoopInverse = true;
        a->LatencyAdjustments = i % 2;
        if (SelfDeleting && i % 4 == 0) {
            // Frees its own target, then itself, from inside its step.
            QPointer<FXButton> target = buttons[i];
            a->OnStep = [a, target](QObject *, int Step, int) {
                if (Step == 7 && target)
                    delete target.data();
                if (Step == 9)
                    a->deleteLater();
                if (Step == 11)
                    delete a;
            };
        }
        a->Start();
    }
    // Self-freeing tweens that are still running at the end.
    for (int i = 0; i < 10; ++i) {
        auto *t = new TIntAni(0, 1000);
        t->Duration = 5000;
        t->FreeOnTerminate = true;
        QPointer<FXForm> f(form);
        t->OnSync = [f](int v) {
            if (f)
                f->setWindowOpacity(0.9 + v / 10000.0);
        };
        t->Start();
    }
    form->show();
    return form;
}

} // namespace

int main(int argc, char **argv)
{
    // Outlives the application object: its destructor runs after QApplication is gone.
    std::unique_ptr<FXIntAnim> outlivesApp;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const char *mode = argc > 1 ? argv[1] : "close";
    const bool self = std::strcmp(mode, "self") == 0;

    std::vector<QPointer<FXForm>> forms;
    for (int i = 0; i < 4; ++i)
        forms.emplace_back(BuildForm(i, self));
    auto *dialog = new FXDialogForm(forms[0]);
    dialog->resize(300, 200);
    dialog->show();

    outlivesApp = std::make_unique<FXIntAnim>();
    outlivesApp->SetDuration(100);
    outlivesApp->EndValue = 1000;
    outlivesApp->Start();

    // Keeps starting new feedback animations: hover in and out, new values, smoke on and off,
    // look switches.
    QTimer churn;
    churn.setInterval(2);
    int tick = 0;
    QObject::connect(&churn, &QTimer::timeout, [&] {
        ++tick;
        QRandomGenerator *r = QRandomGenerator::global();
        for (const QPointer<FXForm> &f : forms) {
            if (!f)
                continue;
            const auto buttons = f->findChildren<FXButton *>();
            for (int k = 0; k < 10 && !buttons.isEmpty(); ++k)
                Hover(buttons[r->bounded(int(buttons.size()))], r->bounded(2));
            const auto bars = f->findChildren<FXScrollbar *>();
            if (!bars.isEmpty())
                Hover(bars[r->bounded(int(bars.size()))], r->bounded(2));
            const auto progress = f->findChildren<FXProgress *>();
            if (!progress.isEmpty())
                progress[r->bounded(int(progress.size()))]->SetValue(r->bounded(101));
            if (tick % 7 == 0)
                f->SetSmokeEffect(!f->SmokeEffect());
        }
        if (tick % 25 == 0)
            ThemeManager->SetDarkTheme(!ThemeManager->DarkTheme());
    });
    churn.start();

    QTimer::singleShot(400, [&] {
        if (std::strcmp(mode, "quit") == 0) {
            // Leaves the event loop with every window open and animating.
            QCoreApplication::exit(0);
            return;
        }
        for (const QPointer<FXForm> &f : forms)
            if (f) {
                f->SetSmokeEffect(false);
                f->close();
            }
        QTimer::singleShot(100, &app, &QApplication::quit);
    });
    const int rc = app.exec();
    churn.stop();
    const int scheduled = FXAnimationClock::ScheduledCount();
    for (const QPointer<FXForm> &f : forms)
        delete f.data();
    std::printf("exec %d, animations scheduled at quit %d, after freeing the windows %d\n", rc, scheduled,
                FXAnimationClock::ScheduledCount());
    return rc;
}
