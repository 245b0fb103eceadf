// The confetti overlay: its pieces, its steps, its end and its painting.
#include "ui/painted/celebrate.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

using namespace ilvor::celebrate;

namespace {

// The tests move the shower on by hand. They run no event loop between calls, so the 30 ms timer
// adds no steps of its own and the frame counts stay exact.
void step(Confetti* confetti)
{
    confetti->step();
}

// The timer that runs the shower.
QTimer* timer(const Confetti* confetti)
{
    // Finds the timer as a child of the overlay. It throws when there is none, because the callers
    // dereference the result at once.
    auto* found = confetti->findChild<QTimer*>();
    if (!found) throw std::runtime_error("no timer");
    return found;
}

// The overlay goes by a deferred delete, which waits for an event loop. None runs here, so those
// events are delivered by hand.
void flush_deletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

TEST(Confetti, CoversItsParentAndStartsAShowerOfPiecesInRange)
{
    QWidget page;
    // Narrower than 400 px on purpose, so that the least spread of the pieces shows in the range
    // of x below.
    page.resize(300, 500);
    auto* button = new QPushButton(QStringLiteral("Next"), &page);
    button->setGeometry(10, 10, 100, 40);
    page.show();
    auto* confetti = new Confetti(&page);

    EXPECT_EQ(confetti->geometry(), QRect(0, 0, 300, 500));
    EXPECT_TRUE(confetti->isVisible());
    EXPECT_EQ(page.children().last(), confetti);  // raised above its siblings
    EXPECT_TRUE(confetti->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(confetti->testAttribute(Qt::WA_NoSystemBackground));
    // childAt passes over widgets that are transparent for the mouse. The point (20, 20) lies in
    // the button's 100 x 40 area, which starts at (10, 10).
    EXPECT_EQ(page.childAt(20, 20), button);      // clicks reach the page's button
    // 93 steps of 30 ms make a shower of about 2.8 seconds.
    EXPECT_EQ(confetti->frames_left(), 93);
    EXPECT_TRUE(timer(confetti)->isActive());
    EXPECT_EQ(timer(confetti)->interval(), 30);

    ASSERT_EQ(confetti->pieces().size(), 110u);
    double widest = 0;
    for (const auto& bit : confetti->pieces()) {
        EXPECT_TRUE(bit.x >= 0 && bit.x <= 400);  // a narrow page still spreads pieces over 400 px
        EXPECT_TRUE(bit.y >= -500 && bit.y <= 0);
        EXPECT_TRUE(bit.fall >= 2.5 && bit.fall <= 6.5);
        EXPECT_TRUE(bit.drift >= -1.2 && bit.drift <= 1.2);
        EXPECT_TRUE(bit.angle >= 0 && bit.angle <= 360);
        EXPECT_TRUE(bit.spin >= -8 && bit.spin <= 8);
        EXPECT_TRUE(bit.size >= 6 && bit.size <= 12);
        EXPECT_NE(std::find(COLOURS.begin(), COLOURS.end(), bit.colour), COLOURS.end());
        widest = std::max(widest, bit.x);
    }
    EXPECT_GT(widest, 300);

    // Two showers are not alike.
    auto* other = new Confetti(&page);
    EXPECT_NE(other->pieces().front().x, confetti->pieces().front().x);
}

TEST(Confetti, EachStepMovesEveryPieceAndTheLastOneDeletesTheOverlay)
{
    QWidget page;
    page.resize(600, 400);
    // A QPointer turns null when its object is deleted, so the end can be checked without touching
    // a dead overlay.
    QPointer<Confetti> confetti = new Confetti(&page);
    // A copy, not a reference: the step changes the pieces, and the checks need the values from
    // before it.
    const auto first = confetti->pieces();
    step(confetti);
    EXPECT_EQ(confetti->frames_left(), 92);
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_DOUBLE_EQ(confetti->pieces()[i].y, first[i].y + first[i].fall);
        EXPECT_DOUBLE_EQ(confetti->pieces()[i].x, first[i].x + first[i].drift);
        EXPECT_DOUBLE_EQ(confetti->pieces()[i].angle, first[i].angle + first[i].spin);
    }
    // With the step above this makes 92, so one frame is left. The flush that follows shows that
    // no delete is waiting yet.
    for (int i = 0; i < 91; ++i) step(confetti);
    flush_deletes();
    ASSERT_FALSE(confetti.isNull());
    EXPECT_TRUE(timer(confetti)->isActive());
    step(confetti);  // the 93rd
    // The last step stops the timer but leaves the overlay alive until the flush, so its timer can
    // still be looked up here.
    EXPECT_FALSE(timer(confetti)->isActive());
    flush_deletes();
    EXPECT_TRUE(confetti.isNull());
}

TEST(Confetti, ZeroFramesEndAtTheFirstStepAndZeroPiecesPaintNothing)
{
    QWidget page;
    page.resize(200, 200);
    page.setStyleSheet(QStringLiteral("background: white;"));
    page.show();
    QPointer<Confetti> confetti = new Confetti(&page, 0.02, 0);
    EXPECT_EQ(confetti->frames_left(), 0);
    EXPECT_TRUE(confetti->pieces().empty());
    const QImage shot = page.grab().toImage();
    for (int y = 0; y < shot.height(); y += 5)
        for (int x = 0; x < shot.width(); x += 5) ASSERT_EQ(shot.pixelColor(x, y), QColor(Qt::white));
    step(confetti);
    flush_deletes();
    EXPECT_TRUE(confetti.isNull());
}

TEST(Confetti, PiecesArePaintedAsRotatedHalfHeightRectangles)
{
    QWidget page;
    page.resize(200, 200);
    page.setStyleSheet(QStringLiteral("background: white;"));
    page.show();
    Confetti::Bit bit;
    bit.x = 100;
    bit.y = 100;
    bit.size = 40;    // 40 x 20
    bit.angle = 90;   // turned upright: 20 wide, 40 high
    bit.colour = COLOURS[1];
    // The page owns the overlay as its parent and deletes it. This constructor takes the pieces as
    // given, so nothing is random.
    new Confetti(&page, {bit}, 93);
    const QImage shot = page.grab().toImage();
    // Turned upright about (100, 100), the piece covers x 90 to 110 and y 80 to 120. Unturned it
    // would cover x 80 to 120 and y 90 to 110, so the points at y 82 and 118 would be white and
    // those at x 85 and 115 coloured.
    EXPECT_EQ(shot.pixelColor(100, 100), COLOURS[1]);
    EXPECT_EQ(shot.pixelColor(100, 82), COLOURS[1]);
    EXPECT_EQ(shot.pixelColor(100, 118), COLOURS[1]);
    EXPECT_EQ(shot.pixelColor(115, 100), QColor(Qt::white));
    EXPECT_EQ(shot.pixelColor(85, 100), QColor(Qt::white));
}
