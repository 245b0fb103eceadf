#pragma once
// Removing an installed paper, from the parent's papers tab or a child's own
// made test on their papers page.

#include <QString>

class QWidget;

namespace ilvor::storage {
class Database;
}

namespace ilvor::paper_removal {

// Removes the paper's rows from `db`'s file (its tests stay), behind the busy
// bar over `over`: the kept counts of every test taken on the paper move with
// it, which grows with the family's history, so the work runs on a connection
// of its own while the window keeps redrawing.
void remove_paper(QWidget* over, const storage::Database& db, const QString& paper_id);

}  // namespace ilvor::paper_removal
