// The match widget: card geometry, taps and drags that draw and remove lines,
// the map it stores, and the line colours it paints.
#include "ui/question_widgets/match_widget.h"

#include "support/sample_papers.h"
#include "test_widgets1_support.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include "support/qt_printers.h"

using namespace ilvor;
using namespace widgets1_test;
using question_widgets::CardRef;
using question_widgets::MatchWidget;

namespace {

paper::Question match(int lefts, int rights)
{
    paper::Question q{.id = "m1", .number = 1, .type = "match", .marks = 2, .prompt = "Match"};
    for (int i = 1; i <= lefts; ++i) q.left.push_back({QStringLiteral("l%1").arg(i), QStringLiteral("Left %1").arg(i), {}});
    for (int i = 1; i <= rights; ++i)
        q.right.push_back({QStringLiteral("r%1").arg(i), QStringLiteral("Right %1").arg(i), {}});
    return q;
}

// The card at index of a column, in the question's order.
CardRef card_of(const MatchWidget& w, const char* side, int index)
{
    const auto& column = QString(side) == "L" ? w.question().left : w.question().right;
    return CardRef{side, column.at(static_cast<std::size_t>(index)).id};
}

QRectF rect_of(const MatchWidget& w, const char* side, int index) { return w.card_rect(card_of(w, side, index)); }

QPointF centre(const MatchWidget& w, const char* side, int index) { return rect_of(w, side, index).center(); }

void tap(MatchWidget& w, QPointF pos) { QTest::mouseClick(&w, Qt::LeftButton, {}, pos.toPoint()); }
void tap(MatchWidget& w, const char* side, int index) { tap(w, centre(w, side, index)); }

void move_held(MatchWidget& w, QPointF pos)
{
    QMouseEvent move(QEvent::MouseMove, pos, w.mapToGlobal(pos), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &move);
}

// Press on one point, move there with the button held, release on another.
void drag(MatchWidget& w, QPointF from, QPointF to)
{
    QTest::mousePress(&w, Qt::LeftButton, {}, from.toPoint());
    move_held(w, to);
    EXPECT_EQ(w.drag_end(), to);
    QTest::mouseRelease(&w, Qt::LeftButton, {}, to.toPoint());
}

using Pairs = std::vector<std::pair<QString, QString>>;

CardRef card(const char* side, const char* id) { return CardRef{side, id}; }

}  // namespace

TEST(MatchWidget, CardsFollowTheWidth)
{
    MatchWidget w(match(3, 4));
    EXPECT_EQ(w.minimumHeight(), 360);
    EXPECT_EQ(w.minimumWidth(), 560);
    EXPECT_EQ(w.value(), Json({{"l1", nullptr}, {"l2", nullptr}, {"l3", nullptr}}));

    w.resize(560, 360);
    EXPECT_DOUBLE_EQ(rect_of(w, "L", 0).width(), 201.6);
    EXPECT_DOUBLE_EQ(rect_of(w, "L", 0).left(), 20);
    EXPECT_DOUBLE_EQ(rect_of(w, "R", 0).left(), 341.6);
    EXPECT_DOUBLE_EQ(rect_of(w, "R", 0).right(), 543.2);
    EXPECT_DOUBLE_EQ(rect_of(w, "R", 3).top(), 274);
    EXPECT_EQ(w.dot_of(card("L", "l1")), QPointF(235.6, 66));
    EXPECT_EQ(w.dot_of(card("R", "r1")), QPointF(327.6, 66));

    w.resize(1000, 360);
    EXPECT_DOUBLE_EQ(rect_of(w, "L", 0).width(), 300);
    EXPECT_DOUBLE_EQ(rect_of(w, "R", 0).left(), 680);

    // Hit areas reach 26 px toward the dot and 4 px elsewhere, edges included.
    EXPECT_EQ(w.card_at({346, 40}), card("L", "l1"));
    EXPECT_EQ(w.card_at({347, 40}), std::nullopt);
    EXPECT_EQ(w.card_at({654, 34 + 64 + 4}), card("R", "r1"));
    EXPECT_EQ(w.card_at({654, 34 + 64 + 5}), std::nullopt);
    EXPECT_EQ(w.card_at({700, 10}), std::nullopt);
}

