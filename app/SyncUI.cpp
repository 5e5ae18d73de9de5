#include "SyncUI.h"

#include <QThread>

#include <chrono>
#include <future>

void ISyncUI::Sleep(int milliseconds)
{
    QThread::msleep(milliseconds);
}

void RunBesideUI(ISyncUI &ui, const std::function<void()> &work)
{
    std::future<void> done = std::async(std::launch::async, work);
    while (done.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        ui.ProcessMessages();
    done.get();
}
