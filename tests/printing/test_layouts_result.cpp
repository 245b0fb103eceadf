// The result sheet of a submitted test and the date text of printed documents.
#include "core/base/clock.h"
#include "printing/layouts.h"
#include "support/time_zone.h"
#include "test_layouts_support.h"

#include <gtest/gtest.h>
#include "support/qt_printers.h"

using namespace ilvor;
using namespace ilvor::layouts::detail;
using json::Json;
using layouts::format_date;
using layouts::result_html;
using paper::Question;
using storage::StoredAnswer;

namespace {

// Loads the fixture paper afresh for each test. The folder is declared before the paper, so TMPDIR
// already points to it when the paper is loaded, and is put back only after the paper is gone.
class ResultSheet : public ::testing::Test {
protected:
    const Question& q(const char* id) const { return loaded_.paper.question(QString::fromLatin1(id)); }

    // The table row of one question.
    static QString row_of(const QString& html, int number)
    {
        // The closing "</b>" keeps question 1 from matching Q10 to Q19.
        const QString start = QStringLiteral("<tr><td width='60' valign='top'><b>Q%1</b>").arg(number);
        const qsizetype from = html.indexOf(start);
        if (from < 0) return QString();
        // The 10 is the length of "</td></tr>", so the end tags are part of the row. The first
        // such pair ends it, so use this for questions that print no table of their own, as word
        // tiles do.
        return html.mid(from, html.indexOf(QStringLiteral("</td></tr>"), from) + 10 - from);
    }

    ilvor::testing::ScopedTempFolder temp_;
    paper::LoadedPaper loaded_ = ilvor::testing::all_types_paper();
};

// A score of std::nullopt goes with the status "queued" in these tests: the answer has no marks
// yet. The maximum is given even then.
StoredAnswer answer(Json response, std::optional<double> score, double max, const QString& status,
                    std::optional<QString> feedback = std::nullopt)
{
    return StoredAnswer{std::move(response), score, max, status, std::move(feedback)};
}

}  // namespace

