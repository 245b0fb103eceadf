// The question bank tab (counts by grade and subject, kind cards, the button
// that makes a test) and the test-making dialog (grades, subject and kind
// boxes, the number of questions, making a test or saying why not).
#include "ui/parent/question_bank.h"
#include "core/library/library.h"
#include "core/base/places.h"

#include "core/making/generator.h"
#include "core/papers/package.h"
#include "support/package_builder.h"
#include "support/ui/dialog_parts.h"
#include "support/ui/parent_tab_fixture.h"
#include "ui/controls/limited_field.h"
#include "ui/parent/question_bank_dialog.h"
#include "ui/base/theme.h"

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QFontMetrics>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include "support/qt_printers.h"

#include <algorithm>

using namespace ilvor;
using parent::MakeTestForChildren;
using parent::QuestionBankTab;

namespace {

// The tests find the tab's button by this exact text, so a change of wording on the button has to
// be made here as well. The escape is the single ellipsis character, not three dots.
const QString CREATE = QStringLiteral("Create a test from the bank\u2026");
// The dialog gives this one answer whether the subjects or the kinds are left unticked, and also
// when the bank is empty and there are no boxes at all.
const QString CHOOSE = QStringLiteral("Choose at least one subject and one kind of question.");

using ilvor::testing::part;

// The test-making dialog's parts as a grown-up finds them.
QLineEdit* title_of(const MakeTestForChildren& dialog) { return part<QLineEdit>(dialog, QStringLiteral("TestTitle")); }
// These lookups go by the name given to each part, not by its label or position, so the dialog can
// be laid out anew without touching the tests as long as the names stay.
QComboBox* grade_of(const MakeTestForChildren& dialog) { return part<QComboBox>(dialog, QStringLiteral("Grade")); }
QSpinBox* count_of(const MakeTestForChildren& dialog) { return part<QSpinBox>(dialog, QStringLiteral("QuestionCount")); }
QComboBox* minutes_of(const MakeTestForChildren& dialog) { return part<QComboBox>(dialog, QStringLiteral("TimeLimit")); }
QComboBox* child_of(const MakeTestForChildren& dialog) { return part<QComboBox>(dialog, QStringLiteral("ForChild")); }
QLabel* info_of(const MakeTestForChildren& dialog) { return part<QLabel>(dialog, QStringLiteral("Muted")); }

// The subject ("Subjects") or kind ("Kinds") boxes' grid.
QGridLayout* grid_of(const MakeTestForChildren& dialog, const QString& group)
{
    // The cast gives null if the group is laid out by anything but a grid, and checks_of uses the
    // result unchecked, so a change of layout type must be followed here.
    return qobject_cast<QGridLayout*>(part<QWidget>(dialog, group)->layout());
}

// Boxes with the codes their names carry ("subject:english"), in the order shown.
using Checks = std::vector<std::pair<QString, QCheckBox*>>;
// Reads the boxes afresh from the layout at each call. Call it again after choosing another grade,
// because the dialog then puts new boxes in the grid and a list taken earlier no longer describes
// it.
Checks checks_of(const MakeTestForChildren& dialog, const QString& group)
{
    Checks out;
    QGridLayout* grid = grid_of(dialog, group);
    for (int i = 0; i < grid->count(); ++i) {
        auto* box = qobject_cast<QCheckBox*>(grid->itemAt(i)->widget());
        // Takes everything after the first colon, so "subject:english" gives "english" and a code
        // that itself held a colon would come through whole.
        out.emplace_back(box->objectName().section(u':', 1, -1), box);
    }
    return out;
}
Checks subject_checks(const MakeTestForChildren& dialog) { return checks_of(dialog, QStringLiteral("Subjects")); }
Checks type_checks(const MakeTestForChildren& dialog) { return checks_of(dialog, QStringLiteral("Kinds")); }

// Helpers shared by the tests below. Most tests build the tab or the dialog directly on the
// fixture's database; only the last two go through the whole parent page.
class QuestionBank : public ilvor::testing::ParentTabTest {
protected:
    // The window exists from the start, but a test that reads the page first calls open_page or
    // open_smallest.
    void SetUp() override { window = std::make_unique<main_window::MainWindow>(db); }

