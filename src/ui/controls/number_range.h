#pragma once
// Number boxes with limits. Each shows what it takes (in its tooltip and
// accessible description, "From 0 to 10"), and a key that the box refuses
// because the number would go past its limits (or is no number it takes) is
// not dropped without a sign: a short note appears beside the box ("10 is the
// most"), in the warning colour, where it covers no other control, no
// label's words and no words of a table's cells or header (with no room for
// that, over the box itself, in lines no wider than the box), and is
// also put before the box's accessible description until the text is edited
// again or the focus leaves. A typed number below the least that the box puts
// back when the focus leaves is told the same way. Date and time boxes are
// limited the same way: a key refused in one of their parts is told for the
// part ("Numbers only in the day and year").

#include <QString>

class QAbstractSpinBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QWidget;

namespace ilvor::number_range {

// For a spin box (whole or decimal): the limits are read from the box each
// time, so a range set later is the one shown and told. A special value text
// ("Off", "pending") stands at the minimum, and the numbers start one step above it.
// A date or time box given here is limited as one (below).
void limit(QAbstractSpinBox* box);

// For a date or time box: it shows its earliest and latest in its display
// format ("From 14 Sep 1752 to 31 Dec 9999"), and a key it refuses is told by
// the part it was typed in: no number in a day or year, a day past the
// month's days, a year past the limits, a key that starts no month's name.
// A letter that picks a month is taken, and not told.
void limit(QDateTimeEdit* box);

// For a line edit whose validator bounds what it takes (digits only, say):
// `limits` says what that is ("Up to 2 digits"), shows as its tooltip and is
// the note when a key is refused. A field that already has an accessible
// description (a limited field's count) keeps it.
void limit(QLineEdit* field, const QString& limits);

// The note shown beside `box` (a spin box or a line edit), or null when none
// is showing.
QLabel* note_of(const QWidget* box);

}  // namespace ilvor::number_range
