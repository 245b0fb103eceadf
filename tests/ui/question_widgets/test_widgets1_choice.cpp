// The input-widget base and the choice widget: values after real taps, the
// changed() emissions, and the option labels.
#include "ui/question_widgets/choice_widget.h"

#include "core/base/errors.h"
#include "support/ui/question_parts.h"
#include "test_widgets1_support.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include "support/qt_printers.h"

using namespace ilvor;
using namespace widgets1_test;
using question_widgets::ChoiceWidget;
using question_widgets::QuestionWidget;

namespace {

// Ids and texts count from 1 while button indexes count from 0: mcq(5, true) has options o1 to o5,
// and button 3 belongs to o4.
paper::Question mcq(int options, bool multiple)
{
    paper::Question q{.id = "q1", .number = 1, .type = "mcq", .marks = 1, .prompt = "Pick"};
    for (int i = 0; i < options; ++i)
        q.options.push_back({QStringLiteral("o%1").arg(i + 1), QStringLiteral("Option %1").arg(i + 1), {}});
    q.multiple = multiple;
    return q;
}

QPushButton* button(ChoiceWidget& w, int index) { return qobject_cast<QPushButton*>(ilvor::testing::option_buttons(w).at(index)); }

void tap(ChoiceWidget& w, int index) { QTest::mouseClick(button(w, index), Qt::LeftButton); }

// Reads the buttons themselves rather than value(), so set_value() is checked without relying on
// value(). The ids come back in option order, whatever order they were set in.
QStringList checked(ChoiceWidget& w)
{
    QStringList ids;
    for (const paper::Choice& option : w.question().options)
        if (ilvor::testing::option_button(w, option.id)->isChecked()) ids << option.id;
    return ids;
}

}  // namespace

TEST(QuestionWidgetBase, ValueAndSetValueAreNotImplemented)
{
    QuestionWidget w(mcq(2, false));
    EXPECT_EQ(w.question().id, "q1");
    // A plain try is used here because the exception's message is checked too. FAIL() is reached
    // only when value() returns normally.
    try {
        (void)w.value();
        FAIL() << "value() returned";
    } catch (const NotImplementedError& e) {
        EXPECT_TRUE(e.message().isEmpty());
    }
    EXPECT_THROW(w.set_value(Json::array()), NotImplementedError);
}

TEST(ChoiceWidget, SingleAnswerFollowsTapsAndMarksAsTheKeyExpects)
{
    const paper::Question& q = fixture_question("mcq");
    ChoiceWidget w(q);
    show(w);
    Recorder rec(w);
    EXPECT_TRUE(w.findChild<QButtonGroup*>()->exclusive());
    EXPECT_TRUE(w.findChildren<QLabel*>().isEmpty());  // no hint for one answer
    EXPECT_EQ(button(w, 0)->text(), "  A.   3");
    EXPECT_EQ(button(w, 2)->text(), "  C.   7");
    // No answer is an empty array, not null.
    EXPECT_EQ(w.value(), Json::array());
    EXPECT_FALSE(grading::is_answered(q, w.value()));

    tap(w, 1);
    EXPECT_EQ(w.value(), Json({"b"}));
    EXPECT_TRUE(grading::is_answered(q, w.value()));
    EXPECT_EQ(marks_for(q, w.value()), 1);

    // Switching unchecks the old option and checks the new: two emissions, both
    // already seeing the new answer.
    rec.seen.clear();
    tap(w, 2);
    // The first record is already {"c"}, not {"b"} or an empty list: Qt marks the new button as
    // checked before the exclusive group unchecks the old one.
    EXPECT_EQ(rec.seen, (std::vector<Json>{Json({"c"}), Json({"c"})}));
    EXPECT_EQ(marks_for(q, w.value()), 0);

    // Tapping the checked option changes nothing.
    rec.seen.clear();
    tap(w, 2);
    EXPECT_TRUE(rec.seen.empty());
    EXPECT_EQ(w.value(), Json({"c"}));
}

