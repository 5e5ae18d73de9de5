#include "SyncModel.h"

#include "AppState.h"
#include "CopyCompare.h"
#include "DriveConfig.h"
#include "MediaScan.h"
#include "SyncUI.h"
#include "Platform.FileNames.h"

#include <QLocale>

#include <QSet>
#include <QStringMatcher>
#include <QVarLengthArray>

#include <algorithm>

namespace {
// LocalFileToLibrary, and whether that file is in LibraryFiles: a name found in the index is a
// library file by construction, so only the string rule needs the lookup.
QString LibraryFileOf(const TAppState &state, const QString &driveFile, bool &inLibrary)
{
    const auto it = state.FlattenedIndex.constFind(FlattenedKey(driveFile.mid(state.DrivePath.size())));
    if (it != state.FlattenedIndex.cend()) {
        inLibrary = true;
        return it.value();
    }
    const QString library = LocalFileToLibrary(state, driveFile);
    inLibrary = state.LibraryFiles.Contains(library);
    return library;
}
} // namespace

bool IsWanted(const TAppState &state, const QString &libraryFile)
{
    return state.WantedFiles.Contains(libraryFile);
}

namespace {
// The selection and the plan's copies and deletions after one tick.
void FlipWantedOnly(TAppState &state, const QString &libraryFile, const QString &local)
{
    if (!IsWanted(state, libraryFile)) {
        state.WantedFiles.Add(libraryFile);
        if (!state.DriveFiles.Contains(local))
            state.FilesToAdd.Add(local);
        const int at = state.FilesToDelete.IndexOf(local);
        if (at >= 0)
            state.FilesToDelete.Delete(at);
    } else {
        state.WantedFiles.Delete(state.WantedFiles.IndexOf(libraryFile));
        // Another ticked track with the same name on the drive keeps the copy.
        if (!WantedTrackNamed(state, local.mid(state.DrivePath.size())).isEmpty())
            return;
        // The copy may be spelled otherwise on the drive (letter case, composed accents): the
        // deletion names it as it is there.
        const int onDrive = state.DriveFiles.IndexOf(local);
        if (onDrive >= 0)
            state.FilesToDelete.Add(state.DriveFiles[onDrive]);
        const int at = state.FilesToAdd.IndexOf(local);
        if (at >= 0)
            state.FilesToAdd.Delete(at);
    }
}
} // namespace

void FlipWanted(TAppState &state, const QString &libraryFile)
{
    const QString local = LibraryFileToLocal(state, libraryFile);
    FlipWantedOnly(state, libraryFile, local);
    // The copy on the drive is now of another track, to be deleted, or no longer so.
    RefreshUpdate(state, local);
}

void RebuildWantedItems(TAppState &state, ISyncUI &ui)
{
    state.WantedFiles.Clear();
    ui.PlanChanged();
    QStringList wanted;
    for (const QString &d : state.DriveFiles.Strings()) {
        bool inLibrary = false;
        const QString library = LibraryFileOf(state, d, inLibrary);
        if (inLibrary)
            wanted.append(library);
    }
    state.WantedFiles.AddStrings(wanted);
    ui.PlanChanged();
}

void RebuildComparison(TAppState &state, ISyncUI &ui)
{
    state.FilesToAdd.Clear();
    state.FilesToDelete.Clear();
    state.FilesToUpdate.Clear();
    ui.PlanChanged();
    QStringList add;
    for (const QString &w : state.WantedFiles.Strings()) {
        const QString local = LibraryFileToLocal(state, w);
        if (!state.DriveFiles.Contains(local))
            add.append(local);
    }
    QStringList remove;
    // A library that is not there (a disk not mounted, another folder) is not a reason to empty
    // the drive.
    if (!LibraryUnavailable(state))
        for (const QString &d : state.DriveFiles.Strings()) {
            bool inLibrary = false;
            LibraryFileOf(state, d, inLibrary);
            if (!inLibrary)
                remove.append(d);
        }
    state.FilesToAdd.AddStrings(add);
    state.FilesToDelete.AddStrings(remove);
    RebuildUpdates(state);
    ui.PlanChanged();
}

bool LibraryUnavailable(const TAppState &state)
{
    return state.LibraryFiles.Count() == 0 && state.DriveFiles.Count() > 0;
}

void ReportLibraryUnavailable(const TAppState &state, ISyncUI &ui)
{
    const QString folder = state.LibraryPath.isEmpty() ? QStringLiteral("(none chosen)") : platform::DisplayName(state.LibraryPath);
    ui.QuickMessage(QStringLiteral("Library unavailable"),
                    QStringLiteral("The library folder %1 is missing or holds no tracks, while the USB drive holds %2. "
                                   "Nothing on the drive is planned for deletion, and nothing is written to it.\n\n"
                                   "Connect the disk that holds the library, or choose the library folder again.")
                        .arg(folder, QLocale(QLocale::English).toString(state.DriveFiles.Count())
                                         + (state.DriveFiles.Count() == 1 ? QStringLiteral(" track") : QStringLiteral(" tracks"))));
}

