// The word and letter tiles widget: building an answer from bank tiles, taking
// tiles out again, starting again, and the list of tile ids it answers with.
#include "ui/question_widgets/flow_layout.h"
#include "ui/question_widgets/tiles.h"
#include "ui/question_widgets/word_tiles.h"

#include "support/ui/buttons.h"
#include "test_widgets2_support.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "support/paper_file.h"
#include "support/qt_printers.h"

using namespace ilvor;
using namespace widgets2_test;
using question_widgets::TilesWidget;

namespace {

// The row of tiles that makes the answer, and the bank under it.
QLayout* answer_of(const TilesWidget& w) { return w.findChild<QLayout*>(QStringLiteral("AnswerTiles")); }
QLayout* bank_of(const TilesWidget& w) { return w.findChild<QLayout*>(QStringLiteral("BankTiles")); }

// Ids follow the place in texts, counted from 1, so in {"The", "cat", "sat"} the tile "sat" is
// "w3". The tests name tiles by these ids, wherever the bank puts them.
paper::Question tile_question(const QString& type, const QStringList& texts)
{
    paper::Question q{.id = "tq", .number = 1, .type = type, .marks = 1, .prompt = "Build"};
    for (int i = 0; i < texts.size(); ++i) q.tiles.push_back({QStringLiteral("w%1").arg(i + 1), texts[i], {}});
    return q;
}

// The bank button at index i shows the tile whose id is at index i here, which is how the tests
// get from an id to a button. Text would not do as the key, since two tiles may carry the same
// letter.
QStringList bank_ids_in_order(const paper::Question& q)
{
    QStringList ids;
    for (const auto& tile : paper::display_order(q, "tiles")) ids << tile.id;
    return ids;
}

struct Board {
    // Members are built in the order they are declared, and rec is given w, so w has to come
    // first. The constructor body shows the widget once both exist.
    TilesWidget w;
    Recorder rec{w};
    explicit Board(const paper::Question& q) : w(q) { show(w, {900, 500}); }

    std::vector<QPushButton*> bank() { return buttons_in<QPushButton>(bank_of(w)); }
    // Looked up anew at each call, because a tap changes which buttons the answer row holds; a
    // list kept from before a tap would no longer match the row.
    std::vector<QPushButton*> answer() { return buttons_in<QPushButton>(answer_of(w)); }
    QStringList answer_texts() { return texts_in<QPushButton>(answer_of(w)); }
    // Taps the bank tile with this id (the bank stands in display order).
    void tap_bank(const QString& id)
    {
        const int at = static_cast<int>(bank_ids_in_order(w.question()).indexOf(id));
        // An unknown id gives -1, which must not reach the index below. A failed ASSERT returns
        // from this helper only, and the calling test goes on.
        ASSERT_GE(at, 0);
        click(bank()[at]);
        flush();
    }
    // The index counts from 0 in the answer row as it stands at the time of the call, so the row
    // must hold more than index tiles.
    void tap_answer(int index)
    {
        click(answer()[index]);
        flush();
    }
    QPushButton* start_again() { return ilvor::testing::find_button(w, "Start again"); }
};

}  // namespace

TEST(TilesWidget, TappedTilesJoinTheAnswerAndStayGreyInTheBank)
{
    const paper::Question q = tile_question("make_sentence", {"The", "cat", "sat", "on", "the", "mat."});
    Board b(q);
    // findChild without a name returns the first label it meets, so this relies on the instruction
    // being found before the hint in the answer row.
    EXPECT_EQ(b.w.findChild<QLabel*>()->text(), "Tap the words in the right order to make a sentence.");
    EXPECT_TRUE(b.w.value().is_null());
    EXPECT_TRUE(b.answer().empty());
    EXPECT_EQ(labels_in(answer_of(b.w)), QStringList{"Your answer appears here."});
    const QStringList bank_before = texts_in<QPushButton>(bank_of(b.w));

    b.tap_bank("w3");
    b.tap_bank("w1");
    // Each tap emits the whole answer so far, in the order tapped, and not just the new tile.
    EXPECT_EQ(b.rec.seen, (std::vector<Json>{Json({"w3"}), Json({"w3", "w1"})}));
    EXPECT_EQ(b.answer_texts(), QStringList({"sat", "The"}));
    EXPECT_TRUE(labels_in(answer_of(b.w)).isEmpty());
    EXPECT_EQ(texts_in<QPushButton>(bank_of(b.w)), bank_before);  // used tiles stay in place
    const QStringList order = bank_ids_in_order(q);
    for (std::size_t i = 0; i < b.bank().size(); ++i) {
        const bool used = order[static_cast<int>(i)] == "w3" || order[static_cast<int>(i)] == "w1";
        EXPECT_EQ(b.bank()[i]->isEnabled(), !used) << order[static_cast<int>(i)].toStdString();
    }
}

