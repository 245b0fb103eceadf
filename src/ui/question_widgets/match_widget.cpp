#include "ui/question_widgets/match_widget.h"

#include "ui/question_widgets/key_cursor.h"
#include "ui/wrapped_text.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <map>

namespace ilvor::question_widgets {

namespace {

const QString LEFT = QStringLiteral("L");
const QString RIGHT = QStringLiteral("R");

const QString HINT = QStringLiteral(
    "  Join each pair with a line: drag from one dot to the other, or tap one item and then its match.");

const QRectF* rect_of(const std::vector<std::pair<QString, QRectF>>& rects, const QString& id)
{
    for (const auto& [key, rect] : rects)
        if (key == id) return &rect;
    return nullptr;
}

}  // namespace

MatchWidget::MatchWidget(paper::Question q) : QuestionWidget(std::move(q)), left(question().left), right(question().right)
{
    const auto rows = static_cast<int>(std::max(left.size(), right.size()));
    setMinimumHeight(40 + rows * (CARD_H + GAP));
    setMinimumWidth(560);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    keys = new detail::KeyCursor(this, QStringLiteral("Matching cards: arrow keys to move, Space to choose"));
    keys->set_on_focus([this] {
        if (cursor) return;
        if (!left.empty())
            cursor = CardRef{LEFT, left.front().id};
        else if (!right.empty())
            cursor = CardRef{RIGHT, right.front().id};
    });
    keys->set_on_key([this](detail::Key key, bool) { return _key(key); });
    keys->set_where([this] {
        const auto [lefts, rights] = _rects();
        const QRectF* rect = cursor ? rect_of(cursor->side == LEFT ? lefts : rights, cursor->id) : nullptr;
        return rect ? *rect : QRectF();
    });
}

Json MatchWidget::value() const
{
    Json map = Json::object();
    for (const paper::Choice& item : left) {
        Json partner = nullptr;
        for (const auto& [lid, rid] : pairs)
            if (lid == item.id) partner = json::from_qstring(rid);
        map[item.id.toStdString()] = partner;
    }
    return map;
}

void MatchWidget::set_value(const Json& value)
{
    pairs.clear();
    if (value.is_object()) {
        for (const auto& [key, rid] : value.items()) {
            if (!rid.is_string()) continue;
            const QString right_id = json::to_qstring(rid);
            const bool known = std::any_of(right.begin(), right.end(),
                                           [&](const paper::Choice& c) { return c.id == right_id; });
            if (known) pairs.emplace_back(QString::fromStdString(key), right_id);
        }
    }
    update();
}

void MatchWidget::clear()
{
    pairs.clear();
    update();
    emit changed();
}

std::pair<MatchWidget::Rects, MatchWidget::Rects> MatchWidget::_rects() const
{
    const double w = width();
    const double card_w = std::min(300.0, 0.36 * w);
    const double gap = std::max(w - 2 * card_w - 40, 120.0);
    const double x_left = 20;
    const double x_right = 20 + card_w + gap;
    const auto column = [&](const std::vector<paper::Choice>& items, double x) {
        Rects rects;
        for (std::size_t i = 0; i < items.size(); ++i)
            rects.emplace_back(items[i].id, QRectF(x, 34 + static_cast<double>(i) * (CARD_H + GAP), card_w, CARD_H));
        return rects;
    };
    return {column(left, x_left), column(right, x_right)};
}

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

std::optional<CardRef> MatchWidget::card_at(const QPointF& pos) const
{
    const auto [lefts, rights] = _rects();
    for (const auto& [id, rect] : lefts)
        if (rect.adjusted(-4, -4, 26, 4).contains(pos)) return CardRef{LEFT, id};
    for (const auto& [id, rect] : rights)
        if (rect.adjusted(-26, -4, 4, 4).contains(pos)) return CardRef{RIGHT, id};
    return std::nullopt;
}

void MatchWidget::_join(const CardRef& a, const CardRef& b)
{
    const QString& lid = a.side == LEFT ? a.id : b.id;
    const QString& rid = a.side == LEFT ? b.id : a.id;
    std::erase_if(pairs, [&](const auto& entry) { return entry.second == rid; });
    auto own = std::find_if(pairs.begin(), pairs.end(), [&](const auto& entry) { return entry.first == lid; });
    if (own != pairs.end())
        own->second = rid;
    else
        pairs.emplace_back(lid, rid);
    emit changed();
}

void MatchWidget::_unjoin(const CardRef& hit)
{
    const auto before = pairs.size();
    if (hit.side == LEFT)
        std::erase_if(pairs, [&](const auto& entry) { return entry.first == hit.id; });
    else
        std::erase_if(pairs, [&](const auto& entry) { return entry.second == hit.id; });
    if (pairs.size() != before) emit changed();
}

void MatchWidget::_tap(const std::optional<CardRef>& hit)
{
    if (!hit) {
        picked.reset();
    } else if (picked && picked->side != hit->side) {
        _join(CardRef(*picked), *hit);
        picked.reset();
    } else {
        _unjoin(*hit);
        picked = *hit;
    }
    if (hit) cursor = *hit;
    update();
}

bool MatchWidget::_key(detail::Key key)
{
    if (!cursor) return false;
    if (key == detail::Key::tap) {
        const CardRef tapped = *cursor;
        _tap(tapped);
        cursor = _next_to_do(tapped);
        return true;
    }
    const auto index_in = [](const std::vector<paper::Choice>& items, const QString& id) {
        const auto it = std::find_if(items.begin(), items.end(), [&](const paper::Choice& c) { return c.id == id; });
        return it == items.end() ? 0 : static_cast<int>(it - items.begin());
    };
    const std::vector<paper::Choice>& own = cursor->side == LEFT ? left : right;
    int row = index_in(own, cursor->id);
    QString side = cursor->side;
    if (key == detail::Key::up) --row;
    if (key == detail::Key::down) ++row;
    if (key == detail::Key::left) side = LEFT;
    if (key == detail::Key::right) side = RIGHT;
    const std::vector<paper::Choice>& column = side == LEFT ? left : right;
    if (column.empty()) return true;
    row = std::clamp(row, 0, static_cast<int>(column.size()) - 1);
    cursor = CardRef{side, column[static_cast<std::size_t>(row)].id};
    return true;
}

bool MatchWidget::_joined(const CardRef& card) const
{
    return std::any_of(pairs.begin(), pairs.end(),
                       [&](const auto& entry) { return (card.side == LEFT ? entry.first : entry.second) == card.id; });
}

CardRef MatchWidget::_next_to_do(const CardRef& tapped) const
{
    if (picked) {
        // A card waits for its partner: the first free card of the other
        // column, else the other column's card in the same row.
        const bool from_left = picked->side == LEFT;
        const std::vector<paper::Choice>& other = from_left ? right : left;
        const QString side = from_left ? RIGHT : LEFT;
        if (other.empty()) return tapped;
        for (const paper::Choice& item : other)
            if (!_joined(CardRef{side, item.id})) return CardRef{side, item.id};
        const std::vector<paper::Choice>& own = from_left ? left : right;
        std::size_t row = 0;
        while (row < own.size() && own[row].id != picked->id) ++row;
        return CardRef{side, other[std::min(row, other.size() - 1)].id};
    }
    // A pair was made: the next left card without a line, after the pair's own
    // left card and round to the top; with every left card joined, where it was.
    const QString joined_left = tapped.side == LEFT ? tapped.id : [&] {
        for (const auto& [lid, rid] : pairs)
            if (rid == tapped.id) return lid;
        return QString();
    }();
    std::size_t from = 0;
    while (from < left.size() && left[from].id != joined_left) ++from;
    for (std::size_t step = 1; step <= left.size(); ++step) {
        const paper::Choice& item = left[(from + step) % left.size()];
        if (!_joined(CardRef{LEFT, item.id})) return CardRef{LEFT, item.id};
    }
    return tapped;
}

void MatchWidget::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled()) return;
    const QPointF pos = event->position();
    _tap(card_at(pos));
    if (picked) drag_to = pos;
    update();
}

