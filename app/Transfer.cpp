#include "Transfer.h"

#include "AppState.h"
#include "DriveConfig.h"
#include "MediaScan.h"
#include "Platform.Drives.h"
#include "Platform.Exceptions.h"
#include "Platform.FileNames.h"
#include "Platform.Files.h"
#include "PlayOrder.h"
#include "SyncModel.h"
#include "SyncUI.h"
#include "USBDrives.h"

#include <QDir>
#include <QHash>
#include <QLocale>
#include <QSet>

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

int FatEntries(const QString &name)
{
    return FatNameEntries(name.size());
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

QString DamagedCopiesText(const QStringList &tracks)
{
    return QStringLiteral("These tracks did not read back from the drive as they were written, so their copies were "
                          "removed and they stay planned:\n")
        + TrackList(tracks)
        + QStringLiteral("\n\nThe drive may be failing, or it may not be as large as it says. Run \"Check this "
                         "stick\" from the USB Drive menu before you trust it with more music.");
}

// At most what the rewritten drive file takes: the digests of the unwanted tracks, and a source
// line (a digest, size and time, the percent-encoded path) and a hash line for every copy.
qint64 DriveFileBytes(const TAppState &state, const TSyncPlan &plan)
{
    constexpr qint64 kDigestLine = 33;
    constexpr qint64 kSourceLine = 34 + 44;  // digest, '=', size, time, commas, line end
    constexpr qint64 kHashLine = 34 + 34;
    qint64 bytes = 256 + qint64(state.LibraryFiles.Count()) * kDigestLine;
    for (const TCopySource &c : state.CopySources)
        bytes += kSourceLine + 3 * platform::NativeName(c.Path).size() + kHashLine;
    for (const TPlannedOperation &op : plan.Operations)
        if (op.Kind == TPlanKind::Copy)
            bytes += kSourceLine + 3 * platform::NativeName(op.Source.mid(state.LibraryPath.size())).size() + kHashLine;
    return bytes;
}

struct PlannedCopy
{
    QString Target;
    qint64 Size;
    bool Update;  // replaces a copy of the same name: no new name in the root, one more set aside
    qint64 Replaced;  // an update's old copy, freed once the new one has landed
};

} // namespace

const QString kDamagedCopiesTitle = QStringLiteral("Damaged copies");

QStringList CheckTransferPlan(const TAppState &state, const platform::VolumeInfo &volume)
{
    return CheckTransferPlan(state, BuildPlan(state), volume);
}

