// The counts the progress summary and the badges read, kept beside the answers
// they count: a summary then reads one row per test and a few per paper taken,
// whatever the number of answers ever given. Every write that changes a submitted
// attempt's answers or marks counts that attempt again in the same transaction.
//
// An answer counts when it has a maximum other than 0 and waits for no parent's
// mark; `marked` counts every answer with a maximum, as the badges do. The areas
// are counted over a child's scorable attempts (a maximum score other than 0) of
// one paper version, by the kind and topic its questions had when registered; each
// remembers the attempt (by start, then id) and the place in it where it was first
// met, so that a summary makes the areas in the order it would meet them answer by
// answer, and the topic's name as first written. Beside them each version has one
// area "paper" (no key) with all the counted answers of those attempts, whatever
// its questions: the subject's share (kept, with no answers, for a version whose
// scorable tests have none, as a paper the child tried).
//
// Each child's submitted attempts are also counted together by the day they were
// started on (the first ten characters of the start stamp, so that the days sort
// as the stamps do): how many scorable tests, of them in practice, their stars,
// time, whole percentages, answers, and the first and last submission stamp. A
// day is "plain" when every scorable submission stamp has the stored form in UTC;
// a summary reads the attempts of any other day one by one.
//
// Per child and subject (of the paper version taken, as registered now), the
// scorable tests and the sum of their shares of full marks, added up newest first
// as the subject badges add them; counted again whenever a test of the child
// changes or a paper is registered or removed.
#include "core/format.h"
#include "core/grading.h"
#include "core/library.h"
#include "core/paper.h"
#include "core/sqlite.h"
#include "core/storage.h"

#include <QDate>
#include <algorithm>
#include <map>
#include <string>
#include <tuple>