TEST_F(ResultSheet, AutoQueuedAndParentMarkedAnswers)
{
    // Keyed by question id; questions left out count as not answered. The scores add up to the 3.5
    // passed below: 1 + 0.5 + 0 + 2, with the queued answers adding nothing.
    const std::map<QString, StoredAnswer> responses = {
        {QStringLiteral("mcq"), answer(Json::array({"b"}), 1.0, 1, QStringLiteral("auto"))},
        {QStringLiteral("multi_blank"), answer(Json::array({"red", "green"}), 0.5, 2, QStringLiteral("auto"))},
        {QStringLiteral("fill_blank"), answer("cat", 0.0, 1, QStringLiteral("auto"))},
        {QStringLiteral("short_answer"), answer("It keeps us well & cool", std::nullopt, 3, QStringLiteral("queued"))},
        {QStringLiteral("clock"), answer("4:30", std::nullopt, 1, QStringLiteral("queued"))},
        {QStringLiteral("match"), answer(Json{{"l1", "r2"}}, 2.0, 2, QStringLiteral("parent_override"),
                                         QStringLiteral("Well <done>"))},
        // An answer to a question that is not in this paper version still counts as waiting.
        {QStringLiteral("gone"), answer("x", std::nullopt, 1, QStringLiteral("queued"))},
    };
    // The total is printed as given and not added up from the map. 100 x 3.5 / 26 is about 13.46,
    // printed as 13%, which earns no star. 08:00 UTC is 5 March even in zones up to eight hours
    // behind.
    const QString html = result_html(loaded_.paper, QStringLiteral("Asha & Co"), responses, 3.5, 26,
                                     QStringLiteral("2025-03-05T08:00:00+00:00"));

    EXPECT_TRUE(html.contains(QStringLiteral("<tr><td>Name: <b>Asha &amp; Co</b></td><td align=\"right\">Date: 05 Mar 2025</td></tr>")));
    EXPECT_TRUE(html.contains(QStringLiteral(
        "<table width='100%' border='1' cellspacing='0' cellpadding='8' style='margin-top:8px; border-color:#999999; border-style:solid;'><tr>"
        "<td align='center'><span style='font-size:20pt; font-weight:bold;'>3.5 / 26</span><br/>"
        "<span style='font-size:10pt;'>Score (13%)</span></td><td align='center'><span style='font-size:20pt;'>"
        "&#9734;&#9734;&#9734;</span><br/><span style='font-size:10pt;'>Keep practising - you can do it!</span></td></tr></table>")));
    EXPECT_TRUE(html.contains(QStringLiteral(
        "<p><i>3 written answers are waiting to be marked by a parent or teacher.</i></p>")));
    // Each row is a table of its own; the heading shares the first row's block.
    const QString row_table = QStringLiteral("<table width='100%' border='1' cellspacing='0' cellpadding='6' "
                                             "style='font-size:11pt; border-color:#bbbbbb; border-style:solid; border-collapse:collapse;'>");
    EXPECT_TRUE(html.contains(block(QStringLiteral("<h3>Question by question</h3>") + row_table +
                                     row_of(html, 1) + QStringLiteral("</table>"), 14)));
    EXPECT_EQ(html.count(row_table), static_cast<qsizetype>(loaded_.paper.questions().size()));
    // The closing line is printed in the last row's block.
    EXPECT_TRUE(html.endsWith(QStringLiteral("</table><p align='center' style='font-size:9pt; color:#777777;'>"
                                             "Printed from Ilvor Prax &middot; Smart exam practice for young learners"
                                             "</p></td></tr></table></body></html>")));

    // The stored response holds the id of the choice, b, while the row prints the text of that
    // choice, 4.
    EXPECT_EQ(row_of(html, 1),
              QStringLiteral("<tr><td width='60' valign='top'><b>Q1</b></td><td valign='top'>Which number is even?"
                             "<br/><span style=\"font-size:10pt;\">(a)&nbsp;3&nbsp;&nbsp;&nbsp; (b)&nbsp;4&nbsp;&nbsp;&nbsp; (c)&nbsp;7</span>"
                             "<br/><span style='font-size:10pt;'>Your answer: <b>4</b></span></td>"
                             "<td width='110' valign='top' align='right' style='color:#15803d;'>"
                             "<span style='font-size:14pt; font-weight:bold;'>&#10003;</span><br/>1 / 1</td></tr>"));
    // Symbol and colour follow the score against the maximum: a green tick for full marks, whoever
    // gave them, a red cross for none and an amber half for anything between. A queued answer
    // shows dots and no marks. A question with no stored answer is treated as wrong, not as
    // waiting.
    const struct {
        int number;
        const char* symbol;
        const char* colour;
        const char* mark;
    } marks[] = {
        {3, "&#10007;", "#b91c1c", "0 / 1"},      // wrong
        {4, "&#189;", "#b45309", "0.5 / 2"},      // part marks
        {7, "&#10003;", "#15803d", "2 / 2"},      // a parent's full marks
        {14, "&hellip;", "#92400e", "to be marked"},
        {19, "&hellip;", "#92400e", "to be marked"},
        {2, "&#10007;", "#b91c1c", "0 / 1"},      // no stored answer
    };
    for (const auto& m : marks) {
        const QString row = row_of(html, m.number);
        SCOPED_TRACE(row.toStdString());
        EXPECT_TRUE(row.contains(QStringLiteral("style='color:%1;'><span style='font-size:14pt; font-weight:bold;'>%2</span><br/>%3</td>")
                                     .arg(QString::fromLatin1(m.colour), QString::fromLatin1(m.symbol), QString::fromLatin1(m.mark))));
    }
    EXPECT_TRUE(row_of(html, 2).contains(QStringLiteral("Your answer: <b>(not answered)</b>")));
    EXPECT_TRUE(row_of(html, 19).contains(QStringLiteral("Your answer: <b>It keeps us well &amp; cool</b>")));
    EXPECT_TRUE(row_of(html, 7).contains(QStringLiteral("</b></span><br/><i style='font-size:9pt;'>Well &lt;done&gt;</i></td>")));
    // No key was passed, so neither right answers nor reasons may show, even for answers that are
    // already marked.
    EXPECT_FALSE(html.contains(QStringLiteral("Correct answer:")));
    EXPECT_FALSE(html.contains(QStringLiteral("Why: ")));
}

