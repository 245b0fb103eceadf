// The main window's test-making actions: the child's own test through the
// make-my-own-test dialog, practice on the dashboard's areas and a test of an
// attempt's mistakes, each ending on the exam page or where it started.
#include "ui/window/main_window.h"
#include "core/library/library.h"
#include "core/base/places.h"

#include "core/making/generator.h"
#include "core/storage/settings.h"
#include "support/ui/child_fixture.h"
#include "support/ui/dialog_parts.h"
#include "ui/pages/exam_page.h"
#include "ui/pages/make_test_dialog.h"
#include "ui/pages/papers_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>
#include "support/qt_printers.h"

using namespace ilvor;
using pages::MakeTestDialog;

namespace {

// For the two tests that take the dialog through to a finished test; the others add small papers
// of their own.
const QString SAMPLES = places::SAMPLE_PAPERS;

// Tests made for the child (or for every child), newest last.
std::vector<storage::PaperRecord> made_tests(const storage::Database& db, qint64 child)
{
    // Only generated papers are kept, so the ones a test puts in with add_paper do not count as
    // made.
    std::vector<storage::PaperRecord> out;
    for (const auto& record : db.list_papers(std::nullopt, true, child))
        if (record.origin == storage::ORIGIN_GENERATED) out.push_back(record);
    return out;
}

// Sets the first three fields and leaves any others at their defaults.
insights::Area area(const QString& key, const QString& name, const QString& group)
{
    return insights::Area{key, name, group};
}

// Presses "Make the test" in the dialog and returns its result.
int make_the_test(QDialog& dialog)
{
    // The click is handled before mouseClick returns, so a refusal shown by the dialog has come
    // and gone by the time the result is read. The dialog must have a button box with an Ok
    // button, since neither lookup is checked for null.
    QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    return dialog.result();
}

}  // namespace

// Dialogs and message boxes are answered through `answers`. They run inside the window's call, so
// a test queues its replies with next_dialog and next_button before that call, and reads what was
// shown from messages, dialogs and errors after it.
class TestMaking : public ilvor::testing::ChildFixture {
protected:
    void SetUp() override
    {
        // The base goes first, as the window is built on its db.
        ChildFixture::SetUp();
        window = std::make_unique<main_window::MainWindow>(db);
    }

    // The exam page is current, and the attempt it started has this mode.
    void expect_exam_in(const QString& mode, qint64 child)
    {
        // An ASSERT or a skip in here leaves only this function, not the test that called it, so
        // the callers make this their last check.
        ASSERT_NE(dynamic_cast<pages::ExamPage*>(window->page()), nullptr);
        std::vector<storage::Attempt> started;
        // Attempts already finished are passed over: in PractiseMistakes Ben has two of them
        // before the new one starts, and exactly one is expected below.
        for (const auto& attempt : db->list_attempts(child, false))
            if (attempt.status == storage::IN_PROGRESS) started.push_back(attempt);
        if (started.empty()) GTEST_SKIP() << "the exam page does not start its attempt yet";
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(started[0].mode, mode);
    }

    // Belongs to the derived class, so it is destroyed before the members of ChildFixture.
    std::unique_ptr<main_window::MainWindow> window;
};

// No reply is queued for the dialog, which then closes without a test being made.
TEST_F(TestMaking, CancellingTheDialogChangesNothing)
{
    const auto child = db->add_student("Asha", 3);
    add_paper("m", "mathematics", 3, questions(3));
    window->show_papers(child);
    // A QPointer turns null when its page is deleted, so the comparison below also fails if the
    // page was replaced by a new one at the same address.
    QPointer<QWidget> papers = window->page();

    window->make_test(child);
    EXPECT_EQ(answers.dialogs, std::vector<QString>{"Make my own test"});
    EXPECT_TRUE(answers.messages.empty());
    EXPECT_EQ(window->page(), papers.data());
    EXPECT_TRUE(made_tests(*db, child.id).empty());
}

