/*
 * Tests for TMemIniFile. Each test writes raw bytes into a fresh temporary folder, loads them with
 * TMemIniFile, reads or changes values, and often saves with UpdateFile. It then checks the exact
 * bytes, or the values read back. Together the tests cover case-insensitive lookup, trimming,
 * comments, keeping text the program does not know on rewrite, byte order marks, and save errors.
 */
#include "Platform.Exceptions.h"
#include "Platform.IniFile.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using vtrtest::ReadFile;
using vtrtest::WriteFile;

namespace {
// Each test gets its own temporary folder, which is removed when the fixture is destroyed, so the
// tests never see each other's settings file.
struct IniFixture : ::testing::Test
{
    QTemporaryDir dir;
    QString path() const { return dir.filePath("settings.ini"); }
};
} // namespace

TEST_F(IniFixture, ReadsWithTheIniRules)
{
    // The CRLF line ends, the padded key and value, a value holding '=' and a commented key
    // together show that a line splits at its first '=' only, both sides are trimmed, and ';'
    // lines are ignored.
    WriteFile(path(), "; a comment\r\n"
                      "[Status]\r\n"
                      "  Last Loaded Drive =  /media/stick/  \r\n"
                      "Query = a=b=c\r\n"
                      ";Commented=1\r\n"
                      "[performance]\r\n"
                      "Load media info=0x1\r\n"
                      "Load artwork media info=yes\r\n"
                      "Negative=-3\r\n");
    TMemIniFile ini(path());
    EXPECT_EQ(ini.ReadString("STATUS", "last loaded drive", "?"), "/media/stick/");
    EXPECT_EQ(ini.ReadString("Status", "Query", "?"), "a=b=c");
    EXPECT_FALSE(ini.ValueExists("Status", ";Commented"));
    EXPECT_FALSE(ini.ValueExists("Status", "Commented"));
    EXPECT_EQ(ini.ReadString("Status", "Missing", "def"), "def");
    EXPECT_TRUE(ini.ReadBool("Performance", "Load media info", false));
    // "yes" is not read as a boolean: the default comes back either way, as the next check shows
    // with the opposite default.
    EXPECT_TRUE(ini.ReadBool("Performance", "Load artwork media info", true));
    EXPECT_FALSE(ini.ReadBool("Performance", "Load artwork media info", false));
    EXPECT_EQ(ini.ReadInteger("Performance", "Negative", 0), -3);
    // Section names come back in file order and spelled as in the file, not as they were queried.
    EXPECT_EQ(ini.ReadSections(), QStringList({"Status", "performance"}));
}

TEST_F(IniFixture, MissingFileReadsEmptyAndNewFileIsUtf8WithoutMark)
{
    TMemIniFile ini(path());
    EXPECT_TRUE(ini.ReadSections().isEmpty());
    for (const char *s : {"Status", "Database", "Query", "Performance", "Advanced"})
        ini.WriteString(s, "Key", QStringLiteral("Ünïcode"));
    ini.UpdateFile();
    const QByteArray bytes = ReadFile(path());
    // A file created from nothing gets no UTF-8 byte order mark, but its non-ASCII text is still
    // written as UTF-8.
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.contains(QStringLiteral("Key=Ünïcode").toUtf8()));
    TMemIniFile again(path());
    EXPECT_EQ(again.ReadSections(), QStringList({"Status", "Database", "Query", "Performance", "Advanced"}));
    // Nothing but the file is left in the folder: the temporary file was renamed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"settings.ini"}));
}

TEST_F(IniFixture, RewriteKeepsWhatTheProgramDoesNotKnow)
{
    WriteFile(path(), "[Mine]\nA=1\n; keep me\n[Status]\nLast loaded drive=x\nOther=2\n[Zed]\nz=9\n");
    TMemIniFile ini(path());
    ini.WriteString("status", "LAST LOADED DRIVE", "y");
    ini.WriteString("Status", "New", "n");
    ini.UpdateFile();
    // Unknown sections, keys and comments stay in place. The changed key keeps the spelling from
    // the file, the new key goes at the end of its section, and a blank line now comes before each
    // later section.
    EXPECT_EQ(ReadFile(path()), "[Mine]\nA=1\n; keep me\n\n[Status]\nLast loaded drive=y\nOther=2\nNew=n\n\n[Zed]\nz=9\n");
}

TEST_F(IniFixture, FileWithByteOrderMarkKeepsItsEncoding)
{
    struct Case { const char *name; QByteArray mark; QStringConverter::Encoding enc; };
    const Case cases[] = {
        {"utf8", "\xEF\xBB\xBF", QStringConverter::Utf8},
        {"utf16le", "\xFF\xFE", QStringConverter::Utf16LE},
        {"utf16be", "\xFE\xFF", QStringConverter::Utf16BE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringEncoder enc(c.enc);
        // The mark is put before the encoded text. After the rewrite the file must still start
        // with the same mark, so each encoding survives a save.
        WriteFile(path(), c.mark + QByteArray(enc(QStringLiteral("[Database]\r\nLibrary path=/home/zoë/Musik/\r\n"))));
        TMemIniFile ini(path());
        EXPECT_EQ(ini.ReadString("Database", "Library path", ""), QStringLiteral("/home/zoë/Musik/"));
        ini.WriteString("Database", "Library path", QStringLiteral("/home/zoë/Müsik/"));
        ini.UpdateFile();
        const QByteArray bytes = ReadFile(path());
        ASSERT_TRUE(bytes.startsWith(c.mark));
        EXPECT_EQ(TMemIniFile(path()).ReadString("Database", "Library path", ""), QStringLiteral("/home/zoë/Müsik/"));
    }
}

TEST_F(IniFixture, SaveIntoMissingFolderRaisesWithSystemText)
{
    TMemIniFile ini(dir.filePath("gone/settings.ini"));
    ini.WriteString("A", "b", "c");
    try {
        ini.UpdateFile();
        FAIL() << "no error";
    } catch (const EOSError &e) {
        EXPECT_TRUE(e.Message().contains("gone/settings.ini")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("No such file")) << e.Message().toStdString();
    }
}

TEST_F(IniFixture, DeleteKeyAndEraseSection)
{
    WriteFile(path(), "[A]\nx=1\ny=2\n[B]\nz=3\n");
    TMemIniFile ini(path());
    // Deletion matches section and key names whatever their case, like reading does.
    ini.DeleteKey("a", "X");
    ini.EraseSection("b");
    EXPECT_EQ(ini.ReadSection("A"), QStringList({"y"}));
    EXPECT_FALSE(ini.SectionExists("B"));
}
