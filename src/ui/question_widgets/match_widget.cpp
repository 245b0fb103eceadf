/*
 * Paints two columns of cards and lets them be joined by lines, through dragging, tapping one card
 * and then its match, or the keyboard. The joins are held in pairs_ as left id and right id, while
 * picked_ is the card waiting for its partner. Presses and the tap key go through _tap(), a
 * finished drag goes straight to _join(), and both end by renewing the accessible description and
 * repainting. Card positions are not stored: _rects() works them out from the width each time, so
 * painting, hit test, cursor and height follow the same layout.
 */
#include "ui/question_widgets/match_widget.h"

#include "ui/question_widgets/key_cursor.h"
#include "ui/controls/wrapped_text.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <map>

namespace ilvor::question_widgets {

namespace {

// The two values of a card's side. The code tests for LEFT and takes anything else as the right
// column.
const QString LEFT = QStringLiteral("L");
const QString RIGHT = QStringLiteral("R");

const QString HINT = QStringLiteral(
    "  Join each pair with a line: drag from one dot to the other, or tap one item and then its match.");

// The pointer goes into `rects`, so the caller must keep that vector alive while using it; it is
// null for an unknown id.
const QRectF* rect_of(const std::vector<std::pair<QString, QRectF>>& rects, const QString& id)
{
    for (const auto& [key, rect] : rects)
        if (key == id) return &rect;
    return nullptr;
}

}  // namespace

MatchWidget::MatchWidget(paper::Question q) : QuestionWidget(std::move(q)), left_(question().left), right_(question().right)
{
    setMinimumWidth(560);
    // The minimum width gives the narrowest cards and so the most text lines. resizeEvent() later
    // replaces this height with the one for the real width.
    setMinimumHeight(heightForWidth(minimumWidth()));
    wrapped_text::follow_text_thread(this);
    wrapped_text::when_texts_shaped(this, [this] { setMinimumHeight(heightForWidth(minimumWidth())); });
    // Without tracking, Qt sends move events only while a button is held, and hover_ would not
    // follow the pointer.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    keys_ = new detail::KeyCursor(this, QStringLiteral("Matching cards: arrow keys to move, Space to choose"));
    // A cursor that exists already is kept, so coming back by Tab resumes at the card left before.
    // With both columns empty there is still no cursor, and _key() then declines every key.
    keys_->set_on_focus([this] {
        if (cursor_) return;
        if (!left_.empty())
            cursor_ = CardRef{LEFT, left_.front().id};
        else if (!right_.empty())
            cursor_ = CardRef{RIGHT, right_.front().id};
    });
    keys_->set_on_key([this](detail::Key key, bool) { return _key(key); });
    keys_->set_where([this] {
        const auto [lefts, rights] = _rects();
        const QRectF* rect = cursor_ ? rect_of(cursor_->side == LEFT ? lefts : rights, cursor_->id) : nullptr;
        return rect ? *rect : QRectF();
    });
    // For a left card "cat" joined to "kitten", one of three left cards joined and nothing picked,
    // this gives "cat in the left column, joined to kitten" and "no card chosen, 1 of 3 joined".
    keys_->set_say([this] {
        const auto text_of = [this](const CardRef& card) {
            for (const paper::Choice& item : card.side == LEFT ? left_ : right_)
                if (item.id == card.id) return item.text;
            return QString();
        };
        detail::KeyCursor::Said said;
        if (cursor_) {
            said.cursor = text_of(*cursor_) + (cursor_->side == LEFT ? QStringLiteral(" in the left column")
                                                                     : QStringLiteral(" in the right column"));
            for (const auto& [lid, rid] : pairs_)
                if ((cursor_->side == LEFT ? lid : rid) == cursor_->id)
                    said.cursor += QStringLiteral(", joined to ") + text_of(CardRef{cursor_->side == LEFT ? RIGHT : LEFT,
                                                                                    cursor_->side == LEFT ? rid : lid});
        }
        said.chosen = picked_ ? text_of(*picked_) + QStringLiteral(" chosen, waiting for its match")
                              : QStringLiteral("no card chosen");
        said.chosen += QStringLiteral(", %1 of %2 joined").arg(pairs_.size()).arg(left_.size());
        return said;
    });
    keys_->tell();
}

// Every left card gets an entry, null while it has no line: with left cards a and b and a joined
// to x, the result is a: x, b: null. Pairs are looked up by left card, so one whose left id is no
// item of the question does not appear.
Json MatchWidget::value() const
{
    Json map = Json::object();
    for (const paper::Choice& item : left_) {
        Json partner = nullptr;
        for (const auto& [lid, rid] : pairs_)
            if (lid == item.id) partner = json::from_qstring(rid);
        map[item.id.toStdString()] = partner;
    }
    return map;
}

void MatchWidget::set_value(const Json& value)
{
    pairs_.clear();
    if (value.is_object()) {
        for (const auto& [key, rid] : value.items()) {
            // value() writes null for a card without a line; skipping it here makes a stored
            // answer come back as it was.
            if (!rid.is_string()) continue;
            const QString right_id = json::to_qstring(rid);
            // Only the right id is checked. A pair with an unknown left id is kept in pairs_ but
            // gets no colour, so _paint_lines() passes over it.
            const bool known = std::any_of(right_.begin(), right_.end(),
                                           [&](const paper::Choice& c) { return c.id == right_id; });
            if (known) pairs_.emplace_back(QString::fromStdString(key), right_id);
        }
    }
    keys_->tell();
    update();
}

// Unlike set_value(), this reports the change to listeners. A picked card stays picked.
void MatchWidget::clear()
{
    pairs_.clear();
    keys_->tell();
    update();
    emit changed();
}

// _rects() measures with this font and _paint_card() draws with it; if the two differed, text
// could outgrow its card.
QFont MatchWidget::_card_font() const
{
    QFont text_font = font();
    text_font.setPixelSize(19);
    text_font.setBold(true);
    return text_font;
}

// At width 560 a card is 0.36 * 560 = 201.6 wide and the gap is held at 120, so the right column
// spans 341.6 to 543.2. At width 1000 cards stop at 300, the gap grows to 360 and the right column
// ends at 980, 20 px from the edge. Each column lists its cards in the order of its items, which
// paintEvent() relies on.
std::pair<MatchWidget::Rects, MatchWidget::Rects> MatchWidget::_rects(int width) const
{
    const double w = width;
    const double card_w = std::min(300.0, 0.36 * w);
    const double gap = std::max(w - 2 * card_w - 40, 120.0);
    const double x_left = 20;
    const double x_right = 20 + card_w + gap;
    const QFont text_font = _card_font();
    // A card is as tall as its text needs at the card's width, at least CARD_H.
    const auto column = [&](const std::vector<paper::Choice>& items, double x) {
        Rects rects;
        // The cards start below the 24 px strip that holds the hint. Each column stacks on its
        // own, so cards in the same row need not line up once their heights differ.
        double y = 34;
        for (const paper::Choice& item : items) {
            // Cutting the width down to a whole number measures the text slightly narrower than it
            // is painted, so the drawn lines do not need more room than was reserved.
            const int text_h = wrapped_text::height_for(item.text, text_font, int(card_w) - 2 * CARD_PAD_X);
            const double h = std::max<double>(CARD_H, text_h + 2 * CARD_PAD_Y);
            rects.emplace_back(item.id, QRectF(x, y, card_w, h));
            y += h + GAP;
        }
        return rects;
    };
    return {column(left_, x_left), column(right_, x_right)};
}

std::pair<MatchWidget::Rects, MatchWidget::Rects> MatchWidget::_rects() const
{
    return _rects(width());
}

int MatchWidget::heightForWidth(int width) const
{
    const auto [lefts, rights] = _rects(width);
    // Cards are stacked downwards, so the last one of a column is its lowest, and the taller
    // column decides. With both empty, the start of the columns stands in.
    double bottom = 34;
    for (const Rects* column : {&lefts, &rights})
        if (!column->empty()) bottom = std::max(bottom, column->back().second.bottom());
    // Room under the last card for the keyboard's frame round it.
    return int(std::ceil(bottom)) + GAP + 6;
}

void MatchWidget::resizeEvent(QResizeEvent* event)
{
    QuestionWidget::resizeEvent(event);
    // Cards grow with their text as the widget narrows: the widget takes the room.
    const int wanted = heightForWidth(width());
    // A new minimum height can resize the widget and lead back here; at an unchanged width the
    // second pass finds the height equal and stops.
    if (wanted != minimumHeight()) setMinimumHeight(wanted);
}

// The dot lies 14 px outside the card, on the side that faces the other column.
QPointF MatchWidget::_dot(const QRectF& rect, const QString& side)
{
    if (side == LEFT) return {rect.right() + 14, rect.center().y()};
    return {rect.left() - 14, rect.center().y()};
}

const QRectF* MatchWidget::_rect_of(const std::pair<Rects, Rects>& columns, const CardRef& card)
{
    return rect_of(card.side == LEFT ? columns.first : columns.second, card.id);
}

QRectF MatchWidget::card_rect(const CardRef& card) const
{
    // The columns are held in a local because the pointer found next goes into them; the result is
    // copied out before they go.
    const auto columns = _rects();
    const QRectF* rect = _rect_of(columns, card);
    return rect ? *rect : QRectF();
}

QPointF MatchWidget::dot_of(const CardRef& card) const
{
    const auto columns = _rects();
    const QRectF* rect = _rect_of(columns, card);
    return rect ? _dot(*rect, card.side) : QPointF();
}

// The area of a card reaches 26 px towards the other column, which takes in the centre of its dot
// 14 px out, and 4 px on the other sides. The gap is at least 120 px, so the areas of the two
// columns (26 + 26) cannot meet.
std::optional<CardRef> MatchWidget::card_at(const QPointF& pos) const
{
    const auto [lefts, rights] = _rects();
    for (const auto& [id, rect] : lefts)
        if (rect.adjusted(-4, -4, 26, 4).contains(pos)) return CardRef{LEFT, id};
    for (const auto& [id, rect] : rights)
        if (rect.adjusted(-26, -4, 4, 4).contains(pos)) return CardRef{RIGHT, id};
    return std::nullopt;
}

// The two cards must be of opposite sides, in either order. Each card ends up with at most one
// line: from a-x and b-y, joining a to y first removes b-y and then turns a-x into a-y, leaving b
// and x free.
void MatchWidget::_join(const CardRef& a, const CardRef& b)
{
    const QString& lid = a.side == LEFT ? a.id : b.id;
    const QString& rid = a.side == LEFT ? b.id : a.id;
    std::erase_if(pairs_, [&](const auto& entry) { return entry.second == rid; });
    auto own = std::find_if(pairs_.begin(), pairs_.end(), [&](const auto& entry) { return entry.first == lid; });
    if (own != pairs_.end())
        own->second = rid;
    else
        pairs_.emplace_back(lid, rid);
    emit changed();
}

void MatchWidget::_unjoin(const CardRef& hit)
{
    const auto before = pairs_.size();
    if (hit.side == LEFT)
        std::erase_if(pairs_, [&](const auto& entry) { return entry.first == hit.id; });
    else
        std::erase_if(pairs_, [&](const auto& entry) { return entry.second == hit.id; });
    // A card without a line changes nothing, so listeners are not told.
    if (pairs_.size() != before) emit changed();
}

// A tap beside the cards drops the pick, and a tap across from the picked card joins the two. Any
// other tap takes the card's line away and picks it: with a joined to x, tapping a frees both, and
// tapping y then makes a-y. Tapping the picked card again leaves it picked.
void MatchWidget::_tap(const std::optional<CardRef>& hit)
{
    if (!hit) {
        picked_.reset();
    } else if (picked_ && picked_->side != hit->side) {
        _join(CardRef(*picked_), *hit);
        picked_.reset();
    } else {
        _unjoin(*hit);
        picked_ = *hit;
    }
    // The keyboard's cursor follows the mouse, so the arrow keys go on from the card last tapped.
    if (hit) cursor_ = *hit;
    keys_->tell();
    update();
}

bool MatchWidget::_key(detail::Key key)
{
    if (!cursor_) return false;
    if (key == detail::Key::tap) {
        // A copy is needed because _tap() writes cursor_, and _next_to_do() must still know which
        // card was tapped.
        const CardRef tapped = *cursor_;
        _tap(tapped);
        cursor_ = _next_to_do(tapped);
        return true;
    }
    const auto index_in = [](const std::vector<paper::Choice>& items, const QString& id) {
        const auto it = std::find_if(items.begin(), items.end(), [&](const paper::Choice& c) { return c.id == id; });
        // An id not found counts as the first row.
        return it == items.end() ? 0 : static_cast<int>(it - items.begin());
    };
    const std::vector<paper::Choice>& own = cursor_->side == LEFT ? left_ : right_;
    int row = index_in(own, cursor_->id);
    QString side = cursor_->side;
    if (key == detail::Key::up) --row;
    if (key == detail::Key::down) ++row;
    if (key == detail::Key::left) side = LEFT;
    if (key == detail::Key::right) side = RIGHT;
    const std::vector<paper::Choice>& column = side == LEFT ? left_ : right_;
    if (column.empty()) return true;
    // Left and Right keep the row as far as the other column reaches: from index 4, a column of
    // three cards gives index 2. Up and Down stop at the ends, and the key counts as used even
    // when the cursor stays.
    row = std::clamp(row, 0, static_cast<int>(column.size()) - 1);
    cursor_ = CardRef{side, column[static_cast<std::size_t>(row)].id};
    return true;
}

bool MatchWidget::_joined(const CardRef& card) const
{
    return std::any_of(pairs_.begin(), pairs_.end(),
                       [&](const auto& entry) { return (card.side == LEFT ? entry.first : entry.second) == card.id; });
}

CardRef MatchWidget::_next_to_do(const CardRef& tapped) const
{
    // _tap() on a card either picks it or completes a pair, so a pick still standing here means a
    // partner is wanted, and none means a pair was just made.
    if (picked_) {
        // A card waits for its partner: the first free card of the other
        // column, else the other column's card in the same row.
        const bool from_left = picked_->side == LEFT;
        const std::vector<paper::Choice>& other = from_left ? right_ : left_;
        const QString side = from_left ? RIGHT : LEFT;
        if (other.empty()) return tapped;
        for (const paper::Choice& item : other)
            if (!_joined(CardRef{side, item.id})) return CardRef{side, item.id};
        const std::vector<paper::Choice>& own = from_left ? left_ : right_;
        std::size_t row = 0;
        while (row < own.size() && own[row].id != picked_->id) ++row;
        // If the picked card is at index 3 and the other column has two cards, min(3, 1) selects
        // the last one.
        return CardRef{side, other[std::min(row, other.size() - 1)].id};
    }
    // A pair was made: the next left card without a line, after the pair's own
    // left card and round to the top; with every left card joined, where it was.
    const QString joined_left = tapped.side == LEFT ? tapped.id : [&] {
        // The tap that completed the pair was on a right card, so its left partner is looked up in
        // pairs_.
        for (const auto& [lid, rid] : pairs_)
            if (rid == tapped.id) return lid;
        return QString();
    }();
    std::size_t from = 0;
    while (from < left_.size() && left_[from].id != joined_left) ++from;
    // Counting from 1 visits the pair's own left card last. With left cards a, b, c and b just
    // joined, the order is c, a, b. An empty column skips the loop, so the remainder by zero is
    // not reached.
    for (std::size_t step = 1; step <= left_.size(); ++step) {
        const paper::Choice& item = left_[(from + step) % left_.size()];
        if (!_joined(CardRef{LEFT, item.id})) return CardRef{LEFT, item.id};
    }
    return tapped;
}

void MatchWidget::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled()) return;
    const QPointF pos = event->position();
    _tap(card_at(pos));
    // A press that completed a pair has cleared the pick, so no drag starts from it; otherwise the
    // dashed line starts at the pointer.
    if (picked_) drag_to_ = pos;
    update();
}

