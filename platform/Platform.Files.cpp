#include "Platform.Files.h"
#include "Platform.Exceptions.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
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

QByteArray Native(const QString &path) { return QFile::encodeName(path); }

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

constexpr qint64 kChunk = 8 << 20;

// Kernel-side copy where the file systems allow it; false (with err 0) asks for the plain loop.
bool CopyRange(int in, int out, qint64 size, int &err)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(std::min(kChunk, size - done)), 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (done == 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP
                              || errno == EBADF || errno == EPERM)) {
                err = 0;
                return false;
            }
            err = errno;
            return false;
        }
        if (n == 0)
            break;  // source shrank while copying: the size check afterwards finds out
        StartWriteback(out, done, n);
        done += n;
    }
    err = 0;
    return true;
}

bool CopyLoop(int in, int out, int &err)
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
void DeleteTreeNative(const QByteArray &path)
{
    // Write and search rights on the folder are what unlinking its entries needs on Linux.
    struct stat st;
    if (::lstat(path.constData(), &st) == 0 && (st.st_mode & 0700) != 0700)
        ::chmod(path.constData(), st.st_mode | 0700);
    if (DIR *dir = ::opendir(path.constData())) {
        while (dirent *e = ::readdir(dir)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
                continue;
            const QByteArray child = path + '/' + e->d_name;
            struct stat cst;
            if (::lstat(child.constData(), &cst) != 0)
                continue;
            if (S_ISDIR(cst.st_mode))
                DeleteTreeNative(child);  // a link to a folder is removed as a link, never followed
            else
                ::unlink(child.constData());
        }
        ::closedir(dir);
    }
    ::rmdir(path.constData());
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
    DeleteTreeNative(p);
    return ::lstat(p.constData(), &st) != 0;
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
        ForceDirectories(QFile::decodeName(parent));
    if (::mkdir(p.constData(), 0777) != 0 && errno != EEXIST)
        Fail(QStringLiteral("Cannot create folder %1").arg(path), errno);
}

namespace {

// A copy whose data sits under a temporary name beside its target until Commit flushes it and
// gives it its name. One that is never committed is removed.
class StagedCopy
{
public:
    // The temporary file goes to folder, the target's own folder when empty.
    StagedCopy(const QString &source, const QString &target, const QByteArray &folder = {});
    StagedCopy(const StagedCopy &) = delete;
    StagedCopy &operator=(const StagedCopy &) = delete;
    void Commit()
    {
        Flush();
        Land();
    }
    void Flush();  // the data to the medium
    void Land();   // the target's name

private:
    QString what_;
    QByteArray dst_;
    QByteArray temp_;
    TempGuard guard_;  // declared before out_, so the file is closed before it is removed
    Fd out_;
    dev_t device_ = 0;
    timespec times_[2] = {};
};

StagedCopy::StagedCopy(const QString &source, const QString &target, const QByteArray &folder)
    : what_(QStringLiteral("Cannot copy %1 to %2").arg(source, target)), dst_(Native(target))
{
    struct stat st;
    if (::lstat(dst_.constData(), &st) == 0)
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
    const int fd = CreateTemp(folder.isEmpty() ? ParentOf(dst_) : folder, sst.st_mode & 0777, temp_, what_);
    guard_.reset(temp_);
    out_.reset(fd);

    int err = 0;
    // A refused kernel copy wrote nothing and moved no offset: the plain loop starts clean.
    if (!CopyRange(in.get(), out_.get(), sst.st_size, err) && (err != 0 || !CopyLoop(in.get(), out_.get(), err)))
        Fail(what_, err);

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

void StagedCopy::Land()
{
    if (out_.close() != 0)
        Fail(what_, errno);
    if (RenameNoReplaceNative(temp_.constData(), dst_.constData(), device_) != 0)
        Fail(what_, errno);
    // The folder is not synced: should the rename not reach the medium, a pulled stick holds the
    // temporary name, never a broken file under the track's name.
    guard_.release();
}

} // namespace

void CopyFileNoOverwrite(const QString &source, const QString &target)
{
    StagedCopy(source, target).Commit();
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
            try {
                for (size_t i = 0; i < flushed; ++i)
                    batch[i]->Land();
            } catch (...) {
                error = std::current_exception();  // a failed name comes before any failed flush
            }
            batch.clear();  // whatever did not land loses its temporary file
            guard.lock();
            committing = false;
            if (error && !failure) {
                failure = error;
                waiting.clear();
            }
            changed.notify_all();
        }
    }
};

OrderedCopier::OrderedCopier(const QString &stagingFolder) : q_(std::make_unique<Queue>())
{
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
    ForceDirectories(QFile::decodeName(q_->staging));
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

void OrderedCopier::Copy(const QString &source, const QString &target)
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
        staged = std::make_unique<StagedCopy>(source, target, q_->staging);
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
    std::set<std::pair<dev_t, ino_t>> visited;

    void Walk(const QByteArray &folder, const QString &folderText)
    {
        DIR *dir = ::opendir(folder.constData());
        if (!dir)
            return;  // unreadable folders are skipped
        struct stat fst;
        if (::fstat(::dirfd(dir), &fst) != 0 || !visited.insert({fst.st_dev, fst.st_ino}).second) {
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
                if (::fstatat(::dirfd(dir), name, &st, 0) != 0)
                    continue;  // dangling link
                isDir = S_ISDIR(st.st_mode);
                isFile = S_ISREG(st.st_mode);
            }
            if (!isDir && !isFile)
                continue;
            QString childText = folderText;
            childText += QFile::decodeName(name);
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

void WalkFiles(const QString &root, const std::function<void(const QString &path)> &onFile)
{
    if (root.isEmpty())
        return;
    QString rootText = root;
    if (!rootText.endsWith(QLatin1Char('/')))
        rootText += QLatin1Char('/');
    Walker walker{onFile, {}};
    walker.Walk(Native(rootText), rootText);
}

QStringList ListFilesRecursive(const QString &root)
{
    QStringList result;
    WalkFiles(root, [&](const QString &path) { result.append(path); });
    return result;
}

QString OwnExecutablePath()
{
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    return QFile::decodeName(QByteArray(buffer, int(n)));
}

DiskSpace GetDiskSpace(const QString &path)
{
    struct statvfs vfs;
    if (path.isEmpty() || ::statvfs(Native(path).constData(), &vfs) != 0)
        return {};
    return {qint64(vfs.f_bavail) * qint64(vfs.f_frsize), qint64(vfs.f_blocks) * qint64(vfs.f_frsize)};
}

} // namespace platform
