// The counts the progress summary and the badges read, kept beside the answers
// they count: a summary then reads one row per day and a few per paper taken,
// whatever the number of answers ever given.
//
// The counts are derived, never written by the operations themselves. Triggers of
// the connection note, the first time a transaction touches them, each attempt
// (with its row and its marked answers as they were) and each registered paper
// version and question list it changes; before the outermost transaction of a
// store commits (Database::Change), _update_counts takes each noted attempt's old
// share out of the counts and puts its new one in, and clears the notes. A
// write that forgets nothing therefore costs what it changes, however long the
// family's history; recount_progress works every count out afresh.
//
// Per answer: it counts (a "counted" answer) when it has a maximum other than 0
// and waits for no parent's mark; the child answered it when it has a maximum
// other than 0 and its response is not blank (blank_response). Per submitted
// attempt (attempt_counts): answered by the child (column `marked`), counted
// (`answered`), fully right, and the marks and maximum of the counted answers.
//
// The areas are counted over a child's scorable attempts (a maximum score other
// than 0) of one paper version, by the kind and topic its questions had when
// registered; each remembers the attempt (by start, then id) and the place in it
// where it was first met, so that a summary makes the areas in the order it would
// meet them answer by answer, and the topic's name as first written. Beside them
// each version has one area "paper" (no key) with all the counted answers of
// those attempts, whatever its questions: the subject's share (kept, with no
// answers and no first attempt, for a version whose scorable tests have none, as
// a paper the child tried).
//
// Each child's submitted attempts are also counted together by the day they were
// started on (the first ten characters of the start stamp, so that the days sort
// as the stamps do): how many scorable tests, of them in practice, their stars,
// time, whole percentages, answered and counted answers, and the first and last
// submission stamp of its scorable tests with an answer (the days practised on
// run between them). A day is "plain" when every scorable submission stamp has
// the stored form in UTC; a summary reads the attempts of any other day one by one.
// A day's count changes by difference too; its first and last submission are
// found again from its tests only when a test at either end of them leaves.
//
// Per child and subject (of the paper version taken, as registered now), the
// scorable tests and the sum of their shares of full marks, each share in whole
// billionths: whole numbers add and take away exactly, so that the subject badge's
// average is the same whatever the order the tests came and went in.
#include "core/format.h"
#include "core/grading.h"
#include "core/library.h"
#include "core/paper.h"
#include "core/sqlite.h"
#include "core/storage.h"

#include <QDate>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>
#include <unordered_map>

#include <sqlite3.h>

