// The ordering widget: the shuffled start, moves by button and by drag, and
// the null answer until the child has moved something.
#include "ui/question_widgets/ordering_widget.h"

#include "support/ui/buttons.h"
#include "test_widgets1_support.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include "support/qt_printers.h"

using namespace ilvor;
using namespace widgets1_test;
using question_widgets::OrderingWidget;

namespace {

using ilvor::testing::find_button;

// The list the child reorders.
QListWidget* list_of(const OrderingWidget& w) { return w.findChild<QListWidget*>(); }

QStringList ids(const OrderingWidget& w)
{
    QStringList out;
    for (int row = 0; row < list_of(w)->count(); ++row) out << list_of(w)->item(row)->data(Qt::UserRole).toString();
    return out;
}

QStringList texts(const OrderingWidget& w)
{
    QStringList out;
    for (int row = 0; row < list_of(w)->count(); ++row) out << list_of(w)->item(row)->text();
    return out;
}

Json as_json(const QStringList& list)
{
    Json out = Json::array();
    for (const QString& s : list) out.push_back(json::from_qstring(s));
    return out;
}

void press(OrderingWidget& w, const QString& text) { QTest::mouseClick(find_button(w, text), Qt::LeftButton); }

const QString UP = QStringLiteral("\u25B2  Up");
const QString DOWN = QStringLiteral("\u25BC  Down");

}  // namespace

TEST(OrderingWidget, StartsInTheSharedShuffledOrderAndUnanswered)
{
    const paper::Question& q = fixture_question("ordering");
    OrderingWidget w(q);
    QStringList shuffled;
    for (const paper::Choice& c : paper::display_order(q)) shuffled << c.id;
    EXPECT_EQ(ids(w), shuffled);
    EXPECT_EQ(list_of(w)->currentRow(), 0);
    EXPECT_EQ(list_of(w)->dragDropMode(), QAbstractItemView::InternalMove);
    ASSERT_NE(find_button(w, UP), nullptr);
    ASSERT_NE(find_button(w, DOWN), nullptr);
    EXPECT_EQ(w.value(), Json(nullptr));
    EXPECT_FALSE(grading::is_answered(q, w.value()));
}

TEST(OrderingWidget, ButtonsMoveTheCurrentRowAndAnswerTheQuestion)
{
    const paper::Question& q = fixture_question("ordering");
    OrderingWidget w(q);
    show(w);
    Recorder rec(w);
    const QStringList start = ids(w);

    // Nothing above the first row, nothing below the last.
    press(w, UP);
    list_of(w)->setCurrentRow(3);
    press(w, DOWN);
    EXPECT_TRUE(rec.seen.empty());
    EXPECT_EQ(w.value(), Json(nullptr));
    EXPECT_EQ(list_of(w)->currentRow(), 3);

    list_of(w)->setCurrentRow(0);
    press(w, DOWN);
    QStringList moved = start;
    moved.swapItemsAt(0, 1);
    EXPECT_EQ(rec.seen, std::vector<Json>{as_json(moved)});
    EXPECT_EQ(list_of(w)->currentRow(), 1);  // the moved item stays selected

    // Back up: the shown order is the start again, but it is now an answer.
    press(w, UP);
    EXPECT_EQ(w.value(), as_json(start));
    EXPECT_TRUE(grading::is_answered(q, w.value()));

    // Walk the items into the right order by buttons alone: i2, i1, i4, i3.
    const QStringList right_order = {"i2", "i1", "i4", "i3"};
    for (const QString& id : right_order) {
        const int from = static_cast<int>(ids(w).indexOf(id));
        const int to = static_cast<int>(right_order.indexOf(id));
        list_of(w)->setCurrentRow(from);
        for (int i = from; i > to; --i) press(w, UP);
    }
    EXPECT_EQ(w.value(), Json({"i2", "i1", "i4", "i3"}));
    EXPECT_EQ(marks_for(q, w.value()), 2);
}

TEST(OrderingWidget, ADragIsOneReorder)
{
    OrderingWidget w(fixture_question("ordering"));
    Recorder rec(w);
    QStringList order = ids(w);

    // A drop within the list moves the model's row, as the view's drop does.
    ASSERT_TRUE(list_of(w)->model()->moveRow({}, 2, {}, 0));
    order.move(2, 0);
    EXPECT_EQ(rec.seen, std::vector<Json>{as_json(order)});

    // A drop on its own place moves nothing and emits nothing.
    EXPECT_FALSE(list_of(w)->model()->moveRow({}, 1, {}, 1));
    EXPECT_EQ(rec.seen.size(), 1u);
}

TEST(OrderingWidget, SetValueRebuildsTheRowsFromTheIds)
{
    OrderingWidget w(fixture_question("ordering"));  // 12, 5, 30, 19 as i1..i4
    Recorder rec(w);
    w.set_value(Json::array());
    w.set_value(nullptr);
    EXPECT_EQ(w.value(), Json(nullptr));

    w.set_value(Json({"i3", "zz", "i1"}));
    EXPECT_EQ(texts(w), QStringList({"30", "zz", "12"}));
    EXPECT_EQ(w.value(), Json({"i3", "zz", "i1"}));
    EXPECT_TRUE(rec.seen.empty());
}

// The order is seen only by where the rows stand: each row says its place,
// and Up and Down say which row they move and where it is now.
TEST(OrderingWidget, EachRowAndTheMoveButtonsSayThePlace)
{
    OrderingWidget w(fixture_question("ordering"));
    // What the list's rows are called, top to bottom: the text a screen
    // reader reads for each cell.
    const auto rows_said = [&] {
        QStringList said;
        for (int row = 0; row < list_of(w)->count(); ++row)
            said << list_of(w)->item(row)->data(Qt::AccessibleTextRole).toString();
        return said;
    };
    const auto moves = [&] { return find_button(w, UP)->accessibleDescription(); };
    const QStringList start = texts(w);
    const QString of = QStringLiteral(" of %1").arg(start.size());
    const auto placed = [&](const QStringList& texts) {
        QStringList said;
        for (int i = 0; i < texts.size(); ++i) said << texts[i] + QStringLiteral(", %1").arg(i + 1) + of;
        return said;
    };
    EXPECT_EQ(rows_said(), placed(start));
    EXPECT_EQ(moves(), "Moves " + start[0] + ", now 1" + of);
    press(w, DOWN);
    EXPECT_EQ(rows_said(), placed(texts(w)));
    EXPECT_EQ(texts(w)[1], start[0]);
    EXPECT_EQ(moves(), "Moves " + start[0] + ", now 2" + of);
    EXPECT_EQ(find_button(w, DOWN)->accessibleDescription(), moves());
    list_of(w)->setCurrentRow(0);
    EXPECT_EQ(moves(), "Moves " + start[1] + ", now 1" + of);
}
