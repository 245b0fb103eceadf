#include "ui/parent/results_view.h"

#include "core/base/clock.h"
#include "ui/base/interaction.h"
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

#include <functional>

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

void ResultsView::_show_waiting(const storage::WaitingSummary& waiting)
{
    waiting_ = waiting;
    to_mark_->setVisible(waiting.tests > 0);

    QStringList names;
    for (const auto& child : students_)
        if (waiting.children.count(child.id)) names << child.name;
    names.sort(Qt::CaseSensitive);
    names.removeDuplicates();
    QStringList escaped;
    for (const auto& name : names) escaped << name.toHtmlEscaped();

    to_mark_label_->setText(QStringLiteral("<b>\u270E ") + plural(waiting.answers, QStringLiteral("written answer"))
                           + QStringLiteral(" to mark</b> in ") + plural(waiting.tests, QStringLiteral("test"))
                           + QStringLiteral(" (") + escaped.join(QStringLiteral(", "))
                           + QStringLiteral("). Scores and certificates are final only after you mark them."));
    const QString label = waiting.tests == 0 ? TAB_LABEL
                                             : TAB_LABEL + QStringLiteral(" (") + QString::number(waiting.answers)
                                                   + QStringLiteral(" to mark)");
    if (label != tab_label_) {
        tab_label_ = label;
        emit tab_label_changed(label);
    }
}

void ResultsView::_mark_next()
{
    // The queue as stored now (read again only if something changed).
    _refresh_results();
    if (!waiting_.oldest) return;
    const int item = child_combo_->findData(QVariant::fromValue<qint64>(waiting_.oldest_child));
    const qint64 oldest = *waiting_.oldest;
    if (item >= 0 && item != child_combo_->currentIndex()) child_combo_->setCurrentIndex(item);
    progress_->open_attempt(oldest);
}

void ResultsView::_refresh_results()
{
    child_combo_->setToolTip(child_combo_->currentText());
    const QVariant chosen = child_combo_->currentData();
    const std::optional<qint64> child =
        chosen.isValid() ? std::optional<qint64>(chosen.value<qint64>()) : std::nullopt;
    // The same child, nothing stored since and still the same day (the insights
    // count today's questions): the view shows this already. Building the page
    // asks twice, once here and once when the children tab fills the chooser.
    const auto mark = db_->change_mark();
    const ProgressShown now{child, mark, clock::today()};
    if (progress_shown_ == now) return;
    // The family's queue is summed behind the same busy bar as the child's
    // results, and only when something was stored since it was last read:
    // choosing another child changes nothing stored.
    std::optional<storage::WaitingSummary> waiting;
    std::function<void(const storage::Database&)> read_waiting;
    if (mark != alert_mark_) read_waiting = [&waiting](const storage::Database& db) { waiting = db.waiting_summary(); };
    progress_->refresh(child, read_waiting);
    if (waiting) {
        _show_waiting(*waiting);
        alert_mark_ = mark;
    }
    progress_shown_ = now;
}

}  // namespace ilvor::parent
