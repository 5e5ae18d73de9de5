#pragma once
// The stick's play order. Car stereos play a FAT or exFAT folder's files in the order of their
// directory entries, not by name, and readdir returns that order. The root's tracks are put in the
// order of the USB Drive list by renames alone, through a hidden folder on the stick: a track moved
// out frees its entries, and the driver gives a new name the first free entries that fit, so the
// tracks moved back in order fill the folder in order. No byte of a track is copied.

#include <QString>
#include <QStringList>
#include <functional>

namespace platform {
struct VolumeInfo;
}

// Where tracks wait while they are put in order. Never scanned as the stick's.
extern const QString kSortFolder;

enum class TPlayOrder { Unknown, InOrder, OutOfOrder, NoPlayOrder };

// Directory entries a name of this many UTF-16 units takes in a FAT folder: its short entry and one
// long-name entry per 13 units. An upper-case 8.3 name could do with the short entry alone, but FUSE
// drivers (fusefat) write long names for every file, so the room is counted for them too.
int FatNameEntries(qsizetype units);

// True for file systems whose players follow the directory order (FAT, exFAT).
bool HasPlayOrder(const platform::VolumeInfo &volume);

// The root's tracks (regular files with one of extensions) in directory order.
QStringList RootTracks(const QString &drivePath, const QStringList &extensions);
// The same names in the drive list's order.
QStringList InListOrder(const QStringList &names);
// The first position of names (in directory order) that list order wants otherwise; -1 when
// they are in order.
int FirstOutOfPlace(const QStringList &names);

// The root's state: no play order on this file system, in order, or not.
TPlayOrder ReadPlayOrder(const QString &drivePath, const QStringList &extensions, const platform::VolumeInfo &volume);

struct TSortProgress
{
    // Before each rename: 1-based step, the steps of this pass, the track's name. Returns false to
    // stop moving tracks out (a cancel); the tracks already out always go back.
    std::function<bool(int step, int count, const QString &name)> Step;
};

struct TSortResult
{
    int TracksMoved = 0;  // tracks moved out and back, counted once per pass
    int Renames = 0;
    int Passes = 0;
    bool Canceled = false;
    bool InOrder = false;
};

// Puts the root's tracks in list order: those from the first one out of place onward go to the
// sort folder and come back in order. When a long name did not fit a gap a shorter one took, a
// second pass first fills that gap with empty placeholder files, removed at the end. Non-media
// files stay where they are. Throws EOSError when the stick refuses (read-only, full root folder,
// pulled); what was moved out is put back first where the stick still lets it, and what could not
// go back waits in the sort folder for FinishInterruptedSort.
TSortResult SortRootTracks(const QString &drivePath, const QStringList &extensions, const TSortProgress &progress = {});

// After a pull or a crash: placeholders are removed and the tracks left in the sort folder go back
// to the root in list order, then the folder is removed. Returns the tracks moved back. Throws
// EOSError when the stick refuses, and when a track is both in the root and in the sort folder (a
// rename the pull cut in half: the file system's check must look at it before either is removed).
int FinishInterruptedSort(const QString &drivePath);
