#pragma once
// The local database: one SQLite file holding the children, the installed paper
// versions, attempts with their answers and marks, and the settings. Every
// operation that writes commits one transaction before it returns; a failing
// write is rolled back and its error passed on unchanged.

#include "core/marking/grading.h"
#include "core/base/json.h"
#include "core/storage/sqlite.h"

#include <QString>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;

namespace ilvor::paper {
struct Paper;
}

namespace ilvor::storage {

using json::Json;

namespace detail {
// The current UTC time as stored in every timestamp column:
// "2024-03-05T14:07:09+00:00", fractions of a second dropped.
QString now();
}  // namespace detail

// The schema version a file reaches after every migration.
inline constexpr int SCHEMA_VERSION = 8;

// How far a long piece of work has come: `done` of `total` steps, told on the
// thread that does the work and often, so a listener keeps its part cheap.
using Progress = std::function<void(qint64 done, qint64 total)>;
// Whether a migration counts the kept progress counts only when they must be
// (older rule, changed behind the program's back, or a step that changes their
// shapes), or afresh in any case (a restored backup's, which are never trusted).
enum class Counts { when_needed, afresh };

// Runs the schema scripts that bring a file of version `from` up to version `to`,
// each in its own transaction; `with_step`, when given, runs inside each step's
// transaction after its script, with the version it reaches.
void migrate(const sqlite::Connection& conn, int from, int to, const std::function<void(int)>& with_step = {});

// The settings row of a child's secret code: "child_passcode:<student id>";
// removed with the child.
QString child_passcode_key(qint64 student_id);

// The schema version stored in the database file at `path` (0 for a new or
// empty file), read without changing the file. A SqliteError when it cannot be
// opened or is no database.
qint64 stored_schema_version(const QString& path);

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

// Where an attempt stands in a list of attempts: its start stamp, then its id.
struct AttemptKey {
    QString started_at;
    qint64 id = 0;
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

// The submitted tests that wait for a parent's marks, summed for the family.
struct WaitingSummary {
    qint64 tests = 0;
    // Their answers still waiting ("queued").
    qint64 answers = 0;
    // The children who took them.
    std::set<qint64> children;
    // The one handed in first (ties: the newest start, then the higher id), and its child.
    std::optional<qint64> oldest;
    qint64 oldest_child = 0;

    bool operator==(const WaitingSummary&) const = default;
};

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

// A submitted attempt as the sums and charts of all of a child's tests read it:
// the subject of the version taken (as Attempt has it), its marks, and whether
// written answers in it wait for a parent's marks.
struct AttemptScore {
    QString subject;
    std::optional<double> score;
    std::optional<double> max_score;
    bool waiting = false;

