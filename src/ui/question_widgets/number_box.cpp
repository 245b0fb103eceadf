/*
 * Provides a number entry restricted by a pattern, and a question widget that sets it between a
 * label and an optional unit. The answer stays text all the way: each edit emits changed(),
 * value() hands out what the box holds, and set_value writes text back without parsing a number.
 */
#include "ui/question_widgets/number_box.h"

#include "core/base/format.h"
#include "ui/controls/number_range.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace ilvor::question_widgets {

QLineEdit* detail::number_box(int width, const QString& limits)
{
    auto* box = new QLineEdit;
    // Both parts of the pattern may be empty, so half-typed entries such as "-" or "12," can
    // stand, while an eighth digit before the point is refused. The validator belongs to the box
    // and goes with it.
    box->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral(R"(-?\d{0,7}([.,]\d{0,3})?)")), box));
    number_range::limit(box, limits);
    box->setAlignment(Qt::AlignCenter);
    box->setFixedWidth(width);
    box->setMinimumHeight(56);
    box->setStyleSheet(QStringLiteral("font-size: 28px; font-weight: 700;"));
    return box;
}

NumericWidget::NumericWidget(paper::Question q) : QuestionWidget(std::move(q))
{
    // The row sits at the top, right under the question, however tall the
    // space the page gives the widget.
    auto* column = new QVBoxLayout(this);
    auto* layout = new QHBoxLayout;
    column->addLayout(layout);
    column->addStretch(1);
    auto* label = new QLabel(QStringLiteral("Your answer:"));
    label->setObjectName(QStringLiteral("Muted"));
    edit_ = detail::number_box(160);
    label->setBuddy(edit_);
    connect(edit_, &QLineEdit::textChanged, this, [this] { emit changed(); });
    layout->addWidget(label);
    layout->addWidget(edit_);
    if (!question().unit.isEmpty()) {
        auto* unit = new QLabel(question().unit);
        unit->setTextFormat(Qt::PlainText);  // paper text, never markup
        unit->setObjectName(QStringLiteral("Prompt"));
        layout->addWidget(unit);
    }
    layout->addStretch();
}

Json NumericWidget::value() const
{
    return json::from_qstring(edit_->text());
}

void NumericWidget::set_value(const Json& value)
{
    // setText fires textChanged, so a value that differs from the shown text also emits changed().
    edit_->setText(format::shown_value(value));
}

}  // namespace ilvor::question_widgets
