#include "ui/pages/result_page.h"

#include "core/base/format.h"
#include "core/marking/grading.h"
#include "core/base/plural.h"
#include "core/storage/settings.h"
#include "printing/certificate.h"
#include "printing/layouts.h"
#include "ui/painted/celebrate.h"
#include "ui/dialogs/certificate_dialog.h"
#include "ui/base/interaction.h"
#include "ui/pages/one_line_label.h"
#include "ui/pages/plain_label.h"
#include "ui/dialogs/print_preview.h"

#include "ui/controls/text_thread.h"
#include "ui/controls/wrapped_text.h"
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace ilvor::pages {

namespace {

const QString FULL_STAR = QStringLiteral("\u2605");
const QString EMPTY_STAR = QStringLiteral("\u2606");
const QString RIGHT = QStringLiteral("\u2713");
const QString HALF = QStringLiteral("\u00BD");
const QString WRONG = QStringLiteral("\u2717");
const QString WAITING = QStringLiteral("\u2026");

QTableWidgetItem* coloured(const QString& text, Qt::GlobalColor colour)
{
    auto* item = new QTableWidgetItem(text);
    item->setForeground(colour);
    return item;
}

// Keeps each row of a table of wrapped texts as tall as its text needs at the
// widths the columns have once a resize is over, but no taller than a quarter
// of the table's height: a short screen still shows four rows at once. A row
// cut short ends its texts with "..." and shows each of them whole on hover
// (as typed: a paper's text is never read as markup). A row the keys (or a
// click) move to is as tall as its text needs up to the table's whole
// height, so that it reads whole without hovering.
//
// The header tells of a column's new width before every column has it, so the
// rows are fitted on the next turn of the event loop, once for a burst of
// changes, and again whenever the table's height changes.
class RowFitter : public QObject {
public:
    static constexpr int ROWS_IN_VIEW = 4;
    // Room above and below a row's text, so that neighbouring rows' lines stay apart.
    static constexpr int ROW_ROOM = 6;

    // The first `text_columns` columns hold the texts that may be cut short.
    RowFitter(QTableWidget* table, int text_columns) : QObject(table), table_(table), text_columns_(text_columns)
    {
        table->setTextElideMode(Qt::ElideRight);
        table->viewport()->installEventFilter(this);
        connect(table->horizontalHeader(), &QHeaderView::sectionResized, this, &RowFitter::_fit_soon);
        wrapped_text::when_texts_shaped(this, [this] { _fit_soon(); });
        connect(table, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
            // The row the table opens on keeps the share of the others, so that
            // four rows show at first; a row moved to from another grows.
            if (row == previous || previous < 0) return;
            grow_current_ = true;
            reveal_current_ = true;
            _fit_soon();
        });
        _fit();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) _fit_soon();
        return QObject::eventFilter(watched, event);
    }

private:
    void _fit_soon()
    {
        if (due_) return;
        due_ = true;
        QTimer::singleShot(0, this, [this] { interaction::guarded([this] { _fit(); }); });
    }

    void _fit()
    {
        due_ = false;
        table_->resizeRowsToContents();
        const int least = table_->verticalHeader()->minimumSectionSize();
        const int shared = std::max(least, table_->viewport()->height() / ROWS_IN_VIEW);
        for (int row = 0; row < table_->rowCount(); ++row) {
            const bool grown = grow_current_ && row == table_->currentRow();
            const int tallest = grown ? std::max(least, table_->viewport()->height()) : shared;
            const int needed = table_->rowHeight(row);
            const bool cut = needed > tallest;
            table_->setRowHeight(row, std::min(needed + ROW_ROOM, tallest));
            // A text cut short reads whole in its tooltip, but for one shaped
            // away from the window's thread (hundreds of emoji), which a
            // tooltip would lay out there again for each size it tries, for
            // seconds: its row grows when chosen.
            for (int column = 0; column < text_columns_; ++column)
                if (QTableWidgetItem* item = table_->item(row, column))
                    item->setToolTip(cut && !text_thread::shaped_away(item->text()) ? Qt::convertFromPlainText(item->text())
                                                                                    : QString());
        }
        // The keys moved to a row grown just now: it is brought into view whole,
        // once the table has taken the new heights into its scroll range.
        if (reveal_current_ && table_->currentIndex().isValid()) {
            table_->doItemsLayout();
            table_->scrollTo(table_->currentIndex());
        }
        reveal_current_ = false;
    }

    QTableWidget* const table_;
    const int text_columns_;
    bool due_ = false;
    bool reveal_current_ = false;
    // Whether the current row was moved to from another and so shows whole.
    bool grow_current_ = false;
};

}  // namespace

