#pragma once
// A stick that lies, mounted through FUSE (lying_stick.py beside this file, on python3-fusepy): a
// folder passed through, except that it keeps only Capacity bytes of file data while claiming
// Size, stores writes holding Flip with a byte changed, and fails reads of files that begin with
// FailRead. Unmounted when destroyed.

#include <QByteArray>
#include <QString>

namespace vtrtest {

struct LyingStickOptions
{
    qint64 Capacity = -1;          // -1: keeps everything
    qint64 Size = 64ll << 20;      // what statfs says
    QByteArray Flip;
    QByteArray FailRead;
};

class LyingStick
{
public:
    // Files already in folder + "/backing" when it mounts count against the capacity.
    LyingStick(const QString &folder, const LyingStickOptions &options);
    ~LyingStick();
    LyingStick(const LyingStick &) = delete;
    LyingStick &operator=(const LyingStick &) = delete;

    bool Mounted() const { return FMounted; }
    const QString &Why() const { return FWhy; }
    QString Root() const { return FMountPoint + '/'; }  // with a trailing '/'
    QString Backing() const { return FBacking + '/'; }  // where the bytes really are
    void Unmount();

private:
    QString FBacking;
    QString FMountPoint;
    QString FWhy;
    bool FMounted = false;
};

} // namespace vtrtest
