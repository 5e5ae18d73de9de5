// settings.ini and the delimiter helpers.
#include "AppSettings.h"
#include "AppState.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// An empty text splits into no parts. Otherwise each delimiter adds one more part, so "\\" gives
// two empty parts and a trailing delimiter gives a trailing empty part.
TEST(SyncSplitByDelimiter, Table)
{
    struct Case { QString text; QStringList parts; };
    const QList<Case> cases = {
        {"", {}},
        {"mp3", {"mp3"}},
        {"mp3\\flac", {"mp3", "flac"}},
        {"a\\\\b", {"a", "", "b"}},
        {"a\\", {"a", ""}},
        {"\\", {"", ""}},
        {"\\a", {"", "a"}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SplitByDelimiter(c.text, '\\'), c.parts) << c.text.toStdString();
        // The empty text is left out of the round trip here. Joining an empty list is checked on
        // its own just below.
        if (!c.text.isEmpty()) {
            EXPECT_EQ(JoinWithDelimiter(c.parts, '\\'), c.text) << "round trip of " << c.text.toStdString();
        }
    }
    EXPECT_EQ(JoinWithDelimiter({}, ','), QString());
    EXPECT_EQ(SplitByDelimiter("A1,B2", ','), (QStringList{"A1", "B2"}));
}

// With no settings.ini in the folder, reading (the true flag) leaves every field at its TAppState
// default, including the seven default extensions and an empty library path.
TEST(SyncAppSettings, MissingFileKeepsDefaults)
{
    QTemporaryDir dir;
    TAppState s;
    AppSettings(s, dir.path() + "/", true);
    EXPECT_EQ(s.Extensions, (QStringList{"mp3", "flac", "wav", "m4a", "opus", "snd", "ogg"}));
    EXPECT_TRUE(s.LoadMediaInfo);
    EXPECT_TRUE(s.LoadArtworkMediaInfo);
    EXPECT_FALSE(s.DisplayCopyPath);
    EXPECT_TRUE(s.VerifyCopies);
    EXPECT_TRUE(s.LastLoadedDrive.isEmpty());
    EXPECT_TRUE(s.LibraryPath.isEmpty());
}

// Saving (the false flag) creates settings.ini from nothing. The values are set away from their
// defaults so that the read-back below proves they were stored.
TEST(SyncAppSettings, FirstSaveWritesEverySectionInOrderAndReadsBack)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    TAppState s;
    s.LibraryPath = "/home/me/Music/";
    s.LastLoadedDrive = "/media/me/STICK/";
    s.Extensions = {"mp3", "flac"};
    s.LoadArtworkMediaInfo = false;
    s.DisplayCopyPath = true;
    s.VerifyCopies = false;
    AppSettings(s, folder, false);
    const QString text = QString::fromUtf8(vtrtest::ReadFile(folder + "settings.ini"));
    const QStringList order = {"[Status]", "[Database]", "[Query]", "[Performance]", "[Advanced]", "[Transfer]"};
    // Starting at -1 lets the first header sit at offset 0. Each later header must be found after
    // the one before it, so any swap in section order fails the test.
    qsizetype at = -1;
    for (const QString &section : order) {
        const qsizetype next = text.indexOf(section);
        ASSERT_GT(next, at) << section.toStdString() << " in\n" << text.toStdString();
        at = next;
    }
    EXPECT_TRUE(text.contains("Extensions=mp3\\flac"));
    EXPECT_TRUE(text.contains("Load artwork media info=0"));
    EXPECT_TRUE(text.contains("Display copy path=1"));
    EXPECT_TRUE(text.contains("Verify copies after writing=0"));

    // A fresh state read back from that file gets every saved value. LoadMediaInfo was never
    // changed, so it reads back as the default true.
    TAppState r;
    AppSettings(r, folder, true);
    EXPECT_EQ(r.LibraryPath, s.LibraryPath);
    EXPECT_EQ(r.LastLoadedDrive, s.LastLoadedDrive);
    EXPECT_EQ(r.Extensions, s.Extensions);
    EXPECT_TRUE(r.LoadMediaInfo);
    EXPECT_FALSE(r.LoadArtworkMediaInfo);
    EXPECT_TRUE(r.DisplayCopyPath);
    EXPECT_FALSE(r.VerifyCopies);
}

