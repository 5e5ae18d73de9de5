// Curves, step plans and the three animation facilities, run for real.
#include "ToolkitTestSupport.h"
#include "VFX.Animation.Component.h"
#include "VFX.Animations.h"
#include "VFX.Controls.h"

#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Builds the table AnimationValue gives for steps 0 to total-1, passing the span as end - start.
// The linear table below fits 255 * s / 7 truncated: step 1 is 36.4 → 36, step 3 is 109.3 → 109.
// The divisor is total - 1, so the last step lands exactly on the end value.
std::vector<int> Values(FXAnimationKind kind, int total, int start, int end, bool inverse = false)
{
    std::vector<int> v;
    for (int s = 0; s < total; ++s)
        v.push_back(AnimationValue(kind, s, total, start, end - start, inverse));
    return v;
}

TEST(VfxCurves, StepTablesFromTheCurveDefinitions)
{
    EXPECT_EQ(Values(FXAnimationKind::Linear, 8, 0, 255), (std::vector<int>{0, 36, 72, 109, 145, 182, 218, 255}));
    EXPECT_EQ(Values(FXAnimationKind::Linear, 8, 0, 100, true).front(), 100);
    EXPECT_EQ(Values(FXAnimationKind::Linear, 8, 0, 100, true).back(), 0);
    // ReverseExpo front-loads the movement and Exponential back-loads it. Both still start at 0
    // and finish on 100.
    const std::vector<int> rev = Values(FXAnimationKind::ReverseExpo, 20, 0, 100);
    EXPECT_EQ(rev.front(), 0);
    EXPECT_EQ(rev.back(), 100);
    EXPECT_GT(rev[4], 60); // most of the way after a fifth of the steps
    const std::vector<int> expo = Values(FXAnimationKind::Exponential, 20, 0, 100);
    EXPECT_EQ(expo.back(), 100);
    EXPECT_LT(expo[10], 15);
    // Wobbly and Pulse swing away and come back, so both ends equal the start value rather than
    // the end value.
    for (FXAnimationKind k : {FXAnimationKind::Wobbly, FXAnimationKind::Pulse}) {
        const std::vector<int> v = Values(k, 30, 10, 110);
        EXPECT_EQ(v.front(), 10);
        EXPECT_EQ(v.back(), 10);
    }
    EXPECT_EQ(Values(FXAnimationKind::Sinus, 10, 0, 100).back(), 100);
    // With 11 steps the middle step is index 5, where the arc is exactly halfway.
    EXPECT_EQ(Values(FXAnimationKind::SinusArc, 11, 0, 100)[5], 50);
    EXPECT_EQ(Values(FXAnimationKind::SinusArc, 11, 0, 100).back(), 100);
    // Random values stay in the half-open range [start, end), so 100 itself never appears.
    for (int v : Values(FXAnimationKind::Random, 50, 0, 100)) {
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 100);
    }
}

TEST(VfxCurves, SpringPullsBackThenSwingsAndMirrorsForFallingValues)
{
    // Feeding a negative span must give the same curve upside down. The tolerance of 1 allows for
    // truncation rounding the other way on negative numbers.
    const std::vector<int> up = Values(FXAnimationKind::Spring, 50, 0, 100);
    const std::vector<int> down = Values(FXAnimationKind::Spring, 50, 0, -100);
    EXPECT_EQ(up.front(), 0);
    // The pull-back goes below the start by more than 15% of the span before the swing carries it
    // to within 5 of the end.
    EXPECT_LT(*std::min_element(up.begin(), up.end()), -15);
    EXPECT_GE(up.back(), 95);
    for (size_t i = 0; i < up.size(); ++i)
        EXPECT_NEAR(down[i], -up[i], 1) << "step " << i;
}