TEST_F(ResultSheet, WithTheKeyShowsCorrectAnswersAndExplanations)
{
    // The key is an optional last argument, given by pointer. No question is answered here, yet
    // the right answers are shown. An unanswered question is not a queued one, so the line about
    // waiting answers must stay away.
    const QString html = result_html(loaded_.paper, QStringLiteral("Asha"), {}, 0, 26, std::nullopt, &loaded_.key);
    EXPECT_TRUE(row_of(html, 1).contains(
        QStringLiteral("Your answer: <b>(not answered)</b></span>"
                       "<br/><span style='font-size:10pt; color:#15803d;'>Correct answer: <b>4</b></span>"
                       "<br/><span style='font-size:9pt; color:#555555;'>Why: 4 can be split into two equal groups.</span></td>")));
    // A record without an explanation gets the answer but no "Why".
    EXPECT_TRUE(row_of(html, 7).contains(QStringLiteral("Correct answer: <b>Bird → Nest; Bee → Hive</b></span></td>")));
    EXPECT_EQ(html.count(QStringLiteral("Correct answer:")), 19);
    EXPECT_EQ(html.count(QStringLiteral("Why: ")), 1);
    EXPECT_FALSE(html.contains(QStringLiteral("waiting to be marked")));
}

TEST_F(ResultSheet, ScoresStarsAndEncouragement)
{
    // A half goes to the even number, so 12.5 gives 12 and 37.5 gives 38. The pair at 59% and 60%
    // marks the step from one star to two, and 90% already earns three. A maximum of 0 gives 0%
    // and no star instead of a division by zero.
    const struct {
        double score, max;
        const char* percent;
        int stars;
        const char* words;
    } cases[] = {
        {0.5, 4, "12", 0, "Keep practising - you can do it!"},
        {1.5, 4, "38", 1, "Good try - keep going!"},
        {0, 0, "0", 0, "Keep practising - you can do it!"},
        {9, 10, "90", 3, "Excellent work!"},
        {5.9, 10, "59", 1, "Good try - keep going!"},
        {6, 10, "60", 2, "Well done!"},
        // 100 x 23 / 40 is 57.5 exactly: the even neighbour is 58 (23 / 40 x 100 would land below the half).
        {23, 40, "58", 1, "Good try - keep going!"},
        {5.75, 10, "58", 1, "Good try - keep going!"},
    };
    for (const auto& c : cases) {
        const QString html = result_html(loaded_.paper, QStringLiteral("A"), {}, c.score, c.max);
        SCOPED_TRACE(c.percent);
        EXPECT_TRUE(html.contains(QStringLiteral("Score (%1%)").arg(QString::fromLatin1(c.percent))));
        // Outlined stars make the filled ones up to three, and the words must follow at once, so
        // both are checked as a pair. repeated(0) gives an empty string, which covers none and all
        // three.
        EXPECT_TRUE(html.contains(QStringLiteral("&#9733;").repeated(c.stars) + QStringLiteral("&#9734;").repeated(3 - c.stars) +
                                  QStringLiteral("</span><br/><span style='font-size:10pt;'>") + QString::fromUtf8(c.words)));
    }
}

