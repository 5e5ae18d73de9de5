#pragma once
// The toolkit's animation curves and the two animation facilities that need no target component:
// - FXAsyncAnim / FXAsyncIntAnim: the stepping of FXAnimationController (curves, step plan,
//   delay, latency adjustment) run in the calling thread, reporting through callbacks;
// - TIntAni: a worker thread that tweens an integer with a classic easing family and hands each
//   value to the UI thread synchronously (OnSync, OnDone).
// The component form (FXAnimationController, FXIntAnim) is in VFX.Animation.Component.
//
// Threads never touch a destroyed owner: every value reaches the UI thread through
// RunOnUIThread, and the closure checks the run's terminated flag there, on the UI thread, so
// once Stop/Terminate or the destructor has returned no further callback runs. Nothing on the UI
// thread ever waits for a worker (a worker may be waiting for the UI thread).

#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>

enum class FXAnimationKind { Linear = 0, Exponential, ReverseExpo, Random, Spring, Sinus, SinusArc, Wobbly, Pulse };
enum class FXTaskStatus { Stopped = 0, Running, Paused };

// Offset from the base value at step s of T (s = 0 .. T-1) for a total change V.
double AnimationOffset(FXAnimationKind Kind, int s, int T, double V);
// base + trunc(offset): base = Start and V = Delta, or base = Start + Delta and V = -Delta when
// Inverse.
int AnimationValue(FXAnimationKind Kind, int Step, int Total, int StartValue, int Delta, bool Inverse);

// Steps and the sleep between them for a run.
struct FXStepPlan
{
    int TotalSteps;
    int SleepMs;
};
FXStepPlan ComputeStepPlan(double Duration, int Steps);

// A delay is slept in Count segments of SegmentMs (the largest of 100, 10, 1 ms, limited by
// MaxSegment = 2, 1, 0, that divides it exactly).
struct FXDelayPlan
{
    int Count;
    int SegmentMs;
};
FXDelayPlan ComputeDelayPlan(double Delay, int MaxSegment = 2);

// Latency adjustment after a step that took ElapsedMs of UI time: returns the wait before the
// next step and moves Step ahead when steps may be skipped (never beyond Total - 2).
int LatencyAdjust(int &Step, int Total, qint64 ElapsedMs, int SleepMs, bool CanSkip);

// Runs Fn on the UI thread and waits for it (a direct call on the UI thread). Returns false when
// the application is gone and Fn did not run.
bool RunOnUIThread(const std::function<void()> &Fn);

// --- FXAsyncAnim ----------------------------------------------------------------------------

class FXAsyncAnim
{
public:
    virtual ~FXAsyncAnim() = default;
    // The whole run happens inside Start (it returns when the run is over). With FreeOnFinish
    // the object deletes itself after OnFinish (it must then be allocated with new).
    void Start();
    // Effective from a callback or another thread.
    void Stop() { FCancelled = true; }
    bool Running() const { return FStatus != FXTaskStatus::Stopped; }
    bool Paused() const { return FStatus == FXTaskStatus::Paused; }
    void SetPaused(bool Value);
    FXTaskStatus Status() const { return FStatus; }
    // step / total while running, else 1.
    double Percent() const;

    bool FreeOnFinish = false;
    FXAnimationKind Kind = FXAnimationKind::Linear;
    double Delay() const { return FDelay; }
    void SetDelay(double v) { if (v >= 0) FDelay = v; }
    int DelayMaxSegment() const { return FDelayMaxSegment; }
    void SetDelayMaxSegment(int v) { if (v >= 0) FDelayMaxSegment = v; }
    double Duration() const { return FDuration; }
    void SetDuration(double v) { if (v >= 0) FDuration = v; }
    int Steps() const { return FSteps; }
    void SetSteps(int v) { if (v > 0) FSteps = v; }
    bool Inverse = false;
    bool LatencyAdjustments = false;
    bool LatencyCanSkipSteps = true;
    std::function<void()> OnStart, OnStep, OnFinish;
    int CurrentStep() const { return FStep; }
    int TotalSteps() const { return FTotal; }

protected:
    virtual void BeforeRun() {}
    virtual void DoStep() {}

    std::atomic<FXTaskStatus> FStatus{FXTaskStatus::Stopped};
    std::atomic<bool> FCancelled{false};
    int FStep = 0;
    int FTotal = 0;
    int FSleep = 0;

private:
    double FDelay = 0;
    int FDelayMaxSegment = 2;
    double FDuration = 2.0;
    int FSteps = 0;
};

class FXAsyncIntAnim : public FXAsyncAnim
{
public:
    int StartValue = 0;
    int EndValue = 0;
    int CurrentValue() const { return FCurrentValue; }
    std::function<void(int)> OnValue;

protected:
    void BeforeRun() override { FDelta = EndValue - StartValue; }
    void DoStep() override;

private:
    int FDelta = 0;
    int FCurrentValue = 0;
};

// --- TIntAni --------------------------------------------------------------------------------

enum TAniKind { akIn, akOut, akInOut };
enum TAniFunctionKind { afkLinear, afkQuadratic, afkCubic, afkQuartic, afkQuintic, afkBack, afkBounce, afkExpo, afkSine, afkCircle };

// The easing functions (p in [0, 1]).
namespace TIntAniCollection {
using TAniFunction = float (*)(float);
TAniFunction Get(TAniKind Kind, TAniFunctionKind Function);
float BounceOut(float p);
} // namespace TIntAniCollection

class TIntAni
{
public:
    // Created idle ("suspended"): configure, then Start.
    TIntAni() = default;
    TIntAni(int AStartValue, int ADeltaValue, TAniKind AKind = akIn, TAniFunctionKind AFunction = afkLinear);
    // Stops the run without waiting for its thread; no callback runs afterwards.
    ~TIntAni();
    TIntAni(const TIntAni &) = delete;
    TIntAni &operator=(const TIntAni &) = delete;

    void Start();
    // Ends the run early; no callback runs after this returns. With FreeOnTerminate the object
    // still deletes itself when its thread has ended.
    void Terminate();
    bool Running() const { return FRunning; }
    int CurrentValue() const { return FCurrentValue; }
    float Percent() const { return FPercent; }
    int EndValue() const { return StartValue + DeltaValue; }

    int Step = 25;              // frame count
    TAniKind AniKind = akIn;
    TAniFunctionKind AniFunctionKind = afkLinear;
    int DelayStartTime = 0;     // ms
    int Duration = 400;         // ms
    int StartValue = 0;
    int DeltaValue = 0;
    // Delete the object on the UI thread once the run has ended (do not delete it yourself).
    bool FreeOnTerminate = false;
    std::function<void(int)> OnSync;
    std::function<void()> OnDone;

private:
    struct Run;
    std::shared_ptr<Run> FRun;
    bool FRunning = false;
    int FCurrentValue = 0;
    float FPercent = 0;
};
