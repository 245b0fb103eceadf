#pragma once
// The local database: one SQLite file holding the children, the installed paper
// versions, attempts with their answers and marks, and the settings. Every
// operation that writes commits one transaction before it returns; a failing
// write is rolled back and its error passed on unchanged.

#include "core/grading.h"
#include "core/json.h"
#include "core/sqlite.h"

#include <QString>
#include <array>
#include <map>
#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace ilvor::paper {
struct Paper;
}

namespace ilvor::storage {

using json::Json;

// The current UTC time as stored in every timestamp column:
// "2024-03-05T14:07:09+00:00", fractions of a second dropped.
QString _now();

// The schema version a file reaches after every migration.
inline constexpr int SCHEMA_VERSION = 5;

// Runs the schema scripts that bring a file of version `from` up to version `to`,
// each in its own transaction; `with_step`, when given, runs inside each step's
// transaction after its script, with the version it reaches.
void migrate(const sqlite::Connection& conn, int from, int to, const std::function<void(int)>& with_step = {});

// A database file of a schema version above SCHEMA_VERSION: made by a newer
// version of the program, and left as it is.
class NewerDatabaseError : public Error {
public:
    explicit NewerDatabaseError(int version)
        : Error(QStringLiteral("The database has schema version %1; this program knows up to %2")
                    .arg(version)
                    .arg(SCHEMA_VERSION)),
          version_(version)
    {
    }
    int version() const noexcept { return version_; }

private:
    int version_;
};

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

// --- installed papers ---------------------------------------------------------

// The stored origins of a paper version.
inline const QString ORIGIN_SAMPLE = QStringLiteral("sample");
inline const QString ORIGIN_PURCHASED = QStringLiteral("purchased");
inline const QString ORIGIN_GENERATED = QStringLiteral("generated");

// One installed version of a paper.
struct PaperRecord {
    QString paper_id;
    long long version = 0;
    QString title;
    int grade = 0;
    QString subject;
    double total_marks = 0;
    QString origin;
    QString package_path;  // the paper document's path as registered
    bool is_active = true;
    std::optional<qint64> created_for;  // the child a made test is for; none: every child

    bool operator==(const PaperRecord&) const = default;
};

// --- attempts and answers ---------------------------------------------------------

// Attempt states.
inline const QString IN_PROGRESS = QStringLiteral("in_progress");
inline const QString GRADING_PENDING = QStringLiteral("grading_pending");
inline const QString GRADED = QStringLiteral("graded");
// Grading status of an answer a parent marked ("auto" and "queued" are in grading.h).
inline const QString PARENT_OVERRIDE = QStringLiteral("parent_override");
// Attempt modes.
inline const QString MODE_TEST = QStringLiteral("test");
inline const QString MODE_PRACTICE = QStringLiteral("practice");

// One attempt as read back, with the title and subject of the paper version taken
// (the paper id and the empty text once that version is no longer registered).
struct Attempt {
    qint64 id = 0;
    qint64 student_id = 0;
    QString paper_id;
    long long paper_version = 0;
    QString started_at;
    std::optional<QString> submitted_at;
    QString status;
    std::optional<double> score;
    std::optional<double> max_score;
    std::optional<qint64> time_taken_s;
    QString paper_title;
    QString subject;
    QString mode = MODE_TEST;

    bool operator==(const Attempt&) const = default;
};

// One stored answer: the decoded response (null when none), its marks and grading
// status (none while only autosaved). feedback is never written and stays none.
// A stored text that is no readable answer (not JSON, nested too deep: a restored
// backup can hold any text) is unreadable, with a null response; its marks are
// read as stored.
struct StoredAnswer {
    Json response;
    std::optional<double> score;
    std::optional<double> max_score;
    std::optional<QString> status;
    std::optional<QString> feedback;
    bool unreadable = false;

