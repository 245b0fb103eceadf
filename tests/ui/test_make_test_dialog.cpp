// The make-my-own-test dialog: the grades offered, the subject boxes and their
// counts, the number of questions kept within what is available, the time
// choices, the check before it closes, and the test it writes.
#include "ui/pages/make_test_dialog.h"
#include "core/base/places.h"
#include "core/library/library.h"

#include "core/making/generator.h"
#include "support/ui/child_fixture.h"
#include "support/ui/dialog_parts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>
#include "support/qt_printers.h"

using namespace ilvor;
using pages::MakeTestDialog;

namespace {

// Every check box under the dialog, in the order findChildren gives them. A box handed to
// deleteLater is still a child until it is deleted, so after a change of grade the deferred
// deletes must run before this is called.
std::vector<QCheckBox*> boxes(const MakeTestDialog& dialog)
{
    std::vector<QCheckBox*> out;
    for (auto* box : dialog.findChildren<QCheckBox*>()) out.push_back(box);
    return out;
}

// The boxes' texts with " [off]" added to an unticked one, so a single list comparison checks the
// wording, the order and the ticks together.
QStringList box_texts(const MakeTestDialog& dialog)
{
    QStringList out;
    for (auto* box : boxes(dialog)) out << box->text() + (box->isChecked() ? "" : " [off]");
    return out;
}

// The texts of the ticked subject boxes, in the order shown.
QStringList ticked(const MakeTestDialog& dialog)
{
    QStringList out;
    for (auto* box : boxes(dialog))
        if (box->isChecked()) out << box->text();
    return out;
}

// The first box whose text starts with the given words, so a test can name the subject without its
// count: "Hindi" finds "Hindi  (3 questions)". Null when no box matches; the callers name subjects
// they have just added.
QCheckBox* box_for(const MakeTestDialog& dialog, const QString& start)
{
    for (auto* box : boxes(dialog))
        if (box->text().startsWith(start)) return box;
    return nullptr;
}

// Clicks a box on its tick, as a child would.
void click(QCheckBox* box)
{
    // A check box takes a press only on its tick and text. QTest's default point is the centre,
    // which may lie past the text in a stretched box, so the click goes near the left edge at half
    // height.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(10, box->height() / 2));
}

// The button is found by its standard role, not its wording, which is "Make the test".
QPushButton* make_button(const MakeTestDialog& dialog)
{
    return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
}

QComboBox* grade_of(const MakeTestDialog& dialog)
{
    return ilvor::testing::part<QComboBox>(dialog, "Grade");
}

QSpinBox* count_of(const MakeTestDialog& dialog)
{
    return ilvor::testing::part<QSpinBox>(dialog, "QuestionCount");
}

QComboBox* minutes_of(const MakeTestDialog& dialog)
{
    return ilvor::testing::part<QComboBox>(dialog, "TimeLimit");
}

// The line saying how many questions the ticked subjects offer.
QLabel* info_of(const MakeTestDialog& dialog)
{
    // Found by the end of its text, so the same search works for any count, 0 included, and after
    // the line has been rewritten.
    for (auto* label : dialog.findChildren<QLabel*>())
        if (label->text().endsWith(" questions to choose from.")) return label;
    // No value is returned after this call, so the helper relies on missing_part not coming back.
    ilvor::testing::missing_part("count of questions to choose from");
}

QStringList grade_items(const MakeTestDialog& dialog)
{
    // Joins each entry's text to the data behind it, as in "Grade 5=5", so a grade shown with the
    // wrong number behind it fails the comparison too.
    QStringList out;
    for (int i = 0; i < grade_of(dialog)->count(); ++i)
        out << grade_of(dialog)->itemText(i) + "=" + grade_of(dialog)->itemData(i).toString();
    return out;
}

}  // namespace

