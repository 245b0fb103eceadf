// The change funnel of the kept progress counts.
//
// The counts are derived, never written by the operations themselves. Triggers of
// the connection note, the first time a transaction touches them, each attempt
// (with its row and its marked answers as they were) and each registered paper
// version and question list it changes; before the outermost transaction of a
// store commits (Database::Change), _update_counts takes each noted attempt's old
// share out of the counts and puts its new one in, table by table
// (count_changes.h), and clears the notes. A write that forgets nothing
// therefore costs what it changes, however long the family's history;
// recount_progress works every count out afresh.
#include "core/storage/count_changes.h"
#include "core/papers/paper.h"
#include "core/storage/progress_rows.h"
#include "core/storage/sqlite.h"
#include "core/storage/storage.h"

#include <tuple>

#include <sqlite3.h>

namespace ilvor::storage {

namespace {

// The notes of what a transaction touched, and the triggers that take them. They
// live in the connection's temporary database: they are never in the file, and a
// transaction rolled back takes its notes with it. A note is taken once per
// transaction, with what was there before the first change. (Each insert checks
// for the note itself: the statement that fires a trigger decides what a
// conflict inside it does, so OR IGNORE would not hold there.)
constexpr const char* NOTES_SQL = R"sql(
CREATE TEMP TABLE IF NOT EXISTS touched_attempts (
    attempt_id INTEGER PRIMARY KEY, existed INTEGER NOT NULL, student_id INTEGER, paper_id TEXT,
    paper_version INTEGER, started_at TEXT, submitted_at TEXT, score REAL, max_score REAL, time_taken_s INTEGER,
    mode TEXT);
CREATE TEMP TABLE IF NOT EXISTS answers_before (
    attempt_id INTEGER NOT NULL, question_id TEXT NOT NULL, score REAL, max_score REAL, grading_status TEXT,
    response_json TEXT, PRIMARY KEY (attempt_id, question_id)) WITHOUT ROWID;
CREATE TEMP TABLE IF NOT EXISTS touched_papers (
    paper_id TEXT NOT NULL, version INTEGER NOT NULL, existed INTEGER NOT NULL, subject TEXT,
    PRIMARY KEY (paper_id, version)) WITHOUT ROWID;
CREATE TEMP TABLE IF NOT EXISTS touched_shapes (
    paper_id TEXT NOT NULL, version INTEGER NOT NULL, PRIMARY KEY (paper_id, version)) WITHOUT ROWID;
)sql";

// An attempt's row and marked answers before the first change.
QString note_attempt(const char* id)
{
    return QStringLiteral(
               "INSERT INTO answers_before SELECT attempt_id, question_id, score, max_score, "
               "grading_status, response_json FROM responses WHERE attempt_id = %1 AND max_score IS NOT NULL "
               "AND NOT EXISTS (SELECT 1 FROM touched_attempts WHERE attempt_id = %1);\n"
               "INSERT INTO touched_attempts SELECT id, 1, student_id, paper_id, paper_version, started_at, "
               "submitted_at, score, max_score, time_taken_s, mode FROM attempts WHERE id = %1 "
               "AND NOT EXISTS (SELECT 1 FROM touched_attempts WHERE attempt_id = %1);\n")
        .arg(QLatin1String(id));
}

// A paper version's registration before the first change (`row` OLD), or that it
// was not registered (NEW).
QString note_paper(const char* row, const char* before)
{
    return QStringLiteral("INSERT INTO touched_papers SELECT %1.paper_id, %1.version, %2 WHERE NOT EXISTS "
                          "(SELECT 1 FROM touched_papers WHERE paper_id = %1.paper_id AND version = %1.version);\n")
        .arg(QLatin1String(row), QLatin1String(before));
}

// The triggers that take the notes: each made (`make`), or each dropped.
QString triggers_sql(bool make)
{
    QString sql;
    const auto trigger = [&](const char* name, const char* when, const QString& body) {
        sql += make ? QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 %2 BEGIN\n%3END;\n")
                          .arg(QLatin1String(name), QLatin1String(when), body)
                    : QStringLiteral("DROP TRIGGER IF EXISTS temp.%1;\n").arg(QLatin1String(name));
    };
    trigger("note_attempt_insert", "AFTER INSERT ON attempts",
            QStringLiteral("INSERT INTO touched_attempts (attempt_id, existed) SELECT NEW.id, 0 "
                           "WHERE NOT EXISTS (SELECT 1 FROM touched_attempts WHERE attempt_id = NEW.id);\n"));
    trigger("note_attempt_update", "BEFORE UPDATE ON attempts", note_attempt("OLD.id"));
    trigger("note_attempt_delete", "BEFORE DELETE ON attempts", note_attempt("OLD.id"));
    // Autosaved answers of a test still running carry no maximum and count nowhere.
    trigger("note_answer_insert", "BEFORE INSERT ON responses WHEN NEW.max_score IS NOT NULL",
            note_attempt("NEW.attempt_id"));
    trigger("note_answer_update",
            "BEFORE UPDATE ON responses WHEN OLD.max_score IS NOT NULL OR NEW.max_score IS NOT NULL",
            note_attempt("OLD.attempt_id") + note_attempt("NEW.attempt_id"));
    trigger("note_answer_delete", "BEFORE DELETE ON responses WHEN OLD.max_score IS NOT NULL",
            note_attempt("OLD.attempt_id"));
    trigger("note_paper_insert", "AFTER INSERT ON papers", note_paper("NEW", "0, NULL"));
    trigger("note_paper_update", "BEFORE UPDATE OF paper_id, version, subject ON papers",
            note_paper("OLD", "1, OLD.subject") + note_paper("NEW", "0, NULL"));
    trigger("note_paper_delete", "BEFORE DELETE ON papers", note_paper("OLD", "1, OLD.subject"));
    for (const auto& [name, when, row] :
         {std::tuple("note_shape_insert", "AFTER INSERT ON paper_questions", "NEW"),
          std::tuple("note_shape_update", "AFTER UPDATE ON paper_questions", "OLD"),
          std::tuple("note_shape_delete", "AFTER DELETE ON paper_questions", "OLD")})
        trigger(name, when,
                QStringLiteral("INSERT INTO touched_shapes SELECT %1.paper_id, %1.version WHERE NOT EXISTS "
                               "(SELECT 1 FROM touched_shapes WHERE paper_id = %1.paper_id AND version = %1.version);\n")
                    .arg(QLatin1String(row)));
    return sql;
}


}  // namespace

