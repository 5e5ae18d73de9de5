/*
 * Runs one process-wide animation clock and the animations driven by it. FXClockState holds a list
 * of tickers with due times: Schedule and Unschedule edit it, and Rearm keeps one precise
 * single-shot timer set to the earliest due time, whose timeout runs every due ticker through
 * RunDue. Manual mode swaps real time for a counter that Advance and Spend move, so steps can be
 * driven exactly. The curve and plan helpers serve the clock-driven controllers, the blocking
 * FXAsyncAnim loop and TIntAni with its easing table. RunOnUIThread hands calls from worker
 * threads to a Dispatcher on the UI thread and blocks until they have run.
 */
#include "VFX.Animations.h"

#include "VFX.Types.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QRandomGenerator>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace {

int Sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Lives on the UI thread; workers post their blocking calls to it. Cleared when the application
// object goes, so a late worker gives up instead of posting to a dead object.
class Dispatcher : public QObject
{
public:
    // Atomic because worker threads read it.
    static std::atomic<Dispatcher *> Current;
    // Destroyed with the application, which is its parent, so workers then see null.
    ~Dispatcher() override { Current = nullptr; }
};
std::atomic<Dispatcher *> Dispatcher::Current{nullptr};

// Creates the dispatcher only on the UI thread; from other threads it returns what exists,
// possibly null.
Dispatcher *EnsureDispatcher()
{
    Dispatcher *d = Dispatcher::Current;
    if (!d && QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        d = new Dispatcher;
        d->setParent(QCoreApplication::instance());
        Dispatcher::Current = d;
    }
    return d;
}

