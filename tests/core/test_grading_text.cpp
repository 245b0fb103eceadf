// Lenient reading of typed answers: normalised texts, numbers and clock times.
#include "core/marking/grading.h"

#include <gtest/gtest.h>
#include "support/qt_printers.h"

using namespace ilvor;
using grading::ClockTime;
using json::Json;

TEST(GradingNormalise, TrimsCollapsesAndStripsEndPunctuation)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {"  Hello,   World!! ", "Hello, World"},
        {"'cat'", "cat"},
        {"\"cat\"", "cat"},
        {"Mr. Smith.", "Mr. Smith"},
        {"   ", ""},
        {"...", ""},
        {"a  \t b", "a b"},
        {"a !", "a"},                                   // blank and mark stripped together
        {QString::fromUtf8("¡Hola!"), QString::fromUtf8("¡Hola")},
        {QString::fromUtf8("ﬁsh"), "fish"},             // ligature split by NFKC
        {QString::fromUtf8("１２"), "12"},               // full-width digits
        {QString::fromUtf8("a\u00a0\u2003b\u3000"), "a b"},  // Unicode white space
        {QString::fromUtf8("(x) - 50%"), "(x) - 50%"},  // other punctuation stays
        {QString::fromUtf8("\u201cok\u201d"), QString::fromUtf8("\u201cok\u201d")},
        {"Hello", "Hello"},                             // case kept
        // A point that opens a number stays; before anything else it goes.
        {".75", ".75"},
        {"'.75'", ".75"},
        {"..5", ".5"},
        {".x", "x"},
        {"-.5.", "-.5"},
        // The danda and the double danda end a sentence as the full stop does.
        {QString::fromUtf8("दूध।"), QString::fromUtf8("दूध")},
        {QString::fromUtf8("लड़के ॥"), QString::fromUtf8("लड़के")},
        {QString::fromUtf8("एक। दो।"), QString::fromUtf8("एक। दो")},
        // A byte order mark goes at both ends alike, also behind other end marks.
        {QStringLiteral("\uFEFFcat\uFEFF"), "cat"},
        {QStringLiteral(".\uFEFFcat"), "cat"},
        {QStringLiteral("cat \uFEFF!"), "cat"},
        {QStringLiteral("a\uFEFFb"), QStringLiteral("a\uFEFFb")},
        {QStringLiteral("1)\f\f\uFEFF\f0)"), QStringLiteral("1) \uFEFF 0)")},  // kept between blanks
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(grading::normalise_text(in), out) << in.toStdString();
        EXPECT_EQ(grading::normalise_text(out), out) << "not idempotent: " << in.toStdString();
    }
}

TEST(GradingNormalise, TakesOtherValuesInTextForm)
{
    EXPECT_EQ(grading::normalise_text(Json(7)), "7");
    EXPECT_EQ(grading::normalise_text(Json(2.0)), "2.0");
    EXPECT_EQ(grading::normalise_text(Json(nullptr)), "");
    EXPECT_EQ(grading::normalise_text(Json(" Cat! ")), "Cat");
}

TEST(GradingWord, FoldsCaseAndEndPunctuation)
{
    EXPECT_EQ(grading::detail::word(QString("Cat,")), "cat");
    EXPECT_EQ(grading::detail::word(QString("CAT")), "cat");
    EXPECT_EQ(grading::detail::word(QString::fromUtf8("STRAẞE.")), "strasse");  // full folding
}

TEST(GradingParseNumber, ReadsNumbersLeniently)
{
    const std::vector<std::pair<QString, double>> cases = {
        {" 12 ", 12}, {"12.0", 12}, {"+12", 12}, {"twelve", 12}, {"TWELVE!", 12}, {"Zero", 0},
        {"1,200", 1200}, {"1e3", 1000}, {"1E3", 1000}, {"-4", -4},
        {QString::fromUtf8("１２"), 12}, {QString::fromUtf8("\u0967\u0968"), 12},  // Devanagari
        {"12.", 12}, {".5", 0.5}, {".75", 0.75}, {"'.75'", 0.75}, {"-.5", -0.5}, {"-.5.", -0.5},
        {"1,000", 1000}, {QString::fromUtf8("\u0967\u0968\u0964"), 12}, {"1_000", 1000}, {"1_0.2_5e1", 102.5},
        {"2.5", 2.5}, {"1.e1", 10}, {"1e-400", 0}, {"-1e-400", 0},
        {"1.7976931348623157e308", 1.7976931348623157e308},  // the largest finite number
    };
    for (const auto& [in, out] : cases) {
        const auto value = grading::parse_number(in);
        ASSERT_TRUE(value) << in.toStdString();
        EXPECT_DOUBLE_EQ(*value, out) << in.toStdString();
    }
}

