#pragma once
// FXAnimationController and FXIntAnim: a component that steps an integer from a start to an end
// value, one step per period of the animation clock on the UI thread (VFX.Animations.h), and can
// write it into a named, possibly nested, integer property of a target ("Margins.Left") through
// Qt's property system.
//
// Stop, Restart and the destructor take the run off the clock: no value or event arrives after
// they return, and nothing is left running that could touch a destroyed controller or target.

#include "VFX.Animations.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

// Splits Path at "."; walks every part but the last through QObject-valued properties. Returns
// the object holding the last part and leaves that part in Path; null when a part is missing.
QObject *ResolvePropertyPath(QObject *Object, QString &Path);

class FXAnimationController : public QObject, public FXAnimationTicker
{
    Q_OBJECT
public:
    explicit FXAnimationController(QObject *AOwner = nullptr);
    ~FXAnimationController() override;

    void Start();
    // Only when stopped: flip Inverse, then Start.
    void StartInverse();
    // When running or paused: the run ends at once (status Stopped), no OnFinish.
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

    void Tick(qint64 Due) override;

private:
    enum class Phase { Delay, Steps, LoopDelay };
    bool PropertyUsable() const;
    // A step's callbacks may stop, restart or delete the controller: true when this run goes on.
    bool Continues(const std::shared_ptr<bool> &Alive, unsigned Run) const
    {
        return *Alive && FRunId == Run && FStatus != FXTaskStatus::Stopped;
    }

    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
    unsigned FRunId = 0;
    Phase FPhase = Phase::Delay;
    qint64 FPausedDue = -1;
    int FDelayMs = 0;
    bool FRunLatency = false, FRunCanSkip = true, FRunLoop = false, FRunLoopDelay = false;
    FXTaskStatus FStatus = FXTaskStatus::Stopped;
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