TEST(VfxStepPlan, FromDurationAndSteps)
{
    // Each case is a duration in seconds, a requested step count (0 lets the duration choose), and
    // the expected step count and sleep. For example, 0.2 s over 8 steps sleeps 200 / 8 = 25 ms,
    // and 1 s with no count gives 100 steps of 10 ms. Zero or tiny durations still give at least 2
    // steps, and a single requested step becomes 2.
    const struct { double duration; int steps; int total; int sleep; } cases[] = {
        {1.0, 0, 100, 10}, {0.5, 0, 50, 10}, {0.0, 0, 2, 1}, {0.2, 8, 8, 25}, {0.005, 0, 2, 10}, {0.0, 5, 5, 1}, {2.0, 1, 2, 1000}};
    for (const auto &c : cases) {
        const FXStepPlan p = ComputeStepPlan(c.duration, c.steps);
        EXPECT_EQ(p.TotalSteps, c.total) << c.duration << "/" << c.steps;
        EXPECT_EQ(p.SleepMs, c.sleep) << c.duration << "/" << c.steps;
    }
    // A delay is cut into segments: 0.25 s is 25 segments of 10 ms, but 0.3 s is 3 of 100 ms, and
    // no delay is 0 segments of 1 ms.
    const struct { double delay; int count; int segment; } delays[] = {{0.25, 25, 10}, {0.3, 3, 100}, {0.007, 7, 1}, {0, 0, 1}};
    for (const auto &d : delays) {
        const FXDelayPlan p = ComputeDelayPlan(d.delay);
        EXPECT_EQ(p.Count, d.count) << d.delay;
        EXPECT_EQ(p.SegmentMs, d.segment) << d.delay;
    }
}

TEST(VfxStepPlan, LatencySkipsAheadButNotPastTheEnd)
{
    int step = 10;
    // Here 50 ms were spent against a 10 ms period with skipping allowed. The step moves forward
    // and the returned wait is 0 because the schedule is already late.
    EXPECT_EQ(LatencyAdjust(step, 100, 50, 10, true), 0);
    EXPECT_EQ(step, 14); // five periods of UI time: four steps skipped
    step = 96;
    // The skip is clamped at total - 2 (98 of 100), so the final step is still delivered rather
    // than jumped over.
    LatencyAdjust(step, 100, 100, 10, true);
    EXPECT_EQ(step, 98);
    step = 10;
    // Spending 4 ms, less than one period, skips nothing and returns the remaining 10 - 4 = 6 ms
    // to wait.
    EXPECT_EQ(LatencyAdjust(step, 100, 4, 10, true), 6);
    EXPECT_EQ(step, 10);
    // With skipping disabled the step stays put however late the run is.
    LatencyAdjust(step, 100, 50, 10, false);
    EXPECT_EQ(step, 10);
}

TEST(VfxEasing, EndpointsAndKnownPoints)
{
    using namespace TIntAniCollection;
    // Relies on afkLinear..afkCircle and akIn..akInOut being contiguous enum ranges, so every
    // curve is checked in every direction.
    for (int f = afkLinear; f <= afkCircle; ++f)
        for (int k = akIn; k <= akInOut; ++k) {
            const TAniFunction fn = Get(TAniKind(k), TAniFunctionKind(f));
            EXPECT_NEAR(fn(1), 1, 0.002) << f << "/" << k;
            EXPECT_NEAR(fn(0), 0, 0.002) << f << "/" << k;
        }
    EXPECT_FLOAT_EQ(Get(akIn, afkQuadratic)(0.5f), 0.25f);
    // The known points follow the standard formulas. Out cubic at 0.5 is 1 - 0.5³ = 0.875, and
    // in-out quartic at 0.25 is 8 * 0.25⁴ = 0.03125.
    EXPECT_FLOAT_EQ(Get(akOut, afkCubic)(0.5f), 0.875f);
    EXPECT_FLOAT_EQ(Get(akInOut, afkQuartic)(0.25f), 0.03125f);
    EXPECT_LT(Get(akIn, afkBack)(0.2f), 0); // overshoots backwards first
    EXPECT_NEAR(BounceOut(0.5f), 7.5625f * (0.5f - 0.5454545f) * (0.5f - 0.5454545f) + 0.75f, 1e-5);
    EXPECT_NEAR(Get(akInOut, afkSine)(0.5f), 0.5f, 1e-6);
}

