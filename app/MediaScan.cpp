#include "MediaScan.h"

#include "AppState.h"
#include "Platform.Exceptions.h"
#include "Platform.FileNames.h"
#include "Platform.Files.h"
#include "SyncUI.h"

#include <cerrno>
#include <cstring>

namespace {

const QString kSeparator = QStringLiteral(" -- ");

// Deleted files kept at the top of a volume: the Windows recycle bin, and the trash folders Linux
// desktops make on removable media (.Trash-<uid>, or .Trash with a folder per user).
bool IsTrashFolder(QStringView name)
{
    if (name.compare(QLatin1String("$RECYCLE.BIN"), Qt::CaseInsensitive) == 0 || name == QLatin1String(".Trash"))
        return true;
    if (!name.startsWith(QLatin1String(".Trash-")) || name.size() == 7)
        return false;
    for (QChar c : name.mid(7))
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// The folders this program works in at the top of a stick (staged copies, tracks being put in
// play order): what is in them is on its way and never a track of the stick.
bool IsWorkFolder(QStringView name)
{
    return name.startsWith(QLatin1String(".rovatune-"));
}

QString WithSlash(const QString &path)
{
    return path.endsWith('/') ? path : path + '/';
}

// Extension from the last dot of the name part, without the dot; empty when none.
QStringView ExtensionOf(const QString &path)
{
    const qsizetype dot = path.lastIndexOf('.');
    if (dot < 0 || path.indexOf('/', dot) >= 0)
        return {};
    return QStringView(path).mid(dot + 1);
}

// True when the lower-cased extension equals one of the entries exactly. Runs once per file of
// a scan, so the common ASCII case is compared in place instead of building a lower-cased copy.
bool ExtensionWanted(QStringView ext, const QStringList &extensions)
{
    if (ext.isEmpty())
        return false;
    bool ascii = true;
    for (QChar c : ext)
        ascii = ascii && c.unicode() < 128;
    if (!ascii)
        return extensions.contains(ext.toString().toLower());
    for (const QString &e : extensions) {
        if (e.size() != ext.size())
            continue;
        qsizetype k = 0;
        for (; k < ext.size(); ++k) {
            char16_t c = ext[k].unicode();
            if (c >= 'A' && c <= 'Z')
                c = char16_t(c + ('a' - 'A'));
            if (c != e[k].unicode())
                break;
        }
        if (k == ext.size())
            return true;
    }
    return false;
}

bool IllegalOnFat(QChar c)
{
    const char16_t u = c.unicode();
    return u < 32 || u == '"' || u == '*' || u == ':' || u == '<' || u == '>' || u == '?' || u == '\\' || u == '|';
}

// One scan: its start and end are reported whatever happens, except on a close request, after which
// nothing of the window may be touched.
void RunScan(TAppState &state, ISyncUI &ui, TSyncSide side, TSortedStringList &list, const QString &root)
{
    ui.ScanStarted(side);
    // A big previous scan takes a while to free: its lists are emptied at once and freed aside.
    TSortedStringList oldList(std::move(list));
    QHash<QString, QString> oldIndex;
    QHash<QString, QStringList> oldShared;
    QStringList oldDuplicates;
    if (side == TSyncSide::Library) {
        oldIndex.swap(state.FlattenedIndex);
        oldShared.swap(state.SharedFlattenedNames);
        oldDuplicates.swap(state.LibraryDuplicates);
    }
    ui.PlanChanged();
    if (oldList.Count() > 0)
        ui.RunBlocking([&] {
            oldList.Clear();
            oldIndex = {};
            oldShared = {};
            oldDuplicates = {};
        });
    // Listing, sorting and indexing a big library take seconds: they run beside the window's
    // events, and a close request met meanwhile ends the scan as at a progress step.
    const auto runLong = [&](const std::function<void()> &work) {
        ui.RunBlocking(work);
        if (ui.AppWantsClose())
            throw EAbort();
    };
    const auto progress = [&](int index, int count) {
        ui.ScanStep(side, index, count);
        if (side == TSyncSide::Drive)
            ui.Sleep(10);
        ui.ProcessMessages();
        if (ui.AppWantsClose())
            throw EAbort();
    };
    if (side == TSyncSide::Drive)
        state.DriveRootIdentity = platform::IdentityOf(root);
    // A library on a disk not mounted today is an empty library, not an error: the plan then
    // deletes nothing (LibraryUnavailable) and the opening of a drive goes on to read it.
    if (side == TSyncSide::Library && !root.isEmpty() && !platform::DirectoryExists(root)) {
        ui.PlanChanged();
        ui.ScanEnded(side);
        return;
    }
    try {
        GetMediaFiles(root, list, progress, state.Extensions,
                      side == TSyncSide::Library ? &state.LibraryDuplicates : nullptr, runLong,
                      side == TSyncSide::Drive ? DriveWalk() : platform::WalkOptions{});
    } catch (const EAbort &) {
        throw;
    } catch (...) {
        list.Clear();
        ui.PlanChanged();
        ui.ScanEnded(side);
        throw;
    }
    if (side == TSyncSide::Library) {
        // Built aside and handed over, so the window reads no half-built index meanwhile.
        TFlattenedIndex index;
        const QString libraryPath = state.LibraryPath;
        const TSortedStringList &files = state.LibraryFiles;
        runLong([&] { index = BuildFlattenedIndex(libraryPath, files.Strings()); });
        state.FlattenedIndex = std::move(index.Index);
        state.SharedFlattenedNames = std::move(index.Shared);
    }
    ui.PlanChanged();
    ui.ScanEnded(side);
}

} // namespace

platform::WalkOptions DriveWalk()
{
    platform::WalkOptions walk;
    walk.FollowFolderLinks = false;
    walk.StayOnFileSystem = true;
    return walk;
}

void GetMediaFiles(const QString &directory, TSortedStringList &list, const TItemCallProc &callback,
                   const QStringList &extensions, QStringList *duplicates, const TWorkRunner &runner,
                   const platform::WalkOptions &walk)
{
    const auto run = [&](const std::function<void()> &work) { runner ? runner(work) : work(); };
    list.Clear();
    if (duplicates)
        duplicates->clear();
    if (directory.isEmpty())
        return;
    const QString root = WithSlash(directory);
    if (!platform::DirectoryExists(root))
        throw EOSError(QStringLiteral("Cannot list folder %1: %2").arg(root, QString::fromLocal8Bit(std::strerror(ENOENT))), ENOENT);

    QStringList files;
    run([&] { files = platform::ListFilesRecursive(root, walk); });
    const int count = int(files.size());
    QStringList found;
    found.reserve(count);
    for (int i = 0; i < count; ++i) {
        if (callback)
            callback(i + 1, count);
        const QString &file = files[i];
        const qsizetype slash = file.indexOf('/', root.size());
        if (slash >= 0) {
            const QStringView top = QStringView(file).mid(root.size(), slash - root.size());
            if (IsTrashFolder(top) || IsWorkFolder(top))
                continue;
        }
        if (ExtensionWanted(ExtensionOf(file), extensions))
            found.append(file);
    }
    files.clear();
    // Sorted aside: the window may read list while the work runs.
    TSortedStringList sorted;
    run([&] { sorted.AddStrings(found); });
    list = std::move(sorted);
    if (duplicates && list.Count() != found.size())
        for (const QString &f : found)
            if (list[list.IndexOf(f)] != f)
                duplicates->append(f);
}

bool IsMediaFileName(const QString &name, const QStringList &extensions)
{
    return ExtensionWanted(ExtensionOf(name), extensions);
}

void LoadTreeLibrary(TAppState &state, ISyncUI &ui)
{
    RunScan(state, ui, TSyncSide::Library, state.LibraryFiles, state.LibraryPath);
}

void LoadTreeDrive(TAppState &state, ISyncUI &ui)
{
    state.PlayOrder = TPlayOrder::Unknown;
    RunScan(state, ui, TSyncSide::Drive, state.DriveFiles, state.DrivePath);
    state.PlayOrder = ReadPlayOrder(state.DrivePath, state.Extensions, platform::QueryVolume(state.DrivePath, state.Drives));
    ui.PlanChanged();
}

namespace {
QString FlattenedNameBelow(const QString &libraryPath, const QString &libraryFile)
{
    QString name = libraryFile.mid(libraryPath.size());
    name.replace(QChar('/'), kSeparator);
    for (qsizetype i = 0; i < name.size(); ++i)
        if (IllegalOnFat(name[i]) || (name[i].isLowSurrogate() && platform::IsRawByteAt(name, i)))
            name[i] = QChar('_');
    // Windows and FAT drop a trailing dot or blank from a name; keep the name as written.
    for (qsizetype i = name.size() - 1; i >= 0 && (name[i] == QChar('.') || name[i] == QChar(' ')); --i)
        name[i] = QChar('_');
    return name;
}
} // namespace

QString FlattenedName(const TAppState &state, const QString &libraryFile)
{
    return FlattenedNameBelow(state.LibraryPath, libraryFile);
}

QString LibraryFileToLocal(const TAppState &state, const QString &libraryFile)
{
    return state.DrivePath + FlattenedName(state, libraryFile);
}

QString LocalFileToLibrary(const TAppState &state, const QString &fileName)
{
    QString rel = fileName.mid(state.DrivePath.size());
    const auto it = state.FlattenedIndex.constFind(FlattenedKey(rel));
    if (it != state.FlattenedIndex.cend())
        return it.value();
    rel.replace(kSeparator, QStringLiteral("/"));
    return state.LibraryPath + rel;
}

QString FlattenedKey(const QString &flattenedName)
{
    return flattenedName.normalized(QString::NormalizationForm_C).toCaseFolded();
}

TFlattenedIndex BuildFlattenedIndex(const QString &libraryPath, const QStringList &files)
{
    TFlattenedIndex result;
    result.Index.reserve(files.size());
    // Backwards, so that of files sharing a name the first in list order is inserted last and wins.
    for (auto it = files.crbegin(); it != files.crend(); ++it) {
        const QString key = FlattenedKey(FlattenedNameBelow(libraryPath, *it));
        const auto at = result.Index.find(key);
        if (at == result.Index.end()) {
            result.Index.insert(key, *it);
            continue;
        }
        QStringList &shared = result.Shared[key];
        if (shared.isEmpty())
            shared.append(at.value());
        shared.prepend(*it);
        at.value() = *it;
    }
    return result;
}

void RebuildFlattenedIndex(TAppState &state)
{
    TFlattenedIndex built = BuildFlattenedIndex(state.LibraryPath, state.LibraryFiles.Strings());
    state.FlattenedIndex = std::move(built.Index);
    state.SharedFlattenedNames = std::move(built.Shared);
}
