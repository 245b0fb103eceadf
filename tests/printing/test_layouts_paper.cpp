// The blank question paper and the answer-key copy: the blocks of every question
// type, the key's banner and answers, escaping and picture paths.
#include "core/base/errors.h"
#include "printing/drawings.h"
#include "printing/layouts.h"
#include "support/flat_jpeg.h"
#include "test_layouts_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include "support/qt_printers.h"

using namespace ilvor;
using namespace ilvor::layouts::detail;
using json::Json;
using layouts::question_paper_html;
using paper::Choice;
using paper::Question;

namespace {

// The test framework builds a new fixture object for each test, so a test may change loaded_
// freely, its titles, folder or questions, without the next test seeing it.
class PaperLayout : public ::testing::Test {
protected:
    // The result is a reference into loaded_. A test that needs a changed question first takes a
    // copy by value and passes that copy to the block functions, which leaves the paper as loaded.
    const Question& q(const char* id) const { return loaded_.paper.question(QString::fromLatin1(id)); }
    QString block(const char* id) const { return question_block(loaded_.paper, q(id)); }

    // Declared before loaded_, so the folder stands before the paper is loaded and is taken away
    // after the paper is gone. The generated clock picture is expected under this path.
    ilvor::testing::ScopedTempFolder temp_;
    // Holds both halves the tests need: the paper with its sections and questions, and the key
    // with one answer for each question id.
    paper::LoadedPaper loaded_ = ilvor::testing::all_types_paper();
};

// ILVOR_FIXTURES_DIR must be a string literal, since it is joined to the slash at compile time.
QString fixture_path(const QString& rel)
{
    return QDir::cleanPath(QStringLiteral(ILVOR_FIXTURES_DIR "/") + rel);
}

// Where the printed document reads the picture file at path from: its checked
// copy in the drawing cache.
QString printed(const QString& path)
{
    // Tests build the expected path with the same call the layouts depend on, so they do not fix
    // how the cache names its files, only that the html points at that copy.
    return drawings::paper_picture_png(path);
}

// Gives the sources one to a line in document order, and an empty string for html without
// pictures. A caller that splits the result has to skip empty parts.
QString image_sources(const QString& html)
{
    // Both quote styles are accepted because the blocks use both: src=" for question pictures and
    // src=' for the drawn ones. The capture ends at the first quote of either kind.
    static const QRegularExpression src(QStringLiteral("<img src=[\"']([^\"']*)[\"']"));
    QStringList out;
    for (auto it = src.globalMatch(html); it.hasNext();) out << it.next().captured(1);
    return out.join(QLatin1Char('\n'));
}

// The html with the widths its cells are given left out (the printed tests
// check that they keep words whole).
QString without_widths(const QString& html)
{
    // Only a space, then width= with plain digits in single quotes, is taken out. So width='57'
    // goes, while width="64" in double quotes and width='90%' stay and are still compared.
    // Expected and actual text both have to pass through here if the expected text holds such
    // widths.
    return QString(html).remove(QRegularExpression(QStringLiteral(" width='\\d+'")));
}

QString underscores(int n)
{
    return QString(n, QLatin1Char('_'));
}

}  // namespace

TEST_F(PaperLayout, BlankPaperOfEveryType)
{
    // Neither a name nor a key is passed, so this is the copy with blank header lines and no
    // answers.
    const QString html = question_paper_html(loaded_.paper);
    // A paper a child writes on, which its refusals say.
    EXPECT_TRUE(html.startsWith(page(QString(), QStringLiteral("Every Kind of Question"),
                                     QLatin1String(printer::WRITTEN_ON_MARK))
                                    .chopped(QStringLiteral("</body></html>").size())));
    // The same start again, spelled out by hand: the check above would still pass if page() itself
    // changed, this one would not. The mark has to stand inside the head, after the title.
    EXPECT_TRUE(html.startsWith(QStringLiteral("<html><head><title>Every Kind of Question</title>") +
                                QLatin1String(printer::WRITTEN_ON_MARK) + QStringLiteral("</head><body")));
    // The use is read back from the html alone, so the mark must survive in the finished text.
    // With a key the same paper counts as one to be read, not written on.
    EXPECT_EQ(printer::use_of(html), printer::Use::WrittenOn);
    EXPECT_EQ(printer::use_of(question_paper_html(loaded_.paper, std::nullopt, &loaded_.key)), printer::Use::Read);
    // With no name given the header draws a rule of 28 underscores for it. The date rule is 14
    // long.
    EXPECT_TRUE(html.contains(QStringLiteral("<tr><td>Name: ") + underscores(28) +
                              QStringLiteral("</td><td align=\"right\">Date: ______________</td></tr>")));
    EXPECT_FALSE(html.contains(QStringLiteral("ANSWER KEY")));
    EXPECT_FALSE(html.contains(QStringLiteral("Answer:</b>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<p style=\"font-size:10pt;\"><i>Instructions: Answer every question.</i></p>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<h3 style=\"margin-top:14px;\">Section A: Classic questions</h3>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<h3 style=\"margin-top:14px;\">Section B: Pictures and puzzles</h3>")));
    for (const Question& question : loaded_.paper.questions())
        EXPECT_EQ(html.count(QStringLiteral("<b>Q%1.</b>").arg(question.number)), 1) << question.id.toStdString();
    // The closing line is part of the last question's block.
    EXPECT_TRUE(html.endsWith(QStringLiteral("<p align=\"center\" style=\"font-size:9pt; color:#777777;\">"
                                             "*** End of paper ***</p></td></tr></table></body></html>")));
}

