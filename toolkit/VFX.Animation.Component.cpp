/*
 * Steps a value through a run on the shared animation clock and can write each value into a target
 * property. Start fixes the step plan, the delay and the run's options, then schedules one tick.
 * Each Tick ends the delay (BeginRun, OnStart) or the loop delay (OnLoop), applies one step, calls
 * OnStep, and then schedules the next step, the loop delay or the finish. A run id and a shared
 * alive flag let any callback stop, restart or delete the controller while a tick is under way.
 * Target paths are resolved again on every read and write, and FXIntAnim supplies the integer
 * values through AnimationValue.
 */
#include "VFX.Animation.Component.h"

#include <QCoreApplication>
#include <QMetaProperty>
#include <QVariant>


// Example: "Margins.Left" reads Margins from Object and goes on only if it holds a QObject
// pointer, leaving Path as "Left". A property that is missing or not QObject-valued makes the
// result null.
QObject *ResolvePropertyPath(QObject *Object, QString &Path)
{
    QStringList parts = Path.split(QLatin1Char('.'));
    while (Object && parts.size() > 1) {
        const QVariant v = Object->property(parts.first().toUtf8().constData());
        QObject *next = nullptr;
        if (v.isValid() && (v.metaType().flags() & QMetaType::PointerToQObject))
            next = *static_cast<QObject *const *>(v.constData());
        Object = next;
        parts.removeFirst();
    }
    Path = parts.isEmpty() ? QString() : parts.last();
    return Object;
}

FXAnimationController::FXAnimationController(QObject *AOwner) : QObject(AOwner) {}

// Ticks that copied FAlive see the deletion through Continues.
FXAnimationController::~FXAnimationController()
{
    *FAlive = false;
}

// Start refuses a run when the path does not end in a writable property of a type AcceptsType
// takes.
bool FXAnimationController::PropertyUsable() const
{
    if (PropertyName.isEmpty() || !FComponent)
        return false;
    QString path = PropertyName;
    QObject *target = ResolvePropertyPath(FComponent, path);
    if (!target || path.isEmpty())
        return false;
    const int i = target->metaObject()->indexOfProperty(path.toUtf8().constData());
    if (i < 0)
        return false;
    const QMetaProperty p = target->metaObject()->property(i);
    return p.isWritable() && AcceptsType(p.metaType().id());
}

QVariant FXAnimationController::ReadTarget() const
{
    QString path = PropertyName;
    QObject *target = ResolvePropertyPath(FComponent, path);
    return target ? target->property(path.toUtf8().constData()) : QVariant();
}

void FXAnimationController::WriteTarget(const QVariant &Value)
{
    QString path = PropertyName;
    if (QObject *target = ResolvePropertyPath(FComponent, path))
        target->setProperty(path.toUtf8().constData(), Value);
}

void FXAnimationController::Start()
{
    if (FStatus != FXTaskStatus::Stopped)
        return;
    // Without a component StartFromCurrent has nothing to read, so the run is refused.
    FComponentBased = FComponent != nullptr;
    if (!FComponentBased && StartFromCurrent)
        return;
    if (FComponentBased && !PropertyUsable())
        return;
    FStep = 0;
    // Example: Duration 2.0 with Steps 0 gives 200 steps, 10 ms apart.
    const FXStepPlan plan = ComputeStepPlan(FDuration, FSteps);
    FTotal = plan.TotalSteps;
    FSleep = plan.SleepMs;
    const FXDelayPlan delay = ComputeDelayPlan(FDelay, FDelayMaxSegment);
    // The settings of a run are fixed at its start.
    FDelayMs = delay.Count * delay.SegmentMs;
    FRunLatency = LatencyAdjustments;
    FRunCanSkip = LatencyCanSkipSteps;
    FRunLoop = Loop;
    FRunLoopDelay = LoopDelay;
    // Bumping the id makes Continues false for any tick still holding the previous run.
    ++FRunId;
    FPhase = Phase::Delay;
    FPausedDue = -1;
    FStatus = FXTaskStatus::Running;
    Schedule(FXAnimationClock::Now() + FDelayMs);
}

// The flip stays on Inverse, so later Start calls keep the new direction.
void FXAnimationController::StartInverse()
{
    if (FStatus != FXTaskStatus::Stopped)
        return;
    Inverse = !Inverse;
    Start();
}

