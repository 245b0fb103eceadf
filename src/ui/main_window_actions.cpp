// Window actions on the family's data: the parent gate, the first-run checks,
// adding paper files and restoring a backup.
#include "ui/main_window.h"

#include "core/errors.h"
#include "core/library.h"
#include "core/package.h"
#include "core/settings.h"
#include "ui/busy.h"
#include "ui/interaction.h"
#include "ui/parent/parent_page.h"
#include "ui/parent/pin_gate.h"
#include "ui/parent/setup_wizard.h"
#include "ui/privacy.h"

#include <QDialog>
#include <QFile>

#include <filesystem>
#include <optional>
#include <system_error>

namespace ilvor::main_window {

namespace {

namespace fs = std::filesystem;

fs::path fs_path(const QString& path)
{
    return fs::path(path.toStdU16String());
}

// Whether both paths name one existing file (links and other spellings included).
bool same_file(const QString& a, const QString& b)
{
    std::error_code error;
    return fs::equivalent(fs_path(a), fs_path(b), error) && !error;
}

void remove_file(const QString& path)
{
    std::error_code error;
    fs::remove(fs_path(path), error);  // a missing file is no error
    if (error)
        throw FileError(QStringLiteral("Cannot remove %1: %2").arg(path, QString::fromStdString(error.message())));
}

// The journal files SQLite keeps beside a database file.
const QStringList SIDE_FILES = {QStringLiteral("-wal"), QStringLiteral("-shm")};

void remove_side_files(const QString& database_path)
{
    for (const QString& ending : SIDE_FILES) remove_file(database_path + ending);
}

// Removes a file if it can, for cleaning up: a failure changes nothing that
// matters and is not reported.
void remove_quietly(const QString& path) noexcept
{
    std::error_code ignored;
    fs::remove(fs_path(path), ignored);
}

// Removes a database file with its side files, quietly: used to clean up after
// a restore that did not go through.
void discard_database_file(const QString& path) noexcept
{
    for (const QString& ending : SIDE_FILES) remove_quietly(path + ending);
    remove_quietly(path);
}

// Copies the backup to `staged`, checks the copy and opens it there as a
// database, so that the schema migrations run and the file is known to work
// before anything of the live database is touched. Runs off the window's
// thread: it touches nothing but the two files.
void stage_backup(const QString& backup, const QString& staged)
{
    discard_database_file(staged);  // left over from a restore that failed
    QFile source(backup);
    if (!source.copy(staged))
        throw FileError(QStringLiteral("Cannot copy %1 to %2: %3").arg(backup, staged, source.errorString()));
    // The copy is what gets restored: it is checked itself, whatever became of
    // the chosen file since it was checked.
    storage::Database::check_backup(staged);
    storage::Database check(staged);
    check.list_students();
    check.list_papers(std::nullopt, false);
    check.list_attempts(std::nullopt, false);
    settings::get(check, settings::PARENT_PIN_HASH);
    check.close();
    for (const QString& ending : SIDE_FILES)
        if (QFile::exists(staged + ending))
            throw FileError(QStringLiteral("The restored database %1 could not be closed cleanly").arg(staged));
}

// Keeps the closed live file under a second name until the restored one has
// opened: a hard link where the file system has them, else a copy.
void keep_aside(const QString& live, const QString& aside)
{
    remove_file(aside);
    std::error_code error;
    fs::create_hard_link(fs_path(live), fs_path(aside), error);
    if (!error) return;
    QFile file(live);
    if (!file.copy(aside))
        throw FileError(QStringLiteral("Cannot copy %1 to %2: %3").arg(live, aside, file.errorString()));
}

// Puts `from` in the place of `to` in one step; `to` is never missing meanwhile.
void rename_over(const QString& from, const QString& to)
{
    std::error_code error;
    fs::rename(fs_path(from), fs_path(to), error);
    if (error)
        throw FileError(
            QStringLiteral("Cannot rename %1 to %2: %3").arg(from, to, QString::fromStdString(error.message())));
}

}  // namespace

void MainWindow::show_parent()
{
    int result = QDialog::Rejected;
    if (!parent::is_set_up(*db_)) {
        parent::SetupWizard wizard(*db_, this);
        result = interaction::exec(wizard);
    } else {
        parent::PinDialog gate(*db_, pin_lockout_, this);
        result = interaction::exec(gate);
    }
    if (result != QDialog::Accepted) return;
    auto* page = new parent::ParentPage(db_, centralWidget());
    connect(page, &parent::ParentPage::home_requested, this, &MainWindow::show_home);
    connect(page, &parent::ParentPage::restore_requested, this, &MainWindow::restore_database);
    show_page(page);
}

bool MainWindow::ensure_set_up()
{
    if (!privacy::is_accepted(*db_)) {
        privacy::PrivacyDialog notice(*db_, this);
        if (interaction::exec(notice) != QDialog::Accepted) {
            close();
            return false;
        }
    }
    if (!parent::is_set_up(*db_)) {
        {
            parent::SetupWizard wizard(*db_, this);
            interaction::exec(wizard);
        }
        show_home();
    }
    return true;
}

bool MainWindow::add_paper_file(const QString& path)
{
    if (!parent::is_set_up(*db_)) return false;
    {
        parent::PinDialog gate(*db_, pin_lockout_, this);
        if (interaction::exec(gate) != QDialog::Accepted) return false;
    }

    std::optional<paper::Paper> added;
    try {
        added = library::add_paper_file(*db_, path, [this](const std::function<void()>& work) {
            busy::run_void(this, QStringLiteral("Adding the paper\u2026"), work);
        });
    } catch (const library::PaperFileRefused& refusal) {
        interaction::warning(this, library::APP_NAME, refusal.message());
        return false;
    }
    const paper::Paper& paper = *added;
    interaction::information(this, library::APP_NAME,
                             QStringLiteral("Added \"%1\" (Grade %2 %3). Your children can find it in their test list.")
                                 .arg(paper.title, QString::number(paper.grade), paper.subject_name()));
    show_home();
    return true;
}

// The backup is copied beside the database and opened there first; only when
// that works is the live database closed and the copy renamed into its place.
// Until the rename the live file is untouched, and after a failure the window
// always ends on an open database.
void MainWindow::restore_database(const QString& path)
{
    const QString live = db_->path();
    const QString staged = live + QStringLiteral(".restore.tmp");
    const QString aside = live + QStringLiteral(".restore.old");
    QStringList own_files = {live, staged, aside};
    for (const QString& ending : SIDE_FILES) own_files << live + ending;
    for (const QString& own : own_files) {
        if (same_file(path, own)) {
            interaction::warning(this, library::APP_NAME,
                                 QStringLiteral("This is the database Ilvor Prax is using now, not a backup.\n\n"
                                                "Choose a backup file to restore."));
            return;
        }
    }

    try {
        busy::run(this, QStringLiteral("Restoring the backup\u2026"), [&] { stage_backup(path, staged); });
    } catch (const ValueError& error) {
        discard_database_file(staged);
        interaction::warning(this, library::APP_NAME, error.message());
        return;
    } catch (...) {
        discard_database_file(staged);
        throw;  // the live database was never touched and stays open
    }

    // Pages built on the old database keep their (now closed) object; this
    // window works on a new one from here on.
    db_->close();
    try {
        remove_side_files(live);
        keep_aside(live, aside);
        rename_over(staged, live);
    } catch (...) {
        discard_database_file(staged);
        remove_quietly(aside);
        db_ = std::make_shared<storage::Database>(live);
        show_home();
        throw;
    }
    try {
        db_ = std::make_shared<storage::Database>(live);
    } catch (...) {
        // The restored file would not open here: the old one goes back.
        for (const QString& ending : SIDE_FILES) remove_quietly(live + ending);
        rename_over(aside, live);
        db_ = std::make_shared<storage::Database>(live);
        show_home();
        throw;
    }
    remove_quietly(aside);

    library::install_sample_papers(*db_);
    interaction::information(this, library::APP_NAME, QStringLiteral("Backup restored."));
    show_home();
}

void MainWindow::close_database()
{
    db_->close();
}

}  // namespace ilvor::main_window