    // Installs and registers a one-question paper of that grade and subject.
    void add_paper(const QString& paper_id, int grade, const QString& subject)
    {
        // Starts from the sample paper and changes only what the bank counts by, the grade and the
        // subject. The id also names the package file, so each call in a test needs an id of its
        // own.
        json::Json doc = ilvor::testing::sample_paper(paper_id);
        doc["grade"] = grade;
        doc["subject"] = subject.toStdString();
        const QString file = ilvor::testing::PackageBuilder().add_paper(doc).write(data.file(paper_id + ".ilvor"));
        // Installing comes before registering because the database record is made from the paper
        // and the file location that the installation returns.
        const auto installed = package::install_package(file, places::papers_dir());
        db->register_paper(installed.paper, installed.paper_file, storage::ORIGIN_PURCHASED);
    }

    // Every column or row must have a header item, since the item is used without a check. For the
    // vertical direction the count is of rows, so the "Total" row is included.
    static QStringList headers(QTableWidget& table, Qt::Orientation orientation)
    {
        QStringList out;
        const int n = orientation == Qt::Horizontal ? table.columnCount() : table.rowCount();
        for (int i = 0; i < n; ++i)
            out << (orientation == Qt::Horizontal ? table.horizontalHeaderItem(i) : table.verticalHeaderItem(i))->text();
        return out;
    }
    // Gives the cells as shown, so a grade without questions in a subject reads "-" and not "0".
    // The row number is a position in the table, not a grade.
    static QStringList row(QTableWidget& table, int r)
    {
        QStringList out;
        for (int c = 0; c < table.columnCount(); ++c) out << table.item(r, c)->text();
        return out;
    }
    // The kind cards' texts in grid order, one list per grid row.
    static std::vector<QStringList> cards(QuestionBankTab& tab)
    {
        // An empty bank has no grid at all, which comes back as an empty list and not as a
        // failure.
        std::vector<QStringList> rows;
        auto* grid = tab.findChild<QGridLayout*>();
        if (!grid) return rows;
        for (int r = 0; r < grid->rowCount(); ++r) {
            QStringList names;
            // Looks at five columns, the width of a full row of cards. If the cards were laid out
            // wider, this bound would have to grow or the extra ones would go unseen.
            for (int c = 0; c < 5; ++c)
                if (auto* item = grid->itemAtPosition(r, c)) {
                    // Each item of the grid is taken to be a label without a check, so only cards
                    // may be put in it.
                    QString text = static_cast<QLabel*>(item->widget())->text();
                    // A card's text is markup with the kind's name after the first line break.
                    // Dropping what comes before it and the closing tag leaves just the name, such
                    // as "Multiple choice".
                    names << text.section(QStringLiteral("<br>"), 1).remove(QStringLiteral("</div>"));
                }
            if (!names.isEmpty()) rows.push_back(names);
        }
        return rows;
    }
    // Gives the labels a grown-up reads, with the count where there is one, such as "English
    // (12)"; the codes are left out.
    static QStringList box_texts(const Checks& checks)
    {
        QStringList out;
        for (const auto& [code, box] : checks) out << box->text();
        return out;
    }
    // Sets every box, so those not listed are unticked and an empty list clears them all. A code
    // without a box is passed over silently. The boxes change one after another, so the dialog
    // goes through the states in between before it reaches the final one.
    static void set_ticked(const Checks& checks, const QStringList& codes)
    {
        for (const auto& [code, box] : checks) box->setChecked(codes.contains(code));
    }
    static void press_create(MakeTestForChildren& dialog)
    {
        // Clicks the real button instead of calling accept, so the dialog's own checks run and may
        // leave it unaccepted.
        QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }
};

// With nothing in the bank the table shrinks to a single "Total" cell holding 0, and no card grid
// is built.
TEST_F(QuestionBank, AnEmptyBankShowsZeroAndOffersNoTest)
{
    QuestionBankTab tab(db);
    EXPECT_TRUE(tab.findChildren<QLabel*>()[0]->text().contains(QStringLiteral(">0</span>&nbsp;&nbsp;questions in your question bank")));
    EXPECT_FALSE(button<QPushButton>(&tab, CREATE)->isEnabled());
    auto* table = tab.findChild<QTableWidget*>();
    ASSERT_EQ(table->rowCount(), 1);
    ASSERT_EQ(table->columnCount(), 1);
    EXPECT_EQ(headers(*table, Qt::Horizontal), QStringList{"Total"});
    EXPECT_EQ(headers(*table, Qt::Vertical), QStringList{"Total"});
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("0"));
    EXPECT_TRUE(table->item(0, 0)->font().bold());
    EXPECT_TRUE(cards(tab).empty());

