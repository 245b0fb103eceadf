#include "core/insights.h"

#include "core/clock.h"
#include "core/format.h"
#include "core/grading.h"
#include "core/library.h"
#include "core/paper.h"
#include "core/storage.h"

#include "core/sqlite.h"

#include <sqlite3.h>

#include <QFile>
#include <QLocale>
#include <algorithm>
#include <ctime>
#include <deque>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

namespace ilvor::insights {

namespace {

double mean(const std::vector<int>& values, std::size_t from, std::size_t to)
{
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += values[i];
    return sum / static_cast<double>(to - from);
}

// Areas of the three groups in pool order (topics, kinds, subjects) that pass the
// filter, stably sorted by the given order, at most `limit` of them.
std::vector<Area> pick_areas(const Insights& summary, int limit,
                             const std::function<bool(const Area&)>& keep,
                             const std::function<bool(const Area&, const Area&)>& before)
{
    std::vector<Area> pool;
    for (const auto* group : {&summary.topics, &summary.kinds, &summary.subjects})
        for (const Area& area : *group)
            if (keep(area)) pool.push_back(area);
    std::stable_sort(pool.begin(), pool.end(), before);
    if (limit < 0) limit = 0;
    if (pool.size() > static_cast<std::size_t>(limit)) pool.resize(static_cast<std::size_t>(limit));
    return pool;
}

const QString SUBJECT = QStringLiteral("subject");
const QString KIND = QStringLiteral("kind");
const QString TOPIC = QStringLiteral("topic");

// Areas keyed by (group, key), remembering the order in which they were first made.
class AreaMap {
public:
    // The index of the area, made from key, name and group when missing.
    std::size_t slot(const QString& group, const QString& key, const QString& name)
    {
        const auto [it, made] = index_.try_emplace({group, key}, areas_.size());
        if (made) areas_.push_back(Area{key, name, group});
        return it->second;
    }
    Area& operator[](std::size_t slot) { return areas_[slot]; }

    // The areas of one group in the order they were first made.
    std::vector<Area> group(const QString& name) const
    {
        std::vector<Area> out;
        for (const Area& area : areas_)
            if (area.group == name) out.push_back(area);
        return out;
    }

private:
    std::map<std::pair<QString, QString>, std::size_t> index_;
    std::vector<Area> areas_;
};

// The kind and topic areas of one question of a paper.
struct QuestionAreas {
    std::optional<std::size_t> kind;   // none when the paper lacks the question
    std::optional<std::size_t> topic;  // none as well when the question has no topic
};

// Text keys looked up by their UTF-8 bytes without making a string first.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using TextIndex = std::unordered_map<std::string, int, TextHash, std::equal_to<>>;

// What a summary reads of a paper file: each question's id, kind and topic, in the
// paper's order.
struct QuestionShape {
    QString id;
    QString type;
    QString topic;
};
using PaperShape = std::vector<QuestionShape>;

// The shapes of the paper files opened so far, kept for the whole run with the
// bytes each was read from: a summary opens every paper its child took, and
// parsing them again on every call would cost more than all the rest of it, while
// reading the bytes to compare costs little. A file that could not be opened is
// not kept and is tried again next time.
class PaperShapes {
public:
    // The shape of the registered file, or none when it cannot be opened.
    std::shared_ptr<const PaperShape> open(const storage::PaperRecord& record)
    {
        QFile file(record.package_path);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        file.close();
        if (!bytes.isEmpty()) {
            const std::lock_guard lock(mutex_);
            const auto found = shapes_.find(record.package_path);
            if (found != shapes_.end() && found->second.first == bytes) return found->second.second;
        }
        std::shared_ptr<const PaperShape> shape;
        try {
            shape = shape_of(library::open_paper(record).paper);
        } catch (const std::exception&) {
            // A missing or broken paper file only leaves out its kinds and topics.
            return nullptr;
        }
        // Kept with the bytes read before it was opened: should the file change in
        // between, the next summary finds other bytes and opens it again.
        if (!bytes.isEmpty()) {
            const std::lock_guard lock(mutex_);
            if (shapes_.size() >= MAX_KEPT) shapes_.clear();
            shapes_.insert_or_assign(record.package_path, std::pair(bytes, shape));
        }
        return shape;
    }

private:
    static constexpr std::size_t MAX_KEPT = 4096;

