/*
 * Sets up each scenario's library folder and stick, gives tests short steps to add library tracks,
 * open the stick and tick everything, and checks a finished write against its plan. SetUp must run
 * first: it fills s.LibraryPath and s.Drives, which Open and the write itself read, and MakeStick
 * swaps in a stick of another size along with its drive sources.
 */
#include "SyncScenario.h"

#include "DriveConfig.h"
#include "SyncModel.h"

#include "Platform.Files.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

std::string StickKindName(const ::testing::TestParamInfo<TStickKind> &info)
{
    // Names the parameterized instances; every kind but Fat, Lying included, is named Folder.
    return info.param == TStickKind::Fat ? "FatImage" : "Folder";
}

void SyncStickTest::MakeStick(int sizeKiB, int fatBits)
{
    // The old stick goes first, so its destructor unmounts any stacked folder mounts before a new
    // stick is built in the same folder.
    stick.reset();
    QFile::remove(dir.path() + "/fat.img");  // mkfs.vfat -C makes a new image only
    stick = std::make_unique<TStick>(dir.path(), kind, sizeKiB, fatBits, /*ownFileSystem=*/true);
    // When the new stick is not ready, the old drive sources stay in s; callers check
    // stick->Ready() themselves.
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
    // Skips where the stick cannot be made, for example a FAT image without FUSE; s.Drives stays
    // unset then.
    if (!stick->Ready())
        GTEST_SKIP() << stick->Why().toStdString();
}

void SyncStickTest::Track(const QString &rel, const QByteArray &data)
{
    // Empty data still gives each track bytes of its own, e.g. "a.mp3" holds "track a.mp3", so
    // byte comparisons tell tracks apart.
    MakeFile(lib + rel, data.isEmpty() ? ("track " + rel.toUtf8()) : data);
}

void SyncStickTest::Open(QList<int> choices)
{
    // Replaces whatever answers are left from earlier calls.
    ui.ChoiceAnswers = choices;
    LoadDriveFrom(s, ui, Root());
}

void SyncStickTest::TickAll()
{
    // IsWanted is checked first because FlipWanted toggles: flipping a wanted track would untick
    // it.
    for (const QString &p : s.LibraryFiles.Strings())
        if (!IsWanted(s, p))
            FlipWanted(s, p);
}

QStringList SyncStickTest::StickTracks() const
{
    QStringList out;
    // Drops the drive file whatever its letter case; the rest keep FilesIn's name order.
    for (const QString &f : FilesIn(Root()))
        if (f.compare("rovatune.ini", Qt::CaseInsensitive) != 0)
            out.append(f);
    return out;
}

void SyncStickTest::ExpectStickMatchesPlan(const TSyncPlan &plan) const
{
    QList<TPlannedOperation> carried;
    QStringList copies;
    for (const TPlannedOperation &op : plan.Operations) {
        struct stat st;
        // lstat, so a dangling symlink left under the target's name still counts as present.
        if (op.Kind == TPlanKind::Delete) {
            EXPECT_NE(::lstat(op.Target.toUtf8().constData(), &st), 0) << "still there: " << op.Target.toStdString();
            carried.append(op);
        } else if (op.Size >= 0) {
            EXPECT_EQ(vtrtest::ReadFile(op.Target), vtrtest::ReadFile(op.Source)) << op.Target.toStdString();
            if (op.Kind == TPlanKind::Copy)  // an update keeps the place of the copy it replaced
                copies.append(op.Target.mid(Root().size()));
            carried.append(op);
        }
    }
    if (OnFat()) {
        // FAT lists a folder in the order its entries were written.
        QStringList order;
        // Unsorted keeps the order the file system reports.
        for (const QString &f : QDir(Root()).entryList(QDir::Files, QDir::Unsorted))
            if (copies.contains(f))
                order.append(f);
        EXPECT_EQ(order, copies);
    }
    // ui.Done must hold exactly the carried operations, in plan order.
    EXPECT_EQ(ui.Done, carried);
}
