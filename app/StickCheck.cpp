#include "StickCheck.h"

#include "AppState.h"
#include "DriveConfig.h"
#include "Platform.ContentHash.h"
#include "Platform.Drives.h"
#include "Platform.Exceptions.h"
#include "Platform.FileNames.h"
#include "Platform.Files.h"
#include "SyncUI.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

// Test files of 64 blocks: small enough that a stick failing mid-file costs little, large
// enough that file system overhead stays small.
constexpr int kBlocksPerFile = 64;
// What one call off the UI thread writes or reads before the cancel button is looked at.
constexpr int kBlocksPerStep = 4;
// Left free, so the file system's own bookkeeping (folder entries) has room.
constexpr qint64 kReserve = 256 << 10;

// The bytes of the block at index: a splitmix64 stream seeded by the index and a per-run seed,
// so a block read from the wrong place, or left from an earlier run, never matches.
void FillBlock(std::vector<char> &block, quint64 index, quint64 seed)
{
    quint64 x = seed ^ (index * 0x9E3779B97F4A7C15ull);
    auto *words = reinterpret_cast<quint64 *>(block.data());
    for (size_t i = 0; i < block.size() / 8; ++i) {
        x += 0x9E3779B97F4A7C15ull;
        quint64 z = x;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        words[i] = z ^ (z >> 31);
    }
    std::memcpy(block.data(), &index, sizeof index);
}

QString FileName(const QString &folder, int file)
{
    return folder + QStringLiteral("check-%1.bin").arg(file, 4, 10, QLatin1Char('0'));
}

double MBps(qint64 bytes, qint64 ms)
{
    return ms > 0 ? double(bytes) / (1 << 20) / (double(ms) / 1000) : 0;
}

// " (12.3 MB/s)" once something was moved; nothing before.
QString Speed(qint64 bytes, qint64 ms)
{
    if (bytes <= 0 || ms <= 0)
        return {};
    return QStringLiteral(" (%1 MB/s)").arg(double(bytes) / (1 << 20) / (double(ms) / 1000), 0, 'f', 1);
}

QString MB(qint64 bytes)
{
    return QString::number(double(bytes) / (1 << 20), 'f', 1) + QStringLiteral(" MB");
}

[[noreturn]] void Fail(const QString &what, int err)
{
    throw EOSError(QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(err))), err);
}

struct ECheckCanceled
{
};

// Closes a test file however its loop ends: an open file cannot go with its folder on every driver.
struct TestFile
{
    int Fd;
    explicit TestFile(int fd) : Fd(fd) {}
    ~TestFile()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    TestFile(const TestFile &) = delete;
    TestFile &operator=(const TestFile &) = delete;
};

} // namespace

const QString kCheckStickTitle = QStringLiteral("Check this stick");
const QString kStickCheckFolder = QStringLiteral(".rovatune-check");

void RemoveStickCheckFiles(const QString &drivePath)
{
    const QString folder = drivePath + kStickCheckFolder;
    if (!platform::DirectoryExists(folder))
        return;
    // A FUSE driver hears of a closed file a moment later and may refuse to delete it until then.
    for (int attempt = 0; attempt < 10 && !platform::DeleteTree(folder); ++attempt)
        QThread::msleep(30);
}

