// The typed reads of the kept progress counts and of the few lists the parent's
// pages need without reading every attempt. Nothing outside storage reads the
// tables with its own SQL.

#include "core/storage/progress_rows.h"
#include "core/storage/sqlite.h"
#include "core/storage/storage.h"

#include <algorithm>
#include <optional>
#include <string>

namespace ilvor::storage {

qint64 Database::count_attempts(qint64 student_id) const
{
    // The same rows as list_attempts(student_id): the child's submitted attempts,
    // each of which has its totals kept (counted on the index of their days).
    sqlite::Statement query(conn_, "SELECT COUNT(*) FROM attempt_counts WHERE student_id = ?");
    query.bind(1, student_id);
    query.step();
    return query.get_int(0);
}

qint64 Database::count_scored_tests(qint64 student_id) const
{
    sqlite::Statement query(conn_, "SELECT IFNULL(SUM(tests), 0) FROM subject_counts WHERE student_id = ?");
    query.bind(1, student_id);
    query.step();
    return query.get_int(0);
}

namespace {

constexpr const char* DAY_COLUMNS =
    "SELECT day, tests, practice_tests, stars, seconds, percents, marked, answered, right_answers, perfect, "
    "mistakes_tests, first_submitted, last_submitted, plain ";

// The day of the row `query` stands on, into `day` (whose texts keep their room).
void read_day(sqlite::Statement& query, DayCount& day)
{
    day.day.assign(query.get_utf8(0));
    day.tests = static_cast<int>(query.get_int(1));
    day.practice_tests = static_cast<int>(query.get_int(2));
    day.stars = static_cast<int>(query.get_int(3));
    day.seconds = static_cast<int>(query.get_int(4));
    day.percents = query.get_int(5);
    day.answered = static_cast<int>(query.get_int(6));
    day.counted = static_cast<int>(query.get_int(7));
    day.right = static_cast<int>(query.get_int(8));
    day.perfect = static_cast<int>(query.get_int(9));
    day.mistakes_tests = static_cast<int>(query.get_int(10));
    day.first_submitted.assign(query.get_utf8(11));
    day.last_submitted.assign(query.get_utf8(12));
    day.plain = query.get_int(13) != 0;
}

std::vector<DayCount> read_days(sqlite::Statement& query)
{
    std::vector<DayCount> days;
    while (query.step()) read_day(query, days.emplace_back());
    return days;
}

}  // namespace

std::vector<DayCount> Database::day_counts(qint64 student_id) const
{
    // Counted first: room for every day at once spares moving the days read so far
    // as the list grows (a child's decades of days are many).
    sqlite::Statement count(conn_, "SELECT COUNT(*) FROM day_counts WHERE student_id = ?");
    count.bind(1, student_id);
    count.step();
    std::vector<DayCount> days;
    days.reserve(static_cast<std::size_t>(std::max<qint64>(count.get_int(0), 0)));
    visit_day_counts(student_id, [&days](const DayCount& day) { days.push_back(day); });
    return days;
}

void Database::visit_day_counts(qint64 student_id, const std::function<void(const DayCount&)>& visit) const
{
    sqlite::Statement query(conn_, std::string(DAY_COLUMNS) + "FROM day_counts WHERE student_id = ? ORDER BY day");
    query.bind(1, student_id);
    DayCount day;
    while (query.step()) {
        read_day(query, day);
        visit(day);
    }
}

namespace {

// `sql` made with "INDEXED BY day_counts_not_plain " where it reads the days not
// plain: the planner would walk all of a child's days for those few. A file that
// lacks the index (made by another tool) is read the slow way rather than not at all.
template <typename MakeSql>
sqlite::Statement through_days_not_plain(const sqlite::Connection& conn, const MakeSql& sql)
{
    try {
        return sqlite::Statement(conn, sql("INDEXED BY day_counts_not_plain "));
    } catch (const SqliteError&) {
        return sqlite::Statement(conn, sql(""));
    }
}

}  // namespace

std::vector<DayCount> Database::days_submitted_between(qint64 student_id, const std::string& from,
                                                       const std::string& to) const
{
    // Each half read through its own index: the plain days by their last
    // submission, and the days not plain (few, all of them).
    sqlite::Statement query = through_days_not_plain(conn_, [](const char* indexed_by) {
        return std::string(DAY_COLUMNS)
               + "FROM day_counts WHERE student_id = ?1 AND last_submitted >= ?2 "
                 "AND first_submitted <= ?3 AND plain != 0 UNION ALL "
               + DAY_COLUMNS + "FROM day_counts " + indexed_by + "WHERE student_id = ?1 AND plain = 0";
    });
    query.bind_all(student_id, QString::fromStdString(from), QString::fromStdString(to));
    std::vector<DayCount> days = read_days(query);
    std::sort(days.begin(), days.end(), [](const DayCount& a, const DayCount& b) { return a.day < b.day; });
    return days;
}

bool Database::every_day_plain(qint64 student_id) const
{
    sqlite::Statement query = through_days_not_plain(conn_, [](const char* indexed_by) {
        return std::string("SELECT 1 FROM day_counts ") + indexed_by + "WHERE student_id = ? AND plain = 0 LIMIT 1";
    });
    query.bind(1, student_id);
    return !query.step();
}

qint64 Database::day_sum_reaching(qint64 student_id, DayColumn column, qint64 at_least) const
{
    // Each day read adds at least 1: the first `at_least` days with any reach it
    // when all of them do.
    const char* name = column == DayColumn::tests            ? "tests"
                       : column == DayColumn::perfect        ? "perfect"
                       : column == DayColumn::mistakes_tests ? "mistakes_tests"
                       : column == DayColumn::practice_tests ? "practice_tests"
                                                             : "marked";
    sqlite::Statement query(conn_, QStringLiteral("SELECT TOTAL(n) FROM (SELECT %1 AS n FROM day_counts "
                                                  "WHERE student_id = ? AND %1 > 0 LIMIT ?)")
                                       .arg(QLatin1String(name))
                                       .toStdString());
    query.bind_all(student_id, std::max<qint64>(at_least, 0));
    query.step();
    return static_cast<qint64>(query.get_double(0));
}

bool Database::tried_paper_besides(qint64 student_id, const QString& paper_id, qint64 attempt_id) const
{
    sqlite::Statement query(conn_,
                            "SELECT 1 FROM attempts WHERE paper_id = ? AND student_id = ? AND id != ? "
                            "AND submitted_at IS NOT NULL AND max_score IS NOT NULL AND max_score != 0 LIMIT 1");
    query.bind_all(paper_id, student_id, attempt_id);
    return query.step();
}

std::vector<DayTest> Database::day_tests(qint64 student_id, const std::string& day) const
{
    // A summary reads many days in a row: one statement serves them all.
    if (!day_tests_query_)
        day_tests_query_ = std::make_unique<sqlite::Statement>(
            conn_,
            "SELECT a.started_at, a.id, a.submitted_at, a.score, a.max_score, a.paper_id, a.paper_version, c.marked "
            "FROM attempt_counts c JOIN attempts a ON a.id = c.attempt_id "
            "WHERE c.student_id = ? AND c.start_day = ? AND a.max_score IS NOT NULL AND a.max_score != 0");
    sqlite::Statement& query = *day_tests_query_;
    const struct ResetAfter {
        sqlite::Statement& query;
        ~ResetAfter() { query.reset(); }
    } reset_after{query};
    query.bind_all(student_id, QString::fromStdString(day));
    std::vector<DayTest> tests;
    while (query.step())
        tests.push_back(DayTest{std::string(query.get_utf8(0)), query.get_int(1), std::string(query.get_utf8(2)),
                                query.get_double(3), query.get_double(4), query.get_text(5), query.get_int(6),
                                static_cast<int>(query.get_int(7))});
    return tests;
}

qint64 Database::answered_count(qint64 student_id) const
{
    sqlite::Statement query(conn_, "SELECT TOTAL(marked) FROM day_counts WHERE student_id = ?");
    query.bind(1, student_id);
    query.step();
    return static_cast<qint64>(query.get_double(0));
}

std::vector<VersionArea> Database::area_counts(qint64 student_id) const
{
    sqlite::Statement query(conn_,
                            "SELECT paper_id, paper_version, area, key, name, first_started, first_attempt, "
                            "first_place, answered, right_answers, marks, max_marks FROM area_counts "
                            "WHERE student_id = ?");
    query.bind(1, student_id);
    std::vector<VersionArea> areas;
    while (query.step())
        areas.push_back(VersionArea{query.get_text(0), query.get_int(1),
                                    AreaCount{query.get_text(2), query.get_text(3), query.get_text(4),
                                              std::string(query.get_utf8(5)), query.get_int(6),
                                              static_cast<int>(query.get_int(7)), static_cast<int>(query.get_int(8)),
                                              static_cast<int>(query.get_int(9)), query.get_double(10),
                                              query.get_double(11)}});
    return areas;
}

int Database::papers_tried(qint64 student_id) const
{
    sqlite::Statement query(conn_,
                            "SELECT COUNT(DISTINCT paper_id) FROM area_counts WHERE student_id = ? AND area = 'paper'");
    query.bind(1, student_id);
    query.step();
    return static_cast<int>(query.get_int(0));
}

std::vector<SubjectCount> Database::subject_counts(qint64 student_id) const
{
    sqlite::Statement query(conn_, "SELECT subject, tests, fractions FROM subject_counts WHERE student_id = ?");
    query.bind(1, student_id);
    std::vector<SubjectCount> subjects;
    while (query.step())
        subjects.push_back(SubjectCount{query.get_text(0), static_cast<int>(query.get_int(1)), query.get_double(2)});
    return subjects;
}

std::vector<QuestionShape> Database::kept_questions(const QString& paper_id, qint64 version) const
{
    return rows::kept_questions(conn_.handle(), paper_id, version);
}

std::vector<PaperRecord> Database::list_paper_versions() const
{
    sqlite::Statement query(conn_, "SELECT * FROM papers");
    std::vector<PaperRecord> papers;
    while (query.step()) papers.push_back(_paper_record(query));
    return papers;
}

std::vector<Attempt> Database::waiting_attempts() const
{
    // Only the waiting tests are read, not the family's years of tests: the state is
    // written out (as GRADING_PENDING) so that the partial index attempts_waiting serves
    // the read in its order.
    std::vector<qint64> ids;
    {
        sqlite::Statement query(conn_,
                                "SELECT id FROM attempts WHERE status = 'grading_pending' AND submitted_at IS NOT NULL "
                                "ORDER BY started_at DESC, id DESC");
        while (query.step()) ids.push_back(query.get_int(0));
    }
    std::vector<Attempt> waiting;
    for (const qint64 id : ids)
        if (auto attempt = get_attempt(id)) waiting.push_back(std::move(*attempt));
    return waiting;
}

WaitingSummary Database::waiting_summary() const
{
    // Each read walks the waiting tests through their index (attempts_waiting),
    // never the family's other tests; their answers through their own key (the
    // CROSS JOIN keeps the tests the outer loop).
    static constexpr const char* WAITING = "status = 'grading_pending' AND submitted_at IS NOT NULL";
    WaitingSummary summary;
    {
        // Named: a count by child would otherwise walk every test of the
        // family through the children's index, to have them in its order.
        sqlite::Statement query(conn_, std::string("SELECT student_id FROM attempts INDEXED BY attempts_waiting WHERE ")
                                           + WAITING);
        while (query.step()) {
            summary.children.insert(query.get_int(0));
            ++summary.tests;
        }
    }
    {
        sqlite::Statement query(conn_, std::string("SELECT COUNT(*) FROM attempts a CROSS JOIN responses r ON r.attempt_id = a.id "
                                                   "WHERE a.")
                                           + WAITING + " AND r.grading_status = 'queued'");
        query.step();
        summary.answers = query.get_int(0);
    }
    {
        sqlite::Statement query(conn_, std::string("SELECT id, student_id FROM attempts WHERE ") + WAITING
                                           + " ORDER BY submitted_at, started_at DESC, id DESC LIMIT 1");
        if (query.step()) {
            summary.oldest = query.get_int(0);
            summary.oldest_child = query.get_int(1);
        }
    }
    return summary;
}

std::pair<qint64, qint64> Database::change_mark() const
{
    sqlite::Statement changes(conn_, "SELECT total_changes()");
    changes.step();
    sqlite::Statement version(conn_, "PRAGMA data_version");
    version.step();
    return {changes.get_int(0), version.get_int(0)};
}

}  // namespace ilvor::storage
