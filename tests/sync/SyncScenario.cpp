#include "SyncScenario.h"

#include "DriveConfig.h"
#include "SyncModel.h"

#include <QDir>
#include <QFile>

std::string StickKindName(const ::testing::TestParamInfo<TStickKind> &info)
{
    return info.param == TStickKind::Fat ? "FatImage" : "Folder";
}

void SyncStickTest::MakeStick(int sizeKiB, int fatBits)
{
    stick.reset();
    QFile::remove(dir.path() + "/fat.img");  // mkfs.vfat -C makes a new image only
    stick = std::make_unique<TStick>(dir.path(), kind, sizeKiB, fatBits, /*ownFileSystem=*/true);
    if (stick->Ready())
        s.Drives = stick->Sources();
}

void SyncStickTest::SetUp()
{
    lib = dir.path() + "/library/";
    QDir().mkpath(lib);
    s.LibraryPath = lib;
    stick = std::make_unique<TStick>(dir.path(), kind);
    if (stick->Ready())
        s.Drives = stick->Sources();
    if (!stick->Ready())
        GTEST_SKIP() << stick->Why().toStdString();
}

void SyncStickTest::Track(const QString &rel, const QByteArray &data)
{
    MakeFile(lib + rel, data.isEmpty() ? ("track " + rel.toUtf8()) : data);
}

void SyncStickTest::Open(QList<int> choices)
{
    ui.ChoiceAnswers = choices;
    LoadDriveFrom(s, ui, Root());
}

void SyncStickTest::TickAll()
{
    for (const QString &p : s.LibraryFiles.Strings())
        if (!IsWanted(s, p))
            FlipWanted(s, p);
}

QStringList SyncStickTest::StickTracks() const
{
    QStringList out;
    for (const QString &f : FilesIn(Root()))
        if (f.compare("rovatune.ini", Qt::CaseInsensitive) != 0)
            out.append(f);
    return out;
}
