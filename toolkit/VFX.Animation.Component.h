#pragma once
// FXAnimationController and FXIntAnim: a component that steps an integer from a start to an end
// value on its own worker thread, hands each value to the UI thread synchronously and can write
// it into a named, possibly nested, integer property of a target ("Margins.Left") through Qt's
// property system.
//
// Stop never waits for the worker: it flags the run as terminated and the UI-thread side of every
// hand-over checks that flag, so no value or event arrives after Stop (or the destructor) has
// returned, and a worker blocked on its hand-over cannot deadlock the UI thread.

#include "VFX.Animations.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

// Splits Path at "."; walks every part but the last through QObject-valued properties. Returns
// the object holding the last part and leaves that part in Path; null when a part is missing.
QObject *ResolvePropertyPath(QObject *Object, QString &Path);

class FXAnimationController : public QObject
{
    Q_OBJECT
public:
    explicit FXAnimationController(QObject *AOwner = nullptr);
    // Terminates a running worker without waiting for it.
    ~FXAnimationController() override;

    void Start();
    // Only when stopped: flip Inverse, then Start.
    void StartInverse();
    // When running or paused: terminate the worker, status Stopped at once, no OnFinish.
    void Stop();
    // When running or paused: Stop, then Start.
    void Restart();
    bool Running() const { return FStatus != FXTaskStatus::Stopped; }
    void SetRunning(bool Value) { Value ? Start() : Stop(); }
    bool Paused() const { return FStatus == FXTaskStatus::Paused; }
    void SetPaused(bool Value);
    FXTaskStatus Status() const { return FStatus; }
    // step / (total - 1) while running, else 1.
    double Percent() const;

    FXAnimationKind Kind = FXAnimationKind::Linear;
    double Delay() const { return FDelay; }
    void SetDelay(double v) { if (v >= 0) FDelay = v; }
    int DelayMaxSegment() const { return FDelayMaxSegment; }
    void SetDelayMaxSegment(int v) { if (v >= 0) FDelayMaxSegment = v; }
    double Duration() const { return FDuration; }
    void SetDuration(double v) { if (v >= 0) FDuration = v; }
    int Steps() const { return FSteps; }
    void SetSteps(int v) { if (v >= 0) FSteps = v; }
    bool Inverse = false;
    bool LatencyAdjustments = false;
    bool LatencyCanSkipSteps = true;
    bool Loop = false;
    bool LoopInverse = false;
    bool LoopDelay = false;
    bool StartFromCurrent = false;
    QString PropertyName;
    // The target whose property is written (may be null: values then only reach OnStep).
    QObject *Component() const { return FComponent; }
    void SetComponent(QObject *Value) { FComponent = Value; }

    std::function<void(QObject *Sender)> OnStart, OnFinish, OnLoop;
    std::function<void(QObject *Sender, int Step, int TotalSteps)> OnStep;

    int CurrentStep() const { return FStep; }
    int TotalSteps() const { return FTotal; }
    int SleepMs() const { return FSleep; }

protected:
    // Whether the property's type is one this animation writes.
    virtual bool AcceptsType(int MetaTypeId) const = 0;
    // Called on the UI thread at the start of a run, before the first step.
    virtual void BeginRun() = 0;
    // Value for a step; written to the target and kept, on the UI thread.
    virtual void ApplyStep(int Step, int Total) = 0;
    // Reads / writes the target's property (UI thread).
    QVariant ReadTarget() const;
    void WriteTarget(const QVariant &Value);

private:
    struct Run;
    bool PropertyUsable() const;
    static void Work(std::shared_ptr<Run> run);

    std::shared_ptr<Run> FRun;
    std::atomic<FXTaskStatus> FStatus{FXTaskStatus::Stopped};
    QPointer<QObject> FComponent;
    bool FComponentBased = false;
    double FDelay = 0;
    int FDelayMaxSegment = 2;
    double FDuration = 2.0;
    int FSteps = 0;
    int FStep = 0;
    int FTotal = 0;
    int FSleep = 0;
};

class FXIntAnim : public FXAnimationController
{
    Q_OBJECT
public:
    explicit FXIntAnim(QObject *AOwner = nullptr) : FXAnimationController(AOwner) {}
    int StartValue = 0;
    int EndValue = 0;
    int CurrentValue() const { return FCurrentValue; }
    int Delta() const { return FDelta; }

protected:
    bool AcceptsType(int MetaTypeId) const override;
    void BeginRun() override;
    void ApplyStep(int Step, int Total) override;

private:
    int FBase = 0;  // StartValue as fixed at the start of the run
    int FDelta = 0;
    int FCurrentValue = 0;
};