    // The dialog (not offered then) has nothing to choose and makes nothing.
    MakeTestForChildren dialog(&tab, *db);
    EXPECT_EQ(grade_of(dialog)->count(), 0);
    EXPECT_TRUE(subject_checks(dialog).empty());
    EXPECT_TRUE(type_checks(dialog).empty());
    // The number box goes no lower than 1 even with nothing to pick from, so the refusal has to
    // come from the check made on pressing the button.
    EXPECT_EQ(count_of(dialog)->value(), 1);
    EXPECT_EQ(count_of(dialog)->maximum(), 1);
    press_create(dialog);
    EXPECT_EQ(answers.last().text, CHOOSE);
    EXPECT_FALSE(dialog.made());
}

// The samples hold 119 questions and the two added papers one each, which makes the 121 expected
// in the headline and in the corner of the table.
TEST_F(QuestionBank, CountsByGradeAndSubjectAndByKind)
{
    install_samples();
    add_paper(QStringLiteral("grade-ten"), 10, QStringLiteral("social_studies"));
    add_paper(QStringLiteral("grade-nine"), 9, QStringLiteral("evs"));
    QuestionBankTab tab(db);

    EXPECT_TRUE(tab.findChildren<QLabel*>()[0]->text().contains(QStringLiteral(">121</span>")));
    EXPECT_TRUE(button<QPushButton>(&tab, CREATE)->isEnabled());
    auto& table = *tab.findChild<QTableWidget*>();
    EXPECT_EQ(headers(table, Qt::Horizontal),
              (QStringList{"English", "EVS", "Hindi", "Mathematics", "Social_Studies", "Total"}));
    // Only grades that have questions get a row: nothing is in grades 7 and 8, so "Grade 9"
    // follows "Grade 6" directly and the row for grade 10 is number 7.
    EXPECT_EQ(headers(table, Qt::Vertical), (QStringList{"Grade 1", "Grade 2", "Grade 3", "Grade 4", "Grade 5",
                                                         "Grade 6", "Grade 9", "Grade 10", "Total"}));
    EXPECT_EQ(row(table, 0), (QStringList{"12", "-", "-", "15", "-", "27"}));
    EXPECT_EQ(row(table, 7), (QStringList{"-", "-", "-", "-", "1", "1"}));
    // The last row adds up each column, and its own sum agrees with the headline: 25 + 24 + 23 +
    // 48 + 1 = 121.
    EXPECT_EQ(row(table, 8), (QStringList{"25", "24", "23", "48", "1", "121"}));
    EXPECT_TRUE(table.item(0, 5)->font().bold());
    EXPECT_FALSE(table.item(0, 0)->font().bold());
    EXPECT_EQ(table.item(0, 0)->textAlignment(), int(Qt::AlignCenter));
    // The table is exactly as tall as its header and rows plus 4 pixels, so its height follows the
    // number of grades.
    EXPECT_EQ(table.height(),
              table.horizontalHeader()->sizeHint().height() + table.verticalHeader()->length() + 4);

    // Every kind once, in the order of the question types, five to a row.
    const auto rows = cards(tab);
    // Nineteen kinds at five to a row fill three rows and leave four cards in the last.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].size(), 5);
    EXPECT_EQ(rows[3].size(), 4);
    EXPECT_EQ(rows[0][0], QStringLiteral("Multiple choice"));
    EXPECT_EQ(rows[0][1], QStringLiteral("True / False"));
    EXPECT_EQ(rows[3][3], QStringLiteral("Short written answer"));
}