TEST(SyncAppSettings, ValuesAsWrittenByHand)
{
    struct Case { QByteArray ini; bool mediaInfo; QStringList extensions; };
    // "0x1" and "yes" both end at the default true. An Extensions key that is present but empty
    // gives an empty list, not the defaults. Section and key names match regardless of case,
    // spaces around "=" and at the end are trimmed, and the value's case is kept.
    const QList<Case> cases = {
        {"[Performance]\nLoad media info=0x1\n", true, DefaultExtensions()},
        {"[Performance]\nLoad media info=0\n", false, DefaultExtensions()},
        {"[Performance]\nLoad media info=yes\n", true, DefaultExtensions()},  // not a number: default
        {"[Query]\nExtensions=\n", true, {}},                                  // present and empty: nothing
        {"[query]\nextensions = MP3\\flac \n", true, {"MP3", "flac"}},        // names without regard to case
    };
    for (const Case &c : cases) {
        // Each case gets its own temporary folder, so one case's file never feeds the next.
        QTemporaryDir dir;
        vtrtest::WriteFile(dir.path() + "/settings.ini", c.ini);
        TAppState s;
        AppSettings(s, dir.path() + "/", true);
        EXPECT_EQ(s.LoadMediaInfo, c.mediaInfo) << c.ini.toStdString();
        EXPECT_EQ(s.Extensions, c.extensions) << c.ini.toStdString();
    }
}

TEST(SyncAppSettings, SaveKeepsUnknownSections)
{
    QTemporaryDir dir;
    // The unknown [Mine] section must survive a read followed by a save, next to the changed
    // value.
    vtrtest::WriteFile(dir.path() + "/settings.ini", "[Mine]\nKeep=me\n[Status]\nLast loaded drive=/old/\n");
    TAppState s;
    AppSettings(s, dir.path() + "/", true);
    EXPECT_EQ(s.LastLoadedDrive, "/old/");
    s.LastLoadedDrive = "/new/";
    AppSettings(s, dir.path() + "/", false);
    const QString text = QString::fromUtf8(vtrtest::ReadFile(dir.path() + "/settings.ini"));
    EXPECT_TRUE(text.contains("[Mine]\nKeep=me")) << text.toStdString();
    EXPECT_TRUE(text.contains("Last loaded drive=/new/"));
}

TEST(SyncAppSettings, SaveIntoMissingFolderThrows)
{
    TAppState s;
    // Saving into a folder that does not exist must throw; the exception type is not pinned.
    EXPECT_ANY_THROW(AppSettings(s, "/nonexistent-folder-for-sure/", false));
}

TEST(SyncAppSettings, FolderPathsWrittenByHandAreCleaned)
{
    const QString home = QDir::homePath();
    struct Case { QString written; QString held; };
    // Surrounding spaces, "//" and "." are removed and ".." is resolved, so "/music/rock/../pop"
    // becomes "/music/pop/". "~" and relative paths are placed under the home folder, and every
    // non-empty result ends in exactly one "/". An empty path stays empty.
    const QList<Case> cases = {
        {"", ""},
        {"/music", "/music/"},
        {"/music/", "/music/"},
        {"/music//rock/./", "/music/rock/"},
        {"/music/rock/../pop", "/music/pop/"},
        {"  /music  ", "/music/"},
        {"~", home + "/"},
        {"~/Music", home + "/Music/"},
        {"Music", home + "/Music/"},
        {"/", "/"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CleanFolderPath(c.written), c.held) << c.written.toStdString();
}
