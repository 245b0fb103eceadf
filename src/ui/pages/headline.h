#pragma once
// A one-line heading's text: the program's own words before and after one
// typed text (a child's name, a paper's title). Where the line has no room,
// only the typed text is cut short.

#include <QString>

namespace ilvor::pages {

struct Headline {
    QString before;
    QString typed;
    QString after;

    QString whole() const { return before + typed + after; }
};

}  // namespace ilvor::pages
