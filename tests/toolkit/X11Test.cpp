// Runs the X11 probe under a real X server that the test starts itself (xvfb-run -a), once per
// check (see tests/toolkit/x11/X11Probe.h).
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

class VfxX11 : public ::testing::TestWithParam<const char *>
{
};

TEST_P(VfxX11, RunsUnderARealWindowManager)
{
    if (!vtrtest::HaveProgram(QStringLiteral("xvfb-run")) || !vtrtest::HaveProgram(QStringLiteral("openbox")) ||
        !vtrtest::HaveProgram(QStringLiteral("xdotool")))
        GTEST_SKIP() << "xvfb-run, openbox and xdotool are needed (scripts/setup.sh installs them)";
    const QString probe = QCoreApplication::applicationDirPath() + QStringLiteral("/toolkit_x11_probe");
    QByteArray out;
    const int rc = vtrtest::RunProgram(QStringLiteral("xvfb-run"),
                                       {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x800x24"),
                                        probe, QString::fromLatin1(GetParam())},
                                       &out, 120000);
    EXPECT_EQ(rc, 0) << out.constData();
}

// The popup menu's checks join this list when they are added to the probe.
INSTANTIATE_TEST_SUITE_P(Checks, VfxX11, ::testing::Values("form-caption", "form-edges"),
                         [](const auto &info) {
                             std::string n = info.param;
                             for (char &c : n)
                                 if (c == '-')
                                     c = '_';
                             return n;
                         });

} // namespace
