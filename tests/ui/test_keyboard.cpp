// The child's pages with the keyboard alone: Tab leaves a table for the
// page's buttons, Enter or Space opens a past result, the exam page's answer
// comes straight after its question, and tapping a tile keeps the focus among
// the tiles. The painted answers (matching cards, number line, tappable
// pictures) are reached by Tab and answered with the arrow keys and Space.
#include "support/ui/wait_until.h"
#include "support/ui/buttons.h"
#include "support/ui/child_pages_fixture.h"
#include "support/ui/fake_speech.h"
#include "support/ui/when_shown.h"

#include "core/marking/grading.h"
#include "core/papers/paper.h"
#include "core/library/library.h"
#include "ui/base/interaction.h"
#include "ui/pages/exam_page.h"
#include "ui/pages/history_page.h"
#include "ui/pages/home_page.h"
#include "ui/pages/papers_page.h"
#include "ui/pages/result_page.h"
#include "ui/pages/students_page.h"
#include "ui/question_widgets/question_widget.h"
#include "ui/base/speech.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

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
        ASSERT_TRUE(ilvor::testing::wait_until([&] { return widget->hasFocus(); }, "the keyboard on the widget"));
    }

    // Starts the fixture paper with a question of every type; its exam page.
    pages::ExamPage* start_all_types(const QString& mode = storage::MODE_TEST)
    {
        window->show_exam(child, loaded.paper, loaded.key, mode);
        QApplication::processEvents();
        return page<pages::ExamPage>();
    }

    // Shows the exam's question of this type; the answer widget on screen.
    static QWidget* show_question(pages::ExamPage* exam, const paper::Paper& paper, const QString& type)
    {
        return ilvor::testing::show_question_of_type(exam, paper, type);
    }

    // Tabs on from `from` until the focus enters `inside`; the widget it lands on.
    static QWidget* tab_into(QWidget* from, QWidget* inside, bool back = false)
    {
        focus(from);
        for (int press = 0; press < 60; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
            if (inside->isAncestorOf(QApplication::focusWidget())) return QApplication::focusWidget();
        }
        return nullptr;
    }

    // The parent section as the header's way in opens it, past its PIN gate.
    void open_parent_section()
    {
        answers.next_dialog([](QDialog&) { return int(QDialog::Accepted); });
        window->show_parent();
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
        QWidget* area = tab_into(ilvor::testing::button(exam, QStringLiteral("Finish test")), shown);
        if (!area || !area->accessibleName().contains(QStringLiteral("arrow keys"))) continue;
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
            // Tab to the first word; after that the focus goes on by itself:
            // a word chosen to the picture, a word put in its box to the next word.
            keys({Qt::Key_Tab});
            for (int word = 0; word < 2; ++word) {
                auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
                ASSERT_NE(button, nullptr);
                const QString text = button->text();
                keys({Qt::Key_Space});
                ASSERT_EQ(QApplication::focusWidget(), area) << text.toStdString();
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

TEST_F(Keyboard, ReturnPressesTheFocusedButtonOnThePagesAsSpaceDoes)
{
    add_paper({});
    finish_attempt(child, QStringLiteral("test-paper"), {{QStringLiteral("q1"), 1}, {QStringLiteral("q2"), 0}});
    const qint64 attempt = db->list_attempts(child.id).front().id;
    // Each page, the button focused on it and the page Return leads to.
    const struct {
        std::function<void()> show;
        QString button;
        std::function<bool()> then;
    } cases[] = {
        {[&] { window->show_home(); }, QStringLiteral("I'm a Student"), [&] { return page<pages::StudentsPage>(); }},
        {[&] { window->show_papers(child); }, QStringLiteral("My results"), [&] { return page<pages::HistoryPage>(); }},
        {[&] { window->show_result(attempt); }, QStringLiteral("Back to tests"), [&] { return page<pages::PapersPage>(); }},
        {[&] { open_parent_section(); }, QStringLiteral("Lock and exit"), [&] { return page<pages::HomePage>(); }},
    };
    for (const auto& c : cases) {
        c.show();
        QApplication::processEvents();
        QPushButton* button = ilvor::testing::button(window->page(), c.button);
        focus(button);
        QTest::keyClick(button, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_TRUE(c.then()) << c.button.toStdString();
    }

    // The picker's child buttons, then the exam's Next, palette, Back and Finish.
    window->show_students();
    QApplication::processEvents();
    auto* mia = window->page()->findChild<QToolButton*>();
    ASSERT_NE(mia, nullptr);
    focus(mia);
    QTest::keyClick(mia, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_NE(page<pages::PapersPage>(), nullptr);

    auto* exam = start_all_types();
    const auto progress = [&] {
        for (QLabel* label : exam->findChildren<QLabel*>())
            if (label->text().startsWith(QStringLiteral("Question "))) return label->text();
        return QString();
    };
    const auto press = [&](const QString& text) {
        QPushButton* button = ilvor::testing::button(exam, text);
        focus(button);
        QTest::keyClick(button, Qt::Key_Return);
        QApplication::processEvents();
    };
    press(QStringLiteral("Next  \u25B6"));
    EXPECT_TRUE(progress().startsWith(QStringLiteral("Question 2 of")));
    press(QStringLiteral("5"));
    EXPECT_TRUE(progress().startsWith(QStringLiteral("Question 5 of")));
    press(QStringLiteral("\u25C0  Back"));
    EXPECT_TRUE(progress().startsWith(QStringLiteral("Question 4 of")));
    // A Return with Ctrl held is not a press; a held Return presses once.
    QPushButton* next = ilvor::testing::button(exam, QStringLiteral("Next  \u25B6"));
    QSignalSpy clicks(next, &QPushButton::clicked);
    focus(next);
    QTest::keyClick(next, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(clicks.count(), 0);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(next, &repeat);
    EXPECT_EQ(clicks.count(), 0);
    // Finish asks first, in a real box; with questions unanswered, one more
    // Return there goes back to the test instead of handing it in.
    auto answering = interaction::set_interaction(std::make_unique<interaction::DesktopInteraction>());
    QString asked;
    // The key goes where the focus is once the box has it; on a busy machine
    // the focus may still be on the window's Finish button for a while, where
    // a Return would press it again.
    const ilvor::testing::WhenShown returner(
        QStringLiteral("the finish question with the keyboard in it"),
        [](QWidget& window) {
            QWidget* focused = QApplication::focusWidget();
            return qobject_cast<QMessageBox*>(&window) && focused && window.isAncestorOf(focused);
        },
        [&](QWidget& box) {
            asked = static_cast<QMessageBox&>(box).text();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
    press(QStringLiteral("Finish test"));
    interaction::set_interaction(std::move(answering));
    EXPECT_TRUE(asked.startsWith(QStringLiteral("You have not answered questions"))) << asked.toStdString();
    EXPECT_EQ(page<pages::ExamPage>(), exam);
    int handed_in = 0;
    for (const storage::Attempt& stored : db->list_attempts(child.id)) handed_in += stored.status != storage::IN_PROGRESS;
    EXPECT_EQ(handed_in, 1);  // the one stored before the exam
}

// Every page opens on its first choice: the control a user came to the page
// for. That is the first child on the picker, the first listed paper's "Start
// test" on the papers page, the table of past tests in the results, the
// answers on a result, "Back to tests" on the dashboard (there to be looked
// at), the first question in the exam (its "Read aloud", then its answer), the open tab's first control
// in the parent section; and on a page with nothing of that kind (home, the
// papers page of a grade without papers) its first control.
TEST_F(Keyboard, EveryPageOpensOnItsFirstChoice)
{
    add_paper({});
    add_paper({.id = QStringLiteral("second-paper"), .title = QStringLiteral("Second paper")});
    finish_attempt(child, QStringLiteral("test-paper"), {{QStringLiteral("q1"), 1}, {QStringLiteral("q2"), 0}});
    const qint64 attempt = db->list_attempts(child.id).front().id;
    const storage::Student older = db->add_student(QStringLiteral("Ravi"), 9);  // no papers for grade 9
    const auto page = [&] { return window->page(); };
    const auto named = [&](const QString& name) -> QWidget* {
        for (QWidget* w : page()->findChildren<QWidget*>())
            if (w->accessibleName() == name && w->isVisible()) return w;
        return nullptr;
    };
    const auto text_button = [&](const QString& text) -> QWidget* {
        for (QAbstractButton* b : page()->findChildren<QAbstractButton*>())
            if (b->text() == text && b->isVisible()) return b;
        return nullptr;
    };
    // The topmost "Start test" on the page: the first paper's.
    const auto first_start = [&]() -> QWidget* {
        QWidget* top = nullptr;
        for (QPushButton* b : page()->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Start test")
                && (!top || b->mapTo(page(), QPoint()).y() < top->mapTo(page(), QPoint()).y()))
                top = b;
        return top;
    };
    const auto answer = [&]() -> QWidget* { return page()->findChild<QStackedWidget*>()->currentWidget(); };
    const auto open_tab = [&]() -> QWidget* { return page()->findChild<QTabWidget*>()->currentWidget(); };

    const struct Case {
        const char* name;
        std::function<void()> show;
        std::function<QWidget*()> first_choice;
        bool inside = false;  // the focus is on a control inside first_choice
    } cases[] = {
        {"home", [&] { window->show_home(); }, [&] { return text_button(QStringLiteral("I'm a Student")); }},
        {"picker", [&] { window->show_students(); },
         [&]() -> QWidget* {
             for (QToolButton* b : page()->findChildren<QToolButton*>())
                 if (b->text().contains(QStringLiteral("Mia"))) return b;
             return nullptr;
         }},
        {"papers", [&] { window->show_papers(child); }, first_start},
        {"papers without any", [&] { window->show_papers(older); }, [&] { return named(QStringLiteral("My picture")); }},
        {"history", [&] { window->show_history(child); }, [&] { return named(QStringLiteral("Past tests")); }},
        {"result", [&] { window->show_result(attempt); }, [&] { return named(QStringLiteral("Answers")); }},
        {"dashboard", [&] { window->show_profile(child); }, [&] { return text_button(QStringLiteral("Back to tests")); }},
        {"exam", [&] { window->show_exam(child, loaded.paper, loaded.key); }, answer, true},
        {"parent section", [&] { open_parent_section(); }, open_tab, true},
    };
    for (const Case& c : cases) {
        // From the header's Home, where a page left by it leaves the focus.
        window->show_home();
        QApplication::processEvents();
        focus(ilvor::testing::button(window.get(), QStringLiteral("Home")));
        c.show();
        QApplication::processEvents();
        QWidget* focused = QApplication::focusWidget();
        QWidget* wanted = c.first_choice();
        ASSERT_NE(wanted, nullptr) << c.name;
        ASSERT_NE(focused, nullptr) << c.name;
        if (c.inside)
            EXPECT_TRUE(wanted->isAncestorOf(focused)) << c.name << ": " << focused->metaObject()->className();
        else
            EXPECT_EQ(focused, wanted) << c.name << ": " << focused->metaObject()->className() << " "
                                       << focused->accessibleName().toStdString();
    }
    // The parent section starts after the tabs themselves, never on "Lock and exit".
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_NE(qobject_cast<QTabBar*>(QApplication::focusWidget()), nullptr);
}

TEST_F(Keyboard, TabIntoALongPageBringsTheFocusedControlIntoView)
{
    for (int i = 0; i < 8; ++i) add_paper({.id = QStringLiteral("paper-%1").arg(i), .title = QStringLiteral("Paper %1").arg(i)});
    window->resize(900, 500);
    window->show();
    QApplication::setActiveWindow(window.get());
    window->show_papers(child);
    QApplication::processEvents();
    auto* area = window->page()->findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    // Shift+Tab from the header's Home wraps to the last control of the page, far down.
    QPushButton* home = ilvor::testing::button(window.get(), QStringLiteral("Home"));
    focus(home);
    QTest::keyClick(home, Qt::Key_Tab, Qt::ShiftModifier);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(area->widget()->isAncestorOf(focused));
    const QRect on_screen(focused->mapTo(area->viewport(), QPoint(0, 0)), focused->size());
    EXPECT_TRUE(area->viewport()->rect().contains(on_screen)) << on_screen.y() << " in " << area->viewport()->height();
    EXPECT_GT(area->verticalScrollBar()->value(), 0);
}

// The exam opens on the answer, not on "Read aloud" above it, and Tab goes
// through the answer's own parts in the order they are read: a sort
// question's words, row by row, before the baskets they go into.
TEST_F(Keyboard, TheExamOpensOnTheAnswerAndTabsThroughItInReadingOrder)
{
    // A voice, so that the page has its "Read aloud".
    const auto log = std::make_shared<ilvor::testing::SpeechLog>();
    struct Voice {
        speech::EngineFactory previous;
        ~Voice() { speech::set_engine_factory(previous); }
    } voice{speech::set_engine_factory([log] { return std::make_unique<ilvor::testing::FakeSpeechEngine>(log); })};
    window->show();
    QApplication::setActiveWindow(window.get());
    auto* exam = start_all_types();
    ASSERT_NE(exam, nullptr);
    ASSERT_NE(ilvor::testing::find_button(*exam, QStringLiteral("\U0001F50A  Read aloud")), nullptr);
    QWidget* answer = exam->findChild<QStackedWidget*>()->currentWidget();
    EXPECT_TRUE(answer->isAncestorOf(QApplication::focusWidget())) << QApplication::focusWidget()->metaObject()->className();

    for (const QString& type : {QStringLiteral("mcq"), QStringLiteral("sort_groups")}) {
        SCOPED_TRACE(type.toStdString());
        QWidget* shown = show_question(exam, loaded.paper, type);
        QWidget* first = exam->first_control();
        ASSERT_TRUE(first && shown->isAncestorOf(first));
        focus(first);
        std::vector<QWidget*> visited{first};
        for (int press = 0; press < 30; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* at = QApplication::focusWidget();
            if (!shown->isAncestorOf(at)) break;
            visited.push_back(at);
        }
        const auto name = [](const QWidget* w) {
            const auto* button = qobject_cast<const QAbstractButton*>(w);
            return button ? button->text() : w->accessibleName();
        };
        QStringList tabbed;
        for (QWidget* w : visited) tabbed << name(w);
        // Reading order: by line from the top (a line is the controls whose
        // middles share a height band), then left to right.
        std::vector<QWidget*> read = visited;
        std::stable_sort(read.begin(), read.end(), [&](QWidget* a, QWidget* b) {
            const QPoint pa = a->mapTo(shown, a->rect().center());
            const QPoint pb = b->mapTo(shown, b->rect().center());
            if (std::abs(pa.y() - pb.y()) > std::min(a->height(), b->height()) / 2) return pa.y() < pb.y();
            return pa.x() < pb.x();
        });
        QStringList in_reading_order;
        for (QWidget* w : read) in_reading_order << name(w);
        EXPECT_EQ(tabbed, in_reading_order);
    }
}

TEST_F(Keyboard, EveryTabStopOfTheExamIsAVisibleNamedControl)
{
    auto* exam = start_all_types();
    for (const QString& type : {QStringLiteral("mcq"), QStringLiteral("arithmetic"), QStringLiteral("sort_groups")}) {
        show_question(exam, loaded.paper, type);
        QWidget* start = ilvor::testing::button(exam, QStringLiteral("Finish test"));
        focus(start);
        for (int press = 0; press < 40; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* at = QApplication::focusWidget();
            EXPECT_EQ(qobject_cast<QScrollArea*>(at), nullptr) << type.toStdString() << ": a scroll area is a Tab stop";
            if (at == start) break;
        }
        EXPECT_EQ(QApplication::focusWidget(), start) << type.toStdString() << ": Tab goes round the page";
    }
}

TEST_F(Keyboard, AColumnSumIsTypedFromTheOnesBoxLeftwardsAndNoDigitIsLost)
{
    auto* exam = start_all_types();
    QWidget* sum = show_question(exam, loaded.paper, QStringLiteral("arithmetic"));
    // 27 + 15 in three columns: the first Tab into the sum lands on the ones box.
    QWidget* box = tab_into(ilvor::testing::button(exam, QStringLiteral("Finish test")), sum);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->accessibleName(), QStringLiteral("Digit 3 of the missing number"));
    auto* widget = qobject_cast<question_widgets::QuestionWidget*>(sum);
    // Each key goes to the box that has the focus then, as typing does.
    const auto type = [](const QString& keys) {
        for (const QChar key : keys) QTest::keyClicks(QApplication::focusWidget(), QString(key));
    };
    // Ones, then tens: 42.
    type(QStringLiteral("24"));
    EXPECT_EQ(widget->value(), "42");
    // Two more digits: the hundreds box takes the first, and the second takes
    // its place there rather than vanishing.
    type(QStringLiteral("19"));
    EXPECT_EQ(widget->value(), "942");
    EXPECT_EQ(QApplication::focusWidget()->accessibleName(), QStringLiteral("Digit 1 of the missing number"));
    // A letter is still refused.
    type(QStringLiteral("x"));
    EXPECT_EQ(widget->value(), "942");
}

TEST_F(Keyboard, TheFirstTabIntoUnansweredOptionsLandsOnTheFirst)
{
    auto* exam = start_all_types();
    for (const QString& type : {QStringLiteral("mcq"), QStringLiteral("true_false"), QStringLiteral("picture_choice")}) {
        QWidget* options = show_question(exam, loaded.paper, type);
        for (const bool from_back : {false, true}) {
            // From the buttons after the answer, and from Back, which comes before the palette.
            QWidget* from = ilvor::testing::button(exam, from_back ? QStringLiteral("\u25C0  Back")
                                                                  : QStringLiteral("Finish test"));
            if (!from->isEnabled()) continue;
            QWidget* landed = tab_into(from, options);
            ASSERT_NE(landed, nullptr) << type.toStdString();
            QAbstractButton* first = nullptr;
            for (auto* b : options->findChildren<QAbstractButton*>())
                if (!first && b->isVisible()) first = b;
            EXPECT_EQ(landed, first) << type.toStdString();
        }
        // Space chooses it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        EXPECT_TRUE(qobject_cast<QAbstractButton*>(QApplication::focusWidget())->isChecked()) << type.toStdString();
    }
}

TEST_F(Keyboard, ARightCheckInPracticeSendsTheFocusToNext)
{
    auto* exam = start_all_types(storage::MODE_PRACTICE);
    QWidget* options = show_question(exam, loaded.paper, QStringLiteral("mcq"));
    QPushButton* right = nullptr;
    for (auto* b : options->findChildren<QPushButton*>())
        if (b->text().contains(QStringLiteral("4"))) right = b;
    ASSERT_NE(right, nullptr);
    right->click();
    QPushButton* check = ilvor::testing::button(exam, QStringLiteral("Check my answer"));
    focus(check);
    QTest::keyClick(check, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), ilvor::testing::button(exam, QStringLiteral("Next  \u25B6")));
}

TEST_F(Keyboard, TheFirstDownInTheHistorySelectsTheFirstRow)
{
    add_paper({});
    finish_attempt(child, QStringLiteral("test-paper"), {{QStringLiteral("q1"), 1}, {QStringLiteral("q2"), 0}});
    finish_attempt(child, QStringLiteral("test-paper"), {{QStringLiteral("q1"), 1}, {QStringLiteral("q2"), 1}});
    window->show_history(child);
    QApplication::processEvents();
    auto* past = window->page()->findChild<QAbstractItemView*>();
    ASSERT_NE(past, nullptr);
    focus(ilvor::testing::button(window->page(), QStringLiteral("Back to tests")));
    ASSERT_GT(tabs_to(past), 0);
    QTest::keyClick(past, Qt::Key_Down);
    ASSERT_EQ(past->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(past->selectionModel()->selectedRows().front().row(), 0);
    // The next Down goes on to the second row, and Return opens it.
    QTest::keyClick(past, Qt::Key_Down);
    EXPECT_EQ(past->selectionModel()->selectedRows().front().row(), 1);
    QTest::keyClick(past, Qt::Key_Return);
    auto* result = page<pages::ResultPage>();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->findChild<QLabel*>(QStringLiteral("Score"))->text(), QStringLiteral("1 / 2"));
}
