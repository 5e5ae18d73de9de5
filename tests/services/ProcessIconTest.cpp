/*
 * Tests TProcess::GetIcon: it finds a desktop entry whose Exec line names the process's file and
 * loads that entry's Icon. An existing file without an entry still yields a generic theme icon,
 * and a missing or empty file name yields none. XDG_DATA_DIRS points at a folder that does not
 * exist, so only the test's own entry can be found.
 */
#include "ServicesTestSupport.h"
#include "Vtr.Windows.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(ProcessIcon, FromTheProgramsDesktopEntry)
{
    QTemporaryDir dir;
    ScopedEnv data("XDG_DATA_HOME", dir.path().toUtf8());
    ScopedEnv dirs("XDG_DATA_DIRS", dir.filePath("none").toUtf8());
    QImage image(32, 32, QImage::Format_ARGB32);
    // A solid red image lets the pixel check below prove that the icon came from this file.
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(dir.filePath("rovatune.png")));
    const QString program = QCoreApplication::applicationFilePath();
    // The Exec line carries a %F field code after the program, as desktop entries usually do.
    vtrtest::WriteFile(dir.filePath("applications/rovatune.desktop"),
                       ("[Desktop Entry]\nType=Application\nName=Rovatune\nExec=" + program + " %F\nIcon="
                        + dir.filePath("rovatune.png") + "\n")
                           .toUtf8());
    TProcess p;
    p.FileName = program;
    std::unique_ptr<QIcon> icon = p.GetIcon();
    ASSERT_TRUE(icon);
    ASSERT_FALSE(icon->isNull());
    EXPECT_EQ(icon->pixmap(32, 32).toImage().pixelColor(16, 16), QColor(Qt::red));

    // No entry for this program: an icon object all the same (the theme's generic one).
    p.FileName = dir.filePath("rovatune.png");
    EXPECT_TRUE(p.GetIcon());
}

TEST(ProcessIcon, NoneWithoutAnExistingFile)
{
    TProcess p;
    // An empty FileName gives no icon, just like a path that does not exist.
    EXPECT_FALSE(p.GetIcon());
    p.FileName = "/no/such/program";
    EXPECT_FALSE(p.GetIcon());
}

} // namespace