// A target with a nested object, like a control's margins.
class Target : public FXWindowsControl
{
public:
    using FXWindowsControl::FXWindowsControl;
};

// Every animation test runs on manual animation time: values depend on the clock, never on how
// fast the machine is.
class VfxClocked : public ::testing::Test
{
protected:
    // A fresh manual clock per test, so each test starts with nothing scheduled. Advance is a
    // shorthand for moving that clock forward.
    FXManualAnimationClock clock;
    static void Advance(int ms) { FXAnimationClock::Advance(ms); }
};

using VfxIntAnim = VfxClocked;
using VfxTIntAni = VfxClocked;
using VfxAnimationTimer = VfxClocked;

TEST_F(VfxIntAnim, WritesANestedPropertyOneStepPerPeriod)
{
    // 80 ms over 8 steps gives a 10 ms period. Values follow 40 * s / 7 truncated, so step 2 is
    // 11.4 → 11.
    Target target;
    FXIntAnim anim;
    anim.SetComponent(&target);
    anim.PropertyName = QStringLiteral("MarginsFill.Left");
    anim.StartValue = 0;
    anim.EndValue = 40;
    anim.SetDuration(0.08);
    anim.SetSteps(8);
    std::vector<int> seen;
    std::vector<qint64> at;
    int finished = 0;
    anim.OnStep = [&](QObject *, int, int) {
        seen.push_back(target.MarginsFill()->Left());
        at.push_back(FXAnimationClock::Now());
    };
    anim.OnFinish = [&](QObject *) { ++finished; };
    const qint64 t0 = FXAnimationClock::Now();
    anim.Start();
    EXPECT_TRUE(seen.empty()); // the first step comes from the clock, not from Start
    // Advancing by 0 fires whatever is due now, which delivers step 0 at t0.
    Advance(0);
    ASSERT_EQ(seen.size(), 1u);
    // Reaching 69 ms delivers steps at 10 through 60, seven in all. The eighth is due at 70, and
    // OnFinish follows it at once.
    Advance(69);
    EXPECT_EQ(seen.size(), 7u);
    EXPECT_EQ(finished, 0);
    Advance(1);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(seen, (std::vector<int>{0, 5, 11, 17, 22, 28, 34, 40}));
    for (size_t i = 0; i < at.size(); ++i)
        EXPECT_EQ(at[i] - t0, qint64(10 * i)) << i; // 80 ms / 8 steps, no wait after the last
    EXPECT_EQ(anim.Status(), FXTaskStatus::Stopped);
    EXPECT_EQ(anim.Percent(), 1);
    EXPECT_EQ(FXAnimationClock::ScheduledCount(), 0);
}

// Percent is step / (total - 1), so it runs from 0 to exactly 1 in 99ths. The hundred steps fall
// at 0, 10, …, 990 ms.
TEST_F(VfxIntAnim, DurationOneGivesAHundredStepsAndPercentInNinetyNinths)
{
    FXIntAnim anim;
    anim.SetDuration(1);
    anim.EndValue = 100;
    std::vector<double> percent;
    anim.OnStep = [&](QObject *, int, int total) {
        EXPECT_EQ(total, 100);
        percent.push_back(anim.Percent());
    };
    anim.Start();
    Advance(990);
    ASSERT_EQ(percent.size(), 100u);
    for (size_t i = 0; i < percent.size(); ++i)
        EXPECT_DOUBLE_EQ(percent[i], i / 99.0);
    EXPECT_FALSE(anim.Running());
}

