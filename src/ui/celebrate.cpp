/*
 * Rains spinning rectangles down over the parent widget, then disposes of itself. The constructor
 * scatters the pieces above the top edge, works out how many steps the shower lasts and starts a
 * 30 ms timer. Each tick moves the pieces and asks for a repaint, which draws them from the same
 * vector without changing it.
 */
#include "ui/celebrate.h"

#include "core/prng.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>

namespace ilvor::celebrate {

const std::vector<QColor> COLOURS = {QColor(0xF5, 0x9E, 0x0B), QColor(0x3B, 0x82, 0xF6), QColor(0x10, 0xB9, 0x81),
                                     QColor(0xEC, 0x48, 0x99), QColor(0x8B, 0x5C, 0xF6), QColor(0xEF, 0x44, 0x44),
                                     QColor(0xFD, 0xE0, 0x47)};

Confetti::Confetti(QWidget* parent, double seconds, int pieces) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(parent->rect());

    // Seeded anew for every shower, so no two look alike.
    prng::Prng generator(QRandomGenerator::global()->generate64());
    const auto uniform = [&](double low, double high) { return low + (high - low) * generator.uniform01(); };
    const double w = std::max(parent->width(), 400);
    const double h = parent->height();
    bits.reserve(static_cast<std::size_t>(std::max(pieces, 0)));
    for (int i = 0; i < pieces; ++i) {
        Bit bit;
        bit.x = uniform(0, w);
        // Spread over one overlay height above the top edge, so the pieces come in one after
        // another.
        bit.y = uniform(-h, 0);
        bit.fall = uniform(2.5, 6.5);
        bit.drift = uniform(-1.2, 1.2);
        bit.angle = uniform(0, 360);
        bit.spin = uniform(-8, 8);
        bit.colour = COLOURS[generator.uniform_below(COLOURS.size())];
        bit.size = uniform(6, 12);
        bits.push_back(bit);
    }
    // The default 2.8 seconds give 2800 / 30, cut down to 93 steps.
    frames = static_cast<int>(seconds * 1000 / 30);

    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &Confetti::_step);
    timer->start(30);
    show();
    raise();
}

void Confetti::_step()
{
    --frames;
    for (Bit& bit : bits) {
        bit.y += bit.fall;
        bit.x += bit.drift;
        bit.angle += bit.spin;
    }
    update();
    if (frames <= 0) {
        timer->stop();
        // Deleted from the event loop, not here, because the timer's signal is still being
        // delivered; the timer is a child and goes with the overlay.
        deleteLater();
    }
}

void Confetti::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (const Bit& bit : bits) {
        p.save();
        p.translate(bit.x, bit.y);
        p.rotate(bit.angle);
        p.setBrush(bit.colour);
        // Centred on the origin, so the rotation turns the piece about its middle.
        p.drawRect(QRectF(-bit.size / 2, -bit.size / 4, bit.size, bit.size / 2));
        p.restore();
    }
}

}  // namespace ilvor::celebrate
