#include "Platform.SortedStringList.h"
#include "support/QtPrinters.h"

#include <QLocale>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <unicode/ucol.h>

#include <cstdio>
#include <string>

namespace {

// Random test data comes from a fixed seed, printed with the test, so a failure can be replayed;
// VTR_TEST_SEED=<number> runs the tests with other data.
QRandomGenerator SeededGenerator()
{
    bool ok = false;
    quint32 seed = qEnvironmentVariable("VTR_TEST_SEED").toUInt(&ok);
    if (!ok)
        seed = 20261213;
    std::printf("random seed %u\n", seed);
    ::testing::Test::RecordProperty("seed", std::to_string(seed));
    return QRandomGenerator(seed);
}

} // namespace

TEST(SortedStringList, SortsAsAReaderWouldAndIgnoresCaseDuplicates)
{
    TSortedStringList list;
    for (const char *s : {"zebra.mp3", "Émile.mp3", "apple.mp3", "Edith.mp3", "Fanny.mp3", "APPLE.MP3", "émile.mp3",
                          "Ångström.flac", "Zoë.ogg", "_intro.mp3", "10 Ten.mp3", "2 Two.mp3"})
        list.Add(QString::fromUtf8(s));
    // Accented letters sort beside their base letter, not after z; case is ignored; digits by text.
    const QStringList expected{"_intro.mp3", "10 Ten.mp3", "2 Two.mp3", "Ångström.flac", "apple.mp3", "Edith.mp3",
                               "Émile.mp3", "Fanny.mp3", "zebra.mp3", "Zoë.ogg"};
    EXPECT_EQ(list.Strings(), expected);
}

TEST(SortedStringList, LooksUpWhateverTheCaseButKeepsAccentsApart)
{
    TSortedStringList list;
    list.Add("/music/Émile/Song.mp3");
    list.Add("/music/emile/song.mp3");
    EXPECT_EQ(list.Count(), 2);  // é and e are different letters
    struct Case { const char *query; int index; };
    const Case cases[] = {
        {"/MUSIC/ÉMILE/SONG.MP3", 1},
        {"/music/émile/song.mp3", 1},
        {"/Music/Emile/Song.MP3", 0},
        {"/music/emile/song.mp", -1},
        {"/music/émile/song.mp3 ", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(list.IndexOf(QString::fromUtf8(c.query)), c.index) << c.query;
    EXPECT_EQ(list.Add("/MUSIC/EMILE/SONG.MP3"), 0);  // present: nothing added, its index returned
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0], "/music/emile/song.mp3");  // the first spelling stays
}

TEST(SortedStringList, BulkAddMatchesOneByOneAdds)
{
    QStringList input;
    QRandomGenerator generator = SeededGenerator();
    auto *rng = &generator;
    const QStringList words{"a", "B", "é", "É", "zz", "Zz", "ö", "o", "-", " ", "x y"};
    for (int i = 0; i < 3000; ++i) {
        QString s;
        for (int n = int(rng->bounded(1, 5)); n > 0; --n)
            s += words[int(rng->bounded(words.size()))];
        input.append(s);
    }
    TSortedStringList single, bulk;
    for (const QString &s : input.mid(0, 500))
        single.Add(s), bulk.Add(s);
    for (const QString &s : input.mid(500))
        single.Add(s);
    bulk.AddStrings(input.mid(500));
    EXPECT_EQ(bulk.Strings(), single.Strings());
    for (int i = 1; i < bulk.Count(); ++i)
        ASSERT_LT(TSortedStringList::Compare(bulk[i - 1], bulk[i]), 0);
}

TEST(SortedStringList, FindGivesInsertPositionAndDeleteRemoves)
{
    TSortedStringList list;
    list.AddStrings({"b", "d", "f"});
    int index = -1;
    EXPECT_FALSE(list.Find("C", index));
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(list.Find("D", index));
    EXPECT_EQ(index, 1);
    list.Delete(1);
    EXPECT_EQ(list.Strings(), QStringList({"b", "f"}));
    TSortedStringList copy = list;
    list.Clear();
    EXPECT_EQ(copy.Count(), 2);
    EXPECT_EQ(list.IndexOf("b"), -1);
}

// The list answers most comparisons without ICU; every answer must still be ICU's.
TEST(SortedStringList, ComparisonAgreesWithIcuCollation)
{
    // The list collates in the user's locale (the root ordering for "C"); so does this check, which
    // then also covers a locale's contractions when run under one (LANG=cs_CZ.UTF-8: "ch").
    QByteArray locale = QLocale::system().name().toLatin1();
    if (locale == "C" || locale.startsWith("POSIX"))
        locale = "";
    UErrorCode status = U_ZERO_ERROR;
    UCollator *coll = ucol_open(locale.constData(), &status);
    ASSERT_TRUE(U_SUCCESS(status));
    ucol_setStrength(coll, UCOL_SECONDARY);
    const QString alphabet = QString::fromUtf8("aAbBzZchL4 -_.,'/()[]!~\t\x01éÉœ—ｱ·") + QChar(0x0301) + QChar(0x00AD);
    QRandomGenerator generator = SeededGenerator();
    auto *rng = &generator;
    auto randomText = [&](bool asciiOnly) {
        QString s;
        for (int n = int(rng->bounded(0, 8)); n > 0; --n)
            s += alphabet[int(rng->bounded(asciiOnly ? 22 : int(alphabet.size())))];
        return s;
    };
    for (int i = 0; i < 20000; ++i) {
        const QString a = randomText(i % 2 == 0), b = (i % 3 == 0) ? a + randomText(i % 4 == 0) : randomText(i % 5 != 0);
        const UCollationResult r = ucol_strcoll(coll, reinterpret_cast<const UChar *>(a.utf16()), int32_t(a.size()),
                                                reinterpret_cast<const UChar *>(b.utf16()), int32_t(b.size()));
        const int expected = r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
        const int got = TSortedStringList::Compare(a, b);
        ASSERT_EQ(got < 0 ? -1 : got > 0 ? 1 : 0, expected) << a.toStdString() << " vs " << b.toStdString();
    }
    ucol_close(coll);
}

// A scan-sized batch of alike paths takes the packed-rank, two-thread sort.
TEST(SortedStringList, LargeBatchOfPathsIsSortedAndFindable)
{
    QStringList paths;
    QRandomGenerator generator = SeededGenerator();
    auto *rng = &generator;
    for (int i = 0; i < 30000; ++i)
        paths.append(QStringLiteral("/home/user/Music/Artist %1/Album %2/%3 Track%4.mp3")
                         .arg(rng->bounded(50)).arg(rng->bounded(8)).arg(rng->bounded(20), 2, 10, QLatin1Char('0'))
                         .arg(rng->bounded(2) ? "" : " (Live)"));
    paths.append(paths.first().toUpper());  // a duplicate that differs in case only
    TSortedStringList list;
    list.AddStrings(paths);
    for (int i = 1; i < list.Count(); ++i)
        ASSERT_LT(TSortedStringList::Compare(list[i - 1], list[i]), 0) << i;
    for (const QString &p : paths)
        ASSERT_GE(list.IndexOf(p), 0) << p.toStdString();
    EXPECT_EQ(list[list.IndexOf(paths.last())], paths.first());  // the first spelling stays
}
