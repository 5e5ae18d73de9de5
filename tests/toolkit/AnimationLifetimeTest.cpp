// Closing windows, quitting and freeing controls from their own callbacks while hundreds of
// animations run: the stress program must end normally (see AnimationStressProbe.cpp; build with
// -DVTR_ASAN=ON to run it under AddressSanitizer).
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

TEST(VfxAnimationLifetime, ClosingQuittingAndSelfDeletionWhileAnimationsRun)
{
    const QString probe = QCoreApplication::applicationDirPath() + QStringLiteral("/toolkit_animation_stress");
    for (const char *mode : {"close", "quit", "self"}) {
        QByteArray out;
        const int rc = vtrtest::RunProgram(probe, {QString::fromLatin1(mode)}, &out, 120000);
        EXPECT_EQ(rc, 0) << mode << "\n" << out.constData();
        // What the windows owned is gone with them; only the self-freeing tweens of the probe (10
        // per window, running for 5 s) and its one animation that outlives the application remain.
        EXPECT_TRUE(out.contains("after freeing the windows 41")) << mode << "\n" << out.constData();
    }
}

} // namespace
