#pragma once
// Finding the media files of the library and the drive, and how a library file and its copy in
// the drive's root name each other.

#include "Platform.Files.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

struct TAppState;
class ISyncUI;
class TSortedStringList;

// Index: 1-based position of the file just reached; Count: files listed. Called before the file is
// examined, for every file of the tree (media or not).
using TItemCallProc = std::function<void(int index, int count)>;

// Fills list with the files below directory whose lower-cased extension (without the dot) is one
// of extensions exactly; files in the trash folders at its top ($RECYCLE.BIN in any case,
// .Trash-<uid>, .Trash) and in this program's work folders there (.rovatune-*) are left out. An
// empty directory clears the list; a missing one throws EOSError before any file.
// Files the list drops as duplicates of an entry spelled otherwise go to duplicates when given.
// The folder walk and the sort run through runner when given (a window hands them to another
// thread and keeps answering); the callback is always called on the calling thread. walk says
// whether links to folders are entered and mounts crossed (a library's scan does both).
using TWorkRunner = std::function<void(const std::function<void()> &work)>;
void GetMediaFiles(const QString &directory, TSortedStringList &list, const TItemCallProc &callback,
                   const QStringList &extensions, QStringList *duplicates = nullptr, const TWorkRunner &runner = {},
                   const platform::WalkOptions &walk = {});
// True when a file name's lower-cased extension is one of extensions.
bool IsMediaFileName(const QString &name, const QStringList &extensions);
// How a drive is walked: never into a link to a folder, never onto another file system, so that
// nothing outside the stick is ever listed as the stick's.
platform::WalkOptions DriveWalk();

// Scans LibraryPath into LibraryFiles (and rebuilds FlattenedIndex) / DrivePath into DriveFiles
// (recording the root's identity in DriveRootIdentity), with progress in the pane. On failure the pane is restored and the error rethrown; a close
// request during the scan aborts it (EAbort) without touching the list again.
// A library folder that does not exist (a disk not mounted) leaves the library empty, no error.
void LoadTreeLibrary(TAppState &state, ISyncUI &ui);
void LoadTreeDrive(TAppState &state, ISyncUI &ui);

// The name of a library file's copy in the drive's root: its path below LibraryPath with each
// '/' replaced by " -- ", and each character a FAT or exFAT name cannot hold (a byte of a name
// that is not UTF-8 among them) replaced by '_'.
QString FlattenedName(const TAppState &state, const QString &libraryFile);
// DrivePath + FlattenedName.
QString LibraryFileToLocal(const TAppState &state, const QString &libraryFile);
// The library file whose copy fileName is: found through FlattenedIndex, else by turning each
// " -- " of the name below DrivePath back into a folder level.
QString LocalFileToLibrary(const TAppState &state, const QString &fileName);

// Rebuilds FlattenedIndex (the first file in list order wins a shared name) and
// SharedFlattenedNames from LibraryFiles.
void RebuildFlattenedIndex(TAppState &state);
// The same index built from a library's files alone (safe on another thread).
struct TFlattenedIndex
{
    QHash<QString, QString> Index;
    QHash<QString, QStringList> Shared;
};
TFlattenedIndex BuildFlattenedIndex(const QString &libraryPath, const QStringList &files);
// Case- and normalisation-independent key of a flattened name.
QString FlattenedKey(const QString &flattenedName);
