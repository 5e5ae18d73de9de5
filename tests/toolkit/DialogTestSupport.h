#pragma once
// Helpers for tests that drive modal dialogs: the dialog's event loop runs inside the call under
// test, so the test acts from a timer once the window is open.
#include "ToolkitTestSupport.h"
#include "VFX.Button.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

// Runs Drive on the modal dialog once it is open and exposed. A dialog the test fails to close is
// rejected after a while so a broken test cannot hang the run.
inline void WhenDialogOpens(std::function<void(QWidget *)> Drive)
{
    QTimer::singleShot(0, [Drive] {
        QWidget *w = nullptr;
        WaitFor([&] { return (w = QApplication::activeModalWidget()) != nullptr; });
        if (!w) {
            ADD_FAILURE() << "no modal dialog opened";
            return;
        }
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        QPointer<QWidget> guard(w);
        Drive(w);
        if (guard && guard->isVisible())
            QTimer::singleShot(5000, guard, [guard] {
                if (guard && guard->isVisible()) {
                    ADD_FAILURE() << "dialog still open";
                    guard->close();
                }
            });
    });
}

inline QList<FXButton *> DialogButtons(QWidget *w)
{
    QList<FXButton *> out;
    for (int i = 0;; ++i) {
        auto *b = w->findChild<FXButton *>(QStringLiteral("DialogButton%1").arg(i));
        if (!b)
            return out;
        out << b;
    }
}

inline void Click(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

inline void Key(QWidget *Dialog, Qt::Key K)
{
    // Through the window, so the event reaches the focus widget first as a real key would.
    QTest::keyClick(Dialog->windowHandle(), K);
}

inline void Type(QWidget *Dialog, const QString &Text)
{
    for (QChar c : Text)
        QTest::keyClick(Dialog->windowHandle(), c.toLatin1());
}