TEST_F(PaperLayout, ClassicAnswerSpaces)
{
    // The whole block is compared, so a change to its frame shows here: a 64 wide number cell, the
    // prompt with its answer space, and a 90 wide marks cell. The other checks in this test look
    // only at the part that differs by type.
    EXPECT_EQ(block("mcq"),
              QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"4\" style=\"margin-top:6px;\"><tr>"
                             "<td width=\"64\" valign=\"top\" nowrap><b>Q1.</b></td><td valign=\"top\">"
                             "Which number is even?<br/><span style=\"font-size:11pt;\">&#9675;&nbsp;(a)&nbsp;3&nbsp;&nbsp;&nbsp; "
                             "&#9675;&nbsp;(b)&nbsp;4&nbsp;&nbsp;&nbsp; &#9675;&nbsp;(c)&nbsp;7</span></td>"
                             "<td width=\"90\" valign=\"top\" align=\"right\" nowrap style=\"font-size:9pt;\">[1 mark]</td>"
                             "</tr></table>"));
    EXPECT_TRUE(block("true_false").contains(QStringLiteral("&#9675;&nbsp;True&nbsp;&nbsp;&nbsp; &#9675;&nbsp;False</span>")));
    // The gap in the prompt is the answer space, as long as a grade 3 child writes a word; no extra line.
    EXPECT_TRUE(block("fill_blank").contains(QStringLiteral("A baby cat is called a ") + underscores(20) + QStringLiteral(".</td>")));
    EXPECT_TRUE(block("multi_blank").contains(QStringLiteral("Roses are ") + underscores(20) +
                                              QStringLiteral(" and violets are ") + underscores(20) + QStringLiteral(".</td>")));
    EXPECT_TRUE(block("numeric").contains(QStringLiteral("<br/>Answer: ") + underscores(20) + QStringLiteral(" legs</td>")));
    EXPECT_TRUE(block("short_answer").contains(QStringLiteral("water?") + writing_lines(3, q("short_answer").answer_lines)));
    // The third row has no left entry and no left dot.
    EXPECT_TRUE(block("match").contains(QRegularExpression(
        QStringLiteral("<tr><td align='right' valign='middle' width='\\d+'></td><td valign='middle'></td><td width='100'></td>"
                       "<td valign='middle'>&#9679;</td><td valign='middle' width='\\d+'>Den</td></tr></table>"))));
    // Three rows even though one has no left entry: the left cell is written empty instead of
    // being dropped, which keeps the right column in line.
    EXPECT_EQ(block("match").count(QStringLiteral("<tr><td align='right'")), 3);

    // Short items share one line, each after its box, in display order.
    QString ordered;
    // The order is asked from display_order instead of being written down, so the test holds
    // whatever order it gives. It does need display_order to give the same order each time for the
    // same question.
    for (const Choice& item : paper::display_order(q("ordering")))
        ordered += number_box(3, 2) + QStringLiteral("<td valign='middle'>") + item.text +
                   QStringLiteral("&nbsp;&nbsp;&nbsp;</td>");
    // Widths are removed from both sides, because the boxes and the text cells may each carry one.
    EXPECT_TRUE(without_widths(block("ordering")).contains(QStringLiteral("<tr>") + without_widths(ordered) + QStringLiteral("</tr>")));
}

