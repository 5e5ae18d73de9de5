// Stands in for the main program in the single-instance tests:
//   update_helper instance <identifier> [arguments...]
// prints "first" and waits minimised until a later start brings it to the front (then prints
// "activated <that start's arguments>"); ends when its input is closed, or prints "second" when another instance runs.
//   update_helper check <endpoint>
// starts an update check at start-up, prints "checking" and quits while the check still runs.
#include "VFX.AppManager.h"
#include "VFX.Instances.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QWidget form;
    form.setObjectName("Form1");
    if (args.value(1) == "check") {
        FXAppManager manager(&form);
        manager.SetApplicationIdentifier("rovatune");
        manager.SetAPIEndpoint(args.value(2));
        manager.SetUpdateCheckInterval(0);
        manager.SetAutomaticTasks({FXAppTask::UpdatePrompt, FXAppTask::WindowSaveForm});
        manager.OnUpdateChecked = [](QObject *) { std::printf("checked\n"); };
        manager.Loaded();
        form.show();
        std::printf(AppManagerClass()->CheckingForUpdates() ? "checking\n" : "idle\n");
        std::fflush(stdout);
        QTimer::singleShot(500, &app, [&] { form.close(); });
        return app.exec();
    }
    if (args.value(1) != "instance")
        return 2;
    FXAppManager manager(&form);
    manager.SetApplicationIdentifier(args.value(2));
    manager.SetSingleInstance(true);
    manager.Loaded();
    if (manager.ApplicationTerminating()) {
        std::printf("second\n");
        form.show();  // as a careless main would: still not on screen
        const int code = app.exec();
        std::printf(form.windowHandle() && form.windowHandle()->isExposed() ? "shown\n"
                                                                           : "never shown\n");
        std::fflush(stdout);
        return code;
    }
    // Record the arguments handed over, then let the manager's own handler raise the window.
    QStringList handedOver;
    manager.OnInstanceHandOver = [&](QObject *, const QStringList &Arguments) { handedOver = Arguments; };
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!(form.windowState() & Qt::WindowMinimized)) {
            std::printf("activated %s\n", qPrintable(handedOver.join(' ')));
            std::fflush(stdout);
            poll.stop();
        }
    });
    // Ends when the test closes our input.
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char c;
        if (::read(0, &c, 1) <= 0)
            app.exit(0);
    });
    form.showMinimized();
    std::printf("first\n");
    std::fflush(stdout);
    poll.start(20);
    return app.exec();
}
