#pragma once
// A database file as the first release of the program left it, for the tests
// of the migrations and of restoring an old backup.

#include <QString>

namespace ilvor::testing {

// Writes at `path` the tables of the first migration at user_version 1, then
// runs `rows` (SQL that fills them).
void write_version_1_database(const QString& path, const char* rows);

}  // namespace ilvor::testing