    bool operator==(const AttemptScore&) const = default;
};

// Each subject's tests, average, best and latest percentage from a child's
// attempts, newest first (as list_attempts gives them); attempts without marks
// are left out; subjects in code point order.
std::vector<SubjectSummary> summarise_subjects(const std::vector<Attempt>& newest_first);
std::vector<SubjectSummary> summarise_subjects(const std::vector<AttemptScore>& newest_first);

// --- kept progress counts (count_changes.h, storage_recount.cpp) ---------------------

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
// in it where an answer first met the area; or all the counted answers of the
// child's scorable tests on that version (area "paper", no key: the subject's
// share), whose first attempt is 0 when none of those tests has one.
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

// Whether a stored response text holds no answer: none, or nothing but blank
// texts, empty lists and objects and nulls (a list of blank texts, an object whose
// values are all none). Names of an object's members are no answer; a text that
// is no JSON is one.
bool blank_response(std::string_view text);

// The kept counts of the tests a child started on one day (the first ten
// characters of the start stamp). `answered` counts the answers the child gave
// (a response that is not blank, to a question with marks); `counted`, the
// answers that have marks and wait for no parent's mark, given or left blank.
struct DayCount {
    std::string day;
    int tests = 0;  // scorable tests
    int practice_tests = 0;
    int stars = 0;
    int seconds = 0;
    qint64 percents = 0;  // the sum of the tests' whole percentages
    int answered = 0;
    int counted = 0;
    int right = 0;
    int perfect = 0;
    int mistakes_tests = 0;
    // The first and last submission stamp of the scorable tests with at least
    // one answer (the ones that make the day a practice day), kept when `plain`:
    // every scorable test's submission stamp has the stored form in UTC.
    std::string first_submitted;
    std::string last_submitted;
    bool plain = false;
};

// One scorable test of a day, with its kept count of answers the child gave.
struct DayTest {
    std::string started_at;
    qint64 id = 0;
    std::string submitted_at;
    double score = 0;  // none reads as 0
    double max_score = 0;
    QString paper_id;
    qint64 paper_version = 0;
    int answered = 0;
};

// The day counts that add up to the rule badges' counts.
enum class DayColumn { tests, perfect, mistakes_tests, practice_tests, answered };

// A scorable test's share of full marks in whole billionths, as the subject counts
// keep it (a crafted file's share is kept within a million times full marks; what
// is no number counts as none).
double share_billionths(std::optional<double> score, double max_score);

// A child's kept area count on one paper version.
struct VersionArea {
    QString paper_id;
    qint64 version = 0;
    AreaCount count;
};

// A child's scorable tests of one subject (of the paper version taken, as
// registered now; "" once it is not) and the sum of their shares of full marks,
// each share in whole billionths (score / maximum x 10^9, rounded).
struct SubjectCount {
    QString subject;
    int tests = 0;
    double fractions = 0;
};

// --- the database -----------------------------------------------------------

// Used by one thread at a time.
class Database {
public:
    // Creates the file's folder when missing, opens (or creates) the file, turns on
    // foreign keys and the write-ahead journal and brings the schema up to date.
    // A file that is no database, has a damaged schema or is of a newer schema
    // version (NewerDatabaseError) is refused before anything is written to it.
    explicit Database(const QString& path);
    // Opens the file as the constructor does and leaves its schema as it is:
    // when needs_migration() says so, migrate() must run before any other use.
    // So an older file can be brought up to date away from the window's thread.
    static Database open_unmigrated(const QString& path);
    Database(Database&&) noexcept = default;
    Database& operator=(Database&&) noexcept = default;

    // The path as given to the constructor.
    const QString& path() const { return path_; }
    bool is_open() const { return conn_.is_open(); }
    // Closes the connection; closing again does nothing. Every later operation
    // raises a SqliteError.
    void close()
    {
        marks_query_.reset();  // finalised before the connection it belongs to
        day_tests_query_.reset();
        conn_.close();
    }

    // Whether the file's schema is older than SCHEMA_VERSION, or its kept
    // progress counts must be worked out afresh (kept by an older rule, or the
    // file was changed by another program), as found when the file was opened;
    // false once migrate() has run. A file that needs nothing keeps its counts
    // from its opening on.
    bool needs_migration() const;
    // Brings the schema up to SCHEMA_VERSION, one step per transaction (a file cut
    // off between two steps is brought up the rest of the way at its next
    // opening), and the kept counts up to date, telling `progress` how far it
    // has come; then starts keeping the counts as the file changes. With
    // Counts::afresh the counts are worked out again whatever the steps taken.
    void migrate(const Progress& progress = {}, Counts counts = Counts::when_needed);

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
    // Every installed paper, hidden ones and made tests included, a page at a
    // time in the order of list_papers(std::nullopt, false): at most `count`
    // papers listed after `after` (from the first when none).
    std::vector<PaperRecord> list_papers_after(const PaperRecord* after, int count) const;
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
    // the first `limit` of that list are read; with `older_than`, only those that
    // come after that attempt in the list (the next page after it).
    std::vector<Attempt> list_attempts(std::optional<qint64> student_id = std::nullopt,
                                       bool submitted_only = true,
                                       std::optional<std::size_t> limit = std::nullopt,
                                       const std::optional<AttemptKey>& older_than = std::nullopt) const;
    // The last `limit` of list_attempts(student_id) (the child's oldest submitted
    // tests), or with `newer_than`, the last `limit` of those before that attempt
    // in the list: a page read towards the list's start. In the list's order.
    std::vector<Attempt> list_oldest_attempts(qint64 student_id, std::size_t limit,
                                              const std::optional<AttemptKey>& newer_than = std::nullopt) const;
    // The scores of a child's submitted attempts in the order of list_attempts(student_id),
    // read without the texts of each attempt.
    std::vector<AttemptScore> attempt_scores(qint64 student_id) const;
    // How many submitted attempts a child has: list_attempts(student_id).size() without reading them.
    qint64 count_attempts(qint64 student_id) const;
    // How many of those have marks to count (a maximum above 0: every test this
    // program hands in), from the kept counts of the child's subjects, a row
    // each however many tests the child took.
    qint64 count_scored_tests(qint64 student_id) const;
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
    // registered papers' questions: what the schema's migration fills them with,
    // and what a restored backup's counts are replaced with (a file's counts are
    // never trusted). For rows written past the operations above, too.
    // `progress` hears how far it has come, as migrate's does.
    void recount_progress(const Progress& progress = {});