// An answer tile says its place in the answer, and a used bank tile that
// it is used: both seen otherwise only by where the tiles stand.
TEST(TilesWidget, EachTileSaysItsPlaceInTheAnswer)
{
    for (const auto& [type, noun] : {std::pair{"order_words", "word"}, std::pair{"spell_word", "letter"}}) {
        SCOPED_TRACE(type);
        Board b(tile_question(QString::fromLatin1(type), {"the", "cat", "sat"}));
        const auto heard = [](QWidget* tile) { return QAccessible::queryAccessibleInterface(tile)->text(QAccessible::Name); };
        b.tap_bank("w2");
        b.tap_bank("w1");
        ASSERT_EQ(b.answer().size(), 2u);
        // "w2" was tapped first, so "cat" is in place 1 although it comes second in the question.
        EXPECT_EQ(heard(b.answer()[0]), QStringLiteral("cat, %1 1 of your answer").arg(QLatin1String(noun)));
        EXPECT_EQ(heard(b.answer()[1]), QStringLiteral("the, %1 2 of your answer").arg(QLatin1String(noun)));
        const int at = static_cast<int>(bank_ids_in_order(b.w.question()).indexOf("w2"));
        EXPECT_EQ(heard(b.bank()[at]), QStringLiteral("cat, used in your answer"));
        // Taking out place 1 renumbers the rest: "the" goes from 2 to 1. The index in at still
        // holds, since the bank keeps its order.
        b.tap_answer(0);
        EXPECT_EQ(heard(b.answer()[0]), QStringLiteral("the, %1 1 of your answer").arg(QLatin1String(noun)));
        EXPECT_EQ(heard(b.bank()[at]), QStringLiteral("cat"));
    }
}

TEST(TilesWidget, TappingAnAnswerTileTakesOnlyThatOneOut)
{
    Board b(tile_question("make_sentence", {"a", "b", "c", "d"}));
    for (const char* id : {"w2", "w4", "w1"}) b.tap_bank(id);
    // The three taps have already been recorded; clearing them leaves only what the removal emits.
    b.rec.seen.clear();
    b.tap_answer(0);  // "b"
    // The answer was w2, w4, w1, so removing index 0 must give one emission holding w4 and w1, in
    // their old order.
    EXPECT_EQ(b.rec.seen, std::vector<Json>{Json({"w4", "w1"})});
    EXPECT_EQ(b.answer_texts(), QStringList({"d", "a"}));
    EXPECT_EQ(answer_of(b.w)->indexOf(b.answer()[0]), 0);  // the rest moved up
    const int at = static_cast<int>(bank_ids_in_order(b.w.question()).indexOf("w2"));
    EXPECT_TRUE(b.bank()[at]->isEnabled());

    // The later tile goes first, so the one left is still at index 0 for the next tap. An answer
    // emptied this way is null, not an empty list.
    b.tap_answer(1);
    b.tap_answer(0);
    EXPECT_TRUE(b.w.value().is_null());
    EXPECT_EQ(labels_in(answer_of(b.w)), QStringList{"Your answer appears here."});
}

TEST(TilesWidget, StartAgainEmptiesAndAlwaysEmits)
{
    Board b(tile_question("make_sentence", {"a", "b"}));
    // Nothing has been chosen yet, but the button still emits one null value.
    click(b.start_again());
    EXPECT_EQ(b.rec.seen, std::vector<Json>{Json()});
    b.tap_bank("w2");
    click(b.start_again());
    flush();
    EXPECT_TRUE(b.w.value().is_null());
    // The three are null from the first press, the list with "w2" from the tap, and null from the
    // second press.
    EXPECT_EQ(b.rec.seen.size(), 3u);
    for (auto* tile : b.bank()) EXPECT_TRUE(tile->isEnabled());
}

