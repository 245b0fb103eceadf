#pragma once
// The small building blocks of a child's dashboard: a stat card, a titled
// panel, a badge's card, and the texts for a child's age and time spent.
// Each call builds new widgets or a new text; nothing is kept between calls.

#include "ui/base/theme.h"

#include <QDate>
#include <QString>

#include <optional>
#include <utility>

class QFrame;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace ilvor::pages {

// "7 years old" for an ISO birthday ("2019-03-07") on `today` (the clock's
// local date when not given); empty for no birthday, a text that is not a
// date, or a birthday still to come.
QString age_text(const std::optional<QString>& birthday, std::optional<QDate> today = std::nullopt);

// The builders below take the widget the new one is going into, when known:
// a widget made inside its parent takes the style once, rather than again for
// each styled child when it is moved into place.

namespace detail {

// A stat card: the value big and coloured over its title, and the note under
// them only when there is one.
QFrame* card(const QString& title, const QString& value, const QString& note = {},
             const QString& colour = theme::PRIMARY, QWidget* parent = nullptr);

// A card with a section heading; the caller adds the panel's content to the layout.
std::pair<QFrame*, QVBoxLayout*> panel(const QString& title, QWidget* parent = nullptr);

// Total time as "45 min" or "1 h 5 min"; minutes rounded half to even.
QString duration(long long seconds);

}  // namespace detail

// One badge as a centred card: its star, name, description and progress line.
// The texts are shown as they are written, never read as markup.
QLabel* badge_card(const QString& name, const QString& description, bool earned, const QString& progress = {},
                   QWidget* parent = nullptr);

}  // namespace ilvor::pages
