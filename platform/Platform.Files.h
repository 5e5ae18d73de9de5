#pragma once
// File-system primitives. Paths are native ('/' separated); folder paths may end with '/'.
// Queries return false/empty instead of failing; operations throw EOSError with the system's text.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "Platform.ContentHash.h"
#include <memory>

namespace platform {

bool FileExists(const QString &path);       // a regular file (links followed)
bool DirectoryExists(const QString &path);  // a folder (links followed)

// Deletes one file; throws EOSError ("Cannot delete file <path>: <system text>").
void DeleteFile(const QString &path);

// Deletes the file at path, which lies below the folder root, walking down from root without
// following a link and without leaving root's file system: a link swapped in anywhere on the way
// makes it fail instead of reaching outside. A link itself is removed as a link, its target stays.
// Throws EOSError ("Cannot delete file <path>: <system text>").
void DeleteFileBelow(const QString &root, const QString &path);

// Deletes a folder with everything in it. Write-protection is cleared first; whatever cannot be
// deleted is skipped and its folders stay. Works from opened folders without following links
// (a link is removed as a link, also one swapped in while the deletion runs) and leaves alone
// whatever another file system mounted inside holds. A link at path itself is not a folder.
// Never throws. True when the folder is gone.
bool DeleteTree(const QString &path);

// The entries directly in a folder, hidden ones included, links not followed.
enum class EntryKind { File, Folder, Link, Other };
struct FolderEntry
{
    QString Name;
    EntryKind Kind;
};
QList<FolderEntry> ListFolder(const QString &folder);

// Size of the file at path (links followed); -1 when there is none.
qint64 FileSize(const QString &path);
// Size and modification time (milliseconds since the epoch) of the file at path (links followed);
// false when there is none.
bool FileSizeAndTime(const QString &path, qint64 &size, qint64 &modifiedMs);

// Which file system object a path names now (links followed); compared to tell whether a drive's
// root is still the one seen before.
struct FileIdentity
{
    bool Valid = false;
    quint64 Device = 0;
    quint64 Inode = 0;
    bool operator==(const FileIdentity &) const = default;
};
FileIdentity IdentityOf(const QString &path);

// Reads a small file that another system may have put there: a link is not followed, a FIFO or
// device is never opened for reading (so nothing blocks), and only a regular file of at most
// maxBytes is read.
enum class SmallFileRead { Ok, Missing, NotRegular, TooLarge, Unreadable };
SmallFileRead ReadSmallRegularFile(const QString &path, qint64 maxBytes, QByteArray &content, int *error = nullptr);

// An exclusive, advisory lock on a folder (flock on the folder itself), for as long as the object
// lives: two writers of one drive, in two processes or for two users, take turns.
class FolderLock
{
public:
    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;
    // False when another holder has it (or the folder cannot be opened); never waits.
    bool TryLock(const QString &folder);
    void Unlock();

private:
    int fd_ = -1;
};

// Creates a folder and every missing parent; throws EOSError when that fails.
void ForceDirectories(const QString &path);

// Copies a file; fails when the target exists. The data goes to a temporary name in the target's
// folder, is flushed to the medium and only then renamed, so a failure (disk full, source gone,
// medium removed) never leaves a partial or complete-looking broken target: whatever was written
// is removed before EOSError is thrown.
void CopyFileNoOverwrite(const QString &source, const QString &target);
// The same, but an existing target is replaced once the new copy is on the medium: the old one is
// set aside under a temporary name, the new one takes the name, then the old one goes (FAT cannot
// replace in one rename). At every moment one whole file is there, under its name or aside.
void CopyFileReplacing(const QString &source, const QString &target);

// How one copy of an OrderedCopier ended: landed under its name, or found damaged when read back
// and removed (Why says how).
struct CopyOutcome
{
    QString Target;
    bool Landed = false;
    ContentHash Hash;  // of the bytes read from the source
    QString Why;
};

// Copies files one after another by the rules of CopyFileNoOverwrite, but flushes and names each
// finished copy on a worker thread while the next one is written, so waiting for the medium
// overlaps the next copy. Copies get their names in the order they were given. The data is
// written in a staging folder on the same volume and moved to its target when it has reached the
// medium: on FAT the targets' folder then only ever gains entries for finished copies, and a file
// system that reuses freed entries cannot put a later copy before an earlier one. The staging
// folder is made when needed (clearing temporary files a cut-short run left there) and removed
// at the end when empty. Each copy's bytes are hashed as they pass; with verify, each flushed copy
// is read back from the medium (its cached pages dropped) before it is named, and one that does
// not hold what was written is removed instead of named, while the others go on.
class OrderedCopier
{
public:
    explicit OrderedCopier(const QString &stagingFolder, bool verify = false);
    // Lets the copies already written land first; an error they meet then goes unreported.
    ~OrderedCopier();
    OrderedCopier(const OrderedCopier &) = delete;
    OrderedCopier &operator=(const OrderedCopier &) = delete;

    // Writes source beside target under a temporary name and queues it to be named (replacing an
    // existing target as CopyFileReplacing does when replace). Throws EOSError for this copy, or
    // for an earlier one that failed to land; after such a failure nothing more is named and the
    // copies still waiting are removed.
    void Copy(const QString &source, const QString &target, bool replace = false);
    // Waits until every queued copy has landed or been dropped.
    void Wait() noexcept;
    // How many copies have settled so far (landed or found damaged): the first ones given, in order.
    int Settled() const;
    CopyOutcome Outcome(int index) const;
    // Waits, then throws the first failure; when every copy landed, removes the staging folder if
    // it is empty, so its entries are free again before whatever is written next.
    void Finish();

private:
    void PrepareStaging();

    struct Queue;
    std::unique_ptr<Queue> q_;
};

// Renames from to to, never replacing an existing to (EOSError with EEXIST). Where the file system
// cannot refuse a replacement itself (FUSE ones such as fusefat), to is checked for first.
void RenameNoReplace(const QString &from, const QString &to);

// The longest name a temporary file of the copies and atomic writes takes, for reserving folder
// entries before writing.
QString LongestTempName();

// How a walk treats links and mounts. A library often links in other disks and is walked through
// them; a stick's walk stays on the stick.
struct WalkOptions
{
    bool FollowFolderLinks = true;
    bool StayOnFileSystem = false;  // folders of another file system than the root's are left out
};

// Walks a folder tree and calls onFile with the full path of every regular file, and of every
// link to one. Links to folders are followed when the options say so, each real folder is visited
// once (a link loop cannot hang), unreadable folders are skipped. The order is the order the file
// system lists entries.
void WalkFiles(const QString &root, const std::function<void(const QString &path)> &onFile,
               const WalkOptions &options = {});
QStringList ListFilesRecursive(const QString &root, const WalkOptions &options = {});

// Replaces a file's content in one step: the bytes go to a temporary file in the same folder,
// are flushed, then renamed over the target, so readers see the old or the new file, never half.
// Keeps the permissions of a file it replaces. Throws EOSError.
void WriteFileAtomic(const QString &path, const QByteArray &data);

// Full path of the running program's executable.
QString OwnExecutablePath();

// Free and total bytes of the volume holding path; -1 for both when it cannot be queried.
struct DiskSpace
{
    qint64 Free = -1;
    qint64 Total = -1;
};
DiskSpace GetDiskSpace(const QString &path);

} // namespace platform
