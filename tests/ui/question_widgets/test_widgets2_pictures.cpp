// The picture canvas, the tap-picture widget and the label-picture widget:
// presses as fractions of the picture, the rounded tap, and boxes filled with words.
#include "ui/question_widgets/label_picture.h"
#include "ui/question_widgets/picture_canvas.h"
#include "ui/question_widgets/tap_picture.h"
#include "ui/question_widgets/tiles.h"

#include "test_widgets2_support.h"

#include <QAccessible>
#include <QDir>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "support/qt_printers.h"

using namespace ilvor;
using namespace widgets2_test;
using question_widgets::LabelPictureWidget;
using question_widgets::TapPictureWidget;
using question_widgets::detail::PictureCanvas;

namespace {

void press(QWidget* w, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mousePress(w, button, {}, at);
    QTest::mouseRelease(w, button, {}, at);
}

bool near(QColor a, QColor b, int tolerance = 40)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// A folder with assets/pic.png of the given size, and a tap question on it.
struct PictureFolder {
    QTemporaryDir dir;
    explicit PictureFolder(QSize size)
    {
        QDir(dir.path()).mkdir("assets");
        write_png(dir.filePath("assets/pic.png"), size.width(), size.height(), Qt::white);
    }
    paper::Question question(const QString& type = "tap_picture") const
    {
        return {.id = "t1", .number = 1, .type = type, .marks = 1, .prompt = "Tap", .image = "assets/pic.png"};
    }
};

// The picture a widget shows, which takes the taps.
PictureCanvas* canvas_of(const QWidget& w) { return w.findChild<PictureCanvas*>(); }

}  // namespace

TEST(PictureCanvas, PressesReportFractionsOnlyWhileEnabled)
{
    PictureCanvas canvas(QPixmap(1200, 680), 600, 340);
    EXPECT_EQ(canvas.size(), QSize(600, 340));
    canvas.show();
    QSignalSpy taps(&canvas, &PictureCanvas::tapped);
    press(&canvas, {300, 170});
    press(&canvas, {150, 85}, Qt::RightButton);  // every button counts
    ASSERT_EQ(taps.size(), 2);
    EXPECT_EQ(taps[0], (QList<QVariant>{0.5, 0.5}));
    EXPECT_EQ(taps[1], (QList<QVariant>{0.25, 0.25}));

    canvas.setEnabled(false);
    press(&canvas, {300, 170});
    EXPECT_EQ(taps.size(), 2);
}

TEST(PictureCanvas, WithoutAUsablePictureIsAGreyNote)
{
    PictureCanvas none(std::nullopt, 560, 310);
    EXPECT_EQ(none.size(), QSize(560, 120));
    EXPECT_FALSE(none.has_picture());
    PictureCanvas null_picture(QPixmap(), 600, 340);
    EXPECT_EQ(null_picture.size(), QSize(600, 120));

    const QImage shot = none.grab().toImage();
    int grey = 0;
    for (int x = 200; x < 360; ++x)
        for (int y = 40; y < 80; ++y)
            if (near(shot.pixelColor(x, y), QColor("#6B6880"), 30)) ++grey;
    EXPECT_GT(grey, 10);  // "(picture missing)" in the middle
}

TEST(TapPictureWidget, PictureIsFittedTwice)
{
    struct Case {
        QSize picture, canvas;
    };
    for (const Case& c : {Case{{1800, 900}, {600, 300}}, Case{{300, 300}, {340, 340}}, Case{{1800, 1020}, {600, 340}}}) {
        PictureFolder folder(c.picture);
        TapPictureWidget w(folder.question(), folder.dir.path());
        EXPECT_EQ(canvas_of(w)->size(), c.canvas) << c.picture.width();
    }
    TapPictureWidget missing(PictureFolder({10, 10}).question());
    EXPECT_EQ(canvas_of(missing)->size(), QSize(600, 120));
    EXPECT_EQ(missing.findChild<QLabel*>()->text(), "Tap the right place on the picture.");
}

