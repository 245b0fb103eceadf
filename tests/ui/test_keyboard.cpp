// The child's pages with the keyboard alone: Tab leaves a table for the
// page's buttons, Enter or Space opens a past result, the exam page's answer
// comes straight after its question, and tapping a tile keeps the focus among
// the tiles. The painted answers (matching cards, number line, tappable
// pictures) are reached by Tab and answered with the arrow keys and Space.
#include "support/ui/child_pages_fixture.h"

#include "core/grading.h"
#include "core/paper.h"
#include "ui/pages/exam_page.h"
#include "ui/pages/history_page.h"
#include "ui/pages/result_page.h"
#include "ui/question_widgets/question_widget.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace ilvor;

namespace {

class Keyboard : public ilvor::testing::ChildPages {
protected:
    Keyboard()
    {
        window->resize(1100, 780);
        QApplication::setActiveWindow(window.get());
    }

    // Presses Tab (or Shift+Tab) on the focused widget until `wanted` has the
    // focus; the presses it took, or -1 after `limit` presses.
    static int tabs_to(QWidget* wanted, bool back = false, int limit = 40)
    {
        for (int press = 1; press <= limit; ++press) {
            QWidget* focused = QApplication::focusWidget();
            if (!focused) return -1;
            QTest::keyClick(focused, Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
            if (QApplication::focusWidget() == wanted) return press;
        }
        return -1;
    }

    static void focus(QWidget* widget)
    {
        widget->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return widget->hasFocus(); }));
    }

    // Starts the fixture paper with a question of every type; its exam page.
    pages::ExamPage* start_all_types()
    {
        window->show_exam(child, loaded.paper, loaded.key);
        QApplication::processEvents();
        return page<pages::ExamPage>();
    }

    storage::Student child = db->add_student(QStringLiteral("Mia"), 1);
    const paper::LoadedPaper loaded = paper::load_paper(QStringLiteral(ILVOR_FIXTURES_DIR "/all_types.json"));
};

}  // namespace

TEST_F(Keyboard, TabLeavesTheResultAndHistoryTablesForThePagesButtons)
{
    add_paper({.marks = {1, 1, 1, 1, 1}});
    finish_attempt(child, QStringLiteral("test-paper"), {{QStringLiteral("q1"), 1}, {QStringLiteral("q2"), 1},
                                                         {QStringLiteral("q3"), 1}, {QStringLiteral("q4"), 1},
                                                         {QStringLiteral("q5"), 1}});
    const qint64 attempt = db->list_attempts(child.id).front().id;

    window->show_result(attempt);
    QApplication::processEvents();  // the new page is shown on the next turn
    QWidget* page = window->page();
    auto* answers_table = page->findChild<QAbstractItemView*>();
    ASSERT_NE(answers_table, nullptr);
    for (const QString& text : {QStringLiteral("Back to tests"), QStringLiteral("\U0001F3C6  Certificate")}) {
        focus(answers_table);
        EXPECT_GT(tabs_to(ilvor::testing::button(page, text)), 0) << text.toStdString();
        focus(answers_table);
        EXPECT_GT(tabs_to(ilvor::testing::button(page, text), true), 0) << text.toStdString() << " backwards";
    }

    window->show_history(child);
    QApplication::processEvents();
    page = window->page();
    auto* past = page->findChild<QAbstractItemView*>();
    ASSERT_NE(past, nullptr);
    focus(past);
    EXPECT_GT(tabs_to(ilvor::testing::button(page, QStringLiteral("Back to tests"))), 0);
}

TEST_F(Keyboard, EnterOrSpaceOpensTheCurrentRowOfTheHistory)
{
    add_paper({});
    finish_attempt(child, QStringLiteral("test-paper"), {{QStringLiteral("q1"), 1}, {QStringLiteral("q2"), 0}});
    finish_attempt(child, QStringLiteral("test-paper"), {{QStringLiteral("q1"), 1}, {QStringLiteral("q2"), 1}});
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        window->show_history(child);
        QApplication::processEvents();
        auto* past = window->page()->findChild<QAbstractItemView*>();
        ASSERT_NE(past, nullptr);
        focus(past);
        past->setCurrentIndex(past->model()->index(1, 0));
        QTest::keyClick(past, key);
        auto* result = page<pages::ResultPage>();
        ASSERT_NE(result, nullptr) << key;
        // The second row is the older attempt, the one scored 1 of 2.
        auto* score = result->findChild<QLabel*>(QStringLiteral("Score"));
        ASSERT_NE(score, nullptr);
        EXPECT_EQ(score->text(), QStringLiteral("1 / 2"));
    }
    // With no row current, the keys open nothing.
    window->show_history(child);
    QApplication::processEvents();
    auto* past = window->page()->findChild<QAbstractItemView*>();
    focus(past);
    past->setCurrentIndex({});
    QTest::keyClick(past, Qt::Key_Return);
    EXPECT_NE(page<pages::HistoryPage>(), nullptr);
}