void SleepMs(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

// --- the animation clock ------------------------------------------------------------------------

// One per process, used on the UI thread only. Never freed: tickers may be destroyed after the
// application object (static objects), and they still take themselves off the list.
struct FXClockState
{
    // Null entries are holes left by Unschedule during a RunDue walk; Compact removes them.
    std::vector<FXAnimationTicker *> Tickers;
    // The timer is a child of the application, so it becomes null when the application goes and
    // Rearm then makes a new one.
    QPointer<QTimer> Timer;
    QElapsedTimer Real;
    bool Manual = false;
    qint64 ManualNow = 0;
    // RunDue nesting depth; while it is above zero, entries are not erased and Rearm waits for the
    // outer RunDue.
    int Ticking = 0;

    static FXClockState &Get()
    {
        static FXClockState *s = new FXClockState;
        return *s;
    }
    FXClockState() { Real.start(); }

    qint64 Now() const { return Manual ? ManualNow : Real.elapsed(); }

    static bool OnUIThread()
    {
        QCoreApplication *app = QCoreApplication::instance();
        return app && QThread::currentThread() == app->thread();
    }

    // Steps everything due at Now (a step may schedule the next one for Now again).
    void RunDue(qint64 Now)
    {
        ++Ticking;
        // Indexes, not iterators, because Tick may push_back new tickers; the size is read again,
        // so those are visited in the same pass. The pass cap ends tickers that keep rescheduling
        // themselves at Now.
        for (int pass = 0; pass < 100000; ++pass) {
            bool ran = false;
            for (size_t i = 0; i < Tickers.size(); ++i) {
                FXAnimationTicker *t = Tickers[i];
                if (!t || t->FDue < 0 || t->FDue > Now)
                    continue;
                const qint64 due = t->FDue;
                // Cleared before Tick, so a ticker that does not schedule again is idle and
                // Compact drops it.
                t->FDue = -1;
                ran = true;
                t->Tick(due);
            }
            if (!ran)
                break;
        }
        --Ticking;
        if (!Ticking)
            Compact();
        Rearm();
    }

    // Idle tickers are unlisted as well, so their next Schedule adds them to the list again.
    void Compact()
    {
        std::erase_if(Tickers, [](FXAnimationTicker *t) {
            if (t && t->FDue < 0)
                t->FListed = false;
            return !t || !t->FListed;
        });
    }

    // SetManual uses this to keep each ticker's distance to its due time.
    void Shift(qint64 By)
    {
        for (FXAnimationTicker *t : Tickers)
            if (t && t->FDue >= 0)
                t->FDue += By;
    }
    int Count() const
    {
        int n = 0;
        for (FXAnimationTicker *t : Tickers)
            n += t && t->FDue >= 0;
        return n;
    }

    // Real time: one single-shot timer for the earliest due time.
    void Rearm()
    {
        if (Ticking || !OnUIThread())
            return;
        qint64 next = -1;
        for (FXAnimationTicker *t : Tickers)
            if (t && t->FDue >= 0 && (next < 0 || t->FDue < next))
                next = t->FDue;
        if (Manual || next < 0) {
            if (Timer)
                Timer->stop();
            return;
        }
        if (!Timer) {
            QTimer *timer = new QTimer(QCoreApplication::instance());
            timer->setSingleShot(true);
            timer->setTimerType(Qt::PreciseTimer);
            QObject::connect(timer, &QTimer::timeout, timer, [] {
                FXClockState &c = FXClockState::Get();
                c.RunDue(c.Now());
            });
            Timer = timer;
        }
        // Clamped to 0..2^30 ms, so an overdue ticker fires on the next pass of the event loop.
        Timer->start(int(std::clamp<qint64>(next - Now(), 0, 1 << 30)));
    }
};

FXAnimationTicker::~FXAnimationTicker()
{
    Unschedule();
}

// Calls off the UI thread are ignored. Due times are clamped to 0 because -1 marks an idle ticker.
void FXAnimationTicker::Schedule(qint64 Due)
{
    FXClockState &c = FXClockState::Get();
    if (!FXClockState::OnUIThread())
        return;
    FDue = std::max<qint64>(0, Due);
    if (!FListed) {
        c.Tickers.push_back(this);
        FListed = true;
    }
    c.Rearm();
}

// During a RunDue walk the entry is nulled instead of erased, so the walk's indexes stay valid.
void FXAnimationTicker::Unschedule()
{
    FDue = -1;
    if (!FListed)
        return;
    FXClockState &c = FXClockState::Get();
    auto it = std::find(c.Tickers.begin(), c.Tickers.end(), this);
    if (it != c.Tickers.end()) {
        // While the clock walks the list only the entry is cleared.
        if (c.Ticking)
            *it = nullptr;
        else
            c.Tickers.erase(it);
    }
    FListed = false;
}

void FXAnimationTimer::start()
{
    FActive = true;
    Schedule(FXAnimationClock::Now() + FInterval);
}

// Negative intervals become 0; an active timer restarts from now.
void FXAnimationTimer::setInterval(int Ms)
{
    FInterval = std::max(0, Ms);
    if (FActive)
        start();
}

void FXAnimationTimer::stop()
{
    FActive = false;
    Unschedule();
}

// Example: interval 10, due 100: at now 104 the next tick is at 110, at now 115 it is at 115, so
// late ticks do not drift and do not pile up behind.
void FXAnimationTimer::Tick(qint64 Due)
{
    if (!FActive)
        return;
    if (FSingleShot)
        FActive = false;
    else
        Schedule(std::max(Due + std::max(1, FInterval), FXAnimationClock::Now()));
    // Emitted after rescheduling, so a slot that calls stop has the last word.
    emit timeout();
}

namespace FXAnimationClock {

qint64 Now()
{
    return FXClockState::Get().Now();
}

bool Manual()
{
    return FXClockState::Get().Manual;
}

// Example: manual at 500 with a ticker due at 520, switched off when real time is 900: the shift
// of +400 moves it to 920.
void SetManual(bool Value)
{
    FXClockState &c = FXClockState::Get();
    if (c.Manual == Value)
        return;
    // Waiting animations keep their distance to their next step across the switch.
    const qint64 before = c.Now();
    c.Manual = Value;
    if (Value)
        c.ManualNow = before;
    c.Shift(c.Now() - before);
    c.Rearm();
}

// Real mode just pumps events for Ms ms. Manual mode runs what is due now and then each
// millisecond in turn: Advance(3) from 10 runs at 10, 11, 12 and 13.
void Advance(int Ms)
{
    FXClockState &c = FXClockState::Get();
    if (!c.Manual) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < Ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return;
    }
    c.RunDue(c.ManualNow);
    for (int i = 0; i < Ms; ++i) {
        ++c.ManualNow;
        c.RunDue(c.ManualNow);
    }
}

// Manual time on the UI thread moves without running any ticker; otherwise the calling thread
// sleeps.
void Spend(int Ms)
{
    FXClockState &c = FXClockState::Get();
    if (c.Manual && FXClockState::OnUIThread())
        c.ManualNow += std::max(0, Ms);
    else
        SleepMs(Ms);
}

int ScheduledCount()
{
    return FXClockState::Get().Count();
}

} // namespace FXAnimationClock

