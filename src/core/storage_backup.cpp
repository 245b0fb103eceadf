// The per-subject progress summary, backups and the check of a backup file.
#include "core/storage.h"

#include <QDir>
#include <algorithm>
#include <exception>
#include <sqlite3.h>

namespace ilvor::storage {

namespace {

// A read-only URI for a file path: "%", "?" and "#" escaped so that no part of a
// file name can be read as a URI parameter. The path is made absolute but not
// cleaned: "link/.." must stay for the file system to resolve, as it does when the
// file is copied. The empty authority ("file://") keeps a path beginning "//" a path.
QString read_only_uri(const QString& path)
{
    QString file = QDir::fromNativeSeparators(path);
    if (QDir::isRelativePath(file)) file = QDir::currentPath() + u'/' + file;
    file.replace(QStringLiteral("%"), QStringLiteral("%25"));
    file.replace(QStringLiteral("?"), QStringLiteral("%3f"));
    file.replace(QStringLiteral("#"), QStringLiteral("%23"));
    if (!file.startsWith(u'/')) file.prepend(u'/');  // a drive letter: "file:///C:/..."
    return QStringLiteral("file://") + file + QStringLiteral("?mode=ro");
}

}  // namespace

std::vector<SubjectSummary> Database::subject_summary(qint64 student_id) const
{
    const std::vector<Attempt> attempts = list_attempts(student_id);  // newest first

    std::vector<QString> subjects;
    for (const Attempt& attempt : attempts)
        if (std::find(subjects.begin(), subjects.end(), attempt.subject) == subjects.end())
            subjects.push_back(attempt.subject);
    // UTF-8 bytes sort in code point order (UTF-16 units would not, beyond U+FFFF).
    std::sort(subjects.begin(), subjects.end(),
              [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });

    std::vector<SubjectSummary> summary;
    for (const QString& subject : subjects) {
        std::vector<double> percentages;
        for (const Attempt& attempt : attempts) {
            if (attempt.subject != subject || !attempt.max_score || *attempt.max_score == 0) continue;
            percentages.push_back(100.0 * attempt.score.value_or(0.0) / *attempt.max_score);
        }
        if (percentages.empty()) continue;
        double total = 0;
        for (const double percentage : percentages) total += percentage;
        summary.push_back(SubjectSummary{subject, static_cast<int>(percentages.size()),
                                         total / static_cast<double>(percentages.size()),
                                         *std::max_element(percentages.begin(), percentages.end()),
                                         percentages.front()});
    }
    return summary;
}

void Database::backup_to(const QString& path) const
{
    sqlite3* source = conn_.handle();
    const sqlite::Connection target(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3_backup* backup = sqlite3_backup_init(target.handle(), "main", source, "main");
    if (!backup) sqlite::raise(target.handle(), sqlite3_extended_errcode(target.handle()));
    sqlite3_backup_step(backup, -1);  // every page in one step
    const int rc = sqlite3_backup_finish(backup);
    if (rc != SQLITE_OK) sqlite::raise(target.handle(), rc);
    // The copy carries the write-ahead journal setting; a backup is one self-contained
    // file instead, so that it can be read where no companion files can be written.
    target.exec("PRAGMA journal_mode = DELETE");
}

qint64 Database::check_backup(const QString& path)
{
    try {
        const sqlite::Connection backup(read_only_uri(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
        sqlite::Statement count(backup, "SELECT COUNT(*) FROM students");
        count.step();
        return count.get_int(0);
    } catch (const SqliteError&) {
        std::throw_with_nested(ValueError(QStringLiteral("This is not an Ilvor Prax backup file.")));
    }
}

}  // namespace ilvor::storage
