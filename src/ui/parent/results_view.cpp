#include "ui/parent/results_view.h"

#include "core/base/clock.h"
#include "core/marking/grading.h"
#include "ui/interaction.h"
#include "ui/parent/blocks.h"
#include "ui/parent/progress_view.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <set>

namespace ilvor::parent {

namespace {

const QString TAB_LABEL = QStringLiteral("Results && progress");
constexpr int CHOOSER_MIN_WIDTH = 120;

QString plural(qsizetype n, const QString& word)
{
    return QString::number(n) + QLatin1Char(' ') + word + (n == 1 ? QString() : QStringLiteral("s"));
}

// The child chooser. In a narrow window it gives way to the buttons beside it:
// the chosen entry is then cut short with "…" (its tooltip holds it whole).
class ChildChooser : public QComboBox {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, field.width());
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
};

}  // namespace

ResultsView::ResultsView(std::shared_ptr<storage::Database> db, QWidget& page, QWidget* tab,
                         std::vector<storage::Student> children)
    : QObject(tab), db_(std::move(db)), page_(page)
{
    auto* layout = new QVBoxLayout(tab);

    to_mark_ = new QFrame;
    to_mark_->setObjectName(QStringLiteral("ToMark"));
    to_mark_->setStyleSheet(QStringLiteral(
        "QFrame { background: #FEF3C7; border: 1px solid #F59E0B; border-radius: 10px; }"
        "QLabel { background: transparent; border: none; color: #92400E; }"));
    auto* bar = new QHBoxLayout(to_mark_);
    bar->setContentsMargins(14, 8, 14, 8);
    to_mark_label_ = new QLabel;
    to_mark_label_->setObjectName(QStringLiteral("ToMarkText"));
    to_mark_label_->setWordWrap(true);
    to_mark_label_->setTextFormat(Qt::RichText);
    bar->addWidget(to_mark_label_, 1);
    bar->addWidget(pages::button(QStringLiteral("Mark now"), [this] { _mark_next(); }, QStringLiteral("Primary")));
    layout->addWidget(to_mark_);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Child:")));
    child_combo_ = new ChildChooser;
    child_combo_->setObjectName(QStringLiteral("Child"));
    detail::wheel_only_when_focused(child_combo_);
    // Shown whole where there is room; in a narrow window the chooser gives
    // way (the name cut short) rather than the buttons at the end of its row.
    child_combo_->setMinimumWidth(CHOOSER_MIN_WIDTH);
    row->addWidget(child_combo_);
    row->addStretch(1);
    layout->addLayout(row);

    progress_ = new ProgressView(db_, page, row, layout, this);
    connect(progress_, &ProgressView::attempt_closed, this, interaction::guard([this] { _refresh_results(); }));
    connect(progress_, &ProgressView::test_made, this, &ResultsView::test_made);
    connect(child_combo_, &QComboBox::currentIndexChanged, this, interaction::guard([this] { _refresh_results(); }));

    show_children(std::move(children));
}

void ResultsView::show_children(std::vector<storage::Student> children)
{
    students_ = std::move(children);
    const QVariant remembered = child_combo_->currentData();
    {
        const QSignalBlocker blocker(child_combo_);
        child_combo_->clear();
        for (const auto& child : students_)
            child_combo_->addItem(child.name + QStringLiteral(" (Grade ") + QString::number(child.grade)
                                     + QLatin1Char(')'),
                                 QVariant::fromValue<qint64>(child.id));
        const int found = remembered.isValid() ? child_combo_->findData(remembered) : -1;
        child_combo_->setCurrentIndex(found >= 0 ? found : (child_combo_->count() > 0 ? 0 : -1));
    }
    _refresh_results();
}

void ResultsView::refresh()
{
    _refresh_results();
}

std::vector<storage::Attempt> ResultsView::_waiting() const
{
    // Only the waiting tests are read (the family's years of tests are not), in
    // order of submission.
    std::vector<storage::Attempt> waiting = db_->waiting_attempts();
    std::stable_sort(waiting.begin(), waiting.end(), [](const storage::Attempt& a, const storage::Attempt& b) {
        return a.submitted_at.value_or(QString()) < b.submitted_at.value_or(QString());
    });
    return waiting;
}

void ResultsView::_refresh_alert()
{
    // Reading the whole family's tests takes long at the scale of years of
    // results; choosing another child changes nothing stored, so the bar, its
    // text and the tab's label are left as they are.
    const auto mark = db_->change_mark();
    if (mark == alert_mark_) return;
    const auto waiting = _waiting();
    qsizetype answers = 0;
    std::set<qint64> children;
    for (const auto& attempt : waiting) {
        children.insert(attempt.student_id);
        for (const auto& [question, marks] : db_->get_marks(attempt.id))
            if (marks.status == grading::QUEUED) ++answers;
    }
    to_mark_->setVisible(!waiting.empty());

    QStringList names;
    for (const auto& child : students_)
        if (children.count(child.id)) names << child.name;
    names.sort(Qt::CaseSensitive);
    names.removeDuplicates();
    QStringList escaped;
    for (const auto& name : names) escaped << name.toHtmlEscaped();

    to_mark_label_->setText(QStringLiteral("<b>\u270E ") + plural(answers, QStringLiteral("written answer"))
                           + QStringLiteral(" to mark</b> in ")
                           + plural(qsizetype(waiting.size()), QStringLiteral("test"))
                           + QStringLiteral(" (") + escaped.join(QStringLiteral(", "))
                           + QStringLiteral("). Scores and certificates are final only after you mark them."));
    const QString label = waiting.empty()
                              ? TAB_LABEL
                              : TAB_LABEL + QStringLiteral(" (") + QString::number(answers) + QStringLiteral(" to mark)");
    if (label != tab_label_) {
        tab_label_ = label;
        emit tab_label_changed(label);
    }
    alert_mark_ = mark;
}

void ResultsView::_mark_next()
{
    const auto waiting = _waiting();
    if (waiting.empty()) return;
    const storage::Attempt& oldest = waiting.front();
    const int item = child_combo_->findData(QVariant::fromValue<qint64>(oldest.student_id));
    if (item >= 0 && item != child_combo_->currentIndex()) child_combo_->setCurrentIndex(item);
    progress_->open_attempt(oldest.id);
}

void ResultsView::_refresh_results()
{
    child_combo_->setToolTip(child_combo_->currentText());
    _refresh_alert();
    const QVariant chosen = child_combo_->currentData();
    const std::optional<qint64> child =
        chosen.isValid() ? std::optional<qint64>(chosen.value<qint64>()) : std::nullopt;
    // The same child, nothing stored since and still the same day (the insights
    // count today's questions): the view shows this already. Building the page
    // asks twice, once here and once when the children tab fills the chooser.
    const ProgressShown now{child, db_->change_mark(), clock::today()};
    if (progress_shown_ == now) return;
    progress_->refresh(child);
    progress_shown_ = now;
}

}  // namespace ilvor::parent
