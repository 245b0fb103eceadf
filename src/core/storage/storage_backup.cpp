// The per-subject progress summary, backups and the check of a backup file.
#include "core/storage/storage.h"

#include "core/base/outside_file.h"
#include "core/base/write_fault.h"
#include "core/papers/paper_files.h"
#include "core/storage/backup_bounds.h"
#include "core/storage/backup_error.h"
#include "core/storage/backup_texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <algorithm>
#include <exception>
#include <initializer_list>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <sqlite3.h>

namespace ilvor::storage {

namespace {

// A reason a file cannot be a backup, passed on as the cause of the one message.
[[noreturn]] void refuse(const QString& reason)
{
    throw ValueError(reason);
}

// A read-only URI for a file path: "%", "?" and "#" escaped so that no part of a
// file name can be read as a URI parameter. The path is made absolute but not
// cleaned: "link/.." must stay for the file system to resolve, as it does when the
// file is copied. The empty authority ("file://") keeps a path beginning "//" a path.
// "immutable" reads the file as it lies, without locks and without the journal
// files SQLite would otherwise create beside it.
QString read_only_uri(const QString& path)
{
    QString file = QDir::fromNativeSeparators(path);
    if (QDir::isRelativePath(file)) file = QDir::currentPath() + u'/' + file;
    file.replace(QStringLiteral("%"), QStringLiteral("%25"));
    file.replace(QStringLiteral("?"), QStringLiteral("%3f"));
    file.replace(QStringLiteral("#"), QStringLiteral("%23"));
    if (!file.startsWith(u'/')) file.prepend(u'/');  // a drive letter: "file:///C:/..."
    return QStringLiteral("file://") + file + QStringLiteral("?mode=ro&immutable=1");
}

}  // namespace

namespace {

// Attempt or AttemptScore alike.
template <typename Scored>
std::vector<SubjectSummary> subjects_of(const std::vector<Scored>& newest_first)
{
    std::map<QByteArray, SubjectSummary> by_code;  // UTF-8 keys sort in code point order
    for (const Scored& attempt : newest_first) {
        if (!attempt.max_score || *attempt.max_score == 0) continue;
        const double percent = 100.0 * attempt.score.value_or(0.0) / *attempt.max_score;
        SubjectSummary& subject = by_code[attempt.subject.toUtf8()];
        if (subject.tests == 0) {
            subject.subject = attempt.subject;
            subject.best = percent;
            subject.latest = percent;
        }
        ++subject.tests;
        subject.average += percent;  // the sum until the end
        subject.best = std::max(subject.best, percent);
    }
    std::vector<SubjectSummary> summary;
    summary.reserve(by_code.size());
    for (auto& [code, subject] : by_code) {
        subject.average /= subject.tests;
        summary.push_back(std::move(subject));
    }
    return summary;
}

}  // namespace

std::vector<SubjectSummary> summarise_subjects(const std::vector<Attempt>& newest_first)
{
    return subjects_of(newest_first);
}

std::vector<SubjectSummary> summarise_subjects(const std::vector<AttemptScore>& newest_first)
{
    return subjects_of(newest_first);
}

std::vector<SubjectSummary> Database::subject_summary(qint64 student_id) const
{
    return summarise_subjects(list_attempts(student_id));
}

namespace {

namespace fs = std::filesystem;

fs::path fs_path(const QString& path)
{
    return fs::path(path.toStdU16String());
}

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// Whether `path` is `folder` or lies anywhere inside it, as the file system
// resolves both: links are followed, and each folder on the way up is compared
// with `folder` as a file, so that another spelling of it (letter case where
// the disk ignores it, a second mount of one disk) is found too.
bool is_within(const QString& path, const QString& folder)
{
    std::error_code error;
    fs::path at = fs::weakly_canonical(fs::absolute(fs_path(path), error), error);
    if (error) at = fs::absolute(fs_path(path), error).lexically_normal();
    const fs::path root = fs_path(folder);
    for (;;) {
        std::error_code ignored;
        if (fs::equivalent(at, root, ignored)) return true;
        if (!at.has_relative_path()) return false;
        at = at.parent_path();
    }
}

QString inside_data_folder_words(const QString& folder)
{
    return write_fault::words(
        QStringLiteral("A backup cannot be saved in the Ilvor Prax data folder: it would be written over the "
                       "family's own files there, and a backup kept beside them is lost with them."),
        QStringLiteral("Data folder: "), folder, QStringLiteral("saved"),
        QStringLiteral("Choose a place outside this folder, for example your Documents folder or a USB stick, and "
                       "save the backup there."));
}

// The words of a backup that a fault kept from being saved, about the backup file.
const write_fault::Refusal NOT_SAVED{
    QStringLiteral("The backup could not be saved: "),
    QStringLiteral("Backup file: "),
    QStringLiteral("saved"),
    {QStringLiteral("its folder no longer exists (it may have been moved or removed, or its drive taken out)."),
     QStringLiteral("Choose another folder and save the backup again.")},
    {QStringLiteral("Ilvor Prax may not write in its folder (the folder or its drive is read-only or locked)."),
     QStringLiteral("Choose a folder you can write to, for example your Documents folder, and save the backup "
                    "again.")},
    {QStringLiteral("the disk has not enough free space for it (it needs about %1)."),
     QStringLiteral("Free some space on that disk or choose another one, and save the backup again.")},
    {QStringLiteral("%1"), QStringLiteral("Choose another place and save the backup again.")},
};

QString not_saved_words(write_fault::Fault fault, const QString& path, qint64 bytes, const QString& reason)
{
    return *write_fault::words(NOT_SAVED, fault, path, bytes, reason);
}

// A family's records larger than a backup may be: the restore's check
// refuses such a file, so none is saved. Copying the closed data folder keeps
// them whole instead.
QString too_large_words(const QString& path, const QString& data_folder, qint64 bytes)
{
    return write_fault::words(
        QStringLiteral("The backup could not be saved: the family's records take %1, more than a backup can hold "
                       "(at most %2), and a larger backup could not be restored.")
            .arg(write_fault::megabytes(bytes), write_fault::megabytes(BACKUP_MAX_BYTES)),
        QStringLiteral("Backup file: "), path, QStringLiteral("saved"),
        QStringLiteral("To keep these records safe, close Ilvor Prax and copy its whole data folder to another "
                       "disk: ") +
            shown(data_folder));
}

// Writes the copy under a temporary name beside the target and renames it over
// the target once complete: a failure leaves the earlier file as it was and
// nothing half-written. A copy larger than a backup may be (the records grew
// while it was written) is refused (`too_large`) and goes.
void write_copy(sqlite3* source, const QString& path, const std::function<void(qint64)>& too_large)
{
    QTemporaryFile reserved(path + QStringLiteral(".XXXXXX.tmp"));
    if (!reserved.open())
        throw FileError(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), reserved.errorString()));
    reserved.close();
    const QString temporary = reserved.fileName();
    try {
        {
            const sqlite::Connection target(temporary, SQLITE_OPEN_READWRITE);
            sqlite3_backup* backup = sqlite3_backup_init(target.handle(), "main", source, "main");
            if (!backup) sqlite::raise(target.handle(), sqlite3_extended_errcode(target.handle()));
            sqlite3_backup_step(backup, -1);  // every page in one step
            const int rc = sqlite3_backup_finish(backup);
            if (rc != SQLITE_OK) sqlite::raise(target.handle(), rc);
            // The copy carries the write-ahead journal setting; a backup is one self-contained
            // file instead, so that it can be read where no companion files can be written.
            target.exec("PRAGMA journal_mode = DELETE");
        }
        const qint64 written = QFileInfo(temporary).size();
        if (written > BACKUP_MAX_BYTES) too_large(written);
        std::error_code error;
        fs::rename(fs_path(temporary), fs_path(path), error);
        if (error)
            throw FileError(QStringLiteral("Cannot replace %1: %2")
                                .arg(QDir::toNativeSeparators(path), QString::fromStdString(error.message())));
    } catch (...) {
        for (const QString& ending : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(temporary + ending);
        throw;
    }
    reserved.setAutoRemove(false);
}

// The bytes a copy of the open database takes.
qint64 database_size(const sqlite::Connection& conn)
{
    sqlite::Statement size(conn, "SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size()");
    return size.step() ? size.get_int(0) : 0;
}

}  // namespace

