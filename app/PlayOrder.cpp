#include "PlayOrder.h"

#include "MediaScan.h"
#include "Platform.Drives.h"
#include "Platform.Exceptions.h"
#include "Platform.FileNames.h"
#include "Platform.Files.h"
#include "Platform.SortedStringList.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const QString kSortFolder = QStringLiteral(".rovatune-sorting");

namespace {

// Empty files that hold a gap too small for the next track while the tracks go back.
const QString kFillerPrefix = QStringLiteral(".rvt-gap-");

// A pass fills at most the gaps it saw; a third one is the last try before the stick is reported
// as not in order.
constexpr int kMaxPasses = 3;

[[noreturn]] void Fail(const QString &what, int err)
{
    throw EOSError(QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(err))), err);
}

QString SortFolderOf(const QString &drivePath)
{
    return drivePath + kSortFolder + QLatin1Char('/');
}

// The sort folder as it stands: none, a real folder, or something else in its place (a link
// could lead off the stick: nothing is moved through it).
enum class TFolderState { Missing, Folder, Other };
TFolderState SortFolderState(const QString &drivePath)
{
    struct stat st;
    if (::lstat(platform::NativeName(drivePath + kSortFolder).constData(), &st) != 0)
        return TFolderState::Missing;
    return S_ISDIR(st.st_mode) ? TFolderState::Folder : TFolderState::Other;
}

void MakeFolder(const QString &path)
{
    if (::mkdir(platform::NativeName(path).constData(), 0755) != 0)
        Fail(QStringLiteral("Cannot create folder %1").arg(platform::DisplayName(path)), errno);
}

void RemoveFolder(const QString &path)
{
    if (::rmdir(platform::NativeName(path).constData()) != 0 && errno != ENOENT)
        Fail(QStringLiteral("Cannot remove folder %1").arg(platform::DisplayName(path)), errno);
}

// An empty file whose name takes as many directory entries as name does: plain ASCII of the same
// length, or, for a short name, of a length that takes as many entries. Empty when none can be
// made; the gap then stays open.
QString CreateFiller(const QString &drivePath, const QString &name, int &serial)
{
    for (;; ++serial) {
        QString filler = kFillerPrefix + QString::number(serial);
        if (FatNameEntries(filler.size()) != FatNameEntries(name.size()))
            return {};
        filler += QString(std::max<qsizetype>(name.size() - filler.size(), 0), QLatin1Char('_'));
        const int fd = ::open(platform::NativeName(drivePath + filler).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            ++serial;
            return filler;
        }
        if (errno != EEXIST)
            return {};  // the gap stays open; the pass may still find room
    }
}

void RemoveFillers(const QString &drivePath)
{
    for (const platform::FolderEntry &e : platform::ListFolder(drivePath))
        if (e.Kind == platform::EntryKind::File && e.Name.startsWith(kFillerPrefix))
            platform::DeleteFile(drivePath + e.Name);
}

// A track's access and modification times. Some drivers (fusefat) stamp a renamed file with the
// time of the rename; a track's date tells whether its copy is current, so it is put back.
struct TTimes
{
    timespec Times[2];
};
using TTrackTimes = QHash<QString, TTimes>;

void KeepTimes(const QString &path, const QString &name, TTrackTimes &times)
{
    struct stat st;
    if (::lstat(platform::NativeName(path).constData(), &st) == 0)
        times.insert(name, TTimes{{st.st_atim, st.st_mtim}});
}

void RestoreTimes(const QString &path, const QString &name, const TTrackTimes &times)
{
    const auto it = times.find(name);
    if (it != times.end())
        ::utimensat(AT_FDCWD, platform::NativeName(path).constData(), it->Times, AT_SYMLINK_NOFOLLOW);
}

// Moves names from one folder to the other, in the order given. Stops at the first rename that
// fails and rethrows it; moved says how many went.
void MoveAll(const QString &from, const QString &to, const QStringList &names, int &moved, TTrackTimes &times,
             const std::function<void(const QString &)> &before)
{
    moved = 0;
    for (const QString &name : names) {
        if (before)
            before(name);
        KeepTimes(from + name, name, times);
        platform::RenameNoReplace(from + name, to + name);
        ++moved;
    }
}

// Moves back what is in the sort folder, in list order, trying every track even when one fails;
// rethrows the first failure at the end.
int MoveBackInOrder(const QString &drivePath, const QStringList &names, int &renames, const TTrackTimes &times,
                    const std::function<void(const QString &)> &before)
{
    std::exception_ptr first;
    int back = 0;
    const QString folder = SortFolderOf(drivePath);
    for (const QString &name : InListOrder(names)) {
        try {
            if (before)
                before(name);
            platform::RenameNoReplace(folder + name, drivePath + name);
            RestoreTimes(drivePath + name, name, times);
            ++back;
            ++renames;
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
    return back;
}

} // namespace

int FatNameEntries(qsizetype units)
{
    return 1 + int((units + 12) / 13);
}

bool HasPlayOrder(const platform::VolumeInfo &volume)
{
    return volume.FatBits != 0 || volume.ExFat;
}

QStringList RootTracks(const QString &drivePath, const QStringList &extensions)
{
    QStringList names;
    for (const platform::FolderEntry &e : platform::ListFolder(drivePath))
        if (e.Kind == platform::EntryKind::File && IsMediaFileName(e.Name, extensions))
            names.append(e.Name);
    return names;
}

QStringList InListOrder(const QStringList &names)
{
    QStringList sorted = names;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString &a, const QString &b) { return TSortedStringList::Compare(a, b) < 0; });
    return sorted;
}

