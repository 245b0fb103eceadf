// The child's whole road through the real window, as a child walks it: the
// home page, the picker, the secret-code pad (a wrong code, then the right
// one), the list of tests, a timed test of the paper with every kind of
// question answered through its own input widget, finishing, the result (with
// a written answer still to mark, then marked by a grown-up), the history and
// the dashboard. What is asserted is what the child sees and what is stored.
#include "core/base/clock.h"
#include "core/library/library.h"
#include "core/secrets/passcode.h"
#include "core/storage/storage.h"
#include "printing/drawings.h"
#include "printing/layouts.h"
#include "support/paper_file.h"
#include "support/ui/child_fixture.h"
#include "support/ui/child_pages_fixture.h"
#include "support/ui/question_parts.h"
#include "ui/painted/celebrate.h"
#include "ui/pages/dashboard.h"
#include "ui/window/main_window.h"
#include "ui/pages/exam_page.h"
#include "ui/pages/history_page.h"
#include "ui/pages/home_page.h"
#include "ui/pages/papers_page.h"
#include "ui/pages/result_page.h"
#include "ui/pages/students_page.h"
#include "ui/dialogs/passcode_ui.h"
#include "ui/question_widgets/arithmetic_widget.h"
#include "ui/question_widgets/choice_widget.h"
#include "ui/question_widgets/clock_widget.h"
#include "ui/question_widgets/counting.h"
#include "ui/question_widgets/drawn_area.h"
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
#include "ui/base/theme.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include "support/qt_printers.h"
#include "support/ui/wait_until.h"

using namespace ilvor;
using json::Json;
using main_window::MainWindow;
using question_widgets::QuestionWidget;
namespace support = ilvor::testing;

namespace {

const QString FIXTURE = QStringLiteral(ILVOR_FIXTURES_DIR "/all_types.json");
const QString PAPER_TITLE = QStringLiteral("Every Kind of Question");
const QString NEXT = QStringLiteral("Next  \u25B6");

// The visible, enabled push button below root with exactly this text; fails
// the test when there is none. Rebuilt widgets leave hidden copies behind
// until the event loop deletes them, which a child never sees.
QPushButton* shown_button(QWidget* root, const QString& text)
{
    QCoreApplication::processEvents();  // a page just put in place shows on the next turn
    for (QPushButton* b : root->findChildren<QPushButton*>())
        if (b->text() == text && b->isVisible() && b->isEnabled()) return b;
    ADD_FAILURE() << "no button to press: " << text.toStdString();
    return nullptr;
}

void press(QWidget* root, const QString& text)
{
    if (QPushButton* b = shown_button(root, text)) QTest::mouseClick(b, Qt::LeftButton);
}

// The value label of a dashboard card, found by the card's title.
QString card_value(QWidget* root, const QString& title)
{
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->text() == title) return label->parentWidget()->findChildren<QLabel*>().front()->text();
    ADD_FAILURE() << "no card " << title.toStdString();
    return {};
}

// A paper card of the papers page whose labels include `title`.
QFrame* paper_card(QWidget* page, const QString& title)
{
    for (QFrame* card : page->findChildren<QFrame*>(QStringLiteral("Card")))
        if (support::shown_texts(card).contains(title)) return card;
    ADD_FAILURE() << "no card for " << title.toStdString();
    return nullptr;
}

QStringList row_texts(QTableView* table, int row)
{
    QStringList out;
    for (int column = 0; column < table->model()->columnCount(); ++column)
        out << table->model()->index(row, column).data().toString();
    return out;
}

// --- answering each kind of question as a child does -------------------------------

using Answer = std::function<void(QuestionWidget*)>;

template <class W>
W* as(QuestionWidget* widget)
{
    auto* w = qobject_cast<W*>(widget);
    EXPECT_NE(w, nullptr) << widget->question().type.toStdString();
    return w;
}

template <class W>
void tap_option(QuestionWidget* widget, const QString& id)
{
    if (QAbstractButton* button = ilvor::testing::option_button(*as<W>(widget), id))
        return QTest::mouseClick(button, Qt::LeftButton);
    ADD_FAILURE() << "no option " << id.toStdString();
}

void tap_at(QWidget* area, QPointF at)
{
    QTest::mouseClick(area, Qt::LeftButton, {}, at.toPoint());
}

