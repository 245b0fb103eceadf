// The per-subject progress summary, backups and the check of a backup file.
#include "core/storage/storage.h"

#include "core/base/outside_file.h"
#include "core/base/write_fault.h"
#include "core/papers/paper_bounds.h"
#include "core/papers/paper_files.h"
#include "core/storage/backup_bounds.h"
#include "core/storage/backup_error.h"
#include "core/base/unicode.h"
#include "core/storage/typed_limits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTextBoundaryFinder>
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

// A text the program takes in, as the check bounds it: the column, the most
// characters it takes there (what a field lets anyone type, or what a paper
// file may hold), how a sentence names it and whether it is typed. A column
// an older schema lacks holds none.
struct TypedColumn {
    const char* table;
    const char* column;
    int max_chars;
    const char* what;
    bool typed = true;
};

constexpr TypedColumn TYPED_COLUMNS[] = {
    {"students", "name", typed_limits::CHILD_NAME, "a child's name"},
    {"students", "school", typed_limits::SCHOOL, "a school"},
    {"students", "class_section", typed_limits::CLASS_SECTION, "a class or section"},
    {"papers", "title", int(paper::MAX_TEXT), "a paper's title", false},
    {"papers", "subject", int(paper::MAX_TEXT), "a paper's subject", false},
    {"paper_questions", "topic", int(paper::MAX_TEXT), "a question's topic", false},
    {"area_counts", "name", int(paper::MAX_TEXT), "a topic's name", false},
};

// The texts of a child's answers (each text inside a stored answer): none
// longer than the longest text a paper holds, the most a written answer takes.
constexpr TypedColumn ANSWER_TEXTS{"responses", "response_json", int(paper::MAX_LONG_TEXT), "an answer"};

// The written answers longer than ?1 characters: each row's id and the start
// of its text, ?2 characters, enough to find where to cut it.
const char* const LONG_WRITTEN_ANSWERS =
    "SELECT rowid, substr(json_extract(response_json, '$'), 1, ?2) FROM main.responses "
    "WHERE json_valid(response_json) AND json_type(response_json) = 'text' "
    "AND length(json_extract(response_json, '$')) > ?1";

// How many characters past the bound are read to find the last whole letter
// before it: a letter's marks after it, up to what one letter may carry.
constexpr int CUT_LOOKAHEAD = 64;

// The start of a written answer (`start`, at least a character past the bound)
// cut to at most the bound's characters at the end of a whole letter (a
// grapheme cluster), never between a letter and its marks.
QString cut_written_answer(const QString& start)
{
    const qsizetype bound = ANSWER_TEXTS.max_chars;
    qsizetype units = 0, points = 0;  // UTF-16 units and characters of the bound's first characters
    while (units < start.size() && points < bound) {
        units += QChar::isHighSurrogate(start[units].unicode()) && units + 1 < start.size() ? 2 : 1;
        ++points;
    }
    QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, start);
    letters.setPosition(int(units));
    if (!letters.isAtBoundary()) letters.toPreviousBoundary();
    return start.left(std::max<qsizetype>(0, letters.position()));
}

[[noreturn]] void refuse_longer(const TypedColumn& typed)
{
    refuse(CHANGED + QStringLiteral("%1 in it is longer than %2 (at most %3 characters).")
                         .arg(QString::fromLatin1(typed.what),
                              typed.typed ? QStringLiteral("anyone can type in Ilvor Prax")
                                          : QStringLiteral("a paper may hold in Ilvor Prax"),
                              QString::number(typed.max_chars)));
}

[[noreturn]] void refuse_overloaded(const TypedColumn& typed)
{
    refuse(CHANGED + QStringLiteral("%1 in it carries more marks on one letter than %2.")
                         .arg(QString::fromLatin1(typed.what),
                              typed.typed ? QStringLiteral("anyone can type in Ilvor Prax")
                                          : QStringLiteral("a paper may hold in Ilvor Prax")));
}

// Refuses a file holding a text that the program would not have taken in:
// longer than its field lets anyone type or a paper may hold, more bytes than
// that many characters take, stored as something other than text, or with a
// letter carrying more marks than a field or a paper takes; and the same for
// each text inside a stored answer.
void check_typed_texts(const sqlite::Connection& backup)
{
    sqlite::Statement has(backup, "SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = ?");
    for (const TypedColumn& typed : TYPED_COLUMNS) {
        has.reset();
        has.bind(1, QString::fromLatin1(typed.table));
        has.bind(2, QString::fromLatin1(typed.column));
        if (!has.step() || has.get_int(0) == 0) continue;
        const std::string column = typed.column;
        sqlite::Statement longer(backup, "SELECT 1 FROM main." + std::string(typed.table) + " WHERE typeof(" + column +
                                             ") NOT IN ('text', 'null') OR length(" + column + ") > ?1 OR length(CAST(" +
                                             column + " AS BLOB)) > 4 * ?1 LIMIT 1");
        longer.bind(1, qint64(typed.max_chars));
        if (longer.step()) refuse_longer(typed);
        // A field takes no letter carrying more marks than writing puts on one.
        // Only a text of more bytes than characters can carry a mark.
        sqlite::Statement texts(backup, "SELECT " + column + " FROM main." + std::string(typed.table) + " WHERE " +
                                            column + " IS NOT NULL AND length(CAST(" + column + " AS BLOB)) <> length(" +
                                            column + ")");
        while (texts.step())
            if (unicode::overloaded_character(texts.get_text(0))) refuse_overloaded(typed);
    }
    // Each text of a stored answer, read as JSON; an answer that is not JSON
    // is read as no answer wherever answers are read. A written answer (an
    // answer that is one text) longer than the box now takes was typed before
    // the box had its bound: it is taken, and cut to the bound as the backup
    // is restored (cut_long_answers), when what is kept of it is a text the
    // box takes. Every other longer text is refused.
    const char* const answer_texts =
        "SELECT t.atom FROM (SELECT response_json AS answer FROM main.responses WHERE json_valid(response_json)) AS r, "
        "json_tree(r.answer) AS t WHERE t.type = 'text' AND ";
    sqlite::Statement longer(backup, std::string(answer_texts) + "length(t.atom) > ?1 AND t.parent IS NOT NULL LIMIT 1");
    longer.bind(1, qint64(ANSWER_TEXTS.max_chars));
    if (longer.step()) refuse_longer(ANSWER_TEXTS);
    sqlite::Statement written(backup, LONG_WRITTEN_ANSWERS);
    written.bind(1, qint64(ANSWER_TEXTS.max_chars));
    written.bind(2, qint64(ANSWER_TEXTS.max_chars + CUT_LOOKAHEAD));
    while (written.step())
        if (unicode::overloaded_character(written.get_text(1))) refuse_longer(ANSWER_TEXTS);
    sqlite::Statement texts(backup, std::string(answer_texts) + "length(CAST(t.atom AS BLOB)) <> length(t.atom)");
    while (texts.step())
        if (unicode::overloaded_character(texts.get_text(0))) refuse_overloaded(ANSWER_TEXTS);
}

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
    check_typed_texts(backup);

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
    std::vector<std::pair<qint64, QString>> cut;
    {
        sqlite::Statement written(backup, LONG_WRITTEN_ANSWERS);
        written.bind(1, qint64(ANSWER_TEXTS.max_chars));
        written.bind(2, qint64(ANSWER_TEXTS.max_chars + CUT_LOOKAHEAD));
        while (written.step()) cut.emplace_back(written.get_int(0), cut_written_answer(written.get_text(1)));
    }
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
