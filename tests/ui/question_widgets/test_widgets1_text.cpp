// Typed-answer widgets and the number box: text kept exactly as typed, length
// limits and the number pattern under real keystrokes, one changed() per change.
#include "ui/question_widgets/factory.h"
#include "ui/question_widgets/number_box.h"
#include "ui/question_widgets/text_widgets.h"

#include "support/ui/question_parts.h"
#include "core/base/unicode.h"
#include "core/papers/paper_bounds.h"
#include "ui/controls/limited_field.h"
#include "test_widgets1_support.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include "support/qt_printers.h"

using namespace ilvor;
using namespace widgets1_test;
using namespace ilvor::question_widgets;

namespace {

paper::Question question_of(const char* type)
{
    return paper::Question{.id = "q1", .number = 1, .type = type, .marks = 1, .prompt = "?"};
}

QStringList texts(const MultiBlankWidget& w)
{
    QStringList out;
    for (const QLineEdit* e : w.findChildren<QLineEdit*>()) out << e->text();
    return out;
}

// The one entry of a widget that has one.
template <class T = QLineEdit>
T* box(const QWidget& w)
{
    T* found = ilvor::testing::entry<T>(w);
    EXPECT_NE(found, nullptr);
    return found;
}

QLineEdit* blank(const MultiBlankWidget& w, int index) { return w.findChildren<QLineEdit*>().at(index); }

QStringList label_texts(const QWidget& w)
{
    QStringList out;
    for (const QLabel* l : w.findChildren<QLabel*>())
        if (l->objectName() != "Limit") out << l->text();  // a box's count of characters is its own
    return out;
}

}  // namespace

TEST(FillBlankWidget, KeepsTheTextAsTypedWithinEightyCharacters)
{
    const paper::Question& q = fixture_question("fill_blank");
    FillBlankWidget w(q);
    Recorder rec(w);
    EXPECT_EQ(w.value(), Json(""));
    EXPECT_FALSE(grading::is_answered(q, w.value()));
    EXPECT_EQ(box(w)->placeholderText(), "Your answer");

    QTest::keyClicks(box(w), "  Kitten ");
    EXPECT_EQ(w.value(), Json("  Kitten "));
    EXPECT_EQ(rec.seen.size(), 9u);
    EXPECT_EQ(rec.seen.back(), Json("  Kitten "));
    EXPECT_EQ(marks_for(q, w.value()), 1);  // marking trims and folds case, the widget does not

    w.set_value(nullptr);
    EXPECT_EQ(w.value(), Json(""));
    rec.seen.clear();
    QTest::keyClicks(box(w), QString(85, QLatin1Char('x')));
    EXPECT_EQ(box(w)->text().size(), 80);
    EXPECT_EQ(rec.seen.size(), 80u);  // refused keystrokes emit nothing
    EXPECT_TRUE(limited_field::is_full(box(w)));  // and the box shows that it stopped
    w.set_value(json::from_qstring(QString(100, QLatin1Char('y'))));
    EXPECT_EQ(box(w)->text(), QString(80, QLatin1Char('y')));
}

TEST(ShortAnswerWidget, BoxHeightFollowsTheAnswerLinesAndTextKeepsLineBreaks)
{
    // A paper may ask for any number of lines; the box grows no taller than a printed page of them.
    for (auto [lines, height] : {std::pair{1, 120}, {2, 120}, {3, 120}, {5, 200}, {-4, 120}, {50, 2000}, {51, 2000},
                                 {INT_MAX, 2000}}) {
        paper::Question q = question_of("short_answer");
        q.answer_lines = lines;
        ShortAnswerWidget w(q);
        EXPECT_EQ(box<QPlainTextEdit>(w)->minimumHeight(), height) << lines << " lines";
    }

    const paper::Question& q = fixture_question("short_answer");
    ShortAnswerWidget w(q);
    Recorder rec(w);
    EXPECT_EQ(w.value(), Json(""));
    QTest::keyClicks(box<QPlainTextEdit>(w), "To live");
    QTest::keyClick(box<QPlainTextEdit>(w), Qt::Key_Return);
    QTest::keyClicks(box<QPlainTextEdit>(w), "ok ");
    EXPECT_EQ(w.value(), Json("To live\nok "));
    EXPECT_EQ(rec.seen.size(), 11u);
    EXPECT_EQ(grading::grade_question(q, fixture().key.at(q.id), w.value()).status, grading::QUEUED);
    w.set_value(nullptr);
    EXPECT_EQ(w.value(), Json(""));
}

