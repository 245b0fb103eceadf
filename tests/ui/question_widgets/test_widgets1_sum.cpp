// The sum widget in both layouts and the digit boxes of a column sum: column
// counts and rows, the response text, and the focus moves under real keys.
#include "ui/question_widgets/arithmetic_widget.h"

#include "support/ui/question_parts.h"
#include "test_widgets1_support.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include "support/qt_printers.h"

using namespace ilvor;
using namespace widgets1_test;
using namespace ilvor::question_widgets;

namespace {

// The digit boxes of a column sum, leftmost first, and the number box of a row sum.
QList<DigitBox*> digits_of(const ArithmeticWidget& w) { return w.findChildren<DigitBox*>(); }
QLineEdit* number_box_of(const ArithmeticWidget& w) { return ilvor::testing::entry<QLineEdit>(w, "The missing number"); }

using Num = std::optional<long long>;

paper::Question sum(Num a, const char* op, Num b, Num result, const char* layout = "vertical")
{
    paper::Question q{.id = "s1", .number = 1, .type = "arithmetic", .marks = 1, .prompt = "Work it out."};
    q.sum_a = a;
    q.sum_op = op;
    q.sum_b = b;
    q.sum_result = result;
    q.layout = layout;
    return q;
}

// The cells of one row of a column sum (0 a, 1 b, 2 result): the sign, then each
// column's digit, with "[]" for a digit box.
QStringList row_cells(ArithmeticWidget& w, int row)
{
    QLayout* across = w.layout()->itemAt(0)->layout();
    QLayout* rows = across->itemAt(1)->layout();
    QLayout* line = rows->itemAt(row < 2 ? row : 3)->layout();
    QStringList cells;
    for (int i = 0; i < line->count(); ++i) {
        QWidget* cell = line->itemAt(i)->widget();
        if (qobject_cast<DigitBox*>(cell))
            cells << "[]";
        else if (auto* label = qobject_cast<QLabel*>(cell))
            cells << label->text();
    }
    return cells;
}

int rule_width(ArithmeticWidget& w)
{
    const auto frames = w.findChildren<QFrame*>();
    for (QFrame* f : frames)
        if (f->frameShape() == QFrame::HLine) return f->width();
    return -1;
}

QStringList boxes(const ArithmeticWidget& w)
{
    QStringList out;
    for (const DigitBox* b : digits_of(w)) out << b->text();
    return out;
}

// Shows the widget as the active window, so focus moves can be followed.
void activate(QWidget& w)
{
    show(w);
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, ilvor::testing::WhenShown::BOUND_MS))
        << "the sum's window never took the keyboard";
}

void settle() { QCoreApplication::processEvents(); }

}  // namespace

TEST(ArithmeticWidget, ColumnSumSizesItsColumnsFromTheNumbersAndTheAnswer)
{
    const QString minus = QStringLiteral("\u2212");
    struct Case {
        paper::Question q;
        QStringList a, b, result;
        int rule;
    };
    const Case cases[] = {
        {sum(7, "+", 5, {}), {"", "", "7"}, {"+", "", "5"}, {"", "[]", "[]"}, 164},
        {sum(99, "+", 1, {}), {"", "", "9", "9"}, {"+", "", "", "1"}, {"", "[]", "[]", "[]"}, 224},
        {sum(10, "-", 3, {}), {"", "1", "0"}, {minus, "", "3"}, {"", "[]", "[]"}, 164},
        {sum(6, "x", 7, {}), {"", "", "6"}, {"\u00d7", "", "7"}, {"", "[]", "[]"}, 164},
        {sum(12, "/", 4, {}), {"", "1", "2"}, {"\u00f7", "", "4"}, {"", "[]", "[]"}, 164},
        {sum({}, "+", 5, 12), {"", "[]", "[]"}, {"+", "", "5"}, {"", "1", "2"}, 164},
        {sum(15, "-", {}, 7), {"", "1", "5"}, {minus, "[]", "[]"}, {"", "", "7"}, 164},
        // No whole-number answer: the shown numbers alone give the columns.
        {sum(7, "/", 2, {}), {"", "7"}, {"\u00f7", "2"}, {"", "[]"}, 104},
    };
    for (const Case& c : cases) {
        ArithmeticWidget w(c.q);
        show(w);
        const std::string name = paper::arithmetic_text(c.q).toStdString();
        EXPECT_EQ(number_box_of(w), nullptr);
        EXPECT_EQ(row_cells(w, 0), c.a) << name;
        EXPECT_EQ(row_cells(w, 1), c.b) << name;
        EXPECT_EQ(row_cells(w, 2), c.result) << name;
        EXPECT_EQ(rule_width(w), c.rule) << name;
        for (int i = 0; i < digits_of(w).size(); ++i) EXPECT_EQ(digits_of(w)[i]->column(), i);
        EXPECT_EQ(w.value(), Json(""));
    }
}

