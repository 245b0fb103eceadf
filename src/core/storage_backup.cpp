// The per-subject progress summary, backups and the check of a backup file.
#include "core/library.h"
#include "core/storage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <map>
#include <sqlite3.h>

namespace ilvor::storage {

namespace {

// The longest a check of a chosen file may run. A real family's file is checked in
// well under a second; a crafted one that would need longer is refused.
constexpr std::chrono::seconds CHECK_TIME_LIMIT{10};

// Called by SQLite every few thousand steps of the check: non-zero interrupts it.
int past_deadline(void* deadline)
{
    return std::chrono::steady_clock::now() > *static_cast<std::chrono::steady_clock::time_point*>(deadline);
}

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

std::vector<SubjectSummary> summarise_subjects(const std::vector<Attempt>& newest_first)
{
    std::map<QByteArray, SubjectSummary> by_code;  // UTF-8 keys sort in code point order
    for (const Attempt& attempt : newest_first) {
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

std::vector<SubjectSummary> Database::subject_summary(qint64 student_id) const
{
    return summarise_subjects(list_attempts(student_id));
}

void Database::backup_to(const QString& path) const
{
    sqlite3* source = conn_.handle();
    // Written under a temporary name beside the target and renamed over it once
    // complete: a failure leaves the earlier file as it was and nothing half-written.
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
        std::error_code error;
        std::filesystem::rename(temporary.toStdU16String(), path.toStdU16String(), error);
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

// The number of children in the file, once it is known to be this program's
// database: a schema version this program knows, exactly the tables, indexes
// and nothing else that this program's schema of that version has (a trigger,
// a view or a changed table would run whatever the file holds once restored),
// and no damage SQLite's quick check finds.
qint64 count_children(const QString& path)
{
    auto deadline = std::chrono::steady_clock::now() + CHECK_TIME_LIMIT;
    const sqlite::Connection backup(read_only_uri(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    sqlite3_progress_handler(backup.handle(), 1000, past_deadline, &deadline);

    sqlite::Statement version_query(backup, "PRAGMA user_version");
    const qint64 version = version_query.step() ? version_query.get_int(0) : 0;
    if (version < 1 || version > SCHEMA_VERSION) refuse(QStringLiteral("schema version %1").arg(version));
    if (schema_of(backup) != own_schema(static_cast<int>(version)))
        refuse(QStringLiteral("a schema other than this program's of version %1").arg(version));

    sqlite::Statement check(backup, "PRAGMA quick_check");
    if (!check.step()) refuse(QStringLiteral("no result of the quick check"));
    if (const QString result = check.get_text(0); result != QLatin1String("ok"))
        refuse(QStringLiteral("damaged: ") + result);

    // Its paper rows name files the program opens: one naming what no database of
    // this program names (a named pipe, a device, a folder) is
    // refused here, before anything is restored.
    sqlite::Statement papers(backup, "SELECT package_path FROM papers");
    while (papers.step())
        if (library::names_foreign_paper_file(papers.get_text(0))) refuse(QStringLiteral("a paper row naming another file"));

    sqlite::Statement count(backup, "SELECT COUNT(*) FROM students");
    count.step();
    return count.get_int(0);
}

}  // namespace

qint64 Database::check_backup(const QString& path)
{
    try {
        return count_children(path);
    } catch (const SqliteError&) {
        std::throw_with_nested(ValueError(QStringLiteral("This is not an Ilvor Prax backup file.")));
    } catch (const ValueError&) {
        std::throw_with_nested(ValueError(QStringLiteral("This is not an Ilvor Prax backup file.")));
    }
}

}  // namespace ilvor::storage
