#pragma once
// Boxes that together take one answer (the digits of a sum, the hours and the
// minutes of a time, a code and the same code again) are typed as one field:
// a box filled by typing hands the focus on to the next, and Backspace in an
// empty box goes back to the one before and erases its last character.

#include <vector>

class QLineEdit;

namespace ilvor::box_chain {

// Joins `boxes`, in the order they are typed. A box is filled when its text
// has `full` characters (with the cursor at its end); the next box then takes
// the focus with its text selected, so typing on replaces it.
void join(const std::vector<QLineEdit*>& boxes, int full);

// Gives `next` the focus with its text selected, as a filled box hands on.
void hand_on(QLineEdit* next);

}  // namespace ilvor::box_chain