void Database::backup_to(const QString& path) const
{
    // The file SQLite has open, as an absolute path; none for a database in memory.
    const QString database = QString::fromUtf8(sqlite3_db_filename(conn_.handle(), "main"));
    const QString data_folder = database.isEmpty() ? QString() : QFileInfo(database).absolutePath();
    if (!database.isEmpty() && is_within(path, data_folder)) throw BackupError(inside_data_folder_words(data_folder));
    const QString folder = QFileInfo(path).absolutePath();
    const qint64 bytes = database_size(conn_);
    const auto too_large = [&](qint64 size) { throw BackupError(too_large_words(path, data_folder, size)); };
    if (bytes > BACKUP_MAX_BYTES) too_large(bytes);
    const auto refuse = [&](write_fault::Fault fault, const QString& reason) {
        std::throw_with_nested(BackupError(not_saved_words(fault, path, bytes, reason)));
    };
    if (write_fault::lacks_room(folder, bytes)) throw BackupError(not_saved_words(write_fault::Fault::NoRoom, path, bytes, {}));
    try {
        write_copy(conn_.handle(), path, too_large);
    } catch (const FileError& error) {
        refuse(write_fault::diagnose(std::current_exception(), folder, bytes), error.message());
    } catch (const SqliteError& error) {
        refuse(write_fault::diagnose(std::current_exception(), folder, bytes), error.message());
    }
}