// The number box takes a decimal comma as well as a point. Digits grouped in
// threes keep their commas as thousands separators; a single comma in a number
// without a point that is no such grouping is a decimal comma; anything else
// drops its commas.
TEST(GradingParseNumber, ReadsACommaAsThousandsOnlyWhereTheDigitsAreGroupedInThrees)
{
    const std::vector<std::pair<QString, double>> cases = {
        // thousands separators
        {"1,200", 1200}, {"12,345,678", 12345678}, {"-1,200.5", -1200.5}, {"+999,999", 999999},
        {"1,000,000.25", 1000000.25},
        // a decimal comma
        {"3,5", 3.5}, {"0,75", 0.75}, {"12,5", 12.5}, {"-0,125", -0.125}, {"0,125", 0.125}, {"1,2", 1.2},
        {"1,20", 1.2}, {"1,2345", 1.2345}, {"1234,567", 1234.567}, {"00,125", 0.125}, {",5", 0.5},
        {"-,5", -0.5}, {"'0,75'", 0.75}, {"0,75.", 0.75},
        {QString::fromUtf8("１２，５"), 12.5},  // full-width digits and comma
        {QString::fromUtf8("१२,५"), 12.5},       // Devanagari digits
        // everything else reads as it always has
        {"5,", 5}, {"1.200", 1.2}, {"1,2,3", 123}, {"1,200,5", 12005}, {"1,20,000", 120000},
        {"Twelve,", 12},
    };
    for (const auto& [in, out] : cases) {
        const auto value = grading::parse_number(in);
        ASSERT_TRUE(value) << in.toStdString();
        EXPECT_DOUBLE_EQ(*value, out) << in.toStdString();
    }
    for (const QString& in : {QStringLiteral("12,5 cm"), QStringLiteral(","), QStringLiteral("-,"), QStringLiteral("1,x")})
        EXPECT_FALSE(grading::parse_number(in)) << in.toStdString();
}

TEST(GradingParseNumber, GivesNoneForWhatIsNoNumber)
{
    for (const QString& in : std::initializer_list<QString>{"", "twenty one", "1/2", QString::fromUtf8("½"), "12 cm", "1 000", "1__0",
                             "_1", "1_", "1_.5", "e3", "1e", ".", "-", "0x10", "one2",
                             // a typed answer is a finite number or none
                             "nan", "NaN", "-nan", "inf", "+inf", "Infinity", "-Infinity", "1e309", "-1e400",
                             "1.8e308", "100000000000000000000e300"})
        EXPECT_FALSE(grading::parse_number(in)) << in.toStdString();
    EXPECT_FALSE(grading::parse_number(Json(nullptr)));
}

TEST(GradingParseTime, ReadsTimesOnATwelveHourDial)
{
    const std::vector<std::pair<QString, ClockTime>> cases = {
        {"3:30", {3, 30}}, {"03.30", {3, 30}}, {"3 30", {3, 30}}, {" 3 : 30 ", {3, 30}},
        {"15:30", {3, 30}}, {"12 o'clock", {0, 0}}, {"12", {0, 0}}, {"12:00", {0, 0}},
        {"0:00", {0, 0}}, {"0", {0, 0}}, {"7", {7, 0}}, {"3 oclock", {3, 0}}, {"3 O CLOCK", {3, 0}},
        {"3:5", {3, 5}}, {"3.5", {3, 5}}, {"23:59", {11, 59}},
        {QString::fromUtf8("\u0969:\u0969\u0966"), {3, 30}},  // Devanagari digits
        {QString::fromUtf8("\u00a03\u202f30\u3000"), {3, 30}},  // Unicode white space
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(grading::parse_time(in), out) << in.toStdString();
}

TEST(GradingParseTime, GivesNoneForWhatIsNoTime)
{
    for (const QString& in : std::initializer_list<QString>{"24:00", "3:60", "330", "3:30 pm", QString::fromUtf8("3 o\u2019clock"), "",
                             "3::30", "3:.30", "three", "3:300",
                             // U+180E is no longer white space in Unicode
                             QString::fromUtf8("3\u180e30"), QString::fromUtf8("3\u180e")})
        EXPECT_FALSE(grading::parse_time(in)) << in.toStdString();
    EXPECT_FALSE(grading::parse_time(Json(nullptr)));
}
