#pragma once
// Putting a backup in the place of the family's database, in steps that keep
// the family's file whole whatever fails and wherever the program is cut off:
//
//  1. stage: the backup is copied beside the live database file, checked and
//     opened there, while the live database stays open and untouched;
//  2. put_in_place: with the live database closed, the live file is kept aside
//     under a second name, the staged copy is renamed into its place and
//     opened; when that fails, the kept file goes back;
//  3. recover: at the next start, what a restore cut off left behind is
//     removed, or the kept file put back when no database that opens is in
//     its place.
//
// The window asks for these steps, shows the busy bar while the copy is staged
// and shows the outcome (ui/window/main_window_actions.cpp); start-up runs recover
// (app/data_folder.cpp).

#include "core/base/errors.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace ilvor::storage {
class Database;
}

namespace ilvor::restore {

// The staged copy of the backup beside the live database file `live`.
QString staged_path(const QString& live);
// The live file kept aside while the staged copy takes its place.
QString aside_path(const QString& live);
// The endings of the journal files SQLite keeps beside a database file.
const QStringList& side_endings();

// A restore that did not happen, with what the parent is told; the family's
// database is as it was.
class RestoreError : public ValueError {
public:
    using ValueError::ValueError;
};

// A restored file that would not open, whose earlier database could not be put
// back at once: it is put back when the program next starts (recover), and
// nothing may open the file in place until then.
class PutBackAtNextStart : public RestoreError {
public:
    using RestoreError::RestoreError;
};

// Where recover moves a broken database found in place of the family's, with
// its journals, so that nothing of it is deleted.
QString failed_path(const QString& live);

// Refuses (RestoreError) a chosen file that is the live database or one of the
// files kept beside it, however it is named (links and other spellings).
void refuse_own_file(const QString& backup, const QString& live);

// Step 1: copies `backup` beside `live` through the handle its check was made
// on, checks the copy itself and opens it as a database, so that
// the schema migrations run and the file is known to work before anything of
// the live database is touched. Raises a ValueError saying why in plain words
// for a file that is no backup or cannot be read (storage/backup_bounds.h),
// and RestoreError when the disk has no room for the copy or the data folder
// may not be written. A failure
// leaves no staged file. Runs off the window's thread: it touches nothing but
// these files. `progress` hears, on that thread, how far the counting of the
// copy's progress afresh (nearly all of the work) has come: `done` of `total`.
void stage(const QString& backup, const QString& live,
           const std::function<void(qint64 done, qint64 total)>& progress = {});

// Step 2, after stage and with every connection to `live` closed: puts the
// staged copy in the place of `live`, installs the sample papers in it
// (library::install_sample_papers) and returns it opened. When a step fails
// the earlier file is back under `live` before the error is raised: a
// RestoreError for a disk with no room or a folder that may not be written,
// else the error itself.
storage::Database put_in_place(const QString& live);

// Step 3, at start, before the database is opened: removes a staged copy and
// its journal files; puts the kept-aside file back when no database is in its
// place or the one there does not open (a restored file that failed while its
// swap back failed too), and removes it only once the database in place opens.
// Failures are ignored: the kept-aside file then stays for the next start.
void recover(const QString& live) noexcept;

}  // namespace ilvor::restore