    static std::shared_ptr<const PaperShape> shape_of(const paper::Paper& paper)
    {
        auto shape = std::make_shared<PaperShape>();
        for (const paper::Section& section : paper.sections)
            for (const paper::Question& question : section.questions)
                shape->push_back({question.id, question.type, question.topic});
        return shape;
    }

    std::mutex mutex_;
    std::unordered_map<QString, std::pair<QByteArray, std::shared_ptr<const PaperShape>>> shapes_;
};

PaperShapes& paper_shapes()
{
    static PaperShapes shapes;
    return shapes;
}

// One paper version as read for the summary: the shape of its paper, or none when
// it is not registered or cannot be opened; its subject; and the question ids its
// answers carry, each given a small number the first time it is read, with the
// areas of that question worked out the first time an answer to it is counted.
struct PaperVersion {
    std::shared_ptr<const PaperShape> paper;
    QString subject;
    std::optional<std::size_t> subject_area;
    std::vector<std::string> ids;   // by question number
    std::vector<QString> qids;      // the same ids as text
    bool plain = true;              // no id holds a character from U+E000 on
    std::vector<std::optional<QuestionAreas>> areas;  // by question number
    TextIndex numbers;

    // The number of a question id, given a new one when the id is new. Answers
    // come in question id order, so the number after the previous one usually fits.
    int number(std::string_view id, int previous)
    {
        const auto next = static_cast<std::size_t>(previous + 1);
        if (next < ids.size() && ids[next] == id) return previous + 1;
        if (const auto found = numbers.find(id); found != numbers.end()) return found->second;
        const int made = static_cast<int>(ids.size());
        ids.emplace_back(id);
        for (const char byte : id)
            if (static_cast<unsigned char>(byte) >= 0xEE) plain = false;
        qids.push_back(QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size())));
        areas.emplace_back();
        numbers.emplace(ids.back(), made);
        return made;
    }

};

// Each paper version read at most once per summary, opened at most once; a failure
// to open is not tried again.
class PaperVersions {
public:
    explicit PaperVersions(const storage::Database& db) : db_(db) {}

    // The number of a paper version, read and opened the first time it is seen. The
    // subject is the registered version's, empty once that version is removed.
    std::size_t number(std::string_view paper_id, long long version)
    {
        auto found = index_.find(paper_id);
        if (found == index_.end()) found = index_.emplace(std::string(paper_id), Numbers()).first;
        for (const auto& [known, number] : found->second)
            if (known == version) return number;
        const std::size_t made = versions_.size();
        found->second.emplace_back(version, made);
        PaperVersion& paper = versions_.emplace_back();
        if (const storage::PaperRecord* record = registered(Key(paper_id, version))) {
            paper.subject = record->subject;
            paper.paper = paper_shapes().open(*record);
        }
        return made;
    }
    PaperVersion& operator[](std::size_t number) { return versions_[number]; }

private:
    using Key = std::pair<std::string, long long>;

    // The registered version, every registered version read in one go the first time.
    const storage::PaperRecord* registered(const Key& key)
    {
        if (!registered_) {
            registered_.emplace();
            sqlite::Statement query(db_.conn(), "SELECT paper_id, version, subject, package_path FROM papers");
            while (query.step()) {
                storage::PaperRecord record;
                record.paper_id = query.get_text(0);
                record.version = query.get_int(1);
                record.subject = query.get_text(2);
                record.package_path = query.get_text(3);
                registered_->emplace(Key(query.get_utf8(0), record.version), std::move(record));
            }
        }
        const auto found = registered_->find(key);
        return found == registered_->end() ? nullptr : &found->second;
    }

    // The numbers of each paper id's versions (nearly always one) by version.
    using Numbers = std::vector<std::pair<long long, std::size_t>>;

    const storage::Database& db_;
    std::unordered_map<std::string, Numbers, TextHash, std::equal_to<>> index_;
    std::deque<PaperVersion> versions_;
    std::optional<std::map<Key, storage::PaperRecord>> registered_;
};

