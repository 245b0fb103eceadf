#pragma once
// Small helpers for the database tests: raw SQL on a database's own connection,
// used to look behind the operations under test.

#include "core/sqlite.h"
#include "core/storage.h"

#include <QString>
#include <optional>

namespace ilvor::testing {

inline void sql_exec(const storage::Database& db, const char* sql)
{
    sqlite::Statement(db.conn(), sql).run();
}

// The first column of the first row as text (none for NULL or no row).
inline std::optional<QString> sql_text(const storage::Database& db, const char* sql)
{
    sqlite::Statement query(db.conn(), sql);
    if (!query.step()) return std::nullopt;
    return query.get_optional_text(0);
}

inline qint64 sql_int(const storage::Database& db, const char* sql)
{
    sqlite::Statement query(db.conn(), sql);
    query.step();
    return query.get_int(0);
}

}  // namespace ilvor::testing
