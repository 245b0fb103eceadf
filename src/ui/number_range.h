#pragma once
// Number boxes with limits. Each shows what it takes (in its tooltip and
// accessible description, "From 0 to 10"), and a key that the box refuses
// because the number would go past its limits (or is no number it takes) is
// not dropped without a sign: a short note appears beside the box ("10 is the
// most"), in the warning colour, where it covers no other control, and is also
// put before the box's accessible description until the text is edited again
// or the focus leaves. A typed number below the
// least that the box puts back when the focus leaves is told the same way.

#include <QString>

class QAbstractSpinBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace ilvor::number_range {

// For a spin box (whole or decimal): the limits are read from the box each
// time, so a range set later is the one shown and told. A special value text
// ("Off", "pending") stands at the minimum, and the numbers start one step above it.
void limit(QAbstractSpinBox* box);

// For a line edit whose validator bounds what it takes (digits only, say):
// `limits` says what that is ("Up to 2 digits"), shows as its tooltip and is
// the note when a key is refused. A field that already has an accessible
// description (a limited field's count) keeps it.
void limit(QLineEdit* field, const QString& limits);

// The note shown beside `box` (a spin box or a line edit), or null when none
// is showing.
QLabel* note_of(const QWidget* box);

}  // namespace ilvor::number_range
