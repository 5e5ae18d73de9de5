// Selection, plan, search and filters over a small library and drive.
#include "AppState.h"
#include "DriveConfig.h"
#include "MediaScan.h"
#include "SyncModel.h"

#include "SyncTestSupport.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {
const QString L = "/home/me/Music/";
const QString D = "/media/me/STICK/";

// Library: three tracks; drive: the copy of one of them and a stray file.
struct Model
{
    TAppState s;
    TScriptedUI ui;
    Model()
    {
        s.LibraryPath = L;
        s.DrivePath = D;
        s.LibraryFiles.AddStrings({L + "Rock/Band/Song.flac", L + "Pop/Hit.mp3", L + "Jazz/Take Five.mp3"});
        RebuildFlattenedIndex(s);
        s.DriveFiles.AddStrings({D + "Pop -- Hit.mp3", D + "stray.mp3"});
        RebuildWantedItems(s, ui);
        RebuildComparison(s, ui);
    }
    int driveCount() const { return DriveItemCount(s); }
};

QStringList Of(const TSortedStringList &l) { return l.Strings(); }
} // namespace

TEST(SyncModel, OpeningWantsExactlyWhatIsOnTheStick)
{
    Model m;
    EXPECT_EQ(Of(m.s.WantedFiles), QStringList{L + "Pop/Hit.mp3"});
    EXPECT_TRUE(m.s.FilesToAdd.Strings().isEmpty());
    EXPECT_EQ(Of(m.s.FilesToDelete), QStringList{D + "stray.mp3"});  // missing in the library
    EXPECT_EQ(m.ui.PlanChangedCalls, 4);
}

TEST(SyncModel, TickAndUntickTrackNotOnStick)
{
    Model m;
    const QString song = L + "Rock/Band/Song.flac";
    FlipWanted(m.s, song);
    EXPECT_TRUE(IsWanted(m.s, song));
    EXPECT_EQ(Of(m.s.FilesToAdd), QStringList{D + "Rock -- Band -- Song.flac"});
    EXPECT_EQ(m.driveCount(), 3);
    EXPECT_EQ(DriveItemPath(m.s, 2), D + "Rock -- Band -- Song.flac");
    FlipWanted(m.s, song);
    EXPECT_FALSE(IsWanted(m.s, song));
    EXPECT_TRUE(m.s.FilesToAdd.Strings().isEmpty());
    EXPECT_EQ(m.driveCount(), 2);
}

TEST(SyncModel, UntickTrackOnStickMarksItAndReloadForgetsTheMark)
{
    Model m;
    const QString hit = L + "Pop/Hit.mp3";
    FlipWanted(m.s, hit);
    EXPECT_EQ(Of(m.s.FilesToDelete), (QStringList{D + "Pop -- Hit.mp3", D + "stray.mp3"}));
    FlipWanted(m.s, hit);
    EXPECT_EQ(Of(m.s.FilesToDelete), QStringList{D + "stray.mp3"});
    FlipWanted(m.s, hit);
    // "Reload listing": the plan is rebuilt; the track stays unticked and is no longer marked.
    RebuildComparison(m.s, m.ui);
    EXPECT_FALSE(IsWanted(m.s, hit));
    EXPECT_EQ(Of(m.s.FilesToDelete), QStringList{D + "stray.mp3"});
}

TEST(SyncModel, CaseOfPathsDoesNotMatter)
{
    Model m;
    EXPECT_TRUE(IsWanted(m.s, L + "POP/hit.MP3"));
}

TEST(SyncText, StripSymbols)
{
    EXPECT_EQ(StripSymbols("~!@#$%^&*()_-=+[]{};:\"\\|<>,./?'`"), QString());
    EXPECT_EQ(StripSymbols("AC/DC - T.N.T. (live)"), "ACDC  TNT live");
    EXPECT_EQ(StripSymbols("Café «Ü» ¿"), "Café «Ü» ¿");  // only ASCII symbols go
}

TEST(SyncText, EditDistanceAndSimilarity)
{
    struct Case { QString a, b; int distance; };
    const QList<Case> cases = {
        {"", "", 0},        {"abc", "", 3},       {"", "abc", 3},        {"abc", "abc", 0},
        {"ab", "ba", 1},    {"beatles", "baetles", 1}, {"kitten", "sitting", 3}, {"abc", "abd", 1},
        {"abcd", "acbd", 1}, {"ca", "abc", 3},     {"flaw", "lawn", 2},   {"Hello", "hello", 1}, {"abcdef", "badcfe", 3},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(EditDistance(c.a, c.b), c.distance) << c.a.toStdString() << " / " << c.b.toStdString();
        EXPECT_EQ(EditDistance(c.b, c.a), c.distance) << "symmetric";
    }
    EXPECT_DOUBLE_EQ(StringSimilarity("", "", false), 1.0);
    EXPECT_NEAR(StringSimilarity("beatles", "baetles", false), 6.0 / 7.0, 1e-12);
    EXPECT_DOUBLE_EQ(StringSimilarity("Hello", "hello", true), 1.0);
    EXPECT_DOUBLE_EQ(StringSimilarity("Hello", "hello", false), 0.8);
}

TEST(SyncText, Keys)
{
    EXPECT_EQ(SearchKey("  The  Beatles! "), "thebeatles");
    EXPECT_EQ(ItemKey(L + "The Beatles/Help!.mp3", L), "thebeatleshelp");
    EXPECT_EQ(ItemKey(D + "Rock -- Band -- 01 Song.v2.flac", D), "rockband01songv2");
    EXPECT_EQ(ItemKey(D + "No.Extension/file", D), "noextensionfile");
    EXPECT_EQ(ItemKey(D + "ÉtÉ -- Ça Va!.mp3", D), "etecava");
    EXPECT_EQ(SearchKey("Ångström Straße Øresund Æon ﬁn"), "angstromstrasseoresundaeonfin");
    EXPECT_EQ(ItemKey(D + "x.mp3", D + "longer-root/"), "");
}