// A is the progress from 0 to 1 over steps 0..T-1. Linear example: T = 5, s = 2, V = 40 gives A =
// 0.5 and 20. Exponential with V = 40 and A = 0.5 gives sqrt(41) - 1, about 5.4.
double AnimationOffset(FXAnimationKind Kind, int s, int T, double V)
{
    const double A = T > 1 ? double(s) / (T - 1) : 1.0;
    const int sg = Sign(V);
    const double aV = std::fabs(V);
    switch (Kind) {
    case FXAnimationKind::Linear:
        return A * V;
    case FXAnimationKind::Exponential:
        return sg * (std::pow(aV + 1, A) - 1);
    case FXAnimationKind::ReverseExpo:
        return V - sg * (std::pow(aV + 1, 1 - A) - 1);
    case FXAnimationKind::Random:
        // bounded(T) lies in [0, T), so the offset stays below V.
        return T > 0 ? double(QRandomGenerator::global()->bounded(T)) / T * V : 0;
    case FXAnimationKind::Spring: {
        const double u = (T - 1) / 5.0;
        const double t = V / 5;
        const double r = (t + V) * sg;
        if (s < u)
            return -t + sg * std::pow(std::fabs(t), 1 - s / u);
        // The swing is mirrored for falling values so both directions stay continuous at u.
        return sg * (std::fabs(r) - std::pow(std::fabs(r), 1 - (s - u) / (T - u))) - t;
    }
    case FXAnimationKind::Sinus:
        return std::sin(A * M_PI / 2) * V;
    case FXAnimationKind::SinusArc:
        // The first half rises to V/2 at A = 0.5; the second gives (sin(1.5 pi)/2 + 1)V = V/2
        // there and (0 + 1)V = V at A = 1.
        if (A <= 0.5)
            return std::sin(A * M_PI) / 2 * V;
        return (std::sin((A + 1) * M_PI) / 2 + 1) * V;
    // Wobbly and Pulse come back to 0 at A = 1.
    case FXAnimationKind::Wobbly:
        return std::sin(2 * M_PI * A) * V;
    case FXAnimationKind::Pulse:
        return std::sin(M_PI * A) * V;
    }
    return 0;
}

int AnimationValue(FXAnimationKind Kind, int Step, int Total, int StartValue, int Delta, bool Inverse)
{
    // Inverse runs from StartValue + Delta back to StartValue. Example: start 10, delta 40 gives
    // base 50 and V = -40, so the last step lands on 10.
    const int base = Inverse ? StartValue + Delta : StartValue;
    const double V = Inverse ? -double(Delta) : double(Delta);
    const double offset = AnimationOffset(Kind, Step, Total, V);
    // Curves that land on a whole number (sin(2 pi) is -2e-16, not 0) must not lose one to
    // truncation, or an animation would stop one short of its end value.
    const double nearest = std::nearbyint(offset);
    return base + (std::fabs(offset - nearest) < 1e-9 ? int(nearest) : VFX::Trunc(offset));
}

FXStepPlan ComputeStepPlan(double Duration, int Steps)
{
    if (Steps < 1) {
        if (Duration != 0)
            return {std::max(2, VFX::Round(Duration * 100)), 10};
        return {2, 1};
    }
    const int total = std::max(2, Steps);
    return {total, std::max(1, VFX::Trunc(Duration * 1000 / total))};
}

