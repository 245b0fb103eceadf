// The drawn area and the widgets built on it: the clock (boxes for hours and
// minutes), the number line (taps snap to marks) and counting objects.
#include "ui/question_widgets/clock_widget.h"
#include "ui/question_widgets/counting.h"
#include "ui/question_widgets/drawn_area.h"
#include "ui/question_widgets/number_line_widget.h"

#include "support/ui/answering.h"
#include "support/ui/question_parts.h"
#include "test_widgets2_support.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <gtest/gtest.h>
#include "support/qt_printers.h"

using namespace ilvor;
using namespace widgets2_test;
using question_widgets::ClockWidget;
using question_widgets::CountObjectsWidget;
using question_widgets::NumberLineWidget;
using question_widgets::detail::Drawing;

namespace {

// The drawn area of a number line.
Drawing* line_of(const NumberLineWidget& w) { return w.findChild<Drawing*>(); }

// The text passed to entry picks which of the clock's two line edits is meant, so a renamed box
// breaks the tests through these two helpers.
QLineEdit* hours_of(const ClockWidget& w) { return ilvor::testing::entry<QLineEdit>(w, QStringLiteral("Hours")); }
QLineEdit* minutes_of(const ClockWidget& w) { return ilvor::testing::entry<QLineEdit>(w, QStringLiteral("Minutes")); }

}  // namespace

namespace {

// Collects labels at any depth, in the order findChildren returns them. Comparing the whole list
// therefore also shows that no further label exists, while contains() checks only for presence.
QStringList label_texts(QWidget& w)
{
    QStringList texts;
    for (auto* l : w.findChildren<QLabel*>()) texts << l->text();
    return texts;
}

}  // namespace

// The host is made far larger than the area, so a layout that stretched its child would change the
// 260 x 260 size.
TEST(DrawingArea, KeepsItsSizeAndPaintsItsWholeRectangle)
{
    // The callback holds this vector by reference. It is declared before the host, which owns the
    // area once the layout takes it, so the vector is destroyed after the last possible paint.
    std::vector<QRectF> painted;
    QWidget host;
    auto* layout = new QHBoxLayout(&host);
    auto* area = new Drawing([&](QPainter&, const QRectF& rect) { painted.push_back(rect); }, 260, 260);
    layout->addWidget(area);
    host.resize(900, 700);
    host.show();
    (void)host.grab();
    EXPECT_EQ(area->size(), QSize(260, 260));
    // This must stop the test, because back() on an empty vector is undefined. The last entry is
    // read since showing and grabbing may each have painted.
    ASSERT_FALSE(painted.empty());
    EXPECT_EQ(painted.back(), QRectF(0, 0, 260, 260));

    // An error inside the painting callback stays inside the paint event. It is
    // reported once the paint is over, and once only, however often the area paints.
    ilvor::testing::Answering answers;
    Drawing failing([](QPainter&, const QRectF&) { throw std::runtime_error("boom"); }, 20, 20);
    EXPECT_NO_THROW((void)failing.grab());
    // The report waits for the event loop. Both failing paints happen before processEvents() runs,
    // so the single "boom" further down shows that the second paint added no report of its own.
    EXPECT_TRUE(answers.errors.empty());
    EXPECT_NO_THROW((void)failing.grab());
    QCoreApplication::processEvents();
    EXPECT_EQ(answers.errors, std::vector<QString>{QStringLiteral("boom")});
}

// ---- clock ----

TEST(ClockWidget, ValueJoinsTheTrimmedBoxesWithTwoDigitMinutes)
{
    struct Case {
        const char *hours, *minutes, *value;
    };
    // Minutes without hours give an empty value, while hours without minutes count as a full hour.
    // Minutes are padded, so "3" and "5" become "3:05", but hours stay as typed, so "03" keeps its
    // zero.
    const Case cases[] = {
        {"", "", ""}, {"", "30", ""}, {"3", "", "3:00"}, {"3", "5", "3:05"}, {"12", "45", "12:45"}, {"03", "30", "03:30"},
    };
    for (const Case& c : cases) {
        // A fresh widget for each case, because keyClicks adds to the text already in a box.
        ClockWidget w(fixture_question("clock"));
        Recorder rec(w);
        QTest::keyClicks(hours_of(w), c.hours);
        QTest::keyClicks(minutes_of(w), c.minutes);
        EXPECT_EQ(w.value(), Json(c.value)) << c.hours << ":" << c.minutes;
        EXPECT_EQ(rec.seen.size(), std::strlen(c.hours) + std::strlen(c.minutes));  // one per keystroke
    }
}

