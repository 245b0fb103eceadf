/*
 * Shows the things to count, when the question names an object, above a prompt and one number box
 * whose text is the answer. The box's textChanged signal drives changed(), so filling the box
 * through set_value() reports a change just as typing does.
 */
#include "ui/question_widgets/counting.h"

#include "core/base/format.h"
#include "printing/drawings.h"
#include "ui/question_widgets/drawn_area.h"
#include "ui/question_widgets/number_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace ilvor::question_widgets {

CountObjectsWidget::CountObjectsWidget(paper::Question q, std::optional<QString>) : QuestionWidget(std::move(q))
{
    auto* layout = new QVBoxLayout(this);
    if (!question().count_object.isEmpty()) {
        // Copied into locals because the paint callback runs after the constructor has returned;
        // each repaint passes the same object, count and seed.
        const QString object = question().count_object, seed = question().id;
        const int n = question().count_n;
        layout->addWidget(new detail::Drawing(
            [object, n, seed](QPainter& p, const QRectF& rect) {
                drawings::paint_objects(p, rect.adjusted(6, 6, -6, -6), object, n, seed);
            },
            580, 250));
    }

    // An object without an entry in the table gives a null pointer, and the prompt falls back to
    // the plain "How many?".
    const QString* plural = paper::COUNT_OBJECTS.find(question().count_object);
    auto* label = new QLabel(plural ? QStringLiteral("How many %1?").arg(*plural) : QStringLiteral("How many?"));
    label->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 700;"));
    edit_ = detail::number_box(130);
    label->setBuddy(edit_);
    connect(edit_, &QLineEdit::textChanged, this, [this] { emit changed(); });

    auto* row = new QHBoxLayout();
    row->addWidget(label);
    row->addWidget(edit_);
    row->addStretch();
    layout->addLayout(row);
    layout->addStretch();
}

Json CountObjectsWidget::value() const
{
    return json::from_qstring(edit_->text());
}

void CountObjectsWidget::set_value(const Json& value)
{
    // A value that json::truthy rejects empties the box.
    edit_->setText(json::truthy(value) ? format::shown_value(value) : QString());
}

}  // namespace ilvor::question_widgets