TEST(MatchWidget, TapsJoinCardsAndTheMapMarksAsTheKeyExpects)
{
    const paper::Question& q = fixture_question("match");  // Bird, Bee | Hive, Nest, Den
    MatchWidget w(q);
    show(w, {800, 400});
    Recorder rec(w);
    EXPECT_FALSE(grading::is_answered(q, w.value()));

    tap(w, "L", 0);
    EXPECT_EQ(w.picked_card(), card("L", "l1"));
    EXPECT_TRUE(rec.seen.empty());
    tap(w, "R", 1);
    EXPECT_EQ(w.picked_card(), std::nullopt);
    EXPECT_EQ(rec.seen, std::vector<Json>{Json({{"l1", "r2"}, {"l2", nullptr}})});
    EXPECT_TRUE(grading::is_answered(q, w.value()));

    // Right card first works too.
    tap(w, "R", 0);
    tap(w, "L", 1);
    EXPECT_EQ(w.value(), Json({{"l1", "r2"}, {"l2", "r1"}}));
    EXPECT_EQ(marks_for(q, w.value()), 2);
    EXPECT_EQ(rec.seen.size(), 2u);
}

TEST(MatchWidget, PickingMovesWithoutEmittingUntilALineIsRemoved)
{
    MatchWidget w(match(3, 3));
    show(w, {800, 400});
    Recorder rec(w);

    tap(w, "L", 0);
    tap(w, "L", 0);  // the picked card again: still picked
    EXPECT_EQ(w.picked_card(), card("L", "l1"));
    tap(w, "L", 2);  // another card of the same column takes the pick
    EXPECT_EQ(w.picked_card(), card("L", "l3"));
    tap(w, QPointF(790, 390));  // empty space drops it
    EXPECT_EQ(w.picked_card(), std::nullopt);
    EXPECT_TRUE(rec.seen.empty());

    tap(w, "L", 0);
    tap(w, "R", 0);
    rec.seen.clear();
    // Pressing a joined card with nothing picked removes its line and picks it.
    tap(w, "R", 0);
    EXPECT_EQ(rec.seen.size(), 1u);
    EXPECT_TRUE(w.lines().empty());
    EXPECT_EQ(w.picked_card(), card("R", "r1"));
}

TEST(MatchWidget, AJoinReplacesTheOldLinesOfBothCardsWithOneEmission)
{
    MatchWidget w(match(3, 3));
    show(w, {800, 400});
    w.set_value(Json({{"l1", "r1"}, {"l2", "r2"}}));
    Recorder rec(w);

    // A right card already joined to another left card leaves it.
    tap(w, "L", 2);
    tap(w, "R", 0);
    EXPECT_EQ(w.lines(), (Pairs{{"l2", "r2"}, {"l3", "r1"}}));
    EXPECT_EQ(rec.seen.size(), 1u);

    // With a right card picked, a left card with a line swaps to it in place.
    tap(w, "R", 2);
    tap(w, "L", 1);
    EXPECT_EQ(w.lines(), (Pairs{{"l2", "r3"}, {"l3", "r1"}}));
    EXPECT_EQ(rec.seen.size(), 2u);
    EXPECT_EQ(w.value(), Json({{"l1", nullptr}, {"l2", "r3"}, {"l3", "r1"}}));
}

TEST(MatchWidget, DraggingJoinsOnlyOverACardOfTheOtherColumn)
{
    MatchWidget w(match(2, 2));
    show(w, {800, 400});
    Recorder rec(w);

    drag(w, centre(w, "L", 0), centre(w, "R", 1));
    EXPECT_EQ(w.lines(), (Pairs{{"l1", "r2"}}));
    EXPECT_EQ(w.picked_card(), std::nullopt);
    EXPECT_EQ(w.drag_end(), std::nullopt);
    EXPECT_EQ(rec.seen.size(), 1u);

    // From a dot, released over empty space: the press removed the line, the
    // card stays picked and the drag line is gone.
    const QPointF dot = w.dot_of(card("L", "l2"));
    drag(w, dot, {400, 380});
    EXPECT_EQ(w.picked_card(), card("L", "l2"));
    EXPECT_EQ(w.drag_end(), std::nullopt);
    drag(w, centre(w, "L", 1), centre(w, "L", 0));  // over the same column
    EXPECT_EQ(w.picked_card(), card("L", "l2"));
    EXPECT_EQ(w.lines(), (Pairs{{"l1", "r2"}}));
    EXPECT_EQ(rec.seen.size(), 1u);

    // A move without a button only lights the card under the pointer. The
    // pointer comes from another card first: a move to where an earlier test
    // left it would send no event at all.
    QTest::mouseMove(&w, centre(w, "L", 0).toPoint());
    QTest::mouseMove(&w, centre(w, "R", 0).toPoint());
    EXPECT_EQ(w.hovered_card(), card("R", "r1"));
    EXPECT_EQ(w.drag_end(), std::nullopt);
}

