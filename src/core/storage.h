#pragma once
// The local database: one SQLite file holding the children, the installed paper
// versions, attempts with their answers and marks, and the settings. Every
// operation that writes commits one transaction before it returns; a failing
// write is rolled back and its error passed on unchanged.

#include "core/sqlite.h"

#include <QString>
#include <array>
#include <optional>
#include <utility>
#include <vector>

struct sqlite3;

namespace ilvor::storage {

// The current UTC time as stored in every timestamp column:
// "2024-03-05T14:07:09+00:00", fractions of a second dropped.
QString _now();

// The schema version a file reaches after every migration.
inline constexpr int SCHEMA_VERSION = 3;

// --- children ---------------------------------------------------------------

// The optional profile fields of a child, in column order.
inline const std::array<QString, 5> PROFILE_FIELDS = {
    QStringLiteral("birthday"), QStringLiteral("school"), QStringLiteral("class_section"),
    QStringLiteral("avatar"), QStringLiteral("colour")};

// Profile fields given to add_student, update_student and update_profile, in the
// caller's order: a field name with a text to store, or none to store NULL. An empty
// text is stored as NULL as well. Fields not listed keep their stored values.
using ProfileFields = std::vector<std::pair<QString, std::optional<QString>>>;

struct Student {
    qint64 id = 0;
    QString name;
    int grade = 0;
    std::optional<QString> birthday;
    std::optional<QString> school;
    std::optional<QString> class_section;
    std::optional<QString> avatar;
    std::optional<QString> colour;

    bool operator==(const Student&) const = default;
};

// --- the database -----------------------------------------------------------

class Database {
public:
    // Creates the file's folder when missing, opens (or creates) the file, turns on
    // foreign keys and the write-ahead journal and brings the schema up to date.
    explicit Database(const QString& path);
    Database(Database&&) noexcept = default;
    Database& operator=(Database&&) noexcept = default;

    // The path as given to the constructor.
    const QString& path() const { return path_; }
    // The open connection, for the few queries run outside this class. Raises a
    // SqliteError once the database is closed.
    sqlite3* conn() const { return conn_.handle(); }
    bool is_open() const { return conn_.is_open(); }
    // Closes the connection; closing again does nothing. Every later operation
    // raises a SqliteError.
    void close() { conn_.close(); }

    // Children.
    Student add_student(const QString& name, int grade, const ProfileFields& profile = {});
    void update_student(qint64 student_id, const QString& name, int grade, const ProfileFields& profile = {});
    void update_profile(qint64 student_id, const ProfileFields& profile);
    void delete_student(qint64 student_id);
    std::optional<Student> get_student(std::optional<qint64> student_id) const;
    std::vector<Student> list_students() const;

    // Settings: the stored text of a key (a stored NULL gives none), or `default_`
    // when the key has no row.
    std::optional<QString> get_setting(const QString& key,
                                       const std::optional<QString>& default_ = std::nullopt) const;
    void set_setting(const QString& key, const QString& value);

private:
    void _migrate();
    static Student _student(const sqlite::Statement& row);

    QString path_;
    sqlite::Connection conn_;
};

}  // namespace ilvor::storage