TEST(ClockWidget, BoxesTakeTwoDigitsAndNothingElse)
{
    ClockWidget w(fixture_question("clock"));
    Recorder rec(w);
    for (QLineEdit* box : {hours_of(w), minutes_of(w)}) {
        // Of these six keys only the "1" gets in. The next two are "2", which fills the box, and
        // "9", which is refused, leaving "12".
        QTest::keyClicks(box, "a-.+ 1");
        QTest::keyClicks(box, "29");
        EXPECT_EQ(box->text(), "12");
        EXPECT_EQ(box->width(), 90);
    }
    // Two accepted digits in each of two boxes make four emissions, so a refused key must emit
    // nothing.
    EXPECT_EQ(rec.seen.size(), 4u);
    EXPECT_TRUE(label_texts(w).contains("Write the time:"));
    EXPECT_TRUE(label_texts(w).contains("hours : minutes   (for example 3 : 30)"));
}

TEST(ClockWidget, SetValueSplitsAtTheFirstColonUnchanged)
{
    ClockWidget w(fixture_question("clock"));
    Recorder rec(w);
    w.set_value("7:05");
    // The boxes are filled one after the other and each change emits, so a listener also receives
    // a half-set time. Only the last emission is checked for the full value.
    EXPECT_EQ(rec.seen.size(), 2u);  // both boxes changed
    EXPECT_EQ(rec.seen.back(), Json("7:05"));

    struct Case {
        Json stored;
        const char *hours, *minutes, *value;
    };
    // The boxes show the stored text as it is, and value() does the tidying: " 3 : 5" keeps its
    // spaces in the boxes but reads back as "3:05". Text set this way is not held to two digits,
    // so "30:15" fits in the minutes box, and 75 minutes pass without a range check. The number 0
    // empties both boxes, just as null does.
    const Case cases[] = {
        {"7", "7", "", "7:00"},
        {nullptr, "", "", ""},
        {"", "", "", ""},
        {0, "", "", ""},
        {"3:30:15", "3", "30:15", "3:30:15"},
        {" 3 : 5", " 3 ", " 5", "3:05"},
        {"13:75", "13", "75", "13:75"},
    };
    // One widget goes through all the cases, so the null case also shows that the 7 stored before
    // it is wiped.
    for (const Case& c : cases) {
        w.set_value(c.stored);
        EXPECT_EQ(hours_of(w)->text(), c.hours) << c.stored.dump();
        EXPECT_EQ(minutes_of(w)->text(), c.minutes) << c.stored.dump();
        EXPECT_EQ(w.value(), Json(c.value)) << c.stored.dump();
    }
}

TEST(ClockWidget, TypedTimeMarksAsTheKeyExpects)
{
    const paper::Question& q = fixture_question("clock");
    ClockWidget w(q, fixture_dir());
    EXPECT_FALSE(grading::is_answered(q, w.value()));
    QTest::keyClicks(hours_of(w), "3");
    QTest::keyClicks(minutes_of(w), "30");
    EXPECT_TRUE(grading::is_answered(q, w.value()));
    EXPECT_EQ(marks_for(q, w.value()), 1);
    // Goes through the same marking as the typed time, so the mark must follow the replaced value
    // and drop from 1 to 0.
    w.set_value("4:30");
    EXPECT_EQ(marks_for(q, w.value()), 0);
}

// ---- number line ----

namespace {

// Designated initialisers must keep the order in which paper::Question declares its fields. Fields
// not named here take their defaults.
paper::Question line_question(double start, double end, double step)
{
    return {.id = "nl", .number = 1, .type = "number_line", .marks = 1, .prompt = "Mark it",
            .line_start = start, .line_end = end, .line_step = step};
}

// Coordinates are those of the drawn area, not of the whole widget, and x loses its fraction. No
// release is sent, so the tests using this rely on the choice being made on the press itself.
void press_at(NumberLineWidget& w, double x, int y = 75)
{
    QTest::mousePress(line_of(w), Qt::LeftButton, {}, QPoint(static_cast<int>(x), y));
}

}  // namespace