namespace {
QString WantedTrackOfKey(const TAppState &state, const QString &key)
{
    const auto shared = state.SharedFlattenedNames.constFind(key);
    if (shared != state.SharedFlattenedNames.cend()) {
        for (const QString &p : shared.value())
            if (IsWanted(state, p))
                return p;
        return {};
    }
    const auto it = state.FlattenedIndex.constFind(key);
    return it != state.FlattenedIndex.cend() && IsWanted(state, it.value()) ? it.value() : QString();
}
} // namespace

QString WantedTrackNamed(const TAppState &state, const QString &flattenedName)
{
    return WantedTrackOfKey(state, FlattenedKey(flattenedName));
}

void KeepUnwantedMarked(TAppState &state, ISyncUI &ui)
{
    QStringList remove;
    for (const QString &d : state.DriveFiles.Strings()) {
        bool inLibrary = false;
        LibraryFileOf(state, d, inLibrary);
        if (inLibrary && WantedTrackNamed(state, d.mid(state.DrivePath.size())).isEmpty())
            remove.append(d);
    }
    if (remove.isEmpty())
        return;
    state.FilesToDelete.AddStrings(remove);
    ui.PlanChanged();
}

int DriveItemCount(const TAppState &state)
{
    return state.DriveFiles.Count() + state.FilesToAdd.Count();
}

QString DriveItemPath(const TAppState &state, int index)
{
    const int n = state.DriveFiles.Count();
    return index < n ? state.DriveFiles[index] : state.FilesToAdd[index - n];
}

namespace {
// The ASCII symbols the search ignores, as a table: the search looks at every character of every
// item's path.
struct TSymbolTable
{
    bool Is[128] = {};
    constexpr TSymbolTable()
    {
        for (const char *c = "~!@#$%^&*()_-=+[]{};:\"\\|<>,./?'`"; *c; ++c)
            Is[int(*c)] = true;
    }
};
constexpr TSymbolTable kSymbols;

bool IsSymbol(char16_t c)
{
    return c < 128 && kSymbols.Is[c];
}
} // namespace

QString StripSymbols(const QString &text)
{
    // Removing one symbol never forms another, so one pass equals removing them one kind at a time.
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!IsSymbol(c.unicode()))
            out.append(c);
    return out;
}

int EditDistance(const QString &a, const QString &b)
{
    const QString &longer = a.size() >= b.size() ? a : b;
    const QString &shorter = a.size() >= b.size() ? b : a;
    const QChar *s = longer.constData();
    const QChar *t = shorter.constData();
    qsizetype n = longer.size();
    qsizetype m = shorter.size();
    while (m > 0 && s[0] == t[0]) {
        ++s, ++t;
        --n, --m;
    }
    while (m > 0 && s[n - 1] == t[m - 1]) {
        --n, --m;
    }
    if (m == 0)
        return int(n);
    QVarLengthArray<int, 256> r(m + 1);
    for (qsizetype k = 0; k <= m; ++k)
        r[k] = int(k);
    for (qsizetype i = 1; i <= n; ++i) {
        int left = int(i);
        int diag = int(i - 1);
        for (qsizetype j = 1; j <= m; ++j) {
            int v;
            if (s[i - 1] == t[j - 1] || (i >= 2 && j >= 2 && s[i - 1] == t[j - 2] && s[i - 2] == t[j - 1]))
                v = diag;
            else
                v = 1 + std::min({left, diag, r[j]});
            diag = r[j];
            r[j] = v;
            left = v;
        }
    }
    return r[m];
}

double StringSimilarity(const QString &a, const QString &b, bool ignoreCase)
{
    const qsizetype l = std::max(a.size(), b.size());
    if (l == 0)
        return 1.0;
    const int d = ignoreCase ? EditDistance(a.toLower(), b.toLower()) : EditDistance(a, b);
    return 1.0 - double(d) / double(l);
}

QString SearchKey(const QString &text)
{
    // Letters without their accents, as people type on a car-music list: "Ångström" is found by
    // "angstrom". Compatibility decomposition splits ligatures and accents off; the marks go.
    QString t = text.normalized(QString::NormalizationForm_KD);
    t.removeIf([](QChar c) { return c == QLatin1Char(' ') || c.category() == QChar::Mark_NonSpacing; });
    t = t.toLower();
    // Letters that carry their stroke or fold in themselves and do not decompose.
    static const QHash<QChar, QString> kPlain = {{QChar(0x00DF), "ss"}, {QChar(0x00F8), "o"}, {QChar(0x00E6), "ae"},
                                                 {QChar(0x0153), "oe"}, {QChar(0x0142), "l"}, {QChar(0x0111), "d"},
                                                 {QChar(0x00F0), "d"},  {QChar(0x00FE), "th"}, {QChar(0x0131), "i"}};
    QString plain;
    plain.reserve(t.size());
    for (QChar c : t) {
        const auto it = kPlain.find(c);
        if (it == kPlain.end())
            plain.append(c);
        else
            plain.append(*it);
    }
    return StripSymbols(plain);
}