TEST_F(VfxIntAnim, RefusesUnusableTargets)
{
    Target target;
    FXIntAnim anim;
    anim.SetComponent(&target);
    // An empty path, an unknown nested member and an unknown first part are all refused. So is
    // objectName, a real property of the target.
    for (const char *path : {"", "MarginsFill.Nope", "Nope.Left", "objectName"}) {
        anim.PropertyName = QString::fromLatin1(path);
        anim.Start();
        EXPECT_FALSE(anim.Running()) << path;
    }
    // Without a component there is nothing to read the current value from, so StartFromCurrent
    // refuses to run.
    FXIntAnim free;
    free.StartFromCurrent = true;
    free.Start();
    EXPECT_FALSE(free.Running());
}

TEST_F(VfxIntAnim, StartWhileRunningIsIgnoredStopEndsAtOnceAndRestartUsesNewValues)
{
    FXIntAnim anim;
    anim.SetDuration(1);
    anim.StartValue = 0;
    anim.EndValue = 1000;
    std::vector<int> values;
    anim.OnStep = [&](QObject *, int, int) { values.push_back(anim.CurrentValue()); };
    int finished = 0;
    anim.OnFinish = [&](QObject *) { ++finished; };
    // A 1 s run over 0..1000 steps by 1000 * s / 99, so the values are 0, 10, 20, …. Twenty
    // milliseconds reach the third step.
    anim.Start();
    Advance(20);
    ASSERT_EQ(values.size(), 3u);
    anim.StartValue = 500;
    // The run keeps its values: the 500 start is picked up only by the next real Start.
    anim.Start(); // ignored
    Advance(20);
    EXPECT_EQ(values, (std::vector<int>{0, 10, 20, 30, 40}));
    anim.Stop();
    EXPECT_FALSE(anim.Running());
    Advance(100);
    EXPECT_EQ(values.size(), 5u); // nothing arrives after Stop
    EXPECT_EQ(finished, 0);
    anim.EndValue = 520;
    anim.SetDuration(0.05);
    values.clear();
    // The new run goes from 500 to 520 in 0.05 s: 5 steps at 10 ms intervals, the last at 40 ms.
    anim.Start();
    Advance(40);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(values.front(), 500);
    EXPECT_EQ(values.back(), 520);
    // Stop and Start from inside a step: the old run delivers nothing more.
    values.clear();
    finished = 0;
    anim.StartValue = 0;
    anim.EndValue = 100;
    anim.SetDuration(0.1);
    anim.OnStep = [&](QObject *, int step, int) {
        values.push_back(anim.CurrentValue());
        // Checking StartValue lets the restart happen once. The restarted run then takes its new
        // values from the first step.
        if (step == 2 && anim.StartValue == 0) {
            anim.StartValue = 1000;
            anim.EndValue = 1100;
            anim.Restart();
        }
    };
    anim.Start();
    Advance(200);
    EXPECT_EQ(finished, 1);
    // The old run delivers 100 * s / 9 (0, 11, 22) and then nothing more. Only the restarted run
    // reaches OnFinish, so finished is 1.
    EXPECT_EQ(values, (std::vector<int>{0, 11, 22, 1000, 1011, 1022, 1033, 1044, 1055, 1066, 1077, 1088, 1100}));
}

