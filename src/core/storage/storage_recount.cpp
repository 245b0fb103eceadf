// Counting every kept progress count afresh from the stored answers: what the
// migration and a restore do, and what a file whose counts may lag behind gets.
//
// Per child and subject (of the paper version taken, as registered now), the
// scorable tests and the sum of their shares of full marks, each share in whole
// billionths: whole numbers add and take away exactly, so that the subject badge's
// average is the same whatever the order the tests came and went in.
#include "core/storage/count_sums.h"
#include "core/storage/day_sums.h"
#include "core/papers/paper_files.h"
#include "core/base/ordered_reader.h"
#include "core/papers/paper.h"
#include "core/storage/progress_rows.h"
#include "core/storage/sqlite.h"
#include "core/storage/storage.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>

#include <sqlite3.h>

namespace ilvor::storage {

using sums::AttemptCount;
using sums::DaySum;
using sums::RecountShape;

std::vector<QuestionShape> question_shapes(const paper::Paper& paper)
{
    std::vector<QuestionShape> shape;
    for (const paper::Question& question : paper.questions()) shape.push_back({question.id, question.type, question.topic});
    return shape;
}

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
        if (pass_ >= 0) _tell(SHARE);
        ++pass_;
        items_ = std::max<std::size_t>(items, 1);
        done_ = 0;
        _tell(0);
    }
    // One more item of the pass is done.
    void step() { reach(done_ + 1); }
    // So many items of the pass are done.
    void reach(std::size_t done)
    {
        done_ = std::min(done, items_);
        _tell(static_cast<qint64>(done_ * SHARE / items_));
    }

private:
    static constexpr qint64 SHARE = 1000;
    void _tell(qint64 in_pass)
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
                                         std::size_t begin, std::size_t end, sums::AttemptAreas& areas)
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
    std::vector<sums::Answer> answers;
    const auto finish = [&] {
        if (current != NONE) counts[current - begin] = sums::count_attempt(attempts[current].shape, answers, areas);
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
        if (current != NONE) answers.push_back(rows::read_answer(query, 1));  // others: not submitted, or no child's
    }
    finish();
    return counts;
}

// Counts the answers of every attempt, a run of attempts at a time, and hands
// each attempt's count to `merge` in id order. On one thread: the count is little
// more than reading the answers, and other threads reading beside it cost more
// processor time than they save on a busy machine.
void count_in_order(sqlite3* conn, const std::vector<RecountAttempt>& attempts,
                    const std::function<void(const RecountAttempt&, const AttemptCount&)>& merge)
{
    constexpr std::size_t RUN = 256;  // attempts
    sqlite::Statement query(conn, ANSWERS_OF_ATTEMPTS_SQL);
    sums::AttemptAreas areas;
    for (std::size_t begin = 0; begin < attempts.size(); begin += RUN) {
        const std::size_t end = std::min(attempts.size(), begin + RUN);
        const std::vector<AttemptCount> counts = count_attempts(query, attempts, begin, end, areas);
        for (std::size_t i = begin; i < end; ++i) merge(attempts[i], counts[i - begin]);
    }
}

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

// The questions of each record's paper file; none for a file that does not open.
// Records naming one file share it: each file is read once. Reading and
// checking the files is most of this: they are read a few at once. `read`
// hears on the caller's thread, as it goes, how many records the files read so
// far serve.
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
    std::size_t done = 0;
    using Shape = std::vector<QuestionShape>;
    ordered_reader::read_in_order<Shape>(
        files.size(), ordered_reader::files_cap(), "paper file",
        [&](std::size_t f) { return question_shapes(paper::open_paper_file(records[files[f]].package_path).paper); },
        [&](std::size_t f, ordered_reader::Item<Shape>& item) {
            file_shape[f] = std::move(item.value);
            read(done += served[f]);
            return true;
        });
    read(records.size());
    std::vector<std::optional<std::vector<QuestionShape>>> shapes(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) shapes[i] = file_shape[file_of[i]];
    return shapes;
}