TEST(ChoiceWidget, TrueFalseHasNoLettersAndGivesTheOptionId)
{
    const paper::Question& q = fixture_question("true_false");
    ChoiceWidget w(q);
    show(w);
    Recorder rec(w);
    // Stops the test on a wrong count, because the lines below index both buttons.
    ASSERT_EQ(ilvor::testing::option_buttons(w).size(), 2);
    EXPECT_EQ(button(w, 0)->text(), "  True");
    EXPECT_EQ(button(w, 1)->text(), "  False");
    EXPECT_TRUE(w.findChildren<QLabel*>().isEmpty());

    tap(w, 0);
    // The value is a list holding the option's id as a string, not a JSON boolean.
    EXPECT_EQ(w.value(), Json({"true"}));
    EXPECT_EQ(marks_for(q, w.value()), 1);
    tap(w, 1);
    // The first tap had nothing to uncheck and emitted once; the second unchecked one option and
    // checked the other, which makes 1 + 2 = 3.
    EXPECT_EQ(rec.seen.size(), 3u);
    EXPECT_EQ(w.value(), Json({"false"}));
    EXPECT_EQ(marks_for(q, w.value()), 0);
}

TEST(ChoiceWidget, MultipleAnswersKeepOptionOrderAndToggleOneAtATime)
{
    ChoiceWidget w(mcq(5, true));
    show(w);
    Recorder rec(w);
    EXPECT_FALSE(w.findChild<QButtonGroup*>()->exclusive());
    const auto hints = w.findChildren<QLabel*>();
    ASSERT_EQ(hints.size(), 1);
    EXPECT_EQ(hints[0]->text(), "Choose all the correct answers.");
    EXPECT_EQ(hints[0]->objectName(), "Muted");
    EXPECT_EQ(w.value(), Json::array());

    tap(w, 3);
    tap(w, 1);
    // Tapped as o4 and then o2, but reported in option order. Without an exclusive group a tap
    // changes one button, so each tap adds one emission.
    EXPECT_EQ(w.value(), Json({"o2", "o4"}));
    EXPECT_EQ(rec.seen.size(), 2u);

    tap(w, 1);
    EXPECT_EQ(rec.seen.size(), 3u);
    EXPECT_EQ(w.value(), Json({"o4"}));
    tap(w, 3);
    EXPECT_EQ(w.value(), Json::array());  // a multiple-answer widget can be emptied again
}

TEST(ChoiceWidget, SetValueChecksListedOptions)
{
    ChoiceWidget multi(mcq(3, true));
    // An id that no option has, such as "zz", is skipped without disturbing the others. The widget
    // is never shown in this test: set_value() does not need it.
    multi.set_value(Json({"o3", "o1", "zz"}));
    EXPECT_EQ(checked(multi), QStringList({"o1", "o3"}));
    // A new value replaces the old one, so a list with only unknown ids leaves nothing checked.
    multi.set_value(Json({"zz"}));
    EXPECT_TRUE(checked(multi).isEmpty());
    // Checks an option first, so that the null on the next line has something to clear.
    multi.set_value(Json({"o2"}));
    multi.set_value(nullptr);
    EXPECT_TRUE(checked(multi).isEmpty());

    ChoiceWidget single(mcq(3, false));
    // o1 is checked first, then o3, and the group unchecks o1. If the order of the list decided,
    // o1 would be the one left.
    single.set_value(Json({"o3", "o1"}));  // the later one in option order wins
    EXPECT_EQ(checked(single), QStringList({"o3"}));
    single.set_value(Json::array());       // an exclusive group keeps its checked option
    EXPECT_EQ(checked(single), QStringList({"o3"}));
}

TEST(ChoiceWidget, LabelsEveryOptionOfALongListAndShowsAmpersands)
{
    paper::Question q = mcq(28, false);
    q.options[0].text = "Salt & pepper";
    ChoiceWidget w(q);
    // Qt takes a single & in a button's text as the mark of a shortcut key and does not show it;
    // && shows as one &.
    EXPECT_EQ(button(w, 0)->text(), "  A.   Salt && pepper");
    EXPECT_EQ(button(w, 25)->text(), "  Z.   Option 26");
    EXPECT_EQ(button(w, 26)->text(), "  AA.   Option 27");
    EXPECT_EQ(button(w, 27)->text(), "  AB.   Option 28");
    // The argument counts from 0: 0 to 25 give one letter, and the next 26 * 26 = 676 numbers, 26
    // to 701, give two. So 702 is the first with three letters.
    EXPECT_EQ(question_widgets::option_letter(26 + 26 * 26), "AAA");
}
