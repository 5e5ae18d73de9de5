#include "SyncUI.h"

#include <QThread>

void ISyncUI::Sleep(int milliseconds)
{
    QThread::msleep(milliseconds);
}
