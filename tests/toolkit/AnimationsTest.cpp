// Curves, step plans and the three animation facilities, run for real.
#include "ToolkitTestSupport.h"
#include "VFX.Animation.Component.h"
#include "VFX.Animations.h"
#include "VFX.Controls.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace {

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
    const std::vector<int> rev = Values(FXAnimationKind::ReverseExpo, 20, 0, 100);
    EXPECT_EQ(rev.front(), 0);
    EXPECT_EQ(rev.back(), 100);
    EXPECT_GT(rev[4], 60); // most of the way after a fifth of the steps
    const std::vector<int> expo = Values(FXAnimationKind::Exponential, 20, 0, 100);
    EXPECT_EQ(expo.back(), 100);
    EXPECT_LT(expo[10], 15);
    for (FXAnimationKind k : {FXAnimationKind::Wobbly, FXAnimationKind::Pulse}) {
        const std::vector<int> v = Values(k, 30, 10, 110);
        EXPECT_EQ(v.front(), 10);
        EXPECT_EQ(v.back(), 10);
    }
    EXPECT_EQ(Values(FXAnimationKind::Sinus, 10, 0, 100).back(), 100);
    EXPECT_EQ(Values(FXAnimationKind::SinusArc, 11, 0, 100)[5], 50);
    EXPECT_EQ(Values(FXAnimationKind::SinusArc, 11, 0, 100).back(), 100);
    for (int v : Values(FXAnimationKind::Random, 50, 0, 100)) {
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 100);
    }
}

TEST(VfxCurves, SpringPullsBackThenSwingsAndMirrorsForFallingValues)
{
    const std::vector<int> up = Values(FXAnimationKind::Spring, 50, 0, 100);
    const std::vector<int> down = Values(FXAnimationKind::Spring, 50, 0, -100);
    EXPECT_EQ(up.front(), 0);
    EXPECT_LT(*std::min_element(up.begin(), up.end()), -15);
    EXPECT_GE(up.back(), 95);
    for (size_t i = 0; i < up.size(); ++i)
        EXPECT_NEAR(down[i], -up[i], 1) << "step " << i;
}

TEST(VfxStepPlan, FromDurationAndSteps)
{
    const struct { double duration; int steps; int total; int sleep; } cases[] = {
        {1.0, 0, 100, 10}, {0.5, 0, 50, 10}, {0.0, 0, 2, 1}, {0.2, 8, 8, 25}, {0.005, 0, 2, 10}, {0.0, 5, 5, 1}, {2.0, 1, 2, 1000}};
    for (const auto &c : cases) {
        const FXStepPlan p = ComputeStepPlan(c.duration, c.steps);
        EXPECT_EQ(p.TotalSteps, c.total) << c.duration << "/" << c.steps;
        EXPECT_EQ(p.SleepMs, c.sleep) << c.duration << "/" << c.steps;
    }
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
    EXPECT_EQ(LatencyAdjust(step, 100, 50, 10, true), 0);
    EXPECT_EQ(step, 14); // five periods of UI time: four steps skipped
    step = 96;
    LatencyAdjust(step, 100, 100, 10, true);
    EXPECT_EQ(step, 98);
    step = 10;
    EXPECT_EQ(LatencyAdjust(step, 100, 4, 10, true), 6);
    EXPECT_EQ(step, 10);
    LatencyAdjust(step, 100, 50, 10, false);
    EXPECT_EQ(step, 10);
}

