#pragma once
// The drive file rovatune.ini in the drive's root, and opening, preparing and closing a drive.

#include <QString>

struct TAppState;
class ISyncUI;

// A random identifier: 8-4-4-4-12 upper-case hexadecimal digits, no braces.
QString GenerateUUID();
// MD5 of the UTF-8 bytes of a flattened name, 32 upper-case hexadecimal digits.
QString TrackNameDigest(const QString &flattenedName);

// Reads (load) "Serial"/"UUID" and "Library"/"Ignored tracks" of DrivePath + "rovatune.ini", or
// writes them keeping everything else in the file; throws EOSError when writing fails.
void DriveConfig(TAppState &state, bool load);

// Empties the drive state (not DrivePath, IgnoredTracks) and shows the no-drive screen.
void CloseDrive(TAppState &state, ISyncUI &ui);
// Opens the drive mounted at drivePath: checks it exists and is USB, then LoadDrive. Throws
// EAbort when preparing the drive was cancelled; other errors as exceptions.
void LoadDriveFrom(TAppState &state, ISyncUI &ui, const QString &drivePath);
// (Re)opens the drive at DrivePath, offering to prepare a drive without rovatune.ini; scans both
// sides and rebuilds the selection and the plan.
void LoadDrive(TAppState &state, ISyncUI &ui);
// Deletes everything in the drive's root, with the task window; EAbort when cancelled. On an
// error the task window is closed and the error rethrown.
void StartFormatDrive(TAppState &state, ISyncUI &ui);
// The library folder change after the folder picker: refused with a message when folder lies on
// the open drive; else LibraryPath := folder, library rescanned, selection and plan rebuilt.
// Returns false when refused.
bool ChangeLibraryFolder(TAppState &state, ISyncUI &ui, const QString &folder);
