#include "ui/question_widgets/clock_widget.h"

#include "core/base/format.h"
#include "core/base/unicode.h"
#include "printing/drawings.h"
#include "ui/controls/box_chain.h"
#include "ui/question_widgets/drawn_area.h"
#include "ui/question_widgets/number_box.h"
#include "ui/question_widgets/tiles.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace ilvor::question_widgets {

namespace {

QLineEdit* two_digit_box()
{
    // Replaces the number box's own validator: at most two digits, nothing else.
    QLineEdit* box = detail::number_box(90, QStringLiteral("Up to 2 digits"));
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,2}")), box));
    return box;
}

// Whether `key` is one of the ways children write the mark between the hours
// and the minutes: a colon, a point or a space.
bool between_hours_and_minutes(const QKeyEvent* key)
{
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QString text = key->text();
    return text == u":" || text == u"." || text == u" ";
}

// Whether the hours box's text is an hour no further digit can follow: a
// first digit of 3 to 9 begins no two-digit hour of the day.
bool whole_hour(const QString& text)
{
    return text.size() == 1 && text.front() >= u'3' && text.front() <= u'9';
}

}  // namespace

ClockWidget::ClockWidget(paper::Question q, std::optional<QString>) : QuestionWidget(std::move(q))
{
    // The clock and its boxes sit at the top, right under the question,
    // however tall the space the page gives the widget.
    auto* top = new QVBoxLayout(this);
    auto* outer = new QHBoxLayout;
    top->addLayout(outer);
    top->addStretch(1);
    const int shown_hour = question().clock_hour, shown_minute = question().clock_minute;
    outer->addWidget(new detail::Drawing(
        [shown_hour, shown_minute](QPainter& p, const QRectF& rect) {
            drawings::paint_clock(p, rect, shown_hour, shown_minute);
        },
        260, 260));

    hour_ = two_digit_box();
    hour_->setAccessibleName(QStringLiteral("Hours"));
    minute_ = two_digit_box();
    minute_->setAccessibleName(QStringLiteral("Minutes"));
    box_chain::join({hour_, minute_}, 2);
    // Connected after the chain, which has handed a filled hour on by then.
    connect(hour_, &QLineEdit::textEdited, this, &ClockWidget::_hour_typed);
    hour_->installEventFilter(this);
    minute_->installEventFilter(this);

    auto* column = new QVBoxLayout();
    column->addStretch();
    column->addWidget(detail::hint(QStringLiteral("Write the time:")));
    auto* row = new QHBoxLayout();
    row->addWidget(hour_);
    auto* colon = new QLabel(QStringLiteral(":"));
    colon->setStyleSheet(QStringLiteral("font-size: 34px; font-weight: 800;"));
    row->addWidget(colon);
    row->addWidget(minute_);
    row->addStretch();
    column->addLayout(row);
    column->addWidget(detail::hint(QStringLiteral("hours : minutes   (for example 3 : 30)")));
    column->addStretch();

    outer->addSpacing(24);
    outer->addLayout(column, 1);

    connect(hour_, &QLineEdit::textChanged, this, [this] { emit changed(); });
    connect(minute_, &QLineEdit::textChanged, this, [this] { emit changed(); });
}

void ClockWidget::_hour_typed(const QString& text)
{
    if (whole_hour(text) && hour_->cursorPosition() == text.size()) box_chain::hand_on(minute_);
    moved_on_ = minute_->hasFocus();
}

bool ClockWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == minute_ && event->type() == QEvent::FocusOut) moved_on_ = false;
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool between = between_hours_and_minutes(key);
    if (watched == hour_ && between && !unicode::strip(hour_->text()).isEmpty()) {
        box_chain::hand_on(minute_);
        moved_on_ = true;
        return true;
    }
    if (watched != minute_ || !moved_on_) return false;
    // The move the child makes to the minutes (a colon, a Tab) was made as the
    // hour was typed: it is passed over rather than refused or leaving the box.
    const bool tab = key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier;
    moved_on_ = between;
    return between || tab;
}

Json ClockWidget::value() const
{
    const QString h = unicode::strip(hour_->text());
    if (h.isEmpty()) return "";
    QString m = unicode::strip(minute_->text());
    if (m.isEmpty()) m = QStringLiteral("0");
    return json::from_qstring(h + u':' + m.rightJustified(2, u'0'));
}

void ClockWidget::set_value(const Json& value)
{
    const QString text = json::truthy(value) ? format::shown_value(value) : QString();
    const qsizetype colon = text.indexOf(u':');
    hour_->setText(colon < 0 ? text : text.left(colon));
    minute_->setText(colon < 0 ? QString() : text.mid(colon + 1));
}

}  // namespace ilvor::question_widgets
