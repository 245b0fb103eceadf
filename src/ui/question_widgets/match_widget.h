#pragma once
// Matching questions: two painted columns of cards joined by coloured lines,
// drawn by dragging from one card to a card of the other column or by tapping
// one card and then the other. Each card has at most one line; tapping a
// joined card removes its line. Everything is painted; there are no child widgets.
// From the keyboard, the arrow keys move a cursor from card to card and Space
// or Enter taps the card under it; the cursor then moves on to the next thing
// to do (the other column for a partner, then the next card without a line).

#include "ui/question_widgets/question_widget.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QStringList>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class QPainter;

namespace ilvor::question_widgets {

// Line colours by the position of the left item, repeating after eight.
inline const QStringList LINE_COLOURS = {
    QStringLiteral("#5B21B6"), QStringLiteral("#D97706"), QStringLiteral("#15803D"), QStringLiteral("#DB2777"),
    QStringLiteral("#2563EB"), QStringLiteral("#B91C1C"), QStringLiteral("#0D9488"), QStringLiteral("#7C3AED"),
};

// One card: side "L" (left column) or "R" (right column) and the item's id.
struct CardRef {
    QString side;
    QString id;

    bool operator==(const CardRef&) const = default;
};

namespace detail {
class KeyCursor;
enum class Key;
}

class MatchWidget : public QuestionWidget {
    Q_OBJECT

public:
    static constexpr int CARD_H = 64;  // height of a card of one or two lines; a longer text makes it taller
    static constexpr int CARD_PAD_X = 12;  // room beside a card's text
    static constexpr int CARD_PAD_Y = 4;   // room above and below a card's text
    static constexpr int GAP = 16;     // space between two cards of a column
    static constexpr int DOT = 9;      // radius of a card's dot

    explicit MatchWidget(paper::Question question);

    // Every left id, in left order, mapped to the right id joined to it or null.
    Json value() const override;
    // Takes the lines of a map from left id to right id (null counts as empty);
    // entries whose right id is no right item are dropped. Emits nothing.
    void set_value(const Json& value) override;
    // Removes every line and emits changed(), also when there was none.
    void clear();

    // The height the cards need at `width`: each card is as tall as its text.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // The rectangle of a card for the current width; empty for no such card.
    QRectF card_rect(const CardRef& card) const;
    // The centre of a card's dot; a null point for no such card.
    QPointF dot_of(const CardRef& card) const;
    // The card whose hit area holds pos, or none.
    std::optional<CardRef> card_at(const QPointF& pos) const;
    // The card waiting to be joined, or none.
    std::optional<CardRef> picked_card() const { return picked_; }
    // The card under the pointer at its last move, or none.
    std::optional<CardRef> hovered_card() const { return hover_; }
    // The free end of the line being dragged, or none.
    std::optional<QPointF> drag_end() const { return drag_to_; }
    // The lines, left id to right id, in the order they were first drawn.
    const std::vector<std::pair<QString, QString>>& lines() const { return pairs_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Card id to its rectangle, in column order.
    using Rects = std::vector<std::pair<QString, QRectF>>;

    std::vector<paper::Choice> left_;
    std::vector<paper::Choice> right_;
    // Left id to right id, in the order the lines were first drawn.
    std::vector<std::pair<QString, QString>> pairs_;
    std::optional<CardRef> picked_;   // the card waiting to be joined
    std::optional<QPointF> drag_to_;  // the free end of the drag line while pressed
    std::optional<CardRef> hover_;    // the card under the pointer at the last move
    std::optional<CardRef> cursor_;   // the keyboard's card: the first left card once focused, then moved by the keys
    detail::KeyCursor* keys_ = nullptr;

    // The cards' rectangles for the current width, or for `width` (left column, right column).
    std::pair<Rects, Rects> _rects() const;
    std::pair<Rects, Rects> _rects(int width) const;
    QFont _card_font() const;
    // The centre of a card's dot, 14 px outside the card's inner edge.
    static QPointF _dot(const QRectF& rect, const QString& side);
    // A tap on a card, or on no card: joins it to the picked card of the other
    // column, or removes its line and picks it; no card drops the pick.
    void _tap(const std::optional<CardRef>& hit);
    // An arrow key moves the cursor: up and down in its column, left and right
    // to the same row of that column (its last card when shorter); Space or
    // Enter taps the cursor's card.
    bool _key(detail::Key key);
    // Where the keyboard's cursor goes after Space tapped `tapped`: to the other
    // column while a card waits for its partner, to the next left card without
    // a line once a pair is made.
    CardRef _next_to_do(const CardRef& tapped) const;
    bool _joined(const CardRef& card) const;
    // The rectangle of a card among the columns' rectangles, or null.
    static const QRectF* _rect_of(const std::pair<Rects, Rects>& columns, const CardRef& card);
    void _join(const CardRef& a, const CardRef& b);
    void _unjoin(const CardRef& hit);
    // The painting, in order: the cards, then the lines over them, then the
    // keyboard's ring; each left card's line colour by its id.
    std::map<QString, QColor> _line_colours() const;
    void _paint_card(QPainter& p, const paper::Choice& item, const QRectF& rect, const QString& side,
                     const std::map<QString, QColor>& colour_of) const;
    void _paint_lines(QPainter& p, const Rects& lefts, const Rects& rights,
                      const std::map<QString, QColor>& colour_of) const;
    void _paint_cursor(QPainter& p, const Rects& lefts, const Rects& rights) const;
};

}  // namespace ilvor::question_widgets
