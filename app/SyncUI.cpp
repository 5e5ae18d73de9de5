#include "SyncUI.h"

#include <QThread>

void ISyncUI::Sleep(int milliseconds)
{
    QThread::msleep(milliseconds);
}

void ISyncUI::RunBlocking(const std::function<void()> &work)
{
    work();
}