TEST(MatchWidget, SetValueAndClear)
{
    MatchWidget w(match(2, 2));
    Recorder rec(w);
    w.set_value(Json({{"l2", "r1"}, {"l1", "nope"}, {"zz", "r2"}, {"l1", nullptr}}));
    EXPECT_EQ(w.lines(), (Pairs{{"l2", "r1"}, {"zz", "r2"}}));
    EXPECT_EQ(w.value(), Json({{"l1", nullptr}, {"l2", "r1"}}));  // unknown left ids are never reported

    // Two left ids on one right card both stay until that card is joined again.
    w.set_value(Json({{"l1", "r1"}, {"l2", "r1"}}));
    EXPECT_EQ(w.value(), Json({{"l1", "r1"}, {"l2", "r1"}}));
    show(w, {800, 400});
    tap(w, "L", 0);
    tap(w, "R", 0);
    EXPECT_EQ(w.lines(), (Pairs{{"l1", "r1"}}));

    w.set_value(nullptr);
    EXPECT_TRUE(w.lines().empty());
    EXPECT_EQ(rec.seen.size(), 2u);  // only the taps emitted: l1's line removed, then joined
    w.clear();
    EXPECT_EQ(rec.seen.size(), 3u);  // clear() emits even without lines
}

TEST(MatchWidget, DisabledWidgetTakesNoTaps)
{
    MatchWidget w(match(2, 2));
    show(w, {800, 400});
    w.setEnabled(false);
    Recorder rec(w);
    tap(w, "L", 0);
    tap(w, "R", 0);
    EXPECT_EQ(w.picked_card(), std::nullopt);
    EXPECT_TRUE(w.lines().empty());
    EXPECT_TRUE(rec.seen.empty());
}

TEST(MatchWidget, LinesTakeTheColourOfTheirLeftItemEveryEighthRepeating)
{
    MatchWidget w(match(9, 2));
    w.resize(800, w.minimumHeight());
    w.set_value(Json({{"l9", "r1"}, {"l2", "r2"}}));
    const QImage image = w.grab().toImage();
    const auto line_colour = [&](int l, int r) {
        const QPointF a = w.dot_of(card_of(w, "L", l));
        const QPointF b = w.dot_of(card_of(w, "R", r));
        return image.pixelColor(((a + b) / 2).toPoint()).name();
    };
    EXPECT_EQ(line_colour(8, 0), "#5b21b6");
    EXPECT_EQ(line_colour(1, 1), "#d97706");

    // A line whose left id is no left item is not drawn, and its right card
    // shows as free (a white dot) instead of failing the paint.
    w.set_value(Json({{"zz", "r1"}}));
    const QImage free = w.grab().toImage();
    EXPECT_EQ(free.pixelColor(w.dot_of(card("R", "r1")).toPoint()).name(), "#ffffff");
}

// Each left card takes one line and each right card one line: a key that joins
// two left items to one right item can never be drawn in full. Every match
// question of the sample papers is drawn here tap by tap, as a child draws it,
// and must earn its full marks.
TEST(MatchWidget, EverySampleMatchKeyCanBeDrawnForFullMarks)
{
    int questions = 0;
    for (const QString& path : ilvor::testing::sample_files()) {
        const paper::LoadedPaper loaded = paper::load_paper(path);
        for (const paper::Question& q : loaded.paper.questions()) {
            if (q.type != QStringLiteral("match")) continue;
            ++questions;
            SCOPED_TRACE(path.toStdString() + " " + q.id.toStdString());
            MatchWidget w(q);
            show(w, {800, w.minimumHeight()});
            const auto index_of = [](const std::vector<paper::Choice>& items, const QString& id) {
                const auto it = std::find_if(items.begin(), items.end(), [&](const paper::Choice& c) { return c.id == id; });
                return it == items.end() ? -1 : static_cast<int>(it - items.begin());
            };
            const Json& pairs = loaded.key.at(q.id)["pairs"];
            for (const auto& [left_id, right_id] : pairs.items()) {
                const int l = index_of(w.question().left, QString::fromStdString(left_id));
                const int r = index_of(w.question().right, json::to_qstring(right_id));
                ASSERT_GE(l, 0);
                ASSERT_GE(r, 0);
                tap(w, "L", l);
                tap(w, "R", r);
            }
            EXPECT_EQ(grading::grade_question(q, loaded.key.at(q.id), w.value()).score, q.marks) << w.value().dump();
        }
    }
    EXPECT_GT(questions, 0);
}

