#include "ui/question_widgets/clock_widget.h"

#include "core/base/unicode.h"
#include "printing/drawings.h"
#include "ui/box_chain.h"
#include "ui/question_widgets/drawn_area.h"
#include "ui/question_widgets/number_box.h"
#include "ui/question_widgets/tiles.h"

#include <QHBoxLayout>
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
    const QString text = json::truthy(value) ? paper::text_form(value) : QString();
    const qsizetype colon = text.indexOf(u':');
    hour_->setText(colon < 0 ? text : text.left(colon));
    minute_->setText(colon < 0 ? QString() : text.mid(colon + 1));
}

}  // namespace ilvor::question_widgets
