// The frame of every printed document: number texts, marks labels, the paper
// header, the page wrapper and the one escaping rule.
#include "printing/layouts.h"

#include <gtest/gtest.h>
#include "support/qt_printers.h"

#include <algorithm>
#include <cmath>

using namespace ilvor;
using namespace ilvor::layouts::detail;

namespace {

// The title mixes raw markup characters with an entity that is already written out, so a header
// that skipped escaping, or tried to spare existing entities, would give a different text. Each
// caller gets its own copy and may change it.
paper::Paper header_paper()
{
    paper::Paper p;
    p.title = QStringLiteral("Sums & <Shapes> &amp; more");
    p.curriculum = QStringLiteral("CBSE");
    p.grade = 3;
    p.subject = QStringLiteral("children's studies");
    p.duration_minutes = 30;
    p.total_marks = 20.0;
    return p;
}

}  // namespace

TEST(LayoutsFrame, NumbersAndMarksLabels)
{
    // Covers a missing number, whole values held as doubles, which must lose their ".0", and
    // values large or small enough that default formatting could switch to an exponent.
    const struct {
        std::optional<double> n;
        const char* text;
    } numbers[] = {
        {std::nullopt, "-"}, {20.0, "20"},       {3.0, "3"},       {2.5, "2.5"},        {0.25, "0.25"},
        {100000, "100000"},  {1234567.0, "1234567"}, {0.0001, "0.0001"}, {0.00001, "0.00001"},
    };
    for (const auto& c : numbers) EXPECT_EQ(fmt(c.n), QString::fromUtf8(c.text));

    // The singular belongs to exactly 1; zero and fractions such as 1.5 take the plural.
    EXPECT_EQ(marks(1.0), QStringLiteral("[1 mark]"));
    EXPECT_EQ(marks(1.5), QStringLiteral("[1.5 marks]"));
    EXPECT_EQ(marks(0), QStringLiteral("[0 marks]"));
    EXPECT_EQ(marks(2), QStringLiteral("[2 marks]"));
}

TEST(LayoutsFrame, EscapingCoversTheFiveCharactersAndNothingElse)
{
    // Escaping isn't idempotent: the "&amp;" in the input becomes "&amp;amp;", so a text must pass
    // through it once only. Letters outside ASCII stay as they are.
    EXPECT_EQ(escape(QStringLiteral("a&b<c>d\"e'f &amp; é")),
              QStringLiteral("a&amp;b&lt;c&gt;d&quot;e&#x27;f &amp;amp; é"));
}

TEST(LayoutsFrame, OptionLettersGoOnPastZ)
{
    // The index starts at 0. After z come aa to az for 26 to 51, so 52 is the first to begin with
    // b.
    EXPECT_EQ(letter(0), QStringLiteral("a"));
    EXPECT_EQ(letter(25), QStringLiteral("z"));
    EXPECT_EQ(letter(26), QStringLiteral("aa"));
    EXPECT_EQ(letter(27), QStringLiteral("ab"));
    EXPECT_EQ(letter(52), QStringLiteral("ba"));
}

TEST(LayoutsFrame, HeaderIsExactWithEscapedPaperTexts)
{
    const paper::Paper p = header_paper();
    // The display name of the subject code, its apostrophe escaped.
    const QString subject = p.subject_name().replace(QLatin1Char('\''), QStringLiteral("&#x27;"));
    // Stops the test if the display name has no apostrophe, because the comparison below would
    // then no longer prove that the subject is escaped.
    ASSERT_TRUE(subject.contains(QStringLiteral("&#x27;")));
    const QString expected = QStringLiteral(
        "\n    <table width=\"100%\" cellspacing=\"0\" cellpadding=\"2\">\n      <tr>\n"
        "        <td><span style=\"font-size:11pt; font-weight:bold; color:#5B21B6;\">Ilvor Prax</span>\n"
        "            <span style=\"font-size:9pt; color:#555555;\">&nbsp;Smart exam practice for young learners</span></td>\n"
        "        <td align=\"right\" style=\"font-size:9pt; color:#555555;\">CBSE &middot; Grade 3\n"
        "            &middot; ") + subject + QStringLiteral("</td>\n"
        "      </tr>\n    </table>\n    <hr/>\n"
        "    <h2 align=\"center\" style=\"margin-bottom:2px;\">Sums &amp; &lt;Shapes&gt; &amp;amp; more</h2>\n"
        "    <table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\" style=\"font-size:10pt;\">\n"
        "      <tr><td>Time: 30 minutes</td><td align=\"right\">Maximum marks: 20</td></tr>\n"
        "      <tr><td>X</td></tr>\n    </table>\n    ");
    // The second argument is ready-made HTML rows and goes in unescaped, unlike the paper's own
    // texts. The comparison is exact, so even a changed indent in the template fails here.
    EXPECT_EQ(header(p, QStringLiteral("<tr><td>X</td></tr>")), expected);
}