    bool operator==(const StoredAnswer&) const = default;
};

// The marks of one stored answer without its response: what summaries read.
struct AnswerMarks {
    std::optional<double> score;
    std::optional<double> max_score;
    std::optional<QString> status;

    bool operator==(const AnswerMarks&) const = default;
};

// Question id to response value, as the exam page collects them.
using Responses = std::map<QString, Json>;

// The one-line JSON text an answer is stored as: ", " and ": " as separators,
// everything outside printable ASCII as a \u escape.
QString response_text(const Json& response);

// --- progress summary ---------------------------------------------------------

// One subject of a child's results; percentages are unrounded.
struct SubjectSummary {
    QString subject;
    int tests = 0;
    double average = 0;
    double best = 0;
    double latest = 0;

    bool operator==(const SubjectSummary&) const = default;
};

// Each subject's tests, average, best and latest percentage from a child's
// attempts, newest first (as list_attempts gives them); attempts without marks
// are left out; subjects in code point order.
std::vector<SubjectSummary> summarise_subjects(const std::vector<Attempt>& newest_first);

// --- kept progress counts (storage_progress.cpp) ------------------------------------

// One question of a paper version as the progress counts read it.
struct QuestionShape {
    QString id;
    QString type;
    QString topic;
    bool operator==(const QuestionShape&) const = default;
};
std::vector<QuestionShape> question_shapes(const paper::Paper& paper);

// A child's counted answers on one paper version of one kind of question (area
// "kind", key the type) or on one topic (area "topic", key the topic in lower
// case, name as first written), with the attempt (start stamp, id) and the place
// in it where an answer first met the area.
struct AreaCount {
    QString area;
    QString key;
    QString name;
    std::string first_started;
    qint64 first_attempt = 0;
    int first_place = 0;
    int answered = 0;
    int right = 0;
    double marks = 0;
    double max_marks = 0;
};
// Counted from the stored answers of the child's scorable attempts on that
// version, the questions taken from `shape`.
std::vector<AreaCount> count_areas(sqlite3* conn, qint64 student_id, const QString& paper_id, qint64 version,
                                   const std::vector<QuestionShape>& shape);

// --- the database -----------------------------------------------------------

// Used by one thread at a time.
class Database {
public:
    // Creates the file's folder when missing, opens (or creates) the file, turns on
    // foreign keys and the write-ahead journal and brings the schema up to date.
    // A file that is no database, has a damaged schema or is of a newer schema
    // version (NewerDatabaseError) is refused before anything is written to it.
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
    void close()
    {
        marks_query_.reset();  // finalised before the connection it belongs to
        conn_.close();
    }

    // Children.
    Student add_student(const QString& name, int grade, const ProfileFields& profile = {});
    void update_student(qint64 student_id, const QString& name, int grade, const ProfileFields& profile = {});
    void update_profile(qint64 student_id, const ProfileFields& profile);
    void delete_student(qint64 student_id);
    std::optional<Student> get_student(std::optional<qint64> student_id) const;
    std::vector<Student> list_students() const;

    // Installed papers.
    void register_paper(const paper::Paper& paper, const QString& package_path, const QString& origin,
                        std::optional<qint64> created_for = std::nullopt);
    std::vector<PaperRecord> list_papers(std::optional<int> grade = std::nullopt, bool active_only = true,
                                         std::optional<qint64> student_id = std::nullopt,
                                         bool include_generated = true) const;
    std::optional<PaperRecord> get_paper(const QString& paper_id, long long version) const;
    void set_paper_active(const QString& paper_id, bool active);
    void remove_paper(const QString& paper_id);