QStringList CheckTransferPlan(const TAppState &state, const TSyncPlan &plan, const platform::VolumeInfo &volume)
{
    QStringList problems;
    QList<PlannedCopy> copies;
    for (const TPlannedOperation &op : plan.Operations) {
        if (op.Kind != TPlanKind::Delete && op.Size >= 0)  // a missing source is skipped by the copy anyway
            copies.append({op.Target, op.Size, op.Kind == TPlanKind::Update,
                           op.Kind == TPlanKind::Update ? std::max<qint64>(platform::FileSize(op.Target), 0) : 0});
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
        for (const TPlannedOperation &op : plan.Operations)
            if (op.Kind == TPlanKind::Delete)
                freed += InClusters(std::max<qint64>(op.Size, 0), cluster);
        // Room for the rewritten drive file beside the old one while it is replaced.
        const qint64 driveFile = InClusters(DriveFileBytes(state, plan), cluster);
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
            qint64 updates = 0;
            for (const PlannedCopy &c : copies) {
                if (!c.Update)
                    rootEntries += FolderEntries(volume, FileNamePart(c.Target));
                updates += c.Update;
            }
            const bool fixedRoot = volume.FatBits == 12 || volume.FatBits == 16;  // checked by entries below
            rootGrowth = fixedRoot ? 0 : InClusters(rootEntries * 32, cluster);
            // With . and .., and the old copy an update sets aside there while the new one lands.
            const qint64 stagingEntries = (needStaging ? 2 : 0) + (qint64(copies.size()) + updates) * tempEntries;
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
            // The old copy stays until the new one has landed.
            available += InClusters(c.Replaced, cluster);
        }
        if (!notFitting.isEmpty())
            problems.append(QStringLiteral("The planned copies need %1 but the drive has %2 free. These tracks would not fit:\n")
                                .arg(SizeInString(needed), SizeInString(std::max<qint64>(available, 0)))
                            + TrackList(notFitting));
    }

    if ((volume.FatBits == 12 || volume.FatBits == 16) && volume.RootEntries > 0) {
        QSet<QString> deleted;
        for (const TPlannedOperation &op : plan.Operations)
            if (op.Kind == TPlanKind::Delete)
                deleted.insert(op.Target);
        int used = 0;
        for (const platform::FolderEntry &e : platform::ListFolder(state.DrivePath))
            if (!deleted.contains(state.DrivePath + e.Name))
                used += FatEntries(e.Name);
        if (!platform::DirectoryExists(state.DrivePath + kStagingFolder))
            used += FatEntries(kStagingFolder);
        // The drive file is rewritten under a temporary name beside the old one.
        used += FatEntries(platform::LongestTempName());
        QStringList notFitting;
        for (const PlannedCopy &c : copies) {
            if (c.Update)
                continue;  // its entries are given back before the new copy takes its name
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
    if (RefuseOverlap(state, ui))
        return false;
    const TDriveCheck check = CheckSameDrive(state, true);
    if (check != TDriveCheck::Same) {
        ReportChangedDrive(state, ui, check, false);
        return false;
    }
    return true;
}

const QString kPlayOrderTitle = QStringLiteral("Play order");
const QString kSortProgressFormat = QStringLiteral("Putting tracks in play order %1/%2 (%3)");

// The task window's progress for a sort; false once the cancel button was pressed.
TSortProgress SortProgressIn(ISyncUI &ui)
{
    TSortProgress progress;
    progress.Step = [&ui](int step, int count, const QString &name) {
        ui.TaskSetProgressText(kSortProgressFormat.arg(step).arg(count).arg(platform::DisplayName(name)));
        ui.TaskSetProgress(qRound(double(step) / count * 100));
        ui.ProcessMessages();
        return !ui.TaskCanceled();
    };
    return progress;
}

// The cancel button was pressed (or a close confirmed) between two files.
struct ECanceled
{
};

// One stage of a write: its title after "Step i/N ", the progress line of each operation
// ("%1/%2 (%3)": position, count, file name), the operations and what carries one out, and what
// ends the stage. A stage without a progress line shows 100 % while it runs.
struct TStage
{
    QString Title;
    QString ProgressFormat;
    QList<TPlannedOperation> Operations;
    std::function<void(const TPlannedOperation &)> Run;
    std::function<void()> Finish;
};

} // namespace

void ReconcileAfterWrite(TAppState &state, ISyncUI &ui, TWriteOutcome outcome, TDriveCheck check, bool started)
{
    switch (outcome) {
    case TWriteOutcome::DriveChanged:
        ReportChangedDrive(state, ui, check, started);
        return;
    case TWriteOutcome::Canceled: {
        // The drive file as it was before the write is read again, both sides are scanned again and
        // the selection is rebuilt from what is on the drive now.
        const TDriveCheck now = CheckSameDrive(state, true);
        if (now != TDriveCheck::Same) {
            ReportChangedDrive(state, ui, now, started);
            return;
        }
        // The sources and hashes of the copies that landed are known, though not yet in the drive file.
        const QHash<QString, TCopySource> sources = state.CopySources;
        const QHash<QString, QString> hashes = state.CopyHashes;
        LoadDrive(state, ui);
        state.CopySources = sources;
        state.CopyHashes = hashes;
        return;
    }
    case TWriteOutcome::Failed:
        // Leave no stale plan behind the error: show what is on the drive now.
        try {
            LoadTreeDrive(state, ui);
        } catch (...) {
            // The drive went away: its list is empty now, and the original error is the one to report.
        }
        break;
    case TWriteOutcome::Done:
        LoadTreeDrive(state, ui);
        break;
    }
    // The plan now holds what the write did not achieve; deletions the user asked for stay planned.
    RebuildComparison(state, ui);
    KeepUnwantedMarked(state, ui);
}

