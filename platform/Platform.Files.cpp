#include "Platform.Files.h"
#include "Platform.ContentHash.h"
#include "Platform.Exceptions.h"
#include "Platform.FileNames.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

namespace {

QByteArray Native(const QString &path) { return NativeName(path); }

QString SystemText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

[[noreturn]] void Fail(const QString &what, int err)
{
    throw EOSError(QStringLiteral("%1: %2").arg(what, SystemText(err)), err);
}

QByteArray ParentOf(const QByteArray &path)
{
    const int slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

// Closes a descriptor once; a close that fails after writing means the data may not have
// reached the medium (FUSE and network file systems report write-back errors here).
class Fd
{
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { if (fd_ >= 0) ::close(fd_); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return fd_; }
    void reset(int fd)
    {
        close();
        fd_ = fd;
    }
    int close()
    {
        const int fd = std::exchange(fd_, -1);
        return fd >= 0 ? ::close(fd) : 0;
    }

private:
    int fd_;
};

// Removes the temporary file unless the copy completed.
class TempGuard
{
public:
    explicit TempGuard(QByteArray path = {}) : path_(std::move(path)) {}
    ~TempGuard() { if (!path_.isEmpty()) ::unlink(path_.constData()); }
    TempGuard(const TempGuard &) = delete;
    TempGuard &operator=(const TempGuard &) = delete;
    void reset(QByteArray path) { path_ = std::move(path); }
    void release() { path_.clear(); }

private:
    QByteArray path_;
};

bool WriteAll(int fd, const char *data, size_t size, int &err)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Starts writing a finished stretch to the medium while the next one is copied, so the final
// flush has little left to wait for.
void StartWriteback(int fd, qint64 offset, qint64 size)
{
    ::sync_file_range(fd, offset, size, SYNC_FILE_RANGE_WRITE);
}

// The plain loop that also hashes what it copies: the bytes pass through here once, so the hash of
// what was meant to reach the medium costs no second read of the source.
bool HashingCopyLoop(int in, int out, ContentHasher &hasher, int &err)
{
    constexpr size_t kBuffer = 4 << 20;
    std::vector<char> buffer(kBuffer);
    qint64 written = 0;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            return false;
        }
        if (n == 0)
            return true;
        hasher.Add(buffer.data(), size_t(n));
        if (!WriteAll(out, buffer.data(), size_t(n), err))
            return false;
        StartWriteback(out, written, n);
        written += n;
    }
}

QByteArray TempNameIn(const QByteArray &folder)
{
    // Short, so a target name near the 255-character limit still leaves room.
    return folder + "/.vtr" + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
}

bool IsTempName(const QByteArray &name)
{
    if (!name.startsWith(".vtr") || !name.endsWith(".tmp") || name.size() <= 8)
        return false;
    for (const char c : name.mid(4, name.size() - 8))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')))
            return false;
    return true;
}

// Creates a new temporary file in folder (a fresh name on each clash); throws EOSError.
int CreateTemp(const QByteArray &folder, mode_t mode, QByteArray &temp, const QString &what)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        temp = TempNameIn(folder);
        const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            Fail(what, errno);
    }
    Fail(what, EEXIST);
}

// Devices whose file system refused the no-replace flag; their renames check for a target first.
std::mutex noReplaceLock;
std::set<dev_t> noReplaceRefused;

// rename that refuses to replace an existing target where the file system can say so.
int RenameNoReplaceNative(const char *from, const char *to, dev_t device)
{
#ifdef SYS_renameat2
    bool refused;
    {
        std::lock_guard<std::mutex> guard(noReplaceLock);
        refused = noReplaceRefused.count(device) != 0;
    }
    if (!refused) {
        constexpr unsigned kNoReplace = 1;  // RENAME_NOREPLACE
        if (::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, kNoReplace) == 0)
            return 0;
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return -1;
        std::lock_guard<std::mutex> guard(noReplaceLock);
        noReplaceRefused.insert(device);
    }
#endif
    struct stat st;
    if (::lstat(to, &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from, to);
}

void SyncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);  // best effort: some file systems refuse fsync on folders
        ::close(fd);
    }
}

} // namespace

