// The parent's whole road through the real program, offscreen: the first
// start in an empty data folder, the way into the parent section, paper files,
// a child's test with a written answer marked from the queue, progress, the
// children, the papers, the settings, a backup and its restore, and a test made
// from the question bank. Every box is answered as a parent would.
#include "app/startup.h"
#include "core/library/library.h"
#include "core/secrets/passcode.h"
#include "core/secrets/security.h"
#include "core/storage/settings.h"
#include "support/package_builder.h"
#include "support/ui/parent_support.h"
#include "support/ui/parent_tabs.h"
#include "support/ui/question_parts.h"
#include "support/ui/results_family.h"
#include "support/ui/table_parts.h"
#include "ui/dialogs/certificate_dialog.h"
#include "ui/painted/charts.h"
#include "ui/pages/exam_page.h"
#include "ui/pages/home_page.h"
#include "ui/pages/papers_page.h"
#include "ui/pages/result_page.h"
#include "ui/pages/students_page.h"
#include "ui/parent/children_view.h"
#include "ui/parent/marking_dialog.h"
#include "ui/parent/papers_view.h"
#include "ui/parent/parent_page.h"
#include "ui/parent/progress_view.h"
#include "ui/parent/results_view.h"
#include "ui/parent/settings_view.h"
#include "ui/dialogs/passcode_ui.h"
#include "ui/parent/child_dialog.h"
#include "ui/parent/question_bank.h"
#include "ui/parent/question_bank_dialog.h"
#include "ui/question_widgets/choice_widget.h"
#include "ui/question_widgets/text_widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include "support/qt_printers.h"

using namespace ilvor;
using ilvor::testing::accept_notice;
using ilvor::testing::child_names;
using ilvor::testing::click;
using ilvor::testing::find_button;
using ilvor::testing::labelled;
using ilvor::testing::named;
using ilvor::testing::part;
using ilvor::testing::PARENT_PIN;
using ilvor::testing::type_pin;

namespace {

// The paper is built with this title, and later steps find the card, the table row and the marking
// dialog by it. The message expected after adding the paper spells the title out, so the two must
// change together.
const QString PAPER_TITLE = QStringLiteral("Water and us");
// Typed into the test maker and later looked up among Mia's tests. It must differ from
// PAPER_TITLE, because start_button tells cards apart by title alone.
const QString BANK_TEST = QStringLiteral("Weekend practice");

// Grade 3 English: a choice question (1 mark, "b" right) and a written answer
// (2 marks) that waits for a grown-up.
json::Json water_paper()
{
    using json::Json;
    // Worth 1 mark with "b" right. The test picks "b", so the attempt stands at 1.0 before a
    // grown-up has marked anything.
    const Json choice = {{"id", "q1"},
                         {"type", "mcq"},
                         {"marks", 1},
                         {"prompt", "Which one do we drink?"},
                         {"options",
                          Json::array({Json{{"id", "a"}, {"text", "Sand"}}, Json{{"id", "b"}, {"text", "Water"}}})},
                         {"answer", Json{{"correct_option_ids", Json::array({"b"})}}},
                         {"topic", "Water"}};
    // It carries a rubric and no answer key, which leaves the attempt waiting for marking. The one
    // key point is worth the question's full 2 marks.
    const Json written = {{"id", "q2"},
                          {"type", "short_answer"},
                          {"marks", 2},
                          {"prompt", "Why do we drink water?"},
                          {"rubric", Json{{"model_answer", "To stay healthy."},
                                           {"key_points", Json::array({Json{{"text", "Healthy"}, {"points", 2}}})}}},
                          {"topic", "Writing"}};
    // total_marks has to equal the sum of the questions, 1 + 2 = 3. The id "water" and version 1
    // are what the later get_paper calls ask for.
    return Json{{"schema_version", 1},
                {"paper_id", "water"},
                {"version", 1},
                {"title", PAPER_TITLE.toStdString()},
                {"grade", 3},
                {"subject", "english"},
                {"total_marks", 3},
                {"sections", Json::array({Json{{"id", "s1"}, {"title", "Questions"},
                                               {"questions", Json::array({choice, written})}}})}};
}

// Every file below the folder, as relative paths.
QStringList files_below(const QString& folder)
{
    // Two of these lists are compared to show that a refused package left nothing behind. Folders
    // are not listed, so an empty new folder would not show up as a difference.
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(folder).relativeFilePath(it.next());
    // QDirIterator gives no fixed order, so without the sort two listings of the same files could
    // compare unequal.
    out.sort();
    return out;
}

// Gives one entry per row, with "" where a cell has no item, so positions in the list match row
// numbers. A school column with only the second child filled in reads {"", "Hill School"}.
QStringList column(const QTableWidget& table, int col)
{
    QStringList out;
    for (int row = 0; row < table.rowCount(); ++row) out << (table.item(row, col) ? table.item(row, col)->text() : "");
    return out;
}

// A click on a cell as the parent's mouse gives it.
void click_cell(QTableWidget& table, int row, int col)
{
    // visualRect is in viewport coordinates, so the click must go to the viewport and not to the
    // table, whose header would shift the point.
    const QRect cell = table.visualRect(table.model()->index(row, col));
    ASSERT_TRUE(cell.isValid());
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, cell.center());
    // The buttons pressed after this work on the picked row, so a click that missed must show here
    // and not as a change to another child. A failed ASSERT leaves just this helper; the caller
    // runs on.
    ASSERT_EQ(table.currentRow(), row);
}

