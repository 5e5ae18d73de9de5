#pragma once
// "Write to disk": deletes the files marked for deletion, copies the planned tracks in the plan's
// sorted order, rewrites the drive file, then rescans the drive and rebuilds the plan.

#include <QString>
#include <QList>
#include <QStringList>

struct TAppState;
class ISyncUI;
namespace platform {
struct VolumeInfo;
}

#include "DriveConfig.h"
#include "SyncPlan.h"

// What cannot work in the present plan on a volume like this one: copies that do not fit the free
// space (in whole clusters, after the planned deletions, with the clusters the new names may add to
// the root and staging folders on FAT32 and exFAT), files larger than the file system holds, names
// longer than 255 UTF-16 units, a FAT12/16 root folder beyond its entries (keeping room for the
// drive file's temporary name). One text per problem, naming the tracks; empty when it can run.
QStringList CheckTransferPlan(const TAppState &state, const platform::VolumeInfo &volume);
QStringList CheckTransferPlan(const TAppState &state, const TSyncPlan &plan, const platform::VolumeInfo &volume);

// Wanted library tracks that get one name on the drive (characters FAT cannot hold, " -- " in a
// name, letter case, Unicode composition) where that name is still to be copied: only the first
// of each group can be. One group per name, library paths in list order.
QList<QStringList> NameClashes(const TAppState &state);

// IgnoredTracks := digests of the flattened names of every unwanted library track, in order.
void RebuildIgnoredTracks(TAppState &state);

// Told after a write when copies did not read back from the drive as they were written.
extern const QString kDamagedCopiesTitle;

// How a write ended.
enum class TWriteOutcome { Done, Canceled, Failed, DriveChanged };

// The one way back after a write, whatever ended it: the drive is scanned again and the plan
// rebuilt, keeping the deletions the user asked for (done, failed); after a cancel the drive is
// opened again as it was before the write; a changed drive is told (check) and shown as it is now.
void ReconcileAfterWrite(TAppState &state, ISyncUI &ui, TWriteOutcome outcome, TDriveCheck check, bool started);

// Carries out a plan in stages (deletions, copies, the drive file), with the task window, holding
// the drive for itself; then reconciles. With VerifyCopies each copy is read back before it is
// named; one that differs is removed, stays planned and is told at the end. True when it ran to its end; a cancel throws EAbort, an
// error is rethrown after the reconcile; false when the drive was busy or changed.
bool ExecutePlan(TAppState &state, const TSyncPlan &plan, ISyncUI &ui);

// What a write cut short (a pulled stick, a crash) left in the drive's staging folder: copies not
// landed, and the old copy an update had set aside before the new one took its name. That old
// copy gets its name back (found by the size its "Copy sources" record gives, when that names one
// missing copy); the rest is removed. Nothing is done while another writer holds the drive; the
// folder goes when empty. Needs the drive file read (CopySources).
void ClearStagingLeftovers(const TAppState &state);

// More deletions than this, or more than half the tracks on the drive, are said before writing.
constexpr int kBigDeletion = 100;
// "This will delete 812 of 1,204 tracks on the USB drive." when the plan deletes more than half of
// the tracks on the drive or more than kBigDeletion; empty otherwise.
QString BigDeletionText(int deletions, int tracksOnDrive);

// The whole "Write to disk". Returns true when the transfer ran to its end; false when the plan
// check refused it, the library is unavailable, or the user did not confirm (a big deletion is
// said in the question, which then defaults to No). Name clashes are told before the question; the
// rest of the plan goes on. A cancel reloads the drive and throws EAbort; an
// error closes the task window, rescans the drive, rebuilds the plan and rethrows.
bool TransferToDrive(TAppState &state, ISyncUI &ui);

// "Sort the stick": puts the root's tracks in play order, with the task window (progress and
// cancel), holding the drive; says so where the file system has no play order, and what went
// wrong where the stick refused. True when the stick plays in order at the end.
bool SortDrive(TAppState &state, ISyncUI &ui);

// After a pull or a crash in the middle of sorting, before the drive is read: the tracks left in
// the sort folder go back to the root. Says what went wrong when the stick refuses.
void FinishSortAfterPull(TAppState &state, ISyncUI &ui);
