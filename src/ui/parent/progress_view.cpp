#include "ui/parent/progress_view.h"

#include "core/base/errors.h"
#include "core/base/format.h"
#include "core/making/generator.h"
#include "core/base/places.h"
#include "core/papers/paper.h"
#include "core/base/plural.h"
#include "core/progress/rewards.h"
#include "printing/layouts.h"
#include "ui/dialogs/paper_opening.h"
#include "ui/base/busy.h"
#include "ui/painted/charts.h"
#include "ui/base/interaction.h"
#include "ui/pages/attempt_pages.h"
#include "ui/parent/blocks.h"
#include "ui/parent/marking_dialog.h"
#include "ui/dialogs/print_preview.h"
#include "ui/controls/row_opening.h"
#include "ui/controls/wrapped_text.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <set>

namespace ilvor::parent {

namespace {

// The chart's height beside the figures: enough to read a year of scores.
constexpr int CHART_HEIGHT = 130;

// After the score of a test whose written answers wait for marks.
const QString WAITING_NOTE = QStringLiteral(" - written answers to mark");

QString whole(double percent)
{
    return QString::number(format::round_half_even(percent));
}

// "name (percent%), ..." of the areas, each name escaped for rich text; `none` when empty.
QString area_list(const std::vector<insights::Area>& areas, const QString& none)
{
    if (areas.empty()) return none;
    QStringList parts;
    for (const auto& area : areas)
        parts << area.name.toHtmlEscaped() + QStringLiteral(" (") + QString::number(area.percent())
                     + QStringLiteral("%)");
    return parts.join(QStringLiteral(", "));
}

// Why a result's details cannot be shown: its paper `title` could not be opened.
QString unavailable(const QString& title, const QString& reason)
{
    return paper_opening::could_not_open(title, reason, QStringLiteral(", so details can't be shown"));
}

// The distinct texts of the subject, score and percentage columns of all the
// child's tests, read or not.
std::set<QString> distinct_texts(const std::vector<storage::AttemptScore>& all, int column)
{
    std::set<QString> texts;
    if (column == pages::SUBJECT_COLUMN) {
        QSet<QString> codes;
        for (const storage::AttemptScore& a : all) codes.insert(a.subject);
        for (const QString& code : codes) texts.insert(paper::subject_or_code(code));
    } else if (column == pages::SCORE_COLUMN) {
        pages::ScoreTexts scores(WAITING_NOTE);
        for (const storage::AttemptScore& a : all) scores.text(a);
        scores.each([&texts](const QString& text) { texts.insert(text); });
    } else {
        std::set<std::pair<std::optional<double>, std::optional<double>>> marks;
        for (const storage::AttemptScore& a : all) marks.emplace(a.score, a.max_score);
        for (const auto& [score, max_score] : marks)
            texts.insert(pages::percent_text(storage::AttemptScore{QString(), score, max_score}));
    }
    return texts;
}

}  // namespace

ProgressView::ProgressView(std::shared_ptr<storage::Database> db, QWidget& page, QHBoxLayout* buttons,
                           QVBoxLayout* layout, QObject* parent)
    : QObject(parent), db_(std::move(db)), page_(page)
{
    focus_button_ = pages::button(QStringLiteral("Make a practice test on weak areas"), [this] { _focus_test(); });
    report_button_ = pages::button(QStringLiteral("Print progress report"), [this] { _print_report(); });
    buttons->addWidget(focus_button_);
    buttons->addWidget(report_button_);

    // The tests come first, under the child's name: on a netbook's short
    // screen a parent sees them without scrolling, the figures below them.
    layout->addWidget(detail::label(row_opening::hint(QStringLiteral("test"), QStringLiteral("see answers and change marks")),
                             QStringLiteral("Muted")));

    rows_ = new pages::PagedAttempts(*db_, WAITING_NOTE, this);
    attempt_table_ = detail::readonly_view(rows_);
    pages::page_from_either_end(attempt_table_, *rows_);
    attempt_table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // A paper's title is shown whole, its row as tall as its lines.
    wrapped_text::wrap_column(attempt_table_, 1);
    attempt_table_->setMinimumHeight(260);
    attempt_table_->setAccessibleName(QStringLiteral("Tests taken"));
    row_opening::open_rows(attempt_table_, [this](int row) { _open_attempt(row); });
    layout->addWidget(attempt_table_, 1);

    summary_grid_ = new QGridLayout;
    summary_grid_->setObjectName(QStringLiteral("Cards"));
    for (int column = 0; column < 4; ++column) summary_grid_->setColumnStretch(column, 1);
    layout->addLayout(summary_grid_);

    // The figures and the chart share a row, so that the tab stays short.
    auto* overview = new QHBoxLayout;
    overview->setObjectName(QStringLiteral("Overview"));
    insight_label_ = detail::label(QString(), QStringLiteral("Muted"));
    insight_label_->setTextFormat(Qt::RichText);
    insight_label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    overview->addWidget(insight_label_, 2);

    chart_ = new charts::ProgressChart;
    chart_->setObjectName(QStringLiteral("ProgressChart"));
    chart_->setMinimumHeight(CHART_HEIGHT);
    overview->addWidget(chart_, 3);
    layout->addLayout(overview);
}

void ProgressView::refresh(std::optional<qint64> child, const std::function<void(const storage::Database&)>& also)
{
    // The same child again (after a mark is given): as many rows as were read
    // are read again and the current test stays current, so a parent far down
    // the list keeps their place.
    const bool same_child = child && child == child_;
    const std::vector<storage::Attempt>& attempts = rows_->attempts();
    const QModelIndex current = attempt_table_->currentIndex();
    const std::optional<qint64> current_test =
        same_child && current.isValid() && std::size_t(current.row()) < attempts.size()
            ? std::optional<qint64>(attempts[std::size_t(current.row())].id)
            : std::nullopt;
    child_ = child;
    pages::clear_layout(summary_grid_);
    // The table reads its first page; the chart, the cards and the widths of the
    // columns are made from the scores of all the child's tests (_read_figures).
    if (same_child)
        rows_->read_again();
    else
        rows_->show_child(child);
    if (current_test) _make_current(*current_test, current.column());
    ChildFigures figures = child || also ? _read_figures(child, also) : ChildFigures{};
    chart_->set_series(std::move(figures.lines));
    _fill_cards(figures.subjects);
    insight_ = figures.insight;
    _fill_insight();
    focus_button_->setEnabled(insight_ && !insight_->needs_practice().empty());
    report_button_->setEnabled(child.has_value());
    _fill_table(std::move(figures.narrow));
}

void ProgressView::_make_current(qint64 test, int column)
{
    const std::vector<storage::Attempt>& attempts = rows_->attempts();
    for (std::size_t row = 0; row < attempts.size(); ++row) {
        if (attempts[row].id != test) continue;
        const QModelIndex index = rows_->index(int(row), std::max(column, 0));
        attempt_table_->setCurrentIndex(index);
        attempt_table_->scrollTo(index);
        return;
    }
}

ProgressView::ChildFigures ProgressView::_read_figures(std::optional<qint64> child,
                                                       const std::function<void(const storage::Database&)>& also)
{
    // Every test the child took is read, summed and made into the chart's lines:
    // years of tests take long, so the work runs on its own connection behind
    // the busy bar while the window keeps redrawing.
    const QString path = db_->path();
    return busy::run(&page_, QStringLiteral("Reading the results\u2026"), [&path, child, &also] {
        const storage::Database db(path);
        ChildFigures figures;
        if (also) also(db);
        if (!child) return figures;
        const std::vector<storage::AttemptScore> scores = db.attempt_scores(*child);
        figures.lines = charts::ProgressChart::series_of(scores);
        figures.subjects = storage::summarise_subjects(scores);
        figures.insight = insights::insights(db, *child);
        for (int column : {pages::SUBJECT_COLUMN, pages::SCORE_COLUMN, pages::PERCENT_COLUMN})
            figures.narrow[column] = distinct_texts(scores, column);
        return figures;
    });
}

void ProgressView::_fill_cards(const std::vector<storage::SubjectSummary>& subjects)
{
    int n = 0;
    for (const auto& subject : subjects) {
        auto* card = new QLabel(QStringLiteral("<b style='font-size:16px'>")
                                + paper::subject_or_code(subject.subject).toHtmlEscaped() + QStringLiteral("</b><br>")
                                + plural::counted(subject.tests, QStringLiteral("test")) + QStringLiteral(" · average <b>")
                                + whole(subject.average) + QStringLiteral("%</b><br>best ") + whole(subject.best)
                                + QStringLiteral("% · latest ") + whole(subject.latest) + QLatin1Char('%'));
        card->setTextFormat(Qt::RichText);
        // Four cards share the width of the smallest window too: a line that
        // does not fit goes on to the next.
        card->setWordWrap(true);
        card->setStyleSheet(
            QStringLiteral("background: white; border: 1px solid #E3E1EE; border-radius: 10px; padding: 10px;"));
        // Placed first, so that it is styled once, where it stays.
        summary_grid_->addWidget(card, n / 4, n % 4);
        card->setMinimumHeight(card->sizeHint().height());
        ++n;
    }
}

void ProgressView::_fill_insight()
{
    if (!insight_ || insight_->tests <= 0) {
        insight_label_->hide();
        return;
    }
    const insights::Insights& s = *insight_;
    insight_label_->setText(
        QStringLiteral("<b>") + QString::number(s.questions) + QStringLiteral("</b> questions answered · <b>")
        + QString::number(s.accuracy()) + QStringLiteral("%</b> fully right · streak <b>")
        + QString::number(s.streak) + QStringLiteral("</b> ") + plural::noun(s.streak, QStringLiteral("day"))
        + QStringLiteral(" · today <b>") + QString::number(s.today_questions) + QStringLiteral("</b> ")
        + plural::noun(s.today_questions, QStringLiteral("question"))
        + QStringLiteral("<br><span style='color:#15803D'><b>Strong at:</b> ")
        + area_list(s.strengths(), QStringLiteral("not enough results yet"))
        + QStringLiteral("</span><br><span style='color:#B45309'><b>Needs practice:</b> ")
        + area_list(s.needs_practice(), QStringLiteral("nothing at the moment")) + QStringLiteral("</span>"));
    insight_label_->show();
}

void ProgressView::_fill_table(std::array<std::set<QString>, pages::ATTEMPT_COLUMNS> narrow)
{
    // The narrow columns are made wide enough for every cell, of the rows read
    // later too: each distinct text is measured. Every date has the same shape;
    // the widest month name decides.
    for (int month = 1; month <= 12; ++month)
        narrow[pages::DATE_COLUMN].insert(QStringLiteral("00 ") + QLocale::c().monthName(month, QLocale::ShortFormat)
                                          + QStringLiteral(" 0000"));

    attempt_table_->ensurePolished();
    const QFontMetrics metrics(attempt_table_->font());
    for (int column : {0, 2, 3, 4}) {
        int width = attempt_table_->horizontalHeader()->sectionSizeHint(column);
        for (const QString& text : narrow[column]) width = std::max(width, metrics.horizontalAdvance(text) + 16);
        attempt_table_->setColumnWidth(column, width);
    }
}

void ProgressView::_print_report()
{
    if (!child_) return;
    const auto student = db_->get_student(*child_);
    if (!student) return;
    // The summary reads a kept row for each day the child took tests: years of
    // days take long, so the report is read on its own connection behind the
    // busy bar; the preview, a window, opens on this thread.
    const QString path = db_->path();
    const QString html =
        busy::run(&page_, QStringLiteral("Preparing the progress report\u2026"), [&path, &student] {
            const storage::Database db(path);
            // The badges are read with the summary, whose kept counts they
            // take, rather than from every test again.
            const insights::Insights summary = insights::insights(db, student->id);
            return layouts::progress_report_html(student->name, student->grade, summary,
                                                 db.list_attempts(student->id, true, layouts::REPORT_TESTS),
                                                 rewards::badges(db, student->id, summary));
        });
    print_preview::print_preview(&page_, html, student->name + QStringLiteral(" - progress report"));
}

void ProgressView::_focus_test()
{
    const auto student = db_->get_student(child_);
    if (!student || !insight_) return;
    storage::PaperRecord made;
    try {
        made = generator::make_focus_test(*db_, places::papers_dir(), student->id, student->grade,
                                          insight_->needs_practice());
    } catch (const ValueError& error) {
        interaction::information(&page_, places::APP_NAME, error.message());
        return;
    }
    emit test_made();
    interaction::information(&page_, places::APP_NAME,
                             QStringLiteral("Made \"") + made.title + QStringLiteral("\" for ") + student->name
                                 + QStringLiteral(". It's at the top of their test list."));
}

void ProgressView::open_attempt(qint64 attempt)
{
    // Read by itself: a test far down the list is not looked for page by page.
    const std::optional<storage::Attempt> found = db_->get_attempt(attempt);
    if (found && found->submitted_at) _open(*found);
}

void ProgressView::_open_attempt(int row)
{
    if (row < 0 || row >= rows_->rowCount()) return;
    _open(rows_->attempts()[std::size_t(row)]);
}

void ProgressView::_open(storage::Attempt attempt)
{
    const storage::Student student = db_->get_student(attempt.student_id).value();
    const auto record = db_->get_paper(attempt.paper_id, attempt.paper_version);
    if (!record) {
        interaction::warning(&page_, places::APP_NAME,
                             QStringLiteral("The paper for this result has been removed, so details can't be shown."));
        return;
    }
    std::unique_ptr<AttemptDetailDialog> dialog;
    try {
        dialog = std::make_unique<AttemptDetailDialog>(*db_, attempt, student, &page_);
    } catch (const FileError& error) {  // its file is missing, or not where the program keeps papers
        interaction::warning(&page_, places::APP_NAME, unavailable(record->title, error.message()));
        return;
    } catch (const ValueError& error) {  // an invalid paper, or text that is no JSON document
        interaction::warning(&page_, places::APP_NAME, unavailable(record->title, error.message()));
        return;
    }
    interaction::exec(*dialog);
    dialog.reset();
    emit attempt_closed();
}

}  // namespace ilvor::parent
