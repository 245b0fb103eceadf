/*
 * Copies the database's path first, so the work given to busy::run builds its own Database and
 * leaves the caller's object alone.
 */
#include "ui/dialogs/paper_removal.h"

#include "core/storage/storage.h"
#include "ui/base/busy.h"

namespace ilvor::paper_removal {

void remove_paper(QWidget* over, const storage::Database& db, const QString& paper_id)
{
    const QString path = db.path();
    busy::run(over, QStringLiteral("Removing the paper\u2026"),
              [&path, &paper_id] { storage::Database(path).remove_paper(paper_id); });
}

}  // namespace ilvor::paper_removal