TEST_F(PaperLayout, AnswerSpaceVariants)
{
    // The prompt now has no gap to write in, so an answer line must be added below it, and that
    // one is 30 underscores long where the gap had 20.
    Question fill = q("fill_blank");
    fill.prompt = QStringLiteral("Name a baby cat.");
    EXPECT_TRUE(question_block(loaded_.paper, fill).contains(QStringLiteral("<br/>Answer: ") + underscores(30) + QStringLiteral("</td>")));

    // Ruled lines across the column, one per line asked for.
    const QString rule = QStringLiteral("border-bottom:1px solid #555555;");
    // Each ruled line carries this border once, so counting the style counts the lines.
    Question written = q("short_answer");
    for (const int lines : {1, 3}) {
        written.answer_lines = lines;
        EXPECT_EQ(question_block(loaded_.paper, written).count(rule), lines);
    }
    // With no lines asked for, the break after the prompt stays and the cell closes straight after
    // it.
    written.answer_lines = 0;
    EXPECT_TRUE(question_block(loaded_.paper, written).contains(QStringLiteral("water?<br/></td>")));
    // However many lines a paper asks for, a page of them at most: more would stall the layout.
    for (const int lines : {layouts::MAX_ANSWER_LINES, layouts::MAX_ANSWER_LINES + 1, INT_MAX}) {
        // The three values are the limit itself, the first one above it, and the largest int,
        // where arithmetic on the line count could overflow. Each must give exactly
        // MAX_ANSWER_LINES rules.
        written.answer_lines = lines;
        EXPECT_EQ(question_block(loaded_.paper, written).count(rule), layouts::MAX_ANSWER_LINES) << lines;
    }
    // Young hands write larger: longer blanks and wider-spaced lines in grade 1 than in grade 6.
    EXPECT_GT(blank(1).size(), blank(6).size());
    EXPECT_GT(writing_lines(1, 1).size(), 0);
    // This proves only that the grade changes the markup, not which of the two is spaced wider.
    EXPECT_NE(writing_lines(1, 1), writing_lines(6, 1));

    Question number = q("numeric");
    number.unit.clear();
    // Without a unit the cell ends right after the blank, with no stray space where the unit would
    // have been.
    EXPECT_TRUE(question_block(loaded_.paper, number).contains(underscores(20) + QStringLiteral("</td>")));

    // The gap's length is not copied from the prompt: four underscores print as 21. The loaded
    // prompt with its two gaps printed 20 for each.
    Question wide = q("multi_blank");
    wide.prompt = QStringLiteral("a ____ b");
    EXPECT_TRUE(question_block(loaded_.paper, wide).contains(QStringLiteral("a ") + underscores(21) + QStringLiteral(" b")));
}

TEST_F(PaperLayout, Sums)
{
    // Room for one digit more than the longest number of the sum (27, 15, 42: three).
    const QString box = number_box(3, 2);
    // In a column the box needs a small table of its own, because number_box gives cells and not a
    // table. The one-line layout puts the same cells straight into its row.
    const QString boxed = QStringLiteral("<table cellspacing='0' cellpadding='0'><tr>") + box + QStringLiteral("</tr></table>");
    Question sum = q("arithmetic");  // 27 + 15 = ?, in a column
    // The operator shares a row with the second number, and that row's lower border is the sum
    // line. The box for the unknown result follows in the third row.
    EXPECT_EQ(arithmetic_html(sum),
              QStringLiteral("<table cellpadding='2' style='font-size:16pt; margin-left:20px;'><tr><td></td>"
                             "<td align='right'>27</td></tr><tr><td>+</td>"
                             "<td align='right' style='border-bottom:2px solid #000;'>15</td></tr>"
                             "<tr><td></td><td align='right'>") + boxed + QStringLiteral("</td></tr></table>"));
    // Now the second number is the unknown and the result is given, so the box moves up into the
    // operator's row. The stored "-" prints as the true minus sign U+2212.
    sum.sum_b.reset();
    sum.sum_result = 42;
    sum.sum_op = QStringLiteral("-");
    EXPECT_TRUE(arithmetic_html(sum).contains(QStringLiteral("<td>\u2212</td><td align='right' style='border-bottom:2px solid #000;'>") + boxed));
    // Laid out in one line, the sum reads 27 × box = 42, with the stored "x" printed as U+00D7.
    sum.layout = QStringLiteral("horizontal");
    sum.sum_op = QStringLiteral("x");
    EXPECT_EQ(arithmetic_html(sum), QStringLiteral("<table cellspacing='0' cellpadding='3' style='font-size:15pt;'><tr>"
                                                    "<td valign='middle'>27</td><td valign='middle'>\u00D7</td>") +
                                         box + QStringLiteral("<td valign='middle'>=</td><td valign='middle'>42</td></tr></table>"));
    // An operator without a printed sign raises KeyError; it is not passed through to the page as
    // it stands.
    sum.sum_op = QStringLiteral("?");
    EXPECT_THROW(arithmetic_html(sum), KeyError);
}