// Refreshing rebuilds the tab's contents, and it is done twice so that leftovers from an earlier
// filling would show up as extra children.
TEST_F(QuestionBank, RefillingLeavesOneCopyWithTheNewNumbers)
{
    install_samples();
    QuestionBankTab tab(db);
    db->set_paper_active(QStringLiteral("sample-english-grade-1"), false);
    tab.refresh();
    tab.refresh();
    // findChildren also returns hidden widgets and those still waiting to be deleted, so the old
    // parts must be gone or detached by the time refresh returns.
    EXPECT_EQ(tab.findChildren<QTableWidget*>().size(), 1);
    EXPECT_EQ(tab.findChildren<QPushButton*>().size(), 1);
    EXPECT_EQ(tab.findChildren<QGridLayout*>().size(), 1);
    // Nineteen labels are the kind cards and four are the rest of the tab's text.
    EXPECT_EQ(tab.findChildren<QLabel*>().size(), 4u + 19u);
    // With the English paper switched off, grade 1 keeps only its 15 mathematics questions. The
    // English column stays because other grades still have questions in it, so the cell turns into
    // "-".
    EXPECT_EQ(row(*tab.findChild<QTableWidget*>(), 0), (QStringList{"-", "-", "-", "15", "15"}));
}

// Mended: the title took any length, and 420 characters were refused only
// after Create, in a paper reader's words. Typing now stops at the most a
// paper's title takes, the field saying so, and the test is made.
TEST_F(QuestionBank, TypingATitleStopsAtItsLimitAndTheTestIsMade)
{
    install_samples();
    QuestionBankTab tab(db);
    // The handler must be queued before the click that opens the dialog, since it plays the
    // grown-up's part while that click is still being handled. The cast to a reference throws if
    // some other dialog opens.
    answers.next_dialog([&](QDialog& d) {
        auto& dialog = dynamic_cast<MakeTestForChildren&>(d);
        QLineEdit* title = title_of(dialog);
        title->setFocus();
        // Sends one key at a time, as typing does, so the last 20 of the 420 characters meet a
        // full field and are dropped.
        QTest::keyClicks(title, QString(420, QLatin1Char('a')));
        EXPECT_EQ(title->text().size(), 400);
        EXPECT_TRUE(limited_field::is_full(title));
        const auto* count = title->findChild<QLabel*>(QStringLiteral("Limit"));
        // Visibility is asked relative to the dialog, so the answer does not depend on whether the
        // dialog itself is on the screen.
        EXPECT_TRUE(count && count->isVisibleTo(&dialog));
        press_create(dialog);
        return dialog.result();
    });
    QTest::mouseClick(button<QPushButton>(&tab, CREATE), Qt::LeftButton);
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.last().kind, interaction::Box::Information);
    const auto made = db->list_papers(std::nullopt, true, std::nullopt);
    // Searches the whole list for the full 400 characters, which shows that the title was stored
    // uncut.
    EXPECT_TRUE(std::any_of(made.begin(), made.end(), [](const storage::PaperRecord& r) { return r.title == QString(400, QLatin1Char('a')); }));
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(QuestionBank, AMadeTestIsReportedAndAppearsInTheChildsList)
{
    install_samples();
    // The name holds markup and an ampersand on purpose: the list and the message must both carry
    // it unchanged. Both children are in grade 1, so a difference between their lists cannot come
    // from the grade.
    const auto asha = db->add_student(QStringLiteral("<b>Asha & Co</b>"), 1);
    const auto ravi = db->add_student(QStringLiteral("Ravi"), 1);
    int created = 0;
    QuestionBankTab tab(db);
    QObject::connect(&tab, &QuestionBankTab::test_made, [&] { ++created; });

    // Cancelled: no message, nothing made.
    QTest::mouseClick(button<QPushButton>(&tab, CREATE), Qt::LeftButton);
    // No handler was queued for this click, so the dialog is only recorded by its title and ends
    // without a test.
    EXPECT_EQ(answers.dialogs, std::vector<QString>{"Create a test from the question bank"});
    EXPECT_TRUE(answers.messages.empty());
    EXPECT_EQ(created, 0);

    answers.next_dialog([&](QDialog& d) {
        auto& dialog = dynamic_cast<MakeTestForChildren&>(d);
        // Entry 0 stands for all children, so the first child's name is at 1.
        EXPECT_EQ(child_of(dialog)->itemText(1), asha.name);
        child_of(dialog)->setCurrentIndex(child_of(dialog)->findData(asha.id));
        // The blanks around the title are there to be trimmed: the message and the stored title
        // below both read "Weekend words".
        title_of(dialog)->setText(QStringLiteral("  Weekend words  "));
        minutes_of(dialog)->setCurrentIndex(minutes_of(dialog)->findText(QStringLiteral("15 minutes")));
        count_of(dialog)->setValue(4);
        press_create(dialog);
        return dialog.result();
    });
    QTest::mouseClick(button<QPushButton>(&tab, CREATE), Qt::LeftButton);
    ASSERT_EQ(created, 1);
    EXPECT_EQ(answers.last().text,
              "Created \"Weekend words\" for " + asha.name + ". It appears in the children's test list.");

    const auto for_asha = db->list_papers(std::nullopt, true, asha.id);
    // The list must not be empty before front is used, and the checks that follow rely on the new
    // test being first in it.
    ASSERT_FALSE(for_asha.empty());
    const storage::PaperRecord made = for_asha.front();
    EXPECT_EQ(made.title, QStringLiteral("Weekend words"));
    EXPECT_EQ(made.origin, storage::ORIGIN_GENERATED);
    EXPECT_EQ(made.created_for, asha.id);
    // Opens the stored paper itself, because the number of questions and the time limit chosen in
    // the dialog must have reached the file and not just the database record.
    const auto loaded = library::open_paper(made);
    EXPECT_EQ(loaded.paper.questions().size(), 4u);
    EXPECT_EQ(loaded.paper.duration_minutes, 15);
    for (const auto& record : db->list_papers(std::nullopt, true, ravi.id)) EXPECT_NE(record.paper_id, made.paper_id);

    // For every child, with no title: the test maker's name and "all children".
    answers.next_dialog([&](QDialog& d) {
        auto& dialog = dynamic_cast<MakeTestForChildren&>(d);
        // With only English ticked and the title left empty, the name is made from the subject:
        // "English practice test".
        set_ticked(subject_checks(dialog), {"english"});
        press_create(dialog);
        return dialog.result();
    });
    QTest::mouseClick(button<QPushButton>(&tab, CREATE), Qt::LeftButton);
    EXPECT_EQ(created, 2);
    EXPECT_EQ(answers.last().text,
              QStringLiteral("Created \"English practice test\" for all children. It appears in the children's test list."));
    EXPECT_EQ(db->list_papers(std::nullopt, true, ravi.id).front().title, QStringLiteral("English practice test"));
    EXPECT_TRUE(answers.errors.empty());
}