TEST_F(VfxIntAnim, StartFromCurrentInverseAndDestructionMidRun)
{
    Target target;
    // StartFromCurrent must read this 70 from the target and not use StartValue.
    target.MarginsFill()->SetTop(70);
    auto *anim = new FXIntAnim;
    anim->SetComponent(&target);
    anim->PropertyName = QStringLiteral("MarginsFill.Top");
    anim->StartFromCurrent = true;
    anim->EndValue = 0;
    anim->SetDuration(0.05);
    bool done = false;
    anim->OnFinish = [&](QObject *) { done = true; };
    anim->Start();
    Advance(40);
    EXPECT_TRUE(done);
    EXPECT_EQ(target.MarginsFill()->Top(), 0);
    // Inverse runs from the end value back to the start.
    anim->StartFromCurrent = false;
    anim->StartValue = 0;
    anim->EndValue = 30;
    done = false;
    std::vector<int> values;
    anim->OnStep = [&](QObject *, int, int) { values.push_back(target.MarginsFill()->Top()); };
    anim->StartInverse();
    Advance(40);
    EXPECT_TRUE(done);
    // Inverse maps step s to 30 + trunc(-7.5 * s), giving 22.5 → 23 and 7.5 → 8.
    EXPECT_EQ(values, (std::vector<int>{30, 23, 15, 8, 0}));
    // A controller destroyed mid-run: no late write, nothing left on the clock.
    anim->Inverse = false;
    anim->SetDuration(2);
    // 2 s gives 200 steps, and 1990 * s / 199 is exactly 10 * s, so after 30 ms the target holds
    // 30.
    anim->EndValue = 1990;
    anim->OnStep = nullptr;
    anim->Start();
    Advance(30);
    EXPECT_EQ(target.MarginsFill()->Top(), 30); // step 3 of 200
    delete anim;
    EXPECT_EQ(FXAnimationClock::ScheduledCount(), 0);
    Advance(50);
    EXPECT_EQ(target.MarginsFill()->Top(), 30);
    // A target destroyed mid-run: the animation goes on without writing anywhere.
    auto *gone = new Target;
    // Deleting the target leaves a dangling component. The test requires that the run still ends
    // on schedule instead of writing through it.
    FXIntAnim orphan;
    orphan.SetComponent(gone);
    orphan.PropertyName = QStringLiteral("MarginsFill.Top");
    orphan.EndValue = 50;
    orphan.SetDuration(0.05);
    orphan.Start();
    Advance(10);
    delete gone;
    Advance(50);
    EXPECT_FALSE(orphan.Running());
}

TEST_F(VfxIntAnim, ADestroyedOwnerInsideItsOwnStepStopsEverything)
{
    auto *owner = new Target;
    // The animation is a QObject child of owner, so deleting owner deletes the animation during
    // its own callback.
    auto *anim = new FXIntAnim(owner);
    anim->SetDuration(0.1);
    anim->EndValue = 10;
    int steps = 0;
    anim->OnStep = [&](QObject *, int step, int) {
        ++steps;
        if (step == 3)
            delete owner; // frees the animation with it
    };
    anim->Start();
    Advance(200);
    // Steps 0 to 3 ran; nothing was delivered after the owner went.
    EXPECT_EQ(steps, 4);
    EXPECT_EQ(FXAnimationClock::ScheduledCount(), 0);
}

TEST_F(VfxIntAnim, LatencyAdjustmentSkipsStepsWhenTheUIIsSlow)
{
    FXIntAnim anim;
    anim.SetDuration(1);
    anim.EndValue = 99;
    anim.LatencyAdjustments = true;
    std::vector<int> steps;
    // The same OnStep serves both runs, so the second run is also slowed by 50 ms at step 10.
    anim.OnStep = [&](QObject *, int step, int) {
        steps.push_back(step);
        if (step == 10)
            FXAnimationClock::Spend(50); // a UI update lasting five step periods
    };
    anim.Start();
    Advance(1000);
    ASSERT_GE(steps.size(), 12u);
    EXPECT_EQ(steps[10], 10);
    // Steps 11 to 14 are skipped, yet the final step 99 is still delivered.
    EXPECT_EQ(steps[11], 15); // four steps skipped
    EXPECT_EQ(steps.back(), 99);
    // Without skipping the run keeps every step and only loses the wait.
    steps.clear();
    anim.LatencyCanSkipSteps = false;
    anim.Start();
    Advance(1000);
    EXPECT_EQ(steps.size(), 100u);
}

