#pragma once
// The pictures the program draws itself: clock faces, number lines and groups of
// countable objects. One painting code serves the screen (input widgets paint
// with their own painter) and paper (the same drawings saved as PNG files).
// Every painting function saves the painter, paints antialiased and restores it.

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QString>

namespace ilvor::drawings {

// Outline and text colour of every drawing.
inline const QColor INK{0x1F, 0x1B, 0x2E};

// General number format with 6 significant digits, no trailing zeros:
// 2, 0.5, 0.333333, 1e-05, 1e+06, -0, nan, inf.
QString fmt_number(double v);

// An analogue clock face in the square of side min(w, h) centred in rect, with
// the hands at hour:minute when hands is true. No value is checked or clamped.
void paint_clock(QPainter& p, const QRectF& rect, int hour, int minute, bool hands = true);

}  // namespace ilvor::drawings
