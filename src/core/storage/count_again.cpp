// Counting one child's areas on a version, or one day, again from what is
// stored: where the change funnel cannot bring a count up to date by difference
// (a version's questions changed, a test at an end of a day's span left), and
// where a summary counts a version whose file no longer has the questions it was
// kept by.
#include "core/storage/count_changes.h"
#include "core/storage/progress_rows.h"
#include "core/storage/sqlite.h"
#include "core/storage/storage.h"

namespace ilvor::storage {

namespace changes {

// Kind and topic areas of one child on one version, summed attempt by attempt in a single pass:
// the rows come sorted by attempt id, and each time the id changes the finished attempt is flushed
// into the sum. With rows of attempts 4, 4, 7, attempt 4 is flushed when 7 is met, and 7 after the
// loop.
std::vector<AreaCount> count_areas(sqlite3* conn, qint64 student_id, const QString& paper_id, qint64 version,
                                   const std::vector<QuestionShape>& shape)
{
    const sums::ShapeMap questions = sums::shape_map(shape);
    // Without questions there is no kind or topic to file an answer under, so the query is spared.
    if (questions.empty()) return {};
    // ORDER BY a.id is what keeps an attempt's answers together; without it one attempt would be
    // flushed in several pieces.
    sqlite::Statement query(conn,
                            "SELECT a.id, a.started_at, r.question_id, r.score, r.max_score, r.grading_status, "
                            "r.response_json\n"
                            "FROM attempts a JOIN responses r ON r.attempt_id = a.id\n"
                            "WHERE a.student_id = ? AND a.paper_id = ? AND a.paper_version = ?\n"
                            "AND a.submitted_at IS NOT NULL AND a.max_score IS NOT NULL AND a.max_score != 0\n"
                            "AND r.max_score IS NOT NULL ORDER BY a.id");
    query.bind_all(student_id, paper_id, version);
    sums::VersionAreas summed;
    std::optional<qint64> current;
    std::string started;
    std::vector<sums::Answer> answers;
    // Works on the variables above by reference and dereferences `current`, so it may run only
    // once an attempt has begun, and before they are overwritten for the next one.
    const auto flush = [&] {
        sums::sort_answers(answers);
        summed.add(started, *current, sums::areas_of(questions, answers), sums::Totals{});
    };
    while (query.step()) {
        const qint64 id = query.get_int(0);
        // An empty optional equals no id, so the first row also starts an attempt.
        if (id != current) {
            if (current) flush();
            current = id;
            started = std::string(query.get_utf8(1));
            // Copied, because flush needs it after the query has stepped on to a later row.
            answers.clear();
        }
        // The answer's columns start at 2, so the select list and read_answer must change
        // together.
        answers.push_back(rows::read_answer(query, 2));
    }
    // The last attempt has no later row to flush it.
    if (current) flush();
    summed.taken = false;  // the kinds and topics only
    return summed.rows();
}

namespace {

// A version's share of its subject, from its attempts' kept totals; none when
// the child has no scorable test on it.
std::optional<AreaCount> version_share(sqlite3* conn, qint64 student_id, const QString& paper_id, qint64 version)
{
    // Reads attempt_counts instead of the answers, so those totals must already be up to date when
    // a version is counted again.
    sqlite::Statement totals(conn,
                             "SELECT a.started_at, a.id, c.answered, c.right_answers, c.marks, c.max_marks\n"
                             "FROM attempts a JOIN attempt_counts c ON c.attempt_id = a.id\n"
                             "WHERE a.student_id = ? AND a.paper_id = ? AND a.paper_version = ?\n"
                             "AND a.max_score IS NOT NULL AND a.max_score != 0");
    totals.bind_all(student_id, paper_id, version);
    sums::VersionAreas summed;
    while (totals.step()) {
        sums::Totals attempt;
        attempt.counted = static_cast<int>(totals.get_int(2));
        attempt.right = static_cast<int>(totals.get_int(3));
        attempt.marks = totals.get_double(4);
        attempt.max_marks = totals.get_double(5);
        // No areas are passed: only the share is wanted here.
        summed.add(std::string(totals.get_utf8(0)), totals.get_int(1), {}, attempt);
    }
    if (!summed.taken) return std::nullopt;
    AreaCount share = summed.share;
    share.area = sums::PAPER;
    return share;
}

}  // namespace

}  // namespace changes

// Replaces all the version's rows instead of adjusting them, so areas no longer met disappear. The
// delete must come first, or old and new rows would meet.
void Database::_count_version(qint64 student_id, const QString& paper_id, qint64 version)
{
    sqlite3* const conn = conn_.handle();
    sqlite::Statement(conn, "DELETE FROM area_counts WHERE student_id = ? AND paper_id = ? AND paper_version = ?")
        .bind_all(student_id, paper_id, version)
        .run();
    sqlite::Statement insert(conn, rows::INSERT_AREA_SQL);
    for (const AreaCount& count :
         changes::count_areas(conn, student_id, paper_id, version, rows::kept_questions(conn, paper_id, version)))
        rows::insert_area(insert, student_id, paper_id, version, count);
    // Added apart from the areas, so a version without kept questions can still have its share.
    if (const std::optional<AreaCount> share = changes::version_share(conn, student_id, paper_id, version))
        rows::insert_area(insert, student_id, paper_id, version, *share);
}

// Replaces the day's row with one summed from the kept totals. A test belongs to the day it was
// started: one begun on 2024-05-01 and handed in after midnight still counts for 2024-05-01.
void Database::_count_day(qint64 student_id, const QString& day)
{
    sqlite3* const conn = conn_.handle();
    sqlite::Statement(conn, "DELETE FROM day_counts WHERE student_id = ? AND day = ?").bind_all(student_id, day).run();
    sqlite::Statement attempts(conn,
                               "SELECT a.submitted_at, a.score, a.max_score, a.time_taken_s, a.mode, a.paper_id, "
                               "c.marked, c.answered, c.right_answers FROM attempt_counts c "
                               "JOIN attempts a ON a.id = c.attempt_id "
                               "WHERE c.student_id = ? AND c.start_day = ?");
    attempts.bind_all(student_id, day);
    sums::DaySum sum;
    // Score and maximum stay optional, so a missing one is not taken for 0.
    while (attempts.step())
        sum.add(sums::DayEntry{attempts.get_utf8(0), attempts.get_optional_double(1), attempts.get_optional_double(2),
                               attempts.get_int(3), attempts.get_utf8(4), attempts.get_utf8(5),
                               static_cast<int>(attempts.get_int(6)), static_cast<int>(attempts.get_int(7)),
                               static_cast<int>(attempts.get_int(8))});
    // With no test left the day keeps no row, as the old one is already deleted.
    if (!sum.any) return;
    sqlite::Statement insert(conn, rows::INSERT_DAY_SQL);
    rows::insert_day(insert, student_id, day, sum);
}

// Counts by the questions the caller gives, where _count_version uses the kept ones, and stores
// nothing.
std::vector<AreaCount> Database::count_areas(qint64 student_id, const QString& paper_id, qint64 version,
                                             const std::vector<QuestionShape>& shape) const
{
    return changes::count_areas(conn_.handle(), student_id, paper_id, version, shape);
}

}  // namespace ilvor::storage
