#pragma once
// Single running instance. The first process to start under a name holds an exclusive lock
// (flock) on "<name>.lock" in $XDG_RUNTIME_DIR (else the temporary folder, with the user id in the
// name) for its whole life; the kernel frees it when the process ends, however it ends. The holder
// also listens on a local socket beside it, so that a later start can hand its arguments over
// (and the first instance comes to the front) before it exits.

#include <QString>
#include <QStringList>
#include <functional>

// Names the lock; lower-cased, characters other than letters, digits, '-', '_' and '.' become '_'.
void SetInstanceName(const QString &Name);
QString InstanceName();
// True when another process holds the name's lock. When it is free this process takes it (and
// keeps it) and starts listening for later starts; call it on the UI thread.
bool OtherInstanceRunning();
// From a later start: sends Arguments to the instance holding the lock. False when it could not
// be reached within TimeoutMs.
bool HandOverToOtherInstance(const QStringList &Arguments, int TimeoutMs = 2000);
// In the holder: runs on the UI thread with each later start's arguments.
void SetOtherInstanceHandler(std::function<void(const QStringList &Arguments)> Handler);
// The lock file's path for the current name (for tests and messages).
QString InstanceLockPath();