TEST(NumberLineWidget, APressChoosesTheNearestMarkTheSmallerOnATie)
{
    NumberLineWidget w(line_question(0, 10, 1));
    show(w, {800, 300});
    // The marks of this line run from x = 30 to x = 670, which leaves 30 px free at each side of
    // the 700 px area: 640 px over ten steps is 64 px a step.
    EXPECT_EQ(line_of(w)->size(), QSize(700, 130));
    EXPECT_EQ(w.findChild<QLabel*>()->text(), "Tap the right place on the number line.");
    EXPECT_EQ(w.value(), Json(""));

    // Presses beyond the end marks are held to them: 695 gives 10 and 4 gives 0. Mark 3 is at 30 +
    // 3 * 64 = 222 and mark 4 at 286, so 254 is 32 px from both and takes 3, while 255 is nearer
    // to 4.
    struct Case {
        int x;
        const char* value;
    };
    // Marks lie 64 px apart from x = 30; 254 is halfway between 3 and 4.
    for (const Case& c : {Case{30, "0"}, Case{670, "10"}, Case{695, "10"}, Case{4, "0"}, Case{254, "3"}, Case{255, "4"},
                          Case{222, "3"}}) {
        press_at(w, c.x, 5);  // the band above the line counts too
        EXPECT_EQ(w.value(), Json(c.value)) << c.x;
    }

    // Four steps put the marks 160 px apart, so x = 350 is the third mark, 0.5. The last mark
    // reads "1", without decimals.
    NumberLineWidget quarters(line_question(0, 1, 0.25));
    show(quarters, {800, 300});
    press_at(quarters, 350);
    EXPECT_EQ(quarters.value(), Json("0.5"));
    press_at(quarters, 670);
    EXPECT_EQ(quarters.value(), Json("1"));
}

TEST(NumberLineWidget, EveryTapEmitsButALockedLineTakesNone)
{
    NumberLineWidget w(line_question(0, 10, 1));
    show(w, {800, 300});
    Recorder rec(w);
    press_at(w, 222);
    press_at(w, 222);
    // The second press lands on the mark already chosen and still emits, so listeners must accept
    // the same value twice in a row.
    EXPECT_EQ(rec.seen, (std::vector<Json>{Json("3"), Json("3")}));

    // Disabling the widget disables the drawn area inside it too, so the press changes nothing and
    // the earlier answer stays.
    w.setEnabled(false);
    press_at(w, 670);
    EXPECT_EQ(w.value(), Json("3"));
    EXPECT_EQ(rec.seen.size(), 2u);
}

TEST(NumberLineWidget, SetValueReadsNumbersAndTextsWithoutSnapping)
{
    // With marks only at 2, 2.5 and 3, the cases can store values between marks (2.25) and beyond
    // the ends (0, 7 and 1000000). All of them must be kept as they are.
    NumberLineWidget w(line_question(2, 3, 0.5));
    Recorder rec(w);
    struct Case {
        Json stored;
        // Empty means no marker, which has to stay distinct from a marker at 0.
        std::optional<double> marker;
        const char* value;
    };
    // Texts may have spaces around the number, a plus sign or an exponent, and "1e+06" reads back
    // as "1000000". The whole text must be a finite number: "2.5x", "nan" and "inf" leave no
    // marker, and neither does an array, even one holding a single number.
    const Case cases[] = {
        {"2.25", 2.25, "2.25"}, {" 2.5 ", 2.5, "2.5"}, {7, 7.0, "7"},     {0, 0.0, "0"},    {"0", 0.0, "0"},
        {"1e+06", 1e6, "1000000"}, {"+3", 3.0, "3"}, {"abc", {}, ""},    {nullptr, {}, ""}, {"", {}, ""},
        {"nan", {}, ""},       {"inf", {}, ""},       {Json::array({2}), {}, ""}, {"2.5x", {}, ""},
    };
    for (const Case& c : cases) {
        // Without this reset, a case expecting no marker could pass merely because the case before
        // it had left none.
        w.set_value(Json(2));  // start from a marker each time
        w.set_value(c.stored);
        EXPECT_EQ(w.marked(), c.marker) << c.stored.dump();
        EXPECT_EQ(w.value(), Json(c.value)) << c.stored.dump();
    }
    // Here set_value is silent, unlike in the clock, where the changed boxes emit.
    EXPECT_TRUE(rec.seen.empty());
}

