/*
 * Mounts the lying stick by running lying_stick.py from the source tree under python3, after
 * checking that /dev/fuse exists and that fusepy imports. Each option becomes a command-line flag.
 * On any failure FMounted stays false and FWhy says why, which tests use in skip messages. Unmount
 * tries a normal fusermount unmount up to five times, 100 ms apart, and then falls back to a lazy
 * detach; the destructor calls it.
 */
#include "support/LyingStick.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QThread>

namespace vtrtest {

LyingStick::LyingStick(const QString &folder, const LyingStickOptions &options)
    : FBacking(folder + "/backing"), FMountPoint(folder + "/stick")
{
    const QString python = "/usr/bin/python3";
    if (!QFile::exists("/dev/fuse")) {
        FWhy = "/dev/fuse is missing: this machine cannot mount FUSE file systems";
        return;
    }
    QByteArray out;
    // Importing fusepy in a child interpreter is the check for the module; a failed start and a
    // failed import give the same message.
    if (!QFile::exists(python) || RunProgram(python, {"-c", "import fusepy"}, &out) != 0) {
        FWhy = "python3-fusepy is not installed";
        return;
    }
    QDir().mkpath(FBacking);
    QDir().mkpath(FMountPoint);
    QStringList args{SourceDir() + "/tests/support/lying_stick.py", "--size", QString::number(options.Size)};
    // The default Capacity of -1 leaves the flag out entirely.
    if (options.Capacity >= 0)
        args << "--capacity" << QString::number(options.Capacity);
    if (!options.Flip.isEmpty())
        args << "--flip" << QString::fromLatin1(options.Flip);
    if (!options.FailRead.isEmpty())
        args << "--fail-read" << QString::fromLatin1(options.FailRead);
    args << FBacking << FMountPoint;
    if (RunProgram(python, args, &out) != 0) {
        FWhy = "the lying stick did not mount: " + QString::fromLocal8Bit(out);
        return;
    }
    FMounted = true;
}

void LyingStick::Unmount()
{
    if (!FMounted)
        return;
    bool done = false;
    for (int i = 0; i < 5 && !done; ++i) {
        done = RunProgram("fusermount", {"-u", FMountPoint}) == 0;
        if (!done)
            QThread::msleep(100);
    }
    // The lazy unmount (-z) detaches the mount point even while files in it are still open.
    if (!done)
        RunProgram("fusermount", {"-u", "-z", FMountPoint});
    FMounted = false;
}

LyingStick::~LyingStick() { Unmount(); }

} // namespace vtrtest
