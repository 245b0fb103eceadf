#pragma once
// What a backup file may be, checked in one place (storage_backup.cpp, the
// check of a chosen backup and of the staged copy of a restore) before
// anything of it is used. Each bound is one that every file the program
// writes meets, whatever a family or a class has done with it:
//
//   bytes   at most BACKUP_MAX_BYTES, a regular file beginning with the
//           bytes of every SQLite database (core/base/outside_file.h), whose
//           header is a database's and whose length is what its header says
//           it holds; a backup of more is refused when it would be saved
//           (Database::backup_to), so that every backup saved restores
//   schema  exactly the program's schema of a version it knows
//   rows    undamaged (SQLite's quick check), and no row refers to a row
//           that is not there (the schema's foreign keys)
//   texts   each text column no longer than its field lets anyone type, a
//           paper may hold it, or the program writes it; each text inside a
//           stored answer no longer than a paper's longest text; no letter
//           carrying more than one may (core/storage/backup_texts.h); only a
//           written answer typed longer before its box had a bound is taken,
//           and is cut to the bound at a whole letter when the backup is
//           restored (cut_long_answers), its marks kept
//   depth   answers stored in it are JSON texts, read through json::parse
//           (MAX_DEPTH, MAX_ENTRIES) wherever they are read
//
// No count of rows and no time bounds it: the bytes bound the work of the
// check. A file past any bound is refused with the reason in plain words,
// and nothing of the family's is changed.

#include <QString>
#include <QtGlobal>

#include <string_view>

namespace ilvor::storage {

// 5 million answers at a few hundred bytes each, with their indexes: the most a
// backup may hold, at saving and at restoring alike.
inline constexpr qint64 BACKUP_MAX_BYTES = 2ll * 1024 * 1024 * 1024;

// The bytes every SQLite database file begins with: read before anything else.
inline constexpr std::string_view BACKUP_START{"SQLite format 3\0", 16};

// Refuses, with a ValueError whose message is "This is not an Ilvor Prax
// backup file." or "The backup could not be read." and the reason in plain
// words after a blank line, a chosen file that is not a regular file of at
// most BACKUP_MAX_BYTES beginning with BACKUP_START and a database's header
// that agrees with its length, or that cannot be read; opens nothing but the
// file, never waiting on it, and reads only its first hundred bytes.
void check_backup_file(const QString& path);

// Copies the chosen backup at `path` into the new file `destination` through
// the handle check_backup_file's check was made on, refusing as it does; a
// file put in the chosen one's place after the check is never read. A
// failure to write is a FileError or a std::filesystem::filesystem_error with
// the system's reason. Nothing is left at `destination` on failure. SQLite
// opens a backup by name: it only ever opens such a copy.
void copy_backup_file(const QString& path, const QString& destination);

// The number of children in `copy`, a copy of a backup made by
// copy_backup_file, checked as Database::check_backup checks a backup.
qint64 check_backup_copy(const QString& copy);

// Cuts each written answer in `copy` (a copy of a backup that
// check_backup_copy took) longer than a written answer's bound to the bound, at
// the end of a whole letter; the marks stored for it stay as they were.
// Writes `copy`; a SqliteError when it cannot.
void cut_long_answers(const QString& copy);

// Removes what checks of a backup cut off (the program ended meanwhile) left
// in the temporary folder; a check still running elsewhere keeps its copy.
// Called at start. Failures are ignored: what is left stays for a later start.
void remove_check_leftovers() noexcept;

}  // namespace ilvor::storage
