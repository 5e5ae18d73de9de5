#include "VFX.Animation.Component.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaProperty>
#include <QVariant>

#include <thread>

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

struct FXAnimationController::Run
{
    std::atomic<bool> Terminated{false};
    std::atomic<bool> Paused{false};
    FXAnimationController *Owner = nullptr; // used on the UI thread only while !Terminated
    // A copy of the settings taken at Start; the worker reads only these.
    int Total = 0, Sleep = 0;
    FXDelayPlan DelayPlan{0, 1};
    bool Latency = false, CanSkip = true, Loop = false, LoopDelay = false;
};

FXAnimationController::FXAnimationController(QObject *AOwner) : QObject(AOwner) {}

FXAnimationController::~FXAnimationController()
{
    if (FRun)
        FRun->Terminated = true;
}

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
    FComponentBased = FComponent != nullptr;
    if (!FComponentBased && StartFromCurrent)
        return;
    if (FComponentBased && !PropertyUsable())
        return;
    FStep = 0;
    const FXStepPlan plan = ComputeStepPlan(FDuration, FSteps);
    FTotal = plan.TotalSteps;
    FSleep = plan.SleepMs;
    auto run = std::make_shared<Run>();
    run->Owner = this;
    run->Total = FTotal;
    run->Sleep = FSleep;
    run->DelayPlan = ComputeDelayPlan(FDelay, FDelayMaxSegment);
    run->Latency = LatencyAdjustments;
    run->CanSkip = LatencyCanSkipSteps;
    run->Loop = Loop;
    run->LoopDelay = LoopDelay;
    FRun = run;
    FStatus = FXTaskStatus::Running;
    RunOnUIThread([] {}); // make sure the hand-over target exists on this (UI) thread
    std::thread([run] { Work(run); }).detach();
}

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
    if (FRun)
        FRun->Terminated = true;
    FRun.reset();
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
    FStatus = Value ? FXTaskStatus::Paused : FXTaskStatus::Running;
    if (FRun)
        FRun->Paused = Value;
}

double FXAnimationController::Percent() const
{
    if (FStatus == FXTaskStatus::Stopped || FTotal < 2)
        return 1;
    return double(FStep) / (FTotal - 1);
}

// Runs on the worker thread. Only `run` is read here; the controller is touched inside the
// UI-thread closures, after checking run->Terminated there.
void FXAnimationController::Work(std::shared_ptr<Run> run)
{
    auto ui = [&run](const std::function<void(FXAnimationController *)> &fn) {
        return RunOnUIThread([&run, &fn] {
            if (!run->Terminated)
                fn(run->Owner);
        }) && !run->Terminated;
    };
    auto sleepMs = [](int ms) {
        if (ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    };
    auto delay = [&] {
        for (int i = 0; i < run->DelayPlan.Count && !run->Terminated; ++i)
            sleepMs(run->DelayPlan.SegmentMs);
    };

    delay();
    if (run->Terminated)
        return;
    if (!ui([](FXAnimationController *c) {
            c->BeginRun();
            if (c->OnStart)
                c->OnStart(c);
        }))
        return;
    for (;;) {
        int step = 0;
        while (step < run->Total) {
            if (run->Terminated)
                return;
            if (run->Paused) {
                sleepMs(5);
                continue;
            }
            qint64 elapsed = 0;
            if (!ui([step, run, &elapsed](FXAnimationController *c) {
                    c->FStep = step;
                    c->ApplyStep(step, run->Total);
                    QElapsedTimer t;
                    t.start();
                    if (c->OnStep)
                        c->OnStep(c, step, run->Total);
                    elapsed = t.elapsed();
                }))
                return;
            if (step != run->Total - 1 && run->Sleep > 0) {
                int wait = run->Sleep;
                if (run->Latency)
                    wait = LatencyAdjust(step, run->Total, elapsed, run->Sleep, run->CanSkip);
                sleepMs(wait);
            }
            ++step;
        }
        if (run->Terminated)
            return;
        if (!run->Loop) {
            ui([](FXAnimationController *c) {
                c->FStatus = FXTaskStatus::Stopped;
                c->FRun.reset();
                if (c->OnFinish)
                    c->OnFinish(c);
            });
            return;
        }
        if (run->LoopDelay)
            delay();
        if (run->Terminated)
            return;
        if (!ui([](FXAnimationController *c) {
                if (c->LoopInverse)
                    c->Inverse = !c->Inverse;
                if (c->OnLoop)
                    c->OnLoop(c);
            }))
            return;
    }
}

bool FXIntAnim::AcceptsType(int MetaTypeId) const
{
    return MetaTypeId == QMetaType::Int || MetaTypeId == QMetaType::LongLong ||
           MetaTypeId == QMetaType::UInt || MetaTypeId == QMetaType::ULongLong ||
           MetaTypeId == QMetaType::Long || MetaTypeId == QMetaType::Short;
}

void FXIntAnim::BeginRun()
{
    if (StartFromCurrent)
        StartValue = ReadTarget().toInt();
    FBase = StartValue;
    FDelta = EndValue - StartValue;
}

void FXIntAnim::ApplyStep(int Step, int Total)
{
    FCurrentValue = AnimationValue(Kind, Step, Total, FBase, FDelta, Inverse);
    if (Component())
        WriteTarget(FCurrentValue);
}