namespace ilvor::storage {

namespace {

constexpr std::string_view QUEUED = "queued";
// The papers of tests made from a child's mistakes.
constexpr std::string_view MISTAKES_PREFIX = "mistakes-";

std::vector<QuestionShape> stored_shape(sqlite3* conn, const QString& paper_id, qint64 version)
{
    sqlite::Statement query(conn,
                            "SELECT question_id, type, topic FROM paper_questions WHERE paper_id = ? AND version = ? "
                            "ORDER BY place");
    query.bind_all(paper_id, version);
    std::vector<QuestionShape> shape;
    while (query.step()) shape.push_back({query.get_text(0), query.get_text(1), query.get_text(2)});
    return shape;
}

// Stores a paper version's questions in place of those stored; false when they are the same.
bool store_shape(sqlite3* conn, const QString& paper_id, qint64 version, const std::vector<QuestionShape>& shape)
{
    if (stored_shape(conn, paper_id, version) == shape) return false;
    sqlite::Statement(conn, "DELETE FROM paper_questions WHERE paper_id = ? AND version = ?")
        .bind_all(paper_id, version)
        .run();
    sqlite::Statement insert(conn,
                             "INSERT OR IGNORE INTO paper_questions (paper_id, version, question_id, type, topic, place) "
                             "VALUES (?, ?, ?, ?, ?, ?)");
    for (std::size_t place = 0; place < shape.size(); ++place) {
        insert.reset();
        insert.bind_all(paper_id, version, shape[place].id, shape[place].type, shape[place].topic,
                        static_cast<qint64>(place));
        insert.run();
    }
    return true;
}

// A stamp in the stored form "2024-03-05T14:07:09+00:00" with a real date and
// time: such stamps sort as the moments they name.
bool plain_stamp(std::string_view stamp)
{
    if (stamp.size() != 25 || stamp.substr(19) != "+00:00") return false;
    int parts[6] = {};
    const std::size_t starts[6] = {0, 5, 8, 11, 14, 17};
    const char after[6] = {'-', '-', 'T', ':', ':', '+'};
    for (int i = 0; i < 6; ++i) {
        const std::size_t width = i == 0 ? 4 : 2;
        if (stamp[starts[i] + width] != after[i]) return false;
        for (std::size_t at = starts[i]; at < starts[i] + width; ++at) {
            if (stamp[at] < '0' || stamp[at] > '9') return false;
            parts[i] = parts[i] * 10 + (stamp[at] - '0');
        }
    }
    return QDate(parts[0], parts[1], parts[2]).isValid() && parts[3] < 24 && parts[4] < 60 && parts[5] < 60;
}

// One counted answer of an attempt.
struct Answer {
    QString question_id;
    double got = 0;
    double worth = 0;
};

}  // namespace

void Database::_count_progress(qint64 attempt_id)
{
    _count_totals(attempt_id);
    sqlite::Statement attempt(conn_,
                              "SELECT student_id, paper_id, paper_version, substr(started_at, 1, 10) FROM attempts "
                              "WHERE id = ?");
    attempt.bind(1, attempt_id);
    if (!attempt.step()) return;
    _count_areas(attempt.get_int(0), attempt.get_text(1), attempt.get_int(2));
    _count_day(attempt.get_int(0), attempt.get_text(3));
    _count_subjects(attempt.get_int(0));
}

void Database::_count_removed(const std::function<void()>& remove, qint64 attempt_id)
{
    sqlite::Statement attempt(conn_,
                              "SELECT student_id, paper_id, paper_version, substr(started_at, 1, 10) FROM attempts "
                              "WHERE id = ?");
    attempt.bind(1, attempt_id);
    const bool found = attempt.step();
    const qint64 student_id = found ? attempt.get_int(0) : 0;
    const QString paper_id = found ? attempt.get_text(1) : QString();
    const qint64 version = found ? attempt.get_int(2) : 0;
    const QString day = found ? attempt.get_text(3) : QString();
    attempt.reset();
    remove();
    if (!found) return;
    _count_areas(student_id, paper_id, version);
    _count_day(student_id, day);
    _count_subjects(student_id);
}

void Database::_count_subjects(qint64 student_id)
{
    sqlite::Statement(conn_, "DELETE FROM subject_counts WHERE student_id = ?").bind_all(student_id).run();
    sqlite::Statement query(conn_,
                            "SELECT COALESCE(p.subject, ''), a.score, a.max_score, a.started_at, a.id\n"
                            "FROM attempts a LEFT JOIN papers p ON p.paper_id = a.paper_id AND p.version = "
                            "a.paper_version\n"
                            "WHERE a.student_id = ? AND a.submitted_at IS NOT NULL AND a.max_score IS NOT NULL "
                            "AND a.max_score != 0");
    query.bind(1, student_id);
    struct Fraction {
        std::string started;
        qint64 id = 0;
        double value = 0;
    };
    std::map<QString, std::vector<Fraction>> subjects;
    while (query.step())
        subjects[query.get_text(0)].push_back(
            {std::string(query.get_utf8(3)), query.get_int(4), query.get_double(1) / query.get_double(2)});
    sqlite::Statement insert(conn_,
                             "INSERT INTO subject_counts (student_id, subject, tests, fractions) VALUES (?, ?, ?, ?)");
    for (auto& [subject, fractions] : subjects) {
        // Summed newest first (by start, then id), as the attempt list gives them.
        std::sort(fractions.begin(), fractions.end(), [](const Fraction& a, const Fraction& b) {
            return std::tie(a.started, a.id) > std::tie(b.started, b.id);
        });
        double sum = 0;
        for (const Fraction& fraction : fractions) sum += fraction.value;
        insert.reset();
        insert.bind_all(student_id, subject, static_cast<qint64>(fractions.size()), sum);
        insert.run();
    }
}

void Database::_count_paper_subjects(const QString& paper_id, std::optional<qint64> version)
{
    std::vector<qint64> children;
    {
        sqlite::Statement taken(conn_,
                                version ? "SELECT DISTINCT student_id FROM attempts WHERE paper_id = ? AND "
                                          "paper_version = ?"
                                        : "SELECT DISTINCT student_id FROM attempts WHERE paper_id = ?");
        taken.bind(1, paper_id);
        if (version) taken.bind(2, *version);
        while (taken.step()) children.push_back(taken.get_int(0));
    }
    for (const qint64 child : children) _count_subjects(child);
}

void Database::_count_day(qint64 student_id, const QString& day)
{
    sqlite::Statement(conn_, "DELETE FROM day_counts WHERE student_id = ? AND day = ?").bind_all(student_id, day).run();
    sqlite::Statement attempts(conn_,
                               "SELECT a.submitted_at, a.score, a.max_score, a.time_taken_s, a.mode, c.marked, "
                               "c.answered, c.right_answers, a.paper_id FROM attempt_counts c "
                               "JOIN attempts a ON a.id = c.attempt_id "
                               "WHERE c.student_id = ? AND c.start_day = ?");
    attempts.bind_all(student_id, day);
    bool any = false, plain = true;
    qint64 tests = 0, practice = 0, stars = 0, seconds = 0, percents = 0, marked = 0, answered = 0, right = 0;
    qint64 perfect = 0, mistakes = 0;
    std::string first, last;
    while (attempts.step()) {
        any = true;
        marked += attempts.get_int(5);
        // As a summary reads them: a NULL reads as 0.
        const double max_score = attempts.get_double(2);
        if (max_score == 0) continue;
        const double score = attempts.get_double(1);
        ++tests;
        if (attempts.get_utf8(4) == "practice") ++practice;
        stars += grading::stars_for(score, max_score);
        if (score >= max_score) ++perfect;
        if (attempts.get_utf8(8).substr(0, MISTAKES_PREFIX.size()) == MISTAKES_PREFIX) ++mistakes;
        seconds += static_cast<int>(attempts.get_int(3));
        percents += format::whole_percent(score, max_score);
        answered += attempts.get_int(6);
        right += attempts.get_int(7);
        const std::string_view submitted = attempts.get_utf8(0);
        if (!plain_stamp(submitted)) {
            plain = false;
            continue;
        }
        if (first.empty() || submitted < first) first = std::string(submitted);
        if (last.empty() || submitted > last) last = std::string(submitted);
    }
    if (!any) return;
    sqlite::Statement(conn_,
                      "INSERT INTO day_counts (student_id, day, tests, practice_tests, stars, seconds, percents, "
                      "marked, answered, right_answers, perfect, mistakes_tests, first_submitted, last_submitted, "
                      "plain) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bind_all(student_id, day, tests, practice, stars, seconds, percents, marked, answered, right, perfect,
                  mistakes, QString::fromStdString(first), QString::fromStdString(last), plain ? 1 : 0)
        .run();
}

void Database::_count_totals(qint64 attempt_id)
{
    sqlite::Statement(conn_, "DELETE FROM attempt_counts WHERE attempt_id = ?").bind_all(attempt_id).run();
    sqlite::Statement submitted(conn_, "SELECT 1 FROM attempts WHERE id = ? AND submitted_at IS NOT NULL");
    submitted.bind(1, attempt_id);
    if (!submitted.step()) return;
    sqlite::Statement answers(conn_,
                              "SELECT score, max_score, grading_status FROM responses "
                              "WHERE attempt_id = ? AND max_score IS NOT NULL ORDER BY question_id");
    answers.bind(1, attempt_id);
    int marked = 0, answered = 0, right = 0;
    double marks = 0, max_marks = 0;
    while (answers.step()) {
        ++marked;
        const double worth = answers.get_double(1);
        if (worth == 0 || answers.get_utf8(2) == QUEUED) continue;
        const double got = answers.get_double(0);  // a score of NULL reads as 0
        ++answered;
        if (got >= worth) ++right;
        marks += got;
        max_marks += worth;
    }
    sqlite::Statement(conn_,
                      "INSERT INTO attempt_counts (attempt_id, student_id, start_day, marked, answered, right_answers, "
                      "marks, max_marks) SELECT id, student_id, substr(started_at, 1, 10), ?, ?, ?, ?, ? FROM attempts "
                      "WHERE id = ?")
        .bind_all(marked, answered, right, marks, max_marks, attempt_id)
        .run();
}

std::vector<QuestionShape> question_shapes(const paper::Paper& paper)
{
    std::vector<QuestionShape> shape;
    for (const paper::Question& question : paper.questions()) shape.push_back({question.id, question.type, question.topic});
    return shape;
}

std::vector<AreaCount> count_areas(sqlite3* conn, qint64 student_id, const QString& paper_id, qint64 version,
                                   const std::vector<QuestionShape>& shape)
{
    std::map<QString, const QuestionShape*> questions;
    for (const QuestionShape& question : shape) questions.try_emplace(question.id, &question);
    if (questions.empty()) return {};

    // (area, key) -> its count.
    std::map<std::pair<QString, QString>, AreaCount> areas;
    const auto count_attempt = [&](qint64 id, const std::string& started, std::vector<Answer>& answers) {
        // In question id order as text, as the summary meets them.
        std::stable_sort(answers.begin(), answers.end(),
                         [](const Answer& a, const Answer& b) { return a.question_id < b.question_id; });
        std::map<std::pair<QString, QString>, bool> met;  // the areas of this attempt so far
        int place = 0;
        const auto add = [&](const QString& area, const QString& key, const QString& name, const Answer& answer) {
            AreaCount& count = areas[{area, key}];
            if (met.try_emplace({area, key}, true).second) {
                const int here = place++;
                if (count.answered == 0 || std::tie(started, id) < std::tie(count.first_started, count.first_attempt)) {
                    count.name = name;
                    count.first_started = started;
                    count.first_attempt = id;
                    count.first_place = here;
                }
            }
            count.answered += 1;
            if (answer.got >= answer.worth) count.right += 1;
            count.marks += answer.got;
            count.max_marks += answer.worth;
        };
        for (const Answer& answer : answers) {
            const auto found = questions.find(answer.question_id);
            if (found == questions.end()) continue;
            const QuestionShape& question = *found->second;
            add(QStringLiteral("kind"), question.type, question.type, answer);
            if (!question.topic.isEmpty())
                add(QStringLiteral("topic"), question.topic.toLower(), question.topic, answer);
        }
    };

    sqlite::Statement query(conn,
                            "SELECT a.id, a.started_at, r.question_id, r.score, r.max_score, r.grading_status\n"
                            "FROM attempts a JOIN responses r ON r.attempt_id = a.id\n"
                            "WHERE a.student_id = ? AND a.paper_id = ? AND a.paper_version = ?\n"
                            "AND a.submitted_at IS NOT NULL AND a.max_score IS NOT NULL AND a.max_score != 0\n"
                            "AND r.max_score IS NOT NULL ORDER BY a.id");
    query.bind_all(student_id, paper_id, version);
    std::optional<qint64> current;
    std::string started;
    std::vector<Answer> answers;
    while (query.step()) {
        const qint64 id = query.get_int(0);
        if (id != current) {
            if (current) count_attempt(*current, started, answers);
            current = id;
            started = std::string(query.get_utf8(1));
            answers.clear();
        }
        const double worth = query.get_double(4);
        if (worth == 0 || query.get_utf8(5) == QUEUED) continue;
        answers.push_back({query.get_text(2), query.get_double(3), worth});
    }
    if (current) count_attempt(*current, started, answers);

    std::vector<AreaCount> counted;
    for (auto& [area, count] : areas) {
        count.area = area.first;
        count.key = area.second;
        counted.push_back(std::move(count));
    }
    return counted;
}

void Database::_count_areas(qint64 student_id, const QString& paper_id, qint64 version)
{
    sqlite::Statement(conn_, "DELETE FROM area_counts WHERE student_id = ? AND paper_id = ? AND paper_version = ?")
        .bind_all(student_id, paper_id, version)
        .run();
    const auto counted =
        count_areas(conn_.handle(), student_id, paper_id, version, stored_shape(conn_.handle(), paper_id, version));
    sqlite::Statement insert(conn_,
                             "INSERT INTO area_counts (student_id, paper_id, paper_version, area, key, name, "
                             "first_started, first_attempt, first_place, answered, right_answers, marks, max_marks) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const AreaCount& count : counted) {
        insert.reset();
        insert.bind_all(student_id, paper_id, version, count.area, count.key, count.name,
                        QString::fromStdString(count.first_started), count.first_attempt, count.first_place,
                        count.answered, count.right, count.marks, count.max_marks);
        insert.run();
    }
    // The version's share of its subject, from the attempts' totals.
    sqlite::Statement totals(conn_,
                             "SELECT a.started_at, a.id, c.answered, c.right_answers, c.marks, c.max_marks\n"
                             "FROM attempts a JOIN attempt_counts c ON c.attempt_id = a.id\n"
                             "WHERE a.student_id = ? AND a.paper_id = ? AND a.paper_version = ?\n"
                             "AND a.max_score IS NOT NULL AND a.max_score != 0 ORDER BY a.id");
    totals.bind_all(student_id, paper_id, version);
    AreaCount share;
    bool taken = false;
    while (totals.step()) {
        taken = true;
        const std::string_view started = totals.get_utf8(0);
        const qint64 id = totals.get_int(1);
        if (totals.get_int(2) == 0) continue;
        if (share.answered == 0 || std::pair<std::string_view, qint64>(started, id) < std::pair<std::string_view, qint64>(share.first_started, share.first_attempt)) {
            share.first_started = std::string(started);
            share.first_attempt = id;
        }
        share.answered += static_cast<int>(totals.get_int(2));
        share.right += static_cast<int>(totals.get_int(3));
        share.marks += totals.get_double(4);
        share.max_marks += totals.get_double(5);
    }
    if (!taken) return;
    insert.reset();
    insert.bind_all(student_id, paper_id, version, QStringLiteral("paper"), QString(), QString(),
                    QString::fromStdString(share.first_started), share.first_attempt, 0, share.answered, share.right,
                    share.marks, share.max_marks);
    insert.run();
}

void Database::_count_paper_questions(const paper::Paper& paper)
{
    const qint64 version = paper.version;
    if (!store_shape(conn_.handle(), paper.paper_id, version, question_shapes(paper))) return;
    sqlite::Statement children(conn_, "SELECT DISTINCT student_id FROM attempts WHERE paper_id = ? AND paper_version = ?");
    children.bind_all(paper.paper_id, version);
    while (children.step()) _count_areas(children.get_int(0), paper.paper_id, version);
}

void Database::recount_progress()
{
    sqlite::Transaction transaction(conn_);
    _recount_progress();
    transaction.commit();
}

namespace {

// Tells progress as the passes of a piece of work go by, each pass an equal
// share of the whole and advanced item by item.
class PassProgress {
public:
    PassProgress(const Progress& progress, int passes) : progress_(progress), passes_(passes) {}
    // The next pass begins, with this many items.
    void begin(std::size_t items)
    {
        if (pass_ >= 0) tell(SHARE);
        ++pass_;
        items_ = std::max<std::size_t>(items, 1);
        done_ = 0;
        tell(0);
    }
    // One more item of the pass is done.
    void step()
    {
        if (done_ < items_) ++done_;
        tell(static_cast<qint64>(done_ * SHARE / items_));
    }

private:
    static constexpr qint64 SHARE = 1000;
    void tell(qint64 in_pass) const
    {
        if (progress_) progress_(pass_ * SHARE + in_pass, passes_ * SHARE);
    }

