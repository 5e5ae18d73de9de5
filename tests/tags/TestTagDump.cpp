// The tagdump tool end to end: real files in, one TSV row each.

#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <gtest/gtest.h>

TEST(TagDump, RowsForRealFiles)
{
    const QString tool = vtrtest::BinaryDir() + "/tests/tools/tagdump/tagdump";
    ASSERT_TRUE(QFileInfo::exists(tool)) << tool.toStdString();
    const QString dir = vtrtest::FixturePath("tags");
    const QString jpegSha1 =
        QString::fromLatin1(QCryptographicHash::hash(vtrtest::ReadFile(dir + "/front.jpg"), QCryptographicHash::Sha1).toHex());
    struct Case
    {
        const char *file;
        QString row; // everything after the path
    } cases[] = {
        {"id3v23-full.mp3", QStringLiteral("MP3\tSuccess\tTit\u00e9 One\tArt\u00efst\tAlb\t2004\t7\t12\t500\t64\t1\timage/jpeg\t") + jpegSha1},
        {"id3v24-utf8.mp3", QStringLiteral("MP3\tSuccess\t\u65e5\u672c\u8a9e\tA\\r\\nB\t\t0\t3\t0\t500\t64\t0\t\t")},
        {"info-song-nozero.wav", "WAVE\tSuccess\tSong\tBand\t\t0\t0\t0\t250\t128\t0\t\t"},
        {"id3v1-only.mp3", "MP3\tTagNotFound\t\t\t\t0\t0\t0\t576\t32\t0\t\t"},
        {"front.jpg", "none\t!Could not find registered encoder for file extension!\t\t\t\t\t\t\t\t\t\t\t"},
    };
    QStringList args;
    for (const auto &c : cases)
        args << dir + "/" + c.file;
    QByteArray output;
    ASSERT_EQ(vtrtest::RunProgram(tool, args, &output), 0);
    const QStringList rows = QString::fromUtf8(output).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), int(std::size(cases))) << output.constData();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(rows[int(i)], dir + "/" + cases[i].file + "\t" + cases[i].row) << cases[i].file;
}
