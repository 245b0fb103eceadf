#pragma once
// Small helpers for the database tests: raw SQL on a database's own connection,
// used to look behind the operations under test.

#include "support/database_peek.h"

#include <QString>
#include <optional>

namespace ilvor::testing {

inline void sql_exec(const storage::Database& db, const char* sql)
{
    DatabasePeek(db).exec(sql);
}

// The first column of the first row as text (none for NULL or no row).
inline std::optional<QString> sql_text(const storage::Database& db, const char* sql)
{
    auto query = DatabasePeek(db).statement(sql);
    if (!query.step()) return std::nullopt;
    return query.get_optional_text(0);
}

inline qint64 sql_int(const storage::Database& db, const char* sql)
{
    auto query = DatabasePeek(db).statement(sql);
    query.step();
    return query.get_int(0);
}

}  // namespace ilvor::testing