TEST_F(PaperLayout, NewerTypeBlocks)
{
    const paper::Paper& paper = loaded_.paper;
    const QString cat = printed(fixture_path(QStringLiteral("assets/cat.png")));
    // The third option has no text: its cell shows picture and letter only.
    EXPECT_EQ(without_widths(new_type_block(paper, q("picture_choice"))),
              QStringLiteral("<br/><i style='font-size:9pt;'>Tick the right picture.</i><table cellpadding='8'><tr>"
                             "<td align='center' valign='bottom'><img src=\"") + cat +
                  QStringLiteral("\" height=\"90\"/><br/>&#9675;&nbsp;(a)&nbsp;Cat</td>"
                                 "<td align='center' valign='bottom'><img src=\"") +
                  printed(fixture_path(QStringLiteral("assets/dog.png"))) +
                  QStringLiteral("\" height=\"90\"/><br/>&#9675;&nbsp;(b)&nbsp;Dog</td>"
                                 "<td align='center' valign='bottom'><img src=\"") +
                  printed(fixture_path(QStringLiteral("assets/fish.png"))) +
                  QStringLiteral("\" height=\"90\"/><br/>&#9675;&nbsp;(c)&nbsp;</td></tr></table>"));
    // Pictures are optional per option here: option (b) has only its letter and word, so two
    // pictures are expected in the whole block.
    const QString odd = without_widths(new_type_block(paper, q("odd_one_out")));
    EXPECT_TRUE(odd.startsWith(QStringLiteral("<br/><i style='font-size:9pt;'>Tick the odd one out.</i>")));
    EXPECT_TRUE(odd.contains(QStringLiteral("<td align='center' valign='bottom'>&#9675;&nbsp;(b)&nbsp;Dog</td>")));
    EXPECT_EQ(odd.count(QStringLiteral("height=\"90\"")), 2);

    const QString sort = without_widths(new_type_block(paper, q("sort_groups")));
    QStringList words;
    // The words are listed in display order, so the expected list is built from the same call
    // instead of the order in the paper file.
    for (const Choice& item : paper::display_order(q("sort_groups"))) words << item.text;
    EXPECT_TRUE(sort.startsWith(QStringLiteral("<br/><i style='font-size:9pt;'>Write each one in the right group.</i><br/>") +
                                words.join(QStringLiteral(", ")) + QStringLiteral("<table cellpadding='8'>")));
    EXPECT_FALSE(sort.contains(QStringLiteral("&#9675;")));  // the picture row has no letters
    EXPECT_TRUE(sort.contains(QStringLiteral("<table width='90%' cellspacing='0' cellpadding='6'><tr>"
                                             "<th style='border:1px solid #333;'>Land</th>"
                                             "<th style='border:1px solid #333;'>Water</th></tr><tr>")));
    // One empty cell per group, Land and Water, held open by four non-breaking lines; without them
    // an empty cell would collapse and leave no room to write.
    EXPECT_EQ(sort.count(QStringLiteral("<td style='border:1px solid #333;'>&nbsp;<br/>&nbsp;<br/>&nbsp;<br/>&nbsp;</td>")), 2);

    // Only the instruction comes from here. The picture of this type is added by question_block
    // with the prompt, as the prompt picture test checks.
    EXPECT_EQ(new_type_block(paper, q("tap_picture")),
              QStringLiteral("<br/><i style='font-size:9pt;'>Draw a circle round the right place on the picture.</i>"));

    const QString label = new_type_block(paper, q("label_picture"));
    EXPECT_TRUE(label.contains(QStringLiteral("' width='380'/><br/><i style='font-size:9pt;'>Words: ")));
    // Each label gets a number and a blank of the length used for grade 3. The order of the
    // offered words is left open: the next check asks only that both are there.
    EXPECT_TRUE(label.endsWith(QStringLiteral("</i><br/>1.&nbsp;") + blank(3) + QStringLiteral("&nbsp;&nbsp; 2.&nbsp;") + blank(3)));
    EXPECT_TRUE(label.contains(QStringLiteral("Stem")) && label.contains(QStringLiteral("Leaves")));

    const QString clock = new_type_block(paper, q("clock"));
    EXPECT_TRUE(clock.startsWith(QStringLiteral("<br/><img src='") + temp_.path()));
    // The file name carries the time shown, half past three. Hours and minutes each get their own
    // blank of ten, with the colon already printed between them.
    EXPECT_TRUE(clock.endsWith(QStringLiteral("clock-3-30.png' height='150'/><br/>Time: ") + underscores(10) +
                               QStringLiteral(" : ") + underscores(10)));
    EXPECT_TRUE(new_type_block(paper, q("number_line")).endsWith(QStringLiteral(".png' width='440'/>")));
    const QString count = new_type_block(paper, q("count_objects"));
    EXPECT_TRUE(count.contains(QStringLiteral(".png' width='380'/><br/>How many? ") + blank(3)));

    // Without an object to count there is nothing to draw, so the block shrinks to the question
    // line and must not hold an empty picture tag.
    Question own_picture = q("count_objects");
    own_picture.count_object.clear();
    EXPECT_EQ(new_type_block(paper, own_picture), QStringLiteral("<br/>How many? ") + blank(3));

    // display_order has to be told which list to order: the tiles are a separate list from the
    // items, which the ordering and sorting checks use without naming one.
    const QString sentence = new_type_block(paper, q("make_sentence"));
    QStringList tiles;
    for (const Choice& tile : paper::display_order(q("make_sentence"), QStringLiteral("tiles")))
        tiles << QStringLiteral("<td style='border:1px solid #333; white-space:nowrap;'>&nbsp;") + tile.text +
                     QStringLiteral("&nbsp;</td>");
    EXPECT_EQ(sentence, QStringLiteral("<br/><table cellspacing='6' cellpadding='3' style='font-size:14pt;'><tr>") +
                            tiles.join(QString()) + QStringLiteral("</tr></table>") + writing_lines(3, 1));

    // Three strokes for a three letter word, although five letter tiles are offered: the number of
    // strokes follows word_length, not the tiles.
    Question spell = q("spell_word");  // "dog" with two extra letters
    const QString three = QStringLiteral("</table><br/>_____&nbsp;_____&nbsp;_____");
    EXPECT_TRUE(new_type_block(paper, spell).endsWith(three));
    EXPECT_EQ(new_type_block(paper, spell).count(QStringLiteral("14pt")), 1);
    // With no word length set, the strokes fall back to one for each tile, here 3 + 2 = 5.
    spell.word_length = 0;
    // QString::count also counts overlapping matches, so a stroke longer than five underscores
    // would be counted more than once and fail this check.
    EXPECT_EQ(new_type_block(paper, spell).count(QStringLiteral("_____")), 5);

    for (const char* classic : {"mcq", "fill_blank", "short_answer", "arithmetic"})
        EXPECT_EQ(new_type_block(paper, q(classic)), QString()) << classic;
}

