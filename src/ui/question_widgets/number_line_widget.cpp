/*
 * Turns presses and keys on a drawn number line into a chosen number. The answer is kept as a
 * number in marker_, while the keyboard's place is an index into values_ in ring_, so the ring can
 * move without changing the answer. A press goes through _tap and _nearest, a key through _key,
 * and both end in _choose, which updates the two together and emits changed(). A stored answer
 * comes in through read_number instead and touches the marker alone.
 */
#include "ui/question_widgets/number_line_widget.h"

#include "core/base/unicode.h"
#include "printing/drawings.h"
#include "ui/question_widgets/drawn_area.h"
#include "ui/question_widgets/key_cursor.h"
#include "ui/question_widgets/tiles.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>

namespace ilvor::question_widgets {

namespace {

// The narrowest the line is drawn, with room for its numbers.
constexpr int NARROWEST = 420;

// Painting and nearest-mark search both go through this rectangle; if one used another, presses
// would snap to marks beside the ones drawn.
QRectF line_rect(const QRectF& canvas_rect)
{
    return canvas_rect.adjusted(0, 30, 0, 0);
}

}  // namespace

std::optional<double> read_number(const Json& value)
{
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) return std::nullopt;
    // A local copy, because first and last point into it until the parse is done.
    const std::string text = unicode::strip(json::to_qstring(value)).toStdString();
    const char* first = text.data();
    const char* last = first + text.size();
    // A leading "+" reads like any other number text; from_chars alone refuses it.
    if (first != last && *first == '+' && last - first > 1 && first[1] != '-') ++first;
    double number = 0;
    const auto [end, error] = std::from_chars(first, last, number);
    // The whole text must be one number: "2,5" stops at the comma and "3 cm" at the space, so both
    // give none. "inf" and "nan" parse without an error, hence the separate finite check.
    if (error != std::errc() || end != last || !std::isfinite(number)) return std::nullopt;
    return number;
}

NumberLineWidget::NumberLineWidget(paper::Question q, std::optional<QString>) : QuestionWidget(std::move(q))
{
    values_ = drawings::line_values(question().line_start, question().line_end, question().line_step);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(detail::hint(QStringLiteral("Tap the right place on the number line.")));
    canvas_ = new detail::Drawing([this](QPainter& p, const QRectF& rect) { _paint(p, rect); }, 700, 130);
    // As wide as the card allows up to 700 px: a narrow window never scrolls sideways.
    canvas_->setMinimumWidth(NARROWEST);
    canvas_->setCursor(Qt::PointingHandCursor);
    canvas_->set_on_press([this](QMouseEvent* event) { _tap(event); });
    keys_ = new detail::KeyCursor(canvas_, QStringLiteral("Number line: Left and Right arrow keys to move, Space to choose"));
    // A ring already placed stays where it was when focus returns. Otherwise it starts at the mark
    // nearest the answer, which has to be searched for because a stored answer may lie between
    // marks.
    keys_->set_on_focus([this] {
        if (ring_ || values_.empty()) return;
        const QRectF rect = line_rect(QRectF(canvas_->rect()));
        ring_ = marker_ ? _nearest(drawings::line_x(rect, question().line_start, question().line_end, *marker_)) : 0;
    });
    keys_->set_on_key([this](detail::Key key, bool) { return _key(key); });
    keys_->set_where([this] { return QRectF(canvas_->rect()); });
    keys_->set_say([this] {
        detail::KeyCursor::Said said;
        if (ring_ && *ring_ < values_.size()) said.cursor = drawings::fmt_number(values_[*ring_]);
        said.chosen = marker_ ? QStringLiteral("your answer is ") + drawings::fmt_number(*marker_)
                              : QStringLiteral("no answer yet");
        return said;
    });
    layout->addWidget(canvas_, 0, Qt::AlignLeft);
    layout->addStretch();
    keys_->tell();
}

void NumberLineWidget::_paint(QPainter& p, const QRectF& rect) const
{
    const QRectF line = line_rect(rect);
    drawings::paint_number_line(p, line, question().line_start, question().line_end, question().line_step,
                                question().line_labels, marker_);
    // The ring is painted only while the keyboard cursor shows; the index is checked before
    // values_ is read with it.
    if (!keys_->shown() || !ring_ || *ring_ >= values_.size()) return;
    // The ring holds the mark's tick and its number, under the answer's triangle.
    const double x = drawings::line_x(line, question().line_start, question().line_end, values_[*ring_]);
    const double y = line.top() + line.height() * 0.45;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(detail::focus_colour(), 3));
    p.setBrush(Qt::NoBrush);
    // On a canvas 130 px high the line's rectangle starts at 30 and is 100 high, so y is 75 and
    // the ring reaches from 60 to 114, 24 px to either side of the mark.
    p.drawRoundedRect(QRectF(x - 24, y - 15, 48, 54), 10, 10);
    p.restore();
    detail::paint_focus_frame(p, rect);
}

// Compares distances in pixels, so a press and a stored answer are snapped by the same measure.
// The strict comparison keeps the earlier mark on a tie: with marks at 100 and 200, a press at 150
// gives the one at 100.
std::size_t NumberLineWidget::_nearest(double x) const
{
    const QRectF rect = line_rect(QRectF(canvas_->rect()));
    auto distance = [&](double v) {
        return std::abs(drawings::line_x(rect, question().line_start, question().line_end, v) - x);
    };
    std::size_t nearest = 0;
    for (std::size_t i = 0; i < values_.size(); ++i)
        if (distance(values_[i]) < distance(values_[nearest])) nearest = i;
    return nearest;
}

void NumberLineWidget::_tap(QMouseEvent* event)
{
    if (!isEnabled() || values_.empty()) return;
    _choose(_nearest(event->position().x()));
}

// The index must be within values_. Marker and ring are set before tell() and changed(), so the
// spoken text and whoever reads value() on the signal get the new choice.
void NumberLineWidget::_choose(std::size_t index)
{
    marker_ = values_[index];
    ring_ = index;
    canvas_->update();
    keys_->tell();
    emit changed();
}

// At either end the arrow key still returns true although the ring stays put. Arrows leave marker_
// alone; only a tap changes the answer.
bool NumberLineWidget::_key(detail::Key key)
{
    if (!ring_ || values_.empty()) return false;
    switch (key) {
    case detail::Key::left:
        if (*ring_ > 0) --*ring_;
        return true;
    case detail::Key::right:
        if (*ring_ + 1 < values_.size()) ++*ring_;
        return true;
    case detail::Key::tap:
        _choose(*ring_);
        return true;
    default:
        return false;
    }
}

Json NumberLineWidget::value() const
{
    if (!marker_) return "";
    return json::from_qstring(drawings::fmt_number(*marker_));
}

// Text that is no number clears the marker. The ring keeps its place, and changed() is not
// emitted.
void NumberLineWidget::set_value(const Json& value)
{
    marker_ = read_number(value);
    canvas_->update();
    keys_->tell();
}

}  // namespace ilvor::question_widgets