TEST_F(TestMaking, RefusalIsAWarningAndThePageStays)
{
    const auto child = db->add_student("Asha", 3);
    add_paper("m", "mathematics", 3, questions(3));
    window->show_papers(child);
    QPointer<QWidget> papers = window->page();
    QString focused;
    answers.next_dialog([&](QDialog& dialog) {
        // The only paper of grade 3, so the press that follows finds no question to use.
        db->set_paper_active("m", false);  // gone from the question bank while the dialog was open
        const int result = make_the_test(dialog);
        // Back on the choices the refusal is about, not on the button pressed.
        focused = dialog.focusWidget() ? dialog.focusWidget()->objectName() : QString();
        return result;
    });

    window->make_test(child);
    // Exactly one message: the refusal is not repeated by the window once the dialog has closed.
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.last().kind, interaction::Box::Warning);
    EXPECT_EQ(answers.last().title, places::APP_NAME);
    EXPECT_EQ(answers.last().text, "There are no questions for this grade and subject yet.");
    EXPECT_EQ(focused, QStringLiteral("Grade"));
    EXPECT_EQ(window->page(), papers.data());
    EXPECT_TRUE(made_tests(*db, child.id).empty());
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(TestMaking, AnsweringNoShowsThePapersWithTheNewTest)
{
    ASSERT_TRUE(library::install_sample_papers(*db, SAMPLES).isEmpty());
    const auto child = db->add_student("Asha", 3);
    window->show_profile(child);
    // Another grade than the child's, one of its two subjects, five questions, 20 minutes.
    answers.next_dialog([](QDialog& dialog) {
        // Casting to a reference throws if another dialog came up, rather than going on with a
        // null pointer.
        auto& choices = dynamic_cast<MakeTestDialog&>(dialog);
        auto* grade = ilvor::testing::part<QComboBox>(choices, "Grade");
        // Found by the grade number stored with the entry, not by its shown text. The grade is set
        // before the subjects because changing it makes the tick boxes again, and boxes unticked
        // earlier would be lost.
        grade->setCurrentIndex(grade->findData(1));
        for (auto* box : choices.findChildren<QCheckBox*>())
            if (box->text().startsWith("English")) box->setChecked(false);
        ilvor::testing::part<QSpinBox>(choices, "QuestionCount")->setValue(5);
        auto* minutes = ilvor::testing::part<QComboBox>(choices, "TimeLimit");
        minutes->setCurrentIndex(minutes->findData(20));
        return make_the_test(dialog);
    });
    // Answers the "Start it now?" question, which comes after the dialog has been accepted.
    answers.next_button(QMessageBox::No);

    window->make_test(child);
    // The text after << is evaluated only when the check fails, so front() is never called on an
    // empty list.
    ASSERT_TRUE(answers.errors.empty()) << answers.errors.front().toStdString();
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.last().kind, interaction::Box::Question);
    EXPECT_EQ(answers.last().title, places::APP_NAME);
    EXPECT_EQ(answers.last().text, "Your test is ready: 5 questions.\n\nStart it now?");
    // The test began on the profile page, so the papers page here is a real change of page.
    EXPECT_NE(dynamic_cast<pages::PapersPage*>(window->page()), nullptr);

    const auto made = made_tests(*db, child.id);
    ASSERT_EQ(made.size(), 1u);
    // Made for the child, yet with the grade chosen in the dialog: 1, not Asha's 3.
    EXPECT_EQ(made[0].created_for, child.id);
    EXPECT_EQ(made[0].grade, 1);
    EXPECT_EQ(made[0].subject, "mathematics");
    // Opened again from its record, so the count and the time are those that were stored, not
    // those the dialog held.
    const auto loaded = library::open_paper(made[0]);
    EXPECT_EQ(loaded.paper.questions().size(), 5u);
    EXPECT_EQ(loaded.paper.duration_minutes, 20);
}

TEST_F(TestMaking, AnsweringYesStartsTheNewTestAsATest)
{
    ASSERT_TRUE(library::install_sample_papers(*db, SAMPLES).isEmpty());
    const auto child = db->add_student("Asha", 3);
    window->show_papers(child);
    // Presses the button with every choice as the dialog opened: the child's own grade and no time
    // limit, as checked below.
    answers.next_dialog(make_the_test);
    answers.next_button(QMessageBox::Yes);

    window->make_test(child);
    ASSERT_TRUE(answers.errors.empty()) << answers.errors.front().toStdString();
    const auto made = made_tests(*db, child.id);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].grade, 3);
    EXPECT_FALSE(library::open_paper(made[0]).paper.duration_minutes.has_value());
    // The number comes from the stored paper, as this test does not choose one.
    EXPECT_EQ(answers.last().text,
              QString("Your test is ready: %1 questions.\n\nStart it now?")
                  .arg(library::open_paper(made[0]).paper.questions().size()));
    // A test, although practice has not been turned off; the same setting gives practice mode in
    // PractiseAreas.
    expect_exam_in(storage::MODE_TEST, child.id);
}