    // The kept progress counts (storage_counts.cpp). A child's days, oldest first.
    std::vector<DayCount> day_counts(qint64 student_id) const;
    // The same days handed to `visit` one by one as they are read, for a read that
    // keeps little of each: the DayCount is reused from one day to the next. `visit`
    // may read the database but not write it.
    void visit_day_counts(qint64 student_id, const std::function<void(const DayCount&)>& visit) const;
    // The child's scorable tests started on `day`, in no set order.
    std::vector<DayTest> day_tests(qint64 student_id, const std::string& day) const;
    // The answers the child gave in scorable tests (the days' `answered` summed).
    qint64 answered_count(qint64 student_id) const;
    std::vector<VersionArea> area_counts(qint64 student_id) const;
    // How many different papers the child has a scorable test of.
    int papers_tried(qint64 student_id) const;
    // Whether the child has a scorable test of the paper other than `attempt_id`.
    bool tried_paper_besides(qint64 student_id, const QString& paper_id, qint64 attempt_id) const;
    // One of a child's day counts summed until it reaches `at_least`: the sum, or
    // some number from `at_least` up (the rows are read only that far).
    qint64 day_sum_reaching(qint64 student_id, DayColumn column, qint64 at_least) const;
    // The child's days with a test handed in with an answer between the stamps
    // `from` and `to` (as texts compare), and every day not plain; oldest first.
    std::vector<DayCount> days_submitted_between(qint64 student_id, const std::string& from,
                                                 const std::string& to) const;
    // Whether every one of the child's days is plain (read through the few days
    // that are not).
    bool every_day_plain(qint64 student_id) const;
    std::vector<SubjectCount> subject_counts(qint64 student_id) const;
    // The questions a paper version's counts were kept by, in paper order.
    std::vector<QuestionShape> kept_questions(const QString& paper_id, qint64 version) const;
    // A child's kind and topic areas on one version counted from its stored
    // answers with the questions of `shape` (for a version whose file changed).
    std::vector<AreaCount> count_areas(qint64 student_id, const QString& paper_id, qint64 version,
                                       const std::vector<QuestionShape>& shape) const;
    // Every registered paper version.
    std::vector<PaperRecord> list_paper_versions() const;
    // The registered paper versions a child's attempts name, each once.
    std::vector<PaperRecord> taken_paper_versions(qint64 student_id) const;
    // The submitted attempts that wait for a parent's marks, newest start first
    // (ties: the higher id first).
    std::vector<Attempt> waiting_attempts() const;
    // What waiting_attempts holds, summed in a few reads however many wait.
    WaitingSummary waiting_summary() const;
    // A mark of everything stored: the rows this connection changed and SQLite's
    // count of commits by other connections. While it stays the same, nothing
    // stored has changed.
    std::pair<qint64, qint64> change_mark() const;

