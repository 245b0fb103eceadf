#pragma once
// The lines of text a widget shows, as its pixels show them: for telling
// whether a text is drawn whole and how its lines were broken, whatever
// draws it (a style, a delegate, a painter).

#include <QFontMetrics>
#include <QImage>
#include <QRect>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace ilvor::testing {

struct InkLine {
    int top = 0;
    int height = 0;
    int left = 0;
    int width = 0;  // from the leftmost to the rightmost inked pixel
};

// The bands of rows of `area` in `image` holding ink, top to bottom: a pixel
// is ink where its grey differs from the area's top right pixel (its
// background) by more than `contrast`.
inline std::vector<InkLine> ink_lines(const QImage& image, const QRect& area, int contrast = 100)
{
    const QRect inside = area & image.rect();
    if (inside.isEmpty()) return {};
    const int background = qGray(image.pixel(inside.right(), inside.top()));
    std::vector<InkLine> lines;
    bool in_line = false;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        int left = -1;
        int right = -1;
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (std::abs(qGray(image.pixel(x, y)) - background) <= contrast) continue;
            if (left < 0) left = x;
            right = x;
        }
        if (left < 0) {
            in_line = false;
            continue;
        }
        if (!in_line) lines.push_back({y, 0, left, 0});
        in_line = true;
        InkLine& line = lines.back();
        line.height = y - line.top + 1;
        const int line_right = line.width > 0 ? std::max(line.left + line.width - 1, right) : right;
        line.left = std::min(line.left, left);
        line.width = line_right - line.left + 1;
    }
    return lines;
}

// Checks that `lines` show `name` whole, in `metrics`' font: no line holds a
// single letter, and together they are as wide as the name less the spaces
// where it broke. Gives the width drawn.
inline int expect_drawn_whole(const std::vector<InkLine>& lines, const QString& name, const QFontMetrics& metrics)
{
    EXPECT_FALSE(lines.empty()) << name.toStdString();
    int widest_letter = 0;
    for (const QChar letter : name) widest_letter = std::max(widest_letter, metrics.horizontalAdvance(letter));
    int drawn = 0;
    for (const InkLine& line : lines) {
        drawn += line.width;
        EXPECT_GT(line.width, widest_letter) << name.toStdString() << ": a line of one letter";
    }
    EXPECT_GE(drawn, metrics.horizontalAdvance(name) - int(lines.size()) * metrics.horizontalAdvance(u' ') - 4)
        << name.toStdString();
    return drawn;
}

}  // namespace ilvor::testing
