#pragma once
// The plan of a write as data: one planned operation per file, each with its instruction, its
// source and its target, built from the selection without any window. The plan check, the write and
// the tests read it; the lists show the same plan through FilesToAdd and FilesToDelete.

#include <QList>
#include <QString>

struct TAppState;

// An update copies a changed library track over its copy on the drive, under the same name.
enum class TPlanKind { Delete, Copy, Update };

struct TPlannedOperation
{
    TPlanKind Kind = TPlanKind::Copy;
    QString Source;    // a copy's or update's library file, as found by the scan (its bytes kept); empty for a deletion
    QString Target;    // the file on the drive, full path
    qint64 Size = -1;  // bytes copied, or of the file deleted; -1 when there is no such file now
    int Order = 0;     // position among the operations of its kind, in the drive list's order
    bool operator==(const TPlannedOperation &) const = default;
};

struct TSyncPlan
{
    // Deletions first, in the drive list's order, then copies in the order they are to land, then
    // updates in the drive list's order (each replaces its copy where it stands).
    QList<TPlannedOperation> Operations;

    QList<TPlannedOperation> OfKind(TPlanKind kind) const;
    int Count(TPlanKind kind) const;
};

// The plan the present selection asks for: a deletion per entry of FilesToDelete, a copy per entry
// of FilesToAdd with its source worked out once (of tracks sharing a name, the ticked one), an
// update per entry of FilesToUpdate. Reads the files' sizes; changes nothing.
TSyncPlan BuildPlan(const TAppState &state);

// The library file a planned copy's target is made from: of tracks sharing the name, the wanted
// one; else the name mapped back.
QString SourceOfCopy(const TAppState &state, const QString &target);