Database::Change::Change(Database& db)
    : db_(db), outermost_(sqlite3_get_autocommit(db.conn_.handle()) != 0), transaction_(db.conn_)
{
    if (outermost_ && !db_.needs_migration_) was_stale_ = db_._counts_stale();
}

void Database::Change::commit()
{
    if (outermost_) {
        db_._update_counts();
        // Every change since the outermost transaction began was noted and
        // counted; a change made before it by another program was not.
        if (!db_.needs_migration_ && !was_stale_) db_._mark_fresh();
    }
    transaction_.commit();
}

void Database::_make_notes()
{
    conn_.exec(NOTES_SQL);
}

void Database::_take_notes()
{
    conn_.exec(triggers_sql(true).toUtf8().constData());
}

void Database::_stop_notes()
{
    // The triggers that take the notes are dropped until _take_notes makes them
    // again; inside a transaction, a failure brings them back.
    conn_.exec(triggers_sql(false).toUtf8().constData());
}

void Database::_update_counts()
{
    sqlite3* const conn = conn_.handle();
    if (!changes::anything_noted(conn)) return;
    changes::Children children(conn);
    changes::SubjectChanges subjects(conn);
    changes::AreaChanges areas(conn, children);
    changes::DayChanges days(conn, children);
    subjects.move_registered_versions();
    areas.note_reshaped_versions();
    const std::vector<changes::AttemptChange> attempts = changes::noted_attempts(conn, children);
    changes::move_totals(conn, attempts);
    for (const changes::AttemptChange& change : attempts) {
        days.move(change);
        subjects.move(change);
        areas.move(change);
    }
    // Counting a version or a day again reads the totals written above.
    for (const auto& [student_id, paper_id, version] : areas.finish()) _count_version(student_id, paper_id, version);
    for (const auto& [student_id, day] : days.finish()) _count_day(student_id, day);
    subjects.finish();
    conn_.exec(rows::CLEAR_NOTES_SQL);
}

void Database::_count_paper_questions(const paper::Paper& paper)
{
    rows::store_shape(conn_.handle(), paper.paper_id, paper.version, question_shapes(paper),
                      kept_questions(paper.paper_id, paper.version));
}

