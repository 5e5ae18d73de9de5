/*
 * Decides for each drive file whether its copy is stale by comparing file stamps. StampOf reads a
 * stamp and CopyDiffers applies the rule. CopyNeedsUpdate pairs a drive file with its recorded
 * copy source from the state. RebuildUpdates refills FilesToUpdate for all drive files, and
 * RefreshUpdate redoes it for one. A copy source is found by the digest of the drive file's name
 * alone.
 */
#include "CopyCompare.h"

#include "AppState.h"
#include "DriveConfig.h"
#include "Platform.Files.h"
#include "SyncModel.h"

#include <cstdlib>

namespace {

constexpr qint64 kQuarterHourMs = 15 * 60 * 1000;
constexpr qint64 kDayMs = 24 * 60 * 60 * 1000;
// 1980-01-02 00:00 UTC: a day past FAT's first time, whatever the zone it was written in.
constexpr qint64 kFatFirstTimeMs = 315619200000;

bool TimesDiffer(qint64 a, qint64 b)
{
    // Times within two seconds count as equal, for example 1500 ms apart.
    const qint64 d = std::llabs(a - b);
    if (d <= kFatTimeSlackMs)
        return false;
    // When both times fall before FAT's first time, they count as equal.
    if (a < kFatFirstTimeMs && b < kFatFirstTimeMs)
        return false;
    return true;
}

// Local-time stamps written under another zone (or the other side of a change to daylight saving
// time) are off by whole quarter hours.
bool ZoneShift(qint64 a, qint64 b)
{
    // Gaps longer than a day plus the slack are never a shift. A gap of 3,601,000 ms leaves 1,000
    // ms after four quarter hours, which is within the slack, so it is a shift.
    const qint64 d = std::llabs(a - b);
    if (d > kDayMs + kFatTimeSlackMs)
        return false;
    const qint64 rest = d % kQuarterHourMs;
    // The second test catches gaps just under a whole quarter hour, such as 899,000 ms.
    return rest <= kFatTimeSlackMs || kQuarterHourMs - rest <= kFatTimeSlackMs;
}

QString FileNamePart(const QString &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

} // namespace

TFileStamp StampOf(const QString &path)
{
    TFileStamp stamp;
    if (!platform::FileSizeAndTime(path, stamp.Size, stamp.Modified))
        return {};
    return stamp;
}

bool CopyDiffers(const TFileStamp &library, const TFileStamp &copy, const TCopySource *source, const QString &libraryRel)
{
    // A size of -1 marks a missing file.
    if (library.Size < 0 || copy.Size < 0)
        return false;  // nothing to update from, or nothing to update
    if (library.Size != copy.Size)
        return true;
    // The record is trusted only when it names this same library file; otherwise the two files'
    // own stamps are compared.
    if (source && source->Path == libraryRel)
        return source->Size != library.Size || TimesDiffer(source->Modified, library.Modified);
    return TimesDiffer(library.Modified, copy.Modified) && !ZoneShift(library.Modified, copy.Modified);
}

bool CopyNeedsUpdate(const TAppState &state, const QString &driveFile, const QString &libraryFile)
{
    const TFileStamp library = StampOf(libraryFile);
    if (library.Size < 0)
        return false;
    const auto it = state.CopySources.constFind(TrackNameDigest(FileNamePart(driveFile)));
    const TCopySource *source = it == state.CopySources.cend() ? nullptr : &it.value();
    // This assumes libraryFile starts with LibraryPath, which ends with '/': "/m/" followed by
    // "A/b.mp3" leaves "A/b.mp3".
    return CopyDiffers(library, StampOf(driveFile), source, libraryFile.mid(state.LibraryPath.size()));
}

void RebuildUpdates(TAppState &state)
{
    // Matches are gathered in a list and added to FilesToUpdate in one call.
    state.FilesToUpdate.Clear();
    QStringList update;
    for (const QString &d : state.DriveFiles.Strings()) {
        if (state.FilesToDelete.Contains(d))
            continue;
        // The drive-relative name is the drive file's path with DrivePath stripped; an empty
        // result means no wanted library track matches it.
        const QString library = WantedTrackNamed(state, d.mid(state.DrivePath.size()));
        if (!library.isEmpty() && CopyNeedsUpdate(state, d, library))
            update.append(d);
    }
    state.FilesToUpdate.AddStrings(update);
}

void RefreshUpdate(TAppState &state, const QString &driveFile)
{
    // The entry is removed first, so a file that no longer differs drops out of FilesToUpdate.
    const int at = state.FilesToUpdate.IndexOf(driveFile);
    if (at >= 0)
        state.FilesToUpdate.Delete(at);
    const int onDrive = state.DriveFiles.IndexOf(driveFile);
    if (onDrive < 0)
        return;
    // The stored string is used rather than the argument, because the list matches without regard
    // to case and its entry may be spelled differently.
    const QString d = state.DriveFiles[onDrive];
    if (state.FilesToDelete.Contains(d))
        return;
    const QString library = WantedTrackNamed(state, d.mid(state.DrivePath.size()));
    if (!library.isEmpty() && CopyNeedsUpdate(state, d, library))
        state.FilesToUpdate.Add(d);
}
