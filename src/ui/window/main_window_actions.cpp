// Window actions on the family's data: the parent gate, the first-run checks,
// adding paper files and restoring a backup (whose file steps are core's,
// core/library/restore.h).
#include "ui/window/main_window.h"

#include "core/base/errors.h"
#include "core/library/library.h"
#include "core/base/places.h"
#include "core/papers/package.h"
#include "core/library/restore.h"
#include "core/storage/settings.h"
#include "ui/base/busy.h"
#include "ui/base/interaction.h"
#include "ui/parent/parent_page.h"
#include "ui/dialogs/pin_gate.h"
#include "ui/parent/setup_wizard.h"
#include "ui/dialogs/privacy.h"

#include <QCoreApplication>
#include <QDialog>

#include <exception>
#include <optional>

namespace ilvor::main_window {

void MainWindow::show_parent()
{
    int result = QDialog::Rejected;
    if (!pin_gate::is_set_up(*db_)) {
        parent::SetupWizard wizard(*db_, this);
        result = interaction::exec(wizard);
    } else {
        pin_gate::PinDialog gate(*db_, pin_lockout_, this);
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
    if (!pin_gate::is_set_up(*db_)) {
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
    if (!pin_gate::is_set_up(*db_)) return false;
    {
        pin_gate::PinDialog gate(*db_, pin_lockout_, this);
        if (interaction::exec(gate) != QDialog::Accepted) return false;
    }

    std::optional<paper::Paper> added;
    try {
        added = library::add_paper_file(*db_, path, [this](const std::function<void()>& work) {
            busy::run_void(this, QStringLiteral("Adding the paper\u2026"), work);
        });
    } catch (const library::PaperFileRefused& refusal) {
        interaction::warning(this, places::APP_NAME, refusal.message());
        return false;
    }
    const paper::Paper& paper = *added;
    interaction::information(this, places::APP_NAME,
                             QStringLiteral("Added \"%1\" (Grade %2 %3). Your children can find it in their test list.")
                                 .arg(paper.title, QString::number(paper.grade), paper.subject_name()));
    show_home();
    return true;
}

// The steps of the restore are core's (core/library/restore.h); the window asks for
// them, shows the busy bar while the copy is staged and put in place, and shows
// the outcome.
// After a failure it always ends on an open database.
void MainWindow::restore_database(const QString& path)
{
    const QString live = db_->path();
    // Putting the copy in place removes the earlier file and opens the restored
    // one (its schema, the sample papers): long for years of tests, so it runs
    // behind the same busy bar, once the window has let go of the live database
    // on its own thread. What it raised is raised here after the bar.
    std::optional<storage::Database> restored;
    std::exception_ptr placing;
    try {
        restore::refuse_own_file(path, live);
        busy::run_with_progress(this, QStringLiteral("Restoring the backup\u2026"), [&](const busy::Report& report) {
            restore::stage(path, live, report);
            // Pages built on the old database keep their (now closed) object;
            // this window works on a new one from here on.
            QMetaObject::invokeMethod(this, [this] { db_->close(); }, Qt::BlockingQueuedConnection);
            try {
                restored.emplace(restore::put_in_place(live));
            } catch (...) {
                placing = std::current_exception();
            }
        });
    } catch (const ValueError& refused) {
        interaction::warning(this, places::APP_NAME, refused.message());
        return;
    }

    try {
        if (placing) std::rethrow_exception(placing);
        db_ = std::make_shared<storage::Database>(std::move(*restored));
    } catch (const restore::PutBackAtNextStart& refused) {
        // No database may be opened here now: the program closes, and its next
        // start puts the family's records back.
        interaction::warning(this, places::APP_NAME, refused.message());
        QCoreApplication::exit(1);
        return;
    } catch (const restore::RestoreError& refused) {
        db_ = std::make_shared<storage::Database>(live);
        show_home();
        interaction::warning(this, places::APP_NAME, refused.message());
        return;
    } catch (...) {
        db_ = std::make_shared<storage::Database>(live);
        show_home();
        throw;
    }

    interaction::information(this, places::APP_NAME, QStringLiteral("Backup restored."));
    show_home();
}

void MainWindow::close_database()
{
    db_->close();
}

}  // namespace ilvor::main_window
