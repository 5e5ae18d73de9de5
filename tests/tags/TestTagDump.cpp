// The tagdump tool end to end: real files in, one TSV row each.

#include "Mutagen.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Runs the built tagdump program as a child process and compares its output exactly: one
// tab-separated row per file, path first, in argument order. The first test reads several formats,
// an MP3 with only ID3v1, and a JPEG. The second test edits copies with --set, checks the row
// printed after the save and reads the saved frames with mutagen. It ends with argument sets that
// must give exit status 2.
TEST(TagDump, RowsForRealFiles)
{
    const QString tool = vtrtest::BinaryDir() + "/tests/tools/tagdump/tagdump";
    // A missing build fails here with the expected path, rather than as a failed run.
    ASSERT_TRUE(QFileInfo::exists(tool)) << tool.toStdString();
    const QString dir = vtrtest::FixturePath("tags");
    // The first row's last column is the SHA-1 of front.jpg, so that fixture's embedded picture
    // must be this exact file.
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
    // The status is 0 even though front.jpg is not audio: that failure is reported in its own row.
    ASSERT_EQ(vtrtest::RunProgram(tool, args, &output), 0);
    // A trailing newline leaves an empty piece, which is dropped. A CR LF inside a value is
    // printed escaped, as the second case shows, so it cannot split a row.
    const QStringList rows = QString::fromUtf8(output).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), int(std::size(cases))) << output.constData();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(rows[int(i)], dir + "/" + cases[i].file + "\t" + cases[i].row) << cases[i].file;
}

// --set writes through the generic editor and prints the file as read back; mutagen agrees.
TEST(TagDump, SetSavesAndPrintsTheRowReadBack)
{
    const QString tool = vtrtest::BinaryDir() + "/tests/tools/tagdump/tagdump";
    QTemporaryDir dir;
    const QString path = dir.filePath("set.mp3");
    struct Case
    {
        QStringList args;
        const char *version;
    } cases[] = {
        {{"--set", "title=Set \u00e9 Title", "--set", "artist=Set Artist", "--id3v2-version", "3"}, "2.3"},
        {{"--set", "title=Set \u00e9 Title", "--set", "artist=Set Artist"}, "2.4"},
    };
    for (const Case &c : cases) {
        QFile::remove(path);
        // A fresh copy each time, so the second case does not start from the first case's save.
        ASSERT_TRUE(QFile::copy(vtrtest::FixturePath("tags/compressed-dli-v24.mp3"), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QByteArray output;
        ASSERT_EQ(vtrtest::RunProgram(tool, c.args + QStringList{path}, &output), 0) << output.constData();
        // The album is carried over from the fixture untouched, and the row is the same for both
        // versions.
        EXPECT_EQ(QString::fromUtf8(output),
                  path + "\tMP3\tSuccess\tSet \u00e9 Title\tSet Artist\tLength Album\t0\t3\t9\t500\t64\t0\t\t\n");
        const QJsonObject frames =
            mutagen::Run(mutagen::FramesScript, {path}, &output).value(path).toObject();
        // With --id3v2-version 3 the tag is saved as 2.3; without the option it is saved as 2.4.
        EXPECT_EQ(frames.value("version").toString(), c.version) << output.constData();
        const QJsonObject f = frames.value("frames").toObject();
        EXPECT_EQ(f.value("TIT2").toString(), "TIT2=Set \u00e9 Title") << output.constData();
        EXPECT_EQ(f.value("TPE1").toString(), "TPE1=Set Artist");
        EXPECT_EQ(f.value("TALB").toString(), "TALB=Length Album");
    }
    // Usage errors: an unknown field, a version for a format without ID3v2, no file.
    const QString flac = dir.filePath("set.flac");
    ASSERT_TRUE(QFile::copy(vtrtest::FixturePath("tags2/tagged.flac"), flac));
    // The fourth set asks for version 5, which must be refused like the other usage errors.
    for (const QStringList &args : {QStringList{"--set", "genre=x", path}, QStringList{"--set", "title=x"},
                                    QStringList{"--set", "title=x", "--id3v2-version", "3", flac},
                                    QStringList{"--set", "title=x", "--id3v2-version", "5", path}})
        EXPECT_EQ(vtrtest::RunProgram(tool, args), 2) << args.join(' ').toStdString();
}