TStickCheckResult CheckStick(TAppState &state, ISyncUI &ui, qint64 limitBytes)
{
    TStickCheckResult result;
    platform::FolderLock lock;
    if (!lock.TryLock(state.DrivePath)) {
        ui.QuickMessage(kDriveBusyTitle, DriveBusyText(state.DrivePath));
        return result;
    }
    const QString folder = state.DrivePath + kStickCheckFolder + '/';
    RemoveStickCheckFiles(state.DrivePath);

    ui.TaskShow();
    ui.TaskSetTitle(kCheckStickTitle);
    ui.TaskSetText(QStringLiteral("The free space of the stick is filled with test data, which is then read back. "
                                  "Nothing on the stick is changed; the test data is deleted at the end."));
    ui.TaskSetProgress(0);
    ui.TaskSetProgressText(QStringLiteral("Preparing..."));
    ui.ProcessMessages();

    const quint64 seed = quint64(QDateTime::currentMSecsSinceEpoch()) * 0x2545F4914F6CDD1Dull;
    std::vector<char> block(kStickCheckBlock);
    std::vector<char> expected(kStickCheckBlock);
    std::exception_ptr error;
    int files = 0;
    try {
        // Some FUSE drivers report no block counts; the volume query reads the FAT then.
        const qint64 free = platform::QueryVolume(state.DrivePath, state.Drives).FreeBytes;
        qint64 target = std::max<qint64>(0, free - kReserve) / kStickCheckBlock;
        if (limitBytes > 0)
            target = std::min(target, limitBytes / kStickCheckBlock);
        platform::ForceDirectories(folder);

        const auto step = [&](const QString &text, int percent) {
            ui.TaskSetProgressText(text);
            ui.TaskSetProgress(percent);
            ui.ProcessMessages();
            if (ui.TaskCanceled() || ui.AppWantsClose())
                throw ECheckCanceled();
        };

        // Writing: file after file until the target is reached or the stick says it is full.
        QElapsedTimer clock;
        clock.start();
        qint64 written = 0;  // blocks
        bool full = false;
        while (written < target && !full) {
            const QString path = FileName(folder, files);
            const TestFile file(::open(platform::NativeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
            const int fd = file.Fd;
            if (fd < 0)
                Fail(QStringLiteral("Cannot write file %1").arg(path), errno);
            ++files;
            int inFile = 0;
            int err = 0;
            while (inFile < kBlocksPerFile && written < target && !full && err == 0) {
                step(QStringLiteral("Writing test data: %1 of %2").arg(MB(written * kStickCheckBlock), MB(target * kStickCheckBlock))
                         + Speed(written * kStickCheckBlock, clock.elapsed()),
                     int(written * 50 / std::max<qint64>(target, 1)));
                ui.RunBlocking([&] {
                    for (int k = 0; k < kBlocksPerStep && inFile < kBlocksPerFile && written < target; ++k) {
                        FillBlock(block, quint64(written), seed);
                        qint64 done = 0;
                        while (done < kStickCheckBlock) {
                            const ssize_t n = ::write(fd, block.data() + done, size_t(kStickCheckBlock - done));
                            if (n < 0 && errno == EINTR)
                                continue;
                            if (n <= 0) {
                                err = n < 0 ? errno : ENOSPC;
                                break;
                            }
                            done += n;
                        }
                        if (err != 0) {
                            // A part block stays out of the test: truncated away with the data.
                            ::ftruncate(fd, off_t(inFile) * kStickCheckBlock);
                            break;
                        }
                        ++inFile;
                        ++written;
                    }
                    if (::fdatasync(fd) != 0 && err == 0)
                        err = errno;
                });
            }
            if (err == ENOSPC || err == EFBIG)
                full = true;  // the stick is full sooner than it said: what was written is tested
            else if (err != 0)
                Fail(QStringLiteral("Cannot write file %1").arg(path), err);
        }
        result.WriteMBps = MBps(written * kStickCheckBlock, clock.elapsed());

        // Reading back, with the cache dropped: what the stick returns now is what it kept.
        clock.restart();
        qint64 read = 0;
        for (int f = 0; f < files && read < written; ++f) {
            const QString path = FileName(folder, f);
            const TestFile file(::open(platform::NativeName(path).constData(), O_RDONLY | O_CLOEXEC));
            const int fd = file.Fd;
            if (fd < 0)
                Fail(QStringLiteral("Cannot read file %1").arg(path), errno);
            platform::DropCachedPages(fd);
            for (int inFile = 0; inFile < kBlocksPerFile && read < written;) {
                step(QStringLiteral("Reading test data back: %1 of %2").arg(MB(read * kStickCheckBlock), MB(written * kStickCheckBlock))
                         + Speed(read * kStickCheckBlock, clock.elapsed()),
                     50 + int(read * 50 / std::max<qint64>(written, 1)));
                ui.RunBlocking([&] {
                    for (int k = 0; k < kBlocksPerStep && inFile < kBlocksPerFile && read < written; ++k) {
                        qint64 done = 0;
                        while (done < kStickCheckBlock) {
                            const ssize_t n = ::pread(fd, block.data() + done, size_t(kStickCheckBlock - done),
                                                      off_t(inFile) * kStickCheckBlock + done);
                            if (n < 0 && errno == EINTR)
                                continue;
                            if (n <= 0)
                                break;  // a read error or a short file: the block is bad
                            done += n;
                        }
                        FillBlock(expected, quint64(read), seed);
                        const bool good = done == kStickCheckBlock && block == expected;
                        if (good)
                            result.Good += kStickCheckBlock;
                        else if (result.FirstBad < 0)
                            result.FirstBad = read * kStickCheckBlock;
                        ++inFile;
                        ++read;
                    }
                });
            }
            platform::DropCachedPages(fd);
        }
        result.Tested = read * kStickCheckBlock;
        result.ReadMBps = MBps(result.Tested, clock.elapsed());
    } catch (const ECheckCanceled &) {
        result.Canceled = true;
    } catch (...) {
        error = std::current_exception();
    }
    ui.TaskSetProgressText(QStringLiteral("Deleting the test data..."));
    ui.ProcessMessages();
    ui.RunBlocking([&] { RemoveStickCheckFiles(state.DrivePath); });
    ui.TaskClose();
    ui.ProcessMessages();
    lock.Unlock();
    if (error)
        std::rethrow_exception(error);
    if (result.Canceled)
        return result;

    QString text;
    if (result.Tested == 0) {
        text = QStringLiteral("The stick has no free space to test. Free some space and check again.");
    } else if (result.FirstBad < 0) {
        text = QStringLiteral("%1 of test data were written and read back as written: the stick holds what it says.\n\n"
                              "Writing: %2 MB/s, reading: %3 MB/s.")
                   .arg(MB(result.Tested))
                   .arg(result.WriteMBps, 0, 'f', 1)
                   .arg(result.ReadMBps, 0, 'f', 1);
    } else {
        text = QStringLiteral("Of %1 of test data, only %2 came back as written. The first wrong block is at %3 "
                              "into the free space.\n\n")
                   .arg(MB(result.Tested), MB(result.Good), MB(result.FirstBad));
        text += result.Good == result.FirstBad
                    ? QStringLiteral("Everything after it was lost: the stick is not as large as it says. It really "
                                     "holds about %1 more than what is on it now; do not fill it beyond that.")
                          .arg(MB(result.Good))
                    : QStringLiteral("The stick returns wrong bytes: it is failing. Copy what you need from it and "
                                     "replace it.");
    }
    ui.QuickMessage(kCheckStickTitle, text);
    return result;
}
