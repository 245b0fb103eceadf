// The keyboard keeps its place in a question whose controls are rebuilt by a
// key press: after each key the focus is still inside the question, on the
// next thing to do (a basket or the picture once a word is picked, the next
// word to sort or to place once one is placed), never on a button of the page
// around it.
#include "support/ui/child_pages_fixture.h"

#include "core/papers/paper.h"
#include "ui/pages/exam_page.h"
#include "ui/question_widgets/factory.h"
#include "ui/question_widgets/question_widget.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace ilvor;

namespace {

// What a control is called: a button's text, else its accessible name (the
// painted areas and the ordering list).
QString name_of(const QWidget* w)
{
    if (!w) return QStringLiteral("<no focus>");
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) return button->text();
    return w->accessibleName();
}

// One key press and where the focus must be after it. With `until`, Tab (or
// Shift+Tab) is pressed again and again until the focus is there (not at all
// when it is there already), every stop on the way inside the question. An empty `focus` means the control that had
// the focus before the key, by its name.
struct Step {
    Qt::Key key;
    QStringList focus;
    bool until = false;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

Step tab_to(const QString& name)
{
    return {Qt::Key_Tab, {name}, true};
}

Step space(QStringList focus = {})
{
    return {Qt::Key_Space, std::move(focus)};
}

const QString LAND = QStringLiteral("\U0001F9FA  Land");
const QString WATER = QStringLiteral("\U0001F9FA  Water");
const QString PICTURE = QStringLiteral("Picture boxes: arrow keys to move, Space to put the chosen word");
const QString CARDS = QStringLiteral("Matching cards: arrow keys to move, Space to choose");

struct Case {
    QString type;
    QString start;  // the control focused first, by name
    std::vector<Step> steps;
};

const std::vector<Case> CASES = {
    // A word picked sends the focus to the first basket, a word put in a basket
    // to the next word to sort; a word taken back out of its basket waits for
    // a basket too.
    {QStringLiteral("sort_groups"), QStringLiteral("Dog"),
     {space({LAND}), space({"Fish", "Cat", "Whale"}), tab_to(QStringLiteral("Cat")), space({LAND}), tab_to(WATER),
      space({"Fish", "Whale"}), tab_to(QStringLiteral("Dog")), space({LAND}), space({"Fish", "Whale"})}},
    // Each letter placed hands the focus to a letter still free; "Start again" to the first.
    {QStringLiteral("spell_word"), QStringLiteral("d"),
     {space({"o", "g", "a", "e"}), space({"o", "g", "a", "e"}), space({"o", "g", "a", "e"}),
      tab_to(QStringLiteral("Start again")), space({"d", "o", "g", "a", "e"}), space({"d", "o", "g", "a", "e"})}},
    {QStringLiteral("make_sentence"), QStringLiteral("cat"),
     {space({"The", "sat", "on", "the", "mat."}), space({"The", "sat", "on", "the", "mat."})}},
    // A word picked sends the focus to the picture; put in a box from there, on
    // to the next free word; with none left, the picture keeps it.
    {QStringLiteral("label_picture"), QStringLiteral("Leaves"),
     {space({PICTURE}), space({QStringLiteral("Stem")}), space({PICTURE}), {Qt::Key_Right, {PICTURE}},
      space({PICTURE})}},
    {QStringLiteral("match"), CARDS, {space({CARDS}), {Qt::Key_Right, {CARDS}}, space({CARDS})}},
    {QStringLiteral("ordering"), QStringLiteral("Items in order"),
     {{Qt::Key_Down, {QStringLiteral("Items in order")}}, tab_to(QStringLiteral("\u25B2  Up")), space(), space()}},
};

class QuestionFocus : public ilvor::testing::ChildPages {
protected:
    QuestionFocus()
    {
        window->resize(1100, 780);
        window->show();
        QApplication::setActiveWindow(window.get());
        window->show_exam(child, loaded.paper, loaded.key, storage::MODE_TEST);
        QApplication::processEvents();
        exam = page<pages::ExamPage>();
    }

    // Shows the exam's question of this type; its answer widget.
    question_widgets::QuestionWidget* show_question(const QString& type)
    {
        return qobject_cast<question_widgets::QuestionWidget*>(
            ilvor::testing::show_question_of_type(exam, loaded.paper, type));
    }

    // The shown control of the question with this name.
    static QWidget* control(QWidget* question, const QString& name)
    {
        for (QWidget* w : question->findChildren<QWidget*>())
            if (w->isVisible() && w->focusPolicy() != Qt::NoFocus && name_of(w) == name) return w;
        return name_of(question) == name ? question : nullptr;
    }

    storage::Student child = db->add_student(QStringLiteral("Mia"), 1);
    const paper::LoadedPaper loaded = paper::load_paper(QStringLiteral(ILVOR_FIXTURES_DIR "/all_types.json"));
    pages::ExamPage* exam = nullptr;
};

}  // namespace

TEST_F(QuestionFocus, AfterEachKeyTheFocusStaysInTheQuestionOnTheNextThingToDo)
{
    ASSERT_NE(exam, nullptr);
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.type.toStdString());
        question_widgets::QuestionWidget* shown = show_question(c.type);
        ASSERT_NE(shown, nullptr);
        const paper::Question& q = shown->question();
        QWidget* start = control(shown, c.start);
        ASSERT_NE(start, nullptr) << c.start.toStdString();
        start->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return start->hasFocus(); }));

        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            const QStringList wanted = step.focus.isEmpty() ? QStringList{name_of(QApplication::focusWidget())} : step.focus;
            for (int press = 0; press < 20; ++press) {
                if (step.until && wanted.contains(name_of(QApplication::focusWidget()))) break;
                QTest::keyClick(QApplication::focusWidget(), step.key, step.modifiers);
                QApplication::processEvents();  // the rebuilt controls show, the old ones go
                QWidget* now = QApplication::focusWidget();
                ASSERT_TRUE(now && (shown->isAncestorOf(now) || now == shown))
                    << "step " << i << ": the focus left the question for " << name_of(now).toStdString();
                if (!step.until) break;
            }
            EXPECT_TRUE(wanted.contains(name_of(QApplication::focusWidget())))
                << "step " << i << ": " << name_of(QApplication::focusWidget()).toStdString();
            EXPECT_TRUE(QApplication::focusWidget()->isEnabled()) << "step " << i;
        }
        EXPECT_NE(shown->value(), question_widgets::untouched_value(q)) << shown->value().dump();
    }
}
