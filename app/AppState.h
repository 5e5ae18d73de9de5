#pragma once
// The application state of Rovatune: one copy per process (AppState()), read and written by the
// main window and every sync operation. Folder paths end with '/' once set.

#include "AppSettings.h"
#include "Platform.Drives.h"
#include "PlayOrder.h"
#include "Platform.Files.h"
#include "Platform.SortedStringList.h"

#include <QHash>
#include <QString>
#include <QStringList>

// Where a copy on the drive came from, as its library file was when it was copied.
struct TCopySource
{
    QString Path;         // below LibraryPath
    qint64 Size = -1;
    qint64 Modified = 0;  // milliseconds since the epoch
    bool operator==(const TCopySource &) const = default;
};

struct TAppState
{
    QString LibraryPath;
    QString LastLoadedDrive;
    QStringList Extensions = DefaultExtensions();
    bool LoadMediaInfo = true;
    bool LoadArtworkMediaInfo = true;
    bool DisplayCopyPath = false;
    // Each copy is read back from the drive after it is written ("Verify copies after writing").
    bool VerifyCopies = true;

    QString DrivePath;
    QString DriveConfigPath;
    QString DriveUUID;
    QStringList IgnoredTracks;
    // The drive as its plan was made: its root at the last drive scan (not valid until the drive
    // was read), and the "UUID" its drive file held (empty when it had none). A write checks both.
    platform::FileIdentity DriveRootIdentity;
    QString DriveFileUUID;
    // The source of each copy this program made on the drive, by the TrackNameDigest of the copy's
    // name: "Copy sources" in the drive file. Copies made before it kept them have none.
    QHash<QString, TCopySource> CopySources;
    // Whether the root's tracks play in list order, read at each drive scan.
    TPlayOrder PlayOrder = TPlayOrder::Unknown;
    // The hash (platform::ContentHash text) of the bytes of each copy as it was written, by the same
    // digest: "Copy hashes" in the drive file.
    QHash<QString, QString> CopyHashes;

    // Sorted, duplicates ignored, compared without regard to case.
    TSortedStringList LibraryFiles;
    TSortedStringList WantedFiles;
    TSortedStringList DriveFiles;
    TSortedStringList FilesToAdd;
    TSortedStringList FilesToDelete;
    // Drive files whose wanted library track changed since it was copied (size or time): copied
    // again in place (RebuildUpdates).
    TSortedStringList FilesToUpdate;

    unsigned char FilterKindLibrary = 0;  // 0 All, 1 Added, 2 Not added / deleted, 3 Newly added
    unsigned char FilterKindDrive = 0;

    // Flattened name (case-folded) -> the first library file in list order that flattens to it.
    // Built with LibraryFiles by the library scan (RebuildFlattenedIndex).
    QHash<QString, QString> FlattenedIndex;
    // The keys of FlattenedIndex that several library files share, with those files in list order.
    QHash<QString, QStringList> SharedFlattenedNames;
    // Library files the library scan found but LibraryFiles does not hold, because an entry that
    // differs only in letter case (or Unicode composition) is there already.
    QStringList LibraryDuplicates;

    // Where the USB drives are looked up.
    platform::DriveSources Drives = platform::DriveSources::FromEnvironment();
};

TAppState &AppState();
