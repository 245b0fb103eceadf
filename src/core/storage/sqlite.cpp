#include "core/storage/sqlite.h"

#include <sqlite3.h>

#include <utility>

namespace ilvor::sqlite {

namespace {

using Kind = SqliteError::Kind;

// The kind of failure a result code names, by its primary code: the one place
// that reads SQLite's codes for what went wrong.
Kind kind_of(int code)
{
    switch (code & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return Kind::damaged;
    case SQLITE_FULL:
        return Kind::full;
    case SQLITE_READONLY:
        return Kind::read_only;
    case SQLITE_PERM:
        return Kind::denied;
    case SQLITE_CANTOPEN:
        return Kind::cannot_open;
    case SQLITE_IOERR:
        return Kind::disk_error;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Kind::busy;
    default:
        return Kind::other;
    }
}

[[noreturn]] void fail(int code, const QString& message)
{
    throw SqliteError(code, kind_of(code), message);
}

}  // namespace

void raise(sqlite3* db, int code)
{
    // The connection's message belongs to its last failing call; without a
    // connection (or when it has moved on) SQLite's generic text for the code serves.
    const bool own_message = db != nullptr && sqlite3_extended_errcode(db) == code;
    const char* message = own_message ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    fail(code, QString::fromUtf8(message));
}

// --- Connection -------------------------------------------------------------

Connection::Connection(const QString& path, int flags)
{
    // SQLite may be built to read any name beginning "file:" as a URI; a plain file
    // name of that form is made to start with "./" so that it still names the file.
    const bool uri = (flags & SQLITE_OPEN_URI) != 0;
    const QString name = !uri && path.startsWith(QLatin1String("file:")) ? QStringLiteral("./") + path : path;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(name.toUtf8().constData(), &db, flags, nullptr);
    if (db) sqlite3_extended_result_codes(db, 1);
    if (rc != SQLITE_OK) {
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        const QString message = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        fail(code, message);
    }
    db_ = db;
}

Connection::~Connection()
{
    close();
}

Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept
{
    if (this != &other) {
        close();
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

sqlite3* Connection::handle() const
{
    if (!db_) fail(SQLITE_MISUSE, QStringLiteral("The database is closed."));
    return db_;
}

void Connection::close() noexcept
{
    // close_v2 defers the release until any statement still alive is finalized.
    if (db_) sqlite3_close_v2(std::exchange(db_, nullptr));
}

void Connection::exec(const char* sql) const
{
    sqlite3* db = handle();
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) raise(db, rc);
}

qint64 Connection::last_insert_rowid() const
{
    return sqlite3_last_insert_rowid(handle());
}

// --- Statement --------------------------------------------------------------

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db)
{
    const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) raise(db_, rc);
}

Statement::~Statement()
{
    sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)), columns_(std::move(other.columns_))
{
}

namespace {

void check_bind(sqlite3* db, int rc)
{
    if (rc != SQLITE_OK) raise(db, rc);
}

}  // namespace

Statement& Statement::bind(int index, std::nullptr_t)
{
    check_bind(db_, sqlite3_bind_null(stmt_, index));
    return *this;
}

Statement& Statement::bind(int index, qint64 value)
{
    check_bind(db_, sqlite3_bind_int64(stmt_, index, value));
    return *this;
}

Statement& Statement::bind(int index, double value)
{
    check_bind(db_, sqlite3_bind_double(stmt_, index, value));
    return *this;
}

Statement& Statement::bind(int index, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    check_bind(db_, sqlite3_bind_text64(stmt_, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                                        SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    raise(db_, rc);
}

void Statement::run()
{
    while (step()) {
    }
}

void Statement::reset()
{
    // The code sqlite3_reset returns repeats the last step's failure, already reported.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int Statement::column(const char* name) const
{
    if (columns_.empty()) {
        const int count = sqlite3_column_count(stmt_);
        for (int i = 0; i < count; ++i) columns_.emplace(sqlite3_column_name(stmt_, i), i);
    }
    const auto found = columns_.find(name);
    if (found == columns_.end())
        fail(SQLITE_RANGE, QStringLiteral("no such column: %1").arg(QString::fromUtf8(name)));
    return found->second;
}

bool Statement::is_null(int column) const
{
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

qint64 Statement::get_int(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}

double Statement::get_double(int column) const
{
    return sqlite3_column_double(stmt_, column);
}

QString Statement::get_text(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt_, column));
}

std::string_view Statement::get_utf8(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                : std::string_view();
}

std::size_t Statement::text_size(int column) const
{
    return static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column));
}

std::optional<qint64> Statement::get_optional_int(int column) const
{
    if (is_null(column)) return std::nullopt;
    return get_int(column);
}

std::optional<double> Statement::get_optional_double(int column) const
{
    if (is_null(column)) return std::nullopt;
    return get_double(column);
}

std::optional<QString> Statement::get_optional_text(int column) const
{
    if (is_null(column)) return std::nullopt;
    return get_text(column);
}

// --- Transaction ------------------------------------------------------------

Transaction::Transaction(const Connection& connection)
    : db_(connection.handle()), nested_(sqlite3_get_autocommit(db_) == 0)
{
    const int rc = sqlite3_exec(db_, nested_ ? "SAVEPOINT nested" : "BEGIN DEFERRED", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) raise(db_, rc);
}

Transaction::~Transaction()
{
    // Runs while an error passes through: the error stays the one reported.
    if (!open_) return;
    if (nested_) {
        // Undone back to where it began, then taken off the stack of savepoints.
        sqlite3_exec(db_, "ROLLBACK TO nested", nullptr, nullptr, nullptr);
        sqlite3_exec(db_, "RELEASE nested", nullptr, nullptr, nullptr);
    } else {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void Transaction::commit()
{
    const int rc = sqlite3_exec(db_, nested_ ? "RELEASE nested" : "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) raise(db_, rc);  // still open: the destructor rolls it back
    open_ = false;
}

}  // namespace ilvor::sqlite