TEST_F(VfxIntAnim, LoopsInvertPauseAndDelay)
{
    FXIntAnim anim;
    anim.StartValue = 0;
    anim.EndValue = 10;
    // 20 ms over 5 steps gives a 5 ms period. Forward values are 10 * s / 4 truncated: 2.5 → 2 and
    // 7.5 → 7.
    anim.SetSteps(5);
    anim.SetDuration(0.02);
    anim.Loop = true;
    anim.LoopInverse = true;
    std::vector<int> values;
    int loops = 0;
    anim.OnStep = [&](QObject *, int, int) { values.push_back(anim.CurrentValue()); };
    // Stopping in the second OnLoop ends the run after one forward pass and one inverse pass, 10
    // values in total.
    anim.OnLoop = [&](QObject *) {
        if (++loops == 2)
            anim.Stop();
    };
    anim.Start();
    Advance(100);
    EXPECT_FALSE(anim.Running());
    EXPECT_EQ(values, (std::vector<int>{0, 2, 5, 7, 10, 10, 8, 5, 3, 0})); // inverse: 10 + trunc(-2.5) = 8
    // Paused: no values arrive until it is resumed, and then the run goes on where it was.
    anim.Loop = false;
    anim.Inverse = false;
    anim.SetSteps(0);
    // 0.5 s gives 50 steps of 10 ms. Ten milliseconds deliver the steps at 0 and 10.
    anim.SetDuration(0.5);
    values.clear();
    anim.Start();
    Advance(10);
    ASSERT_EQ(values.size(), 2u);
    anim.SetPaused(true);
    EXPECT_EQ(anim.Status(), FXTaskStatus::Paused);
    Advance(500);
    EXPECT_EQ(values.size(), 2u);
    anim.SetPaused(false);
    // The 500 ms paused time shifts every later due time. The remaining 48 steps end 480 ms after
    // the resume, so 479 ms is not yet enough.
    Advance(479);
    EXPECT_TRUE(anim.Running());
    Advance(1);
    EXPECT_FALSE(anim.Running());
    EXPECT_EQ(values.size(), 50u);
    EXPECT_EQ(values.back(), 10);
    // A delay holds the first value back: 0.2 s.
    anim.SetDuration(0);
    anim.SetDelay(0.2);
    values.clear();
    anim.Start();
    Advance(199);
    EXPECT_TRUE(values.empty());
    Advance(1);
    EXPECT_EQ(values.size(), 1u);
}

TEST(VfxAsyncIntAnim, RunsInTheCallingThread)
{
    // Start blocks and runs the whole animation, sleeping on the manual clock between values. That
    // is why everything is observed as soon as it returns.
    FXManualAnimationClock clock;
    FXAsyncIntAnim anim;
    anim.StartValue = 0;
    anim.EndValue = 255;
    anim.SetDuration(0.2);
    anim.SetSteps(8);
    anim.Kind = FXAnimationKind::Exponential;
    std::vector<int> values;
    anim.OnValue = [&](int v) { values.push_back(v); };
    bool finished = false;
    anim.OnFinish = [&] { finished = true; };
    const qint64 t0 = FXAnimationClock::Now();
    anim.Start();
    EXPECT_TRUE(finished);
    ASSERT_EQ(values.size(), 8u);
    EXPECT_EQ(values.front(), 0);
    EXPECT_EQ(values.back(), 255);
    // 0.2 s over 8 steps waits 25 ms between values.
    EXPECT_EQ(FXAnimationClock::Now() - t0, 7 * 25); // seven waits of 25 ms, none after the last
    // Stop from a callback cancels without OnFinish.
    values.clear();
    finished = false;
    anim.OnValue = [&](int v) {
        values.push_back(v);
        if (values.size() == 3)
            anim.Stop();
    };
    // The values are reported before Stop takes effect, so exactly 3 arrive.
    anim.Start();
    EXPECT_EQ(values.size(), 3u);
    EXPECT_FALSE(finished);
}