int FirstOutOfPlace(const QStringList &names)
{
    const QStringList wanted = InListOrder(names);
    for (int i = 0; i < names.size(); ++i)
        if (names[i] != wanted[i])
            return i;
    return -1;
}

TPlayOrder ReadPlayOrder(const QString &drivePath, const QStringList &extensions, const platform::VolumeInfo &volume)
{
    if (!HasPlayOrder(volume))
        return TPlayOrder::NoPlayOrder;
    if (!platform::DirectoryExists(drivePath))
        return TPlayOrder::Unknown;
    return FirstOutOfPlace(RootTracks(drivePath, extensions)) < 0 ? TPlayOrder::InOrder : TPlayOrder::OutOfOrder;
}

TSortResult SortRootTracks(const QString &drivePath, const QStringList &extensions, const TSortProgress &progress)
{
    TSortResult result;
    // A sort a pull cut short is finished first: its tracks belong in the root.
    FinishInterruptedSort(drivePath);

    QStringList names = RootTracks(drivePath, extensions);
    int start = FirstOutOfPlace(names);
    // Tracks that took a gap before the one list order wants there, in the order they went back.
    QStringList gapTakers;
    const QString folder = SortFolderOf(drivePath);
    while (start >= 0 && result.Passes < kMaxPasses && !result.Canceled) {
        ++result.Passes;
        const QStringList moving = names.mid(start);
        const int steps = int(moving.size()) * 2;
        int step = 0;
        const auto report = [&](const QString &name) {
            ++step;
            if (progress.Step && !progress.Step(step, steps, name) && step <= moving.size())
                throw EAbort();
        };

        MakeFolder(folder);
        int out = 0;
        TTrackTimes times;
        std::exception_ptr error;
        try {
            MoveAll(drivePath, folder, moving, out, times, report);
        } catch (const EAbort &) {
            result.Canceled = true;
        } catch (...) {
            error = std::current_exception();
        }
        result.Renames += out;
        result.TracksMoved += out;

        // The gaps the last pass saw filled before the tracks come back: a track that did not fit
        // one then does not now, and a shorter one behind it no longer jumps ahead.
        int serial = 0;
        if (!error && !result.Canceled)
            for (const QString &taker : gapTakers)
                CreateFiller(drivePath, taker, serial);

        step = out;
        const auto reportBack = [&](const QString &name) {
            ++step;
            if (progress.Step)
                progress.Step(step, steps, name);
        };
        try {
            MoveBackInOrder(drivePath, moving.mid(0, out), result.Renames, times, reportBack);
            RemoveFillers(drivePath);
            RemoveFolder(folder);
        } catch (...) {
            // The stick refuses even the way back (pulled): the next opening finishes.
            if (!error)
                error = std::current_exception();
        }
        if (error)
            std::rethrow_exception(error);

        names = RootTracks(drivePath, extensions);
        const int next = FirstOutOfPlace(names);
        if (next < 0 || result.Canceled) {
            start = next;
            break;
        }
        // The tracks now before the one list order wants at next took a gap too small for it.
        const QString wantedThere = InListOrder(names)[next];
        const int at = int(names.indexOf(wantedThere));
        gapTakers = InListOrder(names.mid(next, at - next));
        start = next;
    }
    result.InOrder = start < 0;
    return result;
}

int FinishInterruptedSort(const QString &drivePath)
{
    const QString folder = SortFolderOf(drivePath);
    RemoveFillers(drivePath);
    switch (SortFolderState(drivePath)) {
    case TFolderState::Missing:
        return 0;
    case TFolderState::Other:
        Fail(QStringLiteral("Cannot use folder %1: something else has its name").arg(platform::DisplayName(drivePath + kSortFolder)),
             ENOTDIR);
    case TFolderState::Folder:
        break;
    }
    QSet<QString> inRoot;
    for (const platform::FolderEntry &e : platform::ListFolder(drivePath))
        inRoot.insert(e.Name);
    QStringList waiting;
    for (const platform::FolderEntry &e : platform::ListFolder(folder)) {
        if (e.Kind != platform::EntryKind::File)
            continue;
        if (inRoot.contains(e.Name))
            throw EOSError(QStringLiteral("%1 is both in the drive's root and in its folder %2. Check the drive's file "
                                          "system (fsck.vfat or fsck.exfat, or the system's disk check) before it is "
                                          "written again.")
                               .arg(platform::DisplayName(e.Name), kSortFolder),
                           EEXIST);
        waiting.append(e.Name);
    }
    // Their times as they wait: the rename into the folder may have stamped them already.
    TTrackTimes times;
    for (const QString &name : waiting)
        KeepTimes(folder + name, name, times);
    int renames = 0;
    const int back = MoveBackInOrder(drivePath, waiting, renames, times, {});
    RemoveFolder(folder);
    return back;
}