TEST_F(PaperLayout, PicturesMissingOrOutsideThePaperAreLeftOut)
{
    paper::Paper& paper = loaded_.paper;
    // Three ways for a path to give no picture: a file that is not there, a path that leaves the
    // paper's folder, and a folder in place of a file.
    std::vector<Choice> cells = {Choice{QStringLiteral("a"), QStringLiteral("Gone"), QStringLiteral("assets/missing.png")},
                                 Choice{QStringLiteral("b"), QStringLiteral("Out"), QStringLiteral("../all_types.json")},
                                 Choice{QStringLiteral("c"), QStringLiteral("Dir"), QStringLiteral("assets")}};
    // The words stay when their pictures cannot be shown, with no break or empty tag before them.
    // Passing false leaves out the circle and letter.
    EXPECT_EQ(without_widths(picture_cells(paper, cells, false)),
              QStringLiteral("<table cellpadding='8'><tr><td align='center' valign='bottom'>Gone</td>"
                             "<td align='center' valign='bottom'>Out</td><td align='center' valign='bottom'>Dir</td>"
                             "</tr></table>"));
    // No cells gives no markup, not an empty table.
    EXPECT_EQ(picture_cells(paper, {}), QString());

    // A picture path that climbs out of the paper's folder is never shown, even when the file exists.
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("paper"));
    QDir().mkpath(folder + QStringLiteral("/assets"));
    // This file lies beside the paper's folder, not in it, and it does exist. So the checks below
    // cannot pass merely because nothing was found.
    QImage(4, 4, QImage::Format_RGB32).save(root.filePath(QStringLiteral("secret.png")));
    paper.base_dir = folder;
    Question tap = q("tap_picture");
    // From paper/assets the first step up reaches paper and the second reaches the root, where
    // secret.png lies. Starting with an allowed folder does not make the path acceptable.
    tap.image = QStringLiteral("assets/../../secret.png");
    EXPECT_FALSE(question_block(paper, tap).contains(QStringLiteral("<img")));
    tap.image = root.filePath(QStringLiteral("secret.png"));  // absolute
    EXPECT_FALSE(question_block(paper, tap).contains(QStringLiteral("<img")));
    // The printed document reads a picture's path as a URL, where %2e stands for a
    // dot: it is given the checked copy of the file inside the folder, whose
    // name holds no such code, and never the secret file.
    const QString encoded = QStringLiteral("assets/%2e%2e/%2e%2e/secret.png");
    // These are real folders whose names are literally %2e%2e. Read as a file path, the picture is
    // inside the paper's folder; read as a URL, the same text would become
    // assets/../../secret.png.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/assets/%2e%2e/%2e%2e")));
    QImage inside(4, 4, QImage::Format_RGB32);
    // The colour tells the files apart: the pixel read from the copy further down shows that it
    // came from the picture inside the folder.
    inside.fill(Qt::red);
    ASSERT_TRUE(inside.save(folder + QLatin1Char('/') + encoded));
    tap.image = encoded;
    const QString copy = printed(folder + QLatin1Char('/') + encoded);
    // A name without any percent sign leaves nothing to decode, so the file path and the URL mean
    // the same file.
    EXPECT_FALSE(copy.contains(u'%'));
    EXPECT_EQ(QImage(copy).pixelColor(0, 0), QColor(Qt::red));
    EXPECT_TRUE(question_block(paper, tap).contains(QStringLiteral("<img src=\"") + copy + u'"'));
    // A percent sign that is no such code is a name like any other.
    ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(folder + QStringLiteral("/assets/100%.png")));
    tap.image = QStringLiteral("assets/100%.png");
    EXPECT_TRUE(question_block(paper, tap).contains(QStringLiteral("<img src=\"") + printed(folder + QStringLiteral("/assets/100%.png")) + u'"'));

    Question label = q("label_picture");
    label.image = QStringLiteral("assets/missing.png");
    // When the picture cannot be shown, the list of words goes with it and only the numbered
    // blanks are left.
    EXPECT_EQ(new_type_block(paper, label), QStringLiteral("<br/>1.&nbsp;") + blank(3) + QStringLiteral("&nbsp;&nbsp; 2.&nbsp;") + blank(3));
}