// A written answer holds at most a paper's longest text, and no letter carries
// more marks than writing puts on one, whether typed, pasted or set from a
// stored answer: what goes past is dropped, the start of a paste kept.
TEST(ShortAnswerWidget, AnswerIsHeldToTheLongestTextOfAPaper)
{
    const int most = int(paper::MAX_LONG_TEXT);
    QString marks;
    for (int i = 0; i < 99999; ++i) marks += QChar(0x0301);
    const QString piled = QStringLiteral("a") + marks;
    const QString held = QStringLiteral("a") + marks.left(unicode::MAX_CHARACTER_MARKS);
    const auto paste = [](QPlainTextEdit* edit, const QString& text) {
        QApplication::clipboard()->setText(text);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    };
    struct Case {
        const char* what;
        std::function<void(ShortAnswerWidget&, QPlainTextEdit*)> enter;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"a letter with 99,999 marks pasted", [&](auto&, auto* e) { paste(e, piled); }, held},
        {"the same typed after a word", [&](auto&, auto* e) {
             QTest::keyClicks(e, "so ");
             paste(e, piled);
         }, QStringLiteral("so ") + held},
        {"a paste longer than the box", [&](auto&, auto* e) { paste(e, QString(most + 500, u'x')); },
         QString(most, u'x')},
        {"a paste into a box nearly full keeps its start",
         [&](auto&, auto* e) {
             paste(e, QString(most - 2, u'x'));
             paste(e, QStringLiteral("abcdef"));
         },
         QString(most - 2, u'x') + QStringLiteral("ab")},
        {"typing at the limit", [&](auto&, auto* e) {
             paste(e, QString(most, u'x'));
             QTest::keyClicks(e, "yz");
         }, QString(most, u'x')},
        {"a stored answer set", [&](auto& w, auto*) { w.set_value(json::from_qstring(QString(most * 3, u'y') + piled)); },
         QString(most, u'y')},
        {"a stored answer of one piled letter", [&](auto& w, auto*) { w.set_value(json::from_qstring(piled)); }, held},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShortAnswerWidget w(fixture_question("short_answer"));
        auto* edit = box<QPlainTextEdit>(w);
        c.enter(w, edit);
        EXPECT_EQ(w.value(), json::from_qstring(c.expected));
    }
}

// A box given a new font while hidden (its page restyled as it is taken out
// of the window) lays its answer out in it once shown again, not before: the
// answer then shows in the font the box has, whole, and its lines follow it.
TEST(ShortAnswerWidget, AFontGivenWhileHiddenIsTakenWhenShown)
{
    ShortAnswerWidget w(fixture_question("short_answer"));
    auto* edit = box<QPlainTextEdit>(w);
    const QString answer = QStringLiteral("The boats float because the water pushes up on them. ").repeated(12);
    w.set_value(json::from_qstring(answer));
    w.resize(500, 300);
    w.show();
    QApplication::processEvents();
    const qreal small_height = edit->document()->documentLayout()->documentSize().height();
    w.hide();
    QFont bigger = w.font();
    bigger.setPointSize(w.font().pointSize() * 2);
    w.setFont(bigger);
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(edit->document()->defaultFont().pointSize(), bigger.pointSize());
    EXPECT_GT(edit->document()->documentLayout()->documentSize().height(), small_height);
    EXPECT_EQ(edit->toPlainText(), answer);
}

TEST(MultiBlankWidget, OneTextPerBlankAsTyped)
{
    paper::Question q = question_of("multi_blank");
    q.blanks = 3;
    MultiBlankWidget w(q);
    Recorder rec(w);
    EXPECT_EQ(label_texts(w), QStringList({"Fill in each blank:", "Blank 1", "Blank 2", "Blank 3"}));
    EXPECT_EQ(w.value(), Json({"", "", ""}));
    EXPECT_FALSE(grading::is_answered(q, w.value()));

    QTest::keyClicks(blank(w, 1), "cat");
    EXPECT_EQ(w.value(), Json({"", "cat", ""}));
    EXPECT_EQ(rec.seen.size(), 3u);
    EXPECT_TRUE(grading::is_answered(q, w.value()));

    QTest::keyClicks(blank(w, 2), QString(70, QLatin1Char('z')));
    EXPECT_EQ(blank(w, 2)->text().size(), 60);
    EXPECT_TRUE(limited_field::is_full(blank(w, 2)));
    EXPECT_FALSE(limited_field::is_full(blank(w, 1)));

    const paper::Question& fq = fixture_question("multi_blank");
    MultiBlankWidget roses(fq);
    QTest::keyClicks(blank(roses, 0), "Red");
    QTest::keyClicks(blank(roses, 1), " purple");
    EXPECT_EQ(roses.value(), Json({"Red", " purple"}));
    EXPECT_EQ(marks_for(fq, roses.value()), 2);
}

TEST(MultiBlankWidget, SetValueFillsAsFarAsTheShorterList)
{
    paper::Question q = question_of("multi_blank");
    q.blanks = 3;
    MultiBlankWidget w(q);
    w.set_value(Json({"a", "b", "c"}));

    w.set_value(Json({"one"}));
    EXPECT_EQ(texts(w), QStringList({"one", "b", "c"}));
    w.set_value(Json({"1", nullptr, "3", "4"}));
    EXPECT_EQ(texts(w), QStringList({"1", "", "3"}));
    w.set_value(nullptr);
    EXPECT_EQ(texts(w), QStringList({"1", "", "3"}));
}