using VersionKey = std::pair<std::string, qint64>;  // (paper, version)

// Everything counted afresh, summed in memory before it is written.
struct Recount {
    std::map<VersionKey, QString> subjects;  // of every registered version
    std::map<VersionKey, RecountShape> shapes;
    std::vector<RecountAttempt> attempts;  // submitted, of children that are there, in id order
    std::map<std::tuple<qint64, std::string, qint64>, RecountVersion> versions;
    std::map<std::pair<qint64, std::string>, DaySum> days;
    std::map<std::pair<qint64, QString>, std::pair<qint64, double>> subject_sums;  // (tests, shares)
};

// Stores the questions of every registered version whose file opens (the areas
// of a version whose file does not are left out, as a summary leaves them out),
// and notes every version's subject.
void store_registered(const std::vector<PaperRecord>& records, sqlite3* conn, Recount& recount, PassProgress& told)
{
    told.begin(records.size());
    const auto shapes = file_shapes(records, [&told](std::size_t read) { told.reach(read); });
    for (std::size_t i = 0; i < records.size(); ++i) {
        const PaperRecord& record = records[i];
        recount.subjects.emplace(VersionKey(record.paper_id.toStdString(), qint64(record.version)), record.subject);
        if (shapes[i])
            rows::store_shape(conn, record.paper_id, record.version, *shapes[i],
                              rows::kept_questions(conn, record.paper_id, record.version));
    }
}

void read_shapes(sqlite3* conn, Recount& recount)
{
    sqlite::Statement query(conn, "SELECT paper_id, version, question_id, type, topic FROM paper_questions");
    while (query.step()) {
        RecountShape& shape = recount.shapes[{std::string(query.get_utf8(0)), query.get_int(1)}];
        const auto [question, added] = shape.questions.try_emplace(std::string(query.get_utf8(2)));
        if (!added) continue;
        question->second.kind = shape.area(false, query.get_text(3));
        question->second.topic_name = query.get_text(4);
        if (!question->second.topic_name.isEmpty())
            question->second.topic = shape.area(true, question->second.topic_name.toLower());
    }
}

// Adds a scorable attempt to its subject's sums and ties it to its version's.
void add_scorable(Recount& recount, RecountAttempt& attempt, qint64 version)
{
    const VersionKey version_key(attempt.paper_id, version);
    const auto subject = recount.subjects.find(version_key);
    auto& [tests, fractions] =
        recount.subject_sums[{attempt.student_id, subject == recount.subjects.end() ? QString() : subject->second}];
    ++tests;
    fractions += share_billionths(attempt.score, *attempt.max_score);
    const auto [counted, added] = recount.versions.try_emplace({attempt.student_id, attempt.paper_id, version});
    if (added) {
        const auto shape = recount.shapes.find(version_key);
        if (shape != recount.shapes.end()) counted->second.shape = &shape->second;
    }
    attempt.version = &counted->second;
    attempt.shape = counted->second.shape;
}

// The submitted attempts of children that are there, in id order.
void read_attempts(sqlite3* conn, Recount& recount)
{
    sqlite::Statement query(conn,
                            "SELECT a.id, a.student_id, a.paper_id, a.paper_version, a.started_at, a.submitted_at, "
                            "a.score, a.max_score, a.time_taken_s, a.mode FROM attempts a "
                            "JOIN students s ON s.id = a.student_id WHERE a.submitted_at IS NOT NULL "
                            "ORDER BY a.id");
    while (query.step()) {
        RecountAttempt& attempt = recount.attempts.emplace_back(RecountAttempt{
            query.get_int(0), query.get_int(1), std::string(query.get_utf8(2)), std::string(query.get_utf8(4)),
            std::string(query.get_utf8(5)), query.get_optional_double(6), query.get_optional_double(7),
            query.get_int(8), std::string(query.get_utf8(9))});
        attempt.day = &recount.days[{attempt.student_id, attempt.started.substr(0, 10)}];
        if (attempt.max_score && *attempt.max_score != 0) add_scorable(recount, attempt, query.get_int(3));
    }
}

