#include "ui/window/main_window.h"

#include "core/base/places.h"
#include "ui/dialogs/paper_opening.h"
#include "ui/base/brand.h"
#include "ui/pages/dashboard.h"
#include "ui/base/interaction.h"
#include "ui/base/keyboard.h"
#include "ui/pages/exam_page.h"
#include "ui/pages/history_page.h"
#include "ui/pages/home_page.h"
#include "ui/pages/one_line_label.h"
#include "ui/pages/papers_page.h"
#include "ui/pages/result_page.h"
#include "ui/pages/students_page.h"
#include "ui/dialogs/passcode_ui.h"
#include "ui/base/speech.h"

#include <QCloseEvent>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ilvor::main_window {

MainWindow::MainWindow(std::shared_ptr<storage::Database> database) : QMainWindow(nullptr), db_(std::move(database))
{
    setWindowTitle(places::APP_NAME + QStringLiteral(" - ") + places::TAGLINE);
    setWindowIcon(brand::app_icon());
    resize(WINDOW_SIZE);
    setMinimumSize(MINIMUM_SIZE);

    auto* central = new QWidget;
    layout_ = new QVBoxLayout(central);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);

    auto* header = new QFrame;
    header->setObjectName(QStringLiteral("HeaderBar"));
    auto* bar = new QHBoxLayout(header);
    bar->setContentsMargins(16, 8, 16, 8);

    auto* logo = new QLabel;
    logo->setPixmap(brand::logo_pixmap(42, true));
    logo->setFixedSize(42, 42);
    bar->addWidget(logo);

    auto* name = new QLabel(QStringLiteral("<b style='font-size:20px'>") + places::APP_NAME.toHtmlEscaped()
                            + QStringLiteral("</b>&nbsp;&nbsp;<span style='font-size:13px'>")
                            + places::TAGLINE.toHtmlEscaped() + QStringLiteral("</span>"));
    name->setTextFormat(Qt::RichText);
    bar->addWidget(name);
    bar->addStretch(1);

    page_title_ = new pages::OneLineLabel(QString(), QStringLiteral("PageTitle"));
    bar->addWidget(page_title_, 0, Qt::AlignVCenter);
    bar->addSpacing(16);

    home_button_ = new QPushButton(QStringLiteral("Home"));
    home_button_->setObjectName(QStringLiteral("HeaderButton"));
    home_button_->setCursor(Qt::PointingHandCursor);
    connect(home_button_, &QPushButton::clicked, this, interaction::guard([this] { show_home(); }));
    bar->addWidget(home_button_);

    layout_->addWidget(header);
    setCentralWidget(central);

    show_home();
}

MainWindow::~MainWindow() = default;

QString MainWindow::page_title_text() const
{
    return page_title_->full_text();
}

bool MainWindow::home_button_visible() const
{
    return !home_button_->isHidden();
}

namespace {

// Deletes a page that has just been replaced once nothing of it is still
// running. Normally that is the next turn of the event loop (deleteLater), so
// a page may ask for its own replacement from inside its handler. A page whose
// own modal dialog or message box is still open (a timer replaced it while the
// box's nested loop ran) is the exception: its handler is waiting on that box,
// and deleting the page would destroy the box under it. Such a page goes only
// once its last open dialog is gone, after that handler has its answer.
void retire(QWidget* page, const QList<QDialog*>& open_dialogs)
{
    if (open_dialogs.isEmpty()) {
        page->deleteLater();
        return;
    }
    auto left = std::make_shared<qsizetype>(open_dialogs.size());
    for (QDialog* dialog : open_dialogs)
        QObject::connect(dialog, &QObject::destroyed, page, [page, left] {
            if (--*left == 0) page->deleteLater();
        });
}

QList<QDialog*> open_dialogs_of(const QWidget* page)
{
    QList<QDialog*> open;
    for (QDialog* dialog : page->findChildren<QDialog*>())
        if (dialog->isVisible() && dialog->isModal()) open.append(dialog);
    return open;
}

}  // namespace

QWidget* MainWindow::_page_place() const
{
    // Under the program's style sheet, a widget tree built without a parent
    // and handed to the window afterwards is restyled widget by widget at the
    // hand-over and laid out once more there, which on a page of a few hundred
    // widgets costs more than building them. A page built inside the window's
    // holder takes the window's style for each widget once, as it is added; it
    // stays hidden until the window shows it.
    return centralWidget();
}

