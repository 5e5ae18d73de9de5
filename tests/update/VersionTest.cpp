// Parse, compare and text form of the version records. Built twice: against the record-only
// library (TVersion alone, as the uninstaller links it) and with the update client (both records).
#include "Vtr.Version.h"
#ifndef VTR_VERSION_RECORD_ONLY
#include "VFX.Version.h"
#endif

#include <QJsonObject>
#include <gtest/gtest.h>

#include "support/QtPrinters.h"

namespace {

// Empty fixture; each TYPED_TEST runs once for every type in Records.
template <typename V>
class VersionTest : public ::testing::Test
{
};

#ifdef VTR_VERSION_RECORD_ONLY
using Records = ::testing::Types<TVersion>;
#else
using Records = ::testing::Types<TVersion, FXVersion>;
#endif
TYPED_TEST_SUITE(VersionTest, Records);

// An input text and the Major, Minor, Maintenance and Build it should parse to.
struct ParseCase
{
    const char *Text;
    qint32 Numbers[4];
};

TYPED_TEST(VersionTest, ParsesEachSeparatorAndPieceCount)
{
    // '.', ',' and '-' all separate pieces. Missing pieces become 0, pieces past the fourth are
    // dropped, blanks around pieces are allowed, and the largest qint32 still parses.
    const ParseCase cases[] = {
        {"1.1.0.0", {1, 1, 0, 0}},   {"1,1,0,0", {1, 1, 0, 0}},     {"1-1-0-0", {1, 1, 0, 0}},
        {"2", {2, 0, 0, 0}},         {"1.2.3.4.5", {1, 2, 3, 4}},   {"1.2", {1, 2, 0, 0}},
        {"10.20.30.40", {10, 20, 30, 40}}, {" 3 . 4 ", {3, 4, 0, 0}},
        {"2147483647", {2147483647, 0, 0, 0}},
    };
    for (const ParseCase &c : cases) {
        // Starting from 9s shows that Parse overwrites the pieces the text lacks.
        TypeParam v(9, 9, 9, 9);
        v.Parse(c.Text);
        EXPECT_EQ(v.Major, c.Numbers[0]) << c.Text;
        EXPECT_EQ(v.Minor, c.Numbers[1]) << c.Text;
        EXPECT_EQ(v.Maintenance, c.Numbers[2]) << c.Text;
        EXPECT_EQ(v.Build, c.Numbers[3]) << c.Text;
    }
}

TYPED_TEST(VersionTest, BadPieceFailsWithTheEarlierNumbersSet)
{
    TypeParam v(9, 9, 9, 9);
    EXPECT_THROW(v.Parse("1.2.x"), EConvertError);
    EXPECT_EQ(v.Major, 1);
    EXPECT_EQ(v.Minor, 2);
    EXPECT_EQ(v.Maintenance, 0);
    EXPECT_EQ(v.Build, 0);
    // "." wins over "," and "-": the other pieces must then be numbers on their own.
    TypeParam mixed;
    // Split at '.', the second piece "8,9" is not a number.
    EXPECT_THROW(mixed.Parse("7.8,9"), EConvertError);
    EXPECT_EQ(mixed.Major, 7);
    // An empty text, letters, an empty piece, a value past 32 bits, hex and a prefix each fail.
    for (const char *bad : {"", "abc", "1..2", "4294967296", "1.2.3.0x10", "v1.0"})
        EXPECT_THROW(TypeParam().Parse(bad), EConvertError) << bad;
}

TYPED_TEST(VersionTest, ComparesNumberByNumber)
{
    struct Case
    {
        TypeParam A, B;
        int Expected;
    };
    const Case cases[] = {
        {TypeParam(1, 10, 0, 0), TypeParam(1, 9, 0, 0), 1},
        {TypeParam(1, 1, 0, 1), TypeParam(1, 1, 0, 0), 1},
        {TypeParam(1, 1, 0, 0), TypeParam(1, 1, 0, 0), 0},
        {TypeParam(1, 99, 99, 99), TypeParam(2, 0, 0, 0), -1},
        {TypeParam(1, 2, 3, 4), TypeParam(1, 2, 4, 0), -1},
    };
    // Each pair is also checked the other way round, so CompareTo has to be antisymmetric. 1.10 is
    // newer than 1.9 because the pieces are compared as numbers.
    for (const Case &c : cases) {
        EXPECT_EQ(c.A.CompareTo(c.B), c.Expected) << c.A.ToString(true).toStdString();
        EXPECT_EQ(c.B.CompareTo(c.A), -c.Expected);
        EXPECT_EQ(c.A.NewerThan(c.B), c.Expected == 1);
        EXPECT_EQ(c.A.OlderThan(c.B), c.Expected == -1);
        EXPECT_EQ(c.A == c.B, c.Expected == 0);
        EXPECT_EQ(c.A != c.B, c.Expected != 0);
    }
    // The reply kept from the service does not take part.
    TypeParam withReply(1, 0, 0, 0);
    withReply.APIResponse.insert("version", "2.0.0.0");
    EXPECT_TRUE(withReply == TypeParam(1, 0, 0, 0));
}

TYPED_TEST(VersionTest, TextFormsAndEmptiness)
{
    // ToString without an argument drops the build, the same as false.
    const TypeParam v("1.1.0.0");
    EXPECT_EQ(v.ToString(), "1.1.0");
    EXPECT_EQ(v.ToString(true), "1.1.0.0");
    EXPECT_EQ(v.ToString(false), "1.1.0");
    EXPECT_EQ(TypeParam(4, 3, 2, 1).ToString("-", true), "4-3-2-1");
    // Text with a ',' separator parses back to the same record.
    EXPECT_EQ(TypeParam(TypeParam(4, 3, 2, 1).ToString(",", true)), TypeParam(4, 3, 2, 1));

    EXPECT_TRUE(TypeParam().Empty());
    // Any non-zero piece, even the build alone, makes a record non-empty.
    EXPECT_FALSE(TypeParam(0, 0, 0, 1).Empty());
    TypeParam c(1, 2, 3, 4);
    c.APIResponse.insert("version", "1.2.3.4");
    c.Clear();
    EXPECT_TRUE(c.Empty());
    EXPECT_FALSE(c.APIResponse.isEmpty()) << "Clear leaves the service's reply";
}

// Returns the member only when it is a string, and member names must match exactly; any other case
// gives "".
TYPED_TEST(VersionTest, DownloadLinkReadsOnlyStringMembers)
{
    TypeParam v;
    EXPECT_EQ(v.GetDownloadLink("updateurl"), "");
    v.APIResponse.insert("updateurl", "https://example.invalid/setup");
    v.APIResponse.insert("size", 12);
    v.APIResponse.insert("nested", QJsonObject{{"updateurl", "x"}});
    EXPECT_EQ(v.GetDownloadLink("updateurl"), "https://example.invalid/setup");
    EXPECT_EQ(v.GetDownloadLink("size"), "");
    EXPECT_EQ(v.GetDownloadLink("nested"), "");
    EXPECT_EQ(v.GetDownloadLink("UpdateURL"), "") << "member names are exact";
}

TEST(VersionText, HtmlCleaningDropsBlanksReturnsAndOnePairOfQuotes)
{
    EXPECT_EQ(vtrversion::CleanHtmlVersionText("  '1.2.0.0'\r\n"), "1.2.0.0");
    EXPECT_EQ(vtrversion::CleanHtmlVersionText("1.2\r.3"), "1.2.3");
    EXPECT_EQ(vtrversion::CleanHtmlVersionText("'a''b'"), "a'b");
    // A lone quote is left as it is.
    EXPECT_EQ(vtrversion::CleanHtmlVersionText("'"), "'");
}

} // namespace