// The "Start test" button on the card that shows this paper title.
QPushButton* start_button(QWidget& papers_page, const QString& title)
{
    // From the matching label the climb goes up one parent at a time and stops at the first one
    // that holds a "Start test" button. That is the card itself, reached before the parent it
    // shares with other cards, as long as the card has its own button.
    for (QLabel* label : papers_page.findChildren<QLabel*>()) {
        if (label->text() != title) continue;
        for (QWidget* card = label->parentWidget(); card; card = card->parentWidget())
            if (QPushButton* start = find_button(*card, QStringLiteral("Start test"))) return start;
    }
    // Null means that no label shows exactly this title, or that no button was found above it.
    // Callers check for null before they click.
    return nullptr;
}

// The button of the box that accepts (OK, Save or the like).
void accept_box(QDialogButtonBox* box)
{
    // Going by role and not by text lets one helper serve boxes whose button is called OK, Save or
    // something else. It clicks the first accepting button and returns, since that click may close
    // the dialog.
    ASSERT_NE(box, nullptr);
    for (QAbstractButton* button : box->buttons())
        if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) return QTest::mouseClick(button, Qt::LeftButton);
    FAIL() << "no accepting button";
}

// Texts of all labels at any depth below root, hidden ones included, because findChildren does not
// look at visibility.
QStringList texts_of(const QWidget& root)
{
    QStringList out;
    for (QLabel* label : root.findChildren<QLabel*>()) out << label->text();
    return out;
}

// Drives one running program on one data folder. The fixture owns the program, and the helpers
// look up the current page anew on each call because pages are replaced as the test moves about.
// Helpers that return a reference throw when the page is wrong, since ASSERT macros need a void
// function; the others assert.
class ParentRoad : public ilvor::testing::DataFolderTest {
protected:
    ParentRoad()
    {
        // Qt quits the application by default when its last window closes, and restart_program
        // leaves a moment with no window at all.
        QApplication::setQuitOnLastWindowClosed(false);
    }
    // This body runs before the members and the base class are destroyed, so the window goes while
    // the rest of the fixture still exists. Objects given to deleteLater are then flushed by hand,
    // as no event loop is running to do it. The last line puts back Qt's default for other tests
    // in the process.
    ~ParentRoad() override
    {
        program.window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::setQuitOnLastWindowClosed(true);
    }

    // Starts the program as its main() does: database, window, then the
    // window revealed, the sample papers offered and the first-run checks.
    void start_program()
    {
        // Dialogs of the first run open inside reveal, so their answers must be queued before this
        // is called. Whoever calls it again must have let the old window go first, as
        // restart_program does.
        program = startup::build_program();
        window = program.window.get();
        startup::reveal(*window, nullptr, {}, startup::sample_offer(program.db));
        // Lets posted layout and show events run, so that widgets have their real places before
        // the test clicks on them.
        QApplication::processEvents();
    }
    // Closes the program and starts it again on the same data folder.
    void restart_program()
    {
        // The database is closed first because start_program builds the new program before its
        // assignment lets go of the old program.db. The old window and its deferred deletions are
        // also cleared away before the new window exists.
        window->close_database();
        program.window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        start_program();
    }

    // Null when another kind of page is showing, which callers use both to check where they are
    // and to reach the page's own type.
    template <class P>
    P* current() const
    {
        return dynamic_cast<P*>(window->page());
    }
    parent::ParentPage& parent_page() const
    {
        auto* page = current<parent::ParentPage>();
        if (!page) throw std::runtime_error("not on the parent page");
        return *page;
    }
    // The tab that holds the parent page's view of type View.
    template <class View>
    QWidget* tab() const
    {
        // The tab is the view's parent, which also holds the buttons around the view. The result
        // of findChild is not checked, so choose_tab must have shown the tab before this is
        // called.
        return static_cast<QWidget*>(parent_page().findChild<View*>()->parent());
    }
    // The database the program started with; once a restore has closed it, the
    // data folder's database (the restored one) opened afresh.
    storage::Database& db()
    {
        // A newly opened database replaces the closed one in program.db, so later calls share it.
        // A reference kept from before a restore may then be dangling; call db() again instead of
        // holding on to it.
        if (!program.db->is_open()) program.db = std::make_shared<storage::Database>(library::open_database());
        return *program.db;
    }
    // Takes the first child in the list, so it is right only while Mia comes first. If the list is
    // empty, at() throws instead of reading past the end.
    qint64 mia() { return db().list_students().at(0).id; }