TEST(NumberBox, SizeAndLook)
{
    std::unique_ptr<QLineEdit> plain(detail::number_box());
    std::unique_ptr<QLineEdit> narrow(detail::number_box(90));
    EXPECT_EQ(plain->parent(), nullptr);
    EXPECT_EQ(plain->width(), 120);
    EXPECT_EQ(narrow->width(), 90);
    EXPECT_EQ(narrow->minimumHeight(), 56);
    EXPECT_EQ(narrow->alignment(), Qt::AlignCenter);
}

TEST(NumericWidget, TypingKeepsOnlyWhatTheNumberPatternAllows)
{
    struct Case {
        const char* keys;
        const char* text;
    };
    const Case cases[] = {
        {"12,5", "12,5"},           {"12.5", "12.5"},     {"12345678", "1234567"}, {"1.2345", "1.234"},
        {"1.2.3", "1.23"},          {"1,2.3", "1,23"},    {"1a 2+", "12"},         {"-5", "-5"},
        {"5-", "5"},                {"--5", "-5"},        {"-12,345", "-12,345"},  {"+3", "3"},
        {"-", "-"},                 {",", ","},           {"-.", "-."},
    };
    for (const Case& c : cases) {
        NumericWidget w(question_of("numeric"));
        Recorder rec(w);
        QTest::keyClicks(box(w), QString::fromUtf8(c.keys));
        EXPECT_EQ(w.value(), Json(c.text)) << c.keys;
        EXPECT_EQ(rec.seen.size(), QString::fromUtf8(c.text).size()) << c.keys;  // one emission per accepted key
    }

    // Digits of other scripts are no ASCII digits and are refused.
    NumericWidget w(question_of("numeric"));
    QKeyEvent arabic_three(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x0663)));
    QApplication::sendEvent(box(w), &arabic_three);
    EXPECT_EQ(w.value(), Json(""));
}

TEST(NumericWidget, UnitLabelValueAndMarking)
{
    const paper::Question& q = fixture_question("numeric");
    NumericWidget w(q);
    EXPECT_EQ(w.value(), Json(""));
    EXPECT_FALSE(grading::is_answered(q, w.value()));
    QLabel* unit = nullptr;
    for (QLabel* l : w.findChildren<QLabel*>())
        if (l->objectName() == "Prompt") unit = l;
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->text(), "legs");
    EXPECT_EQ(box(w)->width(), 160);

    QTest::keyClicks(box(w), "8");
    EXPECT_EQ(marks_for(q, w.value()), 1);
    w.set_value(Json("eight legs!"));  // set text is not held to the pattern
    EXPECT_EQ(w.value(), Json("eight legs!"));
    w.set_value(nullptr);
    EXPECT_EQ(w.value(), Json(""));

    NumericWidget bare(question_of("numeric"));
    EXPECT_EQ(label_texts(bare), QStringList({"Your answer:"}));

    paper::Question marked = question_of("numeric");
    marked.unit = "<b>cm</b>";
    NumericWidget html(marked);
    for (QLabel* l : html.findChildren<QLabel*>())
        if (l->objectName() == "Prompt") { EXPECT_EQ(l->textFormat(), Qt::PlainText); }
}

// A stored answer that holds a number rather than the text typed (an answer
// from a backup) shows in the boxes as a child writes it: every digit, in
// plain decimals, with no point on a whole number.
TEST(StoredAnswers, NumbersShowWholeInTheBoxes)
{
    // The texts of the widget's boxes that hold something, in their order.
    const auto filled = [](const QWidget& w) {
        QStringList out;
        for (const QWidget* child : w.findChildren<QWidget*>()) {
            QString text;
            if (const auto* line = qobject_cast<const QLineEdit*>(child)) text = line->text();
            if (const auto* lines = qobject_cast<const QPlainTextEdit*>(child)) text = lines->toPlainText();
            if (!text.isEmpty()) out << text;
        }
        return out;
    };
    const std::pair<double, const char*> numbers[] = {
        {2.0, "2"}, {0.00001, "0.00001"}, {1e16, "10000000000000000"}, {12345.75, "12345.75"}, {-2500000.5, "-2500000.5"},
    };
    for (const char* id : {"numeric", "fill_blank", "count_objects", "short_answer"})
        for (const auto& [number, text] : numbers) {
            const auto w = widget_for(fixture_question(id));
            w->set_value(Json(number));
            EXPECT_EQ(filled(*w), QStringList{QString::fromUtf8(text)}) << id << " " << text;
        }
    const struct {
        const char* id;
        Json stored;
        QStringList shown;
    } others[] = {
        {"multi_blank", Json::array({0.00001, 2.0}), {"0.00001", "2"}},
        {"clock", Json(2.0), {"2"}},
        {"arithmetic", Json(2.0), {"2"}},  // the boxes of the answer's digits
    };
    for (const auto& c : others) {
        const auto w = widget_for(fixture_question(c.id));
        w->set_value(c.stored);
        EXPECT_EQ(filled(*w), c.shown) << c.id;
    }
}