TEST(TapPictureWidget, TapsGiveTheRoundedPointAndEveryTapEmits)
{
    PictureFolder folder({1800, 1020});
    TapPictureWidget w(folder.question(), folder.dir.path());
    show(w);
    Recorder rec(w);
    EXPECT_TRUE(w.value().is_null());

    press(canvas_of(w), {300, 170});
    press(canvas_of(w), {60, 34});
    EXPECT_EQ(rec.seen, (std::vector<Json>{Json({0.5, 0.5}), Json({0.1, 0.1})}));

    // Four decimals, an exact halfway case to the even digit.
    const std::pair<double, double> cases[] = {
        {0.123456, 0.1235}, {0.98761, 0.9876}, {10.0 / 320, 0.0312}, {30.0 / 320, 0.0938}, {1.0, 1.0}, {-0.00004, -0.0}};
    for (const auto& [raw, rounded] : cases) {
        canvas_of(w)->tap(raw, 0.5);
        EXPECT_EQ(w.value()[0].get<double>(), rounded) << raw;
    }
}

// A tap is told in whole percentages of the picture, rounded as every
// percentage is: half to the even one.
TEST(TapPictureWidget, ATapIsToldInWholePercentagesHalfToEven)
{
    PictureFolder folder({1800, 1020});
    TapPictureWidget w(folder.question(), folder.dir.path());
    w.set_value(Json({0.125, 0.625}));
    const QString told = canvas_of(w)->accessibleDescription();
    EXPECT_TRUE(told.endsWith(QStringLiteral("your tap is at 12% across, 62% down"))) << told.toStdString();
}

TEST(TapPictureWidget, TheMarkerFollowsTheValueAndSetValueEmitsNothing)
{
    PictureFolder folder({1800, 1020});
    TapPictureWidget w(folder.question(), folder.dir.path());
    Recorder rec(w);
    const QColor amber("#D97706");

    w.set_value(Json({0.25, 0.75}));
    EXPECT_EQ(w.value(), Json({0.25, 0.75}));
    QImage shot = canvas_of(w)->grab().toImage();
    EXPECT_TRUE(near(shot.pixelColor(150 + 22, 255), amber));  // the ring around (150, 255)
    EXPECT_TRUE(near(shot.pixelColor(150, 255 - 28), amber));  // the cross
    EXPECT_FALSE(near(shot.pixelColor(300, 100), amber));

    for (const Json& cleared : {Json({0.25, 0.75, 1}), Json(), Json("0.5,0.5"), Json({"a", "b"})}) {
        w.set_value(Json({0.25, 0.75}));
        w.set_value(cleared);
        EXPECT_TRUE(w.value().is_null()) << cleared.dump();
    }
    shot = canvas_of(w)->grab().toImage();
    EXPECT_FALSE(near(shot.pixelColor(150 + 22, 255), amber));
    EXPECT_TRUE(rec.seen.empty());
}

TEST(TapPictureWidget, MissingPictureStillTakesTapsAndFixtureMarking)
{
    const paper::Question& q = fixture_question("tap_picture");
    TapPictureWidget bare(q);  // no folder: grey area
    show(bare);
    press(canvas_of(bare), {300, 60});
    EXPECT_EQ(bare.value(), Json({0.5, 0.5}));

    TapPictureWidget w(q, fixture_dir());
    show(w);
    EXPECT_FALSE(grading::is_answered(q, w.value()));
    const QSize size = canvas_of(w)->size();
    // Inside the answer region [0.1, 0.15, 0.3, 0.4], then outside it.
    press(canvas_of(w), {static_cast<int>(size.width() * 0.25), static_cast<int>(size.height() * 0.35)});
    EXPECT_TRUE(grading::is_answered(q, w.value()));
    EXPECT_EQ(marks_for(q, w.value()), 1);
    press(canvas_of(w), {static_cast<int>(size.width() * 0.8), static_cast<int>(size.height() * 0.8)});
    EXPECT_EQ(marks_for(q, w.value()), 0);
}

