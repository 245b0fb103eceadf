#pragma once
// A thin RAII layer over the SQLite C API: a connection, a prepared statement with
// typed binding and reading by column name, and a transaction guard. Every failure
// becomes a SqliteError carrying SQLite's (extended) result code and message and
// the kind of failure the code names (SqliteError::Kind): the code is read here,
// so that no other part of the program needs SQLite's codes.

#include "core/base/errors.h"

#include <QString>
#include <optional>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace ilvor::sqlite {

// Throws the SqliteError for result code `code` on connection `db` (which may be null).
[[noreturn]] void raise(sqlite3* db, int code);

// One open connection. Move-only; closing twice does nothing.
class Connection {
public:
    Connection() = default;
    // Opens `path` with sqlite3_open_v2 `flags`; throws SqliteError when that fails.
    // Without SQLITE_OPEN_URI in `flags`, `path` is always a file name.
    Connection(const QString& path, int flags);
    ~Connection();
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool is_open() const { return db_ != nullptr; }
    // The raw handle; a closed connection raises SqliteError instead of handing out null.
    sqlite3* handle() const;
    void close() noexcept;

    // Runs one or more statements that take no values.
    void exec(const char* sql) const;
    qint64 last_insert_rowid() const;

private:
    sqlite3* db_ = nullptr;
};

// One prepared statement. Parameters are numbered from 1, in the order of the `?`.
class Statement {
public:
    Statement(sqlite3* db, std::string_view sql);
    Statement(const Connection& connection, std::string_view sql) : Statement(connection.handle(), sql) {}
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& operator=(Statement&&) = delete;

    Statement& bind(int index, std::nullptr_t);
    Statement& bind(int index, int value) { return bind(index, static_cast<qint64>(value)); }
    Statement& bind(int index, qint64 value);
    Statement& bind(int index, double value);
    Statement& bind(int index, const QString& value);
    template <typename T>
    Statement& bind(int index, const std::optional<T>& value)
    {
        return value ? bind(index, *value) : bind(index, nullptr);
    }
    // Binds every argument in order, starting at parameter 1.
    template <typename... Args>
    Statement& bind_all(const Args&... values)
    {
        int index = 0;
        (bind(++index, values), ...);
        return *this;
    }

    // Advances to the next row: true when a row is ready, false when done.
    bool step();
    // Runs a statement that returns no rows to its end.
    void run();
    // Makes the statement ready to run again, with every parameter unbound.
    void reset();

    // Reading the current row, by column index or by column name.
    int column(const char* name) const;
    bool is_null(int column) const;
    qint64 get_int(int column) const;
    double get_double(int column) const;
    QString get_text(int column) const;
    std::optional<qint64> get_optional_int(int column) const;
    std::optional<double> get_optional_double(int column) const;
    std::optional<QString> get_optional_text(int column) const;
    // The column's UTF-8 bytes without making a QString; valid until the next step or reset.
    std::string_view get_utf8(int column) const;
    // The length in bytes of the column as UTF-8 text (0 for NULL), without reading it.
    std::size_t text_size(int column) const;

    bool is_null(const char* name) const { return is_null(column(name)); }
    qint64 get_int(const char* name) const { return get_int(column(name)); }
    double get_double(const char* name) const { return get_double(column(name)); }
    QString get_text(const char* name) const { return get_text(column(name)); }
    std::optional<qint64> get_optional_int(const char* name) const { return get_optional_int(column(name)); }
    std::optional<double> get_optional_double(const char* name) const { return get_optional_double(column(name)); }
    std::optional<QString> get_optional_text(const char* name) const { return get_optional_text(column(name)); }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    mutable std::unordered_map<std::string, int> columns_;
};

// A deferred transaction: begun by the constructor, committed by commit(), rolled
// back by the destructor when commit() was not reached (an error passed through).
// Begun while the connection is already inside a transaction, it is a savepoint
// of that one: commit() hands its changes to the outer transaction, and the
// destructor undoes only its own, so that a store made of several stores is
// still one transaction.
class Transaction {
public:
    explicit Transaction(const Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    sqlite3* db_;
    bool nested_;
    bool open_ = true;
};

}  // namespace ilvor::sqlite
