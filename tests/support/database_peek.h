#pragma once
// The one way for tests and benchmarks to look behind the database's typed
// operations: statements and raw SQL run on a database's own connection, and a
// record of the statements it runs. The connection itself never leaves here.
// Header-only, so that the benchmarks use it without the test libraries.

#include "core/storage/progress_rows.h"
#include "core/storage/sqlite.h"
#include "core/storage/storage.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Declared by the database as its friend, so in its namespace; the tests name
// it as test support (ilvor::testing::DatabasePeek).
namespace ilvor::storage {

class DatabasePeek {
public:
    explicit DatabasePeek(const storage::Database& db) : db_(db) {}

    // A statement prepared on the database's connection; raises a SqliteError
    // once the database is closed.
    sqlite::Statement statement(std::string_view sql) const { return sqlite::Statement(db_._conn(), sql); }

    // Runs one or more statements that take no values.
    void exec(const char* sql) const
    {
        sqlite3* const conn = db_._conn();
        const int code = sqlite3_exec(conn, sql, nullptr, nullptr, nullptr);
        if (code != SQLITE_OK) sqlite::raise(conn, code);
    }

    qint64 last_insert_rowid() const { return sqlite3_last_insert_rowid(db_._conn()); }

    // The steps of SQLite's machine that `call` takes on the database (as a
    // StatementLog counts them).
    template <class Call>
    long long steps_of(Call&& call) const
    {
        const StatementLog log(db_);
        call();
        return log.vm_steps;
    }

    // Holds the tables that counting afresh reads, as counting afresh does,
    // until the returned guard ends.
    rows::CountedTablesHeld hold_counted_tables() const { return rows::CountedTablesHeld(db_._conn()); }

    // The statements a database runs while the log lives, as written, and the
    // steps of SQLite's machine that those finished while it lived took: a cost
    // that does not change with the machine's speed or load.
    class StatementLog {
    public:
        explicit StatementLog(const storage::Database& db) : db_(db)
        {
            sqlite3_trace_v2(db_._conn(), SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE,
                             [](unsigned event, void* self, void* statement, void* text) {
                                 StatementLog& log = *static_cast<StatementLog*>(self);
                                 auto* const run = static_cast<sqlite3_stmt*>(statement);
                                 // SQLite adds up a statement's steps over all its runs: a
                                 // run's are those added from its start (not from a trigger's
                                 // start within it) to its end.
                                 const long long steps = sqlite3_stmt_status(run, SQLITE_STMTSTATUS_VM_STEP, 0);
                                 if (event == SQLITE_TRACE_STMT) {
                                     log.statements.emplace_back(static_cast<const char*>(text));
                                     log.steps_at_start_.try_emplace(run, steps);
                                     return 0;
                                 }
                                 const auto started = log.steps_at_start_.find(run);
                                 if (started == log.steps_at_start_.end()) {
                                     log.vm_steps += steps;
                                     return 0;
                                 }
                                 log.vm_steps += steps - started->second;
                                 log.steps_at_start_.erase(started);
                                 return 0;
                             },
                             this);
        }
        ~StatementLog()
        {
            if (db_.is_open()) sqlite3_trace_v2(db_._conn(), 0, nullptr, nullptr);
        }
        StatementLog(const StatementLog&) = delete;
        StatementLog& operator=(const StatementLog&) = delete;

        // How many of the statements contain `part`.
        int count(const std::string& part) const
        {
            return int(std::count_if(statements.begin(), statements.end(),
                                     [&](const std::string& s) { return s.find(part) != std::string::npos; }));
        }

        std::vector<std::string> statements;
        long long vm_steps = 0;

    private:
        const storage::Database& db_;
        std::map<sqlite3_stmt*, long long> steps_at_start_;  // of the runs not yet ended
    };

private:
    const storage::Database& db_;
};

}  // namespace ilvor::storage

namespace ilvor::testing {
using storage::DatabasePeek;
}  // namespace ilvor::testing