TEST_F(PaperLayout, PromptPicturesWithForwardSlashesAndEscapedPaths)
{
    // The source is a path in the drawing cache, not the one in the paper. Prompt pictures are 140
    // high, where pictures in option cells are 90.
    EXPECT_TRUE(block("tap_picture").contains(QStringLiteral("<br/><img src=\"") + printed(fixture_path(QStringLiteral("assets/map.png"))) +
                                              QStringLiteral("\" height=\"140\"/>")));
    // The labelled picture replaces the plain one.
    EXPECT_FALSE(block("label_picture").contains(QStringLiteral("height=\"140\"")));

    // A folder name with quotes and brackets cannot break out of the attribute.
    QTemporaryDir root;
    // The name holds both kinds of quote and a tag, so whichever quote the attribute uses, the raw
    // name would end it early.
    const QString folder = root.filePath(QStringLiteral("it's \"a\" <b>"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/assets")));
    ASSERT_TRUE(QFile::copy(fixture_path(QStringLiteral("assets/cat.png")), folder + QStringLiteral("/assets/cat.png")));
    // Only cat.png was copied to the new folder. The other questions lose their own pictures, and
    // the full paper must still be built without an error.
    loaded_.paper.base_dir = folder;
    const QString html = question_paper_html(loaded_.paper);
    EXPECT_TRUE(html.contains(QStringLiteral("<img src=\"") + printed(folder + QStringLiteral("/assets/cat.png")) +
                              QStringLiteral("\" height=\"90\"/>")));
    EXPECT_FALSE(html.contains(QStringLiteral("<b>/assets")));
}

TEST_F(PaperLayout, AnswerKeyCopy)
{
    // An empty name is treated like no name: the header still draws the 28 underscores.
    const QString html = question_paper_html(loaded_.paper, QString(), &loaded_.key);
    EXPECT_TRUE(html.contains(QStringLiteral("Name: ") + underscores(28)));
    const QString banner = QStringLiteral("<p align=\"center\" style=\"font-size:12pt; font-weight:bold; color:#b91c1c;\">"
                                          "ANSWER KEY - PARENT COPY - keep away from the student</p>");
    // The banner stands right under the header, before the instructions.
    EXPECT_TRUE(html.contains(QStringLiteral("\n    </table>\n    ") + banner + QStringLiteral("<p style=\"font-size:10pt;\"><i>Instructions")));

    // One answer block right after every question block.
    const auto questions = loaded_.paper.questions();
    const QString answer_start = QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"4\"><tr><td width=\"64\"></td>"
                                                "<td style=\"color:#15803d;\"><b>Answer:</b> ");
    EXPECT_EQ(html.count(answer_start), static_cast<qsizetype>(questions.size()));
    // Joining the two blocks before searching proves that nothing stands between a question and
    // its answer. Counting the answers alone would not show that they follow the right question.
    for (const Question& question : questions)
        EXPECT_TRUE(html.contains(question_block(loaded_.paper, question) + answer_block(loaded_.paper, question, loaded_.key.at(question.id))))
            << question.id.toStdString();

    // The key prints the text of the right option, 4, and not its letter. The two outer cells
    // repeat the widths 64 and 90 of the question block, so the answer lines up under the prompt.
    EXPECT_EQ(answer_block(loaded_.paper, q("mcq"), loaded_.key.at(QStringLiteral("mcq"))),
              answer_start + QStringLiteral("4</td><td width=\"90\"></td></tr></table>"));
    EXPECT_TRUE(html.contains(QStringLiteral(
        "<b>Answer:</b> Our body needs water to stay healthy, keep cool and carry food around."
        "<br/><b>Marking guide:</b><ul><li>Keeps the body healthy (1)</li><li>Keeps the body cool (1)</li>"
        "<li>Helps carry food or digest it (1)</li></ul><i>Any three sensible reasons.</i></td><td width=\"90\"></td></tr></table>")));
}

TEST_F(PaperLayout, MarkingGuideVariants)
{
    // The points cover each form a value may take: a whole number and a half print as they are, a
    // missing value prints as 0, null prints as a dash, and a string is printed escaped. The entry
    // without a text still gets its list item. Empty notes add no italic line.
    const Json rubric = {{"model_answer", "M & m"},
                         {"key_points", Json::array({Json{{"text", "One"}, {"points", 1}},
                                                     Json{{"text", "Half <b>"}, {"points", 0.5}},
                                                     Json{{"text", "None"}}, Json{{"points", nullptr}},
                                                     Json{{"text", "Text"}, {"points", "<b>2</b>"}}})},
                         {"notes_for_grader", ""}};
    EXPECT_EQ(answer_block(loaded_.paper, q("short_answer"), Json{{"rubric", rubric}}),
              QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"4\"><tr><td width=\"64\"></td><td style=\"color:#15803d;\">"
                             "<b>Answer:</b> M &amp; m<br/><b>Marking guide:</b><ul><li>One (1)</li>"
                             "<li>Half &lt;b&gt; (0.5)</li><li>None (0)</li><li> (-)</li>"
                             "<li>Text (&lt;b&gt;2&lt;/b&gt;)</li></ul></td><td width=\"90\"></td></tr></table>"));
    // No rubric: only the answer line.
    EXPECT_FALSE(answer_block(loaded_.paper, q("short_answer"), Json::object()).contains(QStringLiteral("Marking guide")));
}

