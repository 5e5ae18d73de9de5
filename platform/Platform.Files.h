#pragma once
// File-system primitives. Paths are native ('/' separated); folder paths may end with '/'.
// Queries return false/empty instead of failing; operations throw EOSError with the system's text.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace platform {

bool FileExists(const QString &path);       // a regular file (links followed)
bool DirectoryExists(const QString &path);  // a folder (links followed)

// Deletes one file; throws EOSError ("Cannot delete file <path>: <system text>").
void DeleteFile(const QString &path);

// Deletes a folder with everything in it. Write-protection is cleared first; whatever cannot be
// deleted is skipped and its folders stay. Never throws. True when the folder is gone.
bool DeleteTree(const QString &path);

// Creates a folder and every missing parent; throws EOSError when that fails.
void ForceDirectories(const QString &path);

// Copies a file; fails when the target exists. The data goes to a temporary name in the target's
// folder, is flushed to the medium and only then renamed, so a failure (disk full, source gone,
// medium removed) never leaves a partial or complete-looking broken target: whatever was written
// is removed before EOSError is thrown.
void CopyFileNoOverwrite(const QString &source, const QString &target);

// Copies files one after another by the rules of CopyFileNoOverwrite, but flushes and names each
// finished copy on a worker thread while the next one is written, so waiting for the medium
// overlaps the next copy. Copies get their names in the order they were given. The data is
// written in a staging folder on the same volume and moved to its target when it has reached the
// medium: on FAT the targets' folder then only ever gains entries for finished copies, and a file
// system that reuses freed entries cannot put a later copy before an earlier one. The staging
// folder is made when needed (clearing temporary files a cut-short run left there) and removed
// at the end when empty.
class OrderedCopier
{
public:
    explicit OrderedCopier(const QString &stagingFolder);
    // Lets the copies already written land first; an error they meet then goes unreported.
    ~OrderedCopier();
    OrderedCopier(const OrderedCopier &) = delete;
    OrderedCopier &operator=(const OrderedCopier &) = delete;

    // Writes source beside target under a temporary name and queues it to be named. Throws
    // EOSError for this copy, or for an earlier one that failed to land; after such a failure
    // nothing more is named and the copies still waiting are removed.
    void Copy(const QString &source, const QString &target);
    // Waits until every queued copy has landed or been dropped.
    void Wait() noexcept;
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

// Walks a folder tree and calls onFile with the full path of every regular file. Links to
// folders are followed, each real folder is visited once (a link loop cannot hang), unreadable
// folders are skipped. The order is the order the file system lists entries.
void WalkFiles(const QString &root, const std::function<void(const QString &path)> &onFile);
QStringList ListFilesRecursive(const QString &root);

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