TEST(TilesWidget, TilesFillEachLineWithEvenGapsBeforeWrapping)
{
    struct Case {
        const char* type;
        int min_width;
    };
    for (const Case& c : {Case{"spell_word", 64}, Case{"make_sentence", 0}}) {
        QStringList texts;
        for (int i = 0; i < 9; ++i) texts << QString(QChar(u'a' + i)) + QStringLiteral("bc");
        TilesWidget w(tile_question(c.type, texts));
        // These pointers are used at both window sizes, so the test relies on a resize moving the
        // tiles and not making new ones.
        const auto bank = buttons_in<QPushButton>(bank_of(w));
        ASSERT_EQ(bank.size(), 9u);
        EXPECT_EQ(bank[0]->minimumSize(), QSize(c.min_width, 60));
        EXPECT_EQ(bank[0]->sizePolicy(), QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed));
        EXPECT_EQ(bank[0]->styleSheet(), question_widgets::detail::tile_style(false, QString(c.type) == "spell_word"));

        // Wide enough for all nine: one line, packed to the left, one gap apart.
        show(w, {1400, 500});
        for (std::size_t i = 1; i < bank.size(); ++i) {
            EXPECT_EQ(bank[i]->y(), bank[0]->y()) << c.type << " tile " << i;
            // QRect::right() is the last pixel inside the tile, hence the extra 1. A tile at x 0
            // that is 64 wide has right 63; with the next at 74, 74 - 63 - 1 gives the gap of 10.
            EXPECT_EQ(bank[i]->x() - bank[i - 1]->geometry().right() - 1, 10) << c.type << " tile " << i;
        }
        // Narrow: the tiles wrap in reading order, each line starting at the left edge.
        w.resize(bank[0]->width() * 4, 600);
        QApplication::processEvents();
        int lines = 1;
        for (std::size_t i = 1; i < bank.size(); ++i) {
            if (bank[i]->y() == bank[i - 1]->y()) {
                EXPECT_GT(bank[i]->x(), bank[i - 1]->x());
                continue;
            }
            ++lines;
            EXPECT_GT(bank[i]->y(), bank[i - 1]->y());
            EXPECT_EQ(bank[i]->x(), bank[0]->x());
        }
        // Without this the loop would also pass with every tile still on one line.
        EXPECT_GT(lines, 1) << c.type;
    }
    // A tile of one character gets the same style as the three-character ones above: the style
    // goes by the question's type, not by the length of the text.
    const TilesWidget letters(tile_question("spell_word", {"a"}));
    EXPECT_EQ(buttons_in<QPushButton>(bank_of(letters))[0]->styleSheet(), question_widgets::detail::tile_style(false, true));
}

TEST(TilesWidget, TheEmptyAnswersHintStaysOnOneLine)
{
    Board b(tile_question("make_sentence", {"a", "b"}));
    QLabel* hint = nullptr;
    // The hint is looked for inside the answer row, because the instruction above is a QLabel too.
    for (int i = 0; i < answer_of(b.w)->count(); ++i)
        if (auto* label = qobject_cast<QLabel*>(answer_of(b.w)->itemAt(i)->widget())) hint = label;
    ASSERT_NE(hint, nullptr);
    // The width must hold the whole text unbroken and the height must stay under two lines;
    // together they rule out a wrapped hint.
    EXPECT_GE(hint->width(), hint->fontMetrics().horizontalAdvance(hint->text()));
    EXPECT_LT(hint->height(), 2 * hint->fontMetrics().lineSpacing());
}