    // Attempts, answers and a parent's marks.
    qint64 start_attempt(qint64 student_id, const paper::Paper& paper, const QString& mode = MODE_TEST);
    void save_response(qint64 attempt_id, const QString& question_id, const Json& response);
    void submit_attempt(qint64 attempt_id, const Responses& responses, const grading::AttemptResult& result,
                        qint64 time_taken_s);
    std::optional<Attempt> get_attempt(qint64 attempt_id) const;
    // Attempts newest start first (ties: the higher id first); with a limit, only
    // the first `limit` of that list are read.
    std::vector<Attempt> list_attempts(std::optional<qint64> student_id = std::nullopt,
                                       bool submitted_only = true,
                                       std::optional<std::size_t> limit = std::nullopt) const;
    // How many submitted attempts a child has: list_attempts(student_id).size() without reading them.
    qint64 count_attempts(qint64 student_id) const;
    std::map<QString, StoredAnswer> get_responses(qint64 attempt_id) const;
    // The marks of get_responses without decoding any answer; made for reading many
    // attempts in a row, it reuses one prepared statement.
    std::map<QString, AnswerMarks> get_marks(qint64 attempt_id) const;
    void delete_attempt(qint64 attempt_id);
    // Sets a parent's mark (0 to the answer's maximum) and works the attempt's total
    // and state out again. A KeyError when the answer is not stored.
    void override_score(qint64 attempt_id, const QString& question_id, double score);
    // Several of a parent's marks of one attempt as one store: all are kept, or,
    // when one is refused or cannot be written, none.
    void override_scores(qint64 attempt_id, const std::map<QString, double>& scores);

    // Works every kept progress count out again from the stored answers and the
    // registered papers' questions: what the schema's migration fills them with.
    // For rows written past the operations above.
    void recount_progress();

    // Progress and backups.
    std::vector<SubjectSummary> subject_summary(qint64 student_id) const;
    // Copies the whole database into `path`, replacing what is there; refuses with BackupError.
    void backup_to(const QString& path) const;
    // The number of children in a backup file, opened read-only; any unusable file
    // is the ValueError "This is not an Ilvor Prax backup file.".
    static qint64 check_backup(const QString& path);

    // Settings: the stored text of a key (a stored NULL gives none), or `default_`
    // when the key has no row.
    std::optional<QString> get_setting(const QString& key,
                                       const std::optional<QString>& default_ = std::nullopt) const;
    void set_setting(const QString& key, const QString& value);
    // Several settings that belong together, stored at once or not at all.
    void set_settings(const std::vector<std::pair<QString, QString>>& values);

private:
    // The file's schema version; raises NewerDatabaseError above SCHEMA_VERSION.
    int _version() const;
    static Student _student(const sqlite::Statement& row);
    static PaperRecord _paper_record(const sqlite::Statement& row);
    static Attempt _attempt(const sqlite::Statement& row);
    void _recalculate(qint64 attempt_id);
    // The kept progress counts (storage_progress.cpp), each written in the caller's
    // transaction: an attempt's totals with its child's areas on its paper version;
    // a child's areas on one paper version; a paper version's questions, the areas of
    // every child who took it counted again when they changed; all of them afresh.
    void _count_progress(qint64 attempt_id);
    void _count_totals(qint64 attempt_id);
    void _count_areas(qint64 student_id, const QString& paper_id, qint64 version);
    // A child's tests started on one day (the start stamp's first ten characters).
    void _count_day(qint64 student_id, const QString& day);
    // A child's tests by subject; those of every child who took a paper (or one version of it).
    void _count_subjects(qint64 student_id);
    void _count_paper_subjects(const QString& paper_id, std::optional<qint64> version = std::nullopt);
    // Runs `remove`, which takes the attempt away, and counts what it leaves.
    void _count_removed(const std::function<void()>& remove, qint64 attempt_id);
    void _count_paper_questions(const paper::Paper& paper);
    void _recount_progress();
    bool _store_questions(const QString& paper_id, qint64 version, const std::vector<std::array<QString, 3>>& questions);

    QString path_;
    sqlite::Connection conn_;
    // Prepared on first use by get_marks; declared after conn_ so that it is
    // finalised first.
    mutable std::unique_ptr<sqlite::Statement> marks_query_;
};

}  // namespace ilvor::storage
