/*
 * Scatters random pieces above the page, then lets a 30 ms timer drive step, which moves them and
 * asks for a repaint until the frames run out. The pieces in bits_ are the only state shared
 * between moving and painting.
 */
#include "ui/painted/celebrate.h"

#include "core/base/prng.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>

namespace ilvor::celebrate {

const std::vector<QColor> COLOURS = {QColor(0xF5, 0x9E, 0x0B), QColor(0x3B, 0x82, 0xF6), QColor(0x10, 0xB9, 0x81),
                                     QColor(0xEC, 0x48, 0x99), QColor(0x8B, 0x5C, 0xF6), QColor(0xEF, 0x44, 0x44),
                                     QColor(0xFD, 0xE0, 0x47)};

namespace {

// Pieces spread over the width of `page` (at least 400 px) and up to one page
// height above it.
std::vector<Confetti::Bit> random_pieces(const QWidget& page, int pieces)
{
    // Seeded anew for every shower, so no two look alike.
    prng::Prng generator(QRandomGenerator::global()->generate64());
    const auto uniform = [&](double low, double high) { return low + (high - low) * generator.uniform01(); };
    const double w = std::max(page.width(), 400);
    const double h = page.height();
    std::vector<Confetti::Bit> bits;
    // A negative count would turn into a huge size here; as 0 it gives an empty shower.
    bits.reserve(static_cast<std::size_t>(std::max(pieces, 0)));
    for (int i = 0; i < pieces; ++i) {
        Confetti::Bit bit;
        bit.x = uniform(0, w);
        bit.y = uniform(-h, 0);
        // In pixels a step: over the default 93 steps a piece falls about 232 to 604 pixels.
        bit.fall = uniform(2.5, 6.5);
        bit.drift = uniform(-1.2, 1.2);
        bit.angle = uniform(0, 360);
        bit.spin = uniform(-8, 8);
        bit.colour = COLOURS[generator.uniform_below(COLOURS.size())];
        bit.size = uniform(6, 12);
        bits.push_back(bit);
    }
    return bits;
}

}  // namespace

// The default 2.8 seconds give 2800 / 30 = 93 steps, the fraction dropped.
Confetti::Confetti(QWidget* parent, double seconds, int pieces)
    : Confetti(parent, random_pieces(*parent, pieces), static_cast<int>(seconds * 1000 / 30))
{
}

Confetti::Confetti(QWidget* parent, std::vector<Bit> pieces, int frames)
    : QWidget(parent), bits_(std::move(pieces)), frames_(frames)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    // The size is taken once; later resizing of the parent is not followed.
    setGeometry(parent->rect());

    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &Confetti::step);
    timer_->start(30);
    show();
    raise();
}

void Confetti::step()
{
    --frames_;
    for (Bit& bit : bits_) {
        bit.y += bit.fall;
        bit.x += bit.drift;
        bit.angle += bit.spin;
    }
    update();
    if (frames_ <= 0) {
        // Deletion waits for the event loop because this runs inside the timer's own signal;
        // stopping the timer first prevents another step meanwhile.
        timer_->stop();
        deleteLater();
    }
}

void Confetti::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (const Bit& bit : bits_) {
        p.save();
        // Moving before rotating turns each piece about its own centre.
        p.translate(bit.x, bit.y);
        p.rotate(bit.angle);
        p.setBrush(bit.colour);
        p.drawRect(QRectF(-bit.size / 2, -bit.size / 4, bit.size, bit.size / 2));
        p.restore();
    }
}

}  // namespace ilvor::celebrate
