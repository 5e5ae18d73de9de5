#include "Transfer.h"

#include "AppState.h"
#include "DriveConfig.h"
#include "MediaScan.h"
#include "Platform.Drives.h"
#include "Platform.Exceptions.h"
#include "Platform.FileNames.h"
#include "Platform.Files.h"
#include "SyncModel.h"
#include "SyncUI.h"
#include "USBDrives.h"

#include <QHash>

namespace {

constexpr int kMaxNameUnits = 255;
constexpr int kListedTracks = 10;
// Copies are written here and moved to the root once they are on the stick.
const QString kStagingFolder = QStringLiteral(".rovatune-copying");

QString FileNamePart(const QString &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

QString ShownName(const QString &path)
{
    return platform::DisplayName(FileNamePart(path));
}

// The drive the plan was made for is not (or no longer) the one at DrivePath.
struct EDriveChanged
{
    TDriveCheck Check;
};

qint64 InClusters(qint64 bytes, qint64 cluster)
{
    if (cluster <= 0)
        return bytes;
    return (bytes + cluster - 1) / cluster * cluster;
}

// Directory entries a name takes in a FAT folder: its short entry and one long-name entry per 13
// UTF-16 units. An upper-case 8.3 name could do with the short entry alone, but FUSE drivers
// (fusefat) write long names for every file, so the room is counted for them too.
int FatEntries(const QString &name)
{
    return 1 + int((name.size() + 12) / 13);
}

// Directory entries (32 bytes each) a name takes on the volume: exFAT has a file and a stream
// entry, then one per 15 units of the name.
int FolderEntries(const platform::VolumeInfo &volume, const QString &name)
{
    return volume.ExFat ? 2 + int((name.size() + 14) / 15) : FatEntries(name);
}

QString TrackList(const QStringList &names)
{
    QStringList shown = names.mid(0, kListedTracks);
    QString text = shown.join(QLatin1Char('\n'));
    if (names.size() > kListedTracks)
        text += QStringLiteral("\n... and %1 more").arg(names.size() - kListedTracks);
    return text;
}

struct PlannedCopy
{
    QString Target;
    qint64 Size;
};

} // namespace

QStringList CheckTransferPlan(const TAppState &state, const platform::VolumeInfo &volume)
{
    QStringList problems;
    QList<PlannedCopy> copies;
    for (const QString &target : state.FilesToAdd.Strings()) {
        QString source = WantedTrackNamed(state, FileNamePart(target));
        if (source.isEmpty())
            source = LocalFileToLibrary(state, target);
        const qint64 size = platform::FileSize(source);
        if (size >= 0)  // a missing source is skipped by the copy anyway
            copies.append({target, size});
    }

    QStringList tooLong;
    for (const PlannedCopy &c : copies)
        if (FileNamePart(c.Target).size() > kMaxNameUnits)
            tooLong.append(ShownName(c.Target));
    if (!tooLong.isEmpty())
        problems.append(QStringLiteral("These track names are longer than the %1 characters a file name on the drive may have:\n")
                            .arg(kMaxNameUnits)
                        + TrackList(tooLong));

    if (volume.MaxFileBytes > 0) {
        QStringList tooBig;
        for (const PlannedCopy &c : copies)
            if (c.Size > volume.MaxFileBytes)
                tooBig.append(ShownName(c.Target) + QStringLiteral(" (") + SizeInString(c.Size) + ')');
        if (!tooBig.isEmpty())
            problems.append(QStringLiteral("These tracks are larger than the largest file the drive's file system can hold (%1):\n")
                                .arg(SizeInString(volume.MaxFileBytes))
                            + TrackList(tooBig));
    }

    if (volume.FreeBytes >= 0) {
        const qint64 cluster = volume.ClusterBytes;
        qint64 freed = 0;
        for (const QString &d : state.FilesToDelete.Strings())
            freed += InClusters(std::max<qint64>(platform::FileSize(d), 0), cluster);
        // Room for the rewritten drive file beside the old one while it is replaced.
        const qint64 driveFile = InClusters(qint64(state.LibraryFiles.Count()) * 33 + 256, cluster);
        // And for the staging folder the copies are written in.
        const bool needStaging = !copies.isEmpty() && !platform::DirectoryExists(state.DrivePath + kStagingFolder);
        qint64 staging = needStaging ? InClusters(1, cluster) : 0;
        // FAT32 and exFAT folders are cluster chains that grow with their entries. Freed entries
        // are not counted on: every new name may need room of its own, the root's for the copies
        // and the drive file's temporary name, the staging folder's for each copy's temporary one.
        qint64 rootGrowth = 0;
        if ((volume.FatBits != 0 || volume.ExFat) && !copies.isEmpty()) {
            const int tempEntries = FolderEntries(volume, platform::LongestTempName());
            qint64 rootEntries = tempEntries;
            for (const PlannedCopy &c : copies)
                rootEntries += FolderEntries(volume, FileNamePart(c.Target));
            const bool fixedRoot = volume.FatBits == 12 || volume.FatBits == 16;  // checked by entries below
            rootGrowth = fixedRoot ? 0 : InClusters(rootEntries * 32, cluster);
            const qint64 stagingEntries = (needStaging ? 2 : 0) + qint64(copies.size()) * tempEntries;  // with . and ..
            staging = InClusters(stagingEntries * 32, cluster);
        }
        qint64 available = volume.FreeBytes + freed - driveFile - staging - rootGrowth;
        qint64 needed = 0;
        QStringList notFitting;
        for (const PlannedCopy &c : copies) {
            const qint64 size = InClusters(c.Size, cluster);
            needed += size;
            if (needed > available)
                notFitting.append(ShownName(c.Target));
        }
        if (!notFitting.isEmpty())
            problems.append(QStringLiteral("The planned copies need %1 but the drive has %2 free. These tracks would not fit:\n")
                                .arg(SizeInString(needed), SizeInString(std::max<qint64>(available, 0)))
                            + TrackList(notFitting));
    }

    if ((volume.FatBits == 12 || volume.FatBits == 16) && volume.RootEntries > 0) {
        int used = 0;
        for (const platform::FolderEntry &e : platform::ListFolder(state.DrivePath))
            if (!state.FilesToDelete.Contains(state.DrivePath + e.Name))
                used += FatEntries(e.Name);
        if (!platform::DirectoryExists(state.DrivePath + kStagingFolder))
            used += FatEntries(kStagingFolder);
        // The drive file is rewritten under a temporary name beside the old one.
        used += FatEntries(platform::LongestTempName());
        QStringList notFitting;
        for (const PlannedCopy &c : copies) {
            used += FatEntries(FileNamePart(c.Target));
            if (used > volume.RootEntries)
                notFitting.append(ShownName(c.Target));
        }
        if (!notFitting.isEmpty())
            problems.append(QStringLiteral("The drive's root folder holds only %1 entries (FAT%2); a long name takes one entry "
                                           "per 13 characters and one more. These tracks would not fit:\n")
                                .arg(volume.RootEntries)
                                .arg(volume.FatBits)
                            + TrackList(notFitting));
    }
    return problems;
}

QList<QStringList> NameClashes(const TAppState &state)
{
    QHash<QString, QStringList> byName;
    QStringList order;
    for (const QString &w : state.WantedFiles.Strings()) {
        const QString key = FlattenedKey(FlattenedName(state, w));
        QStringList &group = byName[key];
        if (group.isEmpty())
            order.append(key);
        group.append(w);
    }
    // Files the library list holds once for two spellings clash with the one it holds.
    for (const QString &d : state.LibraryDuplicates) {
        const auto it = byName.find(FlattenedKey(FlattenedName(state, d)));
        if (it != byName.end())
            it->append(d);
    }
    QList<QStringList> clashes;
    for (const QString &key : order) {
        const QStringList &group = byName[key];
        if (group.size() > 1 && state.FilesToAdd.Contains(LibraryFileToLocal(state, group.first())))
            clashes.append(group);
    }
    return clashes;
}

void RebuildIgnoredTracks(TAppState &state)
{
    state.IgnoredTracks.clear();
    for (const QString &p : state.LibraryFiles.Strings())
        if (!IsWanted(state, p))
            state.IgnoredTracks.append(TrackNameDigest(FlattenedName(state, p)));
}

namespace {

// What must hold before anything is written: the library and the drive apart, and the drive the
// one the plan was made for. Says what is wrong and returns false otherwise.
bool ReadyToWrite(TAppState &state, ISyncUI &ui)
{
    const QString overlap = LibraryDriveOverlap(state);
    if (!overlap.isEmpty()) {
        ui.QuickMessage(QStringLiteral("Library and drive overlap"), overlap);
        return false;
    }
    const TDriveCheck check = CheckSameDrive(state, true);
    if (check != TDriveCheck::Same) {
        ReportChangedDrive(state, ui, check, false);
        return false;
    }
    return true;
}

} // namespace

bool TransferToDrive(TAppState &state, ISyncUI &ui)
{
    if (!ReadyToWrite(state, ui))
        return false;
    const QStringList problems = CheckTransferPlan(state, platform::QueryVolume(state.DrivePath, state.Drives));
    if (!problems.isEmpty()) {
        ui.QuickMessage(QStringLiteral("Cannot write to disk"), problems.join(QStringLiteral("\n\n")));
        return false;
    }
    const QList<QStringList> clashes = NameClashes(state);
    if (!clashes.isEmpty()) {
        QStringList lines;
        for (const QStringList &group : clashes) {
            QStringList tracks;
            for (const QString &p : group)
                tracks.append(platform::DisplayName(p.mid(state.LibraryPath.size())));
            lines.append(FlattenedName(state, group.first()) + QStringLiteral(": ") + tracks.join(QStringLiteral(", ")));
        }
        ui.QuickMessage(QStringLiteral("Tracks sharing a name"),
                        QStringLiteral("These tracks get the same name on the drive, so only the first of each line "
                                       "is copied:\n")
                            + TrackList(lines));
    }
    if (!ui.QuickQuestion(QStringLiteral("Start writing to disk?"),
                          QStringLiteral("Are you sure you want to begin the transfer? All files marked for deletion will be "
                                         "removed, and the new files will be copied")))
        return false;
    // The drive may have been swapped while the question was open.
    if (!ReadyToWrite(state, ui))
        return false;
    // One writer at a time: another's cleanup would take this one's temporary files.
    platform::FolderLock lock;
    if (!lock.TryLock(state.DrivePath)) {
        ui.QuickMessage(kDriveBusyTitle, DriveBusyText(state.DrivePath));
        return false;
    }

    ui.TaskShow();
    bool taskOpen = true;
    const auto closeTask = [&] {
        if (taskOpen) {
            taskOpen = false;
            ui.TaskClose();
            ui.ProcessMessages();
        }
    };
    // Each copy lands (flushed and named) while the next one is written.
    platform::OrderedCopier copier(state.DrivePath + kStagingFolder);
    // Before each step the whole drive is checked (its drive file read); before each file only its
    // root, which is cheap and tells a pulled stick or another one mounted in its place.
    const auto checkDrive = [&](bool readDriveFile) {
        const TDriveCheck check = CheckSameDrive(state, readDriveFile);
        if (check != TDriveCheck::Same)
            throw EDriveChanged{check};
    };
    // Between files: show where we are, let the window breathe, honour the cancel button.
    const auto step = [&](const QString &format, int i, const TSortedStringList &list) {
        const int size = list.Count();
        ui.TaskSetProgressText(format.arg(i).arg(size).arg(ShownName(list[i - 1])));
        ui.TaskSetProgress(qRound(double(i) / size * 100));
        ui.ProcessMessages();
        if (ui.TaskCanceled()) {
            copier.Finish();  // the copies written so far stay; one that failed to land is reported
            closeTask();
            lock.Unlock();
            LoadDrive(state, ui);
            throw EAbort();
        }
        checkDrive(false);
    };

    const QStringList previousIgnored = state.IgnoredTracks;
    bool started = false;
    try {
        ui.TaskSetProgress(0);
        ui.TaskSetTitle(QStringLiteral("Preparing..."));
        ui.TaskSetText(QStringLiteral("Sit comfy while we transfer all your media to your car's USB stick. Please do not "
                                      "power off your computer or unplug your USB device during this process."));

        ui.TaskSetTitle(QStringLiteral("Step 1/3 deleting files"));
        ui.TaskSetProgress(0);
        checkDrive(true);
        const int deletes = state.FilesToDelete.Count();
        for (int i = 1; i <= deletes; ++i) {
            step(QStringLiteral("Deleting file %1/%2 (%3)"), i, state.FilesToDelete);
            started = true;
            // Walked down from the drive's root without following links: nothing outside it goes.
            platform::DeleteFileBelow(state.DrivePath, state.FilesToDelete[i - 1]);
        }

        ui.TaskSetTitle(QStringLiteral("Step 2/3 copying files"));
        ui.TaskSetProgress(0);
        checkDrive(true);
        const int copies = state.FilesToAdd.Count();
        for (int i = 1; i <= copies; ++i) {
            step(QStringLiteral("Copying file %1/%2 (%3)"), i, state.FilesToAdd);
            const QString target = state.FilesToAdd[i - 1];
            // Of tracks sharing the name, the one the user ticked.
            QString source = WantedTrackNamed(state, FileNamePart(target));
            if (source.isEmpty())
                source = LocalFileToLibrary(state, target);
            if (platform::FileExists(source)) {
                started = true;
                ui.RunBlocking([&] { copier.Copy(source, target); });
            }
        }
        ui.RunBlocking([&] { copier.Finish(); });  // the last copies reach the medium

        RebuildIgnoredTracks(state);
        ui.TaskSetTitle(QStringLiteral("Step 3/3 Writing drive configuration"));
        ui.TaskSetProgress(100);
        checkDrive(true);
        DriveConfig(state, false);
    } catch (const EAbort &) {
        throw;
    } catch (const EDriveChanged &changed) {
        copier.Wait();
        state.IgnoredTracks = previousIgnored;
        closeTask();
        lock.Unlock();
        ReportChangedDrive(state, ui, changed.Check, started);
        return false;
    } catch (...) {
        copier.Wait();
        // Leave no stale plan behind the error: show what is on the drive now. The drive file was
        // not (fully) rewritten, so the digests it holds stay the ones in use.
        state.IgnoredTracks = previousIgnored;
        closeTask();
        lock.Unlock();
        try {
            LoadTreeDrive(state, ui);
        } catch (...) {
            // The drive went away: its list is empty now, and the original error is the one to report.
        }
        RebuildComparison(state, ui);
        KeepUnwantedMarked(state, ui);
        throw;
    }

    closeTask();
    lock.Unlock();
    LoadTreeDrive(state, ui);
    RebuildComparison(state, ui);
    KeepUnwantedMarked(state, ui);
    return true;
}