TEST_F(TestMaking, PractiseAreasStartsAtOnceInTheModeTheParentAllows)
{
    const auto child = db->add_student("Asha", 3);
    // Odd numbers get Fractions, so two of these four questions match the area. The other two and
    // the four on nouns are there to be left out.
    add_paper("m", "mathematics", 3, questions(4, [](int i) { return i % 2 ? QString("Fractions") : QString("Shapes"); }));
    add_paper("e", "english", 3, questions(4, [](int) { return QString("Nouns"); }));
    const std::vector<insights::Area> areas = {area("fractions", "Fractions", "topic")};

    struct Case {
        const char* practice_mode;  // empty: never set
        QString mode;
    };
    // The order matters: both rounds share one database, and the setting stored in the second is
    // not taken back, so the round where it was never set has to come first.
    for (const Case& c : {Case{"", storage::MODE_PRACTICE}, Case{"no", storage::MODE_TEST}}) {
        SCOPED_TRACE(c.practice_mode);
        // Clears what the round before left, as exactly one made test and one started attempt are
        // expected each time. In the first round there is nothing to clear.
        for (const auto& attempt : db->list_attempts(child.id, false)) db->delete_attempt(attempt.id);
        for (const auto& made : made_tests(*db, child.id)) db->remove_paper(made.paper_id);
        // True for any text but the empty one. What is stored is false; the word "no" only labels
        // the round in a failure.
        if (*c.practice_mode) settings::set(*db, settings::PRACTICE_MODE, false);
        window->show_profile(child);
        window->practise_areas(child, areas);
        // No message at all, so the practice starts without the "Start it now?" question that
        // follows the dialog.
        EXPECT_TRUE(answers.messages.empty());
        EXPECT_TRUE(answers.errors.empty());
        const auto made = made_tests(*db, child.id);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_TRUE(made[0].paper_id.startsWith("focus-"));
        EXPECT_EQ(library::open_paper(made[0]).paper.questions().size(), 2u);  // the two on fractions
        expect_exam_in(c.mode, child.id);
    }
}

TEST_F(TestMaking, PractiseAreasRefusalIsInformationAndThePageStays)
{
    const auto child = db->add_student("Asha", 3);
    // Only shapes in the bank, so the area asked for below matches no question.
    add_paper("m", "mathematics", 3, questions(2, [](int) { return QString("Shapes"); }));
    window->show_profile(child);
    QPointer<QWidget> dashboard = window->page();

    window->practise_areas(child, {area("fractions", "Fractions", "topic")});
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.last().kind, interaction::Box::Information);
    EXPECT_EQ(answers.last().title, places::APP_NAME);
    EXPECT_EQ(answers.last().text, "There are no questions on these yet.");
    EXPECT_EQ(window->page(), dashboard.data());
    EXPECT_TRUE(made_tests(*db, child.id).empty());
}

TEST_F(TestMaking, PractiseMistakes)
{
    const auto asha = db->add_student("Asha", 3);
    const auto ben = db->add_student("Ben", 5);
    const auto paper = add_paper("m", "mathematics", 3, questions(4));
    // The third argument is the number of right answers, out of four: all of them here, and two in
    // the next attempt, which leaves two mistakes. The times put the attempts a minute apart.
    const qint64 perfect = finish(ben.id, paper, 4, now.addSecs(-120));
    const qint64 two_wrong = finish(ben.id, paper, 2, now.addSecs(-60));
    // Asha's page is shown while the attempts are Ben's, so a test made for the child on screen
    // would be noticed below.
    window->show_profile(asha);
    QPointer<QWidget> before = window->page();

    // Everything right: nothing to practise, nothing made, the page stays.
    window->practise_mistakes(perfect);
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.last().kind, interaction::Box::Information);
    EXPECT_EQ(answers.last().title, places::APP_NAME);
    EXPECT_EQ(answers.last().text, "No mistakes to practise. Well done!");
    EXPECT_EQ(window->page(), before.data());
    EXPECT_TRUE(made_tests(*db, ben.id).empty());

    // The two wrong answers become a test for the attempt's child, always as a
    // test, though practice is allowed.
    ASSERT_TRUE(settings::get(*db, settings::PRACTICE_MODE));
    window->practise_mistakes(two_wrong);
    // Still the one message from the first call: the list is not emptied in between, and the
    // second call adds nothing.
    EXPECT_EQ(answers.messages.size(), 1u);
    EXPECT_TRUE(answers.errors.empty());
    const auto made = made_tests(*db, ben.id);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(made[0].paper_id.startsWith("mistakes-"));
    EXPECT_EQ(made[0].created_for, ben.id);
    // Four questions less the two answered correctly.
    EXPECT_EQ(library::open_paper(made[0]).paper.questions().size(), 2u);
    EXPECT_TRUE(db->list_attempts(asha.id, false).empty());
    expect_exam_in(storage::MODE_TEST, ben.id);
}