TEST(LayoutsFrame, HeaderTimeTextAndEmptyParts)
{
    paper::Paper p = header_paper();
    p.curriculum.clear();
    // No duration and a duration of zero must read the same.
    for (const std::optional<long long>& minutes : {std::optional<long long>{}, std::optional<long long>{0}}) {
        p.duration_minutes = minutes;
        // The local variable hides the function of the same name, so the call has to be qualified.
        const QString header = layouts::detail::header(p);
        EXPECT_TRUE(header.contains(QStringLiteral("<tr><td>Time: No time limit</td>")));
        // With no curriculum the separator before the grade still stands.
        EXPECT_TRUE(header.contains(QStringLiteral("color:#555555;\"> &middot; Grade 3")));
        // Without extra rows the table ends right after the time and marks row.
        EXPECT_TRUE(header.endsWith(QStringLiteral("Maximum marks: 20</td></tr>\n      \n    </table>\n    ")));
    }
}

TEST(LayoutsFrame, PageWrapper)
{
    EXPECT_EQ(page(QString()),
              QStringLiteral("<html><body style=\"font-family:'Segoe UI', Arial, sans-serif; font-size:11pt;\">"
                             "</body></html>"));
    EXPECT_EQ(page(QStringLiteral("<p>x</p>")).count(QStringLiteral("<p>x</p>")), 1);
}

TEST(LayoutsFrame, AWordWiderThanItsColumnBreaksIntoAsFewEvenPiecesAsFitIt)
{
    const QString run = QStringLiteral("abcdefghij").repeated(400);  // 4,000 letters without a space
    // The columns are in the same unit that text_width returns, and each word is measured at size
    // 12, as it is when split.
    const struct {
        const char* what;
        QString word;
        double column;
    } cases[] = {
        {"a long English word", QStringLiteral("counterrevolutionaries"), 120},
        {"a word a little wider than its column", QStringLiteral("internationalisation"), 150},
        {"a Hindi word", QStringLiteral("अंतरराष्ट्रीयकरण"), 60},
        {"4,000 letters without a space", run, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList pieces = even_pieces(c.word, c.column, 12);
        // The pieces carry no hyphen or other added character, so joining them gives back the word
        // exactly.
        EXPECT_EQ(pieces.join(QString()), c.word);
        // The width of the unbroken word sets the limit on pieces: a word 310 wide in a column of
        // 100 may take at most ceil(3.255) + 1 = 5.
        const double whole = text_width(c.word, 12);
        // As few pieces as fit it, give or take one for its letters' edges
        // (and a few hundredths for letters measured one by one, without kerning).
        EXPECT_LE(pieces.size(), std::ceil(1.05 * whole / c.column) + 1);
        // Starting from the column's width is sound because no piece may be wider than that. For
        // evenness, a widest piece of 100 then asks for a narrowest of at least 60.
        double narrowest = c.column, widest = 0;
        for (const QString& piece : pieces) {
            EXPECT_LE(text_width(piece, 12), c.column) << piece.toStdString();
            narrowest = std::min(narrowest, text_width(piece, 12));
            widest = std::max(widest, text_width(piece, 12));
        }
        // Even: no piece of a letter or two beside wide ones.
        EXPECT_GE(narrowest, 0.6 * widest) << pieces.join(QStringLiteral(" / ")).left(200).toStdString();
    }
    // A column narrower than one letter leaves nothing but letters.
    EXPECT_EQ(even_pieces(QStringLiteral("Wm"), 3, 12), (QStringList{QStringLiteral("W"), QStringLiteral("m")}));
}

TEST(LayoutsFrame, AColumnsTextKeepsEveryWordThatFitsWholeAndMarksThePiecesOfOneThatDoesNot)
{
    EXPECT_EQ(words_within(QStringLiteral("Cat & dog"), 200, 11), QStringLiteral("Cat &amp; dog"));
    const QString broken = words_within(QStringLiteral("the <counterrevolutionaries> won"), 100, 11);
    // No break mark may fall before or inside the entity, which would spoil the escaped character.
    EXPECT_TRUE(broken.startsWith(QStringLiteral("the &lt;"))) << broken.toStdString();
    EXPECT_TRUE(broken.endsWith(QStringLiteral("&gt; won"))) << broken.toStdString();
    // The break places are marked with zero-width spaces, invisible in print but open to a line
    // break.
    EXPECT_GE(broken.count(QChar(0x200B)), 1);
    // Works on a copy, since remove changes the string in place. Without its marks the text must
    // equal the plainly escaped one.
    EXPECT_EQ(QString(broken).remove(QChar(0x200B)), QStringLiteral("the &lt;counterrevolutionaries&gt; won"));
}
