#include "ui/parent/marking_dialog.h"

#include "core/base/errors.h"
#include "core/base/format.h"
#include "core/marking/grading.h"
#include "core/library/library.h"
#include "core/base/places.h"
#include "core/base/plural.h"
#include "printing/certificate.h"
#include "printing/layouts.h"
#include "ui/dialogs/certificate_dialog.h"
#include "ui/base/interaction.h"
#include "ui/controls/number_range.h"
#include "ui/parent/blocks.h"
#include "ui/dialogs/print_preview.h"
#include "ui/question_widgets/flow_layout.h"
#include "ui/base/screen_fit.h"
#include "ui/controls/unsaved_work.h"

#include "ui/controls/wrapped_text.h"
#include <QBrush>
#include <QColor>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <cmath>

namespace ilvor::parent {

namespace {

const QString PENDING_BACKGROUND = QStringLiteral("#FEF3C7");
const QString NO_CERTIFICATE = QStringLiteral("A certificate is given for 80% or more, once every answer is marked.");

// A mark box that writes its mark as the program writes every number ("2",
// "1.5", "0.75", never "2.0") and reads it with a point whatever the system's
// language.
class MarkBox : public QDoubleSpinBox {
public:
    MarkBox()
    {
        setLocale(QLocale::c());
        number_range::limit(this);
    }

