#pragma once
// A shaped text broken into lines of a width, from the numbers measured when
// it was shaped: a line breaks between words, and inside a word only when
// that one word is wider than the line (a 400-letter word, a long number, a
// web address), so that no text of a paper can widen a page into a sideways
// scroll. Such a word is cut into even pieces, leaving no letter alone on a
// line. The work grows with the text's length.

#include "ui/controls/shaped_text.h"

#include <QtGlobal>

#include <vector>

namespace ilvor::line_breaks {

// One line: its (start, length) in the text laid out (in which a line break
// of the text is a forced one), its paragraph, the characters of it drawn
// (its hanging spaces left out), and its size and baseline.
struct Line {
    int start = 0;
    int length = 0;
    int shown = 0;
    int paragraph = 0;
    qreal width = 0;
    qreal top = 0;
    qreal height = 0;
    qreal ascent = 0;
};

struct Lines {
    qreal width = -1;
    std::vector<Line> lines;
    qreal height = 0;
    qreal widest = 0;
};

// `shape` broken into lines of `width`.
Lines break_at(const shaped_text::Shape& shape, qreal width);

// The advance of paragraph `paragraph`'s letters before `pos`.
qreal advance(const shaped_text::Shape& shape, int paragraph, int pos);

// How many times texts have been broken into lines on the calling thread
// since it started, and how many places were looked up while breaking them:
// the work of breaking, which grows with a text's length.
qint64 broken_into_lines();
qint64 places_looked_up();

}  // namespace ilvor::line_breaks