bool ExecutePlan(TAppState &state, const TSyncPlan &plan, ISyncUI &ui)
{
    // One writer at a time: another's cleanup would take this one's temporary files.
    platform::FolderLock lock;
    if (!lock.TryLock(state.DrivePath)) {
        ui.QuickMessage(kDriveBusyTitle, DriveBusyText(state.DrivePath));
        return false;
    }
    ui.TaskShow();

    // Each copy lands (flushed, read back when asked, and named) while the next one is written.
    platform::OrderedCopier copier(state.DrivePath + kStagingFolder, state.VerifyCopies);
    // Copies written, with their source as it was read, in the order they settle.
    QList<QPair<TPlannedOperation, TCopySource>> written;
    // Copies that did not read back as written: removed, their tracks stay planned.
    QStringList damaged;
    int reported = 0;
    const auto reportLanded = [&] {
        for (const int settled = copier.Settled(); reported < settled; ++reported) {
            const auto &[op, source] = written[reported];
            const platform::CopyOutcome outcome = copier.Outcome(reported);
            const QString digest = TrackNameDigest(FileNamePart(op.Target));
            if (!outcome.Landed) {
                damaged.append(ShownName(op.Target));
                continue;
            }
            state.CopySources.insert(digest, source);
            state.CopyHashes.insert(digest, outcome.Hash.Text());
            ui.OperationDone(op);
        }
    };
    const auto carryOutDelete = [&](const TPlannedOperation &op) {
        // Walked down from the drive's root without following links: nothing outside it goes.
        ui.RunBlocking([&] { platform::DeleteFileBelow(state.DrivePath, op.Target); });
        state.CopySources.remove(TrackNameDigest(FileNamePart(op.Target)));
        state.CopyHashes.remove(TrackNameDigest(FileNamePart(op.Target)));
        ui.OperationDone(op);
    };
    // After the copies, before the drive file: the root's tracks in the list's order, so the car
    // plays them so. A stick that refuses it (a full root folder) keeps its copies; that is told
    // after the write.
    const platform::VolumeInfo volume = platform::QueryVolume(state.DrivePath, state.Drives);
    QString playOrderProblem;
    const auto putInPlayOrder = [&] {
        if (!HasPlayOrder(volume))
            return;
        try {
            if (SortRootTracks(state.DrivePath, state.Extensions, SortProgressIn(ui)).Canceled)
                throw ECanceled();
        } catch (const EOSError &e) {
            playOrderProblem = e.Message();
        }
    };
    const auto carryOutCopy = [&](const TPlannedOperation &op) {
        TCopySource source;
        source.Path = op.Source.mid(state.LibraryPath.size());
        // A planned track whose library file is gone is skipped; it stays planned.
        if (!platform::FileSizeAndTime(op.Source, source.Size, source.Modified))
            return;
        // An update replaces the copy only once the new one is on the medium (set aside, land,
        // delete: FAT cannot replace in one rename).
        ui.RunBlocking([&] { copier.Copy(op.Source, op.Target, op.Kind == TPlanKind::Update); });
        written.append({op, source});
        reportLanded();
    };
    const QList<TStage> stages = {
        {QStringLiteral("deleting files"), QStringLiteral("Deleting file %1/%2 (%3)"), plan.OfKind(TPlanKind::Delete),
         carryOutDelete, {}},
        {QStringLiteral("copying files"), QStringLiteral("Copying file %1/%2 (%3)"),
         plan.OfKind(TPlanKind::Copy) + plan.OfKind(TPlanKind::Update),
         carryOutCopy,
         [&] {
             if (state.VerifyCopies && !written.isEmpty())
                 ui.TaskSetProgressText(QStringLiteral("Checking the last copies on the drive..."));
             ui.RunBlocking([&] { copier.Finish(); });  // the last copies reach the medium
             reportLanded();
             putInPlayOrder();
         }},
        {QStringLiteral("Writing drive configuration"), QString(), {}, {},
         [&] {
             RebuildIgnoredTracks(state);
             ui.RunBlocking([&] { DriveConfig(state, false); });
         }},
    };

    // Before each stage the whole drive is checked (its drive file read); before each file only its
    // root, which is cheap and tells a pulled stick or another one mounted in its place.
    // Off the UI thread: a FUSE driver answers one request at a time, so even a stat of the root
    // waits behind the flush or the read-back of the copy before.
    const auto checkDrive = [&](bool readDriveFile) {
        TDriveCheck check = TDriveCheck::Same;
        ui.RunBlocking([&] { check = CheckSameDrive(state, readDriveFile); });
        if (check != TDriveCheck::Same)
            throw EDriveChanged{check};
    };

    const QStringList previousIgnored = state.IgnoredTracks;
    TWriteOutcome outcome = TWriteOutcome::Done;
    TDriveCheck changed = TDriveCheck::Same;
    std::exception_ptr error;
    bool started = false;
    try {
        ui.TaskSetProgress(0);
        ui.TaskSetTitle(QStringLiteral("Preparing..."));
        ui.TaskSetText(QStringLiteral("Sit comfy while we transfer all your media to your car's USB stick. Please do not "
                                      "power off your computer or unplug your USB device during this process."));
        for (int k = 0; k < stages.size(); ++k) {
            const TStage &stage = stages[k];
            ui.TaskSetTitle(QStringLiteral("Step %1/%2 %3").arg(k + 1).arg(stages.size()).arg(stage.Title));
            ui.TaskSetProgress(stage.ProgressFormat.isEmpty() ? 100 : 0);
            checkDrive(true);
            const int count = int(stage.Operations.size());
            for (int i = 1; i <= count; ++i) {
                const TPlannedOperation &op = stage.Operations[i - 1];
                // Between files: show where we are, let the window breathe, honour the cancel button.
                ui.TaskSetProgressText(stage.ProgressFormat.arg(i).arg(count).arg(ShownName(op.Target)));
                ui.TaskSetProgress(qRound(double(i) / count * 100));
                ui.ProcessMessages();
                if (ui.TaskCanceled())
                    throw ECanceled();
                checkDrive(false);
                started = true;
                stage.Run(op);
            }
            if (stage.Finish)
                stage.Finish();
        }
    } catch (const ECanceled &) {
        outcome = TWriteOutcome::Canceled;
    } catch (const EDriveChanged &c) {
        outcome = TWriteOutcome::DriveChanged;
        changed = c.Check;
    } catch (...) {
        outcome = TWriteOutcome::Failed;
        error = std::current_exception();
    }
    if (outcome == TWriteOutcome::Canceled) {
        // The copies written so far land; one that cannot is the error reported.
        try {
            copier.Finish();
        } catch (...) {
            outcome = TWriteOutcome::Failed;
            error = std::current_exception();
        }
    } else {
        copier.Wait();
    }
    reportLanded();
    // The drive file was not (fully) rewritten unless the write got through: its digests stay.
    if (outcome != TWriteOutcome::Done)
        state.IgnoredTracks = previousIgnored;
    ui.TaskClose();
    ui.ProcessMessages();
    lock.Unlock();

    ReconcileAfterWrite(state, ui, outcome, changed, started);
    if (outcome == TWriteOutcome::Done && !playOrderProblem.isEmpty())
        ui.QuickMessage(kPlayOrderTitle, QStringLiteral("The tracks were written, but they could not be put in play order, "
                                                        "so the car may play them in another order:\n\n")
                                             + playOrderProblem);
    if (!damaged.isEmpty())
        ui.QuickMessage(kDamagedCopiesTitle, DamagedCopiesText(damaged));
    if (error)
        std::rethrow_exception(error);
    if (outcome == TWriteOutcome::Canceled)
        throw EAbort();
    return outcome == TWriteOutcome::Done;
}