class MakeTest : public ilvor::testing::ChildFixture {
protected:
    void add(const QString& id, const QString& subject, int grade, int n) { add_paper(id, subject, grade, questions(n)); }
    // Each call adds another student, so a test that needs the same child twice has to keep the
    // returned record.
    storage::Student child(int grade) { return db->add_student("Kiran", grade); }
};

TEST_F(MakeTest, OffersGradesWithPapersAndPreselectsTheChildsGrade)
{
    add("m5", "mathematics", 5, 3);
    add("e2", "english", 2, 2);
    // A second English paper for grade 2: its 1 question joins the other paper's 2 in one box,
    // which is why "English  (3 questions)" is expected below.
    add("e2b", "english", 2, 1);
    // A made test and a paper a parent switched off count for no grade.
    add("gone", "evs", 9, 4);
    db->set_paper_active("gone", false);
    // The made test repeats a grade 5 mathematics question. If made tests counted, the box would
    // show 4 questions and not 3.
    const auto made = generator::make_random_test(*db, places::papers_dir(),
                                                  {.grade = 5, .subjects = {"mathematics"}, .count = 1});
    // Without a made test really in grade 5, the count of 3 below would prove nothing about
    // leaving it out.
    ASSERT_EQ(made.grade, 5);

    MakeTestDialog own(nullptr, *db, child(5));
    EXPECT_EQ(own.windowTitle(), "Make my own test");
    EXPECT_EQ(grade_items(own), (QStringList{"Grade 2=2", "Grade 5=5"}));
    EXPECT_EQ(grade_of(own)->currentText(), "Grade 5");
    EXPECT_EQ(box_texts(own), (QStringList{"Mathematics  (3 questions)"}));
    EXPECT_EQ(info_of(own)->text(), "3 questions to choose from.");

    MakeTestDialog other(nullptr, *db, child(9));  // grade 9 has no paper: the lowest grade offered
    EXPECT_EQ(grade_of(other)->currentText(), "Grade 2");
    EXPECT_EQ(box_texts(other), (QStringList{"English  (3 questions)"}));
    EXPECT_TRUE(answers.errors.empty());
}

// The papers are added out of order. Sorting by code puts "english" before "evs", while a plain
// case-sensitive sort of the shown names would put "EVS" before "English", so the expected list
// tells the two apart.
TEST_F(MakeTest, SubjectsByCodeEachTickedWithItsCount)
{
    add("m", "mathematics", 7, 4);
    add("h", "hindi", 7, 3);
    add("s", "social studies", 7, 5);
    add("v", "evs", 7, 2);
    add("e", "english", 7, 1);
    MakeTestDialog dialog(nullptr, *db, child(7));
    EXPECT_EQ(box_texts(dialog), (QStringList{"English  (1 questions)", "EVS  (2 questions)", "Hindi  (3 questions)",
                                              "Mathematics  (4 questions)", "Social Studies  (5 questions)"}));
    EXPECT_EQ(ticked(dialog), (QStringList{"English  (1 questions)", "EVS  (2 questions)", "Hindi  (3 questions)",
                                           "Mathematics  (4 questions)", "Social Studies  (5 questions)"}));
    // 4 + 3 + 5 + 2 + 1 = 15; unticking Hindi below takes away its 3 and leaves 12.
    EXPECT_EQ(info_of(dialog)->text(), "15 questions to choose from.");
    EXPECT_EQ(info_of(dialog)->objectName(), "Muted");

    box_for(dialog, "Hindi")->setChecked(false);
    EXPECT_EQ(ticked(dialog), (QStringList{"English  (1 questions)", "EVS  (2 questions)",
                                           "Mathematics  (4 questions)", "Social Studies  (5 questions)"}));
    EXPECT_EQ(info_of(dialog)->text(), "12 questions to choose from.");
}