// Takes the largest of 1, 10 and 100 ms (up to index MaxSegment) that divides the delay, so
// FXAsyncAnim can check for cancellation between segments. Example: 1.5 s gives 15 segments of 100
// ms, or 1500 of 1 ms with MaxSegment 0.
FXDelayPlan ComputeDelayPlan(double Delay, int MaxSegment)
{
    const int d = VFX::Round(Delay * 1000);
    if (d <= 0)
        return {0, 1};
    const int segments[] = {1, 10, 100};
    int seg = 1;
    for (int i = std::min(MaxSegment, 2); i >= 0; --i)
        if (d % segments[i] == 0) {
            seg = segments[i];
            break;
        }
    return {d / seg, seg};
}

// The wait is the sleep less the time already spent, never below 0. Example with skipping: sleep
// 10, elapsed 35 gives ahead = 2, so step 5 of 200 becomes 7. The step never goes back and stops
// at Total - 2, so the caller's increment reaches at most the last step.
int LatencyAdjust(int &Step, int Total, qint64 ElapsedMs, int SleepMs, bool CanSkip)
{
    const int wait = int(std::max<qint64>(0, SleepMs - ElapsedMs));
    if (CanSkip && SleepMs > 0 && ElapsedMs >= 2 * SleepMs) {
        const int ahead = int(ElapsedMs / SleepMs) - 1;
        Step = std::max(Step, std::min(Step + ahead, Total - 2));
    }
    return wait;
}

// Returns false with no application, or from a worker before any UI-thread call has created the
// dispatcher. The blocking call keeps Fn's captures alive until it has run.
bool RunOnUIThread(const std::function<void()> &Fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    if (QThread::currentThread() == app->thread()) {
        EnsureDispatcher();
        Fn();
        return true;
    }
    Dispatcher *d = Dispatcher::Current;
    if (!d)
        return false;
    return QMetaObject::invokeMethod(d, Fn, Qt::BlockingQueuedConnection);
}

// --- FXAsyncAnim ----------------------------------------------------------------------------

void FXAsyncAnim::SetPaused(bool Value)
{
    // Only the status flips; Start's loop sees it on its next pass.
    if (FStatus == FXTaskStatus::Stopped)
        return;
    FStatus = Value ? FXTaskStatus::Paused : FXTaskStatus::Running;
}

// Counts against FTotal, not FTotal - 1 as the controller does.
double FXAsyncAnim::Percent() const
{
    if (FStatus == FXTaskStatus::Stopped || FTotal <= 0)
        return 1;
    return double(FStep) / FTotal;
}

// Runs the whole animation inside this call and returns only when it has finished or been
// cancelled.
void FXAsyncAnim::Start()
{
    if (FStatus != FXTaskStatus::Stopped)
        return;
    const FXStepPlan plan = ComputeStepPlan(FDuration, FSteps);
    FTotal = plan.TotalSteps;
    FSleep = plan.SleepMs;
    FStep = 0;
    FCancelled = false;
    FStatus = FXTaskStatus::Running;
    BeforeRun();
    const FXDelayPlan delay = ComputeDelayPlan(FDelay, FDelayMaxSegment);
    // The delay is spent segment by segment, so FCancelled is seen between segments.
    for (int i = 0; i < delay.Count && !FCancelled; ++i)
        FXAnimationClock::Spend(delay.SegmentMs);
    if (FCancelled) {
        FStatus = FXTaskStatus::Stopped;
        return;
    }
    if (OnStart)
        OnStart();
    while (FStep < FTotal) {
        if (FCancelled) {
            FStatus = FXTaskStatus::Stopped;
            return;
        }
        if (FStatus == FXTaskStatus::Paused) {
            FXAnimationClock::Spend(1);
            continue;
        }
        DoStep();
        // Taken after DoStep, so only the time spent in OnStep is taken off the wait.
        const qint64 before = FXAnimationClock::Now();
        if (OnStep)
            OnStep();
        if (FCancelled) {
            FStatus = FXTaskStatus::Stopped;
            return;
        }
        // No wait after the last step.
        if (FStep != FTotal - 1 && FSleep > 0) {
            int wait = FSleep;
            if (LatencyAdjustments)
                wait = LatencyAdjust(FStep, FTotal, FXAnimationClock::Now() - before, FSleep, LatencyCanSkipSteps);
            FXAnimationClock::Spend(wait);
        }
        ++FStep;
    }
    FStatus = FXTaskStatus::Stopped;
    if (OnFinish)
        OnFinish();
    // Nothing may touch members after this.
    if (FreeOnFinish)
        delete this;
}