bool SortDrive(TAppState &state, ISyncUI &ui)
{
    if (!ReadyToWrite(state, ui))
        return false;
    const platform::VolumeInfo volume = platform::QueryVolume(state.DrivePath, state.Drives);
    if (!HasPlayOrder(volume)) {
        ui.QuickMessage(kPlayOrderTitle,
                        QStringLiteral("This drive's file system (%1) keeps no play order of its own: players list its "
                                       "tracks by name. There is nothing to sort.")
                            .arg(volume.FsType.isEmpty() ? QStringLiteral("unknown") : volume.FsType));
        return false;
    }
    platform::FolderLock lock;
    if (!lock.TryLock(state.DrivePath)) {
        ui.QuickMessage(kDriveBusyTitle, DriveBusyText(state.DrivePath));
        return false;
    }
    ui.TaskShow();
    ui.TaskSetTitle(QStringLiteral("Sorting the stick"));
    ui.TaskSetText(QStringLiteral("The tracks are moved on the stick into the order of the list, so the car plays them "
                                  "in that order. No track is copied. Please do not unplug your USB device."));
    ui.TaskSetProgress(0);
    TSortResult result;
    QString problem;
    try {
        result = SortRootTracks(state.DrivePath, state.Extensions, SortProgressIn(ui));
    } catch (const EOSError &e) {
        problem = e.Message();
    }
    ui.TaskClose();
    ui.ProcessMessages();
    lock.Unlock();

    state.PlayOrder = ReadPlayOrder(state.DrivePath, state.Extensions, volume);
    ui.PlanChanged();
    if (!problem.isEmpty()) {
        ui.QuickMessage(kPlayOrderTitle, QStringLiteral("The tracks could not be put in play order:\n\n") + problem
                                             + QStringLiteral("\n\nNo track was lost: each is still on the stick, "
                                                              "or goes back to its place when the stick is opened again."));
        return false;
    }
    if (!result.Canceled && state.PlayOrder == TPlayOrder::OutOfOrder)
        ui.QuickMessage(kPlayOrderTitle, QStringLiteral("Some tracks could not be put in play order: the gaps deleted "
                                                        "tracks left in the drive's folder are too small for their "
                                                        "names. Sorting once more may finish it."));
    return state.PlayOrder == TPlayOrder::InOrder;
}