// From the keyboard: the crosshair starts in the middle, the arrows move it 5%
// of the picture (1% with Shift) and never off it, Space or Enter taps there as
// a press does. The crosshair and the focus frame are painted only with the focus.
TEST(TapPictureWidget, TheKeyboardMovesACrosshairAndTapsThere)
{
    PictureFolder folder({1800, 1020});
    TapPictureWidget w(folder.question(), folder.dir.path());
    show(w);
    EXPECT_EQ(canvas_of(w)->accessibleName(), "Picture: arrow keys to move, Space to tap");
    QSignalSpy taps(canvas_of(w), &PictureCanvas::tapped);
    // The crosshair's ring passes 12 px right of its centre; the canvas is 600 x 340.
    const auto crosshair_at = [&](double x, double y) {
        return is_focus_colour(canvas_of(w)->grab().toImage().pixelColor(QPointF(x * 600 + 12, y * 340).toPoint()));
    };
    EXPECT_FALSE(crosshair_at(0.5, 0.5));
    ASSERT_TRUE(focus_by_tab(*canvas_of(w)));
    Recorder rec(w);
    EXPECT_TRUE(crosshair_at(0.5, 0.5));
    EXPECT_TRUE(is_focus_colour(canvas_of(w)->grab().toImage().pixelColor(1, 100)));

    const auto shift = [](Qt::Key key) { return Qt::ShiftModifier | key; };
    struct Step {
        std::vector<QKeyCombination> keys;
        std::pair<double, double> aim;
        Json value;
    };
    const Step steps[] = {
        {{Qt::Key_Right, shift(Qt::Key_Down), shift(Qt::Key_Down)}, {0.55, 0.52}, nullptr},
        {{Qt::Key_Space}, {0.55, 0.52}, Json({0.55, 0.52})},
        {{Qt::Key_Left, shift(Qt::Key_Left), Qt::Key_Up, Qt::Key_Return}, {0.49, 0.47}, Json({0.49, 0.47})},
        {std::vector<QKeyCombination>(11, Qt::Key_Left), {0, 0.47}, Json({0.49, 0.47})},
        {std::vector<QKeyCombination>(12, Qt::Key_Down), {0, 1}, Json({0.49, 0.47})},
        {{Qt::Key_Enter}, {0, 1}, Json({0.0, 1.0})},
    };
    for (const Step& s : steps) {
        press_keys(*canvas_of(w), s.keys);
        EXPECT_EQ(w.crosshair(), s.aim) << s.value.dump();
        EXPECT_EQ(w.value(), s.value);
    }
    // Each key tap went the way of a press: through the canvas's tapped signal.
    EXPECT_EQ(taps.count(), 3);
    EXPECT_EQ(rec.seen, (std::vector<Json>{Json({0.55, 0.52}), Json({0.49, 0.47}), Json({0.0, 1.0})}));

    // A press moves the crosshair to where it tapped, hidden until a key is used.
    press(canvas_of(w), {150, 85});
    EXPECT_EQ(w.crosshair(), std::pair(0.25, 0.25));
    EXPECT_FALSE(crosshair_at(0.25, 0.25));
    press_keys(*canvas_of(w), {Qt::Key_Right});
    EXPECT_TRUE(crosshair_at(0.3, 0.25));
    canvas_of(w)->clearFocus();
    EXPECT_FALSE(crosshair_at(0.3, 0.25));
    EXPECT_FALSE(is_focus_colour(canvas_of(w)->grab().toImage().pixelColor(1, 100)));
}

// ---- label picture ----

namespace {

paper::Question label_question(std::vector<paper::LabelPoint> points)
{
    paper::Question q{.id = "lp", .number = 1, .type = "label_picture", .marks = 2, .prompt = "Label"};
    for (const auto& p : points) q.items.push_back({p.id, QStringLiteral("Word ") + p.id, {}});
    q.points = std::move(points);
    return q;
}

// The column of word buttons.
QLayout* bank_of(const LabelPictureWidget& w) { return w.findChild<QLayout*>(QStringLiteral("WordBank")); }

// The word whose button shows the chosen look, or none.
std::optional<QString> chosen_word(const LabelPictureWidget& w) { return picked_in(w, bank_of(w)); }

QPushButton* word_button(const LabelPictureWidget& w, const QString& text)
{
    for (auto* b : buttons_in<QPushButton>(bank_of(w)))
        if (b->text() == text) return b;
    return nullptr;
}

void pick(LabelPictureWidget& w, const QString& text)
{
    click(word_button(w, text));
    flush();
}

// A press in the middle of a point's box.
void tap_box(LabelPictureWidget& w, const paper::LabelPoint& p)
{
    const QRectF box = LabelPictureWidget::box_rect(p.x, p.y, canvas_of(w)->width(), canvas_of(w)->height());
    press(canvas_of(w), box.center().toPoint());
    flush();
}

}  // namespace