void MatchWidget::mouseMoveEvent(QMouseEvent* event)
{
    hover = card_at(event->position());
    if (picked && (event->buttons() & Qt::LeftButton)) drag_to = event->position();
    update();
}

void MatchWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (picked && drag_to) {
        const std::optional<CardRef> hit = card_at(event->position());
        if (hit && hit->side != picked->side) {
            _join(CardRef(*picked), *hit);
            picked.reset();
        }
    }
    drag_to.reset();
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

    std::map<QString, QColor> colour_of;
    for (std::size_t i = 0; i < left.size(); ++i)
        colour_of.emplace(left[i].id, QColor(LINE_COLOURS[static_cast<qsizetype>(i % 8)]));
    std::map<QString, QString> joined_right;
    for (const auto& [lid, rid] : pairs) joined_right[rid] = lid;

    const auto paint_card = [&](const paper::Choice& item, const QRectF& rect, const QString& side) {
        std::optional<QString> partner;
        if (side == LEFT) {
            for (const auto& [lid, rid] : pairs)
                if (lid == item.id) partner = rid;
        } else if (auto found = joined_right.find(item.id); found != joined_right.end()) {
            partner = found->second;
        }
        const QString& lid = side == LEFT ? item.id : partner.value_or(QString());
        const auto colour = colour_of.find(lid);
        // A right card joined to an id that is no left item has no colour: shown as free.
        const bool joined = partner && colour != colour_of.end();
        const bool selected = picked && picked->side == side && picked->id == item.id;
        const bool hovered = hover && hover->side == side && hover->id == item.id;

        const QColor border = joined     ? colour->second
                              : selected ? QColor(QStringLiteral("#5B21B6"))
                                         : QColor(QStringLiteral("#CFCBE3"));
        p.setPen(QPen(border, joined || selected ? 3 : 2));
        p.setBrush(selected || hovered ? QColor(QStringLiteral("#EEEBFA")) : QColor(Qt::white));
        p.drawRoundedRect(rect, 12, 12);

        QFont text_font = font;
        text_font.setPixelSize(19);
        text_font.setBold(true);
        p.setFont(text_font);
        p.setPen(QColor(QStringLiteral("#1F1B2E")));
        // Broken between words, and inside a word wider than the card; what does
        // not fit is clipped at the rectangle.
        wrapped_text::draw(p, rect.adjusted(12, 4, -12, -4), item.text, p.font(), Qt::AlignCenter);

        p.setPen(QPen(border, 2));
        p.setBrush(joined ? border : QColor(Qt::white));
        p.drawEllipse(_dot(rect, side), DOT, DOT);
    };
    for (std::size_t i = 0; i < left.size(); ++i) paint_card(left[i], lefts[i].second, LEFT);
    for (std::size_t i = 0; i < right.size(); ++i) paint_card(right[i], rights[i].second, RIGHT);

    for (const auto& [lid, rid] : pairs) {
        const QRectF* from = rect_of(lefts, lid);
        const QRectF* to = rect_of(rights, rid);
        const auto colour = colour_of.find(lid);
        if (!from || !to || colour == colour_of.end()) continue;
        p.setPen(QPen(colour->second, 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(_dot(*from, LEFT), _dot(*to, RIGHT));
    }

    if (picked && drag_to) {
        const Rects& column = picked->side == LEFT ? lefts : rights;
        if (const QRectF* rect = rect_of(column, picked->id)) {
            p.setPen(QPen(QColor(QStringLiteral("#5B21B6")), 4, Qt::DashLine, Qt::RoundCap));
            p.drawLine(_dot(*rect, picked->side), *drag_to);
        }
    }

    if (cursor && keys->shown()) {
        const Rects& column = cursor->side == LEFT ? lefts : rights;
        if (const QRectF* rect = rect_of(column, cursor->id)) {
            p.setPen(QPen(detail::focus_colour(), 3));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(rect->adjusted(-5, -5, 5, 5), 15, 15);
        }
    }
}

}  // namespace ilvor::question_widgets