void FinishSortAfterPull(TAppState &state, ISyncUI &ui)
{
    // Another writer (another window of ours) may be sorting right now.
    platform::FolderLock lock;
    if (!lock.TryLock(state.DrivePath))
        return;
    try {
        FinishInterruptedSort(state.DrivePath);
    } catch (const EOSError &e) {
        ui.QuickMessage(kPlayOrderTitle, QStringLiteral("A sort of this stick was cut short, and its tracks could not "
                                                        "all be put back:\n\n")
                                             + e.Message());
    }
}

void ClearStagingLeftovers(const TAppState &state)
{
    const QString staging = state.DrivePath + kStagingFolder + QLatin1Char('/');
    if (state.DrivePath.isEmpty() || !platform::DirectoryExists(staging))
        return;
    platform::FolderLock lock;
    if (!lock.TryLock(state.DrivePath))
        return;  // a writer is at work there
    QStringList leftovers;
    for (const platform::FolderEntry &e : platform::ListFolder(staging))
        if (e.Kind == platform::EntryKind::File && e.Name.startsWith(QStringLiteral(".vtr"))
            && e.Name.endsWith(QStringLiteral(".tmp")))
            leftovers.append(staging + e.Name);

    // An update cut short between setting the old copy aside and naming the new one left the
    // track without its name. The old copy is whole and has the size its record gives: it gets its
    // name back, when no other missing copy has that size.
    QHash<qint64, QStringList> missingBySize;
    if (!state.LibraryPath.isEmpty())
        for (const TCopySource &c : state.CopySources) {
            const QString name = state.DrivePath + FlattenedName(state, state.LibraryPath + c.Path);
            if (!platform::FileExists(name) && !missingBySize[c.Size].contains(name))
                missingBySize[c.Size].append(name);
        }
    for (const QString &leftover : std::as_const(leftovers)) {
        const auto it = missingBySize.find(platform::FileSize(leftover));
        if (it == missingBySize.end() || it->size() != 1 || platform::FileExists(it->first()))
            continue;
        try {
            platform::RenameNoReplace(leftover, it->first());
        } catch (const EOSError &) {
            // Left to be removed below; the track is planned as a copy again.
        }
    }
    for (const QString &leftover : std::as_const(leftovers)) {
        if (!platform::FileExists(leftover))
            continue;
        try {
            platform::DeleteFileBelow(state.DrivePath, leftover);
        } catch (const EOSError &) {
            // A write-protected stick keeps them; the next write clears its staging folder anyway.
        }
    }
    QDir().rmdir(staging);  // stays when something else is in it
}

QString BigDeletionText(int deletions, int tracksOnDrive)
{
    if (deletions * 2 <= tracksOnDrive && deletions <= kBigDeletion)
        return {};
    const QLocale english(QLocale::English);
    return QStringLiteral("This will delete %1 of %2 tracks on the USB drive.")
        .arg(english.toString(deletions), english.toString(tracksOnDrive));
}

bool TransferToDrive(TAppState &state, ISyncUI &ui)
{
    if (!ReadyToWrite(state, ui))
        return false;
    // Nothing to copy from, and the drive file's list of tracks left out would be lost.
    if (LibraryUnavailable(state)) {
        ReportLibraryUnavailable(state, ui);
        return false;
    }
    const TSyncPlan plan = BuildPlan(state);
    const QStringList problems = CheckTransferPlan(state, plan, platform::QueryVolume(state.DrivePath, state.Drives));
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
    const QString title = QStringLiteral("Start writing to disk?");
    const QString question = QStringLiteral("Are you sure you want to begin the transfer? All files marked for deletion will "
                                            "be removed, and the new files will be copied");
    const QString warning = BigDeletionText(plan.Count(TPlanKind::Delete), state.DriveFiles.Count());
    if (!(warning.isEmpty() ? ui.QuickQuestion(title, question)
                            : ui.QuickRiskyQuestion(title, warning + QStringLiteral("\n\n") + question)))
        return false;
    // The drive may have been swapped while the question was open.
    if (!ReadyToWrite(state, ui))
        return false;
    return ExecutePlan(state, plan, ui);
}