// The message says "for all children" when no child is chosen, but here the same words are a
// child's name and keep their capital. The choice must therefore be told apart by its data and not
// by its text.
TEST_F(QuestionBank, AChildCalledAllChildrenIsNamedAsListed)
{
    install_samples();
    const auto child = db->add_student(QStringLiteral("All children"), 2);
    QuestionBankTab tab(db);
    answers.next_dialog([&](QDialog& d) {
        auto& dialog = dynamic_cast<MakeTestForChildren&>(d);
        // Two entries read "All children", so the child's is found by id; a search by text could
        // land on the first one.
        child_of(dialog)->setCurrentIndex(child_of(dialog)->findData(child.id));
        press_create(dialog);
        return dialog.result();
    });
    QTest::mouseClick(button<QPushButton>(&tab, CREATE), Qt::LeftButton);
    EXPECT_TRUE(answers.last().text.endsWith(QStringLiteral("\" for All children. It appears in the children's test list.")));
}

// The added science paper gives grade 1 a third subject, which fills the first row of boxes. The
// children are added in reverse order of name and in grades other than the one shown, so the list
// must be sorted and not limited to the chosen grade.
TEST_F(QuestionBank, TheDialogOffersTheBanksGradesSubjectsAndKinds)
{
    install_samples();
    add_paper(QStringLiteral("science-one"), 1, QStringLiteral("science"));
    db->add_student(QStringLiteral("zed"), 4);
    db->add_student(QStringLiteral("Amy"), 9);
    MakeTestForChildren dialog(nullptr, *db);

    QStringList grades;
    for (int i = 0; i < grade_of(dialog)->count(); ++i) grades << grade_of(dialog)->itemText(i);
    EXPECT_EQ(grades, (QStringList{"Grade 1", "Grade 2", "Grade 3", "Grade 4", "Grade 5", "Grade 6"}));
    EXPECT_EQ(grade_of(dialog)->currentIndex(), 0);
    EXPECT_EQ(box_texts(subject_checks(dialog)), (QStringList{"English (12)", "Mathematics (15)", "Science (1)"}));
    // These pointers serve only until the grade changes below, when the dialog replaces its boxes.
    auto* english = subject_checks(dialog)[0].second;
    auto* science = subject_checks(dialog)[2].second;
    EXPECT_EQ(grid_of(dialog, QStringLiteral("Subjects"))->indexOf(english), 0);
    int r, c, rs, cs;
    grid_of(dialog, QStringLiteral("Subjects"))->getItemPosition(grid_of(dialog, QStringLiteral("Subjects"))->indexOf(science), &r, &c, &rs, &cs);
    EXPECT_EQ(std::pair(r, c), std::pair(0, 2));  // three to a row
    ASSERT_GE(type_checks(dialog).size(), 3u);
    EXPECT_EQ(type_checks(dialog)[0].first, QStringLiteral("mcq"));
    EXPECT_EQ(type_checks(dialog)[1].first, QStringLiteral("true_false"));
    EXPECT_EQ(type_checks(dialog).back().first, QStringLiteral("spell_word"));
    EXPECT_EQ(type_checks(dialog)[0].second->text(), QStringLiteral("Multiple choice"));
    // All boxes start ticked, so everything in grade 1 matches: 12 + 15 + 1 = 28. The number
    // starts at 10.
    EXPECT_EQ(info_of(dialog)->text(), QStringLiteral("28 questions match. Ilvor Prax picks 10 of them at random."));

    QStringList children;
    for (int i = 0; i < child_of(dialog)->count(); ++i) children << child_of(dialog)->itemText(i);
    EXPECT_EQ(children, (QStringList{"All children", "Amy", "zed"}));
    QStringList times;
    for (int i = 0; i < minutes_of(dialog)->count(); ++i) times << minutes_of(dialog)->itemText(i);
    EXPECT_EQ(times, (QStringList{"No time limit", "10 minutes", "15 minutes", "20 minutes", "30 minutes",
                                  "45 minutes", "1 hour"}));
    EXPECT_EQ(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->text(),
              QStringLiteral("Create test"));

    // Another grade: new boxes, all ticked; the other choices stay.
    english->setChecked(false);
    title_of(dialog)->setText(QStringLiteral("Mine"));
    minutes_of(dialog)->setCurrentIndex(3);
    child_of(dialog)->setCurrentIndex(2);
    // Grade 2 has 11 + 11 = 22 questions, so 6 is still within the range after the change and has
    // no reason to be lowered.
    count_of(dialog)->setValue(6);
    grade_of(dialog)->setCurrentIndex(1);
    EXPECT_EQ(box_texts(subject_checks(dialog)), (QStringList{"EVS (11)", "Hindi (11)"}));
    for (const auto& [code, box] : subject_checks(dialog)) EXPECT_TRUE(box->isChecked());
    // Counts the layout's items: the three boxes of grade 1 must have left the grid, not merely
    // been hidden.
    EXPECT_EQ(grid_of(dialog, QStringLiteral("Subjects"))->count(), 2);
    EXPECT_EQ(title_of(dialog)->text(), QStringLiteral("Mine"));
    EXPECT_EQ(minutes_of(dialog)->currentIndex(), 3);
    EXPECT_EQ(child_of(dialog)->currentIndex(), 2);
    EXPECT_EQ(count_of(dialog)->value(), 6);
}

