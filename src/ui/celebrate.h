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

    // Starts the shower at once over parent, which must not be null.
    explicit Confetti(QWidget* parent, double seconds = 2.8, int pieces = 110);

    std::vector<Bit> bits;  // in painting order
    int frames = 0;         // steps still to run
    QTimer* timer = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;

private slots:
    void _step();
};

}  // namespace ilvor::celebrate