// The question of a paper with this id, or none when the paper lacks it.
const QuestionShape* find_question(const PaperShape& paper, const QString& qid)
{
    for (const QuestionShape& question : paper)
        if (question.id == qid) return &question;
    return nullptr;
}

QString type_name(const QString& type)
{
    const QString* name = paper::TYPE_NAMES.find(type);
    return name ? *name : type;
}

// Looks up (making when missing) the kind area, then the topic area, of one question.
QuestionAreas question_areas(const PaperShape& paper, const QString& qid, AreaMap& areas)
{
    QuestionAreas found;
    const QuestionShape* question = find_question(paper, qid);
    if (!question) return found;
    found.kind = areas.slot(KIND, question->type, type_name(question->type));
    if (!question->topic.isEmpty()) found.topic = areas.slot(TOPIC, question->topic.toLower(), question->topic);
    return found;
}

void add_answer(Area& area, bool full_marks, double got, double worth)
{
    area.answered += 1;
    if (full_marks) area.right += 1;
    area.marks += got;
    area.max_marks += worth;
}

bool name_before(const Area& a, const Area& b)
{
    // Code point order: compare the UTF-32 forms so characters beyond U+FFFF sort
    // after every character of the basic plane.
    return a.name.toUcs4() < b.name.toUcs4();
}

}  // namespace

int Area::percent() const
{
    return format::whole_percent(marks, max_marks);
}

int Insights::accuracy() const
{
    return format::whole_percent(right, questions);
}

std::vector<Area> Insights::strengths(int limit) const
{
    return pick_areas(
        *this, limit,
        [](const Area& a) { return a.answered >= MIN_FOR_STRENGTH && a.percent() >= 80; },
        [](const Area& a, const Area& b) {
            if (a.percent() != b.percent()) return a.percent() > b.percent();
            return a.answered > b.answered;
        });
}

std::vector<Area> Insights::needs_practice(int limit) const
{
    return pick_areas(
        *this, limit,
        [](const Area& a) { return a.answered >= MIN_FOR_PRACTICE && a.percent() < 70; },
        [](const Area& a, const Area& b) {
            if (a.percent() != b.percent()) return a.percent() < b.percent();
            return a.answered > b.answered;
        });
}

