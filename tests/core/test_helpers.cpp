// The shared helpers: number formats, the seeded generator, Unicode services,
// JSON reading and the clock.
#include "core/base/clock.h"
#include "core/base/errors.h"
#include "core/base/format.h"
#include "core/base/json.h"
#include "core/base/plural.h"
#include "core/base/prng.h"
#include "core/base/unicode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include "support/qt_printers.h"

using namespace ilvor;

// Every number written for a person holds every digit it has, in plain
// decimals: never cut to six significant digits, never in exponent form.
TEST(Format, NumberWritesEveryDigitInPlainDecimals)
{
    const std::vector<std::pair<double, const char*>> cases = {
        {12345.75, "12345.75"},
        {1000000.5, "1000000.5"},
        {-2500000.5, "-2500000.5"},
        {1000000.0, "1000000"},
        {1234567.0, "1234567"},
        {2.0, "2"},
        {2.5, "2.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3, "0.3333333333333333"},
        {0.0001, "0.0001"},
        {0.00001, "0.00001"},
        {-1.5e-7, "-0.00000015"},
        {1e16, "10000000000000000"},
        {1e22, "10000000000000000000000"},
        {123456789012345678.0, "123456789012345680"},
        {0.0, "0"},
        {-0.0, "0"},
        {std::nan(""), "nan"},
        {INFINITY, "inf"},
        {-INFINITY, "-inf"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(format::number(value), text) << text;
    // The extremes: every digit of the largest double, the smallest one's 324 places.
    const QString largest = format::number(std::numeric_limits<double>::max());
    EXPECT_EQ(largest.size(), 309);
    EXPECT_TRUE(largest.startsWith(QStringLiteral("17976931348623157"))) << largest.toStdString();
    const QString smallest = format::number(std::numeric_limits<double>::denorm_min());
    EXPECT_EQ(smallest, QStringLiteral("0.") + QString(323, QLatin1Char('0')) + QLatin1Char('5'));
}

// A mark is written whole; a sum of marks as the marks written add up, since
// they are given in at most nine decimals.
TEST(Format, MarkWritesEveryDigitAndUndoesTheRoundingOfASum)
{
    double tenths = 0;
    for (int i = 0; i < 10; ++i) tenths += 0.1;  // 0.9999999999999999
    double thousand = 0;
    for (int i = 0; i < 1000; ++i) thousand += 0.001;  // 1.0000000000000007
    const std::vector<std::pair<double, const char*>> cases = {
        {2.0, "2"},
        {1.5, "1.5"},
        {0.5, "0.5"},
        {10.25, "10.25"},
        {0.0, "0"},
        {-0.0, "0"},
        {-0.5, "-0.5"},
        {123456.7, "123456.7"},
        {1234567.0, "1234567"},
        {12345.75, "12345.75"},
        {1000000.5, "1000000.5"},
        {0.00001, "0.00001"},
        {0.1 + 0.2, "0.3"},
        {tenths, "1"},
        {thousand, "1"},
        {12345.7 + 0.05, "12345.75"},
        // Values that no sum of marks in billionths comes near keep every digit.
        {1.0 / 3, "0.3333333333333333"},
        {2.0 / 3, "0.6666666666666666"},
        {0.1234567891, "0.1234567891"},
        {1234.5678901234, "1234.5678901234"},
        {1e-10, "0.0000000001"},
        {12345678901.5, "12345678901.5"},
        {INFINITY, "inf"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(format::mark(value), text) << text;
    EXPECT_EQ(format::mark(std::optional<double>{}), "-");
}

TEST(Format, PercentRoundsHalfToEven)
{
    EXPECT_EQ(format::round_half_even(12.5), 12);
    EXPECT_EQ(format::round_half_even(13.5), 14);
    EXPECT_EQ(format::round_half_even(-2.5), -2);
    EXPECT_EQ(format::whole_percent(1, 8), 12);   // 12.5
    EXPECT_EQ(format::whole_percent(27, 200), 14); // 13.5
    EXPECT_EQ(format::whole_percent(3, 0), 0);
    EXPECT_EQ(format::whole_percent(23, 40), 58);     // 57.5, not 57.4999...
    EXPECT_EQ(format::whole_percent(5.75, 10), 58);
}

// Whole percentages are worked out on the marks as given, not on the rounding of
// their floating-point sum: the same marks always give the same percentage.
TEST(Format, PercentOfSummedMarksIsExact)
{
    struct Case {
        std::vector<double> marks;
        double max_marks;
        int percent;
    };
    const std::vector<Case> cases = {
        // 2.9999999999999996 of 8: 37.5, half to even.
        {{0.5, 0.2, 0.7, 0, 0.7, 0.3, 0.2, 0.4}, 8, 38},
        // Sums of 17.9 of 20 that come out below and above 17.9: all 89.5.
        {{0.9, 1.0, 0.7, 1.0, 1.0, 1.0, 0.9, 0.9, 1.0, 0.9, 0.6, 1.0, 0.7, 1.0, 1.0, 0.7, 1.0, 0.8, 0.9, 0.9}, 20, 90},
        {{1.0, 0.8, 0.7, 0.9, 1.0, 0.9, 0.8, 0.8, 1.0, 1.0, 1.0, 0.9, 0.9, 0.6, 1.0, 0.6, 1.0, 1.0, 1.0, 1.0}, 20, 90},
        {{0.8, 0.9, 1.0, 0.9, 0.9, 0.9, 0.9, 1.0, 0.9, 0.9, 0.8, 0.8, 0.8, 1.0, 0.6, 1.0, 0.8, 1.0, 1.0, 1.0}, 20, 90},
        // A third of the marks is no tie: it rounds down, two thirds up.
        {{1.0 / 3}, 1, 33},
        {{2.0 / 3}, 1, 67},
    };
    for (const Case& c : cases) {
        double sum = 0;
        for (const double mark : c.marks) sum += mark;
        EXPECT_EQ(format::whole_percent(sum, c.max_marks), c.percent) << sum << " of " << c.max_marks;
    }
    // Out of reach of whole billionths, the floating-point values decide.
    EXPECT_EQ(format::whole_percent(1e12, 2e12), 50);
    EXPECT_EQ(format::whole_percent(std::nextafter(17.9, 0.0), 20), 90);
}

TEST(Format, FloatTextIsShortestRoundTrip)
{
    const std::vector<std::pair<double, const char*>> cases = {
        {2.0, "2.0"}, {2.5, "2.5"}, {0.1, "0.1"}, {-3.0, "-3.0"}, {1e16, "1e+16"},
        {1234567890123456.0, "1234567890123456.0"}, {0.0001, "0.0001"}, {0.00001, "1e-05"},
        {1.5e-7, "1.5e-07"}, {100.0, "100.0"}, {0.0, "0.0"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(format::float_text(value), text) << value;
}

TEST(Format, RoundDecimalsRoundsTheExactValueTiesToEven)
{
    EXPECT_EQ(format::round_decimals(0.03125, 4), 0.0312);
    EXPECT_EQ(format::round_decimals(0.09375, 4), 0.0938);
    EXPECT_EQ(format::round_decimals(2.5e-7, 6), 0.0);
    EXPECT_EQ(format::round_decimals(1.23456789, 6), 1.234568);
    EXPECT_TRUE(std::isinf(format::round_decimals(INFINITY, 4)));
}

TEST(Format, LetterLabelsGoOnPastTheAlphabet)
{
    const QString abc = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    const std::vector<std::pair<std::size_t, const char*>> cases = {
        {0, "a"}, {25, "z"}, {26, "aa"}, {27, "ab"}, {51, "az"}, {52, "ba"}, {701, "zz"}, {702, "aaa"}};
    for (const auto& [index, text] : cases) EXPECT_EQ(format::letter_label(index, abc), text) << index;
}

// The text form in which a paper's values are read and answers compared, and
// the form in which a person reads them: both in plain decimals; only the text
// form keeps the point on a whole number with a fraction part.
TEST(Format, ValueTextAndShownValue)
{
    using J = json::Json;
    const struct {
        const char* json;
        const char* text;
        const char* shown;
    } cases[] = {
        {"7", "7", "7"},
        {"-3", "-3", "-3"},
        {"18446744073709551615", "18446744073709551615", "18446744073709551615"},
        {"2.0", "2.0", "2"},
        {"-0.0", "-0.0", "0"},
        {"12345.75", "12345.75", "12345.75"},
        {"-2500000.5", "-2500000.5", "-2500000.5"},
        {"0.00001", "0.00001", "0.00001"},
        {"1.5e-7", "0.00000015", "0.00000015"},
        {"1e16", "10000000000000000.0", "10000000000000000"},
        {"1234567890123456.5", "1234567890123456.5", "1234567890123456.5"},
        {"\"héllo \"", "héllo ", "héllo "},
        {"\"1e-05\"", "1e-05", "1e-05"},  // a text stays as written
        {"true", "True", "True"},
        {"null", "None", ""},
        {R"([1, 2.0, 0.00001, "a", null])", R"([1,2.0,1e-05,"a",null])", R"([1,2,0.00001,"a",null])"},
        {R"({"k": 1e16, "n": {"m": 2.5}})", R"({"k":1e+16,"n":{"m":2.5}})", R"({"k":10000000000000000,"n":{"m":2.5}})"},
    };
    for (const auto& c : cases) {
        const J value = J::parse(c.json);
        EXPECT_EQ(format::value_text(value), QString::fromUtf8(c.text)) << c.json;
        EXPECT_EQ(format::shown_value(value), QString::fromUtf8(c.shown)) << c.json;
    }
}

// Names and titles come from families and papers: whatever they hold, the
// suggested file name is one name in the folder the dialog opens, and reads
// as it is written.
TEST(Format, SafeFileNameKeepsAHostileNameInItsFolder)
{
    const std::pair<QString, QString> cases[] = {
        {"Mia - Maths test", "Mia - Maths test"},
        {"../../etc/passwd", "..-..-etc-passwd"},
        {"..\\..\\Windows\\win.ini", "..-..-Windows-win.ini"},
        {"C:\\Users\\Ann", "C--Users-Ann"},
        {"a\\b:c*d?e\"f<g>h|i", "a-b-c-d-e-f-g-h-i"},
        {"...hidden", "...hidden"},  // no separator left: still a name in the folder
        {QStringLiteral("tab\there\nline\x7f\r\u0000x"), "tab-here-line---x"},
        {QStringLiteral("Tab\there\nnew\u0085\u2028\u2029"), "Tab-here-new---"},
        // Marks that turn the direction of the text around
        {QStringLiteral("Ann\u202Efdp.exe"), "Ann-fdp.exe"},
        {QStringLiteral("\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069\u200E\u200F\u061C"), "-----------"},
        // Letters of every script, joiners within them and pictures stay
        {QString::fromUtf8("Zoë's ✓ test"), QString::fromUtf8("Zoë's ✓ test")},
        {QString::fromUtf8("क्\u200Dष 😀 मेरे दादाजी"), QString::fromUtf8("क्\u200Dष 😀 मेरे दादाजी")},
        {"", ""},
    };
    for (const auto& [name, safe] : cases) EXPECT_EQ(format::safe_file_name(name), safe) << name.toStdString();
}

TEST(Plural, CountedNounsAreSingularForExactlyOne)
{
    EXPECT_EQ(plural::counted(1, QStringLiteral("day")), "1 day");
    EXPECT_EQ(plural::counted(0, QStringLiteral("day")), "0 days");
    EXPECT_EQ(plural::counted(2, QStringLiteral("test")), "2 tests");
    EXPECT_EQ(plural::counted(-1, QStringLiteral("test")), "-1 tests");
    EXPECT_EQ(plural::counted(1, QStringLiteral("child"), QStringLiteral("children")), "1 child");
    EXPECT_EQ(plural::counted(3, QStringLiteral("child"), QStringLiteral("children")), "3 children");
    EXPECT_EQ(plural::noun(1, QStringLiteral("day")), "day");
    EXPECT_EQ(plural::noun(2, QStringLiteral("day")), "days");
}

TEST(Prng, SameSeedSameSequenceAndStableAcrossRuns)
{
    prng::Prng a(QStringLiteral("q1")), b(QStringLiteral("q1")), c(QStringLiteral("q2"));
    std::vector<std::uint64_t> sa, sb, sc;
    for (int i = 0; i < 5; ++i) {
        sa.push_back(a.next());
        sb.push_back(b.next());
        sc.push_back(c.next());
    }
    EXPECT_EQ(sa, sb);
    EXPECT_NE(sa, sc);
    // Fixed values: a change here would reorder every printed paper and cached drawing.
    EXPECT_EQ(prng::hash_text(QStringLiteral("")), 0xCBF29CE484222325ULL);
    EXPECT_EQ(prng::hash_text(QStringLiteral("a")), 0xAF63DC4C8601EC8CULL);
    prng::Prng fixed(std::uint64_t{0});
    EXPECT_EQ(fixed.next(), 0x99EC5F36CB75F2B4ULL);
}

TEST(Prng, UniformBelowStaysInRangeAndShuffleIsAPermutation)
{
    prng::Prng g(QStringLiteral("seed"));
    std::set<std::uint64_t> seen;
    for (int i = 0; i < 2000; ++i) {
        const auto v = g.uniform_below(7);
        ASSERT_LT(v, 7u);
        seen.insert(v);
        const double u = g.uniform01();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
    }
    EXPECT_EQ(seen.size(), 7u);
    std::vector<int> items{1, 2, 3, 4, 5, 6};
    g.shuffle(items);
    std::vector<int> sorted = items;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST(Unicode, FoldingNormalisingAndClasses)
{
    EXPECT_EQ(unicode::casefold(QStringLiteral("Straße")), "strasse");
    EXPECT_EQ(unicode::casefold(QStringLiteral("ΣΊΣΥΦΟΣ")), QStringLiteral("σίσυφοσ"));
    EXPECT_EQ(unicode::upper(QStringLiteral("straße")), "STRASSE");
    EXPECT_EQ(unicode::nfkc(QStringLiteral("ﬁ １２")), "fi 12");
    EXPECT_TRUE(unicode::is_space(0x3000));
    EXPECT_TRUE(unicode::is_space(0xA0));
    EXPECT_FALSE(unicode::is_space('x'));
    EXPECT_EQ(unicode::digit_value(U'\u0967'), 1);  // Devanagari one
    EXPECT_EQ(unicode::digit_value(U'x'), -1);
    EXPECT_EQ(unicode::strip(QStringLiteral("\u3000 a b\t\n")), "a b");
    EXPECT_TRUE(unicode::is_blank(QStringLiteral(" \u2003\t")));
    EXPECT_FALSE(unicode::is_blank(QStringLiteral(" . ")));
    EXPECT_EQ(unicode::split_space(QStringLiteral("  the\u00a0cat \n sat ")),
              (QStringList{"the", "cat", "sat"}));
    EXPECT_EQ(unicode::code_points(QStringLiteral("a😀")).size(), 2u);
    for (const QString& text : {QStringLiteral("a😀"), QStringLiteral("\uFEFF\uFEFFx\uFEFF"), QString()})
        EXPECT_EQ(unicode::from_code_points(unicode::code_points(text)), text);
}

// Real writing of several scripts, its marks decomposed where they can be,
// passes; a character carrying more marks in a row, or more code points, than
// any writing does is found, read from UTF-16 and from UTF-8 alike.
TEST(Unicode, ACharacterCarriesWhatWritingDoesAndNoMore)
{
    const QString marks8 = QString(unicode::MAX_CHARACTER_MARKS, QChar(0x0301));
    const QString marks9 = marks8 + QChar(0x0308);
    const QString man = QString::fromUtf8("\xF0\x9F\x91\xA8");
    const auto family = [&](int people) {
        QString out = man;
        for (int i = 1; i < people; ++i) out += QChar(0x200D) + man;
        return out;
    };
    const struct Case {
        const char* name;
        QString text;
        std::optional<qsizetype> place;
    } cases[] = {
        {"Vietnamese, decomposed", QStringLiteral("Tiếng Việt người").normalized(QString::NormalizationForm_D), {}},
        {"Hindi: nukta, vowel sign, anusvara; nukta, virama", QStringLiteral("क़ें ज़्यादा फ़ूँ"), {}},
        {"Sanskrit conjunct", QStringLiteral("कार्त्स्न्यं"), {}},
        {"Thai", QStringLiteral("ที่น้ำกั๊ก"), {}},
        {"Tibetan stacks", QStringLiteral("བསྒྲུབས་ཧཱུྃ་སྒྲོལ"), {}},
        {"pointed Hebrew with cantillation", QStringLiteral("בְּרֵאשִׁ֖ית"), {}},
        {"Arabic with its vowels", QStringLiteral("مُحَمَّدٌ"), {}},
        {"Myanmar", QStringLiteral("မြန်မာ"), {}},
        {"Korean, decomposed", QStringLiteral("한국어").normalized(QString::NormalizationForm_D), {}},
        {"emoji family with skin tones", QStringLiteral("👨🏻‍👩🏻‍👧🏻‍👦🏻"), {}},
        {"flag of a country of a kingdom", QStringLiteral("🏴󠁧󠁢󠁥󠁮󠁧󠁿"), {}},
        {"marks at the bound", u'a' + marks8, {}},
        {"one mark past", u'a' + marks9, 0},
        {"on the second letter", QStringLiteral("xy") + marks9, 1},
        {"places in code points", QStringLiteral("😀a") + marks9 + marks9, 1},
        {"marks with no letter", marks9, 0},
        {"enclosing marks count", u'a' + marks8.left(4) + QString(5, QChar(0x20DD)), 0},
        {"marks split by a letter", u'a' + marks8 + u'b' + marks8, {}},
        {"a cluster at its most code points", family(16), {}},
        {"a cluster past them", u'x' + family(17), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(unicode::overloaded_character(c.text), c.place);
        const std::string utf8 = c.text.toStdString();
        EXPECT_EQ(unicode::overloaded_character(std::string_view(utf8)), c.place);
        // What a field keeps of it carries no more than a character may.
        const QString kept = unicode::without_overload(c.text);
        EXPECT_EQ(unicode::overloaded_character(kept), std::nullopt);
        if (!c.place) {
            EXPECT_EQ(kept, c.text);
        }
    }
    EXPECT_EQ(unicode::without_overload(u'a' + marks9 + marks9 + u'b'), u'a' + marks8 + u'b');
}

TEST(Json, ParseKeepsKindsAndOrderAndRefusesBadBytes)
{
    const auto doc = json::parse(R"({"b": 3, "a": 3.0, "t": true, "s": ""})");
    EXPECT_EQ(doc.begin().key(), "b");
    EXPECT_TRUE(json::is_whole(doc["b"]));
    EXPECT_FALSE(json::is_whole(doc["a"]));
    EXPECT_TRUE(json::is_number(doc["t"]));
    EXPECT_FALSE(json::is_real_number(doc["t"]));
    EXPECT_FALSE(json::truthy(doc["s"]));
    EXPECT_TRUE(json::get(doc, "missing").is_null());

    EXPECT_THROW(json::parse("\xEF\xBB\xBF{}"), ValueError);
    EXPECT_THROW(json::parse("{\"a\": \"\xC3\x28\"}"), ValueError);
    EXPECT_THROW(json::parse("{} {}"), ValueError);
    EXPECT_THROW(json::parse("{"), ValueError);
}

TEST(Json, PrettyDumpUsesTwoSpacesAndKeepsNonAscii)
{
    json::Json doc;
    doc["title"] = "गणित";
    doc["n"] = 2.0;
    EXPECT_EQ(json::dump_pretty(doc), QByteArray("{\n  \"title\": \"गणित\",\n  \"n\": 2.0\n}"));
}

TEST(Clock, FixedClockAndStamps)
{
    {
        clock::FixedClock fixed(QDateTime(QDate(2026, 3, 1), QTime(8, 5, 9, 700), Qt::UTC));
        EXPECT_EQ(clock::now_stamp(), "2026-03-01T08:05:09+00:00");
    }
    EXPECT_GE(clock::now_utc().date().year(), 2024);

    const auto parsed = clock::parse_stamp(QStringLiteral("2026-03-01T10:05:09+02:00"));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(clock::utc_stamp(*parsed), "2026-03-01T08:05:09+00:00");
    const auto local = clock::parse_stamp(QStringLiteral("2026-03-01 10:05:09"));
    ASSERT_TRUE(local);
    EXPECT_EQ(local->timeSpec(), Qt::LocalTime);
    EXPECT_FALSE(clock::parse_stamp(QStringLiteral("yesterday")));
    EXPECT_FALSE(clock::parse_stamp(QStringLiteral("2026-02-30T00:00:00+00:00")));
    EXPECT_FALSE(clock::parse_stamp(QStringLiteral("2026-03-01T10:05:09+99:99")));
    EXPECT_FALSE(clock::parse_stamp(QStringLiteral("2026-03-01T10:05:09+05:60")));
    const auto far_east = clock::parse_stamp(QStringLiteral("2026-03-01T23:30:00+23:30"));
    ASSERT_TRUE(far_east);
    EXPECT_EQ(clock::utc_stamp(*far_east), "2026-03-01T00:00:00+00:00");
}

TEST(Errors, PaperErrorListsEveryProblemUnderOneHeading)
{
    const PaperError error(QStringList{"p1", "p2"});
    EXPECT_EQ(error.message(), "Invalid question paper:\n- p1\n- p2");
    EXPECT_EQ(error.problems(), (QStringList{"p1", "p2"}));
    EXPECT_STREQ(error.what(), "Invalid question paper:\n- p1\n- p2");
}
