// Making a new test for a child from the family's questions and starting it:
// the child's own choice of test, practice on the areas the dashboard
// suggests, and the questions of one attempt that were not fully right.
#include "ui/window/main_window.h"

#include "core/base/errors.h"
#include "core/making/generator.h"
#include "core/library/library.h"
#include "core/base/places.h"
#include "core/storage/settings.h"
#include "ui/base/interaction.h"
#include "ui/pages/make_test_dialog.h"


namespace ilvor::main_window {

// Runs the dialog, then opens the paper it made. Yes goes straight to the exam in test mode, No to
// the student's papers page; a cancelled dialog leaves the current page as it was.
void MainWindow::make_test(const storage::Student& student)
{
    // The dialog holds a reference to the database while its own event loop runs; this copy keeps
    // that object alive even if db_ is replaced meanwhile.
    const std::shared_ptr<storage::Database> database = db_;
    pages::MakeTestDialog dialog(this, *database, student);
    if (interaction::exec(dialog) != QDialog::Accepted || !dialog.made()) return;

    const paper::LoadedPaper loaded = library::open_paper(*dialog.made());
    const QString question = QStringLiteral("Your test is ready: ")
                             + QString::number(loaded.paper.questions().size())
                             + QStringLiteral(" questions.\n\nStart it now?");
    // Either answer keeps the test: Return may start it.
    if (interaction::ask_yes_no(this, places::APP_NAME, question, QMessageBox::Yes))
        show_exam(student, loaded.paper, loaded.key, storage::MODE_TEST);
    else
        show_papers(student);
}

void MainWindow::practise_areas(const storage::Student& student, const std::vector<insights::Area>& areas)
{
    // Declared outside the try so that only making the test is guarded: a ValueError there becomes
    // a message and the page stays, while an error from opening the paper goes on to the caller.
    std::optional<storage::PaperRecord> record;
    try {
        record = generator::make_focus_test(*db_, places::papers_dir(), student.id, student.grade, areas);
    } catch (const ValueError& refused) {
        interaction::information(this, places::APP_NAME, refused.message());
        return;
    }
    const paper::LoadedPaper loaded = library::open_paper(*record);
    show_exam(student, loaded.paper, loaded.key, _practice_allowed() ? storage::MODE_PRACTICE : storage::MODE_TEST);
}

// Unlike practise_areas, this ignores the practice setting and always starts in test mode.
void MainWindow::practise_mistakes(qint64 attempt_id)
{
    const auto record = generator::make_mistakes_test(*db_, places::papers_dir(), attempt_id);
    if (!record) {
        interaction::information(this, places::APP_NAME, QStringLiteral("No mistakes to practise. Well done!"));
        return;
    }
    // The caller gives only the attempt's id, so the student show_exam needs is found through the
    // attempt; a missing record of either raises KeyError with its id.
    const auto attempt = db_->get_attempt(attempt_id);
    if (!attempt) throw KeyError(QString::number(attempt_id));
    const auto student = db_->get_student(attempt->student_id);
    if (!student) throw KeyError(QString::number(attempt->student_id));
    const paper::LoadedPaper loaded = library::open_paper(*record);
    show_exam(*student, loaded.paper, loaded.key, storage::MODE_TEST);
}

bool MainWindow::_practice_allowed() const
{
    // Asked at each call, not kept in the window, so it follows db_ when a restore replaces it.
    return settings::get(*db_, settings::PRACTICE_MODE);
}

}  // namespace ilvor::main_window
