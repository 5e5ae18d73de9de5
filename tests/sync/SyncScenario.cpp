#include "SyncScenario.h"

#include "DriveConfig.h"
#include "SyncModel.h"

#include <QDir>
#include <QFile>

std::string StickKindName(const ::testing::TestParamInfo<TStickKind> &info)
{
    return info.param == TStickKind::Fat ? "FatImage" : "Folder";
}

void SyncScenario::MakeStick(int sizeKiB, int fatBits)
{
    stick.reset();
    QFile::remove(dir.path() + "/fat.img");  // mkfs.vfat -C makes a new image only
    stick = std::make_unique<TStick>(dir.path(), GetParam(), sizeKiB, fatBits);
    if (stick->Ready())
        s.Drives = stick->Sources();
}

void SyncScenario::SetUp()
{
    lib = dir.path() + "/library/";
    QDir().mkpath(lib);
    s.LibraryPath = lib;
    MakeStick();
    if (!stick->Ready())
        GTEST_SKIP() << stick->Why().toStdString();
}

void SyncScenario::Track(const QString &rel, const QByteArray &data)
{
    MakeFile(lib + rel, data.isEmpty() ? ("track " + rel.toUtf8()) : data);
}

void SyncScenario::Open(QList<int> choices)
{
    ui.ChoiceAnswers = choices;
    LoadDriveFrom(s, ui, Root());
}

void SyncScenario::TickAll()
{
    for (const QString &p : s.LibraryFiles.Strings())
        if (!IsWanted(s, p))
            FlipWanted(s, p);
}

QStringList SyncScenario::StickTracks() const
{
    QStringList out;
    for (const QString &f : FilesIn(Root()))
        if (f.compare("rovatune.ini", Qt::CaseInsensitive) != 0)
            out.append(f);
    return out;
}