void FXAsyncIntAnim::DoStep()
{
    FCurrentValue = AnimationValue(Kind, FStep, FTotal, StartValue, FDelta, Inverse);
    if (OnValue)
        OnValue(FCurrentValue);
}

// --- easing ---------------------------------------------------------------------------------

namespace TIntAniCollection {
namespace {
constexpr float kBack = 1.70158f;
float Lin(float p) { return p; }
float QuadIn(float p) { return p * p; }
float QuadOut(float p) { return 1 - (1 - p) * (1 - p); }
float QuadInOut(float p) { return p < 0.5f ? 2 * p * p : 1 - 2 * (p - 1) * (p - 1); }
float CubicIn(float p) { return p * p * p; }
float CubicOut(float p) { return 1 - std::pow(1 - p, 3.0f); }
float CubicInOut(float p) { return p < 0.5f ? 4 * p * p * p : 4 * std::pow(p - 1, 3.0f) + 1; }
float QuartIn(float p) { return std::pow(p, 4.0f); }
float QuartOut(float p) { return 1 - std::pow(1 - p, 4.0f); }
float QuartInOut(float p) { return p < 0.5f ? 8 * std::pow(p, 4.0f) : 1 - 8 * std::pow(p - 1, 4.0f); }
float QuintIn(float p) { return std::pow(p, 5.0f); }
float QuintOut(float p) { return 1 - std::pow(1 - p, 5.0f); }
float QuintInOut(float p) { return p < 0.5f ? 16 * std::pow(p, 5.0f) : 16 * std::pow(p - 1, 5.0f) + 1; }
float BackIn(float p) { return p * p * ((kBack + 1) * p - kBack); }
float BackOut(float p) { const float a = p - 1; return a * a * ((kBack + 1) * a + kBack) + 1; }
float BackInOut(float p)
{
    const float s2 = kBack * 1.525f;
    const float x = 2 * p;
    if (p < 0.5f)
        return 0.5f * x * x * ((s2 + 1) * x - s2);
    const float c = x - 2;
    return 0.5f * c * c * ((s2 + 1) * c + s2) + 1;
}
float BounceIn(float p) { return 1 - BounceOut(1 - p); }
float BounceInOut(float p) { return p < 0.5f ? 0.5f * (1 - BounceOut(1 - 2 * p)) : 0.5f * (BounceOut(2 * p - 1) + 1); }
float ExpoIn(float p) { return std::pow(2.0f, 10 * (p - 1)); }
float ExpoOut(float p) { return 1 - std::pow(2.0f, -10 * p); }
float ExpoInOut(float p)
{
    const float x = 2 * p;
    return p < 0.5f ? 0.5f * std::pow(2.0f, 10 * (x - 1)) : 0.5f * (2 - std::pow(2.0f, -10 * (x - 1)));
}
float SineIn(float p) { return 1 - std::cos(p * float(M_PI) / 2); }
float SineOut(float p) { return std::sin(p * float(M_PI) / 2); }
float SineInOut(float p) { return (1 - std::cos(p * float(M_PI))) / 2; }
// The clamps keep float rounding outside [0, 1] from taking a square root of a negative number.
float CircIn(float p) { return 1 - std::sqrt(std::max(0.0f, 1 - p * p)); }
float CircOut(float p) { return std::sqrt(std::max(0.0f, 1 - (p - 1) * (p - 1))); }
float CircInOut(float p)
{
    const float x = 2 * p;
    return p < 0.5f ? (1 - std::sqrt(std::max(0.0f, 1 - x * x))) / 2
                    : (std::sqrt(std::max(0.0f, 1 - (x - 2) * (x - 2))) + 1) / 2;
}
} // namespace

float BounceOut(float p)
{
    if (p < 0.36363636363636365f)
        return 7.5625f * p * p;
    if (p < 0.7352941176470588f) {
        p -= 0.5454545454545454f;
        return 7.5625f * p * p + 0.75f;
    }
    if (p < 0.9090909090909091f) {
        p -= 0.8181818181818182f;
        return 7.5625f * p * p + 0.9375f;
    }
    p -= 0.9545454545454546f;
    return 7.5625f * p * p + 0.984375f;
}

// Rows are indexed by Function and columns by Kind; values out of range fall back to Lin.
TAniFunction Get(TAniKind Kind, TAniFunctionKind Function)
{
    static const TAniFunction table[10][3] = {
        {Lin, Lin, Lin},
        {QuadIn, QuadOut, QuadInOut},
        {CubicIn, CubicOut, CubicInOut},
        {QuartIn, QuartOut, QuartInOut},
        {QuintIn, QuintOut, QuintInOut},
        {BackIn, BackOut, BackInOut},
        {BounceIn, BounceOut, BounceInOut},
        {ExpoIn, ExpoOut, ExpoInOut},
        {SineIn, SineOut, SineInOut},
        {CircIn, CircOut, CircInOut},
    };
    if (Function < afkLinear || Function > afkCircle || Kind < akIn || Kind > akInOut)
        return Lin;
    return table[Function][Kind];
}

} // namespace TIntAniCollection