namespace ilvor::storage {

namespace {

constexpr std::string_view QUEUED = "queued";
// The papers of tests made from a child's mistakes.
constexpr std::string_view MISTAKES_PREFIX = "mistakes-";
const QString KIND = QStringLiteral("kind");
const QString TOPIC = QStringLiteral("topic");
const QString PAPER = QStringLiteral("paper");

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
CREATE TEMP TABLE IF NOT EXISTS leaving_students (student_id INTEGER PRIMARY KEY);
)sql";

// An attempt's row and marked answers before the first change. A child being
// removed takes all its counts with it: their answers are not kept.
QString note_attempt(const char* id)
{
    return QStringLiteral(
               "INSERT INTO answers_before SELECT attempt_id, question_id, score, max_score, "
               "grading_status, response_json FROM responses WHERE attempt_id = %1 AND max_score IS NOT NULL "
               "AND NOT EXISTS (SELECT 1 FROM touched_attempts WHERE attempt_id = %1) "
               "AND NOT EXISTS (SELECT 1 FROM attempts a JOIN leaving_students l ON l.student_id = a.student_id "
               "WHERE a.id = %1);\n"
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

QString triggers_sql()
{
    QString sql;
    const auto trigger = [&](const char* name, const char* when, const QString& body) {
        sql += QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 %2 BEGIN\n%3END;\n")
                   .arg(QLatin1String(name), QLatin1String(when), body);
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


constexpr const char* CLEAR_NOTES_SQL =
    "DELETE FROM temp.touched_attempts; DELETE FROM temp.answers_before; DELETE FROM temp.touched_papers; "
    "DELETE FROM temp.touched_shapes; DELETE FROM temp.leaving_students;";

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

// One marked answer (a maximum stored) as the counts read it.
struct Answer {
    std::string question_id;  // UTF-8, put in order by utf16_less
    double got = 0;           // a score of NULL reads as 0
    double worth = 0;
    bool queued = false;
    bool blank = true;

    bool counted() const { return worth != 0 && !queued; }
};

Answer read_answer(const sqlite::Statement& row, int first)
{
    // Columns from `first`: question_id, score, max_score, grading_status, response_json.
    return Answer{std::string(row.get_utf8(first)), row.get_double(first + 1), row.get_double(first + 2),
                  row.get_utf8(first + 3) == QUEUED, blank_response(row.get_utf8(first + 4))};
}

// What one submitted attempt adds to the counts.
struct Totals {
    int answered = 0;  // answered by the child
    int counted = 0;
    int right = 0;
    double marks = 0;
    double max_marks = 0;
};

Totals totals_of(const std::vector<Answer>& answers)
{
    Totals totals;
    for (const Answer& answer : answers) {
        if (answer.worth != 0 && !answer.blank) ++totals.answered;
        if (!answer.counted()) continue;
        ++totals.counted;
        if (answer.got >= answer.worth) ++totals.right;
        totals.marks += answer.got;
        totals.max_marks += answer.worth;
    }
    return totals;
}

// A paper version's questions by id (the first of two with one id), with each
// topic's key.
struct ShapeQuestion {
    QString type;
    QString topic;
    QString topic_key;
};
using ShapeMap = std::unordered_map<std::string, ShapeQuestion>;

ShapeMap shape_map(const std::vector<QuestionShape>& shape)
{
    ShapeMap map;
    for (const QuestionShape& question : shape)
        map.try_emplace(question.id.toStdString(), ShapeQuestion{question.type, question.topic, question.topic.toLower()});
    return map;
}

// One area an attempt's counted answers met, with its place among the areas of
// that attempt, in question id order.
struct AreaPart {
    const QString* area = nullptr;
    QString key;
    QString name;
    int place = 0;
    int answered = 0;
    int right = 0;
    double marks = 0;
    double max_marks = 0;
};

// `answers` in question id order.
std::vector<AreaPart> areas_of(const ShapeMap& shape, const std::vector<Answer>& answers)
{
    std::vector<AreaPart> parts;
    const auto add = [&](const QString& area, const QString& key, const QString& name, const Answer& answer) {
        auto part = std::find_if(parts.begin(), parts.end(),
                                 [&](const AreaPart& p) { return p.area == &area && p.key == key; });
        if (part == parts.end()) {
            parts.push_back(AreaPart{&area, key, name, static_cast<int>(parts.size())});
            part = parts.end() - 1;
        }
        part->answered += 1;
        if (answer.got >= answer.worth) part->right += 1;
        part->marks += answer.got;
        part->max_marks += answer.worth;
    };
    for (const Answer& answer : answers) {
        if (!answer.counted()) continue;
        const auto found = shape.find(answer.question_id);
        if (found == shape.end()) continue;
        const ShapeQuestion& question = found->second;
        add(KIND, question.type, question.type, answer);
        if (!question.topic.isEmpty()) add(TOPIC, question.topic_key, question.topic, answer);
    }
    return parts;
}

// The areas of a child's scorable attempts on one version, summed in memory.
struct VersionAreas {
    std::vector<AreaCount> areas;  // a version's few kinds and topics
    AreaCount share;
    bool taken = false;

    static bool earlier(const std::string& started, qint64 id, const AreaCount& count)
    {
        return count.first_attempt == 0 || std::tie(started, id) < std::tie(count.first_started, count.first_attempt);
    }

    // Adds what the attempt (`started`, `id`) brings to one area, which it met
    // as `name` at `place`.
    static void add_part(AreaCount& count, const std::string& started, qint64 id, const QString& name, int place,
                         int answered, int right, double marks, double max_marks)
    {
        if (earlier(started, id, count)) {
            count.name = name;
            count.first_started = started;
            count.first_attempt = id;
            count.first_place = place;
        }
        count.answered += answered;
        count.right += right;
        count.marks += marks;
        count.max_marks += max_marks;
    }

    // Adds a scorable attempt's counted answers to the version's share of its subject.
    static void add_share(AreaCount& share, const std::string& started, qint64 id, const Totals& totals)
    {
        if (totals.counted == 0) return;
        add_part(share, started, id, share.name, 0, totals.counted, totals.right, totals.marks, totals.max_marks);
    }

    void add(const std::string& started, qint64 id, const std::vector<AreaPart>& parts, const Totals& totals)
    {
        for (const AreaPart& part : parts) {
            auto found = std::find_if(areas.begin(), areas.end(), [&](const AreaCount& count) {
                return count.key == part.key && count.area == *part.area;
            });
            if (found == areas.end()) {
                found = areas.insert(areas.end(), AreaCount{});
                found->area = *part.area;
                found->key = part.key;
            }
            add_part(*found, started, id, part.name, part.place, part.answered, part.right, part.marks,
                     part.max_marks);
        }
        taken = true;
        add_share(share, started, id, totals);
    }

    std::vector<AreaCount> rows() const
    {
        std::vector<AreaCount> out = areas;
        if (taken) {
            AreaCount row = share;
            row.area = PAPER;
            out.push_back(std::move(row));
        }
        return out;
    }
};

// One submitted attempt as a day's count reads it.
struct DayEntry {
    std::string_view submitted;
    std::optional<double> score;
    std::optional<double> max_score;
    qint64 seconds = 0;
    std::string_view mode;
    std::string_view paper_id;
    int answered = 0;
    int counted = 0;
    int right = 0;
};

// The count of one child's tests started on one day.
struct DaySum {
    bool any = false;
    bool plain = true;
    qint64 tests = 0, practice = 0, stars = 0, seconds = 0, percents = 0, answered = 0, counted = 0, right = 0;
    qint64 perfect = 0, mistakes = 0;
    std::string first, last;

    void add(const DayEntry& entry)
    {
        if (add_sums(entry)) add_span(entry);
    }

    // Adds what sums up of a test (false for a test that is not scorable, which
    // adds only that the day has a test).
    bool add_sums(const DayEntry& entry)
    {
        any = true;
        // As a summary reads them: a NULL reads as 0.
        const double max_score = entry.max_score.value_or(0);
        if (max_score == 0) return false;
        const double score = entry.score.value_or(0);
        ++tests;
        if (entry.mode == "practice") ++practice;
        stars += grading::stars_for(score, max_score);
        if (score >= max_score) ++perfect;
        if (entry.paper_id.substr(0, MISTAKES_PREFIX.size()) == MISTAKES_PREFIX) ++mistakes;
        seconds += static_cast<int>(entry.seconds);
        percents += format::whole_percent(score, max_score);
        answered += entry.answered;
        counted += entry.counted;
        right += entry.right;
        return true;
    }

    // Adds a scorable test's submission stamp to the day's span.
    void add_span(const DayEntry& entry)
    {
        if (!plain_stamp(entry.submitted)) {
            plain = false;
            return;
        }
        if (entry.answered == 0) return;  // a test handed in blank makes no practice day
        if (first.empty() || entry.submitted < first) first = std::string(entry.submitted);
        if (last.empty() || entry.submitted > last) last = std::string(entry.submitted);
    }

    // What a scorable test brings to the span: whether its stamp is plain, whether
    // it is in the span, and its stamp.
    static std::tuple<bool, bool, std::string_view> span_of(const DayEntry& entry)
    {
        const bool plain = plain_stamp(entry.submitted);
        return {plain, plain && entry.answered != 0, entry.submitted};
    }
};

constexpr const char* INSERT_DAY_SQL =
    "INSERT OR REPLACE INTO day_counts (student_id, day, tests, practice_tests, stars, seconds, percents, marked, answered, "
    "right_answers, perfect, mistakes_tests, first_submitted, last_submitted, plain) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

void insert_day(sqlite::Statement& insert, qint64 student_id, const QString& day, const DaySum& sum)
{
    insert.reset();
    insert.bind_all(student_id, day, sum.tests, sum.practice, sum.stars, sum.seconds, sum.percents, sum.answered,
                    sum.counted, sum.right, sum.perfect, sum.mistakes, QString::fromStdString(sum.first),
                    QString::fromStdString(sum.last), sum.plain ? 1 : 0);
    insert.run();
}

// What a transaction brings to one child's day: its tests as they were, taken
// out, and as they are now, put in. A test whose place in the day's span stays
// the same adds only to the sums.
struct DayChange {
    DaySum taken;
    DaySum put;
};

// Brings a day's kept count up to date by difference. False when it cannot be
// (a test at an end of the day's span, or one with a stamp of another form, was
// taken out; or the day has no count to change): the day is counted again then.
bool move_day(sqlite3* conn, qint64 student_id, const QString& day, const DayChange& change)
{
    const DaySum& taken = change.taken;
    const DaySum& put = change.put;
    sqlite::Statement read(conn,
                           "SELECT tests, practice_tests, stars, seconds, percents, marked, answered, right_answers, "
                           "perfect, mistakes_tests, first_submitted, last_submitted, plain FROM day_counts "
                           "WHERE student_id = ? AND day = ?");
    read.bind_all(student_id, day);
    DaySum sum;
    if (read.step()) {
        sum.any = true;
        sum.tests = read.get_int(0);
        sum.practice = read.get_int(1);
        sum.stars = read.get_int(2);
        sum.seconds = read.get_int(3);
        sum.percents = read.get_int(4);
        sum.answered = read.get_int(5);
        sum.counted = read.get_int(6);
        sum.right = read.get_int(7);
        sum.perfect = read.get_int(8);
        sum.mistakes = read.get_int(9);
        sum.first = std::string(read.get_utf8(10));
        sum.last = std::string(read.get_utf8(11));
        sum.plain = read.get_int(12) != 0;
    }
    if ((taken.any && !sum.any) || !taken.plain) return false;
    if (!taken.first.empty() && (taken.first <= sum.first || taken.last >= sum.last)) return false;
    sum.tests += put.tests - taken.tests;
    sum.practice += put.practice - taken.practice;
    sum.stars += put.stars - taken.stars;
    sum.seconds += put.seconds - taken.seconds;
    sum.percents += put.percents - taken.percents;
    sum.answered += put.answered - taken.answered;
    sum.counted += put.counted - taken.counted;
    sum.right += put.right - taken.right;
    sum.perfect += put.perfect - taken.perfect;
    sum.mistakes += put.mistakes - taken.mistakes;
    if (!put.first.empty() && (sum.first.empty() || put.first < sum.first)) sum.first = put.first;
    if (!put.last.empty() && (sum.last.empty() || put.last > sum.last)) sum.last = put.last;
    sum.plain = sum.plain && put.plain;
    if (taken.any && !put.any) {
        // The day's count goes with its last test.
        sqlite::Statement left(conn, "SELECT 1 FROM attempt_counts WHERE student_id = ? AND start_day = ?");
        left.bind_all(student_id, day);
        if (!left.step()) {
            sqlite::Statement(conn, "DELETE FROM day_counts WHERE student_id = ? AND day = ?")
                .bind_all(student_id, day)
                .run();
            return true;
        }
    }
    sqlite::Statement insert(conn, INSERT_DAY_SQL);
    insert_day(insert, student_id, day, sum);
    return true;
}

constexpr const char* INSERT_TOTALS_SQL =
    "INSERT INTO attempt_counts (attempt_id, student_id, start_day, marked, answered, right_answers, marks, "
    "max_marks) VALUES (?, ?, ?, ?, ?, ?, ?, ?)";

constexpr const char* INSERT_AREA_SQL =
    "INSERT INTO area_counts (student_id, paper_id, paper_version, area, key, name, first_started, first_attempt, "
    "first_place, answered, right_answers, marks, max_marks) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

void insert_area(sqlite::Statement& insert, qint64 student_id, const QString& paper_id, qint64 version,
                 const AreaCount& count)
{
    insert.reset();
    insert.bind_all(student_id, paper_id, version, count.area, count.key, count.name,
                    QString::fromStdString(count.first_started), count.first_attempt, count.first_place,
                    count.answered, count.right, count.marks, count.max_marks);
    insert.run();
}

QString day_of(std::string_view started)
{
    const std::string_view day = started.substr(0, 10);
    return QString::fromUtf8(day.data(), static_cast<qsizetype>(day.size()));
}

// Stores a paper version's questions in place of those `stored`; nothing is
// written when they are the same.
void store_shape(sqlite3* conn, const QString& paper_id, qint64 version, const std::vector<QuestionShape>& shape,
                 const std::vector<QuestionShape>& stored)
{
    if (stored == shape) return;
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
}

// An attempt as it was before a transaction or is now.
struct AttemptState {
    bool exists = false;
    qint64 id = 0;
    qint64 student_id = 0;
    QString paper_id;
    qint64 version = 0;
    std::string started;
    std::optional<std::string> submitted;
    std::optional<double> score;
    std::optional<double> max_score;
    qint64 seconds = 0;
    std::string mode;
    std::vector<Answer> answers;  // marked answers, in question id order

    bool scorable() const { return submitted && max_score && *max_score != 0; }
};

// Reads the attempt columns from `first`: student_id, paper_id, paper_version,
// started_at, submitted_at, score, max_score, time_taken_s, mode.
void read_attempt(const sqlite::Statement& row, int first, AttemptState& state)
{
    state.exists = true;
    state.student_id = row.get_int(first);
    state.paper_id = row.get_text(first + 1);
    state.version = row.get_int(first + 2);
    state.started = std::string(row.get_utf8(first + 3));
    if (!row.is_null(first + 4)) state.submitted = std::string(row.get_utf8(first + 4));
    state.score = row.get_optional_double(first + 5);
    state.max_score = row.get_optional_double(first + 6);
    state.seconds = row.get_int(first + 7);
    state.mode = std::string(row.get_utf8(first + 8));
}

// Whether UTF-8 text `a` comes before `b` in the order of their UTF-16 code units,
// the order QString compares in (and so the order get_responses lists answers in).
// Byte order is code point order; the two differ only where a character above
// U+FFFF (a surrogate pair in UTF-16, D800-DBFF first) meets one in U+E000-U+FFFF.
bool utf16_less(std::string_view a, std::string_view b)
{
    const auto [at_a, at_b] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (at_b == b.end()) return false;
    if (at_a == a.end()) return true;
    // Back to the first byte of the character the texts differ in.
    std::size_t at = static_cast<std::size_t>(at_a - a.begin());
    while (at > 0 && (uchar(a[at]) & 0xC0) == 0x80) --at;
    // The code point there, or the lead byte of a broken sequence; read as
    // UTF-16 would place it.
    const auto unit = [at](std::string_view text) -> char32_t {
        const uchar lead = uchar(text[at]);
        const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (length == 1 || at + std::size_t(length) > text.size()) return lead;
        char32_t code = lead & (0x3F >> (length - 1));
        for (int i = 1; i < length; ++i) code = (code << 6) | (uchar(text[at + std::size_t(i)]) & 0x3F);
        // U+E000-U+FFFF come after every surrogate pair; the rest keep their order.
        return code >= 0xE000 && code <= 0xFFFF ? code + 0x110000 : code;
    };
    return unit(a) < unit(b);
}

void sort_answers(std::vector<Answer>& answers)
{
    std::sort(answers.begin(), answers.end(),
              [](const Answer& a, const Answer& b) { return utf16_less(a.question_id, b.question_id); });
}

}  // namespace

double share_billionths(std::optional<double> score, double max_score)
{
    const double share = score.value_or(0) / max_score;
    if (!std::isfinite(share)) return 0;
    return static_cast<double>(std::llround(std::clamp(share, -1e6, 1e6) * 1e9));
}

bool blank_response(std::string_view text)
{
    std::size_t at = 0;
    const auto space = [&](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // Reads the string whose opening quote is at `at`: whether it holds only white space.
    const auto blank_string = [&]() -> std::optional<bool> {
        bool blank = true;
        for (++at; at < text.size(); ++at) {
            const char c = text[at];
            if (c == '"') {
                ++at;
                return blank;
            }
            if (c != '\\') {
                if (!space(c)) blank = false;
                continue;
            }
            if (++at >= text.size()) return std::nullopt;
            const char escaped = text[at];
            if (escaped == 'u') {
                if (at + 4 >= text.size()) return std::nullopt;
                int code = 0;
                for (int i = 1; i <= 4; ++i) {
                    const int digit = hex(text[at + i]);
                    if (digit < 0) return std::nullopt;
                    code = code * 16 + digit;
                }
                at += 4;
                if (!QChar(char16_t(code)).isSpace()) blank = false;
            } else if (escaped != 'n' && escaped != 't' && escaped != 'r' && escaped != 'f') {
                blank = false;
            }
        }
        return std::nullopt;
    };
    while (at < text.size()) {
        const char c = text[at];
        if (space(c) || c == '[' || c == ']' || c == '{' || c == '}' || c == ',') {
            ++at;
        } else if (c == '"') {
            const std::optional<bool> blank = blank_string();
            if (!blank) return false;  // no JSON: some answer, unreadable
            while (at < text.size() && space(text[at])) ++at;
            if (at < text.size() && text[at] == ':') {
                ++at;  // a member's name, not an answer
                continue;
            }
            if (!*blank) return false;
        } else if (text.substr(at, 4) == "null") {
            at += 4;
        } else {
            return false;  // a number, true, false, or no JSON at all
        }
    }
    return true;
}

std::vector<QuestionShape> question_shapes(const paper::Paper& paper)
{
    std::vector<QuestionShape> shape;
    for (const paper::Question& question : paper.questions()) shape.push_back({question.id, question.type, question.topic});
    return shape;
}

// --- the notes and the changes they bring -------------------------------------------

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
    conn_.exec(triggers_sql().toUtf8().constData());
}

std::vector<AreaCount> Database::count_areas(qint64 student_id, const QString& paper_id, qint64 version,
                                             const std::vector<QuestionShape>& shape) const
{
    const ShapeMap questions = shape_map(shape);
    if (questions.empty()) return {};
    sqlite::Statement query(conn_,
                            "SELECT a.id, a.started_at, r.question_id, r.score, r.max_score, r.grading_status, "
                            "r.response_json\n"
                            "FROM attempts a JOIN responses r ON r.attempt_id = a.id\n"
                            "WHERE a.student_id = ? AND a.paper_id = ? AND a.paper_version = ?\n"
                            "AND a.submitted_at IS NOT NULL AND a.max_score IS NOT NULL AND a.max_score != 0\n"
                            "AND r.max_score IS NOT NULL ORDER BY a.id");
    query.bind_all(student_id, paper_id, version);
    VersionAreas sums;
    std::optional<qint64> current;
    std::string started;
    std::vector<Answer> answers;
    const auto flush = [&] {
        sort_answers(answers);
        sums.add(started, *current, areas_of(questions, answers), Totals{});
    };
    while (query.step()) {
        const qint64 id = query.get_int(0);
        if (id != current) {
            if (current) flush();
            current = id;
            started = std::string(query.get_utf8(1));
            answers.clear();
        }
        answers.push_back(read_answer(query, 2));
    }
    if (current) flush();
    sums.taken = false;  // the kinds and topics only
    return sums.rows();
}

void Database::_count_version(qint64 student_id, const QString& paper_id, qint64 version)
{
    sqlite::Statement(conn_, "DELETE FROM area_counts WHERE student_id = ? AND paper_id = ? AND paper_version = ?")
        .bind_all(student_id, paper_id, version)
        .run();
    sqlite::Statement insert(conn_, INSERT_AREA_SQL);
    for (const AreaCount& count : count_areas(student_id, paper_id, version, kept_questions(paper_id, version)))
        insert_area(insert, student_id, paper_id, version, count);
    // The version's share of its subject, from the attempts' totals.
    sqlite::Statement totals(conn_,
                             "SELECT a.started_at, a.id, c.answered, c.right_answers, c.marks, c.max_marks\n"
                             "FROM attempts a JOIN attempt_counts c ON c.attempt_id = a.id\n"
                             "WHERE a.student_id = ? AND a.paper_id = ? AND a.paper_version = ?\n"
                             "AND a.max_score IS NOT NULL AND a.max_score != 0");
    totals.bind_all(student_id, paper_id, version);
    VersionAreas sums;
    while (totals.step()) {
        Totals attempt;
        attempt.counted = static_cast<int>(totals.get_int(2));
        attempt.right = static_cast<int>(totals.get_int(3));
        attempt.marks = totals.get_double(4);
        attempt.max_marks = totals.get_double(5);
        sums.add(std::string(totals.get_utf8(0)), totals.get_int(1), {}, attempt);
    }
    if (!sums.taken) return;
    AreaCount share = sums.share;
    share.area = PAPER;
    insert_area(insert, student_id, paper_id, version, share);
}

void Database::_count_day(qint64 student_id, const QString& day)
{
    sqlite::Statement(conn_, "DELETE FROM day_counts WHERE student_id = ? AND day = ?").bind_all(student_id, day).run();
    sqlite::Statement attempts(conn_,
                               "SELECT a.submitted_at, a.score, a.max_score, a.time_taken_s, a.mode, a.paper_id, "
                               "c.marked, c.answered, c.right_answers FROM attempt_counts c "
                               "JOIN attempts a ON a.id = c.attempt_id "
                               "WHERE c.student_id = ? AND c.start_day = ?");
    attempts.bind_all(student_id, day);
    DaySum sum;
    while (attempts.step())
        sum.add(DayEntry{attempts.get_utf8(0), attempts.get_optional_double(1), attempts.get_optional_double(2),
                         attempts.get_int(3), attempts.get_utf8(4), attempts.get_utf8(5),
                         static_cast<int>(attempts.get_int(6)), static_cast<int>(attempts.get_int(7)),
                         static_cast<int>(attempts.get_int(8))});
    if (!sum.any) return;
    sqlite::Statement insert(conn_, INSERT_DAY_SQL);
    insert_day(insert, student_id, day, sum);
}

namespace {

// Finds again where a child's areas on a version were first met, for those whose
// first meeting was one of the attempts `ids` before a change: the version's
// scorable tests are read in the order of their start, each with its answers,
// until every such area has met one (most often the first test read).
void find_firsts(sqlite3* conn, qint64 student_id, const QString& paper_id, qint64 version,
                 const std::set<qint64>& ids, const ShapeMap& shape)
{
    std::set<std::pair<QString, QString>> pending;  // (area, key)
    {
        sqlite::Statement query(conn,
                                "SELECT area, key FROM area_counts WHERE student_id = ? AND paper_id = ? "
                                "AND paper_version = ? AND first_attempt = ?");
        for (const qint64 id : ids) {
            query.reset();
            query.bind_all(student_id, paper_id, version, id);
            while (query.step()) pending.emplace(query.get_text(0), query.get_text(1));
        }
    }
    if (pending.empty()) return;
    sqlite::Statement move_first(conn,
                                 "UPDATE area_counts SET name = ?, first_started = ?, first_attempt = ?, first_place = ? "
                                 "WHERE student_id = ? AND paper_id = ? AND paper_version = ? AND area = ? AND key = ?");
    const auto set_first = [&](const QString& area, const QString& key, const QString& name, const QString& started,
                               qint64 id, int place) {
        move_first.reset();
        move_first.bind_all(name, started, id, place, student_id, paper_id, version, area, key);
        move_first.run();
    };
    sqlite::Statement tests(conn,
                            "SELECT id, started_at FROM attempts WHERE paper_id = ? AND paper_version = ? AND "
                            "student_id = ? AND submitted_at IS NOT NULL AND max_score IS NOT NULL AND max_score != 0 "
                            "ORDER BY started_at, id");
    tests.bind_all(paper_id, version, student_id);
    sqlite::Statement answers(conn,
                              "SELECT question_id, score, max_score, grading_status, response_json FROM responses "
                              "WHERE attempt_id = ? AND max_score IS NOT NULL");
    std::vector<Answer> marked;
    while (!pending.empty() && tests.step()) {
        const qint64 id = tests.get_int(0);
        const QString started = tests.get_text(1);
        marked.clear();
        answers.reset();
        answers.bind(1, id);
        while (answers.step()) marked.push_back(read_answer(answers, 0));
        sort_answers(marked);
        for (const AreaPart& part : areas_of(shape, marked))
            if (pending.erase({*part.area, part.key})) set_first(*part.area, part.key, part.name, started, id, part.place);
        if (totals_of(marked).counted != 0 && pending.erase({PAPER, QString()}))
            set_first(PAPER, QString(), QString(), started, id, 0);
    }
    // Met by none (a paper's share with no counted answer left): no first meeting.
    for (const auto& [area, key] : pending) set_first(area, key, QString(), QString(), 0, 0);
}

}  // namespace

void Database::_update_counts()
{
    {
        sqlite::Statement any(conn_,
                              "SELECT EXISTS (SELECT 1 FROM temp.touched_attempts) OR EXISTS (SELECT 1 FROM "
                              "temp.touched_papers) OR EXISTS (SELECT 1 FROM temp.touched_shapes)");
        any.step();
        if (any.get_int(0) == 0) return;
    }

    // The subject a version was registered with before the transaction, and now
    // ("" when it is not registered).
    std::map<std::pair<QString, qint64>, QString> subject_before;
    {
        sqlite::Statement papers(conn_, "SELECT paper_id, version, existed, subject FROM temp.touched_papers");
        while (papers.step())
            subject_before[{papers.get_text(0), papers.get_int(1)}] =
                papers.get_int(2) != 0 ? papers.get_text(3) : QString();
    }
    sqlite::Statement subject_query(conn_, "SELECT subject FROM papers WHERE paper_id = ? AND version = ?");
    const auto subject_now = [&](const QString& paper_id, qint64 version) {
        subject_query.reset();
        subject_query.bind_all(paper_id, version);
        return subject_query.step() ? subject_query.get_text(0) : QString();
    };
    const auto subject_then = [&](const QString& paper_id, qint64 version) {
        const auto found = subject_before.find({paper_id, version});
        return found != subject_before.end() ? found->second : subject_now(paper_id, version);
    };

    sqlite::Statement add_subject(conn_,
                                  "INSERT INTO subject_counts (student_id, subject, tests, fractions) VALUES (?, ?, ?, ?) "
                                  "ON CONFLICT (student_id, subject) DO UPDATE SET tests = tests + excluded.tests, "
                                  "fractions = fractions + excluded.fractions");
    std::set<std::pair<qint64, QString>> subjects_changed;
    const auto move_subject = [&](qint64 student_id, const QString& subject, qint64 tests, double fractions) {
        add_subject.reset();
        add_subject.bind_all(student_id, subject, tests, fractions);
        add_subject.run();
        subjects_changed.emplace(student_id, subject);
    };

    // A child's areas on a version counted again from its answers.
    std::set<std::tuple<qint64, QString, qint64>> versions_to_count;

    // Versions registered, removed or given another subject: the tests taken on
    // them (but those noted themselves, which follow) go to their subject now.
    for (const auto& [version, before] : subject_before) {
        const QString now = subject_now(version.first, version.second);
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
            move_subject(taken.get_int(0), before, -taken.get_int(1), -taken.get_double(2));
            move_subject(taken.get_int(0), now, taken.get_int(1), taken.get_double(2));
        }
    }
    // Versions whose questions changed: the areas of every child who took them
    // (the few noted versions looked up in the attempts, never the other way round).
    {
        sqlite::Statement shapes(conn_,
                                 "SELECT DISTINCT a.student_id, a.paper_id, a.paper_version FROM temp.touched_shapes s "
                                 "CROSS JOIN attempts a ON a.paper_id = s.paper_id AND a.paper_version = s.version");
        while (shapes.step()) versions_to_count.emplace(shapes.get_int(0), shapes.get_text(1), shapes.get_int(2));
    }

    // Each noted attempt as it was and as it is.
    std::vector<AttemptState> before_states;
    {
        sqlite::Statement noted(conn_,
                                "SELECT attempt_id, existed, student_id, paper_id, paper_version, started_at, "
                                "submitted_at, score, max_score, time_taken_s, mode FROM temp.touched_attempts");
        sqlite::Statement answers(conn_,
                                  "SELECT question_id, score, max_score, grading_status, response_json "
                                  "FROM temp.answers_before WHERE attempt_id = ?");
        while (noted.step()) {
            AttemptState& state = before_states.emplace_back();
            state.id = noted.get_int(0);
            if (noted.get_int(1) == 0) continue;
            read_attempt(noted, 2, state);
            answers.reset();
            answers.bind(1, state.id);
            while (answers.step()) state.answers.push_back(read_answer(answers, 0));
            sort_answers(state.answers);
        }
    }
    sqlite::Statement attempt_now(conn_,
                                  "SELECT student_id, paper_id, paper_version, started_at, submitted_at, score, "
                                  "max_score, time_taken_s, mode FROM attempts WHERE id = ?");
    sqlite::Statement answers_now(conn_,
                                  "SELECT question_id, score, max_score, grading_status, response_json FROM responses "
                                  "WHERE attempt_id = ? AND max_score IS NOT NULL");
    sqlite::Statement child_exists(conn_, "SELECT 1 FROM students WHERE id = ?");
    std::map<qint64, bool> children;
    const auto exists = [&](qint64 student_id) {
        const auto found = children.find(student_id);
        if (found != children.end()) return found->second;
        child_exists.reset();
        child_exists.bind(1, student_id);
        return children[student_id] = child_exists.step();
    };

    sqlite::Statement remove_totals(conn_, "DELETE FROM attempt_counts WHERE attempt_id = ?");
    sqlite::Statement insert_totals(conn_, INSERT_TOTALS_SQL);
    sqlite::Statement first_of(conn_,
                               "SELECT 1 FROM area_counts WHERE student_id = ? AND paper_id = ? AND paper_version = ? "
                               "AND first_attempt = ?");
    sqlite::Statement area_row(conn_,
                               "SELECT first_started, first_attempt FROM area_counts WHERE student_id = ? AND "
                               "paper_id = ? AND paper_version = ? AND area = ? AND key = ?");
    sqlite::Statement insert_area_row(conn_, INSERT_AREA_SQL);
    sqlite::Statement add_area(conn_,
                               "UPDATE area_counts SET answered = answered + ?, right_answers = right_answers + ?, "
                               "marks = marks + ?, max_marks = max_marks + ? WHERE student_id = ? AND paper_id = ? "
                               "AND paper_version = ? AND area = ? AND key = ?");
    sqlite::Statement move_first(conn_,
                                 "UPDATE area_counts SET name = ?, first_started = ?, first_attempt = ?, first_place = ? "
                                 "WHERE student_id = ? AND paper_id = ? AND paper_version = ? AND area = ? AND key = ?");
    std::set<std::tuple<qint64, QString, qint64>> versions_left;  // versions a scorable attempt left
    std::set<std::tuple<qint64, QString, qint64>> versions_taken_from;
    // Versions whose areas one of these attempts met first, as it was.
    std::map<std::tuple<qint64, QString, qint64>, std::set<qint64>> firsts_to_find;
    std::map<std::pair<qint64, QString>, DayChange> days;
    std::map<std::pair<QString, qint64>, ShapeMap> shapes;
    const auto shape_of = [&](const QString& paper_id, qint64 version) -> const ShapeMap& {
        const auto key = std::pair(paper_id, version);
        auto found = shapes.find(key);
        if (found == shapes.end())
            found = shapes.emplace(key, shape_map(kept_questions(paper_id, version))).first;
        return found->second;
    };

    // Adds (sign 1) or takes away (sign -1) an attempt's share of its version's areas.
    const auto apply_areas = [&](const AttemptState& state, const Totals& totals, int sign) {
        const std::vector<AreaPart> parts = areas_of(shape_of(state.paper_id, state.version), state.answers);
        AreaPart share{&PAPER, QString(), QString(), 0, totals.counted, totals.right, totals.marks, totals.max_marks};
        const auto apply = [&](const AreaPart& part, bool met) {
            area_row.reset();
            area_row.bind_all(state.student_id, state.paper_id, state.version, *part.area, part.key);
            const bool found = area_row.step();
            if (!found) {
                if (sign < 0) return;  // never counted: nothing to take away
                AreaCount count;
                count.area = *part.area;
                count.key = part.key;
                count.name = part.name;
                if (met) {
                    count.first_started = state.started;
                    count.first_attempt = state.id;
                    count.first_place = part.place;
                }
                count.answered = part.answered;
                count.right = part.right;
                count.marks = part.marks;
                count.max_marks = part.max_marks;
                insert_area(insert_area_row, state.student_id, state.paper_id, state.version, count);
                return;
            }
            AreaCount first;
            first.first_started = std::string(area_row.get_utf8(0));
            first.first_attempt = area_row.get_int(1);
            area_row.reset();
            add_area.reset();
            add_area.bind_all(sign * part.answered, sign * part.right, sign * part.marks, sign * part.max_marks,
                              state.student_id, state.paper_id, state.version, *part.area, part.key);
            add_area.run();
            if (sign > 0 && met && VersionAreas::earlier(state.started, state.id, first)) {
                move_first.reset();
                move_first.bind_all(part.name, QString::fromStdString(state.started), state.id, part.place,
                                    state.student_id, state.paper_id, state.version, *part.area, part.key);
                move_first.run();
            }
        };
        for (const AreaPart& part : parts) apply(part, true);
        apply(share, totals.counted != 0);
    };

    for (AttemptState& before : before_states) {
        AttemptState after;
        after.id = before.id;
        attempt_now.reset();
        attempt_now.bind(1, before.id);
        if (attempt_now.step()) {
            read_attempt(attempt_now, 0, after);
            answers_now.reset();
            answers_now.bind(1, after.id);
            while (answers_now.step()) after.answers.push_back(read_answer(answers_now, 0));
            sort_answers(after.answers);
        }
        const bool before_counts = before.exists && before.submitted && exists(before.student_id);
        const bool after_counts = after.exists && after.submitted && exists(after.student_id);
        const Totals totals_before = totals_of(before.answers);
        const Totals totals_after = totals_of(after.answers);

        remove_totals.reset();
        remove_totals.bind(1, after.id);
        remove_totals.run();
        if (after_counts) {
            insert_totals.reset();
            insert_totals.bind_all(after.id, after.student_id, day_of(after.started), totals_after.answered,
                                   totals_after.counted, totals_after.right, totals_after.marks,
                                   totals_after.max_marks);
            insert_totals.run();
        }

        // The attempt's day as it was and as it is.
        const std::string paper_before = before.paper_id.toStdString(), paper_after = after.paper_id.toStdString();
        const auto entry_of = [](const AttemptState& state, const std::string& paper_id, const Totals& totals) {
            return DayEntry{*state.submitted, state.score, state.max_score, state.seconds, state.mode, paper_id,
                            totals.answered, totals.counted, totals.right};
        };
        std::optional<DayEntry> entry_before, entry_after;
        if (before_counts) entry_before = entry_of(before, paper_before, totals_before);
        if (after_counts) entry_after = entry_of(after, paper_after, totals_after);
        DaySum* taken = nullptr;
        DaySum* put = nullptr;
        bool scorable_before = false, scorable_after = false;
        if (entry_before) {
            taken = &days[{before.student_id, day_of(before.started)}].taken;
            scorable_before = taken->add_sums(*entry_before);
        }
        if (entry_after) {
            put = &days[{after.student_id, day_of(after.started)}].put;
            scorable_after = put->add_sums(*entry_after);
        }
        // Its place in the span changes only when its stamp, its day or whether
        // it counts there does.
        const bool same_span = scorable_before && scorable_after && before.student_id == after.student_id
                               && day_of(before.started) == day_of(after.started)
                               && DaySum::span_of(*entry_before) == DaySum::span_of(*entry_after);
        if (!same_span) {
            if (scorable_before) taken->add_span(*entry_before);
            if (scorable_after) put->add_span(*entry_after);
        }

        if (before_counts && before.scorable()) {
            move_subject(before.student_id, subject_then(before.paper_id, before.version), -1,
                         -share_billionths(before.score, *before.max_score));
            const auto version = std::tuple(before.student_id, before.paper_id, before.version);
            if (!versions_to_count.count(version)) {
                apply_areas(before, totals_before, -1);
                // Where this attempt met an area first, the first meeting is looked for again.
                first_of.reset();
                first_of.bind_all(before.student_id, before.paper_id, before.version, before.id);
                if (first_of.step()) firsts_to_find[version].insert(before.id);
            }
            versions_left.insert(version);
            versions_taken_from.insert(version);
        }
        if (after_counts && after.scorable()) {
            move_subject(after.student_id, subject_now(after.paper_id, after.version), 1,
                         share_billionths(after.score, *after.max_score));
            const auto version = std::tuple(after.student_id, after.paper_id, after.version);
            if (!versions_to_count.count(version)) apply_areas(after, totals_after, 1);
            versions_left.erase(version);
        }
    }

    // Areas no counted answer is left in; the share of a version no scorable test is left on.
    for (const auto& [student_id, paper_id, version] : versions_taken_from) {
        if (versions_to_count.count({student_id, paper_id, version})) continue;
        sqlite::Statement(conn_,
                          "DELETE FROM area_counts WHERE student_id = ? AND paper_id = ? AND paper_version = ? "
                          "AND area != 'paper' AND answered <= 0")
            .bind_all(student_id, paper_id, version)
            .run();
    }
    for (const auto& [student_id, paper_id, version] : versions_left) {
        if (versions_to_count.count({student_id, paper_id, version})) continue;
        sqlite::Statement left(conn_,
                               "SELECT EXISTS (SELECT 1 FROM attempts WHERE paper_id = ? AND paper_version = ? AND "
                               "student_id = ? AND submitted_at IS NOT NULL AND max_score IS NOT NULL "
                               "AND max_score != 0)");
        left.bind_all(paper_id, version, student_id);
        left.step();
        if (left.get_int(0) == 0)
            sqlite::Statement(conn_, "DELETE FROM area_counts WHERE student_id = ? AND paper_id = ? AND paper_version = ?")
                .bind_all(student_id, paper_id, version)
                .run();
    }
    for (const auto& [key, ids] : firsts_to_find) {
        const auto& [student_id, paper_id, version] = key;
        if (!versions_to_count.count(key) && exists(student_id))
            find_firsts(conn_.handle(), student_id, paper_id, version, ids, shape_of(paper_id, version));
    }
    for (const auto& [student_id, paper_id, version] : versions_to_count)
        if (exists(student_id)) _count_version(student_id, paper_id, version);
    for (const auto& [key, change] : days) {
        const auto& [student_id, day] = key;
        if (exists(student_id) && !move_day(conn_.handle(), student_id, day, change)) _count_day(student_id, day);
    }
    for (const auto& [student_id, subject] : subjects_changed)
        sqlite::Statement(conn_, "DELETE FROM subject_counts WHERE student_id = ? AND subject = ? AND tests <= 0")
            .bind_all(student_id, subject)
            .run();
    conn_.exec(CLEAR_NOTES_SQL);
}

void Database::_note_leaving(qint64 student_id)
{
    sqlite::Statement(conn_, "INSERT OR IGNORE INTO temp.leaving_students VALUES (?)").bind_all(student_id).run();
}

void Database::_count_paper_questions(const paper::Paper& paper)
{
    store_shape(conn_.handle(), paper.paper_id, paper.version, question_shapes(paper),
                kept_questions(paper.paper_id, paper.version));
}

// --- counting everything afresh ----------------------------------------------------

void Database::recount_progress(const Progress& progress)
{
    sqlite::Transaction transaction(conn_);
    _recount_progress(progress);
    _mark_counted();
    transaction.commit();
}

// The file's application id says which program's rules its counts follow ("ILV4":
// answers left blank are not answered, a day's first and last submission are of
// tests with an answer, and a test's answers are met in the order of their
// question ids' UTF-16 code units). A file from before, or from elsewhere, is
// counted again when opened.
constexpr qint64 COUNTED_FILE_ID = 0x494C5634;

bool Database::_counted_by_this_rule() const
{
    sqlite::Statement query(conn_, "PRAGMA application_id");
    return query.step() && query.get_int(0) == COUNTED_FILE_ID;
}

void Database::_mark_counted()
{
    conn_.exec(QStringLiteral("PRAGMA application_id = %1").arg(COUNTED_FILE_ID).toUtf8().constData());
    sqlite::Statement kept(conn_, "SELECT 1 FROM main.sqlite_schema WHERE type = 'table' AND name = 'counts_state'");
    if (kept.step()) _mark_fresh();  // a file brought up to its last schema step only then has the mark
}

bool Database::_counts_stale() const
{
    sqlite::Statement kept(conn_, "SELECT 1 FROM main.sqlite_schema WHERE type = 'table' AND name = 'counts_state'");
    if (!kept.step()) return true;
    sqlite::Statement query(conn_, "SELECT stale FROM main.counts_state WHERE id = 1");
    return !query.step() || query.get_int(0) != 0;
}

void Database::_mark_fresh()
{
    // The row is made again where another tool removed it.
    sqlite::Statement(conn_, "INSERT INTO main.counts_state (id, stale) VALUES (1, 0) "
                             "ON CONFLICT (id) DO UPDATE SET stale = 0 WHERE stale != 0").run();
}

namespace {

// Tells progress as the passes of a piece of work go by, each pass an equal
// share of the whole and advanced item by item; a share is told once, however
// many items make it.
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
    void step() { reach(done_ + 1); }
    // So many items of the pass are done.
    void reach(std::size_t done)
    {
        done_ = std::min(done, items_);
        tell(static_cast<qint64>(done_ * SHARE / items_));
    }

private:
    static constexpr qint64 SHARE = 1000;
    void tell(qint64 in_pass)
    {
        const qint64 now = pass_ * SHARE + in_pass;
        if (now == told_) return;
        told_ = now;
        if (progress_) progress_(now, passes_ * SHARE);
    }

    const Progress& progress_;
    qint64 passes_;
    qint64 pass_ = -1;
    qint64 told_ = -1;
    std::size_t items_ = 1;
    std::size_t done_ = 0;
};

}  // namespace

namespace {

// A paper version's questions as a count of everything reads them: each
// question's kind and topic as places in the version's list of areas.
struct RecountShape {
    struct Question {
        int kind = -1;
        int topic = -1;  // -1: no topic
        QString topic_name;
    };
    std::unordered_map<std::string, Question> questions;  // by id, the first of two with one id
    std::vector<std::pair<const QString*, QString>> areas;  // (KIND or TOPIC, key)
    std::map<std::pair<bool, QString>, int> places;          // (a topic, key) -> place in areas

    int area(bool topic, const QString& key)
    {
        const auto [found, added] = places.try_emplace({topic, key}, static_cast<int>(areas.size()));
        if (added) areas.emplace_back(topic ? &TOPIC : &KIND, key);
        return found->second;
    }
};

// A child's scorable tests on one version summed, with the areas by their place in
// the version's shape.
struct RecountVersion {
    const RecountShape* shape = nullptr;  // none: no questions kept for the version
    std::vector<AreaCount> areas;         // by place; met once first_attempt is set
    AreaCount share;
    bool taken = false;
};

// A submitted attempt of a child that is there, as counting afresh reads it, with
// the sums its answers go to.
struct RecountAttempt {
    qint64 id = 0;
    qint64 student_id = 0;
    std::string paper_id;
    std::string started;
    std::string submitted;
    std::optional<double> score;
    std::optional<double> max_score;
    qint64 seconds = 0;
    std::string mode;
    DaySum* day = nullptr;
    RecountVersion* version = nullptr;    // a scorable attempt's
    const RecountShape* shape = nullptr;  // its version's questions, when they are kept
};

// What one attempt's answers come to: its totals and what they add to each area
// of its version, in the order the areas were met.
struct AttemptCount {
    struct Area {
        int area = 0;  // place in the version's areas
        const QString* name = nullptr;
        int place = 0;  // the order it was met in
        int answered = 0;
        int right = 0;
        double marks = 0;
        double max_marks = 0;
    };
    Totals totals;
    std::vector<Area> areas;
};

// Works out what an attempt's counted answers add to each area of its version;
// one reused from attempt to attempt.
class AttemptAreas {
public:
    std::vector<AttemptCount::Area> of(const RecountShape& shape, const std::vector<Answer>& answers)
    {
        if (places_.size() < shape.areas.size()) places_.resize(shape.areas.size(), -1);
        std::vector<AttemptCount::Area> met;
        const auto add = [&](int area, const QString& name, const Answer& answer) {
            int& place = places_[static_cast<std::size_t>(area)];
            if (place < 0) {
                place = static_cast<int>(met.size());
                met.push_back({area, &name, place});
            }
            AttemptCount::Area& part = met[static_cast<std::size_t>(place)];
            part.answered += 1;
            if (answer.got >= answer.worth) part.right += 1;
            part.marks += answer.got;
            part.max_marks += answer.worth;
        };
        for (const Answer& answer : answers) {
            if (!answer.counted()) continue;
            const auto found = shape.questions.find(answer.question_id);
            if (found == shape.questions.end()) continue;
            const RecountShape::Question& question = found->second;
            add(question.kind, shape.areas[static_cast<std::size_t>(question.kind)].second, answer);
            if (question.topic >= 0) add(question.topic, question.topic_name, answer);
        }
        for (const AttemptCount::Area& part : met) places_[static_cast<std::size_t>(part.area)] = -1;
        return met;
    }

private:
    std::vector<int> places_;  // by area: its place among those met, or -1
};

AttemptCount count_attempt(const RecountAttempt& attempt, std::vector<Answer>& answers, AttemptAreas& areas)
{
    if (!std::is_sorted(answers.begin(), answers.end(),
                        [](const Answer& a, const Answer& b) { return utf16_less(a.question_id, b.question_id); }))
        sort_answers(answers);
    AttemptCount count{totals_of(answers), {}};
    if (attempt.shape) count.areas = areas.of(*attempt.shape, answers);
    return count;
}

// The marked answers of a run of attempts, an attempt's answers together, in
// question id order by their bytes: the order answers are counted in
// (utf16_less) but where ids differ at a character above U+FFFF against one in
// U+E000-U+FFFF, or a crafted file stored ids that are no text.
constexpr const char* ANSWERS_OF_ATTEMPTS_SQL =
    "SELECT attempt_id, question_id, score, max_score, grading_status, response_json FROM responses "
    "WHERE attempt_id >= ? AND attempt_id < ? AND max_score IS NOT NULL ORDER BY attempt_id, question_id";

// Counts the answers of attempts[begin, end) (in id order) with `query`, a
// statement of ANSWERS_OF_ATTEMPTS_SQL; an attempt without a marked answer
// comes to nothing. The run reaches up to the next attempt's id, so that an id
// a crafted file stored as a fraction is read with the attempt before it, as
// it is when every answer is read in one run.
std::vector<AttemptCount> count_attempts(sqlite::Statement& query, const std::vector<RecountAttempt>& attempts,
                                         std::size_t begin, std::size_t end, AttemptAreas& areas)
{
    std::vector<AttemptCount> counts(end - begin);
    query.reset();
    query.bind(1, attempts[begin].id);
    if (end < attempts.size())
        query.bind(2, attempts[end].id);
    else
        query.bind(2, std::numeric_limits<double>::infinity());
    constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();
    std::size_t next = begin;    // the first attempt not yet reached
    std::size_t current = NONE;  // the attempt whose answers are being read
    std::vector<Answer> answers;
    const auto finish = [&] {
        if (current != NONE) counts[current - begin] = count_attempt(attempts[current], answers, areas);
        current = NONE;
        answers.clear();
    };
    std::optional<qint64> reading;
    while (query.step()) {
        const qint64 id = query.get_int(0);
        if (id != reading) {
            finish();
            reading = id;
            while (next < end && attempts[next].id < id) ++next;
            if (next < end && attempts[next].id == id) current = next++;
        }
        if (current != NONE) answers.push_back(read_answer(query, 1));  // others: not submitted, or no child's
    }
    finish();
    return counts;
}

// Counts the answers of every attempt, a run of attempts at a time, and hands
// each attempt's count to `merge` in id order. On one thread: the count is little
// more than reading the answers, and other threads reading beside it cost more
// processor time than they save on a busy machine.
void count_in_order(const sqlite::Connection& conn, const std::vector<RecountAttempt>& attempts,
                    const std::function<void(const RecountAttempt&, const AttemptCount&)>& merge)
{
    constexpr std::size_t RUN = 256;  // attempts
    sqlite::Statement query(conn, ANSWERS_OF_ATTEMPTS_SQL);
    AttemptAreas areas;
    for (std::size_t begin = 0; begin < attempts.size(); begin += RUN) {
        const std::size_t end = std::min(attempts.size(), begin + RUN);
        const std::vector<AttemptCount> counts = count_attempts(query, attempts, begin, end, areas);
        for (std::size_t i = begin; i < end; ++i) merge(attempts[i], counts[i - begin]);
    }
}

}  // namespace

namespace {

// Whether `sql` begins with `words` (letter case aside), as the texts SQLite keeps
// of the tables and indexes it made begin.
bool begins_with(std::string_view sql, std::string_view words)
{
    return sql.size() >= words.size()
           && std::equal(words.begin(), words.end(), sql.begin(), [](char a, char b) {
                  return QChar::toUpper(char16_t(uchar(a))) == QChar::toUpper(char16_t(uchar(b)));
              });
}

// Empties the tables. One the file keeps as this program makes it (its CREATE
// TABLE and CREATE INDEX texts, under its own name, with no trigger) is dropped
// and made again from those texts, each run as one statement: a DELETE of every
// row of a table with a foreign key goes row by row. Any other table (a crafted
// or foreign file's) is emptied row by row as it stands.
void empty_tables(const sqlite::Connection& conn, std::initializer_list<const char*> tables)
{
    for (const char* table : tables) {
        std::vector<std::string> made;
        bool as_made = true;
        {
            sqlite::Statement query(conn, "SELECT type, name, sql FROM main.sqlite_schema "
                                          "WHERE tbl_name = ? COLLATE NOCASE ORDER BY type != 'table', rowid");
            query.bind(1, QString::fromUtf8(table));
            while (query.step()) {
                const std::string_view type = query.get_utf8(0), sql = query.get_utf8(2);
                if (type == "index" && query.is_null(2)) continue;  // a key's own index, made with its table
                if (type == "table")
                    as_made = as_made && made.empty() && query.get_utf8(1) == table && begins_with(sql, "CREATE TABLE ");
                else
                    as_made = as_made && type == "index"
                              && (begins_with(sql, "CREATE INDEX ") || begins_with(sql, "CREATE UNIQUE INDEX "));
                made.emplace_back(sql);
            }
        }
        if (!as_made || made.empty()) {
            sqlite::Statement(conn, "DELETE FROM main." + std::string(table)).run();
            continue;
        }
        sqlite::Statement(conn, "DROP TABLE main." + std::string(table)).run();
        for (const std::string& sql : made) sqlite::Statement(conn, sql).run();
    }
}

// The questions of each record's paper file; none for a file that does not open.
// Records naming one file share it: each file is read once. Reading and
// checking the files is most of this: a few threads share them, each taking the
// next file not yet taken. `read` hears on the caller's thread, as it goes, how
// many records the files read so far serve.
std::vector<std::optional<std::vector<QuestionShape>>> file_shapes(const std::vector<PaperRecord>& records,
                                                                   const std::function<void(std::size_t)>& read)
{
    std::vector<std::size_t> file_of(records.size());  // each record's place in `files`
    std::vector<std::size_t> files, served;           // a record naming each file, and how many name it
    {
        std::unordered_map<QString, std::size_t> seen;
        for (std::size_t i = 0; i < records.size(); ++i) {
            const auto [at, added] = seen.try_emplace(records[i].package_path, files.size());
            if (added) {
                files.push_back(i);
                served.push_back(0);
            }
            file_of[i] = at->second;
            ++served[at->second];
        }
    }
    std::vector<std::optional<std::vector<QuestionShape>>> file_shape(files.size());
    std::atomic<std::size_t> next{0}, done{0};
    const auto open = [&](bool tell) {
        for (std::size_t f = next++; f < files.size(); f = next++) {
            try {
                file_shape[f] = question_shapes(library::open_paper(records[files[f]]).paper);
            } catch (const std::exception&) {
            }
            const std::size_t now = done += served[f];
            if (tell) read(now);
        }
    };
    std::vector<std::future<void>> helpers;
    const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
    for (std::size_t t = 1; t < std::min(threads, files.size()); ++t) {
        try {
            helpers.push_back(std::async(std::launch::async, open, false));
        } catch (const std::system_error&) {
            break;  // no more threads: the ones there share the rest
        }
    }
    open(true);
    for (std::future<void>& helper : helpers) helper.get();
    read(records.size());
    std::vector<std::optional<std::vector<QuestionShape>>> shapes(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) shapes[i] = file_shape[file_of[i]];
    return shapes;
}

}  // namespace

void Database::_recount_progress(const Progress& progress)
{
    PassProgress told(progress, 3);
    empty_tables(conn_, {"attempt_counts", "area_counts", "day_counts", "subject_counts"});
    // The questions of every registered version whose file opens; the areas of a
    // version whose file does not are left out, as a summary leaves them out.
    std::map<std::pair<std::string, qint64>, QString> subjects;  // of every registered version
    {
        std::vector<PaperRecord> records;
        {
            sqlite::Statement papers(conn_, "SELECT * FROM papers");
            while (papers.step()) records.push_back(_paper_record(papers));
        }
        told.begin(records.size());
        const auto shapes = file_shapes(records, [&told](std::size_t read) { told.reach(read); });
        for (std::size_t i = 0; i < records.size(); ++i) {
            const PaperRecord& record = records[i];
            subjects.emplace(std::pair(record.paper_id.toStdString(), qint64(record.version)), record.subject);
            if (shapes[i])
                store_shape(conn_.handle(), record.paper_id, record.version, *shapes[i],
                            kept_questions(record.paper_id, record.version));
        }
    }
    std::map<std::pair<std::string, qint64>, RecountShape> shapes;
    {
        sqlite::Statement query(conn_, "SELECT paper_id, version, question_id, type, topic FROM paper_questions");
        while (query.step()) {
            RecountShape& shape = shapes[{std::string(query.get_utf8(0)), query.get_int(1)}];
            const auto [question, added] = shape.questions.try_emplace(std::string(query.get_utf8(2)));
            if (!added) continue;
            question->second.kind = shape.area(false, query.get_text(3));
            question->second.topic_name = query.get_text(4);
            if (!question->second.topic_name.isEmpty())
                question->second.topic = shape.area(true, question->second.topic_name.toLower());
        }
    }

    // The submitted attempts of children that are there, in id order.
    std::vector<RecountAttempt> attempts;
    std::map<std::tuple<qint64, std::string, qint64>, RecountVersion> versions;
    std::map<std::pair<qint64, std::string>, DaySum> days;
    std::map<std::pair<qint64, QString>, std::pair<qint64, double>> subject_sums;
    {
        sqlite::Statement query(conn_,
                                "SELECT a.id, a.student_id, a.paper_id, a.paper_version, a.started_at, a.submitted_at, "
                                "a.score, a.max_score, a.time_taken_s, a.mode FROM attempts a "
                                "JOIN students s ON s.id = a.student_id WHERE a.submitted_at IS NOT NULL "
                                "ORDER BY a.id");
        while (query.step()) {
            RecountAttempt& attempt = attempts.emplace_back(RecountAttempt{
                query.get_int(0), query.get_int(1), std::string(query.get_utf8(2)), std::string(query.get_utf8(4)),
                std::string(query.get_utf8(5)), query.get_optional_double(6), query.get_optional_double(7),
                query.get_int(8), std::string(query.get_utf8(9))});
            attempt.day = &days[{attempt.student_id, attempt.started.substr(0, 10)}];
            if (!attempt.max_score || *attempt.max_score == 0) continue;
            const qint64 version = query.get_int(3);
            const auto version_key = std::pair(attempt.paper_id, version);
            const auto subject = subjects.find(version_key);
            auto& [tests, fractions] =
                subject_sums[{attempt.student_id, subject == subjects.end() ? QString() : subject->second}];
            ++tests;
            fractions += share_billionths(attempt.score, *attempt.max_score);
            const auto [counted, added] = versions.try_emplace({attempt.student_id, attempt.paper_id, version});
            if (added) {
                const auto shape = shapes.find(version_key);
                if (shape != shapes.end()) counted->second.shape = &shape->second;
            }
            attempt.version = &counted->second;
            attempt.shape = counted->second.shape;
        }
    }

    // One pass over the marked answers; each attempt's count is added up in id order.
    sqlite::Statement insert_totals(conn_, INSERT_TOTALS_SQL);
    told.begin(attempts.size());
    const auto add_up = [&](const RecountAttempt& attempt, const AttemptCount& count) {
        told.step();
        const Totals& totals = count.totals;
        insert_totals.reset();
        insert_totals.bind_all(attempt.id, attempt.student_id, day_of(attempt.started), totals.answered,
                               totals.counted, totals.right, totals.marks, totals.max_marks);
        insert_totals.run();
        attempt.day->add(DayEntry{attempt.submitted, attempt.score, attempt.max_score, attempt.seconds, attempt.mode,
                                  attempt.paper_id, totals.answered, totals.counted, totals.right});
        if (!attempt.version) return;
        RecountVersion& version = *attempt.version;
        if (version.shape && version.areas.size() < version.shape->areas.size())
            version.areas.resize(version.shape->areas.size());
        for (const AttemptCount::Area& area : count.areas)
            VersionAreas::add_part(version.areas[static_cast<std::size_t>(area.area)], attempt.started, attempt.id,
                                   *area.name, area.place, area.answered, area.right, area.marks, area.max_marks);
        version.taken = true;
        VersionAreas::add_share(version.share, attempt.started, attempt.id, totals);
    };
    count_in_order(conn_, attempts, add_up);

    told.begin(versions.size() + days.size() + subject_sums.size());
    sqlite::Statement insert_area_row(conn_, INSERT_AREA_SQL);
    for (const auto& [key, sums] : versions) {
        told.step();
        const auto& [student_id, paper_id, version] = key;
        const QString paper = QString::fromStdString(paper_id);
        for (std::size_t place = 0; place < sums.areas.size(); ++place) {
            AreaCount count = sums.areas[place];
            if (count.first_attempt == 0) continue;  // never met
            count.area = *sums.shape->areas[place].first;
            count.key = sums.shape->areas[place].second;
            insert_area(insert_area_row, student_id, paper, version, count);
        }
        if (!sums.taken) continue;
        AreaCount share = sums.share;
        share.area = PAPER;
        insert_area(insert_area_row, student_id, paper, version, share);
    }
    sqlite::Statement insert_day_row(conn_, INSERT_DAY_SQL);
    for (const auto& [key, sum] : days) insert_day(insert_day_row, key.first, QString::fromStdString(key.second), sum);
    sqlite::Statement insert_subject(conn_,
                                     "INSERT INTO subject_counts (student_id, subject, tests, fractions) VALUES (?, ?, ?, ?)");
    for (const auto& [key, sums] : subject_sums) {
        insert_subject.reset();
        insert_subject.bind_all(key.first, key.second, sums.first, sums.second);
        insert_subject.run();
    }
    conn_.exec(CLEAR_NOTES_SQL);
}

}  // namespace ilvor::storage
