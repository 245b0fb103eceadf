#pragma once
// Text fields with a most number of characters. The limit is shown in the
// field ("12/40" at its right end), and what would go past it is visibly
// stopped: the typed or pasted characters that do not fit are not taken (the
// start of a paste is kept), and the count turns to the warning colour and
// says "full" until the text is shortened. Characters are counted as code
// points, so one outside the Basic Multilingual Plane (two UTF-16 units) counts
// once, and a text is only ever cut at the end of a whole letter: an accent,
// an emoji sequence or a flag is kept whole or left out whole. No character
// takes more marks than one may carry (unicode.h): the marks past that are not
// taken either.

#include <QString>

class QLabel;
class QLineEdit;

namespace ilvor::limited_field {

// Limits `field` to `limit` characters and shows the count; a validator the
// field already has (digits only, say) still applies to what fits. A text set
// longer than the limit is cut to it, and the cut shows; a character of it
// carrying too much is cut to what it may. Returns the count,
// which lives inside the field (object name "Limit").
QLabel* limit(QLineEdit* field, int limit);

// Holds `text`, just typed or pasted into a box with its cursor at
// `position`, to `limit` characters as the fields above are held, and
// `position` with it: what was typed is cut at the end of a whole letter
// (unicode::whole_letters_within), and the `had` characters the box held
// before stay. True when characters past the limit were dropped.
bool hold(QString& text, int& position, int limit, qsizetype had);

// Whether typing or pasting into `field` was stopped at its limit and its text
// has not been shortened since.
bool is_full(const QLineEdit* field);

}  // namespace ilvor::limited_field