TEST(LabelPictureWidget, BoxesStayInsideTheCanvas)
{
    struct Case {
        double x, y;
        QPointF top_left;
    };
    for (const Case& c : {Case{0.5, 0.5, {218, 135}}, Case{0, 0, {2, 2}}, Case{1, 1, {434, 268}}}) {
        EXPECT_EQ(LabelPictureWidget::box_rect(c.x, c.y, 560, 310), QRectF(c.top_left, QSizeF(124, 40))) << c.x;
    }
    // On a canvas too narrow for a box the upper bound wins.
    EXPECT_EQ(LabelPictureWidget::box_rect(0.5, 0.5, 100, 30).topLeft(), QPointF(-26, -12));
}

TEST(LabelPictureWidget, HitAreasReachSixPixelsAndTheFirstBoxWins)
{
    // Without a picture the canvas is 560 x 120; the box of (0.5, 0.5) is (218, 40, 124, 40).
    LabelPictureWidget w(label_question({{"a", 0.5, 0.5}, {"b", 0.6, 0.5}}));
    show(w, {800, 400});
    ASSERT_EQ(canvas_of(w)->size(), QSize(560, 120));
    Recorder rec(w);
    pick(w, "Word b");
    press(canvas_of(w), {211, 60});  // 7 px left of the box: no box
    EXPECT_TRUE(rec.seen.empty());
    EXPECT_EQ(chosen_word(w), "b");  // the choice survives a miss
    press(canvas_of(w), {213, 60});  // 5 px left of it: box a
    EXPECT_EQ(w.value(), Json({{"a", "b"}}));

    // In the overlap of both boxes the first point in paper order takes the tap.
    pick(w, "Word a");
    press(canvas_of(w), {314, 60});
    EXPECT_EQ(w.value(), Json({{"a", "a"}}));
    EXPECT_EQ(rec.seen.size(), 2u);
}

TEST(LabelPictureWidget, WordsFillReplaceAndLeaveBoxes)
{
    const paper::Question q = label_question({{"p1", 0.2, 0.5}, {"p2", 0.8, 0.5}});
    LabelPictureWidget w(q);
    show(w, {800, 400});
    Recorder rec(w);
    EXPECT_EQ(w.findChild<QLabel*>()->text(), "Tap a word, then tap its box on the picture.");
    EXPECT_EQ(w.value(), Json::object());

    pick(w, "Word p1");
    EXPECT_EQ(word_button(w, "Word p1")->styleSheet(), question_widgets::detail::tile_style(true));
    tap_box(w, q.points[0]);
    EXPECT_EQ(rec.seen, std::vector<Json>{Json({{"p1", "p1"}})});
    EXPECT_FALSE(word_button(w, "Word p1")->isEnabled());
    EXPECT_FALSE(chosen_word(w));

    // Another word into the same box frees the first word.
    pick(w, "Word p2");
    tap_box(w, q.points[0]);
    EXPECT_EQ(w.value(), Json({{"p1", "p2"}}));
    EXPECT_TRUE(word_button(w, "Word p1")->isEnabled());
    EXPECT_FALSE(word_button(w, "Word p2")->isEnabled());

    // With no word chosen a filled box empties, and an empty box still reports a tap.
    rec.seen.clear();
    tap_box(w, q.points[0]);
    tap_box(w, q.points[1]);
    EXPECT_EQ(rec.seen, (std::vector<Json>{Json::object(), Json::object()}));

    // The chosen word's button drops the choice again, without a signal.
    pick(w, "Word p1");
    pick(w, "Word p1");
    EXPECT_FALSE(chosen_word(w));
    EXPECT_EQ(word_button(w, "Word p1")->styleSheet(), question_widgets::detail::tile_style(false));
    EXPECT_EQ(rec.seen.size(), 2u);
}

