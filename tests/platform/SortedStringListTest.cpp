#include "Platform.SortedStringList.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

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
    auto *rng = QRandomGenerator::global();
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