TEST(TilesWidget, SetValueKeepsTheQuestionsTilesAndEmitsNothing)
{
    Board b(tile_question("make_sentence", {"rock & roll", "is", "fun"}));
    // An id the question lacks and an entry that is not a string are dropped, and the others keep
    // their order.
    b.w.set_value(Json({"w3", "nope", 7, "w1"}));
    flush();
    EXPECT_EQ(b.w.value(), Json({"w3", "w1"}));
    // Qt reads a single "&" in a button's text as the mark of a shortcut key, so the text holds
    // two to show one.
    EXPECT_EQ(b.answer_texts(), QStringList({"fun", "rock && roll"}));  // shown with its "&"
    b.w.set_value(nullptr);
    flush();
    EXPECT_TRUE(b.w.value().is_null());
    EXPECT_TRUE(b.rec.seen.empty());
}

TEST(TilesWidget, FixtureTilesSpellAndBuildAsTheKeyExpects)
{
    const paper::Question& spell = fixture_question("spell_word");
    Board s(spell);
    EXPECT_EQ(s.w.findChild<QLabel*>()->text(), "Tap the letters in the right order to spell the word.");
    EXPECT_FALSE(grading::is_answered(spell, s.w.value()));
    for (const char* id : {"t1", "t2", "t3"}) s.tap_bank(id);  // d, o, g
    EXPECT_TRUE(grading::is_answered(spell, s.w.value()));
    EXPECT_EQ(marks_for(spell, s.w.value()), 1);

    const paper::Question& sentence = fixture_question("make_sentence");
    Board m(sentence);
    for (const char* id : {"w1", "w2", "w3", "w4", "w5", "w6"}) m.tap_bank(id);
    EXPECT_EQ(marks_for(sentence, m.w.value()), 1);
    // The bank's order is fixed by the question alone.
    Board again(sentence);
    // One board is untouched and the other has had six taps, so neither a new widget nor its use
    // may change the order.
    EXPECT_EQ(texts_in<QPushButton>(bank_of(again.w)), texts_in<QPushButton>(bank_of(m.w)));
}

TEST(TilesWidget, TwoEqualLettersAreTwoTiles)
{
    Board b(tile_question("spell_word", {"t", "r", "e", "e"}));
    // "w3" and "w4" both read "e"; only the tapped id may be greyed, which shows that tiles are
    // told apart by id.
    b.tap_bank("w4");
    EXPECT_EQ(b.w.value(), Json({"w4"}));
    const QStringList order = bank_ids_in_order(b.w.question());
    EXPECT_FALSE(b.bank()[order.indexOf("w4")]->isEnabled());
    EXPECT_TRUE(b.bank()[order.indexOf("w3")]->isEnabled());
}

TEST(TilesWidget, AHindiWordIsSpeltWithWholeSyllables)
{
    QTemporaryDir folder;
    // The question gives only the word, with no tiles, so the tiles and the key both come from
    // loading the paper.
    const Json document = Json::parse(R"({
        "schema_version": 1, "paper_id": "hindi-words", "title": "Shabd", "curriculum": "CBSE", "grade": 2,
        "subject": "hindi", "total_marks": 1,
        "sections": [{"id": "A", "title": "Words", "questions": [
            {"id": "q1", "type": "spell_word", "marks": 1, "prompt": "Spell it.", "word": "विद्यार्थी"}]}]})");
    const paper::LoadedPaper loaded = paper::load_paper(ilvor::testing::write_paper_file(folder.path(), document));
    const paper::Question& q = loaded.paper.question(QStringLiteral("q1"));
    Board b(q);
    // Both lists are sorted because the bank stands in display order; this check is about which
    // tiles there are.
    QStringList bank = texts_in<QPushButton>(bank_of(b.w));
    bank.sort();
    // The word has ten code points but makes three tiles: vowel signs and joined consonants stay
    // with their syllable.
    QStringList syllables{"वि", "द्या", "र्थी"};
    syllables.sort();
    EXPECT_EQ(bank, syllables);
    // The ids t1 to t3 follow the spelling, so tapping them in turn rebuilds the word and earns
    // the mark.
    for (const char* id : {"t1", "t2", "t3"}) b.tap_bank(id);
    EXPECT_EQ(b.answer_texts(), (QStringList{"वि", "द्या", "र्थी"}));
    EXPECT_EQ(grading::grade_question(q, loaded.key.at(q.id), b.w.value()).score, 1);
}