// Follows one dialog through a chain of changes, so each step starts from the number the step
// before it left behind.
TEST_F(QuestionBank, TheNumberFollowsTheMatchingQuestions)
{
    install_samples();
    MakeTestForChildren dialog(nullptr, *db);  // grade 1: English 12, Mathematics 15
    set_ticked(type_checks(dialog), {"arithmetic", "count_objects"});
    // The number was 10 and only 7 questions match now, so it is pulled down to the new maximum.
    EXPECT_EQ(count_of(dialog)->value(), 7);
    EXPECT_EQ(count_of(dialog)->maximum(), 7);
    EXPECT_EQ(info_of(dialog)->text(), QStringLiteral("7 questions match. Ilvor Prax picks 7 of them at random."));

    set_ticked(type_checks(dialog), {"arithmetic", "count_objects", "mcq", "true_false", "picture_choice"});
    // Ticking more kinds raises the maximum to 15 but leaves the number at 7: it is lowered when
    // it must be, never raised back.
    EXPECT_EQ(count_of(dialog)->value(), 7);
    EXPECT_EQ(count_of(dialog)->maximum(), 15);

    // Only the boxes rebuild the note.
    count_of(dialog)->setValue(3);
    // The note still says 7 although the number is now 3; the next change of a box brings it up to
    // date.
    EXPECT_EQ(info_of(dialog)->text(), QStringLiteral("15 questions match. Ilvor Prax picks 7 of them at random."));

    // No subject ticked counts every subject, but makes nothing.
    set_ticked(subject_checks(dialog), {});
    EXPECT_EQ(info_of(dialog)->text(), QStringLiteral("15 questions match. Ilvor Prax picks 3 of them at random."));
    press_create(dialog);
    EXPECT_EQ(answers.last().text, CHOOSE);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // The other half of the rule: a subject is ticked but no kind, and the answer is the same.
    set_ticked(subject_checks(dialog), {"english"});
    set_ticked(type_checks(dialog), {});
    press_create(dialog);
    EXPECT_EQ(answers.last().text, CHOOSE);

    // Subjects and kinds that no question has together.
    set_ticked(type_checks(dialog), {"count_objects"});
    // Nothing matches, yet the number box stays at its lowest value of 1, while the note reports
    // 0. Both groups have a tick, so the press gets past the first check and is refused for lack
    // of questions instead.
    EXPECT_EQ(count_of(dialog)->maximum(), 1);
    EXPECT_EQ(count_of(dialog)->value(), 1);
    EXPECT_EQ(info_of(dialog)->text(), QStringLiteral("0 questions match. Ilvor Prax picks 0 of them at random."));
    press_create(dialog);
    EXPECT_EQ(answers.last().kind, interaction::Box::Warning);
    EXPECT_EQ(answers.last().text, QStringLiteral("There are no questions for this grade and subject yet."));
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.made());
    // Nine papers are what the samples alone bring, so none of the refused presses left a paper
    // behind.
    EXPECT_EQ(db->list_papers(std::nullopt, false).size(), 9u);
    EXPECT_TRUE(answers.errors.empty());
}