namespace changes {

bool Children::there(qint64 student_id)
{
    const auto found = known_.find(student_id);
    if (found != known_.end()) return found->second;
    sqlite::Statement query(conn_, "SELECT 1 FROM students WHERE id = ?");
    query.bind(1, student_id);
    return known_[student_id] = query.step();
}

bool anything_noted(sqlite3* conn)
{
    sqlite::Statement any(conn,
                          "SELECT EXISTS (SELECT 1 FROM temp.touched_attempts) OR EXISTS (SELECT 1 FROM "
                          "temp.touched_papers) OR EXISTS (SELECT 1 FROM temp.touched_shapes)");
    any.step();
    return any.get_int(0) != 0;
}

namespace {

// Each noted attempt as it was before the transaction.
std::vector<sums::AttemptState> states_before(sqlite3* conn)
{
    std::vector<sums::AttemptState> states;
    sqlite::Statement noted(conn,
                            "SELECT attempt_id, existed, student_id, paper_id, paper_version, started_at, "
                            "submitted_at, score, max_score, time_taken_s, mode FROM temp.touched_attempts");
    sqlite::Statement answers(conn,
                              "SELECT question_id, score, max_score, grading_status, response_json "
                              "FROM temp.answers_before WHERE attempt_id = ?");
    while (noted.step()) {
        sums::AttemptState& state = states.emplace_back();
        state.id = noted.get_int(0);
        if (noted.get_int(1) == 0) continue;
        rows::read_attempt(noted, 2, state);
        state.answers = rows::marked_answers(answers, state.id);
    }
    return states;
}

}  // namespace

std::vector<AttemptChange> noted_attempts(sqlite3* conn, Children& children)
{
    sqlite::Statement attempt_now(conn,
                                  "SELECT student_id, paper_id, paper_version, started_at, submitted_at, score, "
                                  "max_score, time_taken_s, mode FROM attempts WHERE id = ?");
    sqlite::Statement answers_now(conn, rows::MARKED_ANSWERS_SQL);
    std::vector<AttemptChange> changes;
    for (sums::AttemptState& before : states_before(conn)) {
        AttemptChange& change = changes.emplace_back();
        sums::AttemptState& after = change.after;
        after.id = before.id;
        attempt_now.reset();
        attempt_now.bind(1, before.id);
        if (attempt_now.step()) {
            rows::read_attempt(attempt_now, 0, after);
            after.answers = rows::marked_answers(answers_now, after.id);
        }
        change.before = std::move(before);
        change.before_counts = change.before.exists && change.before.submitted && children.there(change.before.student_id);
        change.after_counts = after.exists && after.submitted && children.there(after.student_id);
        change.totals_before = sums::totals_of(change.before.answers);
        change.totals_after = sums::totals_of(after.answers);
    }
    return changes;
}

void move_totals(sqlite3* conn, const std::vector<AttemptChange>& changes)
{
    sqlite::Statement remove(conn, "DELETE FROM attempt_counts WHERE attempt_id = ?");
    sqlite::Statement insert(conn, rows::INSERT_TOTALS_SQL);
    for (const AttemptChange& change : changes) {
        const sums::AttemptState& after = change.after;
        remove.reset();
        remove.bind(1, after.id);
        remove.run();
        if (change.after_counts)
            rows::insert_totals(insert, after.id, after.student_id, sums::day_of(after.started), change.totals_after);
    }
}

// --- subject_counts ---------------------------------------------------------------

SubjectChanges::SubjectChanges(sqlite3* conn) : conn_(conn)
{
    sqlite::Statement papers(conn_, "SELECT paper_id, version, existed, subject FROM temp.touched_papers");
    while (papers.step())
        before_[{papers.get_text(0), papers.get_int(1)}] = papers.get_int(2) != 0 ? papers.get_text(3) : QString();
}

QString SubjectChanges::_subject_now(const QString& paper_id, qint64 version)
{
    sqlite::Statement query(conn_, "SELECT subject FROM papers WHERE paper_id = ? AND version = ?");
    query.bind_all(paper_id, version);
    return query.step() ? query.get_text(0) : QString();
}

QString SubjectChanges::_subject_then(const QString& paper_id, qint64 version)
{
    const auto found = before_.find({paper_id, version});
    return found != before_.end() ? found->second : _subject_now(paper_id, version);
}

void SubjectChanges::_add(qint64 student_id, const QString& subject, qint64 tests, double fractions)
{
    sqlite::Statement(conn_,
                      "INSERT INTO subject_counts (student_id, subject, tests, fractions) VALUES (?, ?, ?, ?) "
                      "ON CONFLICT (student_id, subject) DO UPDATE SET tests = tests + excluded.tests, "
                      "fractions = fractions + excluded.fractions")
        .bind_all(student_id, subject, tests, fractions)
        .run();
    changed_.emplace(student_id, subject);
}

void SubjectChanges::move_registered_versions()
{
    for (const auto& [version, before] : before_) {
        const QString now = _subject_now(version.first, version.second);
        if (now == before) continue;
        sqlite::Statement taken(conn_,
                                "SELECT student_id, COUNT(*), "
                                "TOTAL(ROUND(MAX(-1e6, MIN(1e6, COALESCE(score, 0) / max_score)) * 1e9)) "
                                "FROM attempts "
                                "WHERE paper_id = ? AND paper_version = ? AND submitted_at IS NOT NULL "
                                "AND max_score IS NOT NULL AND max_score != 0 "
                                "AND id NOT IN (SELECT attempt_id FROM temp.touched_attempts) GROUP BY student_id");
        taken.bind_all(version.first, version.second);
        while (taken.step()) {
            _add(taken.get_int(0), before, -taken.get_int(1), -taken.get_double(2));
            _add(taken.get_int(0), now, taken.get_int(1), taken.get_double(2));
        }
    }
}

void SubjectChanges::move(const AttemptChange& change)
{
    const sums::AttemptState& before = change.before;
    const sums::AttemptState& after = change.after;
    if (change.before_counts && before.scorable())
        _add(before.student_id, _subject_then(before.paper_id, before.version), -1,
             -share_billionths(before.score, *before.max_score));
    if (change.after_counts && after.scorable())
        _add(after.student_id, _subject_now(after.paper_id, after.version), 1,
             share_billionths(after.score, *after.max_score));
}

void SubjectChanges::finish()
{
    for (const auto& [student_id, subject] : changed_)
        sqlite::Statement(conn_, "DELETE FROM subject_counts WHERE student_id = ? AND subject = ? AND tests <= 0")
            .bind_all(student_id, subject)
            .run();
}

// --- day_counts -------------------------------------------------------------------

void DayChanges::move(const AttemptChange& change)
{
    const sums::AttemptState& before = change.before;
    const sums::AttemptState& after = change.after;
    const std::string paper_before = before.paper_id.toStdString(), paper_after = after.paper_id.toStdString();
    const auto entry_of = [](const sums::AttemptState& state, const std::string& paper_id, const sums::Totals& totals) {
        return sums::DayEntry{*state.submitted, state.score, state.max_score, state.seconds, state.mode, paper_id,
                              totals.answered, totals.counted, totals.right};
    };
    std::optional<sums::DayEntry> entry_before, entry_after;
    if (change.before_counts) entry_before = entry_of(before, paper_before, change.totals_before);
    if (change.after_counts) entry_after = entry_of(after, paper_after, change.totals_after);
    sums::DaySum* taken = nullptr;
    sums::DaySum* put = nullptr;
    bool scorable_before = false, scorable_after = false;
    if (entry_before) {
        taken = &days_[{before.student_id, sums::day_of(before.started)}].taken;
        scorable_before = taken->add_sums(*entry_before);
    }
    if (entry_after) {
        put = &days_[{after.student_id, sums::day_of(after.started)}].put;
        scorable_after = put->add_sums(*entry_after);
    }
    // Its place in the span changes only when its stamp, its day or whether
    // it counts there does.
    const bool same_span = scorable_before && scorable_after && before.student_id == after.student_id
                           && sums::day_of(before.started) == sums::day_of(after.started)
                           && sums::DaySum::span_of(*entry_before) == sums::DaySum::span_of(*entry_after);
    if (same_span) return;
    if (scorable_before) taken->add_span(*entry_before);
    if (scorable_after) put->add_span(*entry_after);
}

namespace {

// Whether the child has a submitted test started on the day.
bool day_has_tests(sqlite3* conn, qint64 student_id, const QString& day)
{
    sqlite::Statement left(conn, "SELECT 1 FROM attempt_counts WHERE student_id = ? AND start_day = ?");
    left.bind_all(student_id, day);
    return left.step();
}

// Brings a day's kept count up to date by difference; false when it cannot be.
bool move_day(sqlite3* conn, qint64 student_id, const QString& day, const sums::DayChange& change)
{
    const std::optional<sums::DaySum> sum = sums::moved_day(rows::read_day(conn, student_id, day), change);
    if (!sum) return false;
    if (change.taken.any && !change.put.any && !day_has_tests(conn, student_id, day)) {
        // The day's count goes with its last test.
        sqlite::Statement(conn, "DELETE FROM day_counts WHERE student_id = ? AND day = ?")
            .bind_all(student_id, day)
            .run();
        return true;
    }
    sqlite::Statement insert(conn, rows::INSERT_DAY_SQL);
    rows::insert_day(insert, student_id, day, *sum);
    return true;
}

}  // namespace

std::vector<std::pair<qint64, QString>> DayChanges::finish()
{
    std::vector<std::pair<qint64, QString>> to_count;
    for (const auto& [key, change] : days_) {
        const auto& [student_id, day] = key;
        if (children_.there(student_id) && !move_day(conn_, student_id, day, change)) to_count.push_back(key);
    }
    return to_count;
}

}  // namespace changes

}  // namespace ilvor::storage