// A word's button says whether it is chosen or which box it is in: seen
// otherwise only by its colour and by the picture.
TEST(LabelPictureWidget, EachWordSaysWhetherItIsChosenAndWhichBoxItIsIn)
{
    const paper::Question q = label_question({{"p1", 0.2, 0.5}, {"p2", 0.8, 0.5}});
    LabelPictureWidget w(q);
    show(w, {800, 400});
    const auto heard = [&](const QString& text) {
        return QAccessible::queryAccessibleInterface(word_button(w, text))->text(QAccessible::Name);
    };
    EXPECT_EQ(heard("Word p1"), "Word p1, not placed yet");
    pick(w, "Word p1");
    EXPECT_EQ(heard("Word p1"), "Word p1, chosen");
    tap_box(w, q.points[1]);
    EXPECT_EQ(heard("Word p1"), "Word p1, in box 2");
    EXPECT_EQ(heard("Word p2"), "Word p2, not placed yet");
    // By the keys: the word chosen with Space, put in the first box.
    word_button(w, "Word p2")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(word_button(w, "Word p2"), Qt::Key_Space);
    flush();
    EXPECT_EQ(heard("Word p2"), "Word p2, chosen");
    canvas_of(w)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(canvas_of(w), Qt::Key_Left);
    QTest::keyClick(canvas_of(w), Qt::Key_Space);
    flush();
    EXPECT_EQ(heard("Word p2"), "Word p2, in box 1");
    EXPECT_EQ(heard("Word p1"), "Word p1, in box 2");
}

TEST(LabelPictureWidget, SetValueKeepsKnownWordsAndTheBankOrderIsFixed)
{
    const paper::Question q = label_question({{"p1", 0.2, 0.5}, {"p2", 0.8, 0.5}, {"p3", 0.5, 0.2}});
    LabelPictureWidget w(q);
    Recorder rec(w);
    QStringList order;
    for (const auto& item : paper::display_order(q)) order << item.text;
    EXPECT_EQ(texts_in<QPushButton>(bank_of(w)), order);

    show(w, {800, 400});
    pick(w, "Word p3");
    w.set_value(Json({{"p1", "p2"}, {"p2", "nope"}, {"elsewhere", "p1"}}));
    flush();
    EXPECT_EQ(w.value(), Json({{"p1", "p2"}, {"elsewhere", "p1"}}));
    EXPECT_EQ(chosen_word(w), "p3");
    EXPECT_FALSE(word_button(w, "Word p1")->isEnabled());  // used, though its box is drawn nowhere
    EXPECT_EQ(texts_in<QPushButton>(bank_of(w)), order);
    w.set_value(Json::array({1, 2}));
    EXPECT_EQ(w.value(), Json::object());
    EXPECT_TRUE(rec.seen.empty());
}

TEST(LabelPictureWidget, FixtureLabelsMarkAsTheKeyExpects)
{
    const paper::Question& q = fixture_question("label_picture");
    LabelPictureWidget w(q, fixture_dir());
    show(w, {800, 500});
    EXPECT_EQ(canvas_of(w)->size(), QSize(310, 310));
    EXPECT_FALSE(grading::is_answered(q, w.value()));
    pick(w, "Leaves");
    tap_box(w, q.points[0]);
    EXPECT_EQ(marks_for(q, w.value()), 1);
    pick(w, "Stem");
    tap_box(w, q.points[1]);
    EXPECT_TRUE(grading::is_answered(q, w.value()));
    EXPECT_EQ(marks_for(q, w.value()), 2);
}