TEST(NumberLineWidget, FixtureLineMarksAsTheKeyExpects)
{
    const paper::Question& q = fixture_question("number_line");
    NumberLineWidget w(q, fixture_dir());
    show(w, {800, 300});
    EXPECT_FALSE(grading::is_answered(q, w.value()));
    press_at(w, 30 + 64 * 7);
    EXPECT_EQ(w.value(), Json("7"));
    EXPECT_TRUE(grading::is_answered(q, w.value()));
    EXPECT_EQ(marks_for(q, w.value()), 1);
}

// ---- counting ----

TEST(CountObjectsWidget, AsksForTheObjectsItDraws)
{
    struct Case {
        const char* object;
        const char* question;
        bool drawn;
    };
    // "fish" keeps its form in the plural. An object the widget has no words for falls back to the
    // plain question but still gets a drawn area; only an empty name leaves the area out.
    for (const Case& c : {Case{"apple", "How many apples?", true}, Case{"fish", "How many fish?", true},
                          Case{"", "How many?", false}, Case{"unicorn", "How many?", true}}) {
        paper::Question q = fixture_question("count_objects");
        q.count_object = c.object;
        q.count_n = 7;
        CountObjectsWidget w(q);
        EXPECT_EQ(label_texts(w), QStringList{c.question}) << c.object;
        const auto areas = w.findChildren<Drawing*>();
        EXPECT_EQ(areas.size(), c.drawn ? 1 : 0) << c.object;
        // The count above is a non-fatal check, so the list may be empty here and indexing it
        // would be invalid.
        if (!areas.isEmpty()) {
            EXPECT_EQ(areas[0]->size(), QSize(580, 250));
        }
        EXPECT_EQ(ilvor::testing::entry<QLineEdit>(w)->width(), 130);
    }
}

TEST(CountObjectsWidget, TheSameQuestionAlwaysLaysOutTheSameObjects)
{
    const paper::Question& q = fixture_question("count_objects");
    CountObjectsWidget a(q), b(q);
    // The first image is compared with a second widget, to show that the layout comes from the
    // question and not from the instance, and then with a second paint of the same widget, to show
    // that repainting does not move the objects.
    const QImage first = a.findChild<Drawing*>()->grab().toImage();
    EXPECT_EQ(first, b.findChild<Drawing*>()->grab().toImage());
    EXPECT_EQ(first, a.findChild<Drawing*>()->grab().toImage());
    // Something was drawn: not every pixel has the background's colour.
    int drawn = 0;
    // Every fourth pixel both ways is enough: a 580 x 250 area gives 145 * 63 = 9135 samples, of
    // which more than 100 must differ from the corner.
    for (int y = 0; y < first.height(); y += 4)
        for (int x = 0; x < first.width(); x += 4)
            if (first.pixel(x, y) != first.pixel(0, 0)) ++drawn;
    EXPECT_GT(drawn, 100);

    // Only the id differs in this copy, so a different image means that the id takes part in the
    // arrangement.
    paper::Question other = q;
    other.id = "another";
    CountObjectsWidget c(other);
    EXPECT_NE(first, c.findChild<Drawing*>()->grab().toImage());
}

