/*
 * Default sleep and blocking run for the window interface: work runs on its own thread while the
 * window's events are processed every 5 ms until it finishes.
 */
#include "SyncUI.h"

#include <QThread>

#include <chrono>
#include <future>

void ISyncUI::Sleep(int milliseconds)
{
    QThread::msleep(milliseconds);
}

void ISyncUI::RunBlocking(const std::function<void()> &work)
{
    RunBesideUI(*this, work);
}

void RunBesideUI(ISyncUI &ui, const std::function<void()> &work)
{
    std::future<void> done = std::async(std::launch::async, work);
    // Events run at least once, however quick the work.
    do
        ui.ProcessMessages();
    while (done.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready);
    done.get();
}