// The tab is reached here through the parent page, where it sits at index 3, and shows the 119
// sample questions without a refresh called by the test.
TEST_F(QuestionBank, TheParentPageShowsTheFilledBankTab)
{
    install_samples();
    open_page();
    EXPECT_EQ(page->findChild<QTabWidget*>()->tabText(3), QStringLiteral("Question bank"));
    page->findChild<QTabWidget*>()->setCurrentIndex(3);
    ASSERT_TRUE(page->findChild<QuestionBankTab*>());
    ASSERT_FALSE(page->findChild<QuestionBankTab*>()->findChildren<QLabel*>().isEmpty());
    EXPECT_TRUE(page->findChild<QuestionBankTab*>()->findChildren<QLabel*>()[0]->text().contains(QStringLiteral(">119</span>")));
}

// Measures the finished layout in the smallest window, where a part that is too wide would be cut
// off, because the tab does not scroll sideways.
TEST_F(QuestionBank, AtTheSmallestWindowEverythingOnTheTabIsShownWhole)
{
    const ilvor::testing::ProgramLook look;
    install_samples();
    open_smallest(3);
    QuestionBankTab& tab = *page->findChild<QuestionBankTab*>();
    ilvor::testing::shot(window.get(), QStringLiteral("parent15-bank"));
    ilvor::testing::shot(&tab, QStringLiteral("parent15-bank-content"));
    // Across, inside the width the tab is shown in (it scrolls only up and down).
    const QWidget* shown = tab.parentWidget();

    auto* make = button<QPushButton>(&tab, CREATE);
    ASSERT_TRUE(make);
    EXPECT_TRUE(ilvor::testing::whole_across(make, shown));
    EXPECT_GE(make->width(), make->sizeHint().width());

    auto* table = tab.findChild<QTableWidget*>();
    ASSERT_TRUE(table);
    EXPECT_TRUE(ilvor::testing::whole_across(table, shown));
    const int last = table->columnCount() - 1;
    // The right edge of the last column must lie inside the table's own visible area; otherwise
    // the table would need to scroll sideways even if its frame fits the tab.
    EXPECT_LE(table->columnViewportPosition(last) + table->columnWidth(last), table->viewport()->width());
    const QFontMetrics header(table->horizontalHeader()->font());
    // Compares each column with the drawn width of its heading, since a column that is too narrow
    // would shorten the heading while the table still fitted.
    for (int c = 0; c <= last; ++c)
        EXPECT_GE(table->columnWidth(c), header.horizontalAdvance(table->horizontalHeaderItem(c)->text()))
            << table->horizontalHeaderItem(c)->text().toStdString();

    auto* grid = tab.findChild<QGridLayout*>();
    ASSERT_TRUE(grid);
    ASSERT_GT(grid->count(), 0);
    for (int i = 0; i < grid->count(); ++i) {
        auto* card = static_cast<QLabel*>(grid->itemAt(i)->widget());
        EXPECT_TRUE(ilvor::testing::whole_across(card, shown)) << card->text().toStdString();
        // A card's text wraps, so a narrower card needs more height. Asking for the height at the
        // actual width shows whether the last line is cut off.
        EXPECT_GE(card->height(), card->heightForWidth(card->width())) << card->text().toStdString();
    }
}

}  // namespace
