#pragma once
// Database files as earlier releases of the program left them, for the tests
// of the migrations and of restoring an old backup.

#include "core/storage/storage.h"

#include <QString>

namespace ilvor::testing {

// Writes at `path` the tables of the first migration at user_version 1, then
// runs `rows` (SQL that fills them).
void write_version_1_database(const QString& path, const char* rows);

// Takes an up-to-date file back to the schema of version 3 (before the progress
// counts were kept), 4 (counts kept per attempt, not per day), 5 (no stale mark
// of the counts), 6 (no indexes of the waiting tests and the children's scores)
// or 7 (no index of the parent's list of papers), keeping its rows.
void take_back_to_version(const storage::Database& db, int version);

}  // namespace ilvor::testing