TEST(CountObjectsWidget, TheBoxTextIsTheAnswerAsTyped)
{
    const paper::Question& q = fixture_question("count_objects");
    CountObjectsWidget w(q, fixture_dir());
    Recorder rec(w);
    EXPECT_EQ(w.value(), Json(""));
    EXPECT_FALSE(grading::is_answered(q, w.value()));
    // The box does not check that its text is a number: the comma is kept, and a lone "-" below is
    // an answer too.
    QTest::keyClicks(ilvor::testing::entry<QLineEdit>(w), "3,5");
    EXPECT_EQ(w.value(), Json("3,5"));
    EXPECT_EQ(rec.seen.size(), 3u);
    ilvor::testing::entry<QLineEdit>(w)->clear();
    QTest::keyClicks(ilvor::testing::entry<QLineEdit>(w), "-");
    EXPECT_EQ(w.value(), Json("-"));

    rec.seen.clear();
    w.set_value(6);
    // The number 6 becomes the text "6". The box held "-" before, so this is one change and one
    // emission.
    EXPECT_EQ(rec.seen, std::vector<Json>{Json("6")});
    EXPECT_EQ(marks_for(q, w.value()), 1);
    w.set_value("6");
    EXPECT_EQ(rec.seen.size(), 1u);  // nothing changed, nothing emitted
    w.set_value(nullptr);
    EXPECT_EQ(w.value(), Json(""));
}

// From the keyboard: the ring starts on the mark of the answer (or the first
// mark), Left and Right move it a mark, Space or Enter chooses its mark as a
// tap does; Up and Down are left to the page. The ring and the focus frame are
// painted only while the line has the focus.
TEST(NumberLineWidget, TheKeyboardMovesARingAndChoosesItsMark)
{
    NumberLineWidget w(line_question(0, 10, 1));
    show(w, {800, 300});
    EXPECT_EQ(line_of(w)->accessibleName(), "Number line: Left and Right arrow keys to move, Space to choose");
    // The ring's left edge at a mark: marks lie 64 px apart from x = 30, the line at y = 75.
    const auto ring_at = [&](int mark) {
        return is_focus_colour(line_of(w)->grab().toImage().pixelColor(30 + 64 * mark - 24, 95));
    };
    EXPECT_FALSE(ring_at(0));
    ASSERT_TRUE(focus_by_tab(*line_of(w)));
    // Starts recording only after the focus has arrived, so the list at the end holds what the
    // keys caused.
    Recorder rec(w);
    EXPECT_TRUE(ring_at(0));
    // A pixel at the left edge, halfway down the 130 px area, stands for the focus frame.
    EXPECT_TRUE(is_focus_colour(line_of(w)->grab().toImage().pixelColor(1, 65)));

    struct Step {
        std::vector<QKeyCombination> keys;
        std::size_t ring;
        const char* value;
    };
    // The steps share one widget, so each starts from the ring left by the one before. Shift with
    // Right still moves one mark, from 0 to 1. End does nothing: the ring goes from 1 to 2 with
    // the Right after it, where a jump to the end would have left it at 10.
    const Step steps[] = {
        {{Qt::Key_Right, Qt::Key_Right, Qt::Key_Right}, 3, ""},
        {{Qt::Key_Space}, 3, "3"},
        {{Qt::Key_Left, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left, Qt::Key_Return}, 0, "0"},  // stops at the first mark
        {{Qt::ShiftModifier | Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}, 1, "0"},
        {{Qt::Key_End, Qt::Key_Right, Qt::Key_Enter}, 2, "2"},
    };
    for (const Step& s : steps) {
        press_keys(*line_of(w), s.keys);
        EXPECT_TRUE(ring_at(static_cast<int>(s.ring))) << s.value;
        EXPECT_EQ(w.value(), Json(s.value));
    }
    // Three choosing keys, three emissions: moving the ring reports nothing.
    EXPECT_EQ(rec.seen, (std::vector<Json>{Json("3"), Json("0"), Json("2")}));
    EXPECT_TRUE(ring_at(2));

    line_of(w)->clearFocus();
    EXPECT_FALSE(ring_at(2));
    EXPECT_FALSE(is_focus_colour(line_of(w)->grab().toImage().pixelColor(1, 65)));

    // A stored answer puts the ring on its mark when the focus comes.
    NumberLineWidget stored(line_question(0, 10, 1));
    show(stored, {800, 300});
    // The answer is set before the line has the focus, so the ring must take its place from the
    // stored value, at x = 30 + 448 - 24 = 454, and not start at the first mark.
    stored.set_value(Json("7"));
    ASSERT_TRUE(focus_by_tab(*line_of(stored)));
    EXPECT_TRUE(is_focus_colour(line_of(stored)->grab().toImage().pixelColor(30 + 64 * 7 - 24, 95)));
}