void FXAnimationController::Stop()
{
    if (FStatus == FXTaskStatus::Stopped)
        return;
    Unschedule();
    ++FRunId;
    FStatus = FXTaskStatus::Stopped;
}

void FXAnimationController::Restart()
{
    if (FStatus == FXTaskStatus::Stopped)
        return;
    Stop();
    Start();
}

void FXAnimationController::SetPaused(bool Value)
{
    if (FStatus == FXTaskStatus::Stopped)
        return;
    if (Value && FStatus == FXTaskStatus::Running) {
        // Keeps the distance to the next step for the resume.
        FPausedDue = Scheduled() ? Due() - FXAnimationClock::Now() : 0;
        Unschedule();
    } else if (!Value && FStatus == FXTaskStatus::Paused) {
        Schedule(FXAnimationClock::Now() + std::max<qint64>(0, FPausedDue));
        FPausedDue = -1;
    }
    FStatus = Value ? FXTaskStatus::Paused : FXTaskStatus::Running;
}

// The last step index is FTotal - 1, so step 99 of 200 gives 99/199.
double FXAnimationController::Percent() const
{
    if (FStatus == FXTaskStatus::Stopped || FTotal < 2)
        return 1;
    return double(FStep) / (FTotal - 1);
}

// One tick of the run, on the UI thread: the end of a delay, or one step.
void FXAnimationController::Tick(qint64 Due)
{
    if (FStatus != FXTaskStatus::Running)
        return;
    // Copied before any callback, since a callback may destroy this object or start a new run.
    const std::shared_ptr<bool> alive = FAlive;
    const unsigned run = FRunId;
    if (FPhase == Phase::Delay) {
        // BeginRun runs after the delay, so StartFromCurrent reads the target as it is when the
        // steps begin.
        BeginRun();
        if (OnStart)
            OnStart(this);
        if (!Continues(alive, run))
            return;
        FPhase = Phase::Steps;
        FStep = 0;
    } else if (FPhase == Phase::LoopDelay) {
        // With LoopInverse each pass runs in the other direction.
        if (LoopInverse)
            Inverse = !Inverse;
        if (OnLoop)
            OnLoop(this);
        if (!Continues(alive, run))
            return;
        FPhase = Phase::Steps;
        FStep = 0;
    }
    ApplyStep(FStep, FTotal);
    if (OnStep)
        OnStep(this, FStep, FTotal);
    if (!Continues(alive, run))
        return;
    if (FStep >= FTotal - 1) {
        if (!FRunLoop) {
            FStatus = FXTaskStatus::Stopped;
            if (OnFinish)
                OnFinish(this);
            return;
        }
        FPhase = Phase::LoopDelay;
        // The loop delay reuses the run's start delay, or none.
        Schedule(FXAnimationClock::Now() + (FRunLoopDelay ? FDelayMs : 0));
        return;
    }
    // The wait runs from the end of the step, as for a worker that sleeps after each hand-over;
    // with latency adjustment the time the UI took (lateness included) is taken off it, and a
    // slow UI skips steps instead of stretching the run.
    const qint64 now = FXAnimationClock::Now();
    int wait = FSleep;
    if (FRunLatency)
        wait = LatencyAdjust(FStep, FTotal, now - Due, FSleep, FRunCanSkip);
    ++FStep;
    Schedule(now + std::max(0, wait));
}

bool FXIntAnim::AcceptsType(int MetaTypeId) const
{
    return MetaTypeId == QMetaType::Int || MetaTypeId == QMetaType::LongLong ||
           MetaTypeId == QMetaType::UInt || MetaTypeId == QMetaType::ULongLong ||
           MetaTypeId == QMetaType::Long || MetaTypeId == QMetaType::Short;
}

// StartFromCurrent overwrites StartValue itself, so the value read stays for later runs.
void FXIntAnim::BeginRun()
{
    if (StartFromCurrent)
        StartValue = ReadTarget().toInt();
    FBase = StartValue;
    // Example: start 10, end 50 gives a delta of 40.
    FDelta = EndValue - StartValue;
}

void FXIntAnim::ApplyStep(int Step, int Total)
{
    FCurrentValue = AnimationValue(Kind, Step, Total, FBase, FDelta, Inverse);
    // When the component is gone the value is only kept in CurrentValue.
    if (Component())
        WriteTarget(FCurrentValue);
}