    // From the home page through the PIN gate into the parent section.
    void open_parent_section()
    {
        // The PIN answer is queued before the click because the dialog runs inside that click,
        // which returns only once the dialog has closed. The fixed size gives the tables room for
        // clicks aimed at a cell's position.
        ASSERT_NE(current<pages::HomePage>(), nullptr);
        answers.next_dialog(type_pin());
        click(*window->page(), QStringLiteral("Parent / Teacher"));
        ASSERT_NE(current<parent::ParentPage>(), nullptr);
        window->resize(1100, 780);
        QApplication::processEvents();
    }
    void lock_and_exit()
    {
        click(*window->page(), QStringLiteral("Lock and exit"));
        ASSERT_NE(current<pages::HomePage>(), nullptr);
    }
    // Events are processed after the switch so that the newly shown tab is laid out before a
    // cell's rectangle is asked for.
    void choose_tab(const QString& label)
    {
        ilvor::testing::show_tab(parent_page(), label);
        QApplication::processEvents();
    }
    // From the home page to Mia's list of tests.
    pages::PapersPage& open_mias_tests()
    {
        // The child's button is matched by how its text begins, so whatever it shows after the
        // name does not matter. No dialog answer is queued here: Mia has no secret code, so the
        // click should lead straight to her tests.
        click(*window->page(), QStringLiteral("I'm a Student"));
        auto* students = current<pages::StudentsPage>();
        if (!students) throw std::runtime_error("not on the students page");
        for (QToolButton* child : students->findChildren<QToolButton*>())
            if (child->text().startsWith(QStringLiteral("Mia"))) QTest::mouseClick(child, Qt::LeftButton);
        auto* papers = current<pages::PapersPage>();
        if (!papers) throw std::runtime_error("not on Mia's tests");
        return *papers;
    }

    startup::Program program;
    // Borrowed from program.window, which owns it. Each start sets it again; between the reset and
    // the new start in restart_program it must not be used.
    main_window::MainWindow* window = nullptr;
};