TEST_F(MakeTest, CountStaysWithinTheQuestionsAvailable)
{
    add("m", "mathematics", 3, 26);
    add("e", "english", 3, 4);
    MakeTestDialog dialog(nullptr, *db, child(3));
    // Shown so that the boxes are laid out and the mouse clicks land on their ticks.
    dialog.show();
    EXPECT_EQ(count_of(dialog)->value(), 10);
    EXPECT_EQ(count_of(dialog)->minimum(), 1);
    EXPECT_EQ(count_of(dialog)->maximum(), 30);

    // Unticking Mathematics leaves the 4 English questions. The maximum drops from 30 to 4 and
    // pulls the value down from 10 with it.
    click(box_for(dialog, "Mathematics"));
    EXPECT_EQ(count_of(dialog)->maximum(), 4);
    EXPECT_EQ(count_of(dialog)->value(), 4);
    click(box_for(dialog, "Mathematics"));
    EXPECT_EQ(count_of(dialog)->maximum(), 30);
    EXPECT_EQ(count_of(dialog)->value(), 4);  // not raised again

    // Both boxes are ticked again at this point, so these two clicks leave nothing chosen. The
    // maximum then stops at 1, the box's minimum, although 0 questions are available.
    click(box_for(dialog, "Mathematics"));
    click(box_for(dialog, "English"));
    EXPECT_EQ(info_of(dialog)->text(), "0 questions to choose from.");
    EXPECT_EQ(count_of(dialog)->maximum(), 1);
    EXPECT_EQ(count_of(dialog)->value(), 1);
}

TEST_F(MakeTest, CountCanGoAboveFifty)
{
    add("m", "mathematics", 3, 120);
    MakeTestDialog dialog(nullptr, *db, child(3));
    EXPECT_EQ(count_of(dialog)->maximum(), 120);
    count_of(dialog)->setValue(120);
    EXPECT_EQ(count_of(dialog)->value(), 120);
}

TEST_F(MakeTest, ChangingTheGradeReplacesTheBoxes)
{
    add("m2", "mathematics", 2, 3);
    add("e4", "english", 4, 5);
    add("h4", "hindi", 4, 6);
    MakeTestDialog dialog(nullptr, *db, child(2));
    // Unticked before leaving the grade, so that coming back to grade 2 shows whether the old tick
    // is remembered.
    box_for(dialog, "Mathematics")->setChecked(false);
    grade_of(dialog)->setCurrentIndex(grade_of(dialog)->findData(4));
    // No event loop runs between these lines, so the deferred deletes are sent by hand; otherwise
    // boxes() could still find the replaced boxes of the old grade.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(box_texts(dialog), (QStringList{"English  (5 questions)", "Hindi  (6 questions)"}));
    EXPECT_EQ(info_of(dialog)->text(), "11 questions to choose from.");
    EXPECT_EQ(count_of(dialog)->maximum(), 11);

    grade_of(dialog)->setCurrentIndex(grade_of(dialog)->findData(2));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(box_texts(dialog), (QStringList{"Mathematics  (3 questions)"}));  // ticked again
    EXPECT_EQ(count_of(dialog)->maximum(), 3);
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(MakeTest, TimeChoices)
{
    add("m", "mathematics", 3, 2);
    MakeTestDialog dialog(nullptr, *db, child(3));
    ASSERT_EQ(minutes_of(dialog)->count(), 5);
    EXPECT_EQ(minutes_of(dialog)->currentText(), "No time limit");
    // No limit is an entry without data, not one holding 0. Read with toInt() it would also give
    // 0, so the validity is what is checked.
    EXPECT_FALSE(minutes_of(dialog)->currentData().isValid());
    const std::vector<std::pair<QString, int>> rest = {
        {"10 minutes", 10}, {"15 minutes", 15}, {"20 minutes", 20}, {"30 minutes", 30}};
    // Entry 0 is the one without a limit, so the timed choices start at i + 1.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(minutes_of(dialog)->itemText(i + 1), rest[i].first);
        EXPECT_EQ(minutes_of(dialog)->itemData(i + 1).toInt(), rest[i].second);
    }
}

