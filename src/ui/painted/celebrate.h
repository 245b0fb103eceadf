#pragma once
// A short shower of coloured paper pieces over a page, to celebrate a good
// result. The overlay covers its parent, lets every mouse action through, runs
// by itself and deletes itself when the shower is over.

#include <QColor>
#include <QWidget>

#include <vector>

class QTimer;

namespace ilvor::celebrate {

// The piece colours.
extern const std::vector<QColor> COLOURS;

class Confetti : public QWidget {
    Q_OBJECT

public:
    struct Bit {
        double x = 0;      // centre, in the overlay's coordinates
        double y = 0;
        double fall = 0;   // added to y at every step
        double drift = 0;  // added to x at every step
        double angle = 0;  // degrees, clockwise
        double spin = 0;   // added to the angle at every step
        QColor colour;
        double size = 0;   // width; the height is half of it
    };

    // Starts a shower of random pieces at once over parent, which must not be null.
    explicit Confetti(QWidget* parent, double seconds = 2.8, int pieces = 110);
    // Starts a shower of the given pieces, for the given number of steps.
    Confetti(QWidget* parent, std::vector<Bit> pieces, int frames);

    // The pieces as they stand, in painting order.
    const std::vector<Bit>& pieces() const { return bits_; }
    // Steps still to run.
    int frames_left() const { return frames_; }

public slots:
    // Moves every piece on by one step; the last step ends the shower and
    // deletes the overlay. The shower's timer calls it every 30 ms.
    void step();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Bit> bits_;
    int frames_ = 0;
    QTimer* timer_ = nullptr;
};

}  // namespace ilvor::celebrate