TEST(ArithmeticWidget, ColumnValueJoinsTheBoxesAndSetValueFillsFromTheRight)
{
    ArithmeticWidget w(sum(99, "+", 1, {}));
    ASSERT_EQ(digits_of(w).size(), 3);
    const auto fill = [&](QStringList texts) {
        for (int i = 0; i < 3; ++i) digits_of(w)[i]->setText(texts[i]);
    };
    fill({"", "4", "2"});
    EXPECT_EQ(w.value(), Json("42"));
    fill({"1", "", "3"});
    EXPECT_EQ(w.value(), Json("1 3"));
    fill({"", "", ""});
    EXPECT_EQ(w.value(), Json(""));

    Recorder rec(w);
    const std::pair<Json, QStringList> sets[] = {
        {Json("7"), {"", "", "7"}},   {Json("12345"), {"3", "4", "5"}}, {Json(" 42 "), {"", "4", "2"}},
        {Json(100), {"1", "0", "0"}}, {Json(nullptr), {"", "", ""}},    {Json("a-b"), {"a", "-", "b"}},
    };
    for (const auto& [stored, shown] : sets) {
        w.set_value(stored);
        EXPECT_EQ(boxes(w), shown) << stored.dump();
    }
    EXPECT_FALSE(rec.seen.empty());  // every box whose text changes announces it
}

TEST(ArithmeticWidget, RowLayoutShowsTheSumInOneLine)
{
    ArithmeticWidget w(sum(8, "+", 10, {}, "horizontal"));
    show(w);
    ASSERT_NE(number_box_of(w), nullptr);
    EXPECT_TRUE(digits_of(w).isEmpty());
    EXPECT_EQ(number_box_of(w)->width(), 110);
    QLayout* row = w.layout()->itemAt(0)->layout();
    QStringList parts;
    for (int i = 0; i < row->count(); ++i) {
        QWidget* cell = row->itemAt(i)->widget();
        if (cell == number_box_of(w))
            parts << "[box]";
        else if (auto* label = qobject_cast<QLabel*>(cell))
            parts << label->text();
    }
    EXPECT_EQ(parts, QStringList({"8", "+", "10", "=", "[box]"}));
    EXPECT_EQ(w.focusProxy(), nullptr);

    Recorder rec(w);
    QTest::keyClicks(number_box_of(w), "18");
    EXPECT_EQ(w.value(), Json("18"));
    EXPECT_EQ(rec.seen.size(), 2u);
    w.set_value(Json(" 18 "));
    EXPECT_EQ(number_box_of(w)->text(), "18");
    w.set_value(nullptr);
    EXPECT_EQ(w.value(), Json(""));
}

TEST(ArithmeticWidget, ChildWorksAColumnSumFromTheOnes)
{
    const paper::Question& q = fixture_question("arithmetic");  // 27 + 15, result missing
    ArithmeticWidget w(q);
    activate(w);
    Recorder rec(w);
    w.setFocus();
    EXPECT_EQ(QApplication::focusWidget(), digits_of(w).last());  // the ones box takes the focus

    QTest::keyClicks(QApplication::focusWidget(), "2");
    EXPECT_EQ(QApplication::focusWidget(), digits_of(w)[1]);
    QTest::keyClicks(QApplication::focusWidget(), "4");
    EXPECT_EQ(QApplication::focusWidget(), digits_of(w)[0]);
    EXPECT_EQ(boxes(w), QStringList({"", "4", "2"}));
    EXPECT_EQ(rec.seen.back(), Json("42"));
    EXPECT_EQ(rec.seen.size(), 2u);
    EXPECT_TRUE(grading::is_answered(q, w.value()));
    EXPECT_EQ(marks_for(q, w.value()), 1);
}