TEST_F(PaperLayout, KeyWithoutAQuestionFails)
{
    paper::AnswerKey key = loaded_.key;
    // The paper still has the question while the copied key no longer has its answer.
    key.answers.erase("clock");
    try {
        question_paper_html(loaded_.paper, std::nullopt, &key);
        // Reached only if the call above returns normally. The error is caught by hand because its
        // key is checked too: it has to name the question without an answer.
        FAIL() << "no error";
    } catch (const KeyError& e) {
        EXPECT_EQ(e.key(), QStringLiteral("clock"));
    }
}

TEST_F(PaperLayout, SectionsWithoutTitleAndEmptyInstructions)
{
    // Only the second section loses its title. Its heading disappears, but its questions are still
    // printed and keep their numbers, up to Q19.
    loaded_.paper.sections[1].title.clear();
    loaded_.paper.instructions.clear();
    const QString html = question_paper_html(loaded_.paper, QStringLiteral("Ann"));
    EXPECT_FALSE(html.contains(QStringLiteral("Section B")));
    EXPECT_FALSE(html.contains(QStringLiteral("Instructions")));
    EXPECT_TRUE(html.contains(QStringLiteral("<b>Q19.</b>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<tr><td>Name: Ann</td>")));
}

// Every text a paper or a caller brings is escaped; only the program's own markup remains.
TEST_F(PaperLayout, EveryPaperTextIsEscaped)
{
    // One string with all five characters that matter in html text and attributes. Its escaped
    // form below writes the apostrophe as a numeric code.
    const QString evil = QStringLiteral("<x>&'\"");
    const QString safe = QStringLiteral("&lt;x&gt;&amp;&#x27;&quot;");
    paper::Paper& paper = loaded_.paper;
    paper.title = paper.curriculum = paper.instructions = evil;
    for (paper::Section& section : paper.sections) {
        section.id = section.title = evil;
        for (Question& question : section.questions) {
            question.prompt = evil;
            // A question without a unit keeps none, so the blocks still take the same path as with
            // the loaded paper.
            question.unit = question.unit.isEmpty() ? QString() : evil;
            for (auto* list : {&question.options, &question.left, &question.right, &question.items, &question.groups,
                               &question.tiles})
                for (Choice& c : *list) c.text = evil;
        }
    }
    // Three different answer texts are replaced: a marking point, the notes and an accepted
    // answer. Json takes standard strings, hence the conversions.
    paper::AnswerKey key = loaded_.key;
    key.answers["short_answer"]["rubric"]["key_points"][0]["text"] = evil.toStdString();
    key.answers["short_answer"]["rubric"]["notes_for_grader"] = evil.toStdString();
    key.answers["fill_blank"]["accepted"] = Json::array({evil.toStdString()});

    for (const QString& html : {question_paper_html(paper, evil), question_paper_html(paper, evil, &key)}) {
        EXPECT_FALSE(html.contains(QStringLiteral("<x>")));
        // An apostrophe directly followed by a double quote does not occur in the program's own
        // markup, so finding the pair would mean that a text got through unescaped.
        EXPECT_FALSE(html.contains(QStringLiteral("'\"")));
        // The two checks above would also pass if the texts were simply dropped. The escaped form
        // must therefore turn up many times; 40 is a lower bound, not an exact count.
        EXPECT_GT(html.count(safe), 40);
    }
}

