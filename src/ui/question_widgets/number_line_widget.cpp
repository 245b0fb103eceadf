#include "ui/question_widgets/number_line_widget.h"

#include "core/unicode.h"
#include "printing/drawings.h"
#include "ui/question_widgets/drawn_area.h"
#include "ui/question_widgets/tiles.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>

namespace ilvor::question_widgets {

namespace {

QRectF line_rect(const QRectF& canvas_rect)
{
    return canvas_rect.adjusted(0, 30, 0, 0);
}

}  // namespace

std::optional<double> read_number(const Json& value)
{
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) return std::nullopt;
    const std::string text = unicode::strip(json::to_qstring(value)).toStdString();
    const char* first = text.data();
    const char* last = first + text.size();
    // A leading "+" reads like any other number text; from_chars alone refuses it.
    if (first != last && *first == '+' && last - first > 1 && first[1] != '-') ++first;
    double number = 0;
    const auto [end, error] = std::from_chars(first, last, number);
    if (error != std::errc() || end != last || !std::isfinite(number)) return std::nullopt;
    return number;
}

NumberLineWidget::NumberLineWidget(paper::Question q, std::optional<QString>) : QuestionWidget(std::move(q))
{
    values = drawings::line_values(question.line_start, question.line_end, question.line_step);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(_hint(QStringLiteral("Tap the right place on the number line.")));
    canvas = new detail::Drawing([this](QPainter& p, const QRectF& rect) { _paint(p, rect); }, 700, 130);
    canvas->setCursor(Qt::PointingHandCursor);
    canvas->on_press = [this](QMouseEvent* event) { _tap(event); };
    layout->addWidget(canvas, 0, Qt::AlignLeft);
    layout->addStretch();
}

void NumberLineWidget::_paint(QPainter& p, const QRectF& rect) const
{
    drawings::paint_number_line(p, line_rect(rect), question.line_start, question.line_end, question.line_step,
                                question.line_labels, marker);
}

void NumberLineWidget::_tap(QMouseEvent* event)
{
    if (!isEnabled() || values.empty()) return;
    const QRectF rect = line_rect(QRectF(canvas->rect()));
    const double x = event->position().x();
    auto distance = [&](double v) {
        return std::abs(drawings::line_x(rect, question.line_start, question.line_end, v) - x);
    };
    double nearest = values.front();
    for (double v : values)
        if (distance(v) < distance(nearest)) nearest = v;
    marker = nearest;
    canvas->update();
    emit changed();
}

Json NumberLineWidget::value() const
{
    if (!marker) return "";
    return json::from_qstring(drawings::fmt_number(*marker));
}

void NumberLineWidget::set_value(const Json& value)
{
    marker = read_number(value);
    canvas->update();
}

}  // namespace ilvor::question_widgets