    // Progress and backups.
    std::vector<SubjectSummary> subject_summary(qint64 student_id) const;
    // Copies the whole database into `path`, replacing what is there; refuses with BackupError,
    // and so refuses records larger than a backup may be (BACKUP_MAX_BYTES), which the
    // check of a backup would refuse to restore.
    void backup_to(const QString& path) const;
    // The number of children in a backup file, checked (backup_bounds.h) in a copy
    // of it in a folder of its own in the temporary folder; any unusable file is
    // a ValueError saying why in plain words, and so is a copy that cannot be made.
    static qint64 check_backup(const QString& path);

    // Settings: the stored text of a key (a stored NULL gives none), or `default_`
    // when the key has no row.
    std::optional<QString> get_setting(const QString& key,
                                       const std::optional<QString>& default_ = std::nullopt) const;
    void set_setting(const QString& key, const QString& value);
    // Several settings that belong together, stored at once or not at all.
    void set_settings(const std::vector<std::pair<QString, QString>>& values);

private:
    // The test support's one look behind the operations (statements run on the
    // connection itself, tests/support/database_peek.h); the program reads and
    // writes only through the functions above.
    friend class DatabasePeek;
    // The open connection; raises a SqliteError once the database is closed.
    sqlite3* _conn() const { return conn_.handle(); }

    // The file's schema version; raises NewerDatabaseError above SCHEMA_VERSION.
    int _version() const;
    static Student _student(const sqlite::Statement& row);
    static PaperRecord _paper_record(const sqlite::Statement& row);
    static Attempt _attempt(const sqlite::Statement& row);
    void _recalculate(qint64 attempt_id);

    // One store: a transaction whose outermost commit first brings the kept
    // progress counts up to date with what it changed (storage_count_changes.cpp).
    // Every write of this class goes through one.
    class Change {
    public:
        explicit Change(Database& db);
        void commit();

    private:
        Database& db_;
        bool outermost_;
        sqlite::Transaction transaction_;
        // The counts were already stale when the change began (the file was
        // changed by another program): the mark stays for the next opening.
        bool was_stale_ = false;
    };

    // The kept progress counts (storage_count_changes.cpp). The connection's notes of
    // what a transaction touched, and the triggers that take them.
    void _make_notes();
    void _take_notes();
    // Brings the counts up to date with the notes, and clears them.
    void _update_counts();
    // Takes no notes until _take_notes: what is changed meanwhile (a removed
    // child's tests and answers, whose counts go with the child) moves no count.
    void _stop_notes();
    // A child's areas on one paper version, counted again from its answers.
    void _count_version(qint64 student_id, const QString& paper_id, qint64 version);
    // A child's tests started on one day, counted again from their totals.
    void _count_day(qint64 student_id, const QString& day);
    void _count_paper_questions(const paper::Paper& paper);
    void _recount_progress(const Progress& progress = {});
    // Whether the file's counts may lag behind what they count (its stale mark
    // is set, or it has none).
    bool _counts_stale() const;
    // The file's mark that its counts follow the rules of this program and are
    // up to date.
    bool _counted_by_this_rule() const;
    void _mark_counted();
    // Clears the stale mark of counts brought up to date.
    void _mark_fresh();

    Database(const QString& path, bool migrate_now);

    QString path_;
    sqlite::Connection conn_;
    // The schema version the file had when opened, SCHEMA_VERSION once migrated.
    int version_ = SCHEMA_VERSION;
    // Whether migrate() has work left: the schema or the kept counts to bring up.
    bool needs_migration_ = false;
    // Prepared on first use by get_marks; declared after conn_ so that it is
    // finalised first.
    mutable std::unique_ptr<sqlite::Statement> marks_query_;
    mutable std::unique_ptr<sqlite::Statement> day_tests_query_;
};

}  // namespace ilvor::storage