bool FileExists(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && ::stat(Native(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && ::stat(Native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

void DeleteFile(const QString &path)
{
    const QByteArray p = Native(path);
    struct stat st;
    if (::lstat(p.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        Fail(QStringLiteral("Cannot delete file %1").arg(path), EISDIR);
    if (::unlink(p.constData()) != 0)
        Fail(QStringLiteral("Cannot delete file %1").arg(path), errno);
}

namespace {

// Opens a folder entry of parent without following a link; makes a folder the user has locked
// itself out of readable first (root needs no such help).
int OpenFolderAt(int parent, const char *name)
{
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(parent, name, flags);
    if (fd >= 0 || errno != EACCES)
        return fd;
    const int path = ::openat(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (path < 0)
        return -1;
    struct stat st;
    // chmod through the descriptor's own name, so the folder changed is the one opened.
    if (::fstat(path, &st) == 0) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(path);
        ::chmod(self.constData(), (st.st_mode & 07777) | 0700);
    }
    ::close(path);
    return ::openat(parent, name, flags);
}

// Empties the opened folder dirFd. Entries on another device (a mount inside) are left alone.
void EmptyFolder(int dirFd, dev_t device)
{
    DIR *dir = ::fdopendir(::dup(dirFd));
    if (!dir)
        return;
    std::vector<QByteArray> names;
    while (dirent *e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    }
    ::closedir(dir);
    for (const QByteArray &name : names) {
        struct stat st;
        if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_dev != device)
            continue;
        if (!S_ISDIR(st.st_mode)) {
            ::unlinkat(dirFd, name.constData(), 0);
            continue;
        }
        const int child = OpenFolderAt(dirFd, name.constData());
        if (child < 0)
            continue;  // swapped for a link meanwhile: that is removed as a file below
        struct stat cst;
        if (::fstat(child, &cst) == 0 && cst.st_dev == device)
            EmptyFolder(child, device);
        ::close(child);
        if (::unlinkat(dirFd, name.constData(), AT_REMOVEDIR) != 0 && errno == ENOTDIR)
            ::unlinkat(dirFd, name.constData(), 0);
    }
}

} // namespace

bool DeleteTree(const QString &path)
{
    QByteArray p = Native(path);
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    struct stat st;
    if (p.isEmpty() || ::lstat(p.constData(), &st) != 0)
        return true;
    if (!S_ISDIR(st.st_mode))
        return false;
    const QByteArray parent = ParentOf(p);
    const QByteArray name = p.mid(p.lastIndexOf('/') + 1);
    Fd parentFd(::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parentFd.get() < 0)
        return false;
    Fd folder(OpenFolderAt(parentFd.get(), name.constData()));
    if (folder.get() < 0)
        return false;
    struct stat fst, pst;
    // A folder another file system is mounted on is left as it is, with all it shows.
    if (::fstat(folder.get(), &fst) != 0 || ::fstat(parentFd.get(), &pst) != 0 || fst.st_dev != pst.st_dev)
        return false;
    EmptyFolder(folder.get(), fst.st_dev);
    folder.close();
    ::unlinkat(parentFd.get(), name.constData(), AT_REMOVEDIR);
    return ::lstat(p.constData(), &st) != 0;
}

void DeleteFileBelow(const QString &root, const QString &path)
{
    const QString what = QStringLiteral("Cannot delete file %1").arg(path);
    QString rootText = root.endsWith('/') ? root : root + '/';
    if (!path.startsWith(rootText) || path.size() == rootText.size())
        Fail(what, EXDEV);
    const QByteArray rel = Native(path.mid(rootText.size()));
    const QList<QByteArray> parts = rel.split('/');
    for (const QByteArray &part : parts)
        if (part.isEmpty() || part == "." || part == "..")
            Fail(what, EINVAL);

    Fd folder(::open(Native(rootText).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        Fail(what, errno);
    struct stat rootSt;
    if (::fstat(folder.get(), &rootSt) != 0)
        Fail(what, errno);
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const int next = ::openat(folder.get(), parts[i].constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0)
            Fail(what, errno == ELOOP ? ENOTDIR : errno);
        folder.reset(next);
        struct stat st;
        if (::fstat(folder.get(), &st) != 0)
            Fail(what, errno);
        if (st.st_dev != rootSt.st_dev)
            Fail(what, EXDEV);
    }
    const QByteArray &name = parts.last();
    struct stat st;
    if (::fstatat(folder.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        Fail(what, errno);
    if (S_ISDIR(st.st_mode))
        Fail(what, EISDIR);
    if (::unlinkat(folder.get(), name.constData(), 0) != 0)
        Fail(what, errno);
}

QList<FolderEntry> ListFolder(const QString &folder)
{
    QList<FolderEntry> result;
    Fd fd(::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0)
        return result;
    DIR *dir = ::fdopendir(::dup(fd.get()));
    if (!dir)
        return result;
    while (dirent *e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        struct stat st;
        if (::fstatat(fd.get(), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const EntryKind kind = S_ISREG(st.st_mode) ? EntryKind::File
                             : S_ISDIR(st.st_mode) ? EntryKind::Folder
                             : S_ISLNK(st.st_mode) ? EntryKind::Link
                                                   : EntryKind::Other;
        result.append({NameFromNative(QByteArray(e->d_name)), kind});
    }
    ::closedir(dir);
    return result;
}

qint64 FileSize(const QString &path)
{
    struct stat st;
    if (path.isEmpty() || ::stat(Native(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return st.st_size;
}

bool FileSizeAndTime(const QString &path, qint64 &size, qint64 &modifiedMs)
{
    struct stat st;
    if (path.isEmpty() || ::stat(Native(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    size = st.st_size;
    modifiedMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return true;
}

FileIdentity IdentityOf(const QString &path)
{
    struct stat st;
    if (path.isEmpty() || ::stat(Native(path).constData(), &st) != 0)
        return {};
    return {true, quint64(st.st_dev), quint64(st.st_ino)};
}

SmallFileRead ReadSmallRegularFile(const QString &path, qint64 maxBytes, QByteArray &content, int *error)
{
    content.clear();
    const auto failed = [&](SmallFileRead r, int err) {
        if (error)
            *error = err;
        return r;
    };
    // O_NONBLOCK: opening a FIFO for reading would wait for a writer.
    Fd fd(::open(Native(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        const int err = errno;
        if (err == ENOENT)
            return failed(SmallFileRead::Missing, err);
        if (err == ELOOP)
            return failed(SmallFileRead::NotRegular, err);  // a link
        return failed(SmallFileRead::Unreadable, err);
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        return failed(SmallFileRead::Unreadable, errno);
    if (!S_ISREG(st.st_mode))
        return failed(SmallFileRead::NotRegular, 0);
    if (st.st_size > maxBytes)
        return failed(SmallFileRead::TooLarge, EFBIG);
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    content.resize(qsizetype(st.st_size));
    qint64 done = 0;
    // A file that grows meanwhile is read only to the size seen, and one more byte tells.
    for (;;) {
        if (done == content.size()) {
            if (done >= maxBytes + 1)
                return failed(SmallFileRead::TooLarge, EFBIG);
            content.resize(std::min<qint64>(maxBytes + 1, done + 4096));
        }
        const ssize_t n = ::read(fd.get(), content.data() + done, size_t(content.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failed(SmallFileRead::Unreadable, errno);
        }
        if (n == 0)
            break;
        done += n;
    }
    if (done > maxBytes)
        return failed(SmallFileRead::TooLarge, EFBIG);
    content.resize(qsizetype(done));
    return SmallFileRead::Ok;
}

FolderLock::~FolderLock()
{
    Unlock();
}

bool FolderLock::TryLock(const QString &folder)
{
    Unlock();
    const int fd = ::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void FolderLock::Unlock()
{
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
        fd_ = -1;
    }
}

void ForceDirectories(const QString &path)
{
    QByteArray p = Native(path);
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    if (p.isEmpty())
        Fail(QStringLiteral("Cannot create folder %1").arg(path), ENOENT);
    struct stat st;
    if (::stat(p.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return;
        Fail(QStringLiteral("Cannot create folder %1").arg(path), EEXIST);
    }
    const QByteArray parent = ParentOf(p);
    if (parent != p)
        ForceDirectories(NameFromNative(parent));
    if (::mkdir(p.constData(), 0777) != 0 && errno != EEXIST)
        Fail(QStringLiteral("Cannot create folder %1").arg(path), errno);
}

namespace {

// Gives from the name to, replacing what is there. FAT cannot replace in one rename (and some
// drivers refuse it): the old file is first set aside under a temporary name in asideFolder, then
// the new one takes the name, then the old one goes. Should the new name fail, the old file gets
// its name back. At no point is neither file whole on the medium. False with errno set on failure.
bool LandReplacing(const QByteArray &from, const QByteArray &to, const QByteArray &asideFolder, dev_t device)
{
    struct stat st;
    if (::lstat(to.constData(), &st) != 0)
        return RenameNoReplaceNative(from.constData(), to.constData(), device) == 0;
    QByteArray aside;
    for (int attempt = 0; attempt < 16; ++attempt) {
        aside = TempNameIn(asideFolder);
        if (RenameNoReplaceNative(to.constData(), aside.constData(), device) == 0)
            break;
        if (errno != EEXIST)
            return false;
        aside.clear();
    }
    if (aside.isEmpty()) {
        errno = EEXIST;
        return false;
    }
    if (RenameNoReplaceNative(from.constData(), to.constData(), device) != 0) {
        const int err = errno;
        ::rename(aside.constData(), to.constData());
        errno = err;
        return false;
    }
    ::unlink(aside.constData());
    return true;
}

// A copy whose data sits under a temporary name beside its target until Commit flushes it and
// gives it its name. One that is never committed is removed.
class StagedCopy
{
public:
    // The temporary file goes to folder, the target's own folder when empty. replace: an existing
    // target is replaced when the copy lands (set aside in folder until the new one has its name).
    StagedCopy(const QString &source, const QString &target, const QByteArray &folder = {}, bool replace = false);
    StagedCopy(const StagedCopy &) = delete;
    StagedCopy &operator=(const StagedCopy &) = delete;
    void Commit()
    {
        Flush();
        Land();
    }
    void Flush();  // the data to the medium
    // Reads the flushed copy back from the medium: true when it holds what was written; else
    // why says what differs.
    bool Verify(QString &why);
    void Land();   // the target's name
    const ContentHash &Hash() const { return hash_; }
    const QString &Target() const { return target_; }

private:
    QString target_;
    ContentHash hash_;
    QString what_;
    QByteArray dst_;
    QByteArray temp_;
    QByteArray folder_;
    bool replace_ = false;
    TempGuard guard_;  // declared before out_, so the file is closed before it is removed
    Fd out_;
    dev_t device_ = 0;
    timespec times_[2] = {};
};

StagedCopy::StagedCopy(const QString &source, const QString &target, const QByteArray &folder, bool replace)
    : target_(target), what_(QStringLiteral("Cannot copy %1 to %2").arg(source, target)), dst_(Native(target)),
      folder_(folder.isEmpty() ? ParentOf(dst_) : folder), replace_(replace)
{
    struct stat st;
    if (!replace_ && ::lstat(dst_.constData(), &st) == 0)
        Fail(what_, EEXIST);

    Fd in(::open(Native(source).constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        Fail(what_, errno);
    struct stat sst;
    if (::fstat(in.get(), &sst) != 0)
        Fail(what_, errno);
    if (!S_ISREG(sst.st_mode))
        Fail(what_, EISDIR);
    ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    // From here on a failure closes and removes the temporary file: members are cleaned up even
    // when the constructor throws.
    const int fd = CreateTemp(folder_, sst.st_mode & 0777, temp_, what_);
    guard_.reset(temp_);
    out_.reset(fd);

    int err = 0;
    ContentHasher hasher;
    if (!HashingCopyLoop(in.get(), out_.get(), hasher, err))
        Fail(what_, err);
    hash_ = hasher.Result();

    // A source that vanished or shrank under us must not produce a short copy.
    struct stat after;
    if (::fstat(in.get(), &after) == 0 && after.st_size != sst.st_size)
        Fail(what_, EIO);
    struct stat written;
    if (::fstat(out_.get(), &written) != 0)
        Fail(what_, errno);
    if (written.st_size != sst.st_size)
        Fail(what_, EIO);
    device_ = written.st_dev;
    times_[0] = sst.st_atim;
    times_[1] = sst.st_mtim;
}

void StagedCopy::Flush()
{
    ::futimens(out_.get(), times_);  // keeps the track's date; not worth failing the copy over
    if (::fdatasync(out_.get()) != 0)
        Fail(what_, errno);
}

bool StagedCopy::Verify(QString &why)
{
    // The written descriptor's pages are clean after the flush; dropping them makes the read below
    // ask the medium, which is what may have lost or changed the bytes.
    DropCachedPages(out_.get());
    Fd in(::open(temp_.constData(), O_RDONLY | O_CLOEXEC));
    ContentHash back;
    int err = 0;
    if (in.get() < 0 || !HashFromMedium(in.get(), back, err)) {
        why = SystemText(in.get() < 0 ? errno : err);
        return false;
    }
    if (back != hash_) {
        why = QStringLiteral("the bytes read back differ from those written");
        return false;
    }
    return true;
}

void StagedCopy::Land()
{
    if (out_.close() != 0)
        Fail(what_, errno);
    if (replace_) {
        if (!LandReplacing(temp_, dst_, folder_, device_))
            Fail(what_, errno);
        guard_.release();
    } else {
        if (RenameNoReplaceNative(temp_.constData(), dst_.constData(), device_) != 0)
            Fail(what_, errno);
        // The folder is not synced: should the rename not reach the medium, a pulled stick holds
        // the temporary name, never a broken file under the track's name.
        guard_.release();
    }
    // fusefat stamps a renamed file with the time of the rename: the track's date is set again
    // under its name, so the next comparison finds the copy as it was made.
    ::utimensat(AT_FDCWD, dst_.constData(), times_, 0);
}

} // namespace

void CopyFileNoOverwrite(const QString &source, const QString &target)
{
    StagedCopy(source, target).Commit();
}

void CopyFileReplacing(const QString &source, const QString &target)
{
    StagedCopy(source, target, {}, true).Commit();
}

struct OrderedCopier::Queue
{
    static constexpr size_t kMaxWaiting = 4;
    QByteArray staging;
    bool stagingReady = false;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::unique_ptr<StagedCopy>> waiting;
    bool committing = false;
    bool stopping = false;
    bool verify = false;
    std::vector<CopyOutcome> outcomes;
    std::exception_ptr failure;  // the first commit that failed; nothing is committed after it
    std::thread worker;

    bool Idle() const { return waiting.empty() && !committing; }

    // Takes every copy written so far: flushing them back to back lets one journal commit or
    // device cache flush serve several. Names are given in order, and none after a failure.
    void Run()
    {
        std::unique_lock<std::mutex> guard(lock);
        for (;;) {
            changed.wait(guard, [&] { return stopping || !waiting.empty(); });
            if (waiting.empty())
                return;
            std::vector<std::unique_ptr<StagedCopy>> batch;
            while (!waiting.empty()) {
                batch.push_back(std::move(waiting.front()));
                waiting.pop_front();
            }
            committing = true;
            changed.notify_all();
            guard.unlock();
            std::exception_ptr error;
            size_t flushed = 0;
            try {
                for (; flushed < batch.size(); ++flushed)
                    batch[flushed]->Flush();
            } catch (...) {
                error = std::current_exception();
            }
            // A copy that does not read back as written is dropped alone: the medium lost or
            // changed its bytes, and the copies after it may still be good.
            std::vector<QString> damaged(flushed);
            if (verify)
                for (size_t i = 0; i < flushed; ++i)
                    if (!batch[i]->Verify(damaged[i]) && damaged[i].isEmpty())
                        damaged[i] = QStringLiteral("unreadable");
            std::vector<CopyOutcome> settled;
            try {
                for (size_t i = 0; i < flushed; ++i) {
                    if (!damaged[i].isEmpty()) {
                        settled.push_back({batch[i]->Target(), false, batch[i]->Hash(), damaged[i]});
                        continue;
                    }
                    batch[i]->Land();
                    settled.push_back({batch[i]->Target(), true, batch[i]->Hash(), {}});
                }
            } catch (...) {
                error = std::current_exception();  // a failed name comes before any failed flush
            }
            batch.clear();  // whatever did not land loses its temporary file
            guard.lock();
            outcomes.insert(outcomes.end(), settled.begin(), settled.end());
            committing = false;
            if (error && !failure) {
                failure = error;
                waiting.clear();
            }
            changed.notify_all();
        }
    }
};

OrderedCopier::OrderedCopier(const QString &stagingFolder, bool verify) : q_(std::make_unique<Queue>())
{
    q_->verify = verify;
    q_->staging = Native(stagingFolder);
    while (q_->staging.size() > 1 && q_->staging.endsWith('/'))
        q_->staging.chop(1);
}

OrderedCopier::~OrderedCopier()
{
    Wait();
    {
        std::lock_guard<std::mutex> guard(q_->lock);
        q_->stopping = true;
    }
    q_->changed.notify_all();
    if (q_->worker.joinable())
        q_->worker.join();
    if (q_->stagingReady)
        ::rmdir(q_->staging.constData());  // stays when something else was put there
}

void OrderedCopier::PrepareStaging()
{
    // Ours by its name: a link put in its place is removed, so no copy is written through it.
    struct stat st;
    if (::lstat(q_->staging.constData(), &st) == 0 && !S_ISDIR(st.st_mode))
        ::unlink(q_->staging.constData());
    ForceDirectories(NameFromNative(q_->staging));
    // Temporary files of a run that was cut short (a stick pulled out) are of no use now.
    if (DIR *dir = ::opendir(q_->staging.constData())) {
        while (const dirent *entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (IsTempName(name))
                ::unlink((q_->staging + '/' + name).constData());
        }
        ::closedir(dir);
    }
    q_->stagingReady = true;
}

void OrderedCopier::Copy(const QString &source, const QString &target, bool replace)
{
    {
        std::lock_guard<std::mutex> guard(q_->lock);
        if (q_->failure)
            std::rethrow_exception(q_->failure);
    }
    std::unique_ptr<StagedCopy> staged;
    try {
        if (!q_->stagingReady)
            PrepareStaging();
        staged = std::make_unique<StagedCopy>(source, target, q_->staging, replace);
    } catch (...) {
        // An earlier copy that failed to land comes first in the report.
        Wait();
        std::lock_guard<std::mutex> guard(q_->lock);
        if (q_->failure)
            std::rethrow_exception(q_->failure);
        throw;
    }
    std::unique_lock<std::mutex> guard(q_->lock);
    if (!q_->worker.joinable())
        q_->worker = std::thread([q = q_.get()] { q->Run(); });
    // Copies land while the next ones are written; waiting here keeps unflushed data bounded.
    q_->changed.wait(guard, [&] { return q_->failure || q_->waiting.size() < Queue::kMaxWaiting; });
    if (q_->failure)
        std::rethrow_exception(q_->failure);
    q_->waiting.push_back(std::move(staged));
    q_->changed.notify_all();
}

void OrderedCopier::Wait() noexcept
{
    std::unique_lock<std::mutex> guard(q_->lock);
    q_->changed.wait(guard, [&] { return q_->Idle(); });
}

int OrderedCopier::Settled() const
{
    std::lock_guard<std::mutex> guard(q_->lock);
    return int(q_->outcomes.size());
}

CopyOutcome OrderedCopier::Outcome(int index) const
{
    std::lock_guard<std::mutex> guard(q_->lock);
    return q_->outcomes.at(size_t(index));
}

void OrderedCopier::Finish()
{
    Wait();
    std::lock_guard<std::mutex> guard(q_->lock);
    if (q_->failure)
        std::rethrow_exception(q_->failure);
    // On a FAT12/16 stick the root folder has a fixed number of entries: give the staging
    // folder's back before the drive file is rewritten.
    if (q_->stagingReady && ::rmdir(q_->staging.constData()) == 0)
        q_->stagingReady = false;
}

void RenameNoReplace(const QString &from, const QString &to)
{
    const QByteArray src = Native(from);
    const QByteArray dst = Native(to);
    struct stat st;
    if (::lstat(src.constData(), &st) != 0
        || RenameNoReplaceNative(src.constData(), dst.constData(), st.st_dev) != 0)
        Fail(QStringLiteral("Cannot rename %1 to %2").arg(from, to), errno);
}

QString LongestTempName()
{
    return QStringLiteral(".vtr") + QString::number(std::numeric_limits<quint32>::max(), 36) + QStringLiteral(".tmp");
}

void WriteFileAtomic(const QString &path, const QByteArray &data)
{
    const QString what = QStringLiteral("Cannot write file %1").arg(path);
    const QByteArray dst = Native(path);
    const QByteArray folder = ParentOf(dst);

    mode_t mode = 0666 & ~[] { mode_t m = ::umask(0); ::umask(m); return m; }();
    struct stat st;
    if (::stat(dst.constData(), &st) == 0)
        mode = st.st_mode & 07777;

    QByteArray temp;
    TempGuard guard;  // before out: the file is closed before it is removed
    Fd out(CreateTemp(folder, 0600, temp, what));
    guard.reset(temp);

    int err = 0;
    if (!WriteAll(out.get(), data.constData(), size_t(data.size()), err))
        Fail(what, err);
    ::fchmod(out.get(), mode);
    if (::fsync(out.get()) != 0)
        Fail(what, errno);
    if (out.close() != 0)
        Fail(what, errno);
    if (::rename(temp.constData(), dst.constData()) != 0)
        Fail(what, errno);
    guard.release();
    SyncFolder(folder);
}

namespace {

struct Walker
{
    const std::function<void(const QString &)> &onFile;
    const WalkOptions &options;
    std::set<std::pair<dev_t, ino_t>> visited;
    dev_t rootDevice = 0;
    bool atRoot = true;

    void Walk(const QByteArray &folder, const QString &folderText)
    {
        // Not following links, even a folder swapped for one after it was listed is not entered.
        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (options.FollowFolderLinks ? 0 : O_NOFOLLOW);
        const int fd = ::open(folder.constData(), flags);
        if (fd < 0)
            return;  // unreadable folders are skipped
        DIR *dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return;
        }
        struct stat fst;
        if (::fstat(fd, &fst) != 0 || !visited.insert({fst.st_dev, fst.st_ino}).second) {
            ::closedir(dir);
            return;
        }
        if (atRoot) {
            rootDevice = fst.st_dev;
            atRoot = false;
        } else if (options.StayOnFileSystem && fst.st_dev != rootDevice) {
            ::closedir(dir);
            return;
        }
        std::vector<std::pair<QByteArray, QString>> subfolders;
        while (dirent *e = ::readdir(dir)) {
            const char *name = e->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            bool isDir = e->d_type == DT_DIR;
            bool isFile = e->d_type == DT_REG;
            if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
                struct stat st;
                if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                if (S_ISLNK(st.st_mode)) {
                    if (::fstatat(fd, name, &st, 0) != 0)
                        continue;  // dangling link
                    if (S_ISDIR(st.st_mode) && !options.FollowFolderLinks)
                        continue;
                }
                isDir = S_ISDIR(st.st_mode);
                isFile = S_ISREG(st.st_mode);
            }
            if (!isDir && !isFile)
                continue;
            QString childText = folderText;
            childText += NameFromNative(QByteArray::fromRawData(name, int(std::strlen(name))));
            if (isFile) {
                onFile(childText);
            } else {
                QByteArray child = folder;
                if (!child.endsWith('/'))
                    child += '/';
                child += name;
                childText += QLatin1Char('/');
                subfolders.emplace_back(std::move(child), std::move(childText));
            }
        }
        ::closedir(dir);
        for (auto &[native, text] : subfolders)
            Walk(native, text);
    }
};

} // namespace

void WalkFiles(const QString &root, const std::function<void(const QString &path)> &onFile, const WalkOptions &options)
{
    if (root.isEmpty())
        return;
    QString rootText = root;
    if (!rootText.endsWith(QLatin1Char('/')))
        rootText += QLatin1Char('/');
    Walker walker{onFile, options, {}};
    walker.Walk(Native(rootText), rootText);
}

QStringList ListFilesRecursive(const QString &root, const WalkOptions &options)
{
    QStringList result;
    WalkFiles(root, [&](const QString &path) { result.append(path); }, options);
    return result;
}

QString OwnExecutablePath()
{
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    return NameFromNative(QByteArray(buffer, int(n)));
}

DiskSpace GetDiskSpace(const QString &path)
{
    struct statvfs vfs;
    if (path.isEmpty() || ::statvfs(Native(path).constData(), &vfs) != 0)
        return {};
    return {qint64(vfs.f_bavail) * qint64(vfs.f_frsize), qint64(vfs.f_blocks) * qint64(vfs.f_frsize)};
}

} // namespace platform