// Uses no fixture, since each sample is loaded from its own file together with its own key.
TEST(PaperLayoutSamples, EverySamplePaperPrintsBlankAndAsKey)
{
    ilvor::testing::ScopedTempFolder temp;
    const QDir dir(QStringLiteral(ILVOR_RESOURCES_DIR "/papers"));
    const QStringList files = dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    // With no files the loop below would check nothing and the test would pass.
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        const paper::LoadedPaper loaded = paper::load_paper(dir.filePath(name));
        const QString blank = question_paper_html(loaded.paper, QStringLiteral("Test"));
        const QString key = question_paper_html(loaded.paper, std::nullopt, &loaded.key);
        const auto questions = loaded.paper.questions();
        EXPECT_EQ(key.count(QStringLiteral("<b>Answer:</b> ")), static_cast<qsizetype>(questions.size()));
        // Counted in the blank copy on purpose: an answer block also starts its row with a cell 64
        // wide, so the key copy would give twice as many.
        EXPECT_EQ(blank.count(QStringLiteral("<td width=\"64\"")), static_cast<qsizetype>(questions.size()));
        // Every picture the paper shows is a file that exists.
        for (const QString& source : image_sources(key).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            EXPECT_TRUE(QFileInfo(source).isFile()) << source.toStdString();
    }
}

// A phone's photo of 100 megapixels as a question's picture prints, read no
// wider than print needs.
TEST_F(PaperLayout, ALargePhotoPrintsAtThePrintedWidth)
{
    QTemporaryDir root;
    const QString folder = root.path();
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/assets")));
    // 12000 by 8400 is 100.8 million pixels.
    ilvor::testing::write_flat_jpeg(folder + QStringLiteral("/assets/photo.jpg"), 12000, 8400);
    paper::Paper& paper = loaded_.paper;
    paper.base_dir = folder;
    Question tap = q("tap_picture");
    tap.image = QStringLiteral("assets/photo.jpg");

    const QString copy = printed(folder + QStringLiteral("/assets/photo.jpg"));
    // Scaled down by 8 in both directions: 12000 / 8 = 1500 and 8400 / 8 = 1050, so the
    // proportions are kept.
    EXPECT_EQ(QImage(copy).size(), QSize(1500, 1050));
    // The sources are compared as a whole, so the block must hold exactly one picture, and that
    // one is the reduced copy and not the photo itself.
    EXPECT_EQ(image_sources(question_block(paper, tap)), copy);
}