ResultPage::ResultPage(std::shared_ptr<storage::Database> database, const storage::Attempt& attempt,
                       const storage::Student& student, const paper::Paper& paper,
                       std::optional<paper::AnswerKey> key, const std::vector<rewards::Badge>& earned,
                       QWidget* parent)
    : Page(std::move(database), parent),
      key_(settings::get(*db_, settings::SHOW_ANSWERS_ON_RESULTS) ? std::move(key) : std::nullopt),
      attempt_(attempt),
      student_(student),
      paper_(paper),
      responses_(db_->get_responses(attempt_.id)),
      score_(attempt_.score.value_or(0.0)),
      max_score_(attempt_.max_score.value_or(0.0))
{
    title_ = QStringLiteral("Your result");

    // The greeting and the score share the top line, so that on a short
    // screen (a netbook) the table of answers below keeps room for its rows.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 12, 40, 12);
    auto* heading = new QVBoxLayout;
    layout->addLayout(_top_line(heading));

    celebrate_ = grading::stars_for(score_, max_score_) >= 2 && settings::get(*db_, settings::CELEBRATIONS)
                 && attempt_.submitted_at;

    int pending = 0;
    for (const auto& [id, answer] : responses_)
        if (answer.status == grading::QUEUED) ++pending;
    if (pending > 0)
        layout->addWidget(label(plural::counted(pending, QStringLiteral("written answer"))
                                     + QStringLiteral(" will be marked by a grown-up. Your final score (and "
                                                      "any certificate) appears after that."),
                                 QStringLiteral("Muted")));

    // Under the greeting, beside the score, rather than a line of its own.
    if (!earned.empty()) heading->addWidget(_badge_banner(earned));
    heading->addStretch(1);

    const std::vector<paper::Question> questions = paper_.questions();
    layout->addWidget(_answer_table(questions), 1);
    layout->addLayout(_buttons(questions, pending));
}

QLayout* ResultPage::_top_line(QVBoxLayout* heading)
{
    auto* top = new QHBoxLayout;
    // One line, cut short for a long name.
    heading->addWidget(new OneLineLabel({QStringLiteral("Well done for finishing, "), student_.name, QStringLiteral("!")},
                                        QStringLiteral("Title")));
    QLabel* title_label = detail::plain_label(paper_.title, QStringLiteral("Subtitle"));
    title_label->setWordWrap(true);
    heading->addWidget(title_label);
    top->addLayout(heading, 1);

    auto [card, card_layout] = detail::card();
    auto* row = new QHBoxLayout;
    auto* numbers = new QVBoxLayout;
    numbers->addWidget(label(fmt(score_) + QStringLiteral(" / ") + fmt(max_score_), QStringLiteral("Score"), false));
    numbers->addWidget(label(QString::number(format::whole_percent(score_, max_score_)) + QStringLiteral("% of the marks"),
                              QStringLiteral("Muted")));
    row->addLayout(numbers);
    row->addStretch(1);
    const int stars = grading::stars_for(score_, max_score_);
    row->addSpacing(24);
    row->addWidget(label(FULL_STAR.repeated(stars) + EMPTY_STAR.repeated(3 - stars), QStringLiteral("Stars"), false));
    card_layout->addLayout(row);
    top->addWidget(card);
    return top;
}

QLabel* ResultPage::_badge_banner(const std::vector<rewards::Badge>& earned)
{
    QStringList names;
    for (const auto& badge : earned) names << QStringLiteral("\u2605 ") + badge.name;
    QLabel* banner = detail::plain_label(QStringLiteral("New badge") + (earned.size() > 1 ? QStringLiteral("s") : QString())
                                      + QStringLiteral("! ") + names.join(QStringLiteral(", ")),
                                  QStringLiteral("Section"));
    banner->setStyleSheet(QStringLiteral("background: #FEF3C7; color: #92400E; border-radius: 10px; "
                                         "padding: 10px; font-size: 18px; font-weight: 700;"));
    return banner;
}