// --- TIntAni --------------------------------------------------------------------------------

TIntAni::TIntAni(int AStartValue, int ADeltaValue, TAniKind AKind, TAniFunctionKind AFunction)
    : AniKind(AKind), AniFunctionKind(AFunction), StartValue(AStartValue), DeltaValue(ADeltaValue)
{
}

TIntAni::~TIntAni()
{
    *FAlive = false;
}

// Ends the run without OnDone. With FreeOnTerminate the deletion waits for a tick at now, marked
// by FDying.
void TIntAni::Terminate()
{
    FRunning = false;
    Unschedule();
    if (FreeOnTerminate && !FDying) {
        // Deleted on the next tick, never under the caller's feet.
        FDying = true;
        Schedule(FXAnimationClock::Now());
    }
}

// Calls from a worker are forwarded to the UI thread and block until handled. Ignored while
// running or dying.
void TIntAni::Start()
{
    if (!FXClockState::OnUIThread()) {
        RunOnUIThread([this] { Start(); });
        return;
    }
    if (FRunning || FDying)
        return;
    FFunction = TIntAniCollection::Get(AniKind, AniFunctionKind);
    FSteps = std::max(1, Step);
    FDurationMs = std::max(1, Duration);
    // Example: Duration 1000, Step 30 gives frames 33 ms apart.
    FFrameMs = VFX::Round(double(FDurationMs) / FSteps);
    FFrame = 0;
    FCurrentValue = StartValue;
    FRunning = true;
    Schedule(FXAnimationClock::Now() + std::max(0, DelayStartTime));
}

void TIntAni::Tick(qint64 Due)
{
    if (FDying) {
        delete this;
        return;
    }
    if (!FRunning)
        return;
    // Kept because OnSync may delete this object.
    const std::shared_ptr<bool> alive = FAlive;
    // Runs FSteps frames, then one more tick that sends the final OnSync and OnDone.
    if (FFrame < FSteps) {
        ++FFrame;
        const float p = float(FFrame) * FFrameMs / FDurationMs;
        FPercent = p;
        FCurrentValue = StartValue + VFX::Round(DeltaValue * double(FFunction(p)));
        // Frames keep their fixed times; a late tick catches up instead of stretching the run.
        Schedule(Due + FFrameMs);
        if (OnSync)
            OnSync(FCurrentValue);
        return;
    }
    FRunning = false;
    if (OnSync)
        OnSync(FCurrentValue);
    if (!*alive)
        return;
    // FRunning is checked again because OnSync may have started a new run.
    if (!FRunning && OnDone)
        OnDone();
    if (*alive && !FRunning && FreeOnTerminate)
        delete this;
}
