// The keyboard keeps its place in a question whose controls are rebuilt by a
// key press: after each key the focus is still inside the question, on the
// next thing to do (a basket or the picture once a word is picked, the next
// word to sort or to place once one is placed), never on a button of the page
// around it.
#include "support/ui/wait_until.h"
#include "support/ui/child_pages_fixture.h"

#include "core/papers/paper.h"
#include "ui/base/keyboard.h"
#include "ui/pages/exam_page.h"
#include "ui/question_widgets/factory.h"
#include "ui/question_widgets/question_widget.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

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
        ASSERT_TRUE(ilvor::testing::wait_until([&] { return start->hasFocus(); },
                                               "the keyboard on the question's start"));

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

namespace {

// The tiles standing in one of a tile question's rows ("AnswerTiles" or "BankTiles").
std::vector<QWidget*> tiles_in(const QWidget* question, const QString& row)
{
    std::vector<QWidget*> tiles;
    const auto* layout = question->findChild<QLayout*>(row);
    for (int i = 0; layout && i < layout->count(); ++i)
        if (QWidget* tile = layout->itemAt(i)->widget(); tile && tile->focusPolicy() != Qt::NoFocus) tiles.push_back(tile);
    return tiles;
}

// The control each type of question opens on, by its name (spaces evened
// out); "BankTiles" for the first tile to choose from, "QLineEdit" for the
// first of its boxes.
const std::map<QString, QString> OPENS_ON = {
    {QStringLiteral("mcq"), QStringLiteral("A. 3")},
    {QStringLiteral("true_false"), QStringLiteral("True")},
    {QStringLiteral("fill_blank"), QStringLiteral("Your answer")},
    {QStringLiteral("multi_blank"), QStringLiteral("QLineEdit")},
    {QStringLiteral("numeric"), QStringLiteral("QLineEdit")},
    {QStringLiteral("arithmetic"), QStringLiteral("Digit 3 of the missing number")},
    {QStringLiteral("match"), CARDS},
    {QStringLiteral("ordering"), QStringLiteral("Items in order")},
    {QStringLiteral("picture_choice"), QStringLiteral("Cat")},
    {QStringLiteral("odd_one_out"), QStringLiteral("Cat")},
    {QStringLiteral("sort_groups"), QStringLiteral("Fish")},
    {QStringLiteral("tap_picture"), QStringLiteral("Picture: arrow keys to move, Space to tap")},
    {QStringLiteral("label_picture"), PICTURE},
    {QStringLiteral("clock"), QStringLiteral("Hours")},
    {QStringLiteral("number_line"), QStringLiteral("Number line: Left and Right arrow keys to move, Space to choose")},
    {QStringLiteral("count_objects"), QStringLiteral("QLineEdit")},
    {QStringLiteral("make_sentence"), QStringLiteral("BankTiles")},
    {QStringLiteral("spell_word"), QStringLiteral("BankTiles")},
    {QStringLiteral("short_answer"), QStringLiteral("Your answer")},
};

}  // namespace

TEST_F(QuestionFocus, EveryQuestionOpensOnTheControlTheChildAnswersWithFirst)
{
    ASSERT_NE(exam, nullptr);
    std::set<QString> seen;
    for (const paper::Question& q : loaded.paper.questions()) {
        SCOPED_TRACE(q.type.toStdString());
        ASSERT_TRUE(OPENS_ON.contains(q.type));
        seen.insert(q.type);
        QWidget* shown = show_question(q.type);
        ASSERT_NE(shown, nullptr);
        QWidget* first = exam->first_control();
        ASSERT_TRUE(first && (first == shown || shown->isAncestorOf(first))) << name_of(first).toStdString();
        const QString& wanted = OPENS_ON.at(q.type);
        if (wanted == u"BankTiles") {
            const std::vector<QWidget*> bank = tiles_in(shown, wanted);
            ASSERT_FALSE(bank.empty());
            EXPECT_EQ(first, bank.front()) << name_of(first).toStdString();
        } else if (wanted == u"QLineEdit") {
            const QList<QLineEdit*> boxes = shown->findChildren<QLineEdit*>();
            ASSERT_FALSE(boxes.isEmpty());
            EXPECT_EQ(first, boxes.front()) << name_of(first).toStdString();
        } else {
            EXPECT_EQ(name_of(first).simplified(), wanted);
        }
    }
    EXPECT_EQ(seen.size(), OPENS_ON.size());
}

// Tiles rebuilt as the child chooses them keep the "Start again" button last:
// back at the question, the keyboard is on a tile (the answer's first), and
// Tab goes through the answer and the free tiles before "Start again".
TEST_F(QuestionFocus, TileQuestionsUsedAndComeBackToOpenOnATile)
{
    ASSERT_NE(exam, nullptr);
    for (const QString& type : {QStringLiteral("spell_word"), QStringLiteral("make_sentence")}) {
        SCOPED_TRACE(type.toStdString());
        QWidget* shown = show_question(type);
        ASSERT_NE(shown, nullptr);
        for (int pick = 0; pick < 2; ++pick) {
            const std::vector<QWidget*> bank = tiles_in(shown, QStringLiteral("BankTiles"));
            const auto free = std::find_if(bank.begin(), bank.end(), [](QWidget* t) { return t->isEnabled(); });
            ASSERT_NE(free, bank.end());
            QTest::mouseClick(*free, Qt::LeftButton);
            QApplication::processEvents();  // the rebuilt tiles show, the old ones go
        }
        show_question(QStringLiteral("mcq"));
        show_question(type);
        const std::vector<QWidget*> answer = tiles_in(shown, QStringLiteral("AnswerTiles"));
        ASSERT_EQ(answer.size(), 2u);
        EXPECT_EQ(exam->first_control(), answer.front()) << name_of(exam->first_control()).toStdString();

        std::vector<QWidget*> wanted = answer;
        for (QWidget* tile : tiles_in(shown, QStringLiteral("BankTiles")))
            if (tile->isEnabled()) wanted.push_back(tile);
        QStringList stops;
        for (QWidget* w : qobject_cast<question_widgets::QuestionWidget*>(shown)->keyboard_order())
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) stops << name_of(w);
        QStringList wanted_stops;
        for (QWidget* w : wanted) wanted_stops << name_of(w);
        wanted_stops << QStringLiteral("Start again");
        EXPECT_EQ(stops, wanted_stops);
    }
}

// A row of controls made after a button, chained before it: the window's
// chain holds them in that order from its start, also while the window is
// not shown yet and the button is its first stop and the last control its last.
TEST(ChainTabOrder, ControlsMadeAfterAButtonComeBeforeItFromTheWindowsStart)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* again = new QPushButton(QStringLiteral("Again"));
    layout->addWidget(again);
    std::vector<QWidget*> order;
    for (const char* text : {"a", "b", "c"}) {
        order.push_back(new QPushButton(QString::fromLatin1(text)));
        layout->addWidget(order.back());
    }
    order.push_back(again);
    keyboard::chain_tab_order(order);
    window.show();
    EXPECT_EQ(keyboard::tab_stops(&window), order);
    EXPECT_EQ(keyboard::first_control(&window), order.front());
    EXPECT_EQ(window.focusPolicy(), Qt::NoFocus);
}