TEST(DigitBox, KeysMoveTheFocusBetweenColumns)
{
    ArithmeticWidget w(sum(99, "+", 1, {}));
    activate(w);
    Recorder rec(w);
    DigitBox* left = digits_of(w)[0];
    DigitBox* middle = digits_of(w)[1];
    DigitBox* right = digits_of(w)[2];
    const auto focus = [] { return QApplication::focusWidget(); };

    right->setFocus();
    QTest::keyClicks(right, "x- ");  // refused by the digit rule
    EXPECT_EQ(right->text(), "");
    EXPECT_EQ(focus(), right);
    EXPECT_TRUE(rec.seen.empty());

    QTest::keyClick(right, Qt::Key_7);
    EXPECT_EQ(right->text(), "7");
    EXPECT_EQ(focus(), middle);

    QTest::keyClick(left, Qt::Key_Left);  // no box further left: nothing, nothing passed on
    left->setFocus();
    QTest::keyClick(left, Qt::Key_Left);
    EXPECT_EQ(focus(), left);
    QTest::keyClick(left, Qt::Key_5);
    EXPECT_EQ(left->text(), "5");
    EXPECT_EQ(focus(), left);  // the leftmost box keeps the focus

    QTest::keyClick(left, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(focus(), middle);
    QTest::keyClick(middle, Qt::Key_Right);
    EXPECT_EQ(focus(), right);
    QTest::keyClick(right, Qt::Key_Right);
    EXPECT_EQ(focus(), right);
    EXPECT_EQ(boxes(w), QStringList({"5", "", "7"}));

    // Backspace in an empty box empties its right-hand neighbour and goes there.
    middle->setFocus();
    rec.seen.clear();
    QTest::keyClick(middle, Qt::Key_Backspace);
    EXPECT_EQ(focus(), right);
    EXPECT_EQ(boxes(w), QStringList({"5", "", ""}));
    EXPECT_EQ(rec.seen, std::vector<Json>{Json("5")});

    // In the empty rightmost box it does nothing.
    QTest::keyClick(right, Qt::Key_Backspace);
    EXPECT_EQ(focus(), right);
    EXPECT_EQ(rec.seen.size(), 1u);

    // Backspace in a box holding a digit deletes it and leaves the focus there.
    left->setFocus();
    left->setCursorPosition(1);
    QTest::keyClick(left, Qt::Key_Backspace);
    EXPECT_EQ(left->text(), "");
    EXPECT_EQ(focus(), left);
}

TEST(DigitBox, ClickingABoxSelectsItsDigitSoTheNextReplacesIt)
{
    ArithmeticWidget w(sum(99, "+", 1, {}));
    activate(w);
    digits_of(w)[1]->setText("3");
    digits_of(w)[2]->setFocus();
    settle();

    QTest::mouseClick(digits_of(w)[1], Qt::LeftButton);
    settle();  // the selection comes on the next turn of the event loop
    EXPECT_EQ(QApplication::focusWidget(), digits_of(w)[1]);
    EXPECT_EQ(digits_of(w)[1]->selectedText(), "3");
    QTest::keyClick(digits_of(w)[1], Qt::Key_8);
    EXPECT_EQ(digits_of(w)[1]->text(), "8");
    EXPECT_EQ(QApplication::focusWidget(), digits_of(w)[0]);

    // A digit typed into a box whose digit is not selected takes its place:
    // a typed digit is never dropped.
    digits_of(w)[0]->setText("1");
    digits_of(w)[0]->deselect();
    digits_of(w)[0]->setCursorPosition(1);
    QTest::keyClick(digits_of(w)[0], Qt::Key_2);
    EXPECT_EQ(digits_of(w)[0]->text(), "2");
}

TEST(ArithmeticWidget, StepPastEitherEndChangesNothing)
{
    ArithmeticWidget w(sum(99, "+", 1, {}));
    activate(w);
    w.set_value(Json("123"));
    const QList<DigitBox*> digits = digits_of(w);
    Recorder rec(w);
    digits[0]->setFocus();
    QTest::keyClick(digits[0], Qt::Key_Left);
    digits[2]->setFocus();
    QTest::keyClick(digits[2], Qt::Key_Right);
    EXPECT_EQ(boxes(w), QStringList({"1", "2", "3"}));
    EXPECT_EQ(QApplication::focusWidget(), digits[2]);
    EXPECT_TRUE(rec.seen.empty());

    // Backspace in an empty box empties the box on its right and moves there;
    // in the rightmost box it has nowhere to go.
    digits[1]->setText("");
    digits[1]->setFocus();
    QTest::keyClick(digits[1], Qt::Key_Backspace);
    EXPECT_EQ(boxes(w), QStringList({"1", "", ""}));
    EXPECT_EQ(QApplication::focusWidget(), digits[2]);
    QTest::keyClick(digits[2], Qt::Key_Backspace);
    EXPECT_EQ(boxes(w), QStringList({"1", "", ""}));
    EXPECT_EQ(QApplication::focusWidget(), digits[2]);
}
