#pragma once
// A plain stand-in for the wizard window: the same pages by number (1 Welcome, 2 Processes,
// 3 Uninstall, 4 Success, 5 Error), drawn as a heading and a text, with the navigation button,
// "Terminate All" and the progress bar, driven by the engine's 750 ms tick. The wizard with
// sliding pages replaces it once the toolkit's forms exist.

#include "MainUnit.h"

#include <QWidget>

class FXButton;
class FXProgress;
class QTimer;

class TUninstallerPlaceholder : public QWidget, public IUninstallerWindow
{
public:
    TUninstallerPlaceholder();
    ~TUninstallerPlaceholder() override;

    bool WindowVisible() const override { return isVisible(); }
    void SetPage(int Page) override;
    void SetProgress(int Percent) override;
    void StopUninstallTick() override;
    void CloseWindow() override { close(); }

    int CurrentPage() const { return FCurrentPage; }

protected:
    void paintEvent(QPaintEvent *) override;
    void closeEvent(QCloseEvent *Event) override;

private:
    void NavClicker();

    int FCurrentPage = 0;
    FXButton *FNext;
    FXButton *FTerminate;
    FXProgress *FProgress;
    QTimer *FUninstallTick;
};