// From the keyboard: the cursor starts on the first left card, the arrows move
// it (Left and Right keep the row where the column has it), and Space or Enter
// taps its card as the mouse does. After a tap the cursor goes on to the next
// thing to do: a card waiting for its partner sends it to the other column's
// first free card, a pair made to the next left card without a line. The
// cursor is painted only with the focus, and not after a mouse press gave the
// focus.
TEST(MatchWidget, TheKeyboardMovesACursorAndTapsItsCard)
{
    MatchWidget w(match(3, 2));
    show(w, {800, w.minimumHeight()});
    EXPECT_EQ(w.accessibleName(), "Matching cards: arrow keys to move, Space to choose");
    const auto ring_at = [&](const CardRef& c) {
        const QRectF rect = w.card_rect(c);
        if (rect.isEmpty()) return QColor();
        return w.grab().toImage().pixelColor(QPointF(rect.left() - 5, rect.center().y()).toPoint());
    };
    EXPECT_FALSE(is_focus_colour(ring_at(card("L", "l1"))));
    ASSERT_TRUE(focus_by_tab(w));
    Recorder rec(w);

    struct Step {
        std::vector<QKeyCombination> keys;
        CardRef cursor;
        std::optional<CardRef> picked;
        Json value;
    };
    const Json none = Json({{"l1", nullptr}, {"l2", nullptr}, {"l3", nullptr}});
    const Json first = Json({{"l1", "r1"}, {"l2", nullptr}, {"l3", nullptr}});
    const Json both = Json({{"l1", "r1"}, {"l2", "r2"}, {"l3", nullptr}});
    const Step steps[] = {
        {{}, card("L", "l1"), {}, none},
        {{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, card("L", "l3"), {}, none},  // stops at the last card
        {{Qt::Key_Right}, card("R", "r2"), {}, none},                             // the right column is shorter
        {{Qt::Key_Up, Qt::Key_Space}, card("L", "l1"), card("R", "r1"), none},    // a right card waits: to the left
        {{Qt::Key_Space}, card("L", "l2"), {}, first},                           // joined: the next free left card
        {{Qt::Key_Return}, card("R", "r2"), card("L", "l2"), first},             // the first free right card
        {{Qt::Key_Enter}, card("L", "l3"), {}, both},
        // A joined card tapped loses its line and waits; the freed card is next.
        {{Qt::Key_Up, Qt::Key_Up, Qt::Key_Space}, card("R", "r1"), card("L", "l1"),
         Json({{"l1", nullptr}, {"l2", "r2"}, {"l3", nullptr}})},
        // Every right card joined: the row of the waiting card in the other column.
        {{Qt::Key_Space, Qt::Key_Down, Qt::Key_Space}, card("R", "r2"), card("L", "l3"), both},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        press_keys(w, s.keys);
        EXPECT_TRUE(is_focus_colour(ring_at(s.cursor))) << i;
        EXPECT_EQ(w.picked_card(), s.picked) << i;
        EXPECT_EQ(w.value(), s.value) << i;
        EXPECT_EQ(w.drag_end(), std::nullopt) << i;  // no drag line from the keyboard
    }
    EXPECT_EQ(rec.seen.size(), 4u);  // three joins and one line removed
    EXPECT_TRUE(is_focus_colour(ring_at(card("R", "r2"))));
    EXPECT_FALSE(is_focus_colour(ring_at(card("L", "l3"))));

    // A mouse tap moves the cursor to its card but hides it until a key is used.
    tap(w, "L", 2);
    EXPECT_FALSE(is_focus_colour(ring_at(card("L", "l3"))));
    press_keys(w, {Qt::Key_Up});  // from the tapped card: the cursor was there
    EXPECT_TRUE(is_focus_colour(ring_at(card("L", "l2"))));

    // Without the focus no cursor is painted.
    w.clearFocus();
    EXPECT_FALSE(is_focus_colour(ring_at(card("L", "l2"))));
}
