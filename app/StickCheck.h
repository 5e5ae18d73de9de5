#pragma once
// "Check this stick": tests the stick's free space as stick testers do. The free space is filled
// with pseudo-random blocks (each tied to its place, so a stick that wraps its addresses is caught)
// in files under a hidden folder, read back with the cache dropped, and the files deleted; the
// user is told how much the stick really holds and where it first failed.

#include <QString>

struct TAppState;
class ISyncUI;

struct TStickCheckResult
{
    qint64 Tested = 0;     // bytes written and read back
    qint64 Good = 0;       // of those, bytes that came back as written
    qint64 FirstBad = -1;  // offset in the test data of the first block that did not; -1: none
    bool Canceled = false;
    double WriteMBps = 0;
    double ReadMBps = 0;
};

extern const QString kCheckStickTitle;
// The hidden folder of the test files in the drive's root.
extern const QString kStickCheckFolder;
// Bytes of one test block: the unit the result is exact to.
constexpr qint64 kStickCheckBlock = 1 << 20;

// Runs the check on the open drive in the task window (progress in MB/s, cancel at any time),
// deletes the test files whatever happens, then tells the result (nothing when canceled). The
// drive is held against writers meanwhile; a busy drive is told and nothing is written.
// limitBytes > 0 tests at most that much of the free space.
TStickCheckResult CheckStick(TAppState &state, ISyncUI &ui, qint64 limitBytes = 0);

// Deletes test files a check left behind (a pulled stick, a crash); run when a drive is opened.
void RemoveStickCheckFiles(const QString &drivePath);
