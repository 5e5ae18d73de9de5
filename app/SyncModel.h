#pragma once
// Which library tracks the user wants on the drive, the plan derived from it (FilesToAdd,
// FilesToDelete), and the search and filter rules of the two lists.

#include <QHash>
#include <QList>
#include <QString>

struct TAppState;
class ISyncUI;

bool IsWanted(const TAppState &state, const QString &libraryFile);
// Ticks or unticks one library track and updates the plan; the caller refreshes the lists.
void FlipWanted(TAppState &state, const QString &libraryFile);
// WantedFiles := the library tracks whose copy is on the drive.
void RebuildWantedItems(TAppState &state, ISyncUI &ui);
// FilesToAdd := wanted tracks missing on the drive; FilesToDelete := drive files whose library
// track does not exist, none while the library is unavailable; FilesToUpdate := copies whose
// wanted track changed (RebuildUpdates). A present but unwanted track is marked only by FlipWanted.
void RebuildComparison(TAppState &state, ISyncUI &ui);
// The library scan found no track while the drive holds some: the library folder is missing
// (a disk not mounted), empty, or the wrong one. Nothing on the drive is planned for deletion then.
bool LibraryUnavailable(const TAppState &state);
// Says so ("Library unavailable"), with the library folder and the tracks on the drive.
void ReportLibraryUnavailable(const TAppState &state, ISyncUI &ui);

// The wanted library track whose copy is named flattenedName on the drive (the first in list
// order when several share the name); empty when none is wanted.
QString WantedTrackNamed(const TAppState &state, const QString &flattenedName);
// Marks for deletion every drive file of a library track that no wanted track shares its name
// with: after a transfer rescans the drive, the deletions the user asked for and it did not do
// stay planned.
void KeepUnwantedMarked(TAppState &state, ISyncUI &ui);

// Drive list items: DriveFiles first, then FilesToAdd.
int DriveItemCount(const TAppState &state);
QString DriveItemPath(const TAppState &state, int index);

// Text helpers of the search.
QString StripSymbols(const QString &text);
int EditDistance(const QString &a, const QString &b);
double StringSimilarity(const QString &a, const QString &b, bool ignoreCase);
// Blanks removed, accents dropped (letters folded to plain ones: "Å" "a", "ß" "ss"), lower-cased,
// symbols stripped.
QString SearchKey(const QString &text);
// SearchKey of path without its extension and its first root.size() characters.
QString ItemKey(const QString &path, const QString &root);

// Indices of the items to hide in the library / drive list for a search text and the list's
// filter kind (FilterKindLibrary / FilterKindDrive), in increasing order.
QList<int> FilterLeft(const TAppState &state, const QString &searchText);
QList<int> FilterRight(const TAppState &state, const QString &searchText);