// The stages build on one another: the PIN set in the wizard opens the gate, the paper added is
// the one Mia takes, and her marked attempt is what the backup must bring back. Moving or dropping
// a stage changes what later ones find. Answers are always queued before the click that opens the
// box.
TEST_F(ParentRoad, FromTheFirstStartToATestMadeFromTheBank)
{
    // --- first start: the notice, the wizard (a wrong PIN first), the recovery code, Mia ---
    QString recovery_code;
    std::vector<QString> wizard_warnings;
    answers.next_dialog(accept_notice());
    // Runs while start_program is still on the stack, so the locals captured by reference are
    // alive. The warnings are read inside the handler, straight after the press that caused each,
    // before another box can take the place of answers.last().
    answers.next_dialog([&](QDialog& dialog) {
        auto& wizard = dynamic_cast<parent::SetupWizard&>(dialog);
        const ilvor::testing::WizardParts parts{wizard};
        QTest::mouseClick(parts.next(), Qt::LeftButton);
        QTest::keyClicks(parts.pin1(), PARENT_PIN);
        QTest::keyClicks(parts.pin2(), QStringLiteral("2469"));
        QTest::mouseClick(parts.next(), Qt::LeftButton);  // refused: the PINs differ
        wizard_warnings.push_back(answers.last().text);
        // Finding the first PIN field on the current page shows that the wizard did not move on
        // after the mismatch.
        EXPECT_EQ(parts.stack()->currentWidget()->findChild<QLineEdit*>(), parts.pin1());
        // Only the repeated PIN is typed again. The first field must have kept its text through
        // the refusal, or the next press would be refused too.
        parts.pin2()->clear();
        QTest::keyClicks(parts.pin2(), PARENT_PIN);
        QTest::mouseClick(parts.next(), Qt::LeftButton);
        // The code is taken from a label on the page being shown, so it counts only if the parent
        // can really read it there. If no label matches, the string stays empty and the check
        // after the start fails.
        for (QLabel* label : parts.stack()->currentWidget()->findChildren<QLabel*>())
            if (label->text() == parts.recovery_code()) recovery_code = label->text();
        QTest::mouseClick(parts.next(), Qt::LeftButton);  // refused: not ticked
        wizard_warnings.push_back(answers.last().text);
        parts.wrote_it()->setChecked(true);
        QTest::mouseClick(parts.next(), Qt::LeftButton);
        QTest::keyClicks(parts.child_name(), QStringLiteral("Mia"));
        // Chosen by the grade stored with the entry, so neither the wording nor the order of the
        // list matters.
        parts.child_grade()->setCurrentIndex(parts.child_grade()->findData(3));
        QTest::mouseClick(parts.next(), Qt::LeftButton);
        return wizard.result();
    });
    start_program();
    // The whole list is compared, so an extra dialog, a missing one or a different order fails.
    EXPECT_EQ(answers.dialogs, (std::vector<QString>{"Ilvor Prax - Privacy notice", "Welcome to Ilvor Prax"}));
    EXPECT_EQ(wizard_warnings, (std::vector<QString>{"The two PINs don't match. Please type them again.",
                                                     "Please write down your recovery code, then tick the box."}));
    ASSERT_FALSE(recovery_code.isEmpty());
    EXPECT_TRUE(privacy::is_accepted(db()));
    EXPECT_TRUE(security::verify_secret(PARENT_PIN, settings::get(db(), settings::PARENT_PIN_HASH)));
    // The code as shown is brought to its normal form first, because that is the form the stored
    // hash is checked against.
    EXPECT_TRUE(security::verify_secret(security::normalise_recovery_code(recovery_code),
                                        settings::get(db(), settings::PARENT_RECOVERY_HASH)));
    ASSERT_EQ(db().list_students().size(), 1u);
    EXPECT_EQ(db().list_students()[0].name, "Mia");
    EXPECT_EQ(db().list_students()[0].grade, 3);
    ASSERT_NE(current<pages::HomePage>(), nullptr);

    // --- Parent / Teacher: a wrong PIN keeps the gate shut, the right one opens it ---
    QString gate_message;
    answers.next_dialog([&](QDialog& dialog) {
        auto& gate = dynamic_cast<pin_gate::PinDialog&>(dialog);
        auto* pin = part<QLineEdit>(gate, QStringLiteral("Pin"));
        QTest::keyClicks(pin, QStringLiteral("1357"));
        click(gate, QStringLiteral("Open"));
        // Read while the gate is still open, since the dialog and its label may be gone once the
        // click on the home page returns.
        gate_message = part<QLabel>(gate, QStringLiteral("Muted"))->text();
        EXPECT_NE(gate.result(), QDialog::Accepted);
        // The field is not cleared here, so the gate itself has to clear or select the wrong
        // entry. Otherwise the new digits would be added after "1357" and refused as well.
        QTest::keyClicks(pin, PARENT_PIN);
        click(gate, QStringLiteral("Open"));
        return gate.result();
    });
    click(*window->page(), QStringLiteral("Parent / Teacher"));
    EXPECT_EQ(gate_message, "That PIN is not right. Try again.");
    ASSERT_NE(current<parent::ParentPage>(), nullptr);

    // --- papers tab: a hostile package is refused and writes nothing; a good one is added ---
    {
        choose_tab(QStringLiteral("Papers"));
        // Counted, not written as a number, so the sample papers can change without touching this
        // test.
        const int samples = named<QTableView>(parent_page(), QStringLiteral("Papers"))->model()->rowCount();
        const QStringList before = files_below(data.path());
        // The package is written outside the data folder; inside it, the file itself would make
        // the two listings differ.
        QTemporaryDir elsewhere;
        // One sound paper and one entry whose name climbs out of the folder. The sound paper must
        // be turned away too, which shows that a package is taken whole or not at all.
        const QString hostile = ilvor::testing::PackageBuilder()
                                    .add_paper(ilvor::testing::sample_paper(QStringLiteral("fine")))
                                    .add(QStringLiteral("../../escaped.txt"), "outside")
                                    .write(elsewhere.filePath(QStringLiteral("hostile.ilvor")));
        answers.next_file(hostile);
        click(*tab<parent::PapersView>(), QStringLiteral("Add paper file\u2026"));
        EXPECT_EQ(answers.last().kind, interaction::Box::Warning);
        EXPECT_TRUE(answers.last().text.startsWith("This paper file could not be added.\n\nUnsafe file name"))
            << answers.last().text.toStdString();
        EXPECT_EQ(files_below(data.path()), before);
        EXPECT_FALSE(db().get_paper(QStringLiteral("fine"), 1));
        EXPECT_EQ(named<QTableView>(parent_page(), QStringLiteral("Papers"))->model()->rowCount(), samples);

        answers.next_file(ilvor::testing::PackageBuilder().add_paper(water_paper()).write(data.file("in/water.ilvor")));
        click(*tab<parent::PapersView>(), QStringLiteral("Add paper file\u2026"));
        EXPECT_EQ(answers.last().text, "Added \"Water and us\" (Grade 3 English).");
        EXPECT_EQ(named<QTableView>(parent_page(), QStringLiteral("Papers"))->model()->rowCount(), samples + 1);
        EXPECT_TRUE(ilvor::testing::column_texts(*named<QTableView>(parent_page(), QStringLiteral("Papers")), 3).contains(PAPER_TITLE));
    }
    lock_and_exit();

    // --- Mia takes the test and writes her answer ---
    {
        // This reference is good only until the test starts, when the exam page takes the place of
        // the list.
        pages::PapersPage& list = open_mias_tests();
        QPushButton* start = start_button(list, PAPER_TITLE);
        ASSERT_NE(start, nullptr);
        // "Ready?": practice mode is allowed, so the box asks Test or Practice.
        answers.next_dialog([](QDialog& dialog) {
            // The button is found by its text because its role does not tell Test from Practice.
            // The click ends the box, and its result is handed back as the dialog's answer.
            auto& ready = dynamic_cast<QMessageBox&>(dialog);
            for (QAbstractButton* choice : ready.buttons())
                if (choice->text() == "Test") choice->click();
            return ready.result();
        });
        QTest::mouseClick(start, Qt::LeftButton);
        auto* exam = current<pages::ExamPage>();
        ASSERT_NE(exam, nullptr);
        QApplication::processEvents();
        auto* choice = exam->findChild<question_widgets::ChoiceWidget*>();
        ASSERT_NE(choice, nullptr);
        QTest::mouseClick(ilvor::testing::option_button(*choice, QStringLiteral("b")), Qt::LeftButton);
        click(*exam, QStringLiteral("Next  \u25B6"));
        auto* written = exam->findChild<question_widgets::ShortAnswerWidget*>();
        ASSERT_NE(written, nullptr);
        QTest::keyClicks(ilvor::testing::entry<QPlainTextEdit>(*written), QStringLiteral("So our body stays healthy."));
        answers.next_button(QMessageBox::Yes);  // "Finish test"
        click(*exam, QStringLiteral("Finish test"));
        ASSERT_NE(current<pages::ResultPage>(), nullptr);
    }
    // The right choice has brought 1 of 3 marks, and the written answer's 2 are still open, hence
    // the pending status with a score of 1.0.
    const auto taken = db().list_attempts(mia());
    ASSERT_EQ(taken.size(), 1u);
    // The id is kept for the whole test: it finds the same attempt after marking, and again in the
    // restored database.
    const qint64 attempt = taken[0].id;
    EXPECT_EQ(taken[0].status, storage::GRADING_PENDING);
    EXPECT_EQ(taken[0].score, 1.0);
    // Searched for in the whole window, because the header's button does not belong to the page.
    click(*window, QStringLiteral("Home"));  // the header's button
    ASSERT_NE(current<pages::HomePage>(), nullptr);

    // --- the queue: marked from "Mark now"; score and status worked out again, certificate offered ---
    open_parent_section();
    {
        QFrame& bar = *part<QFrame>(parent_page(), QStringLiteral("ToMark"));
        EXPECT_FALSE(bar.isHidden());
        EXPECT_EQ(ilvor::testing::shown(part<QLabel>(bar, QStringLiteral("ToMarkText"))),
                  "\u270E 1 written answer to mark in 1 test (Mia). Scores and certificates are final only after "
                  "you mark them.");
        // The doubled ampersand is how Qt writes a plain "&" in a tab's text; a single one would
        // mark a shortcut letter.
        EXPECT_EQ(parent_page().findChild<QTabWidget*>()->tabText(0), "Results && progress (1 to mark)");

        // Both start at the opposite of what is expected, so the checks fail if the handler never
        // runs.
        bool offered_before = true;
        bool offered_after = false;
        // Two answers are queued, the marking dialog's first. The certificate dialog opens from
        // inside this handler and takes the second, so their order must follow the order of
        // opening.
        answers.next_dialog([&](QDialog& dialog) {
            auto& marking = dynamic_cast<parent::AttemptDetailDialog&>(dialog);
            // Mia's one test, as the dialog's title names it.
            EXPECT_EQ(marking.windowTitle(), QStringLiteral("Mia - ") + PAPER_TITLE);
            QPushButton* certificate = labelled(marking, QStringLiteral("\U0001F3C6  Certificate"));
            offered_before = certificate->isEnabled();
            // Full marks for the written answer. With the 1 from the choice this makes 3 of 3,
            // which the table later shows as "3 / 3" and "100%".
            ilvor::testing::mark_box(marking, 2)->setValue(2);
            click(marking, QStringLiteral("Save marks"));
            offered_after = certificate->isEnabled();
            QTest::mouseClick(certificate, Qt::LeftButton);  // the certificate, answered below
            click(marking, QStringLiteral("Close"));
            return marking.result();
        });
        answers.next_dialog([](QDialog& dialog) {
            EXPECT_NE(dynamic_cast<certificate_dialog::CertificateDialog*>(&dialog), nullptr);
            return int(QDialog::Rejected);
        });
        click(bar, QStringLiteral("Mark now"));
        EXPECT_FALSE(offered_before);
        EXPECT_TRUE(offered_after);
        EXPECT_EQ(answers.texts().at(answers.texts().size() - 1), "Marks saved.");

        // Read from the database and not from the dialog, so it shows that saving the marks also
        // stored the new score and status.
        const auto marked = db().get_attempt(attempt);
        EXPECT_EQ(marked->status, storage::GRADED);
        EXPECT_EQ(marked->score, 3.0);
        EXPECT_EQ(marked->max_score, 3.0);
        // Nothing is left to mark, so the bar hides and the tab's name loses its count without the
        // page being opened again.
        EXPECT_TRUE(bar.isHidden());
        EXPECT_EQ(parent_page().findChild<QTabWidget*>()->tabText(0), "Results && progress");
        QTableView& table = *named<QTableView>(parent_page(), QStringLiteral("Tests taken"));
        ASSERT_EQ(table.model()->rowCount(), 1);
        EXPECT_EQ(table.model()->index(0, 1).data().toString(), PAPER_TITLE);
        EXPECT_EQ(table.model()->index(0, 3).data().toString(), "3 / 3");
        EXPECT_EQ(table.model()->index(0, 4).data().toString(), "100%");
    }

    // --- the progress view and its printed report ---
    {
        // One test in one subject gives one card, and one series in the chart below.
        QGridLayout& cards = *part<QGridLayout>(parent_page(), QStringLiteral("Cards"));
        ASSERT_EQ(cards.count(), 1);
        EXPECT_TRUE(ilvor::testing::shown(static_cast<QLabel*>(cards.itemAt(0)->widget()))
                        .startsWith("English\n1 test \u00B7 average 100%"));
        // The paragraph of insights beside the chart.
        EXPECT_FALSE(part<QHBoxLayout>(parent_page(), QStringLiteral("Overview"))->itemAt(0)->widget()->isHidden());
        EXPECT_EQ(part<charts::ProgressChart>(parent_page(), QStringLiteral("ProgressChart"))->series().size(), 1u);
        QString report_title;
        answers.next_dialog([&](QDialog& dialog) {
            report_title = dialog.windowTitle();
            return int(QDialog::Rejected);
        });
        QTest::mouseClick(labelled(parent_page(), QStringLiteral("Print progress report")), Qt::LeftButton);
        EXPECT_EQ(report_title, "Print - Mia - progress report");
    }

    // --- children: added, edited, given a picture code, removed ---
    {
        // The chooser belongs to the results tab but is watched while children are changed on
        // another tab. Its count and texts show that a change there reaches it too.
        QComboBox& chooser = *part<QComboBox>(parent_page(), QStringLiteral("Child"));
        choose_tab(QStringLiteral("Children"));
        QTableWidget& table = *named<QTableWidget>(parent_page(), QStringLiteral("Children"));

        answers.next_dialog([](QDialog& dialog) {
            auto& details = dynamic_cast<parent::ChildDialog&>(dialog);
            QTest::keyClicks(part<QLineEdit>(details, QStringLiteral("ChildName")), QStringLiteral("Ravi"));
            auto* grade = part<QComboBox>(details, QStringLiteral("Grade"));
            grade->setCurrentIndex(grade->findData(2));
            accept_box(part<QDialogButtonBox>(details, QString()));
            return details.result();
        });
        click(*tab<parent::ChildrenView>(), QStringLiteral("Add a child"));
        EXPECT_EQ(column(table, 0), (QStringList{"Mia", "Ravi"}));
        EXPECT_EQ(chooser.count(), 2);

        // Row 1 is the new child, as Mia holds row 0. The row is picked again before each button,
        // so no step relies on the selection outliving a refill of the table.
        click_cell(table, 1, 0);
        answers.next_dialog([](QDialog& dialog) {
            auto& details = dynamic_cast<parent::ChildDialog&>(dialog);
            auto* name = part<QLineEdit>(details, QStringLiteral("ChildName"));
            // Shows that the dialog opened for the picked child, with his details already filled
            // in, before they are replaced.
            EXPECT_EQ(name->text(), "Ravi");
            name->clear();
            QTest::keyClicks(name, QStringLiteral("Ravi K"));
            QTest::keyClicks(part<QLineEdit>(details, QStringLiteral("School")), QStringLiteral("Hill School"));
            accept_box(part<QDialogButtonBox>(details, QString()));
            return details.result();
        });
        click(*tab<parent::ChildrenView>(), QStringLiteral("Edit"));
        EXPECT_EQ(column(table, 0), (QStringList{"Mia", "Ravi K"}));
        EXPECT_EQ(column(table, 3), (QStringList{"", "Hill School"}));
        EXPECT_EQ(chooser.itemText(1), "Ravi K (Grade 2)");

        click_cell(table, 1, 0);
        answers.next_dialog([](QDialog& dialog) {
            auto& code = dynamic_cast<passcode_ui::SetPasscodeDialog&>(dialog);
            labelled<QRadioButton>(code, QStringLiteral("3 secret pictures (for young children)"))->click();
            // Three different pictures, found by the names in PICTURES, so a renamed picture needs
            // no change here.
            for (int i : {0, 2, 4})
                QTest::mouseClick(labelled<QToolButton>(code, passcode_ui::PICTURES.at(std::size_t(i)).first),
                                  Qt::LeftButton);
            accept_box(part<QDialogButtonBox>(code, QString()));
            return code.result();
        });
        click(*tab<parent::ChildrenView>(), QStringLiteral("Secret code\u2026"));
        EXPECT_TRUE(answers.last().text.startsWith("Ravi K's secret pictures: ")) << answers.last().text.toStdString();
        EXPECT_EQ(column(table, 5), (QStringList{"Off", "3 pictures"}));
        // Taken while he is still in the list, because the check after his removal needs the id to
        // ask about his code.
        const qint64 ravi = db().list_students().at(1).id;
        EXPECT_EQ(passcode::kind(db(), ravi), QStringLiteral("picture"));

        click_cell(table, 1, 0);
        answers.next_button(QMessageBox::Yes);
        click(*tab<parent::ChildrenView>(), QStringLiteral("Remove"));
        EXPECT_EQ(answers.last().text, "Remove Ravi K and ALL of Ravi K's results?\n\nThis cannot be undone.");
        EXPECT_EQ(column(table, 0), QStringList{"Mia"});
        EXPECT_EQ(child_names(db()), QStringList{"Mia"});
        EXPECT_EQ(chooser.count(), 1);
        // An empty result means that the secret code went together with the child and is not left
        // behind under his id.
        EXPECT_FALSE(passcode::kind(db(), ravi));
    }

    // --- papers: one hidden from the children and shown again ---
    {
        choose_tab(QStringLiteral("Papers"));
        parent::PapersView& papers = *parent_page().findChild<parent::PapersView*>();
        // Looked up by title, since the row depends on the sample papers around it. Hiding the
        // paper must not move it: the same row is used for all the ticks below.
        const int row = int(ilvor::testing::column_texts(*named<QTableView>(parent_page(), QStringLiteral("Papers")), 3).indexOf(PAPER_TITLE));
        ASSERT_GE(row, 0);
        QTableView& table = *named<QTableView>(parent_page(), QStringLiteral("Papers"));
        ASSERT_TRUE(ilvor::testing::is_ticked(table, row));
        ilvor::testing::click_tick(table, row);
        EXPECT_FALSE(db().get_paper(QStringLiteral("water"), 1)->is_active);
        // After the click alone the box could look right without anything being stored. Filling
        // the tab again makes the tick come from the saved state.
        papers.refresh();  // what the tab reads back
        EXPECT_FALSE(ilvor::testing::is_ticked(table, row));
        ilvor::testing::click_tick(table, row);
        EXPECT_TRUE(db().get_paper(QStringLiteral("water"), 1)->is_active);
    }

    // --- settings: changed here, read back by a new window after a restart ---
    bool own_tests_before = false;
    {
        choose_tab(QStringLiteral("Settings"));
        QSpinBox* goal = named<QSpinBox>(*tab<parent::SettingsView>(), QStringLiteral("Daily goal"));
        goal->setValue(15);
        QCheckBox* own_tests = nullptr;
        // Found by the label in OPTION_BOXES, the same entry that is read after the restart; both
        // places must use the same index.
        for (QCheckBox* box : tab<parent::SettingsView>()->findChildren<QCheckBox*>())
            if (box->text() == parent::OPTION_BOXES[1].label) own_tests = box;
        ASSERT_NE(own_tests, nullptr);
        // Remembering the state and comparing with its opposite later makes the test work
        // whichever way the option is set by default.
        own_tests_before = own_tests->isChecked();
        own_tests->click();
    }
    // Counted before the restart and compared before the parent section is opened, because the PIN
    // gate adds a dialog of its own.
    const std::size_t asked = answers.dialogs.size();
    restart_program();
    EXPECT_EQ(answers.dialogs.size(), asked);  // set up already: nothing is asked at this start
    open_parent_section();
    {
        choose_tab(QStringLiteral("Settings"));
        // Looked up afresh: the widgets used before the restart went with the old window. A value
        // of 15 here can only have come from what was stored.
        QSpinBox* goal = named<QSpinBox>(*tab<parent::SettingsView>(), QStringLiteral("Daily goal"));
        EXPECT_EQ(goal->value(), 15);
        bool own_tests = false;
        for (QCheckBox* box : tab<parent::SettingsView>()->findChildren<QCheckBox*>())
            if (box->text() == parent::OPTION_BOXES[1].label) own_tests = box->isChecked();
        EXPECT_EQ(own_tests, !own_tests_before);
    }

    // --- backup, a change, the backup restored: the change is gone, the window works ---
    QTemporaryDir usb;  // a backup is kept outside the data folder
    const QString backup = usb.filePath(QStringLiteral("family.ilvorbackup"));
    choose_tab(QStringLiteral("Settings"));
    answers.next_file(backup);
    click(*tab<parent::SettingsView>(), QStringLiteral("Save a backup\u2026"));
    EXPECT_EQ(answers.last().text, "Backup saved:\n" + backup);
    ASSERT_TRUE(QFile::exists(backup));

    choose_tab(QStringLiteral("Children"));
    // This child is added after the backup was saved, so she marks the difference between the two
    // states. Her presence is asserted first; otherwise her absence after the restore would prove
    // nothing.
    answers.next_dialog([](QDialog& dialog) {
        auto& details = dynamic_cast<parent::ChildDialog&>(dialog);
        QTest::keyClicks(part<QLineEdit>(details, QStringLiteral("ChildName")), QStringLiteral("Zoe"));
        accept_box(part<QDialogButtonBox>(details, QString()));
        return details.result();
    });
    click(*tab<parent::ChildrenView>(), QStringLiteral("Add a child"));
    ASSERT_EQ(child_names(db()), (QStringList{"Mia", "Zoe"}));

    choose_tab(QStringLiteral("Settings"));
    // The restore asks for the file and then for a confirmation, and both answers have to be
    // waiting before the click.
    answers.next_file(backup);
    answers.next_button(QMessageBox::Yes);
    click(*tab<parent::SettingsView>(), QStringLiteral("Restore from a backup\u2026"));
    EXPECT_EQ(answers.last().text, "Backup restored.");
    // A restore that succeeds leaves the parent section for the home page, so the PIN is needed
    // again to go back in.
    ASSERT_NE(current<pages::HomePage>(), nullptr);
    // Here db() finds the program's database closed and opens the restored one, so the names come
    // from the data folder and not from an old connection.
    EXPECT_EQ(child_names(db()), QStringList{"Mia"});
    EXPECT_EQ(db().get_attempt(attempt)->score, 3.0);
    open_parent_section();  // the window works on the restored database
    EXPECT_EQ(part<QComboBox>(parent_page(), QStringLiteral("Child"))->count(), 1);
    EXPECT_EQ(named<QTableView>(parent_page(), QStringLiteral("Tests taken"))->model()->rowCount(), 1);

    // --- a broken file is refused and nothing is lost ---
    const QString broken = usb.filePath(QStringLiteral("broken.ilvorbackup"));
    {
        // The inner block closes the file before the restore reads it, so its text has been
        // written out by then.
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("this is no database");
    }
    choose_tab(QStringLiteral("Settings"));
    answers.next_file(broken);
    click(*tab<parent::SettingsView>(), QStringLiteral("Restore from a backup\u2026"));
    EXPECT_EQ(answers.last().kind, interaction::Box::Warning);
    EXPECT_EQ(answers.last().text, "This is not an Ilvor Prax backup file.\n\nThe file does not begin as a backup does: "
                                   "it is another kind of file, or its beginning was lost: " + broken);
    // Unlike a restore that succeeds, a refused one stays on the parent page, with the child and
    // her test still there.
    ASSERT_NE(current<parent::ParentPage>(), nullptr);
    EXPECT_EQ(child_names(db()), QStringList{"Mia"});
    EXPECT_EQ(db().list_attempts(mia()).size(), 1u);

    // --- a test made from the question bank shows in Mia's list ---
    choose_tab(QStringLiteral("Question bank"));
    answers.next_dialog([](QDialog& dialog) {
        auto& maker = dynamic_cast<parent::MakeTestForChildren&>(dialog);
        QTest::keyClicks(part<QLineEdit>(maker, QStringLiteral("TestTitle")), BANK_TEST);
        auto* grade = part<QComboBox>(maker, QStringLiteral("Grade"));
        // Grade 3 is Mia's own grade, and that of the paper added earlier.
        grade->setCurrentIndex(grade->findData(3));
        auto* child = part<QComboBox>(maker, QStringLiteral("ForChild"));
        child->setCurrentIndex(child->findText(QStringLiteral("Mia")));
        part<QSpinBox>(maker, QStringLiteral("QuestionCount"))->setValue(2);
        accept_box(maker.findChild<QDialogButtonBox*>());
        return maker.result();
    });
    // The button is searched for below the bank's tab itself, not through tab(), which would go up
    // to the parent of the widget.
    click(*parent_page().findChild<parent::QuestionBankTab*>(), QStringLiteral("Create a test from the bank\u2026"));
    EXPECT_TRUE(answers.last().text.startsWith("Created \"Weekend practice\" for Mia")) << answers.last().text.toStdString();
    choose_tab(QStringLiteral("Papers"));
    EXPECT_TRUE(ilvor::testing::column_texts(*named<QTableView>(parent_page(), QStringLiteral("Papers")), 3).contains(BANK_TEST));
    lock_and_exit();
    // The page is opened anew after leaving the parent section, so the new test must come from
    // what was stored. A title alone is not enough: its card must also offer the start button.
    pages::PapersPage& list = open_mias_tests();
    EXPECT_TRUE(texts_of(list).contains(BANK_TEST));
    EXPECT_NE(start_button(list, BANK_TEST), nullptr);
    // The text after << is worked out only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(answers.errors.empty()) << answers.errors.front().toStdString();
}

}  // namespace