// The bank tile with this text that can still be tapped.
void tap_tile(question_widgets::TilesWidget* w, const QString& text)
{
    QLayout* bank = w->findChild<QLayout*>(QStringLiteral("BankTiles"));
    for (int i = 0; i < bank->count(); ++i) {
        auto* tile = qobject_cast<QPushButton*>(bank->itemAt(i)->widget());
        if (tile && tile->text() == text && tile->isEnabled()) return QTest::mouseClick(tile, Qt::LeftButton);
    }
    ADD_FAILURE() << "no tile " << text.toStdString();
}

// Sorts the list by its numbers: tap the smallest number still out of place,
// then Up until it is in place.
void sort_by_number(question_widgets::OrderingWidget* w)
{
    auto* list = w->findChild<QListWidget*>();
    for (int place = 0; place < list->count(); ++place) {
        int smallest = place;
        for (int row = place; row < list->count(); ++row)
            if (list->item(row)->text().toInt() < list->item(smallest)->text().toInt()) smallest = row;
        tap_at(list->viewport(), list->visualItemRect(list->item(smallest)).center());
        ASSERT_EQ(list->currentRow(), smallest);
        for (int row = smallest; row > place; --row) press(w, QStringLiteral("\u25B2  Up"));
    }
}

// A drag with the mouse from one point of the widget to another.
void drag(QWidget* w, QPointF from, QPointF to)
{
    QTest::mousePress(w, Qt::LeftButton, {}, from.toPoint());
    QMouseEvent move(QEvent::MouseMove, to, w->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    QTest::mouseRelease(w, Qt::LeftButton, {}, to.toPoint());
}

QPointF card_centre(const question_widgets::MatchWidget* match, const QString& side, const QString& id)
{
    const QRectF rect = match->card_rect({side, id});
    if (rect.isEmpty()) ADD_FAILURE() << "no card " << id.toStdString();
    return rect.center();
}

// The right answer to every question of the fixture paper, given through the
// widget's own controls, keyed by the question's type.
std::map<QString, Answer> right_answers(MainWindow& window)
{
    std::map<QString, Answer> answer;
    answer["mcq"] = [](QuestionWidget* w) { tap_option<question_widgets::ChoiceWidget>(w, "b"); };
    answer["true_false"] = [](QuestionWidget* w) { tap_option<question_widgets::ChoiceWidget>(w, "true"); };
    answer["fill_blank"] = [](QuestionWidget* w) {
        QTest::keyClicks(ilvor::testing::entry<QLineEdit>(*as<question_widgets::FillBlankWidget>(w)), "kitten");
    };
    answer["multi_blank"] = [](QuestionWidget* w) {
        auto* blanks = as<question_widgets::MultiBlankWidget>(w);
        QTest::keyClicks(blanks->findChildren<QLineEdit*>().at(0), "red");
        QTest::keyClicks(blanks->findChildren<QLineEdit*>().at(1), "blue");
    };
    answer["numeric"] = [](QuestionWidget* w) { QTest::keyClicks(ilvor::testing::entry<QLineEdit>(*as<question_widgets::NumericWidget>(w)), "8"); };
    // A column sum: the ones box first; each digit sends the child on to the left.
    answer["arithmetic"] = [&window](QuestionWidget* w) {
        const auto digits = as<question_widgets::ArithmeticWidget>(w)->findChildren<question_widgets::DigitBox*>();
        ASSERT_EQ(digits.size(), 3);
        QTest::mouseClick(digits.last(), Qt::LeftButton);
        QTest::keyClick(digits.last(), Qt::Key_2);
        ASSERT_EQ(window.focusWidget(), digits[1]);
        QTest::keyClick(window.focusWidget(), Qt::Key_4);
    };
    // One line drawn by dragging, the other by tapping one card and then its match.
    answer["match"] = [](QuestionWidget* w) {
        auto* match = as<question_widgets::MatchWidget>(w);
        drag(match, card_centre(match, "L", "l1"), card_centre(match, "R", "r2"));
        tap_at(match, card_centre(match, "R", "r1"));
        tap_at(match, card_centre(match, "L", "l2"));
    };
    answer["ordering"] = [](QuestionWidget* w) { sort_by_number(as<question_widgets::OrderingWidget>(w)); };
    answer["picture_choice"] = [](QuestionWidget* w) {
        tap_option<question_widgets::PictureChoiceWidget>(w, "cat");
    };
    answer["odd_one_out"] = [](QuestionWidget* w) { tap_option<question_widgets::PictureChoiceWidget>(w, "o3"); };
    answer["sort_groups"] = [](QuestionWidget* w) {
        const std::pair<const char*, const char*> moves[] = {
            {"Dog", "Land"}, {"Fish", "Water"}, {"Cat", "Land"}, {"Whale", "Water"}};
        for (const auto& [item, basket] : moves) {
            press(w, QString::fromUtf8(item));
            press(w, QStringLiteral("\U0001F9FA  ") + QString::fromUtf8(basket));
        }
    };
    // The red square covers 10-30 % across and 15-40 % down the map.
    answer["tap_picture"] = [](QuestionWidget* w) {
        QWidget* map = as<question_widgets::TapPictureWidget>(w)->findChild<question_widgets::detail::PictureCanvas*>();
        tap_at(map, {0.2 * map->width(), 0.27 * map->height()});
    };
    answer["label_picture"] = [](QuestionWidget* w) {
        QWidget* plant = as<question_widgets::LabelPictureWidget>(w)->findChild<question_widgets::detail::PictureCanvas*>();
        press(w, QStringLiteral("Leaves"));
        tap_at(plant, {0.5 * plant->width(), 0.3 * plant->height()});
        press(w, QStringLiteral("Stem"));
        tap_at(plant, {0.5 * plant->width(), 0.8 * plant->height()});
    };
    answer["clock"] = [](QuestionWidget* w) {
        auto* clock = as<question_widgets::ClockWidget>(w);
        QTest::keyClicks(ilvor::testing::entry<QLineEdit>(*clock, QStringLiteral("Hours")), "3");
        QTest::keyClicks(ilvor::testing::entry<QLineEdit>(*clock, QStringLiteral("Minutes")), "30");
    };
    // The mark of 7 on the line from 0 to 10, where the child sees it drawn.
    answer["number_line"] = [](QuestionWidget* w) {
        QWidget* line = as<question_widgets::NumberLineWidget>(w)->findChild<question_widgets::detail::Drawing*>();
        const QRectF drawn = QRectF(line->rect()).adjusted(0, 30, 0, 0);
        tap_at(line, {drawings::line_x(drawn, 0, 10, 7) + 3, drawn.top() + 20});
    };
    answer["count_objects"] = [](QuestionWidget* w) {
        QTest::keyClicks(ilvor::testing::entry<QLineEdit>(*as<question_widgets::CountObjectsWidget>(w)), "6");
    };
    answer["make_sentence"] = [](QuestionWidget* w) {
        for (const char* word : {"The", "cat", "sat", "on", "the", "mat."})
            tap_tile(as<question_widgets::TilesWidget>(w), QString::fromUtf8(word));
    };
    answer["spell_word"] = [](QuestionWidget* w) {
        for (const char* letter : {"d", "o", "g"}) tap_tile(as<question_widgets::TilesWidget>(w), QString::fromUtf8(letter));
    };
    answer["short_answer"] = [](QuestionWidget* w) {
        QTest::keyClicks(ilvor::testing::entry<QPlainTextEdit>(*as<question_widgets::ShortAnswerWidget>(w)), "It keeps us healthy and cool.");
    };
    return answer;
}

// The program's look on the whole application while the road is walked.
struct ProgramLook {
    ProgramLook() { qApp->setStyleSheet(theme::STYLESHEET()); }
    ~ProgramLook() { qApp->setStyleSheet(QString()); }
};

class ChildRoad : public support::ChildFixture {
protected:
    void SetUp() override
    {
        ChildFixture::SetUp();
        clock::set_monotonic([this] { return exam_seconds; });
        QApplication::setQuitOnLastWindowClosed(false);
        ASSERT_TRUE(library::install_sample_papers(*db).isEmpty());
        ilvor::testing::register_paper_copy(*db, FIXTURE);
        mia = db->add_student(QStringLiteral("Mia"), 3);
        passcode::set_passcode(*db, mia.id, QStringLiteral("number"), QStringLiteral("2580"));
        db->add_student(QStringLiteral("Ravi"), 5);
    }
    void TearDown() override
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::setQuitOnLastWindowClosed(true);
        clock::set_monotonic({});
        ChildFixture::TearDown();
    }

    template <class P>
    P* current() const
    {
        QCoreApplication::processEvents();
        auto* page = dynamic_cast<P*>(window->page());
        EXPECT_NE(page, nullptr) << "the window shows " << window->page_title_text().toStdString();
        return page;
    }

    ProgramLook look;
    double exam_seconds = 1000.0;
    storage::Student mia;
    std::unique_ptr<MainWindow> window;

private:
};