void MainWindow::show_page(QWidget* next)
{
    if (QWidget* old = page_.data()) {
        if (auto* contract = dynamic_cast<pages::PageContract*>(old)) {
            if (speech::Reader* reader = contract->reader()) reader->stop();
        }
        const QList<QDialog*> open = open_dialogs_of(old);  // before hiding, which may close them
        layout_->removeWidget(old);
        old->hide();
        old->setParent(nullptr);
        retire(old, open);
    }
    page_ = next;
    layout_->addWidget(next, 1);
    auto* contract = dynamic_cast<pages::PageContract*>(next);
    page_title_->set_line(contract ? contract->headline() : pages::Headline{});
    home_button_->setVisible(!(contract && contract->is_exam()));
    // The keyboard starts on the new page, not on the header's Home (or on no
    // control at all). The page is shown on the next turn of the event loop,
    // where this runs after it.
    QMetaObject::invokeMethod(
        this,
        [this, next = QPointer<QWidget>(next)] {
            if (!next || page_ != next) return;
            auto* contract = dynamic_cast<pages::PageContract*>(next.data());
            QWidget* first = contract ? contract->first_control() : nullptr;
            if (!first) first = keyboard::first_control(next.data());
            if (first) first->setFocus(Qt::TabFocusReason);
        },
        Qt::QueuedConnection);
}

void MainWindow::show_home()
{
    auto* page = new pages::HomePage(db_);
    connect(page, &pages::HomePage::students_requested, this, &MainWindow::show_students);
    connect(page, &pages::HomePage::parent_requested, this, &MainWindow::show_parent);
    show_page(page);
}

void MainWindow::show_students()
{
    auto* page = new pages::StudentsPage(db_);
    connect(page, &pages::StudentsPage::child_chosen, this, &MainWindow::open_child);
    show_page(page);
}

void MainWindow::open_child(const storage::Student& student)
{
    if (passcode_ui::unlock(this, *db_, student, pin_lockout_)) show_papers(student);
}

void MainWindow::show_papers(const storage::Student& student)
{
    auto* page = new pages::PapersPage(db_, student, _page_place());
    connect(page, &pages::PapersPage::profile_requested, this, &MainWindow::show_profile);
    connect(page, &pages::PapersPage::history_requested, this, &MainWindow::show_history);
    connect(page, &pages::PapersPage::make_test_requested, this, &MainWindow::make_test);
    connect(page, &pages::PapersPage::students_requested, this, &MainWindow::show_students);
    connect(page, &pages::PapersPage::test_requested, this, &MainWindow::show_exam);
    page->set_other_grades(other_grades_);
    connect(page, &pages::PapersPage::other_grades_changed, this, [this](bool shown) { other_grades_ = shown; });
    show_page(page);
}

void MainWindow::show_exam(const storage::Student& student, const paper::Paper& paper, const paper::AnswerKey& key,
                           const QString& mode)
{
    // The test is started in the database before its page is built: a page
    // that cannot be started is never shown.
    const qint64 attempt_id = db_->start_attempt(student.id, paper, mode);
    auto* page = new pages::ExamPage(db_, student, paper, key, attempt_id, mode);
    connect(page, &pages::ExamPage::finished, this, &MainWindow::show_result);
    show_page(page);
}

void MainWindow::show_profile(const storage::Student& student)
{
    auto* page = new pages::ProfilePage(db_, student, _page_place());
    connect(page, &pages::ProfilePage::profile_requested, this, &MainWindow::show_profile);
    connect(page, &pages::ProfilePage::papers_requested, this, &MainWindow::show_papers);
    connect(page, &pages::ProfilePage::home_requested, this, &MainWindow::show_home);
    connect(page, &pages::ProfilePage::practice_requested, this, &MainWindow::practise_areas);
    show_page(page);
}

void MainWindow::show_history(const storage::Student& student)
{
    auto* page = new pages::HistoryPage(db_, student, _page_place());
    connect(page, &pages::HistoryPage::papers_requested, this, &MainWindow::show_papers);
    connect(page, &pages::HistoryPage::result_requested, this, [this](qint64 attempt_id) { show_result(attempt_id); });
    show_page(page);
}

void MainWindow::show_result(qint64 attempt_id, const std::vector<rewards::Badge>& new_badges)
{
    const auto attempt = db_->get_attempt(attempt_id);
    std::optional<storage::PaperRecord> record;
    std::optional<storage::Student> student;
    if (attempt) {
        record = db_->get_paper(attempt->paper_id, attempt->paper_version);
        student = db_->get_student(attempt->student_id);
    }
    if (!attempt || !record || !student) {
        interaction::warning(this, places::APP_NAME, QStringLiteral("This result could not be found."));
        return;
    }
    const auto loaded = paper_opening::open_or_tell(this, *record, QStringLiteral(", so this result can't be shown"));
    if (!loaded) return;
    auto* page = new pages::ResultPage(db_, *attempt, *student, loaded->paper, loaded->key, new_badges);
    connect(page, &pages::ResultPage::mistakes_requested, this, &MainWindow::practise_mistakes);
    connect(page, &pages::ResultPage::papers_requested, this, &MainWindow::show_papers);
    show_page(page);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    bool may_close = true;
    interaction::guarded([&] {
        if (auto* contract = dynamic_cast<pages::PageContract*>(page_.data()); contract && contract->is_exam())
            may_close = contract->confirm_leave();
    });
    if (may_close)
        event->accept();
    else
        event->ignore();
}

}  // namespace ilvor::main_window