void MatchWidget::mouseMoveEvent(QMouseEvent* event)
{
    hover_ = card_at(event->position());
    // A move event carries the held buttons in buttons(), whereas button() names none.
    if (picked_ && (event->buttons() & Qt::LeftButton)) drag_to_ = event->position();
    update();
}

void MatchWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (picked_ && drag_to_) {
        const std::optional<CardRef> hit = card_at(event->position());
        // Releasing on the same card, its own column or empty ground keeps the pick, so a plain
        // click works as the first of two taps. Only a release on a card across makes the pair
        // here.
        if (hit && hit->side != picked_->side) {
            _join(CardRef(*picked_), *hit);
            picked_.reset();
            // _join() does not renew the description, and it has to be done after the pick is
            // cleared, or the card would still be described as waiting.
            keys_->tell();
        }
    }
    // This happens on every release, so the dashed line goes away even when no pair was made.
    drag_to_.reset();
    update();
}

void MatchWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto [lefts, rights] = _rects();

    QFont font = p.font();
    font.setPixelSize(13);
    p.setFont(font);
    p.setPen(QColor(QStringLiteral("#6B6880")));
    p.drawText(QRectF(0, 0, width(), 24), Qt::AlignLeft | Qt::AlignVCenter, HINT);

    const std::map<QString, QColor> colour_of = _line_colours();
    // The rects share the index of their items. Lines are painted after the cards and the cursor
    // frame last, so each lies over what came before.
    for (std::size_t i = 0; i < left_.size(); ++i) _paint_card(p, left_[i], lefts[i].second, LEFT, colour_of);
    for (std::size_t i = 0; i < right_.size(); ++i) _paint_card(p, right_[i], rights[i].second, RIGHT, colour_of);
    _paint_lines(p, lefts, rights, colour_of);
    _paint_cursor(p, lefts, rights);
}