TEST(VfxEasing, EndpointsAndKnownPoints)
{
    using namespace TIntAniCollection;
    for (int f = afkLinear; f <= afkCircle; ++f)
        for (int k = akIn; k <= akInOut; ++k) {
            const TAniFunction fn = Get(TAniKind(k), TAniFunctionKind(f));
            EXPECT_NEAR(fn(1), 1, 0.002) << f << "/" << k;
            EXPECT_NEAR(fn(0), 0, 0.002) << f << "/" << k;
        }
    EXPECT_FLOAT_EQ(Get(akIn, afkQuadratic)(0.5f), 0.25f);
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

TEST(VfxIntAnim, WritesANestedPropertyOnTheUIThread)
{
    Target target;
    FXIntAnim anim;
    anim.SetComponent(&target);
    anim.PropertyName = QStringLiteral("MarginsFill.Left");
    anim.StartValue = 0;
    anim.EndValue = 40;
    anim.SetDuration(0.08);
    anim.SetSteps(8);
    std::vector<int> seen;
    int finished = 0;
    anim.OnStep = [&](QObject *, int, int) { seen.push_back(target.MarginsFill()->Left()); };
    anim.OnFinish = [&](QObject *) { ++finished; };
    anim.Start();
    ASSERT_TRUE(WaitFor([&] { return finished == 1; }));
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.back(), 40);
    EXPECT_EQ(seen.size(), 8u);
    EXPECT_EQ(anim.Status(), FXTaskStatus::Stopped);
    EXPECT_EQ(anim.Percent(), 1);
}

TEST(VfxIntAnim, RefusesUnusableTargets)
{
    Target target;
    FXIntAnim anim;
    anim.SetComponent(&target);
    for (const char *path : {"", "MarginsFill.Nope", "Nope.Left", "objectName"}) {
        anim.PropertyName = QString::fromLatin1(path);
        anim.Start();
        EXPECT_FALSE(anim.Running()) << path;
    }
    FXIntAnim free;
    free.StartFromCurrent = true;
    free.Start();
    EXPECT_FALSE(free.Running());
}

TEST(VfxIntAnim, StartWhileRunningIsIgnoredStopEndsAtOnceAndRestartUsesNewValues)
{
    FXIntAnim anim;
    anim.SetDuration(1);
    anim.StartValue = 0;
    anim.EndValue = 1000;
    std::vector<int> values;
    anim.OnStep = [&](QObject *, int, int) { values.push_back(anim.CurrentValue()); };
    int finished = 0;
    anim.OnFinish = [&](QObject *) { ++finished; };
    anim.Start();
    ASSERT_TRUE(WaitFor([&] { return values.size() >= 3; }));
    anim.StartValue = 500;
    anim.Start(); // ignored
    ASSERT_TRUE(WaitFor([&] { return values.size() >= 5; }));
    EXPECT_LT(values.back(), 500);
    anim.Stop();
    const size_t atStop = values.size();
    QTest::qWait(60);
    EXPECT_EQ(values.size(), atStop); // nothing arrives after Stop
    EXPECT_EQ(finished, 0);
    anim.EndValue = 520;
    anim.SetDuration(0.05);
    values.clear();
    anim.Start();
    ASSERT_TRUE(WaitFor([&] { return finished == 1; }));
    EXPECT_EQ(values.front(), 500);
    EXPECT_EQ(values.back(), 520);
}

TEST(VfxIntAnim, StartFromCurrentInverseAndDestructionMidRun)
{
    Target target;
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
    ASSERT_TRUE(WaitFor([&] { return done; }));
    EXPECT_EQ(target.MarginsFill()->Top(), 0);
    // Inverse runs from the end value back to the start.
    anim->StartFromCurrent = false;
    anim->StartValue = 0;
    anim->EndValue = 30;
    done = false;
    anim->StartInverse();
    ASSERT_TRUE(WaitFor([&] { return done; }));
    EXPECT_EQ(target.MarginsFill()->Top(), 0);
    // A controller destroyed while its worker waits on the UI thread: no crash, no late write.
    anim->Inverse = false;
    anim->SetDuration(2);
    anim->Start();
    QTest::qWait(30);
    delete anim;
    const int frozen = target.MarginsFill()->Top();
    QTest::qWait(50);
    EXPECT_EQ(target.MarginsFill()->Top(), frozen);
}