namespace {
// Library items named by their key only, so the search examples read plainly.
struct SearchModel
{
    TAppState s;
    SearchModel(const QStringList &names)
    {
        s.LibraryPath = L;
        s.DrivePath = D;
        for (const QString &n : names)
            s.LibraryFiles.Add(L + n + ".mp3");
    }
    QStringList shown(const QString &search)
    {
        const QList<int> hidden = FilterLeft(s, search);
        QStringList out;
        for (int j = 0; j < s.LibraryFiles.Count(); ++j)
            if (!hidden.contains(j))
                out.append(s.LibraryFiles[j].mid(L.size()).chopped(4));
        return out;
    }
    struct Case { QString search; QStringList shown; };
    // Each search shows exactly its names, in any order.
    void Expect(const QList<Case> &cases)
    {
        for (const Case &c : cases) {
            QStringList got = shown(c.search);
            QStringList want = c.shown;
            got.sort(Qt::CaseInsensitive);
            want.sort(Qt::CaseInsensitive);
            EXPECT_EQ(got, want) << "search: " << c.search.toStdString();
        }
    }
};
} // namespace

TEST(SyncSearch, LibraryExamples)
{
    SearchModel m({"beatles", "Rock/The Beatles - Help", "stones", "metallica"});
    const QList<SearchModel::Case> cases = {
        {"beat", {"beatles", "Rock/The Beatles - Help"}},  // part of the key, whatever the rest
        {"baetles", {"beatles"}},                          // two letters swapped: similarity 6/7
        {"BEATLES", {"beatles", "Rock/The Beatles - Help"}},
        {" -- !? ", {"beatles", "metallica", "Rock/The Beatles - Help", "stones"}},  // blanks and symbols: everything
        {"", {"beatles", "metallica", "Rock/The Beatles - Help", "stones"}},
        {"xyz", {}},
        {"stonez", {"stones"}},
    };
    m.Expect(cases);
}

// Long and short, accented and plain names side by side: each item's key is its own, whatever
// the item before it.
TEST(SyncSearch, MixedNamesEachKeepTheirKey)
{
    SearchModel m({"A very long folder name/with a long track name in it", "Été", "ete", "Café/ete.v2", "x",
                   "Ångström/Straße"});
    const QList<SearchModel::Case> cases = {
        // Letters match without their accents, either way round; ".v2" is the extension.
        {"ete", {"ete", "Été", "Café/ete.v2"}},
        {"été", {"ete", "Été", "Café/ete.v2"}},
        {"cafe", {"Café/ete.v2"}},
        {"angstrom", {"Ångström/Straße"}},
        {"STRASSE", {"Ångström/Straße"}},
        {"x", {"x"}},
        {"trackfolder", {}},
        {"withalongtrack", {"A very long folder name/with a long track name in it"}},
    };
    m.Expect(cases);
}

TEST(SyncFilters, LibraryKinds)
{
    Model m;  // Hit wanted; Song and Take Five not
    const QString song = L + "Rock/Band/Song.flac";
    // Take Five was left out at the last transfer.
    m.s.IgnoredTracks = {TrackNameDigest(FlattenedName(m.s, L + "Jazz/Take Five.mp3"))};
    auto shown = [&](int kind, const QString &search = QString()) {
        m.s.FilterKindLibrary = kind;
        const QList<int> hidden = FilterLeft(m.s, search);
        QStringList out;
        for (int j = 0; j < m.s.LibraryFiles.Count(); ++j)
            if (!hidden.contains(j))
                out.append(QFileInfo(m.s.LibraryFiles[j]).completeBaseName());
        out.sort();
        return out;
    };
    EXPECT_EQ(shown(0), (QStringList{"Hit", "Song", "Take Five"}));
    EXPECT_EQ(shown(1), QStringList{"Hit"});
    EXPECT_EQ(shown(2), (QStringList{"Song", "Take Five"}));
    EXPECT_EQ(shown(3), QStringList{"Song"});  // neither wanted nor left out last time: new
    EXPECT_EQ(shown(2, "take"), QStringList{"Take Five"});  // search and kind together
    FlipWanted(m.s, song);
    EXPECT_TRUE(shown(3).isEmpty());
    // A newly prepared stick has no digests: every unticked track is new.
    m.s.IgnoredTracks.clear();
    EXPECT_EQ(shown(3), QStringList{"Take Five"});
}

TEST(SyncFilters, DriveKinds)
{
    Model m;  // drive: Hit (kept), stray (to delete)
    FlipWanted(m.s, L + "Rock/Band/Song.flac");  // planned copy
    auto shown = [&](int kind) {
        m.s.FilterKindDrive = kind;
        const QList<int> hidden = FilterRight(m.s, QString());
        QStringList out;
        for (int j = 0; j < DriveItemCount(m.s); ++j)
            if (!hidden.contains(j))
                out.append(QFileInfo(DriveItemPath(m.s, j)).completeBaseName());
        return out;
    };
    EXPECT_EQ(shown(0).size(), 3);
    EXPECT_EQ(shown(1), (QStringList{"Pop -- Hit", "Rock -- Band -- Song"}));
    EXPECT_EQ(shown(2), QStringList{"stray"});
    EXPECT_EQ(shown(3), QStringList{"Rock -- Band -- Song"});
    m.s.FilesToDelete.Clear();
    EXPECT_TRUE(shown(2).isEmpty());  // nothing marked: an empty list
    m.s.FilterKindDrive = 0;
    EXPECT_EQ(FilterRight(m.s, "hit"), (QList<int>{1, 2}));
}
