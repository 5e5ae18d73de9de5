#pragma once
// Whether a copy on the drive still holds its library file. Names alone cannot tell a re-tagged
// or replaced track, so each copy is compared by size and modification time: with the library
// file as it was copied (the drive file's "Copy sources") where that is known, else with the
// copy's own stamp, which FAT keeps to two seconds and in local time.

#include <QString>

struct TAppState;
struct TCopySource;

// A file's size and modification time (milliseconds since the epoch); Size -1: no such file.
struct TFileStamp
{
    qint64 Size = -1;
    qint64 Modified = 0;
};

TFileStamp StampOf(const QString &path);

// FAT keeps modification times to two seconds.
constexpr qint64 kFatTimeSlackMs = 2000;

// The rule. The copy differs when the sizes differ. Otherwise, when source records the library
// file at libraryRel (the path below the library), the copy differs exactly when the library file
// changed since it was copied (size, or time beyond the slack): the copy's own time may be shifted
// by the local time of the machine that wrote it. Without such a record the two times are
// compared; a difference that is a whole number of quarter hours up to a day (within the slack) is
// a shift of time zone or daylight saving time, not a change, and times before 1980, which FAT
// cannot hold, compare equal.
bool CopyDiffers(const TFileStamp &library, const TFileStamp &copy, const TCopySource *source, const QString &libraryRel);

// Whether the drive file driveFile (a copy of the wanted library file libraryFile) is to be
// updated now: reads both files' stamps.
bool CopyNeedsUpdate(const TAppState &state, const QString &driveFile, const QString &libraryFile);

// FilesToUpdate := the drive files whose wanted library track differs from them, leaving out those
// marked for deletion. Reads the stamps of both sides.
void RebuildUpdates(TAppState &state);
// The same for one drive-side path after a tick: taken out, then put back when it is on the drive,
// not marked for deletion, wanted, and differs.
void RefreshUpdate(TAppState &state, const QString &driveFile);