TEST(VfxIntAnim, LoopsInvertPauseAndDelay)
{
    FXIntAnim anim;
    anim.StartValue = 0;
    anim.EndValue = 10;
    anim.SetSteps(5);
    anim.SetDuration(0.02);
    anim.Loop = true;
    anim.LoopInverse = true;
    std::vector<int> values;
    int loops = 0;
    anim.OnStep = [&](QObject *, int, int) { values.push_back(anim.CurrentValue()); };
    anim.OnLoop = [&](QObject *) {
        if (++loops == 2)
            anim.Stop();
    };
    anim.Start();
    ASSERT_TRUE(WaitFor([&] { return !anim.Running(); }));
    EXPECT_EQ(values, (std::vector<int>{0, 2, 5, 7, 10, 10, 8, 5, 3, 0})); // inverse: 10 + trunc(-2.5) = 8
    // Paused: no values arrive until it is resumed.
    anim.Loop = false;
    anim.Inverse = false;
    anim.SetSteps(0);
    anim.SetDuration(0.5);
    values.clear();
    anim.Start();
    ASSERT_TRUE(WaitFor([&] { return values.size() >= 2; }));
    anim.SetPaused(true);
    EXPECT_EQ(anim.Status(), FXTaskStatus::Paused);
    QTest::qWait(30);
    const size_t paused = values.size();
    QTest::qWait(80);
    EXPECT_EQ(values.size(), paused);
    anim.SetPaused(false);
    ASSERT_TRUE(WaitFor([&] { return !anim.Running(); }));
    EXPECT_EQ(values.back(), 10);
    // A delay holds the first value back.
    anim.SetDuration(0);
    anim.SetDelay(0.2);
    values.clear();
    QElapsedTimer t;
    t.start();
    anim.Start();
    ASSERT_TRUE(WaitFor([&] { return !values.empty(); }));
    EXPECT_GE(t.elapsed(), 190);
}

TEST(VfxAsyncIntAnim, RunsInTheCallingThread)
{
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
    anim.Start();
    EXPECT_TRUE(finished);
    ASSERT_EQ(values.size(), 8u);
    EXPECT_EQ(values.front(), 0);
    EXPECT_EQ(values.back(), 255);
    // Stop from a callback cancels without OnFinish.
    values.clear();
    finished = false;
    anim.OnValue = [&](int v) {
        values.push_back(v);
        if (values.size() == 3)
            anim.Stop();
    };
    anim.Start();
    EXPECT_EQ(values.size(), 3u);
    EXPECT_FALSE(finished);
}

TEST(VfxTIntAni, TweensOnTheUIThreadAndStopsSafely)
{
    TIntAni ani(0, 255, akIn, afkLinear);
    ani.Duration = 100;
    ani.Step = 10;
    std::vector<int> values;
    bool done = false;
    ani.OnSync = [&](int v) { values.push_back(v); };
    ani.OnDone = [&] { done = true; };
    ani.Start();
    EXPECT_TRUE(ani.Running());
    ASSERT_TRUE(WaitFor([&] { return done; }));
    EXPECT_FALSE(ani.Running());
    ASSERT_EQ(values.size(), 11u); // ten frames and the final report
    EXPECT_EQ(values.front(), 26);
    EXPECT_EQ(values.back(), 255);
    // Destroyed mid-run: the callbacks never run again.
    auto *late = new TIntAni(0, 100);
    late->Duration = 500;
    int calls = 0;
    late->OnSync = [&](int) { ++calls; };
    late->Start();
    QTest::qWait(60);
    delete late;
    const int atDelete = calls;
    QTest::qWait(100);
    EXPECT_EQ(calls, atDelete);
    // Self-freeing form.
    auto *own = new TIntAni(0, 10);
    own->Duration = 20;
    own->FreeOnTerminate = true;
    bool ownDone = false;
    own->OnDone = [&] { ownDone = true; };
    own->Start();
    EXPECT_TRUE(WaitFor([&] { return ownDone; }));
}

} // namespace