TEST_F(VfxTIntAni, TweensFrameByFrameAndStopsSafely)
{
    // 100 ms in 10 frames gives a 10 ms frame. Each frame reports round(255 * (i + 1) / 10), so
    // the first, at the 30 ms delay, is round(25.5) = 26.
    TIntAni ani(0, 255, akIn, afkLinear);
    ani.Duration = 100;
    ani.Step = 10;
    ani.DelayStartTime = 30;
    std::vector<int> values;
    bool done = false;
    ani.OnSync = [&](int v) { values.push_back(v); };
    ani.OnDone = [&] { done = true; };
    ani.Start();
    EXPECT_TRUE(ani.Running());
    Advance(29);
    EXPECT_TRUE(values.empty());
    Advance(1);
    EXPECT_EQ(values, std::vector<int>{26});
    // The run ends 100 ms after the delay, at 130 ms in all, which is when OnDone fires.
    Advance(99);
    EXPECT_FALSE(done);
    Advance(1);
    EXPECT_TRUE(done);
    EXPECT_FALSE(ani.Running());
    ASSERT_EQ(values.size(), 11u); // ten frames and the final report
    // The fifth frame is round(127.5) = 128. The eleventh value is the final report of the end
    // value.
    EXPECT_EQ(values[4], 128);
    EXPECT_EQ(values.back(), 255);
    // Destroyed mid-run: the callbacks never run again.
    auto *late = new TIntAni(0, 100);
    // With Step left unset the frame interval is Duration / 25, here 500 / 25 = 20 ms. The first
    // frame comes immediately, because there is no delay.
    late->Duration = 500;
    int calls = 0;
    late->OnSync = [&](int) { ++calls; };
    late->Start();
    Advance(60);
    EXPECT_EQ(calls, 4); // frames of 20 ms at 0, 20, 40, 60
    delete late;
    Advance(500);
    EXPECT_EQ(calls, 4);
    // Terminated from its own callback.
    TIntAni stopper(0, 100);
    stopper.Duration = 100;
    calls = 0;
    stopper.OnSync = [&](int) {
        // Terminate from inside OnSync must stop further frames, so exactly 3 calls are seen.
        if (++calls == 3)
            stopper.Terminate();
    };
    stopper.Start();
    Advance(200);
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(stopper.Running());
    // Self-freeing form, also when terminated early.
    auto *own = new TIntAni(0, 10);
    own->Duration = 20;
    own->FreeOnTerminate = true;
    bool ownDone = false;
    own->OnDone = [&] { ownDone = true; };
    own->Start();
    Advance(25); // 25 frames of round(20 / 25) = 1 ms
    EXPECT_TRUE(ownDone);
    auto *cut = new TIntAni(0, 10);
    cut->FreeOnTerminate = true;
    cut->Start();
    // Terminated before its end, a FreeOnTerminate tween must still free itself. One more
    // millisecond leaves the clock empty, with no tween left scheduled.
    Advance(30);
    cut->Terminate();
    Advance(1);
    EXPECT_EQ(FXAnimationClock::ScheduledCount(), 0);
}

TEST_F(VfxAnimationTimer, TicksOnTheClockAndStops)
{
    FXAnimationTimer timer;
    // The first tick comes one full interval after start, not at start.
    timer.setInterval(10);
    int ticks = 0;
    QObject::connect(&timer, &FXAnimationTimer::timeout, [&] {
        if (++ticks == 5)
            timer.stop();
    });
    timer.start();
    Advance(9);
    EXPECT_EQ(ticks, 0);
    Advance(1);
    EXPECT_EQ(ticks, 1);
    Advance(100);
    EXPECT_EQ(ticks, 5);
    EXPECT_FALSE(timer.isActive());
}

// On real time the clock's timer steps the animations by itself.
TEST(VfxRealClock, StepsWithoutTheTestDrivingIt)
{
    // 30 ms over 3 frames. No manual clock exists here, so real time drives the tween.
    TIntAni ani(0, 10);
    ani.Duration = 30;
    ani.Step = 3;
    bool done = false;
    ani.OnDone = [&] { done = true; };
    ani.Start();
    EXPECT_TRUE(WaitFor([&] { return done; }));
    EXPECT_EQ(ani.CurrentValue(), 10);
}

} // namespace
