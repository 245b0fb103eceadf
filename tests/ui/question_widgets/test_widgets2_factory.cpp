// The widget factory: the right widget for each of the nineteen types, built
// without a parent, and nothing for an unknown type.
#include "ui/question_widgets/factory.h"

#include "core/base/errors.h"
#include "ui/question_widgets/arithmetic_widget.h"
#include "ui/question_widgets/choice_widget.h"
#include "ui/question_widgets/clock_widget.h"
#include "ui/question_widgets/counting.h"
#include "ui/question_widgets/label_picture.h"
#include "ui/question_widgets/match_widget.h"
#include "ui/question_widgets/number_box.h"
#include "ui/question_widgets/number_line_widget.h"
#include "ui/question_widgets/ordering_widget.h"
#include "ui/question_widgets/picture_canvas.h"
#include "ui/question_widgets/picture_choice.h"
#include "ui/question_widgets/sort_groups.h"
#include "ui/question_widgets/tap_picture.h"
#include "ui/question_widgets/text_widgets.h"
#include "ui/question_widgets/word_tiles.h"

#include "test_widgets2_support.h"

#include <QApplication>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include "support/qt_printers.h"

using namespace ilvor;
using namespace widgets2_test;
using namespace question_widgets;

namespace {

// The cast also accepts classes derived from W and gives false for a null pointer. Each instance
// has the plain signature that the map below stores.
template <class W>
bool is(QuestionWidget* w)
{
    return dynamic_cast<W*>(w) != nullptr;
}

// Nineteen types lead to sixteen classes, because three pairs share one: mcq with true_false,
// picture_choice with odd_one_out, and make_sentence with spell_word. A new question type in the
// fixture needs an entry here.
const std::map<QString, std::function<bool(QuestionWidget*)>> EXPECTED = {
    {"mcq", is<ChoiceWidget>},
    {"true_false", is<ChoiceWidget>},
    {"fill_blank", is<FillBlankWidget>},
    {"multi_blank", is<MultiBlankWidget>},
    {"numeric", is<NumericWidget>},
    {"arithmetic", is<ArithmeticWidget>},
    {"match", is<MatchWidget>},
    {"ordering", is<OrderingWidget>},
    {"picture_choice", is<PictureChoiceWidget>},
    {"odd_one_out", is<PictureChoiceWidget>},
    {"sort_groups", is<SortGroupsWidget>},
    {"tap_picture", is<TapPictureWidget>},
    {"label_picture", is<LabelPictureWidget>},
    {"clock", is<ClockWidget>},
    {"number_line", is<NumberLineWidget>},
    {"count_objects", is<CountObjectsWidget>},
    {"make_sentence", is<TilesWidget>},
    {"spell_word", is<TilesWidget>},
    {"short_answer", is<ShortAnswerWidget>},
};

}  // namespace

TEST(WidgetFactory, BuildsTheWidgetOfEveryTypeUnansweredAtFirst)
{
    const auto questions = fixture().paper.questions();
    // Stops the test when the fixture and the map differ in size. A type that is missing from the
    // map would also make at() throw below.
    ASSERT_EQ(questions.size(), EXPECTED.size());
    for (const paper::Question& q : questions) {
        SCOPED_TRACE(q.type.toStdString());
        const auto w = widget_for(q, fixture_dir());
        ASSERT_TRUE(w);
        EXPECT_TRUE(EXPECTED.at(q.type)(w.get()));
        // With no parent, the returned smart pointer is the only owner until the caller puts the
        // widget into a layout or gives it a parent.
        EXPECT_EQ(w->parent(), nullptr);
        EXPECT_EQ(w->question(), q);
        // Untouched, every widget gives a value that counts as not answered and marks as 0.
        EXPECT_FALSE(grading::is_answered(q, w->value())) << w->value().dump();
        const auto result = grading::grade_question(q, fixture().key.at(q.id), w->value());
        // The score is optional, so comparing with a filled optional also fails for an answer that
        // was left without a score.
        EXPECT_EQ(result.score, std::optional<double>(0.0));
        // Known without building the widget, exactly as the widget gives it.
        EXPECT_EQ(untouched_value(q), w->value());
    }
}

TEST(WidgetFactory, TheUntouchedValueFollowsTheQuestionsShape)
{
    // Zero blanks is the edge case: both functions must still agree on the value's shape when
    // there is nothing to fill in.
    for (int blanks : {0, 1, 4}) {
        paper::Question q = fixture_question("multi_blank");
        q.blanks = blanks;
        EXPECT_EQ(untouched_value(q), widget_for(q)->value()) << blanks;
    }
    paper::Question match = fixture_question("match");
    // Shortening the left side to one item must shorten the untouched value to one entry, so its
    // size comes from the question at hand and not from a fixed shape.
    match.left.resize(1);
    EXPECT_EQ(untouched_value(match), widget_for(match)->value());
    EXPECT_EQ(untouched_value(match).size(), 1u);
}

TEST(WidgetFactory, TheFolderReachesOnlyThePictureWidgets)
{
    const paper::Question& pictures = fixture_question("picture_choice");
    const auto with = widget_for(pictures, fixture_dir());
    const auto without = widget_for(pictures);
    // Both widgets come from the same question, so the folder alone decides whether the first tile
    // gets an icon. Leaving it out is no error.
    EXPECT_FALSE(with->findChild<QToolButton*>()->icon().isNull());
    EXPECT_TRUE(without->findChild<QToolButton*>()->icon().isNull());

    const auto tap = widget_for(fixture_question("tap_picture"));
    EXPECT_EQ(tap->findChild<detail::PictureCanvas*>()->size(), QSize(600, 120));  // picture missing

    // A classic question given a folder is built from the question alone.
    const auto classic = widget_for(fixture_question("numeric"), fixture_dir());
    EXPECT_TRUE(is<NumericWidget>(classic.get()));

    // Every call builds a new widget.
    const auto again = widget_for(pictures, fixture_dir());
    // The first widget is still alive here, so two different addresses prove two separate objects.
    EXPECT_NE(again.get(), with.get());
}

TEST(WidgetFactory, AnUnknownTypeIsAKeyErrorAndBuildsNothing)
{
    // Type names are matched exactly: a capital letter or a space in place of the underscore makes
    // a name unknown, and so does an empty one.
    for (const char* type : {"MCQ", "Clock", "", "essay", "picture choice"}) {
        paper::Question q = fixture_question("mcq");
        q.type = type;
        // Counting before and after shows that the failed calls leave no widget behind, not even a
        // partly built one.
        const auto widgets_before = QApplication::allWidgets().size();
        // A hand-written try block, because the test also reads the key carried by the error,
        // which must be the unknown type as given.
        try {
            (void)widget_for(q, fixture_dir());
            ADD_FAILURE() << "built a widget for " << type;
        } catch (const KeyError& e) {
            EXPECT_EQ(e.key(), type);
        }
        EXPECT_THROW((void)untouched_value(q), KeyError) << type;
        EXPECT_EQ(QApplication::allWidgets().size(), widgets_before) << type;
    }
}