// Adds one attempt's count to its day's and its version's sums.
void merge(const RecountAttempt& attempt, const AttemptCount& count)
{
    const sums::Totals& totals = count.totals;
    attempt.day->add(sums::DayEntry{attempt.submitted, attempt.score, attempt.max_score, attempt.seconds, attempt.mode,
                                    attempt.paper_id, totals.answered, totals.counted, totals.right});
    if (!attempt.version) return;
    RecountVersion& version = *attempt.version;
    if (version.shape && version.areas.size() < version.shape->areas.size())
        version.areas.resize(version.shape->areas.size());
    for (const AttemptCount::Area& area : count.areas)
        sums::VersionAreas::add_part(version.areas[static_cast<std::size_t>(area.area)], attempt.started, attempt.id,
                                     *area.name, area.place, area.answered, area.right, area.marks, area.max_marks);
    version.taken = true;
    sums::VersionAreas::add_share(version.share, attempt.started, attempt.id, totals);
}

// One pass over the marked answers; each attempt's totals are written and its
// count added up, in id order.
void add_up(sqlite3* conn, const Recount& recount, PassProgress& told)
{
    sqlite::Statement insert_totals(conn, rows::INSERT_TOTALS_SQL);
    told.begin(recount.attempts.size());
    count_in_order(conn, recount.attempts, [&](const RecountAttempt& attempt, const AttemptCount& count) {
        told.step();
        rows::insert_totals(insert_totals, attempt.id, attempt.student_id, sums::day_of(attempt.started), count.totals);
        merge(attempt, count);
    });
}

void write_areas(sqlite3* conn, const Recount& recount, PassProgress& told)
{
    sqlite::Statement insert(conn, rows::INSERT_AREA_SQL);
    for (const auto& [key, summed] : recount.versions) {
        told.step();
        const auto& [student_id, paper_id, version] = key;
        const QString paper = QString::fromStdString(paper_id);
        for (std::size_t place = 0; place < summed.areas.size(); ++place) {
            AreaCount count = summed.areas[place];
            if (count.first_attempt == 0) continue;  // never met
            count.area = *summed.shape->areas[place].first;
            count.key = summed.shape->areas[place].second;
            rows::insert_area(insert, student_id, paper, version, count);
        }
        if (!summed.taken) continue;
        AreaCount share = summed.share;
        share.area = sums::PAPER;
        rows::insert_area(insert, student_id, paper, version, share);
    }
}

void write_days_and_subjects(sqlite3* conn, const Recount& recount)
{
    sqlite::Statement insert_day(conn, rows::INSERT_DAY_SQL);
    for (const auto& [key, sum] : recount.days)
        rows::insert_day(insert_day, key.first, QString::fromStdString(key.second), sum);
    sqlite::Statement insert_subject(conn,
                                     "INSERT INTO subject_counts (student_id, subject, tests, fractions) VALUES (?, ?, ?, ?)");
    for (const auto& [key, summed] : recount.subject_sums) {
        insert_subject.reset();
        insert_subject.bind_all(key.first, key.second, summed.first, summed.second);
        insert_subject.run();
    }
}

}  // namespace

void Database::_recount_progress(const Progress& progress)
{
    sqlite3* const conn = conn_.handle();
    PassProgress told(progress, 3);
    empty_tables(conn_, {"attempt_counts", "area_counts", "day_counts", "subject_counts"});
    Recount recount;
    store_registered(list_paper_versions(), conn, recount, told);
    {
        // The count reads what it counts in several passes over one connection:
        // nothing may change it between them.
        const rows::CountedTablesHeld held(conn);
        read_shapes(conn, recount);
        read_attempts(conn, recount);
        add_up(conn, recount, told);
    }
    told.begin(recount.versions.size() + recount.days.size() + recount.subject_sums.size());
    write_areas(conn, recount, told);
    write_days_and_subjects(conn, recount);
    conn_.exec(rows::CLEAR_NOTES_SQL);
}

}  // namespace ilvor::storage