std::map<QString, QColor> MatchWidget::_line_colours() const
{
    // A colour belongs to the left card's place, not to the order of joining, so removing one line
    // does not recolour the others. After eight cards the colours repeat: the ninth has that of
    // the first.
    std::map<QString, QColor> colour_of;
    for (std::size_t i = 0; i < left_.size(); ++i)
        colour_of.emplace(left_[i].id, QColor(LINE_COLOURS[static_cast<qsizetype>(i % 8)]));
    return colour_of;
}

void MatchWidget::_paint_card(QPainter& p, const paper::Choice& item, const QRectF& rect, const QString& side,
                              const std::map<QString, QColor>& colour_of) const
{
    // The card's partner; of several lines to one right card, the last drawn.
    std::optional<QString> partner;
    for (const auto& [lid, rid] : pairs_) {
        if (side == LEFT && lid == item.id) partner = rid;
        if (side != LEFT && rid == item.id) partner = lid;
    }
    // The fallback is a temporary, so the conditional yields a temporary string whose life this
    // reference extends to the end of the function.
    const QString& lid = side == LEFT ? item.id : partner.value_or(QString());
    const auto colour = colour_of.find(lid);
    // A right card joined to an id that is no left item has no colour: shown as free.
    const bool joined = partner && colour != colour_of.end();
    const bool selected = picked_ && picked_->side == side && picked_->id == item.id;
    const bool hovered = hover_ && hover_->side == side && hover_->id == item.id;

    // The line's colour takes precedence over the mark of a picked card, and the dot below uses
    // the same border colour.
    const QColor border = joined     ? colour->second
                          : selected ? QColor(QStringLiteral("#5B21B6"))
                                     : QColor(QStringLiteral("#CFCBE3"));
    p.setPen(QPen(border, joined || selected ? 3 : 2));
    p.setBrush(selected || hovered ? QColor(QStringLiteral("#EEEBFA")) : QColor(Qt::white));
    p.drawRoundedRect(rect, 12, 12);

    p.setFont(_card_font());
    p.setPen(QColor(QStringLiteral("#1F1B2E")));
    // Broken between words, and inside a word wider than the card; the
    // card is as tall as its lines.
    wrapped_text::draw(p, rect.adjusted(CARD_PAD_X, CARD_PAD_Y, -CARD_PAD_X, -CARD_PAD_Y), item.text, p.font(),
                       Qt::AlignCenter);

    p.setPen(QPen(border, 2));
    p.setBrush(joined ? border : QColor(Qt::white));
    p.drawEllipse(_dot(rect, side), DOT, DOT);
}