TEST_F(Keyboard, OnTheExamPageTheAnswerComesRightAfterTheQuestion)
{
    auto* exam = start_all_types();
    ASSERT_NE(exam, nullptr);
    QWidget* first_palette = ilvor::testing::button(exam, QStringLiteral("1"));
    const auto questions = loaded.paper.questions();
    for (std::size_t i = 0; i < questions.size(); ++i) {
        ilvor::testing::button(exam, QString::number(questions[i].number))->click();
        QApplication::processEvents();
        const auto* stack = exam->findChild<QStackedWidget*>();
        QWidget* shown = stack->currentWidget();
        // From the first palette button backwards, the answer's controls come
        // before any other control of the page.
        focus(first_palette);
        QTest::keyClick(first_palette, Qt::Key_Tab, Qt::ShiftModifier);
        QWidget* before = QApplication::focusWidget();
        const bool has_control = [&] {
            for (QWidget* w : shown->findChildren<QWidget*>())
                if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()) return true;
            return false;
        }();
        if (has_control) {
            EXPECT_TRUE(shown->isAncestorOf(before)) << questions[i].type.toStdString() << ": "
                                                     << before->metaObject()->className();
        }
        // And forwards from there, the palette follows the answer.
        QWidget* last = before;
        while (shown->isAncestorOf(QApplication::focusWidget())) {
            last = QApplication::focusWidget();
            QTest::keyClick(last, Qt::Key_Tab);
        }
        if (has_control) {
            EXPECT_EQ(QApplication::focusWidget(), first_palette) << questions[i].type.toStdString();
        }
    }
}

TEST_F(Keyboard, AfterATileIsTappedTheFocusStaysAmongTheTiles)
{
    auto* exam = start_all_types();
    const auto questions = loaded.paper.questions();
    for (std::size_t i = 0; i < questions.size(); ++i) {
        if (questions[i].type != QStringLiteral("spell_word")) continue;
        ilvor::testing::button(exam, QString::number(questions[i].number))->click();
        QApplication::processEvents();
        QWidget* shown = exam->findChild<QStackedWidget*>()->currentWidget();
        QPushButton* tile = nullptr;
        for (auto* b : shown->findChildren<QPushButton*>())
            if (b->isVisible() && b->isEnabled() && b->text() != QStringLiteral("Start again")) tile = b;
        ASSERT_NE(tile, nullptr);
        focus(tile);
        // Space taps the tile; each time the focus lands on another tile of the question.
        for (int tap = 0; tap < 3; ++tap) {
            QWidget* focused = QApplication::focusWidget();
            QTest::keyClick(focused, Qt::Key_Space);
            QApplication::processEvents();
            QWidget* now = QApplication::focusWidget();
            ASSERT_NE(now, nullptr);
            EXPECT_TRUE(shown->isAncestorOf(now)) << "tap " << tap;
            auto* button = qobject_cast<QPushButton*>(now);
            ASSERT_NE(button, nullptr);
            EXPECT_NE(button->text(), QStringLiteral("Start again"));
        }
        // Tab from a tile goes to another tile or to "Start again", never away from the question.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(shown->isAncestorOf(QApplication::focusWidget()));
    }
}

TEST_F(Keyboard, PaintedAnswersComeRightAfterTheQuestionAndAreAnsweredWithKeys)
{
    auto* exam = start_all_types();
    ASSERT_NE(exam, nullptr);
    auto* stack = exam->findChild<QStackedWidget*>();
    QScrollArea* card = nullptr;
    for (auto* area : exam->findChildren<QScrollArea*>())
        if ((area->focusPolicy() & Qt::TabFocus) && area->widget() && area->widget()->isAncestorOf(stack)) card = area;
    ASSERT_NE(card, nullptr);

    // Each key on the focused widget, with the events it queued handled before the next.
    const auto keys = [](std::initializer_list<Qt::Key> list) {
        for (const Qt::Key key : list) {
            QTest::keyClick(QApplication::focusWidget(), key);
            QApplication::processEvents();
        }
    };
    int painted = 0;
    for (const paper::Question& q : loaded.paper.questions()) {
        ilvor::testing::button(exam, QString::number(q.number))->click();
        QApplication::processEvents();
        auto* shown = qobject_cast<question_widgets::QuestionWidget*>(stack->currentWidget());
        ASSERT_NE(shown, nullptr);
        focus(card);
        QTest::keyClick(card, Qt::Key_Tab);
        QWidget* area = QApplication::focusWidget();
        ASSERT_NE(area, nullptr);
        if (!area->accessibleName().contains(QStringLiteral("arrow keys"))) continue;
        ++painted;
        SCOPED_TRACE(q.type.toStdString());
        EXPECT_TRUE(shown->isAncestorOf(area));

        if (q.type == QStringLiteral("match")) {
            // Bird to Nest, then Bee to Hive.
            keys({Qt::Key_Space, Qt::Key_Right, Qt::Key_Down, Qt::Key_Space, Qt::Key_Left, Qt::Key_Space, Qt::Key_Right,
                  Qt::Key_Up, Qt::Key_Space});
        } else if (q.type == QStringLiteral("number_line")) {
            keys({Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right,
                  Qt::Key_Right, Qt::Key_Space});
        } else if (q.type == QStringLiteral("tap_picture")) {
            // From the middle to (0.2, 0.25), inside the red square.
            keys({Qt::Key_Left, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left, Qt::Key_Up,
                  Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Return});
        } else if (q.type == QStringLiteral("label_picture")) {
            // Each word: Tab to it, Space, back to the picture, to its box, Space.
            for (int word = 0; word < 2; ++word) {
                keys({Qt::Key_Tab});
                auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
                ASSERT_NE(button, nullptr);
                const QString text = button->text();
                keys({Qt::Key_Space});
                ASSERT_GT(tabs_to(area, true), 0) << text.toStdString();
                keys({Qt::Key_Left});
                if (text == QStringLiteral("Stem")) keys({Qt::Key_Right});
                keys({Qt::Key_Space});
            }
        } else {
            ADD_FAILURE() << "a painted answer without keys in this test";
        }
        EXPECT_EQ(grading::grade_question(q, loaded.key.at(q.id), shown->value()).score, q.marks) << shown->value().dump();
    }
    EXPECT_EQ(painted, 4);
}
