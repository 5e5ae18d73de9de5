// The application error report, through a real program whose handlers throw.
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

// Exactly one visible dialog, closed by its Copy button, is wanted here, and the EAbort must open
// none.
TEST(VfxErrorReport, ShowsTheTextLetsTheProgramGoOnAndKeepsAbortsSilent)
{
    const QString probe = QCoreApplication::applicationDirPath() + QStringLiteral("/toolkit_error_probe");
    QByteArray out;
    // Runs the probe as its own process for up to 30000 ms and wants exit code 0, so the probe
    // must live through both thrown exceptions; its printed lines follow each failed check.
    ASSERT_EQ(vtrtest::RunProgram(probe, {}, &out, 30000), 0) << out.constData();
    const QString text = QString::fromUtf8(out);
    // The probe counts every 20 ms tick that finds a visible dialog, so 1 means the box was gone
    // after the Copy click.
    EXPECT_TRUE(text.contains(QStringLiteral("boxes=1\n"))) << out.constData();
    EXPECT_TRUE(text.contains(QStringLiteral("title=Application error\n"))) << out.constData();
    EXPECT_TRUE(text.contains(QStringLiteral("buttons=Close Copy Halt\n"))) << out.constData();
    // Copy put the exception's message on the clipboard.
    EXPECT_TRUE(text.contains(QStringLiteral("clipboard=Disk full\n"))) << out.constData();
}
