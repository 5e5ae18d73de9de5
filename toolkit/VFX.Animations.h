#pragma once
// The toolkit's animation curves, the animation clock, and the two animation facilities that need
// no target component:
// - FXAsyncAnim / FXAsyncIntAnim: the stepping of FXAnimationController (curves, step plan,
//   delay, latency adjustment) run in the calling thread, reporting through callbacks;
// - TIntAni: tweens an integer with a classic easing family, one frame at a time (OnSync, OnDone).
// The component form (FXAnimationController, FXIntAnim) is in VFX.Animation.Component.
//
// Lifetime: TIntAni and FXAnimationController step on the UI thread, driven by the one animation
// clock (a timer of the UI thread), instead of a worker thread each. An animation that is
// destroyed, stopped or terminated is simply not stepped again, so no callback can outlive its
// control and nothing is left running when the application ends. The values, their timing
// (frame and step periods, delays, skipped steps under latency) and the events are the same as
// with a worker that hands each value to the UI thread.
//
// Tests switch the clock to manual time (FXManualAnimationClock) and move it with
// FXAnimationClock::Advance: animated values then never depend on how fast the machine is.

#include <QObject>
#include <QtGlobal>

#include <algorithm>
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

// --- the animation clock ------------------------------------------------------------------------

namespace FXAnimationClock {
// Milliseconds on the clock (monotonic; manual time while manual).
qint64 Now();
bool Manual();
// Manual time (tests): the clock stands still until Advance or Spend move it, and no timer steps
// the animations. Switching back to real time reschedules what is waiting.
void SetManual(bool Value);
// Manual time: moves the clock forward one millisecond at a time, stepping every animation that
// becomes due (so each step happens at its own time). Real time: lets the event loop run Ms.
void Advance(int Ms);
// Time passing without steps (a busy UI thread): manual time moves, real time sleeps.
void Spend(int Ms);
// Animations waiting for their next step.
int ScheduledCount();
} // namespace FXAnimationClock

// Manual animation time for the lifetime of the object (a test's scope).
class FXManualAnimationClock
{
public:
    FXManualAnimationClock() { FXAnimationClock::SetManual(true); }
    ~FXManualAnimationClock() { FXAnimationClock::SetManual(false); }
    FXManualAnimationClock(const FXManualAnimationClock &) = delete;
    FXManualAnimationClock &operator=(const FXManualAnimationClock &) = delete;
};

// Something the clock steps on the UI thread. Schedule asks for one Tick at a time on the clock;
// the destructor takes it off the clock.
class FXAnimationTicker
{
public:
    FXAnimationTicker() = default;
    virtual ~FXAnimationTicker();
    FXAnimationTicker(const FXAnimationTicker &) = delete;
    FXAnimationTicker &operator=(const FXAnimationTicker &) = delete;
    bool Scheduled() const { return FDue >= 0; }

protected:
    // UI thread only. Due is a clock time (FXAnimationClock::Now based).
    void Schedule(qint64 Due);
    void Unschedule();
    qint64 Due() const { return FDue; }
    // Runs once when the clock reaches the scheduled time (Due is that time). The object may be
    // deleted inside.
    virtual void Tick(qint64 Due) = 0;

private:
    friend struct FXClockState;
    qint64 FDue = -1;
    bool FListed = false;
};

// A repeating timer on the animation clock, for controls that step an animation themselves (a
// QTimer for animations): tests move it with FXAnimationClock::Advance like every animation. A
// late tick fires once and the rhythm continues from there, as with a QTimer.
class FXAnimationTimer : public QObject, public FXAnimationTicker
{
    Q_OBJECT
public:
    explicit FXAnimationTimer(QObject *Parent = nullptr) : QObject(Parent) {}
    int interval() const { return FInterval; }
    // As with a QTimer, a running timer starts its interval again.
    void setInterval(int Ms);
    bool isSingleShot() const { return FSingleShot; }
    void setSingleShot(bool Value) { FSingleShot = Value; }
    void start();
    void start(int Ms)
    {
        setInterval(Ms);
        start();
    }
    void stop();
    bool isActive() const { return FActive; }

signals:
    void timeout();

protected:
    void Tick(qint64 Due) override;

private:
    int FInterval = 0;
    bool FActive = false;
    bool FSingleShot = false;
};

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

class TIntAni : public FXAnimationTicker
{
public:
    // Created idle ("suspended"): configure, then Start.
    TIntAni() = default;
    TIntAni(int AStartValue, int ADeltaValue, TAniKind AKind = akIn, TAniFunctionKind AFunction = afkLinear);
    // Ends the run; no callback runs afterwards.
    ~TIntAni() override;

    // Starts the run on the UI thread (from another thread the start is handed to it).
    void Start();
    // Ends the run early; no callback runs after this returns. With FreeOnTerminate the object
    // deletes itself on the UI thread right after.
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

protected:
    void Tick(qint64 Due) override;

private:
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
    TIntAniCollection::TAniFunction FFunction = nullptr;
    bool FRunning = false;
    bool FDying = false;
    int FFrame = 0;       // frames shown so far
    int FFrameMs = 0;
    int FSteps = 1;
    int FDurationMs = 1;
    int FCurrentValue = 0;
    float FPercent = 0;
};
