/*
 * Tests the command-line helpers on argument lists set through SetProgramArguments. The fixture's
 * Args always puts a fixed program path at index 0, so switches are counted from 1, and TearDown
 * resets to the application's real arguments. A switch is a '/' or '-' prefix followed by the
 * whole name, compared without regard to case. Normalising turns a leading '/' into '-', and the
 * rejoined text quotes arguments that contain spaces.
 */
#include "ServicesTestSupport.h"
#include "Vtr.Windows.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

class CommandLine : public ::testing::Test
{
protected:
    void TearDown() override { ResetProgramArguments(); }
    // Because of the program path in front, a case's first argument has index 1.
    static void Args(const QStringList &args) { SetProgramArguments(QStringList{"/opt/tidara/tidara"} + args); }
};

TEST_F(CommandLine, SwitchForms)
{
    // "--silent" matches only the name "-silent", partial names never match, and with several
    // matches the first index is returned (3 rather than 4 in the longer case).
    const struct
    {
        QStringList Args;
        const char *Name;
        int Index;
    } cases[] = {
        {{"/silent"}, "silent", 1},
        {{"-SILENT"}, "silent", 1},
        {{"-silent"}, "silent", 1},
        {{"--silent"}, "silent", -1},
        {{"silent"}, "silent", -1},
        {{"-start"}, "st", -1},
        {{"-st"}, "start", -1},
        {{"-"}, "", -1},
        {{"/"}, "", -1},
        {{"x", "-keep-data", "/silent", "-silent"}, "silent", 3},
        {{"x", "-keep-data", "/silent"}, "keep-data", 2},
        {{"--silent"}, "-silent", 1},
        {{}, "silent", -1},
    };
    for (const auto &c : cases) {
        Args(c.Args);
        EXPECT_EQ(FindSwitch(c.Name), c.Index) << c.Args.join(' ').toStdString() << " / " << c.Name;
        // HasSwitch must agree with FindSwitch for every case.
        EXPECT_EQ(HasSwitch(c.Name), c.Index != -1);
    }
}

TEST_F(CommandLine, NormalizedArgumentsAndRejoinedText)
{
    Args({"a b", "-x", "/silent", "/path/to/file", ""});
    EXPECT_EQ(ParamCount(), 5);
    EXPECT_EQ(ParamStr(0), "/opt/tidara/tidara");
    EXPECT_EQ(NormalizedParamStr(1), "a b");
    EXPECT_EQ(NormalizedParamStr(3), "-silent");
    // A leading '/' is changed even in a path, so "/path/to/file" becomes "-path/to/file".
    EXPECT_EQ(NormalizedParamStr(4), "-path/to/file");
    // An index past the end gives an empty string.
    EXPECT_EQ(NormalizedParamStr(6), "");
    EXPECT_EQ(GetParameterList(), (QStringList{"a b", "-x", "-silent", "-path/to/file", ""}));
    // Only the argument with a space is quoted; the empty last argument adds just a trailing
    // space.
    EXPECT_EQ(GetParameterString(), "\"a b\" -x -silent -path/to/file ");

    Args({"a b", "-x"});
    EXPECT_EQ(GetParameterString(), "\"a b\" -x");
    Args({});
    EXPECT_EQ(GetParameterString(), "");
    // ParamCount does not count the program path.
    EXPECT_EQ(ParamCount(), 0);
}

TEST_F(CommandLine, DefaultsToTheApplicationArguments)
{
    // This test sets no arguments, so the reset makes sure it reads the real application
    // arguments.
    ResetProgramArguments();
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    EXPECT_EQ(ParamStr(0), QCoreApplication::arguments().value(0));
    EXPECT_EQ(ParamCount(), QCoreApplication::arguments().size() - 1);
}

} // namespace
