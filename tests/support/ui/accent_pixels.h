#pragma once
// How many of a widget's painted pixels are in the focus colour (the theme's
// accent, within a small tolerance): a focus frame painted round a widget
// shows as a rise in this count.

#include "ui/base/theme.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QWidget>

#include <cstdlib>

namespace ilvor::testing {

inline int accent_pixels(QWidget* widget)
{
    QApplication::processEvents();
    const QColor accent(theme::ACCENT);
    const QImage image = widget->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - accent.red()) + std::abs(c.green() - accent.green()) +
                    std::abs(c.blue() - accent.blue()) < 40)
                ++count;
        }
    return count;
}

}  // namespace ilvor::testing
