#pragma once
// Whole scenarios on a stick that is a real FAT image (through fusefat) or a plain folder, both
// announced as USB by a fake sysfs tree.

#include "AppState.h"
#include "SyncPlan.h"
#include "SyncTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class SyncStickTest : public ::testing::Test
{
protected:
    explicit SyncStickTest(TStickKind kind) : kind(kind) {}
    const TStickKind kind;
    QTemporaryDir dir;
    std::unique_ptr<TStick> stick;
    TAppState s;
    TScriptedUI ui;
    QString lib;

    // A new stick: a FAT image of sizeKiB / fatBits, or a folder with a file system of sizeKiB.
    void MakeStick(int sizeKiB = 40 * 1024, int fatBits = 32);
    void SetUp() override;
    bool OnFat() const { return kind == TStickKind::Fat; }
    QString Root() const { return stick->Root(); }
    // A library track with some content of its own.
    void Track(const QString &rel, const QByteArray &data = QByteArray());
    // Opens the stick; choices answer the unprepared-drive question.
    void Open(QList<int> choices = {2});
    // Ticks every library track that is not wanted yet.
    void TickAll();
    // Stick root entries (not the drive file, not hidden temporaries) in name order.
    QStringList StickTracks() const;
    // After a write that ran to its end: every planned deletion is gone, every copy and update
    // whose source was there holds its source's bytes, on FAT the new copies stand in the folder in
    // the plan's order, and the window was told of each operation in that order.
    void ExpectStickMatchesPlan(const TSyncPlan &plan) const;
};

// Runs on both kinds of stick.
class SyncScenario : public SyncStickTest, public ::testing::WithParamInterface<TStickKind>
{
protected:
    SyncScenario() : SyncStickTest(GetParam()) {}
};

// What only a FAT stick has (a fixed root folder, clusters, a file system that runs full).
class SyncFatScenario : public SyncStickTest
{
protected:
    SyncFatScenario() : SyncStickTest(TStickKind::Fat) {}
};

inline void PrintTo(TStickKind k, std::ostream *os) { *os << (k == TStickKind::Fat ? "FAT image" : "folder"); }
std::string StickKindName(const ::testing::TestParamInfo<TStickKind> &info);

#define VTR_STICK_KINDS(Suite) \
    INSTANTIATE_TEST_SUITE_P(Sticks, Suite, ::testing::Values(TStickKind::Fat, TStickKind::Folder), StickKindName)
