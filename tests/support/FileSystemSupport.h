#pragma once
// File-system fixtures of the safety tests: names given as raw bytes, links, and mounts a test
// makes itself (tmpfs, bind mounts; they need root).

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vtrtest {

// A file whose name is given as raw bytes, in folder (made when missing); returns its path as the
// program holds it.
QString MakeRawFile(const QString &folder, const QByteArray &name, const QByteArray &data);
// Something is at path: a file, a folder, a link (not followed), anything.
bool PathExists(const QString &path);
// A symbolic link at link to target; fails the current test when it cannot be made.
void MakeLink(const QString &target, const QString &link);

// A mount at point (made when missing) with the given mount arguments before it, e.g.
// {"-t", "tmpfs", "tmpfs"} or {"--bind", folder}; unmounted when the object goes.
struct ScopedMount
{
    ScopedMount(const QString &point, const QStringList &args);
    ~ScopedMount();
    ScopedMount(const ScopedMount &) = delete;
    ScopedMount &operator=(const ScopedMount &) = delete;
    QString Point;
    bool Ok = false;
};

} // namespace vtrtest