// From the keyboard: the cursor starts on box 1, the arrows move it from box to
// box in number order, and Space or Enter taps its box, even where another box
// overlaps it. The cursor is painted only while the picture has the focus.
TEST(LabelPictureWidget, TheKeyboardMovesFromBoxToBoxAndTapsThem)
{
    // Boxes 1 and 2 overlap: a press in the middle of box 2 lands on box 1.
    const paper::Question q = label_question({{"p1", 0.5, 0.5}, {"p2", 0.55, 0.5}, {"p3", 0.2, 0.2}});
    LabelPictureWidget w(q);
    show(w, {800, 400});
    EXPECT_EQ(canvas_of(w)->accessibleName(), "Picture boxes: arrow keys to move, Space to put the chosen word");
    const auto cursor_at = [&](std::size_t i) {
        const QRectF box = LabelPictureWidget::box_rect(q.points[i].x, q.points[i].y, 560, 120);
        return is_focus_colour(canvas_of(w)->grab().toImage().pixelColor(QPointF(box.left() - 5, box.center().y()).toPoint()));
    };
    EXPECT_FALSE(cursor_at(0));
    ASSERT_TRUE(focus_by_tab(*canvas_of(w)));
    Recorder rec(w);
    EXPECT_TRUE(cursor_at(0));

    // A word put in a box sends the focus on to the next free word, the
    // next thing to do; an emptied box keeps it on the picture.
    struct Step {
        std::optional<QString> word;  // picked before the keys
        std::vector<QKeyCombination> keys;
        std::size_t at;
        Json value;
        bool on_to_a_word;
    };
    const Step steps[] = {
        {"p3", {Qt::Key_Right, Qt::Key_Space}, 1, Json({{"p2", "p3"}}), true},
        {"p1", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, 2, Json({{"p2", "p3"}, {"p3", "p1"}}), true},
        {{}, {Qt::Key_Left, Qt::Key_Up, Qt::Key_Up, Qt::Key_Enter}, 0, Json({{"p2", "p3"}, {"p3", "p1"}}), false},
        {{}, {Qt::Key_Right, Qt::Key_Space}, 1, Json({{"p3", "p1"}}), false},  // no word chosen: the box empties
    };
    for (const Step& s : steps) {
        if (s.word) pick(w, QStringLiteral("Word ") + *s.word);
        canvas_of(w)->setFocus(Qt::TabFocusReason);  // back to the picture, as Tab would
        press_keys(*canvas_of(w), s.keys);
        flush();
        auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
        if (s.on_to_a_word) {
            ASSERT_NE(focused, nullptr) << s.value.dump();
            EXPECT_TRUE(focused->isEnabled() && focused->text().startsWith(QStringLiteral("Word ")));
            EXPECT_EQ(word_button(w, focused->text()), focused);
            canvas_of(w)->setFocus(Qt::TabFocusReason);
        } else {
            EXPECT_EQ(QApplication::focusWidget(), canvas_of(w)) << s.value.dump();
        }
        EXPECT_TRUE(cursor_at(s.at)) << s.value.dump();
        EXPECT_EQ(w.value(), s.value);
        EXPECT_FALSE(chosen_word(w));
    }
    EXPECT_EQ(rec.seen.size(), 4u);
    EXPECT_TRUE(cursor_at(1));

    // A press on a box moves the cursor there, hidden until a key is used.
    tap_box(w, q.points[2]);
    EXPECT_FALSE(cursor_at(2));
    press_keys(*canvas_of(w), {Qt::Key_Left});  // from the pressed box: the cursor was there
    EXPECT_TRUE(cursor_at(1));
    canvas_of(w)->clearFocus();
    EXPECT_FALSE(cursor_at(1));

    // A word picked from the keyboard sends the focus to the picture's boxes,
    // where it goes next; Space there puts it in the box under the cursor.
    QPushButton* word = word_button(w, "Word p2");
    ASSERT_TRUE(focus_by_tab(*word));
    QTest::keyClick(word, Qt::Key_Space);
    flush();
    EXPECT_EQ(chosen_word(w), "p2");
    EXPECT_EQ(QApplication::focusWidget(), canvas_of(w));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    flush();
    EXPECT_EQ(w.value(), Json({{"p2", "p2"}}));  // the press above emptied box p3
}
