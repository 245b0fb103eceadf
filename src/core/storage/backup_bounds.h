#pragma once
// What a backup file may be, checked in one place (storage_backup.cpp, the
// check of a chosen backup and of the staged copy of a restore) before
// anything of it is used. Each figure lies far beyond what a family makes
// with the program, and small enough that a file past it is refused within
// seconds and a file within it restores and is shown in reasonable time:
//
//   bytes   at most BACKUP_MAX_BYTES, a regular file (core/base/outside_file.h)
//   rows    at most BACKUP_ROWS per table, counted no further than the bound
//   time    the check stops after BACKUP_CHECK_TIME and refuses the file
//   depth   answers stored in it are JSON texts, read through json::parse
//           (MAX_DEPTH, MAX_ENTRIES) wherever they are read
//
// A file past any of them is "This is not an Ilvor Prax backup file.", and
// nothing of the family's is changed.

#include <QString>

#include <array>
#include <chrono>
#include <span>

namespace ilvor::storage {

// 5 million answers at a few hundred bytes each, with their indexes.
inline constexpr qint64 BACKUP_MAX_BYTES = 2ll * 1024 * 1024 * 1024;

inline constexpr std::chrono::seconds BACKUP_CHECK_TIME{10};

struct TableBound {
    const char* table;  // a table of the program's schema
    qint64 max_rows;
};

inline constexpr std::array<TableBound, 10> BACKUP_ROWS = {{
    // Children are added by hand: a family, or a teacher's classes on one computer.
    {"students", 1'000},
    // Papers are the sample papers, the papers a parent adds one file at a time
    // and one per practice test made: at most one per test taken, and room for
    // ten thousand added.
    {"papers", 110'000},
    // A test takes a child minutes: three children handing in ten a day for
    // nine years stay below this.
    {"attempts", 100'000},
    // One row per question of each test: tests of fifty questions on average.
    {"responses", 5'000'000},
    // A few dozen named options.
    {"settings", 1'000},
    // The questions of every registered paper: two hundred on each added paper,
    // a few dozen on each test made.
    {"paper_questions", 5'000'000},
    // The counts, worked out afresh from the rows above on restore: at most one
    // row per test handed in, or per test and kind of question or topic.
    {"attempt_counts", 100'000},
    {"area_counts", 2'000'000},
    {"day_counts", 100'000},
    {"subject_counts", 100'000},
}};

// Refuses, with the ValueError "This is not an Ilvor Prax backup file." and the
// reason in plain words after a blank line, a chosen file that is not a regular
// file of at most BACKUP_MAX_BYTES; opens nothing but the file, never waiting
// on it.
void check_backup_file(const QString& path);

// Copies the chosen backup at `path` into the new file `destination` through
// the handle check_backup_file's check was made on, refusing as it does; a
// file put in the chosen one's place after the check is never read. A
// failure to write is a FileError. Nothing is left at `destination` on failure.
// SQLite opens a backup by name: it only ever opens such a copy.
void copy_backup_file(const QString& path, const QString& destination);

// The number of children in `copy`, a copy of a backup made by
// copy_backup_file, checked as Database::check_backup checks a backup.
qint64 check_backup_copy(const QString& copy);

namespace detail {
// Database::check_backup with other row bounds (a test's small ones).
qint64 check_backup_rows(const QString& path, std::span<const TableBound> rows);
}  // namespace detail

}  // namespace ilvor::storage