TEST_F(ResultSheet, QuestionsAsTheChildSawThem)
{
    const paper::Paper& paper = loaded_.paper;
    EXPECT_EQ(question_text(paper, q("arithmetic")),
              QStringLiteral("Work out the sum.<br/><span style='font-size:13pt;'>27 + 15 = ___</span>"));
    // The right-hand list does not line up with the left one: the key joins Bird to Nest and Bee
    // to Hive, and Den belongs to neither.
    EXPECT_EQ(question_text(paper, q("match")),
              QStringLiteral("Match each animal to its home.<br/><span style='font-size:10pt;'>Bird, Bee  &rarr;  Hive, Nest, Den</span>"));
    EXPECT_EQ(question_text(paper, q("numeric")),
              QStringLiteral("How many legs does a spider have? <span style='font-size:10pt;'>(legs)</span>"));
    EXPECT_EQ(question_text(paper, q("sort_groups")),
              QStringLiteral("Sort the animals: do they live on land or in water?<br/><span style='font-size:10pt;'>Groups: Land, Water</span>"));
    EXPECT_EQ(question_text(paper, q("true_false")), QStringLiteral("The sun rises in the east."));
    EXPECT_EQ(question_text(paper, q("spell_word")).count(QStringLiteral("<span")), 0);

    // The expected order is taken from display_order itself, so the test holds for whatever order
    // that gives, as long as the sheet prints the same one.
    QStringList ordered;
    for (const paper::Choice& item : paper::display_order(q("ordering"))) ordered << item.text;
    EXPECT_TRUE(question_text(paper, q("ordering")).endsWith(ordered.join(QStringLiteral(", ")) + QStringLiteral("</span>")));

    const QString pictures = question_text(paper, q("picture_choice"));
    EXPECT_EQ(pictures.count(QStringLiteral("height=\"50\"")), 3);
    EXPECT_FALSE(pictures.contains(QStringLiteral("height=\"90\"")));
    EXPECT_TRUE(pictures.contains(QStringLiteral("&#9675;&nbsp;(a)&nbsp;Cat")));

    // The picture with its numbered boxes, which the answers "1: ..., 2: ..." name.
    const QString labelled = question_text(paper, q("label_picture"));
    // The drawing is saved in the cache, so its path must lie in the fixture's private folder. The
    // part of the name after "labels-" is left open.
    EXPECT_TRUE(labelled.startsWith(QStringLiteral("Label the parts of the plant.<br/><img src='") + temp_.path()));
    EXPECT_TRUE(labelled.contains(QStringLiteral("/labels-")));
    EXPECT_TRUE(labelled.endsWith(QStringLiteral(".png' width='380'/>")));

    EXPECT_TRUE(question_text(paper, q("clock")).endsWith(QStringLiteral("clock-3-30.png' height='150'/>")));
    EXPECT_TRUE(question_text(paper, q("number_line")).endsWith(QStringLiteral(".png' width='440'/>")));
    EXPECT_TRUE(question_text(paper, q("count_objects")).endsWith(QStringLiteral(".png' width='200'/>")));
    // A copy, so the loaded paper stays unchanged. Without a count_object there is nothing to draw
    // and only the question's words remain.
    Question own_picture = q("count_objects");
    own_picture.count_object.clear();
    EXPECT_EQ(question_text(paper, own_picture), QStringLiteral("Count the apples."));

    // Smaller tiles, even for a tile whose own text holds the size.
    Question sentence = q("make_sentence");
    // Replacing "14pt" throughout the finished markup would turn this tile's text into "10pt" as
    // well. The checks below ask for a table at 10pt with a tile that still reads 14pt.
    sentence.tiles[0].text = QStringLiteral("14pt");
    const QString tiles = question_text(paper, sentence);
    EXPECT_TRUE(tiles.contains(QStringLiteral("<br/><table cellspacing='6' cellpadding='3' style='font-size:10pt;'>")));
    EXPECT_TRUE(tiles.contains(QStringLiteral("&nbsp;14pt&nbsp;")));
}

TEST_F(ResultSheet, DateTextIsEscaped)
{
    // A date that cannot be read is printed as it was stored, so it has to be escaped like other
    // text.
    const QString html = result_html(loaded_.paper, QStringLiteral("A"), {}, 0, 1, QStringLiteral("<b>soon</b>"));
    EXPECT_TRUE(html.contains(QStringLiteral("Date: &lt;b&gt;soon&lt;/b&gt;</td>")));
}

TEST(FormatDate, ReadsIsoDatesAndStampsInLocalTime)
{
    // In a POSIX zone string the sign is reversed: -5:30 means five and a half hours ahead of UTC.
    ilvor::testing::ScopedTimeZone zone("IST-5:30");
    clock::FixedClock fixed(QDateTime(QDate(2025, 12, 31), QTime(20, 0), Qt::UTC));  // 1 Jan 2026 in India
    // A missing or empty date means today by the fixed clock. A stamp with an offset is moved to
    // local time before its day is taken: 18:30 UTC is midnight in India and so 6 March, one
    // second earlier is still 5 March, and 20:00 at -08:00 is 04:00 UTC, or 09:30 local, on 1
    // December. Text that is no date, or a day that does not exist such as 30 February, comes back
    // unchanged.
    const struct {
        std::optional<QString> iso;
        const char* text;
    } cases[] = {
        {std::nullopt, "01 Jan 2026"},
        {QString(), "01 Jan 2026"},
        {QStringLiteral("2025-03-05"), "05 Mar 2025"},
        {QStringLiteral("2025-03-05T18:30:00+00:00"), "06 Mar 2025"},
        {QStringLiteral("2025-03-05T18:29:59Z"), "05 Mar 2025"},
        {QStringLiteral("2025-03-05T23:30:00"), "05 Mar 2025"},  // no offset: local already
        {QStringLiteral("2025-03-05 18:30"), "05 Mar 2025"},
        {QStringLiteral("2025-03-05T18:30+00:00"), "06 Mar 2025"},
        {QStringLiteral("2025-11-30T20:00:00.123456-08:00"), "01 Dec 2025"},
        {QStringLiteral("yesterday"), "yesterday"},
        {QStringLiteral("2025-02-30"), "2025-02-30"},
        {QStringLiteral("5 March"), "5 March"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_date(c.iso), QString::fromLatin1(c.text)) << c.text;
}