namespace {

// One scorable attempt as the summary reads it.
struct ScoredAttempt {
    qint64 id = 0;
    std::size_t paper = 0;  // its paper version's number
    std::optional<QDate> day;
};

// One counted answer: the question's number in its paper version and its marks.
struct CountedAnswer {
    int question = 0;
    double got = 0;
    double worth = 0;
};

// A run of attempt ids, both ends included.
struct IdRange {
    qint64 first = std::numeric_limits<qint64>::min();
    qint64 last = std::numeric_limits<qint64>::max();
};

// Reads the answers with a maximum of the child's submitted attempts with ids in
// `range`, in attempt id order and then question id order, and hands `take`
// (attempt id, question id, marks got, marks worth) those that count: not waiting
// for a parent's mark and worth something. Returns how many answers it read.
template <typename Take>
int read_answers(sqlite3* conn, qint64 student_id, IdRange range, Take&& take)
{
    sqlite::Statement query(conn,
                            "SELECT r.attempt_id, r.question_id, r.score, r.max_score, r.grading_status\n"
                            "FROM attempts a JOIN responses r ON r.attempt_id = a.id\n"
                            "WHERE a.student_id = ? AND a.submitted_at IS NOT NULL AND r.max_score IS NOT NULL\n"
                            "AND a.id BETWEEN ? AND ?\n"
                            "ORDER BY a.id, r.question_id");
    query.bind(1, student_id).bind(2, range.first).bind(3, range.last);
    int read = 0;
    constexpr std::string_view queued = "queued";
    while (query.step()) {
        ++read;
        // The length alone tells most statuses from "queued" without reading them.
        if (query.text_size(4) == queued.size() && query.get_utf8(4) == queued) continue;
        const double worth = query.get_double(3);
        if (worth == 0) continue;
        take(query.get_int(0), query.get_utf8(1), query.get_double(2), worth);  // a score of NULL reads as 0
    }
    return read;
}

// The answers that count of one run of attempts, read on a connection of its own.
struct ReadAnswers {
    struct Answer {
        qint64 attempt = 0;
        std::size_t id_at = 0;  // where its question id begins in `ids`
        std::size_t id_size = 0;
        double got = 0;
        double worth = 0;
    };
    std::vector<Answer> answers;
    std::string ids;
    int rows = 0;  // every answer read, counting or not
};

// Reads one run of attempts on a read-only connection of its own; none when that
// connection cannot be opened or read, and the run is then read on the caller's
// (which reports an error of the database itself).
std::optional<ReadAnswers> read_elsewhere(const QString& path, qint64 student_id, IdRange range)
{
    try {
        const sqlite::Connection conn(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
        sqlite3_busy_timeout(conn.handle(), 5000);
        ReadAnswers read;
        read.rows = read_answers(conn.handle(), student_id, range,
                                 [&](qint64 attempt, std::string_view id, double got, double worth) {
                                     read.answers.push_back({attempt, read.ids.size(), id.size(), got, worth});
                                     read.ids.append(id);
                                 });
        return read;
    } catch (const SqliteError&) {
        return std::nullopt;
    }
}

}  // namespace

namespace detail {

AnswerReaders& answer_readers()
{
    static AnswerReaders readers;
    return readers;
}

}  // namespace detail

namespace {

// The runs of attempt ids whose answers are read, one per connection, each with
// about as many of the scorable attempts (`by_id` holds their places by id).
// One run of every id when the child has few attempts, when the database is not
// a file other connections can open, when this connection has changes not yet
// committed, which other connections would not see, or when SQLite was built
// for one thread.
std::vector<IdRange> answer_ranges(const storage::Database& db, const std::vector<ScoredAttempt>& attempts,
                                   const std::vector<std::size_t>& by_id)
{
    const detail::AnswerReaders& readers = detail::answer_readers();
    std::size_t count = readers.count ? readers.count : std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    if (attempts.size() < readers.from_attempts || db.path().isEmpty() || db.path() == QLatin1String(":memory:")
        || !sqlite3_get_autocommit(db.conn()) || !sqlite3_threadsafe())
        count = 1;
    count = std::max<std::size_t>(1, std::min(count, attempts.size()));
    std::vector<IdRange> ranges(count);
    for (std::size_t i = 0; i + 1 < count; ++i) {
        ranges[i].last = attempts[by_id[attempts.size() * (i + 1) / count - 1]].id;
        ranges[i + 1].first = ranges[i].last + 1;
    }
    return ranges;
}

}  // namespace

Insights insights(const storage::Database& db, qint64 student_id, std::optional<QDate> today)
{
    const QDate day_today = today.value_or(clock::today());

    Insights summary;
    AreaMap areas;
    PaperVersions papers(db);
    std::set<QDate> practice_days;
    std::map<QDate, int> day_answers;
    std::vector<int> percents;
    constexpr std::size_t RECENT = 15;
    const detail::StampDays stamp_days;

    // The scorable attempts, oldest first (by start, then id): the order every total
    // is counted in. Read in the table's order and sorted here, by the stamps'
    // UTF-8 bytes as SQLite compares them; they nearly always come sorted already.
    // A NULL reads as 0 (or as no text) wherever that is what the summary takes it for.
    std::vector<ScoredAttempt> attempts;
    {
        struct Row {
            std::size_t started = 0;  // where its start stamp begins in `stamps`
            std::size_t started_size = 0;
            ScoredAttempt attempt;
            double score = 0;
            double max_score = 0;
        };
        std::vector<Row> rows;
        std::string stamps;
        sqlite::Statement query(db.conn(),
                                "SELECT id, paper_id, paper_version, started_at, submitted_at, score, max_score, "
                                "time_taken_s, mode FROM attempts WHERE student_id = ? AND submitted_at IS NOT NULL");
        query.bind(1, student_id);
        while (query.step()) {
            const double max_score = query.get_double(6);
            if (max_score == 0) continue;  // no maximum, or 0
            const double score = query.get_double(5);
            summary.tests += 1;
            if (query.get_utf8(8) == "practice") summary.practice_tests += 1;
            summary.stars += grading::stars_for(score, max_score);
            summary.seconds += static_cast<int>(query.get_int(7));
            const std::size_t paper = papers.number(query.get_utf8(1), query.get_int(2));
            const std::string_view started = query.get_utf8(3);
            rows.push_back({stamps.size(), started.size(),
                            {query.get_int(0), paper, stamp_days.local_day_utf8(query.get_utf8(4))},
                            score,
                            max_score});
            stamps.append(started);
        }
        const auto start_of = [&](const Row& row) { return std::string_view(stamps).substr(row.started, row.started_size); };
        const auto before = [&](const Row& a, const Row& b) {
            if (const int order = start_of(a).compare(start_of(b)); order != 0) return order < 0;
            return a.attempt.id < b.attempt.id;
        };
        if (!std::is_sorted(rows.begin(), rows.end(), before)) std::sort(rows.begin(), rows.end(), before);
        attempts.reserve(rows.size());
        percents.reserve(rows.size());
        for (const Row& row : rows) {
            percents.push_back(format::whole_percent(row.score, row.max_score));
            if (row.attempt.day) practice_days.insert(practice_days.end(), *row.attempt.day);
            attempts.push_back(row.attempt);
        }
        // Day texts are written only for the attempts the list keeps.
        for (std::size_t i = rows.size() > RECENT ? rows.size() - RECENT : 0; i < rows.size(); ++i) {
            const ScoredAttempt& attempt = rows[i].attempt;
            summary.recent.push_back({attempt.day ? attempt.day->toString(Qt::ISODate) : QString(), percents[i],
                                      papers[attempt.paper].subject});
        }
    }

    // Counts one attempt's answers, in question id order as text.
    const auto count_attempt = [&](std::size_t place, std::vector<CountedAnswer>::iterator first,
                                   std::vector<CountedAnswer>::iterator last) {
        if (first == last) return;
        const ScoredAttempt& attempt = attempts[place];
        PaperVersion& version = papers[attempt.paper];
        // Rows come in UTF-8 order, the order of the text too unless an id holds a
        // character from U+E000 on.
        if (!version.plain)
            std::stable_sort(first, last, [&](const CountedAnswer& a, const CountedAnswer& b) {
                return version.qids[a.question] < version.qids[b.question];
            });
        if (!version.subject_area)
            version.subject_area = areas.slot(SUBJECT, version.subject, paper::subject_name(version.subject));
        for (auto answer = first; answer != last; ++answer) {
            const bool full_marks = answer->got >= answer->worth;
            summary.questions += 1;
            if (full_marks) summary.right += 1;
            // Areas are indexed afresh: making a kind or topic area may move them.
            add_answer(areas[*version.subject_area], full_marks, answer->got, answer->worth);
            if (!version.paper) continue;
            std::optional<QuestionAreas>& question = version.areas[answer->question];
            if (!question) question = question_areas(*version.paper, version.qids[answer->question], areas);
            if (question->kind) add_answer(areas[*question->kind], full_marks, answer->got, answer->worth);
            if (question->topic) add_answer(areas[*question->topic], full_marks, answer->got, answer->worth);
        }
        if (attempt.day) day_answers[*attempt.day] += static_cast<int>(last - first);
    };

    // Every answer with a maximum of the child's submitted attempts, in attempt id
    // order; those of the scorable attempts that are not queued and worth something
    // are counted. When attempt id order is the order they were started in
    // (as it nearly always is) each attempt is counted as its rows end; otherwise the
    // answers are kept and counted after.
    std::vector<std::size_t> by_id(attempts.size());  // attempt places by id
    for (std::size_t i = 0; i < by_id.size(); ++i) by_id[i] = i;
    std::sort(by_id.begin(), by_id.end(), [&](std::size_t a, std::size_t b) { return attempts[a].id < attempts[b].id; });
    const bool streaming = std::is_sorted(by_id.begin(), by_id.end());
    std::vector<CountedAnswer> group;                                 // the current attempt's answers
    std::vector<std::pair<std::size_t, CountedAnswer>> kept;          // attempt place, answer
    {
        std::optional<qint64> current;
        std::optional<std::size_t> place;
        PaperVersion* version = nullptr;  // the paper version of the attempt at `place`
        int previous = -1;
        const auto end_group = [&] {
            if (place && streaming) count_attempt(*place, group.begin(), group.end());
            group.clear();
        };
        const auto take = [&](qint64 id, std::string_view question_id, double got, double worth) {
            if (id != current) {
                end_group();
                current = id;
                previous = -1;
                const auto found = std::lower_bound(by_id.begin(), by_id.end(), id,
                                                    [&](std::size_t a, qint64 value) { return attempts[a].id < value; });
                place = found != by_id.end() && attempts[*found].id == id ? std::optional(*found) : std::nullopt;
                version = place ? &papers[attempts[*place].paper] : nullptr;
            }
            if (!version) return;
            previous = version->number(question_id, previous);
            const CountedAnswer answer{previous, got, worth};
            if (streaming) group.push_back(answer);
            else kept.push_back({*place, answer});
        };

        // The first run of attempt ids is read here while other connections read
        // the rest; their answers are counted after, in id order.
        const std::vector<IdRange> ranges = answer_ranges(db, attempts, by_id);
        std::vector<std::future<std::optional<ReadAnswers>>> later;
        for (std::size_t i = 1; i < ranges.size(); ++i)
            later.push_back(std::async(std::launch::async, read_elsewhere, db.path(), student_id, ranges[i]));
        summary.marked_answers += read_answers(db.conn(), student_id, ranges.front(), take);
        for (std::size_t i = 1; i < ranges.size(); ++i) {
            const std::optional<ReadAnswers> read = later[i - 1].get();
            if (!read) {
                summary.marked_answers += read_answers(db.conn(), student_id, ranges[i], take);
                continue;
            }
            summary.marked_answers += read->rows;
            for (const ReadAnswers::Answer& answer : read->answers)
                take(answer.attempt, std::string_view(read->ids).substr(answer.id_at, answer.id_size), answer.got,
                     answer.worth);
        }
        end_group();
    }
    if (!streaming) {
        std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto from = kept.begin(); from != kept.end();) {
            auto to = from;
            group.clear();
            for (; to != kept.end() && to->first == from->first; ++to) group.push_back(to->second);
            count_attempt(from->first, group.begin(), group.end());
            from = to;
        }
    }