QLayout* ResultPage::_buttons(const std::vector<paper::Question>& questions, int pending)
{
    auto* buttons = new QHBoxLayout;
    if (grading::earns_certificate(score_, max_score_, pending))
        buttons->addWidget(button(QStringLiteral("\U0001F3C6  Certificate"), [this] { _certificate(); },
                                   QStringLiteral("Primary")));

    auto* print = new QPushButton(QStringLiteral("Print or save  \u25BE"));
    auto* menu = new QMenu(print);
    connect(menu->addAction(QStringLiteral("Print this result")), &QAction::triggered, this,
            interaction::guard([this] { print_preview::print_preview(this, print_preview::made_html(this, [this] { return html(); }),
                                             paper_.title + QStringLiteral(" - result")); }));
    connect(menu->addAction(QStringLiteral("Save this result as PDF")), &QAction::triggered, this,
            interaction::guard([this] {
                print_preview::ask_and_save_pdf(this, print_preview::made_html(this, [this] { return html(); }),
                                          format::safe_file_name(student_.name + QStringLiteral(" - ") + paper_.title + QStringLiteral(".pdf")));
            }));
    connect(menu->addAction(QStringLiteral("Print the question paper")), &QAction::triggered, this,
            interaction::guard([this] {
                print_preview::print_preview(
                    this, print_preview::made_html(this, [this] { return layouts::question_paper_html(paper_, student_.name); }),
                    paper_.title);
            }));
    print->setMenu(menu);
    buttons->addWidget(print);
    buttons->addStretch(1);

    int mistakes = 0;
    for (const auto& q : questions) {
        const storage::StoredAnswer& answer = _answer(q.id);
        if (answer.status != grading::QUEUED && answer.score.value_or(0.0) < q.marks) ++mistakes;
    }
    if (mistakes > 0)
        buttons->addWidget(button(QStringLiteral("Practise mistakes (%1)").arg(mistakes),
                                   [this] { emit mistakes_requested(attempt_.id); }));
    buttons->addWidget(
        button(QStringLiteral("Back to tests"), [this] { emit papers_requested(student_); }, QStringLiteral("Primary")));
    return buttons;
}

const storage::StoredAnswer& ResultPage::_answer(const QString& question_id) const
{
    static const storage::StoredAnswer none{};
    const auto found = responses_.find(question_id);
    return found == responses_.end() ? none : found->second;
}

QTableWidget* ResultPage::_answer_table(const std::vector<paper::Question>& questions)
{
    QStringList headers = {QStringLiteral("Question"), QStringLiteral("Your answer")};
    if (key_) headers << QStringLiteral("Correct answer");
    headers << QStringLiteral("Marks") << QString();
    const int marks_column = key_ ? 3 : 2;
    const int symbol_column = marks_column + 1;

    auto* table = new QTableWidget(int(questions.size()), int(headers.size()));
    table->setAccessibleName(QStringLiteral("Answers"));
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    // Tab and Shift+Tab leave the table for the page's buttons.
    table->setTabKeyNavigation(false);
    table->setWordWrap(true);
    // A word wider than its column breaks inside it; rows grow to their lines.
    table->setItemDelegate(new wrapped_text::WrappedItemDelegate(table));
    for (int column = 0; column < marks_column; ++column)
        table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Stretch);

    QStringList row_names;
    QFont symbol_font = table->font();
    symbol_font.setPointSize(16);
    symbol_font.setBold(true);
    for (int row = 0; row < int(questions.size()); ++row) {
        const paper::Question& q = questions[std::size_t(row)];
        const storage::StoredAnswer& answer = _answer(q.id);
        row_names << QStringLiteral("Q%1").arg(q.number);

        table->setItem(row, 0,
                       new QTableWidgetItem(q.type == QStringLiteral("arithmetic") ? paper::arithmetic_text(q, QStringLiteral("?"))
                                                                                 : q.prompt));
        table->setItem(row, 1, new QTableWidgetItem(layouts::describe_stored(q, answer)));
        if (key_) table->setItem(row, 2, coloured(layouts::describe_answer(q, key_->at(q.id)), Qt::darkGreen));

        QString marks;
        QString symbol;
        if (answer.status == grading::QUEUED) {
            marks = QStringLiteral("pending");
            symbol = WAITING;
        } else {
            const double got = answer.score.value_or(0.0);
            marks = fmt(got) + QStringLiteral(" / ") + fmt(q.marks);
            symbol = got >= q.marks ? RIGHT : got > 0 ? HALF : WRONG;
        }
        table->setItem(row, marks_column, new QTableWidgetItem(marks));
        QTableWidgetItem* mark = coloured(symbol, symbol == RIGHT   ? Qt::darkGreen
                                                  : symbol == WRONG ? Qt::darkRed
                                                                    : Qt::darkYellow);
        mark->setTextAlignment(Qt::AlignCenter);
        mark->setFont(symbol_font);
        table->setItem(row, symbol_column, mark);
    }
    table->setVerticalHeaderLabels(row_names);
    new RowFitter(table, marks_column);
    return table;
}

void ResultPage::_certificate()
{
    certificate_dialog::CertificateDialog dialog(
        this, certificate::certificate_for(student_.name, paper_, score_, max_score_, attempt_.submitted_at, attempt_.id));
    interaction::exec(dialog);
}

QString ResultPage::html() const
{
    return layouts::result_html(paper_, student_.name, responses_, score_, max_score_, attempt_.submitted_at,
                                key_ ? &*key_ : nullptr);
}

void ResultPage::showEvent(QShowEvent* event)
{
    Page::showEvent(event);
    if (!celebrate_) return;
    celebrate_ = false;
    // Bound to the page: a page replaced within the 150 ms starts nothing.
    QTimer::singleShot(150, this, [this] { interaction::guarded([this] { new celebrate::Confetti(this); }); });
}

}  // namespace ilvor::pages