namespace {

// A schema statement with its spacing and letter case evened out: a file made by
// an earlier release of the program may have its tables written out differently.
QString normalised(const QString& sql)
{
    QString out;
    bool space = false;
    for (const QChar c : sql) {
        if (c.isSpace()) {
            space = true;
            continue;
        }
        const bool joined = c == u'(' || c == u')' || c == u',' || (!out.isEmpty() && (out.back() == u'(' || out.back() == u','));
        if (space && !joined && !out.isEmpty()) out += u' ';
        space = false;
        out += c;
    }
    return out.toLower();
}

// The schema objects of a file as SQLite lists them (kind, name, table and the
// statement that made it), in a fixed order.
QStringList schema_of(const sqlite::Connection& conn)
{
    sqlite::Statement rows(conn, "SELECT type, name, tbl_name, sql FROM sqlite_schema");
    QStringList objects;
    while (rows.step()) {
        QStringList fields;
        for (int column = 0; column < 3; ++column) fields << rows.get_text(column).toLower();
        fields << normalised(rows.get_optional_text(3).value_or(QString()));
        objects << fields.join(QLatin1Char('\n'));
    }
    objects.sort();
    return objects;
}

// The schema this program gives a file of `version`: a database in memory
// brought to that version by the program's own migrations.
QStringList own_schema(int version)
{
    const sqlite::Connection memory(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    migrate(memory, 0, version);
    return schema_of(memory);
}

const QString NOT_A_BACKUP = QStringLiteral("This is not an Ilvor Prax backup file.");

// The reasons a file that opens as a database is not a backup, in the words the parent reads.
const QString NEWER = QStringLiteral("It was saved by a newer version of Ilvor Prax. Install that version (or a later "
                                     "one) on this computer, then restore it.");
const QString OTHER = QStringLiteral("It is a database, but not one Ilvor Prax saves: it may belong to another "
                                     "program, or was changed outside Ilvor Prax.");
const QString DAMAGED = QStringLiteral("It is damaged: part of it was changed or lost (for example on a faulty USB "
                                       "stick, or by a copy that was cut short). Try another copy of the backup.");
const QString CHANGED = QStringLiteral("It was changed outside Ilvor Prax: ");

// The number of children in the file, once it is known to be a file this
// program writes: a schema version this program knows, exactly the tables,
// indexes and nothing else that this program's schema of that version has (a
// trigger, a view or a changed table would run whatever the file holds once
// restored), no damage SQLite's quick check finds, no row referring to a row
// that is not there, no text longer than the program takes it, and no paper
// row naming a file the program does not keep. Nothing is bounded by how much
// a family has done: the file's bytes (BACKUP_MAX_BYTES) bound the work.
qint64 count_children(const QString& path)
{
    const sqlite::Connection backup(read_only_uri(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);

    sqlite::Statement version_query(backup, "PRAGMA user_version");
    const qint64 version = version_query.step() ? version_query.get_int(0) : 0;
    if (version > SCHEMA_VERSION) refuse(NEWER);
    if (version < 1 || schema_of(backup) != own_schema(static_cast<int>(version))) refuse(OTHER);

    sqlite::Statement check(backup, "PRAGMA quick_check");
    if (!check.step() || check.get_text(0) != QLatin1String("ok")) refuse(DAMAGED);
    sqlite::Statement links(backup, "PRAGMA foreign_key_check");
    if (links.step())
        refuse(CHANGED + QStringLiteral("some of its records refer to records that are not in it (in the table %1).")
                             .arg(links.get_text(0)));
    check_texts(backup);

    // Its paper rows name files the program opens: one naming what no database of
    // this program names (a named pipe, a device, a folder) is
    // refused here, before anything is restored.
    sqlite::Statement papers(backup, "SELECT package_path FROM papers");
    while (papers.step())
        if (paper::names_foreign_paper_file(papers.get_text(0)))
            refuse(CHANGED + QStringLiteral("it names a paper file where Ilvor Prax keeps none."));

    sqlite::Statement count(backup, "SELECT COUNT(*) FROM students");
    count.step();
    return count.get_int(0);
}

// The first part of every database file: what it says of its pages.
constexpr qsizetype DATABASE_HEADER = 100;

quint32 big_endian(const QByteArray& bytes, qsizetype at, int width)
{
    quint32 value = 0;
    for (int i = 0; i < width; ++i) value = value << 8 | uchar(bytes[at + i]);
    return value;
}

// Refuses, from its header and its length alone, a file beginning as a
// database does whose header is no database's (a page size that is none, a
// format no SQLite writes) or whose length is not what its header says it
// holds (cut short, or with something after its end): found before a byte
// of it is copied. The header's count of pages is SQLite's own only when it
// was written by the same change as the header (bytes 24 and 92 agree).
void check_database_head(const QByteArray& head, qint64 length)
{
    const auto refused = [](const QString& reason) { throw outside_file::Refused(outside_file::Refused::Why::wrong_start, reason); };
    if (head.size() < DATABASE_HEADER) refused(DAMAGED);
    const quint32 size_field = big_endian(head, 16, 2);
    const qint64 page = size_field == 1 ? 65536 : qint64(size_field);
    const auto one_of = [](char byte, std::initializer_list<int> values) {
        return std::find(values.begin(), values.end(), int(uchar(byte))) != values.end();
    };
    const bool header = page >= 512 && page <= 65536 && (page & (page - 1)) == 0 && one_of(head[18], {1, 2}) &&
                        one_of(head[19], {1, 2}) && uchar(head[21]) == 64 && uchar(head[22]) == 32 &&
                        uchar(head[23]) == 32;
    if (!header)
        refused(QStringLiteral("It is damaged: it begins as a database does, but what follows is not one (it may "
                               "have been overwritten, for example on a faulty USB stick). Try another copy of the "
                               "backup."));
    const qint64 pages = big_endian(head, 28, 4);
    const bool pages_told = pages > 0 && big_endian(head, 24, 4) == big_endian(head, 92, 4);
    if (!pages_told && (length % page != 0 || length == 0)) refused(DAMAGED);
    const qint64 holds = pages_told ? pages * page : length;
    if (length < holds) refused(DAMAGED);
    if (length > holds)
        refused(QStringLiteral("It is damaged: it is longer than the database it holds (%1 bytes, where the "
                               "database takes %2), so something was written after its end. Try another copy of "
                               "the backup.")
                    .arg(QLocale(QLocale::English).toString(length), QLocale(QLocale::English).toString(holds)));
}

constexpr outside_file::Bound BACKUP_FILE{BACKUP_MAX_BYTES, "a backup", BACKUP_START, check_database_head,
                                          DATABASE_HEADER};

// Inside a handler of an outside_file refusal: the one message with its reason.
[[noreturn]] void refuse_outside_file()
{
    try {
        throw;
    } catch (const outside_file::Refused& refused) {
        std::throw_with_nested(ValueError(NOT_A_BACKUP + QStringLiteral("\n\n") + refused.message()));
    } catch (const outside_file::Unreadable& unreadable) {
        std::throw_with_nested(
            ValueError(QStringLiteral("The backup could not be read.\n\n") + unreadable.message()));
    }
}

}  // namespace

void check_backup_file(const QString& path)
{
    try {
        outside_file::check(path, BACKUP_FILE);
    } catch (const outside_file::Refused&) {
        refuse_outside_file();
    } catch (const outside_file::Unreadable&) {
        refuse_outside_file();
    }
}

void copy_backup_file(const QString& path, const QString& destination)
{
    try {
        outside_file::copy(path, BACKUP_FILE, destination);
    } catch (const outside_file::Refused&) {
        refuse_outside_file();
    } catch (const outside_file::Unreadable&) {
        refuse_outside_file();
    }
}

qint64 check_backup_copy(const QString& copy)
{
    try {
        return count_children(copy);
    } catch (const SqliteError& error) {
        const QString reason = error.kind() == SqliteError::Kind::damaged
                                   ? DAMAGED
                                   : QStringLiteral("It could not be read to its end: ") + error.message();
        std::throw_with_nested(ValueError(NOT_A_BACKUP + QStringLiteral("\n\n") + reason));
    } catch (const ValueError& reason) {
        std::throw_with_nested(ValueError(NOT_A_BACKUP + QStringLiteral("\n\n") + reason.message()));
    }
}

namespace {

// The folders the copies of a backup being checked are made in: one each, in
// the system's temporary folder, held by a lock file while the check runs so
// that what a check cut off leaves is known at the next start.
const QString CHECK_FOLDER_PREFIX = QStringLiteral("ilvor-backup-check-");
const QString CHECK_LOCK = QStringLiteral("in-use.lock");

// The lock of a check's folder. Only a lock whose program has ended is stale:
// a check of a large backup may hold it for minutes.
std::unique_ptr<QLockFile> check_lock(const QString& folder)
{
    auto lock = std::make_unique<QLockFile>(QDir(folder).filePath(CHECK_LOCK));
    lock->setStaleLockTime(0);
    return lock;
}

// The words of a check of a backup that a fault stopped, about the temporary
// folder its copy is made in: a folder gone and one that may not be written
// are told alike.
const write_fault::Said CANNOT_WRITE_TEMPORARY{
    QStringLiteral("Ilvor Prax cannot write in the temporary folder (it may be missing, read-only or on a locked "
                   "drive)."),
    QStringLiteral("Make sure the folder can be written to, then choose the backup again.")};
const write_fault::Refusal NOT_CHECKED{
    QStringLiteral("The backup could not be checked: "),
    QStringLiteral("Temporary folder: "),
    QStringLiteral("changed"),
    CANNOT_WRITE_TEMPORARY,
    CANNOT_WRITE_TEMPORARY,
    {QStringLiteral("the disk of the temporary folder has not enough free space for a copy of it (it needs about "
                    "%1)."),
     QStringLiteral("Free some space on that disk (empty the recycle bin or remove files you no longer need), then "
                    "choose the backup again.")},
    {QStringLiteral("%1"), QStringLiteral("Choose the backup again.")},
};

QString not_checked_words(write_fault::Fault fault, const QString& folder, qint64 bytes, const QString& reason)
{
    return *write_fault::words(NOT_CHECKED, fault, folder, bytes, reason);
}

// A folder of its own for the copy of one check, locked while it lives.
class CheckFolder {
public:
    CheckFolder() : dir_(QDir(QDir::tempPath()).filePath(CHECK_FOLDER_PREFIX + QStringLiteral("XXXXXX")))
    {
        if (!dir_.isValid()) _fail(dir_.errorString());
        lock_ = check_lock(dir_.path());
        if (!lock_->tryLock(0)) _fail(QStringLiteral("its lock file could not be made."));
    }
    ~CheckFolder()
    {
        lock_.reset();  // before the folder goes
    }
    CheckFolder(const CheckFolder&) = delete;
    CheckFolder& operator=(const CheckFolder&) = delete;

    QString path() const { return dir_.path(); }

private:
    [[noreturn]] void _fail(const QString& reason) const
    {
        const QString temporary = QDir::tempPath();
        throw ValueError(not_checked_words(write_fault::diagnose(std::make_exception_ptr(FileError(reason)), temporary, 0),
                                           temporary, 0, reason));
    }

    QTemporaryDir dir_;
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace

qint64 Database::check_backup(const QString& path)
{
    check_backup_file(path);  // refused at once, before a copy is begun
    const CheckFolder folder;
    const QString copy = QDir(folder.path()).filePath(QStringLiteral("backup.db"));
    const qint64 bytes = QFileInfo(path).size();
    if (write_fault::lacks_room(folder.path(), bytes))
        throw ValueError(not_checked_words(write_fault::Fault::NoRoom, folder.path(), bytes, {}));
    try {
        copy_backup_file(path, copy);
    } catch (const ValueError&) {
        throw;
    } catch (const Error& error) {
        std::throw_with_nested(ValueError(
            not_checked_words(write_fault::diagnose(std::current_exception(), folder.path(), bytes), folder.path(), bytes,
                              error.message())));
    } catch (const std::system_error& error) {
        std::throw_with_nested(ValueError(
            not_checked_words(write_fault::diagnose(std::current_exception(), folder.path(), bytes), folder.path(), bytes,
                              QString::fromLocal8Bit(error.what()))));
    }
    return check_backup_copy(copy);
}

void cut_long_answers(const QString& copy)
{
    const sqlite::Connection backup(copy, SQLITE_OPEN_READWRITE);
    const std::vector<std::pair<qint64, QString>> cut = cut_written_answers(backup);
    if (cut.empty()) return;
    backup.exec("BEGIN IMMEDIATE");
    try {
        // Only the text is cut: the marks given for it stay as they were.
        sqlite::Statement update(backup, "UPDATE main.responses SET response_json = json_quote(?1) WHERE rowid = ?2");
        for (const auto& [row, text] : cut) {
            update.reset();
            update.bind(1, text);
            update.bind(2, row);
            update.step();
        }
        backup.exec("COMMIT");
    } catch (...) {
        backup.exec("ROLLBACK");
        throw;
    }
}

void remove_check_leftovers() noexcept
{
    try {
        const QDir temporary(QDir::tempPath());
        for (const QString& name : temporary.entryList({CHECK_FOLDER_PREFIX + u'*'}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
            const QString folder = temporary.filePath(name);
            const std::unique_ptr<QLockFile> lock = check_lock(folder);
            if (!lock->tryLock(0)) continue;  // its check runs on
            lock->unlock();
            QDir(folder).removeRecursively();
        }
    } catch (...) {
        // Left for a later start.
    }
}

}  // namespace ilvor::storage