    QString textFromValue(double value) const override { return format::mark(value); }
};

// A table makes a cell current, and scrolls to it, when the widget it holds
// in that cell takes the focus. A box inside a holder is not that widget, so
// the box tells the table itself.
class CurrentOnFocus : public QObject {
public:
    CurrentOnFocus(QTableWidget* table, int row, int column, QWidget* control)
        : QObject(control), table_(table), row_(row), column_(column)
    {
        control->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn) {
            table_->setCurrentCell(row_, column_);
            table_->scrollTo(table_->model()->index(row_, column_));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTableWidget* table_;
    int row_;
    int column_;
};

// `control` in a table cell at its own height, at the top as the row's texts
// are, rather than stretched down a row that a long question makes taller.
QWidget* at_top(QWidget* control)
{
    auto* cell = new QWidget;
    // The cell's own ground below the box, not the colour of a chosen cell.
    cell->setBackgroundRole(QPalette::Base);
    cell->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(control, 0, Qt::AlignTop);
    return cell;
}

}  // namespace

int mark_decimals(double marks)
{
    double scaled = std::abs(marks);
    for (int decimals = 1; decimals <= 9; ++decimals) {
        scaled *= 10;
        if (std::abs(scaled - std::round(scaled)) <= 1e-9 * std::max(1.0, scaled)) return decimals;
    }
    return 9;
}

int guide_decimals(double marks, const json::Json& answer)
{
    int decimals = mark_decimals(marks);
    const json::Json& points = json::get(json::get(answer, "rubric"), "key_points");
    if (points.is_array())
        for (const json::Json& point : points)
            if (point.is_object()) decimals = std::max(decimals, mark_decimals(paper::key_point_value(json::get(point, "points"))));
    return decimals;
}

AttemptDetailDialog::AttemptDetailDialog(storage::Database& db, const storage::Attempt& attempt,
                                         const storage::Student& student, QWidget* parent)
    : QDialog(parent), db_(db), attempt_(attempt), student_(student)
{
    const auto record = db_.get_paper(attempt_.paper_id, attempt_.paper_version);
    if (!record) throw KeyError(attempt_.paper_id);
    auto loaded = library::open_paper(*record);
    paper_ = std::move(loaded.paper);
    key_ = std::move(loaded.key);

    setWindowTitle(student_.name + QStringLiteral(" - ") + paper_.title);
    screen_fit::resize_within(this, QSize(1000, 700));
    setStyleSheet(QStringLiteral(
        "QDoubleSpinBox { font-size: 15px; padding: 2px 4px; padding-right: 30px; min-width: 96px; }"));

    auto* layout = new QVBoxLayout(this);
    summary_ = detail::label(QString(), QStringLiteral("Section"));
    summary_->setTextFormat(Qt::PlainText);  // the child's name is shown as typed
    layout->addWidget(summary_);
    layout->addWidget(detail::label(QStringLiteral("Written answers say ") + QStringLiteral("\"pending\"")
                                 + QStringLiteral(" (yellow rows): type the marks you give, even 0, then click Save "
                                                  "marks. You can also change any other mark if you disagree (for "
                                                  "example a small spelling mistake)."),
                             QStringLiteral("Muted")));
    _make_table();
    layout->addWidget(table_, 1);
    layout->addLayout(_make_buttons());

    _fill();
    _focus_first_to_mark();
}

void AttemptDetailDialog::_make_table()
{
    table_ = new QTableWidget(int(paper_.questions().size()), 5);
    table_->setHorizontalHeaderLabels({QStringLiteral("Question"), QStringLiteral("Child's answer"),
                                      QStringLiteral("Correct answer"), QStringLiteral("Marks"),
                                      QStringLiteral("Out of")});
    table_->setAccessibleName(QStringLiteral("Answers and marks"));
    table_->verticalHeader()->setVisible(false);
    table_->setWordWrap(true);
    // A word wider than its column breaks inside it; rows grow to their lines.
    table_->setItemDelegate(new wrapped_text::WrappedItemDelegate(table_));
    // Tab moves between the mark boxes and on to the buttons, never cell by cell.
    table_->setTabKeyNavigation(false);
    for (int column = 0; column < 3; ++column)
        table_->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    // Each row as tall as its lines at the widths the columns have once the
    // dialog is shown or resized (the header tells of one column at a time,
    // so they are fitted once the widths have settled): an answer fitted to
    // wider columns would otherwise be cut short.
    auto* refit = new QTimer(table_);
    refit->setSingleShot(true);
    refit->setInterval(0);
    connect(refit, &QTimer::timeout, table_, &QTableWidget::resizeRowsToContents);
    connect(table_->horizontalHeader(), &QHeaderView::sectionResized, refit, qOverload<>(&QTimer::start));
    // A long answer shaped away from the window takes its lines when it comes.
    wrapped_text::when_texts_shaped(refit, [refit] { refit->start(); });
}

QHBoxLayout* AttemptDetailDialog::_make_buttons()
{
    auto* print = pages::button(QStringLiteral("Print report (with answers)"),
                          [this] { print_preview::print_preview(this, print_preview::made_html(this, [this] { return html(); }), paper_.title); });
    auto* pdf = pages::button(QStringLiteral("Save report as PDF"), [this] {
        print_preview::ask_and_save_pdf(
            this, print_preview::made_html(this, [this] { return html(); }),
            format::safe_file_name(student_.name + QStringLiteral(" - ") + paper_.title + QStringLiteral(" - report.pdf")));
    });
    auto* remove = pages::button(QStringLiteral("Delete this result"), [this] { _delete(); });
    cert_button_ = pages::button(QStringLiteral("\U0001F3C6  Certificate"), [this] { _certificate(); });
    auto* save = pages::button(QStringLiteral("Save marks"), [this] { _save(); }, QStringLiteral("Primary"));
    auto* close = pages::button(QStringLiteral("Close"), [this] { accept(); });
    for (QPushButton* button : {print, pdf, remove, cert_button_, save, close}) button->setAutoDefault(false);
    // Enter in a mark box saves the marks rather than pressing the first button.
    save->setDefault(true);
    // The report and result buttons move onto a second line when the dialog
    // is narrower than all six buttons (a 1024-pixel screen), so that Save
    // marks and Close are never pushed off the screen.
    auto* result_actions = new QWidget;
    auto* flow = new question_widgets::FlowLayout(result_actions, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* button : {print, pdf, remove, cert_button_}) flow->addWidget(button);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(result_actions, 1);
    buttons->addWidget(save);
    buttons->addWidget(close);
    return buttons;
}

void AttemptDetailDialog::_focus_first_to_mark()
{
    // The dialog opens at the first answer waiting for its marks, its box
    // ready to type in, rather than at the first question; with none waiting,
    // at the first question's marks.
    const auto questions = paper_.questions();
    if (!questions.empty()) spins_.at(questions.front().id)->setFocus();
    for (int row = 0; row < int(questions.size()); ++row) {
        const auto found = responses_.find(questions[row].id);
        if (found == responses_.end() || found->second.status != grading::QUEUED) continue;
        table_->setCurrentCell(row, 3);
        spins_.at(questions[row].id)->setFocus();
        // Scrolled to once the dialog is shown at its size.
        QTimer::singleShot(0, table_, [view = table_, row] {
            view->scrollTo(view->model()->index(row, 0), QAbstractItemView::PositionAtCenter);
        });
        break;
    }
}

QString AttemptDetailDialog::html() const
{
    return layouts::result_html(paper_, student_.name, responses_, attempt_.score.value_or(0),
                                attempt_.max_score.value_or(0), attempt_.submitted_at, &key_);
}

void AttemptDetailDialog::_fill()
{
    responses_ = db_.get_responses(attempt_.id);
    attempt_ = db_.get_attempt(attempt_.id).value();
    _fill_summary();

    // The old boxes are deleted later by the table; hidden now, so none shows
    // where the refitted rows no longer are.
    for (const auto& [id, spin] : spins_) spin->parentWidget()->hide();
    spins_.clear();
    given_.clear();
    int row = 0;
    for (const auto& q : paper_.questions()) _fill_row(row++, q);
    table_->resizeRowsToContents();

    const bool earned = _certificate_earned();
    cert_button_->setEnabled(earned);
    cert_button_->setToolTip(earned ? QString() : NO_CERTIFICATE);
}

void AttemptDetailDialog::_fill_summary()
{
    const int left = _pending();
    QString header = student_.name + QStringLiteral(" scored ") + pages::fmt(attempt_.score) + QStringLiteral(" / ")
                     + pages::fmt(attempt_.max_score) + QStringLiteral(" on ") + layouts::format_date(attempt_.submitted_at);
    if (left > 0)
        header += QStringLiteral("  \u00B7  ") + plural::counted(left, QStringLiteral("written answer"))
                  + QStringLiteral(" to mark");
    summary_->setText(header);
}

void AttemptDetailDialog::_fill_row(int row, const paper::Question& q)
{
    const auto found = responses_.find(q.id);
    const storage::StoredAnswer* r = found == responses_.end() ? nullptr : &found->second;
    const bool pending = r && r->status == grading::QUEUED;

    const QString texts[] = {
        QStringLiteral("Q") + QString::number(q.number) + QStringLiteral(". ") + q.prompt,
        r ? layouts::describe_stored(q, *r) : layouts::describe_response(q, json::Json()),
        layouts::describe_answer(q, key_.at(q.id))};
    for (int column = 0; column < 3; ++column) {
        auto* item = new QTableWidgetItem(texts[column]);
        if (pending) item->setBackground(QColor(PENDING_BACKGROUND));
        table_->setItem(row, column, item);
    }

    auto* spin = new MarkBox;
    spin->setAccessibleName(QStringLiteral("Marks for question ") + QString::number(q.number));
    spin->setDecimals(guide_decimals(q.marks, key_.at(q.id)));
    spin->setSingleStep(0.5);
    detail::wheel_only_when_focused(spin);
    if (pending) {
        spin->setRange(-0.5, q.marks);
        spin->setSpecialValueText(QStringLiteral("pending"));
        spin->setValue(-0.5);
    } else {
        spin->setRange(0, q.marks);
        spin->setValue(r ? r->score.value_or(0) : 0);
    }
    table_->setCellWidget(row, 3, at_top(spin));
    new CurrentOnFocus(table_, row, 3, spin);
    describe_cell_live(table_, row, 3, spin);
    spins_[q.id] = spin;
    given_[q.id] = spin->value();

    table_->setItem(row, 4, new QTableWidgetItem(pages::fmt(q.marks)));
}

int AttemptDetailDialog::_pending() const
{
    int count = 0;
    for (const auto& [id, r] : responses_)
        if (r.status == grading::QUEUED) ++count;
    return count;
}

bool AttemptDetailDialog::_certificate_earned() const
{
    return attempt_.max_score && attempt_.submitted_at
           && grading::earns_certificate(attempt_.score.value_or(0), *attempt_.max_score, _pending());
}

void AttemptDetailDialog::_certificate()
{
    const auto info = certificate::certificate_for(student_.name, paper_, attempt_.score.value_or(0),
                                                   attempt_.max_score.value_or(0), attempt_.submitted_at, attempt_.id);
    certificate_dialog::CertificateDialog dialog(this, info);
    interaction::exec(dialog);
}

void AttemptDetailDialog::done(int result)
{
    // Close presses accept: it asks as Escape does.
    const bool may = unsaved_work::may_close(
        *this, result, _unsaved(), QStringLiteral("You typed marks that are not saved yet.\n\nSave them before closing?"),
        [this, result] {
            if (_store_typed()) QDialog::done(result);
        },
        false);
    if (may) QDialog::done(result);
}

bool AttemptDetailDialog::_unsaved() const
{
    for (const auto& [id, spin] : spins_)
        if (std::abs(spin->value() - given_.at(id)) > 1e-9) return true;
    return false;
}

void AttemptDetailDialog::_save()
{
    if (!_store_typed()) return;
    // The boxes are made afresh: the focus stays on the question it was on.
    std::optional<QString> focused;
    for (const auto& [id, spin] : spins_)
        if (spin == focusWidget() || spin->isAncestorOf(focusWidget())) focused = id;
    _fill();
    if (focused) spins_.at(*focused)->setFocus();

    const int left = _pending();
    QString text = QStringLiteral("Marks saved.");
    if (left > 0)
        text += QStringLiteral("\n\n") + plural::counted(left, QStringLiteral("written answer"))
                + QStringLiteral(" still to mark.");
    interaction::information(this, places::APP_NAME, text);
}

bool AttemptDetailDialog::_store_typed()
{
    std::map<QString, double> typed;
    for (const auto& [id, spin] : spins_) typed[id] = spin->value();

    std::map<QString, double> changed;
    for (const auto& q : paper_.questions()) {
        const auto found = responses_.find(q.id);
        if (found == responses_.end()) continue;
        const double mark = typed.at(q.id);
        if (mark < 0) continue;  // still "pending"
        if (found->second.status == grading::QUEUED || std::abs(mark - given_.at(q.id)) > 1e-9) changed[q.id] = mark;
    }
    try {
        db_.override_scores(attempt_.id, changed);
    } catch (const ValueError& error) {
        // Nothing was stored: what was typed stays for the parent to correct
        // and save again, with the keyboard on the mark to correct.
        interaction::warning_about(_refused_box(changed), places::APP_NAME,
                                   QStringLiteral("The marks could not be saved.\n\n") + error.message());
        return false;
    }
    return true;
}

QWidget* AttemptDetailDialog::_refused_box(const std::map<QString, double>& changed)
{
    // The first mark, in the paper's order, above what its stored answer may
    // have (a paper replaced since it was taken); else the first one changed.
    std::optional<QString> refused;
    for (const auto& q : paper_.questions()) {
        const auto mark = changed.find(q.id);
        if (mark == changed.end()) continue;
        if (!refused) refused = q.id;
        const std::optional<double> most = responses_.at(q.id).max_score;
        if (most && mark->second > *most) {
            refused = q.id;
            break;
        }
    }
    if (refused) return spins_.at(*refused);
    return focusWidget() ? focusWidget() : this;
}

void AttemptDetailDialog::_delete()
{
    if (!interaction::ask_yes_no(this, places::APP_NAME, QStringLiteral("Delete this result permanently?"))) return;
    db_.delete_attempt(attempt_.id);
    // The result is gone with its marks: nothing is left to ask about saving.
    QDialog::done(QDialog::Accepted);
}

}  // namespace ilvor::parent
