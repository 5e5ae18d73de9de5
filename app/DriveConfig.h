#pragma once
// The drive file rovatune.ini in the drive's root, and opening, preparing and closing a drive.

#include <QString>

struct TAppState;
class ISyncUI;

// A random identifier: 8-4-4-4-12 upper-case hexadecimal digits, no braces.
QString GenerateUUID();
// MD5 of the UTF-8 bytes of a flattened name, 32 upper-case hexadecimal digits.
QString TrackNameDigest(const QString &flattenedName);

// Reads (load) "Serial"/"UUID", "Library"/"Ignored tracks" and the "Copy sources" and "Copy hashes" sections of
// DrivePath + "rovatune.ini", or writes them keeping everything else in the file; throws EOSError when writing fails, and an
// error naming it when the file is not one of ours (a link, a pipe, a device, over 1 MiB).
void DriveConfig(TAppState &state, bool load);

// Refuses a library and a drive of which one lies inside the other (real paths, links, bind
// mounts) with a message naming both; false when they are apart or one is not set.
bool RefuseOverlap(const TAppState &state, ISyncUI &ui);

// Whether the drive at DrivePath is still the one its plan was made for: the same root (device and
// folder) as at the last drive scan and, when readDriveFile, the same "UUID" in its drive file.
// Gone: nothing there, or no drive file of ours; Other: another drive, or one not read yet.
enum class TDriveCheck { Same, Gone, Other };
TDriveCheck CheckSameDrive(const TAppState &state, bool readDriveFile);
// Says that the drive changed (started: some of the write was done) and shows what is there now:
// the no-drive screen when it is gone, the drive read again when another one is there.
void ReportChangedDrive(TAppState &state, ISyncUI &ui, TDriveCheck check, bool started);

// Told to a second writer of one drive.
extern const QString kDriveBusyTitle;
QString DriveBusyText(const QString &drivePath);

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
// the open drive or holds it; else LibraryPath := folder, library rescanned, selection and plan
// rebuilt (a drive not read yet is opened in full). Returns false when refused.
bool ChangeLibraryFolder(TAppState &state, ISyncUI &ui, const QString &folder);