void MatchWidget::_paint_lines(QPainter& p, const Rects& lefts, const Rects& rights,
                               const std::map<QString, QColor>& colour_of) const
{
    for (const auto& [lid, rid] : pairs_) {
        const QRectF* from = rect_of(lefts, lid);
        const QRectF* to = rect_of(rights, rid);
        const auto colour = colour_of.find(lid);
        // A line needs both cards and the colour of its left one; a pair with an unknown id is
        // passed over.
        if (!from || !to || colour == colour_of.end()) continue;
        p.setPen(QPen(colour->second, 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(_dot(*from, LEFT), _dot(*to, RIGHT));
    }

    // During a drag a dashed line runs from the picked card's dot to the pointer.
    if (picked_ && drag_to_) {
        const Rects& column = picked_->side == LEFT ? lefts : rights;
        if (const QRectF* rect = rect_of(column, picked_->id)) {
            p.setPen(QPen(QColor(QStringLiteral("#5B21B6")), 4, Qt::DashLine, Qt::RoundCap));
            p.drawLine(_dot(*rect, picked_->side), *drag_to_);
        }
    }
}

void MatchWidget::_paint_cursor(QPainter& p, const Rects& lefts, const Rects& rights) const
{
    if (cursor_ && keys_->shown()) {
        const Rects& column = cursor_->side == LEFT ? lefts : rights;
        if (const QRectF* rect = rect_of(column, cursor_->id)) {
            p.setPen(QPen(detail::focus_colour(), 3));
            p.setBrush(Qt::NoBrush);
            // The frame stands 5 px outside the card, within the room heightForWidth() leaves
            // under the last one.
            p.drawRoundedRect(rect->adjusted(-5, -5, 5, 5), 15, 15);
        }
    }
}

}  // namespace ilvor::question_widgets