TEST_F(MakeTest, MakeTheTestNeedsASubject)
{
    add("m", "mathematics", 3, 2);
    MakeTestDialog dialog(nullptr, *db, child(3));
    ASSERT_EQ(make_button(dialog)->text(), "Make the test");
    box_for(dialog, "Mathematics")->setChecked(false);
    QTest::mouseClick(make_button(dialog), Qt::LeftButton);
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.last().kind, interaction::Box::Warning);
    EXPECT_EQ(answers.last().title, "Make my own test");
    EXPECT_EQ(answers.last().text, "Choose at least one subject.");
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    box_for(dialog, "Mathematics")->setChecked(true);
    QTest::mouseClick(make_button(dialog), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Still the one message from the first press: the accepted press showed none.
    EXPECT_EQ(answers.messages.size(), 1u);
}

TEST_F(MakeTest, ARefusalKeepsTheDialogOpenForAnotherTry)
{
    add("m", "mathematics", 3, 4);
    const storage::Student kiran = child(3);
    MakeTestDialog dialog(nullptr, *db, kiran);
    count_of(dialog)->setValue(3);
    // Asks the database afresh on each call, so it can be compared before and after a try. The
    // filter on origin leaves out paper "m", which the test added itself.
    const auto made_for_kiran = [&] {
        std::vector<storage::PaperRecord> out;
        for (const auto& record : db->list_papers(std::nullopt, true, kiran.id))
            if (record.origin == storage::ORIGIN_GENERATED) out.push_back(record);
        return out;
    };

    db->set_paper_active("m", false);  // gone from the question bank while the dialog is open
    // The subject is still ticked, so the dialog's own check passes and the refusal comes from the
    // making of the test.
    QTest::mouseClick(make_button(dialog), Qt::LeftButton);
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.last().kind, interaction::Box::Warning);
    EXPECT_EQ(answers.last().title, places::APP_NAME);
    EXPECT_EQ(answers.last().text, "There are no questions for this grade and subject yet.");
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.made());
    EXPECT_TRUE(made_for_kiran().empty());

    db->set_paper_active("m", true);
    QTest::mouseClick(make_button(dialog), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(answers.messages.size(), 1u);
    ASSERT_TRUE(dialog.made());
    const auto made = made_for_kiran();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].paper_id, dialog.made()->paper_id);
    EXPECT_EQ(made[0].created_for, kiran.id);
    // 3 is the number set before the refusal, out of 4 available, so the choice survived the
    // failed try and was used in the second.
    EXPECT_EQ(library::open_paper(made[0]).paper.questions().size(), 3u);
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(MakeTest, CancelRejects)
{
    add("m", "mathematics", 3, 2);
    MakeTestDialog dialog(nullptr, *db, child(3));
    // A new dialog's result is already Rejected, so it is set to Accepted first; otherwise the
    // last check would pass even if Cancel did nothing.
    dialog.setResult(QDialog::Accepted);
    QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(MakeTest, WithoutAnyPaperOnlyCancelIsLeft)
{
    MakeTestDialog dialog(nullptr, *db, child(3));
    EXPECT_EQ(grade_of(dialog)->count(), 0);
    EXPECT_TRUE(boxes(dialog).empty());
    bool note = false;
    for (auto* label : dialog.findChildren<QLabel*>())
        note = note || label->text() == "No questions for this grade yet.";
    EXPECT_TRUE(note);
    EXPECT_EQ(info_of(dialog)->text(), "0 questions to choose from.");
    EXPECT_EQ(count_of(dialog)->maximum(), 1);
    // The button can still be pressed with no grade to choose, and the check for a subject is what
    // stops the dialog from closing.
    QTest::mouseClick(make_button(dialog), Qt::LeftButton);
    EXPECT_EQ(answers.last().text, "Choose at least one subject.");
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}