    if (!percents.empty()) {
        double sum = 0;
        for (int p : percents) sum += p;
        summary.average = static_cast<int>(format::round_half_even(sum / static_cast<double>(percents.size())));
    }
    summary.trend = detail::trend(percents);

    std::tie(summary.streak, summary.best_streak) = detail::streaks(practice_days, day_today);
    const auto answers_on = [&](const QDate& day) {
        const auto found = day_answers.find(day);
        return found == day_answers.end() ? 0 : found->second;
    };
    summary.today_questions = answers_on(day_today);
    for (int back = 6; back >= 0; --back) {
        const QDate day = day_today.addDays(-back);
        summary.week.push_back({QLocale::c().dayName(day.dayOfWeek(), QLocale::ShortFormat), answers_on(day)});
    }

    summary.subjects = areas.group(SUBJECT);
    summary.kinds = areas.group(KIND);
    summary.topics = areas.group(TOPIC);
    std::stable_sort(summary.subjects.begin(), summary.subjects.end(), name_before);
    std::stable_sort(summary.kinds.begin(), summary.kinds.end(),
                     [](const Area& a, const Area& b) { return a.answered > b.answered; });
    std::stable_sort(summary.topics.begin(), summary.topics.end(), name_before);
    return summary;
}

namespace detail {

namespace {

// The number written in `digits` decimal digits at `at`, or -1 when one is no digit.
int number_at(std::string_view text, std::size_t at, std::size_t digits)
{
    int value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

StampDays::StampDays()
{
    tzset();  // as QDateTime does before each conversion to local time
}

bool StampDays::offset_stamp_day(std::string_view stamp, std::optional<QDate>& day) const
{
    // "2024-03-05T14:07:09+00:00", the form every stored stamp is written in.
    if (stamp.size() != 25 || stamp[4] != '-' || stamp[7] != '-' || (stamp[10] != 'T' && stamp[10] != ' ') ||
        stamp[13] != ':' || stamp[16] != ':' || (stamp[19] != '+' && stamp[19] != '-') || stamp[22] != ':')
        return false;
    const int year = number_at(stamp, 0, 4), month = number_at(stamp, 5, 2), date = number_at(stamp, 8, 2);
    const int hour = number_at(stamp, 11, 2), minute = number_at(stamp, 14, 2), second = number_at(stamp, 17, 2);
    const int offset_hours = number_at(stamp, 20, 2), offset_minutes = number_at(stamp, 23, 2);
    if (std::min({year, month, date, hour, minute, second, offset_hours, offset_minutes}) < 0) return false;
    const QDate calendar(year, month, date);
    const QTime time(hour, minute, second);
    if (!calendar.isValid() || !time.isValid() || offset_hours > 23 || offset_minutes > 59) {
        day.reset();
        return true;
    }
    const int offset = (stamp[19] == '-' ? -1 : 1) * (offset_hours * 60 + offset_minutes) * 60;
    // Between 1970 and 2037 QDateTime takes the local time from the C library, as
    // here; other moments go through QDateTime itself.
    constexpr qint64 EPOCH_DAY = 2440588;        // 1970-01-01 as a Julian day
    constexpr qint64 LAST_SECOND = 2145916799;  // 2037-12-31T23:59:59Z
    const qint64 seconds = (calendar.toJulianDay() - EPOCH_DAY) * 86400 + time.msecsSinceStartOfDay() / 1000 - offset;
    tm local{};
    const time_t moment = static_cast<time_t>(seconds);
    if (seconds >= 0 && seconds <= LAST_SECOND && localtime_r(&moment, &local))
        day = QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    else
        day = QDateTime(calendar, time, Qt::OffsetFromUTC, offset).toLocalTime().date();
    return true;
}

std::optional<QDate> StampDays::local_day_utf8(std::string_view stamp) const
{
    std::optional<QDate> day;
    if (offset_stamp_day(stamp, day)) return day;
    return local_day(QString::fromUtf8(stamp.data(), static_cast<qsizetype>(stamp.size())));
}

bool offset_stamp_day(std::string_view stamp, std::optional<QDate>& day)
{
    return StampDays().offset_stamp_day(stamp, day);
}

std::optional<QDate> local_day_utf8(std::string_view stamp)
{
    return StampDays().local_day_utf8(stamp);
}

std::optional<QDate> local_day(const QString& stamp)
{
    if (stamp.isEmpty()) return std::nullopt;
    const auto moment = clock::parse_stamp(stamp);
    if (!moment) return std::nullopt;
    // A stamp without an offset is local time already: its written date is the day.
    if (moment->timeSpec() == Qt::LocalTime) return moment->date();
    return moment->toLocalTime().date();
}

int best_run(const std::set<QDate>& days)
{
    int best = 0;
    int run = 0;
    QDate previous;
    for (const QDate& day : days) {  // ascending
        run = previous.isValid() && previous.addDays(1) == day ? run + 1 : 1;
        best = std::max(best, run);
        previous = day;
    }
    return best;
}

std::pair<int, int> streaks(const std::set<QDate>& days, QDate today)
{
    int current = 0;
    QDate day = days.count(today) ? today : today.addDays(-1);
    while (days.count(day)) {
        ++current;
        day = day.addDays(-1);
    }
    return {current, best_run(days)};
}

QString trend(const std::vector<int>& percents)
{
    const std::size_t n = percents.size();
    if (n < 4) return {};
    const std::size_t half = n / 2;
    const double early = mean(percents, 0, half);
    const double late = mean(percents, half, n);
    if (late - early >= 5) return QStringLiteral("up");
    if (early - late >= 5) return QStringLiteral("down");
    return QStringLiteral("steady");
}

}  // namespace detail

}  // namespace ilvor::insights
