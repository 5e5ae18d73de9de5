// The hash kept per copy: its text form in the drive file, and reading a file back to hash it.
#include "Platform.ContentHash.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;

TEST(ContentHash, TextRoundTripAndRefusals)
{
    // The empty input's XXH3-128, as the reference implementation gives it.
    EXPECT_EQ(HashBytes("", 0).Text(), QStringLiteral("99aa06d3014798d86001c324468d497f"));
    const QByteArray data(100000, 'q');
    const ContentHash h = HashBytes(data.constData(), size_t(data.size()));
    EXPECT_EQ(ContentHash::FromText(h.Text()), h);
    EXPECT_EQ(ContentHash::FromText(h.Text().toUpper()), h);
    for (const QString &junk : {QString(), QString(31, '0'), QString(33, '0'), QString(31, '0') + 'g', QString(" ") + QString(31, '0')})
        EXPECT_FALSE(ContentHash::FromText(junk).Valid) << junk.toStdString();
    EXPECT_EQ(ContentHash().Text(), QString());

    // Fed in pieces, the same as at once.
    ContentHasher pieces;
    pieces.Add(data.constData(), 1);
    pieces.Add(data.constData() + 1, size_t(data.size() - 1));
    EXPECT_EQ(pieces.Result(), h);
}

TEST(ContentHash, ReadBackFromTheMedium)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/f.bin";
    QByteArray data;
    for (int i = 0; i < 3 << 20; ++i)
        data += char(i * 7);
    vtrtest::WriteFile(path, data);
    ContentHash back;
    int err = -1;
    qint64 last = 0;
    ASSERT_TRUE(HashFromMedium(path, back, err, [&](qint64 done) { last = done; return true; }));
    EXPECT_EQ(err, 0);
    EXPECT_EQ(back, HashBytes(data.constData(), size_t(data.size())));
    EXPECT_EQ(last, data.size());

    // A cancel stops after the first piece.
    bool canceled = false;
    int calls = 0;
    ASSERT_TRUE(HashFromMedium(path, back, err, [&](qint64) { return ++calls < 1; }, &canceled));
    EXPECT_TRUE(canceled);
    EXPECT_EQ(calls, 1);

    EXPECT_FALSE(HashFromMedium(dir.path() + "/missing", back, err));
    EXPECT_EQ(err, ENOENT);
}
