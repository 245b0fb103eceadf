/*
 * Maps a question's type to the widget that answers it, and to the value that widget holds before
 * it is touched. widget_for() searches the NEWER table, then CLASSIC, and calls the maker stored
 * beside the matching type; there are two tables because their makers take different arguments.
 * untouched_value() does not use the tables but its own chain of comparisons, so a new type has to
 * be entered in both places, or one of the two functions throws a KeyError for it.
 */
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
#include "ui/question_widgets/picture_choice.h"
#include "ui/question_widgets/sort_groups.h"
#include "ui/question_widgets/tap_picture.h"
#include "ui/question_widgets/text_widgets.h"
#include "ui/question_widgets/word_tiles.h"

#include <utility>
#include <vector>

namespace ilvor::question_widgets {

namespace {

using Folder = std::optional<QString>;
using NewerMaker = std::unique_ptr<QuestionWidget> (*)(const paper::Question&, const Folder&);
using ClassicMaker = std::unique_ptr<QuestionWidget> (*)(const paper::Question&);

// Each instantiation wraps one widget class in a function of the same signature, so a plain
// function pointer can stand in the table. W must be constructible from a question and an optional
// folder.
template <class W>
std::unique_ptr<QuestionWidget> with_folder(const paper::Question& q, const Folder& base_dir)
{
    return std::make_unique<W>(q, base_dir);
}

// The counterpart for widget classes built from the question alone.
template <class W>
std::unique_ptr<QuestionWidget> alone(const paper::Question& q)
{
    return std::make_unique<W>(q);
}

// The picture and puzzle types, consulted first.
const std::vector<std::pair<QString, NewerMaker>> NEWER = {
    {QStringLiteral("picture_choice"), with_folder<PictureChoiceWidget>},
    {QStringLiteral("odd_one_out"), with_folder<PictureChoiceWidget>},
    {QStringLiteral("sort_groups"), with_folder<SortGroupsWidget>},
    {QStringLiteral("tap_picture"), with_folder<TapPictureWidget>},
    {QStringLiteral("label_picture"), with_folder<LabelPictureWidget>},
    {QStringLiteral("clock"), with_folder<ClockWidget>},
    {QStringLiteral("number_line"), with_folder<NumberLineWidget>},
    {QStringLiteral("count_objects"), with_folder<CountObjectsWidget>},
    {QStringLiteral("make_sentence"), with_folder<TilesWidget>},
    {QStringLiteral("spell_word"), with_folder<TilesWidget>},
};

// mcq and true_false share one class, which looks at the question's type itself to decide whether
// its options get letters.
const std::vector<std::pair<QString, ClassicMaker>> CLASSIC = {
    {QStringLiteral("mcq"), alone<ChoiceWidget>},
    {QStringLiteral("true_false"), alone<ChoiceWidget>},
    {QStringLiteral("fill_blank"), alone<FillBlankWidget>},
    {QStringLiteral("multi_blank"), alone<MultiBlankWidget>},
    {QStringLiteral("numeric"), alone<NumericWidget>},
    {QStringLiteral("arithmetic"), alone<ArithmeticWidget>},
    {QStringLiteral("short_answer"), alone<ShortAnswerWidget>},
    {QStringLiteral("match"), alone<MatchWidget>},
    {QStringLiteral("ordering"), alone<OrderingWidget>},
};

// A linear search in which the first match wins. The pointer leads into a constant table at
// namespace scope, so it stays valid after the call; null means the type is not in this table.
template <class Maker>
const Maker* find(const std::vector<std::pair<QString, Maker>>& table, const QString& type)
{
    for (const auto& [code, maker] : table)
        if (code == type) return &maker;
    return nullptr;
}

}  // namespace

std::unique_ptr<QuestionWidget> widget_for(const paper::Question& question, const std::optional<QString>& base_dir)
{
    if (const NewerMaker* make = find(NEWER, question.type)) return (*make)(question, base_dir);
    if (const ClassicMaker* make = find(CLASSIC, question.type)) return (*make)(question);
    throw KeyError(question.type);
}

Json untouched_value(const paper::Question& question)
{
    // Each shape below has to agree with what the widget's value() returns when untouched:
    // ChoiceWidget gives an empty array with nothing checked, and ClockWidget gives the empty text
    // while its hours box is empty.
    const QString& type = question.type;
    // Nothing chosen yet.
    if (type == u"mcq" || type == u"true_false" || type == u"picture_choice" || type == u"odd_one_out")
        return Json::array();
    // An empty entry.
    if (type == u"fill_blank" || type == u"numeric" || type == u"arithmetic" || type == u"short_answer" ||
        type == u"clock" || type == u"number_line" || type == u"count_objects")
        return "";
    // One empty text for each blank, so the list's length tells the number of blanks: 3 blanks
    // give ["", "", ""], and 0 gives an empty array.
    if (type == u"multi_blank") {
        Json texts = Json::array();
        for (int i = 0; i < question.blanks; ++i) texts.push_back("");
        return texts;
    }
    // Every left item is present as a key from the start, with null for "not paired yet": the ids
    // a and b give {"a": null, "b": null}.
    if (type == u"match") {
        Json map = Json::object();
        for (const paper::Choice& item : question.left) map[item.id.toStdString()] = nullptr;
        return map;
    }
    // Nothing placed in a basket or on a picture.
    if (type == u"sort_groups" || type == u"label_picture") return Json::object();
    // No order, tap or tiles given yet.
    if (type == u"ordering" || type == u"tap_picture" || type == u"make_sentence" || type == u"spell_word")
        return nullptr;
    throw KeyError(type);
}

}  // namespace ilvor::question_widgets
