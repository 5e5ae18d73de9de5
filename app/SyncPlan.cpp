/*
 * Turns the app state's plan lists into one flat list of operations, and gives per-kind lists and
 * counts over it. BuildPlan walks FilesToDelete, FilesToAdd and FilesToUpdate in that order,
 * numbering each kind from zero, and takes each source from SourceOfCopy.
 */
#include "SyncPlan.h"

#include "AppState.h"
#include "MediaScan.h"
#include "Platform.Files.h"
#include "SyncModel.h"

QList<TPlannedOperation> TSyncPlan::OfKind(TPlanKind kind) const
{
    QList<TPlannedOperation> out;
    for (const TPlannedOperation &op : Operations)
        if (op.Kind == kind)
            out.append(op);
    return out;
}

int TSyncPlan::Count(TPlanKind kind) const
{
    int n = 0;
    for (const TPlannedOperation &op : Operations)
        n += op.Kind == kind;
    return n;
}

QString SourceOfCopy(const TAppState &state, const QString &target)
{
    // Only the target's file name is used, and a ticked track with that name wins over mapping the
    // drive path back.
    const QString source = WantedTrackNamed(state, target.mid(target.lastIndexOf('/') + 1));
    return source.isEmpty() ? LocalFileToLibrary(state, target) : source;
}

TSyncPlan BuildPlan(const TAppState &state)
{
    TSyncPlan plan;
    plan.Operations.reserve(state.FilesToDelete.Count() + state.FilesToAdd.Count() + state.FilesToUpdate.Count());
    int order = 0;
    for (const QString &target : state.FilesToDelete.Strings())
        plan.Operations.append({TPlanKind::Delete, QString(), target, platform::FileSize(target), order++});
    order = 0;
    for (const QString &target : state.FilesToAdd.Strings()) {
        const QString source = SourceOfCopy(state, target);
        plan.Operations.append({TPlanKind::Copy, source, target, platform::FileSize(source), order++});
    }
    order = 0;
    for (const QString &target : state.FilesToUpdate.Strings()) {
        const QString source = SourceOfCopy(state, target);
        plan.Operations.append({TPlanKind::Update, source, target, platform::FileSize(source), order++});
    }
    return plan;
}
