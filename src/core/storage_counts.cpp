// Counts read straight from the database, for lists that show how many rows a
// child has without needing the rows themselves.

#include "core/sqlite.h"
#include "core/storage.h"

namespace ilvor::storage {

qint64 Database::count_attempts(qint64 student_id) const
{
    // The same rows as list_attempts(student_id): the child's submitted attempts,
    // each of which has its totals kept (counted on the index of their days).
    sqlite::Statement query(conn_, "SELECT COUNT(*) FROM attempt_counts WHERE student_id = ?");
    query.bind(1, student_id);
    query.step();
    return query.get_int(0);
}

}  // namespace ilvor::storage