TEST_F(ChildRoad, FromTheHomePageThroughATimedTestOfEveryKindToTheDashboard)
{
    window = std::make_unique<MainWindow>(db);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), ilvor::testing::WhenShown::BOUND_MS))
        << "the window never took the keyboard";

    // Home: the child's way in.
    current<pages::HomePage>();
    press(window->page(), QStringLiteral("I'm a Student"));

    // The picker: Mia's button shows her lock.
    ASSERT_NE(current<pages::StudentsPage>(), nullptr);
    EXPECT_EQ(window->page_title_text(), QStringLiteral("Who is taking a test?"));
    QToolButton* mia_button = nullptr;
    for (QToolButton* b : window->page()->findChildren<QToolButton*>())
        if (b->text().startsWith(QStringLiteral("Mia"))) mia_button = b;
    ASSERT_NE(mia_button, nullptr);
    EXPECT_EQ(mia_button->text(), QStringLiteral("Mia  \U0001F512\nGrade 3"));

    // The pad: a wrong code typed on the keyboard is refused and wiped, the
    // right one tapped on the keys lets her in.
    QString refusal;
    answers.next_dialog([&](QDialog& dialog) {
        auto* pad = dynamic_cast<passcode_ui::ChildPasscodeDialog*>(&dialog);
        if (!pad) {
            ADD_FAILURE() << "not the passcode pad";
            return int(QDialog::Rejected);
        }
        pad->show();
        EXPECT_EQ(pad->findChild<QLabel*>(QStringLiteral("PadGreeting"))->text(),
                  QStringLiteral("Hi Mia!\nTap your 4 secret numbers."));
        QLabel* message = pad->findChild<QLabel*>(QStringLiteral("PadMessage"));
        QTest::keyClicks(pad, "1111");
        ilvor::testing::wait_until([&] { return !message->text().isEmpty(); }, "the pad's message");
        refusal = message->text();
        QStringList wiped;
        for (const QLabel* slot : pad->findChildren<QLabel*>(QStringLiteral("PadSlot"))) wiped << slot->text();
        EXPECT_EQ(wiped, QStringList(4, QString()));  // the slots were wiped
        EXPECT_TRUE(pad->isVisible());
        for (const char* key : {"2", "5", "8", "0"}) press(pad, QString::fromUtf8(key));
        ilvor::testing::wait_until([&] { return !pad->isVisible(); }, "the pad closed");
        return pad->result();
    });
    QTest::mouseClick(mia_button, Qt::LeftButton);
    EXPECT_EQ(answers.dialogs, std::vector<QString>{QStringLiteral("Mia's secret code")});
    EXPECT_EQ(refusal, QStringLiteral("Oops! That's not it. Try again."));

    // Her tests: the grade 3 papers, the one with every kind of question among them.
    ASSERT_NE(current<pages::PapersPage>(), nullptr);
    EXPECT_EQ(window->page_title_text(), QStringLiteral("Tests for Mia"));
    QFrame* card = paper_card(window->page(), PAPER_TITLE);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(support::shown_texts(card).contains(QStringLiteral("19 questions \u00B7 26 marks \u00B7 30 minutes")));
    EXPECT_GE(window->page()->findChildren<QFrame*>(QStringLiteral("Card")).size(), 2);

    // Started as a test, not as practice.
    QString ready;
    answers.next_dialog([&](QDialog& dialog) {
        auto* box = dynamic_cast<QMessageBox*>(&dialog);
        if (!box) {
            ADD_FAILURE() << "not the ready box";
            return int(QDialog::Rejected);
        }
        ready = support::shown_text(box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")));
        box->show();
        press(box, QStringLiteral("Test"));
        return box->result();
    });
    press(card, QStringLiteral("Start test"));
    EXPECT_TRUE(ready.startsWith(PAPER_TITLE + QStringLiteral("\n\nHow do you want to do it?"))) << ready.toStdString();
    EXPECT_TRUE(ready.contains(QStringLiteral("You will have 30 minutes.")));

    // The test: every question answered through its own widget, one after the other.
    auto* exam = current<pages::ExamPage>();
    ASSERT_NE(exam, nullptr);
    EXPECT_EQ(window->page_title_text(), PAPER_TITLE);
    EXPECT_FALSE(window->home_button_visible());
    EXPECT_EQ(exam->findChild<QLabel*>(QStringLiteral("Timer"))->text(), QStringLiteral("Time left  30:00"));
    QCoreApplication::processEvents();

    const auto answer = right_answers(*window);
    auto* stack = exam->findChild<QStackedWidget*>();
    const int questions = 19;
    // The page's "Question N of M" line.
    const auto progress = [exam] {
        for (QLabel* label : exam->findChildren<QLabel*>(QStringLiteral("Muted")))
            if (label->text().startsWith(QStringLiteral("Question "))) return label->text();
        return QString();
    };
    QStringList types;
    for (int i = 0; i < questions; ++i) {
        auto* widget = qobject_cast<QuestionWidget*>(stack->currentWidget());
        ASSERT_NE(widget, nullptr);
        const QString type = widget->question().type;
        SCOPED_TRACE(type.toStdString());
        types << type;
        EXPECT_EQ(progress(), QStringLiteral("Question %1 of %2").arg(i + 1).arg(questions));
        EXPECT_TRUE(widget->isVisible());
        EXPECT_EQ(exam->findChild<QLabel*>(QStringLiteral("Prompt"))->text(),
                  QString::number(i + 1) + QStringLiteral(".  ") + widget->question().prompt);
        ASSERT_TRUE(answer.count(type));
        answer.at(type)(widget);
        if (i + 1 < questions) press(exam, NEXT);
    }
    types.removeDuplicates();
    EXPECT_EQ(types.size(), 19);  // every kind of question, once
    for (QPushButton* number : exam->findChildren<QPushButton*>()) {
        if (number->objectName().startsWith(QStringLiteral("Palette")) && number->text() != QStringLiteral("19")) {
            EXPECT_EQ(number->objectName(), QStringLiteral("PaletteAnswered")) << number->text().toStdString();
        }
    }

    // Seven minutes later she finishes; nothing is left unanswered.
    exam_seconds += 7 * 60 + 5;
    // The attempt her test writes: the one she has open.
    const auto open = db->list_attempts(mia.id, false);
    ASSERT_EQ(open.size(), 1u);
    ASSERT_EQ(open[0].status, storage::IN_PROGRESS);
    const qint64 attempt_id = open[0].id;
    answers.next_button(QMessageBox::Yes);
    press(exam, QStringLiteral("Finish test"));
    EXPECT_EQ(answers.last().title, QStringLiteral("Finish test"));
    EXPECT_EQ(answers.last().text, QStringLiteral("Are you sure you want to finish the test?"));

    // Stored: every answer as given and marked, the written one waiting for a grown-up.
    const auto attempt = db->get_attempt(attempt_id);
    ASSERT_TRUE(attempt);
    EXPECT_EQ(attempt->status, storage::GRADING_PENDING);
    EXPECT_EQ(attempt->mode, storage::MODE_TEST);
    EXPECT_EQ(attempt->score, 23.0);
    EXPECT_EQ(attempt->max_score, 26.0);
    EXPECT_EQ(attempt->time_taken_s, 425);
    const auto stored = db->get_responses(attempt_id);
    ASSERT_EQ(stored.size(), 19u);
    for (const auto& [id, given] : stored) {
        SCOPED_TRACE(id.toStdString());
        if (id == QStringLiteral("short_answer")) {
            EXPECT_EQ(given.status, grading::QUEUED);
            EXPECT_EQ(given.score, std::nullopt);
        } else {
            EXPECT_EQ(given.score, given.max_score);  // full marks
        }
    }
    const std::pair<const char*, Json> exact[] = {
        {"mcq", Json::array({"b"})},
        {"multi_blank", Json::array({"red", "blue"})},
        {"arithmetic", "42"},
        {"match", {{"l1", "r2"}, {"l2", "r1"}}},
        {"ordering", Json::array({"i2", "i1", "i4", "i3"})},
        {"sort_groups", {{"s1", "land"}, {"s2", "water"}, {"s3", "land"}, {"s4", "water"}}},
        {"label_picture", {{"leaf", "leaf"}, {"stem", "stem"}}},
        {"clock", "3:30"},
        {"number_line", "7"},
        {"make_sentence", Json::array({"w1", "w2", "w3", "w4", "w5", "w6"})},
        {"spell_word", Json::array({"t1", "t2", "t3"})},
        {"short_answer", "It keeps us healthy and cool."},
    };
    for (const auto& [id, response] : exact)
        EXPECT_EQ(stored.at(QString::fromUtf8(id)).response, response) << id;

    // The result: score, stars, the first badge, confetti; no certificate
    // while a written answer waits.
    auto* result = current<pages::ResultPage>();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(window->page_title_text(), QStringLiteral("Your result"));
    EXPECT_TRUE(window->home_button_visible());
    const QStringList seen = support::shown_texts(result);
    for (const QString& text : {QStringLiteral("Well done for finishing, Mia!"), PAPER_TITLE,
                                QStringLiteral("23 / 26"), QStringLiteral("88% of the marks"),
                                QStringLiteral("\u2605\u2605\u2606"), QStringLiteral("New badge! \u2605 First test"),
                                QStringLiteral("1 written answer will be marked by a grown-up. Your final score "
                                               "(and any certificate) appears after that.")})
        EXPECT_TRUE(seen.contains(text)) << text.toStdString();
    EXPECT_FALSE(support::has_button(result, QStringLiteral("\U0001F3C6  Certificate")));
    ilvor::testing::wait_until([&] { return result->findChild<celebrate::Confetti*>() != nullptr; }, "the confetti");
    auto* marks = result->findChild<QTableWidget*>();
    ASSERT_EQ(marks->rowCount(), 19);
    EXPECT_EQ(marks->item(0, 3)->text(), QStringLiteral("1 / 1"));
    EXPECT_EQ(marks->item(18, 3)->text(), QStringLiteral("pending"));

    // Her results list the attempt, still waiting for its last marks.
    press(result, QStringLiteral("Back to tests"));
    press(window->page(), QStringLiteral("My results"));
    auto* history = current<pages::HistoryPage>();
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(window->page_title_text(), QStringLiteral("Results for Mia"));
    auto* table = history->findChild<QTableView*>();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->model()->rowCount(), 1);
    EXPECT_EQ(row_texts(table, 0), (QStringList{layouts::format_date(attempt->submitted_at), PAPER_TITLE,
                                                QStringLiteral("Mathematics"),
                                                QStringLiteral("23 / 26 (waiting for a grown-up to mark)"),
                                                QStringLiteral("88%")}));

    // A grown-up gives the written answer full marks; the child looks again
    // and opens the result from her list: all marks, and her certificate.
    db->override_score(attempt_id, QStringLiteral("short_answer"), 3);
    press(history, QStringLiteral("Back to tests"));
    press(window->page(), QStringLiteral("My results"));
    table = current<pages::HistoryPage>()->findChild<QTableView*>();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(row_texts(table, 0).mid(3), (QStringList{QStringLiteral("26 / 26"), QStringLiteral("100%")}));
    const QPoint row = table->visualRect(table->model()->index(0, 1)).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, row);  // a double-click's first click
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, row);

    result = current<pages::ResultPage>();
    ASSERT_NE(result, nullptr);
    const QStringList marked = support::shown_texts(result);
    EXPECT_TRUE(marked.contains(QStringLiteral("26 / 26")));
    EXPECT_TRUE(marked.contains(QStringLiteral("\u2605\u2605\u2605")));
    EXPECT_FALSE(marked.filter(QStringLiteral("will be marked by a grown-up")).size());
    EXPECT_FALSE(marked.filter(QStringLiteral("New badge")).size());  // shown once, at the finish
    answers.next_dialog([](QDialog&) { return int(QDialog::Rejected); });
    press(result, QStringLiteral("\U0001F3C6  Certificate"));
    EXPECT_EQ(answers.dialogs.back(), QStringLiteral("Certificate - Mia"));

    // Her dashboard counts the test.
    press(result, QStringLiteral("Back to tests"));
    press(window->page(), QStringLiteral("My dashboard"));
    auto* dashboard = current<pages::ProfilePage>();
    ASSERT_NE(dashboard, nullptr);
    EXPECT_EQ(window->page_title_text(), QStringLiteral("Mia's dashboard"));
    EXPECT_EQ(card_value(dashboard, QStringLiteral("Tests finished")), QStringLiteral("1"));
    EXPECT_EQ(card_value(dashboard, QStringLiteral("Questions answered")), QStringLiteral("19"));
    EXPECT_EQ(card_value(dashboard, QStringLiteral("Average score")), QStringLiteral("100%"));
    EXPECT_EQ(card_value(dashboard, QStringLiteral("Stars")), QStringLiteral("\u2605 3"));

    EXPECT_EQ(db->list_attempts(mia.id).size(), 1u);
    EXPECT_TRUE(answers.errors.empty()) << answers.errors.front().toStdString();
}

}  // namespace