    const Progress& progress_;
    qint64 passes_;
    qint64 pass_ = -1;
    std::size_t items_ = 1;
    std::size_t done_ = 0;
};

}  // namespace

void Database::_recount_progress(const Progress& progress)
{
    PassProgress told(progress, 5);
    conn_.exec("DELETE FROM attempt_counts; DELETE FROM area_counts; DELETE FROM day_counts; "
               "DELETE FROM subject_counts;");
    // The questions of every registered version whose file opens; the areas of a
    // version whose file does not are left out, as a summary leaves them out.
    {
        std::vector<PaperRecord> records;
        sqlite::Statement papers(conn_, "SELECT * FROM papers");
        while (papers.step()) records.push_back(_paper_record(papers));
        told.begin(records.size());
        for (const PaperRecord& record : records) {
            told.step();
            std::vector<QuestionShape> shape;
            try {
                shape = question_shapes(library::open_paper(record).paper);
            } catch (const std::exception&) {
                continue;
            }
            store_shape(conn_.handle(), record.paper_id, record.version, shape);
        }
    }
    std::vector<qint64> attempts;
    {
        sqlite::Statement submitted(conn_, "SELECT id FROM attempts WHERE submitted_at IS NOT NULL");
        while (submitted.step()) attempts.push_back(submitted.get_int(0));
    }
    std::vector<std::tuple<qint64, QString, qint64>> versions;
    {
        sqlite::Statement taken(conn_, "SELECT DISTINCT student_id, paper_id, paper_version FROM attempts");
        while (taken.step()) versions.emplace_back(taken.get_int(0), taken.get_text(1), taken.get_int(2));
    }
    told.begin(attempts.size());
    for (const qint64 id : attempts) {
        _count_totals(id);
        told.step();
    }
    told.begin(versions.size());
    for (const auto& [student_id, paper_id, version] : versions) {
        _count_areas(student_id, paper_id, version);
        told.step();
    }
    std::vector<std::pair<qint64, QString>> days;
    {
        sqlite::Statement started(conn_, "SELECT DISTINCT student_id, start_day FROM attempt_counts");
        while (started.step()) days.emplace_back(started.get_int(0), started.get_text(1));
    }
    told.begin(days.size());
    for (const auto& [student_id, day] : days) {
        _count_day(student_id, day);
        told.step();
    }
    std::vector<qint64> children;
    {
        sqlite::Statement submitted(conn_, "SELECT DISTINCT student_id FROM attempts WHERE submitted_at IS NOT NULL");
        while (submitted.step()) children.push_back(submitted.get_int(0));
    }
    told.begin(children.size());
    for (const qint64 child : children) {
        _count_subjects(child);
        told.step();
    }
}

}  // namespace ilvor::storage