namespace {
// ItemKey written into key, whose buffer is reused from item to item.
void ItemKeyInto(const QString &path, qsizetype rootSize, QString &key)
{
    // The extension: from the last dot of the name part.
    const QChar *in = path.constData();
    qsizetype end = path.size();
    for (qsizetype i = path.size() - 1; i >= 0 && in[i] != QLatin1Char('/'); --i)
        if (in[i] == QLatin1Char('.')) {
            end = i;
            break;
        }
    const qsizetype begin = std::min<qsizetype>(rootSize, end);
    // The search runs over every item at each search: plain ASCII names take one pass.
    key.resize(end - begin);
    QChar *out = key.data();
    qsizetype n = 0;
    for (qsizetype i = begin; i < end; ++i) {
        const char16_t c = in[i].unicode();
        if (c >= 128) {
            key = SearchKey(path.mid(begin, end - begin));
            return;
        }
        if (c == ' ' || kSymbols.Is[c])
            continue;
        out[n++] = QChar(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    key.resize(n);
}
} // namespace

QString ItemKey(const QString &path, const QString &root)
{
    QString key;
    ItemKeyInto(path, root.size(), key);
    return key;
}

namespace {

// Hidden by the search: neither a substring nor similar enough.
// finder: a matcher of search, made once per search.
bool SearchHides(const QStringMatcher &finder, const QString &search, const QString &key)
{
    if (finder.indexIn(key) >= 0)
        return false;
    // The distance is at least the difference of the lengths, so the similarity cannot reach 0.5
    // when the shorter text is less than half the longer: no need to compute it.
    const qsizetype shorter = std::min(search.size(), key.size());
    const qsizetype longer = std::max(search.size(), key.size());
    if (shorter * 2 < longer)
        return true;
    return StringSimilarity(search, key, false) < 0.5;
}

// One flag per item: hidden by the search (false for all when there is none). pathOf(j) gives
// item j's path; its first rootSize characters are left out of the key.
template <class PathOf>
QList<bool> SearchHidden(int count, const QString &searchText, qsizetype rootSize, PathOf pathOf)
{
    QList<bool> hidden(count, false);
    const QString search = SearchKey(searchText);
    if (search.isEmpty())
        return hidden;
    const QStringMatcher finder(search);
    QString key;
    for (int j = 0; j < count; ++j) {
        ItemKeyInto(pathOf(j), rootSize, key);
        hidden[j] = SearchHides(finder, search, key);
    }
    return hidden;
}

QList<int> HiddenIndices(const QList<bool> &hidden)
{
    QList<int> result;
    for (int j = 0; j < hidden.size(); ++j)
        if (hidden[j])
            result.append(j);
    return result;
}

} // namespace

QList<int> FilterLeft(const TAppState &state, const QString &searchText)
{
    const int count = state.LibraryFiles.Count();
    QList<bool> hidden = SearchHidden(count, searchText, state.LibraryPath.size(),
                                      [&](int j) -> const QString & { return state.LibraryFiles[j]; });
    if (state.FilterKindLibrary != 0) {
        const QSet<QString> ignored(state.IgnoredTracks.cbegin(), state.IgnoredTracks.cend());
        for (int j = 0; j < count; ++j) {
            const QString &p = state.LibraryFiles[j];
            const bool wanted = state.WantedFiles.Contains(p);
            switch (state.FilterKindLibrary) {
            case 1:
                hidden[j] = hidden[j] || !wanted;
                break;
            case 2:
                hidden[j] = hidden[j] || wanted;
                break;
            case 3:
                hidden[j] = hidden[j] || wanted || ignored.contains(TrackNameDigest(FlattenedName(state, p)));
                break;
            }
        }
    }
    return HiddenIndices(hidden);
}

QList<int> FilterRight(const TAppState &state, const QString &searchText)
{
    const int count = DriveItemCount(state);
    const int existing = state.DriveFiles.Count();
    QList<bool> hidden = SearchHidden(count, searchText, state.DrivePath.size(),
                                      [&](int j) { return DriveItemPath(state, j); });
    if (state.FilterKindDrive != 0) {
        for (int j = 0; j < count; ++j) {
            const bool isNew = j >= existing;
            const bool kept = isNew || !state.FilesToDelete.Contains(state.DriveFiles[j]);
            switch (state.FilterKindDrive) {
            case 1:
                hidden[j] = hidden[j] || !kept;
                break;
            case 2:
                hidden[j] = hidden[j] || kept;
                break;
            case 3:
                hidden[j] = hidden[j] || !isNew;
                break;
            }
        }
    }
    return HiddenIndices(hidden);
}
