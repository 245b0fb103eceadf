#include "core/insights.h"

#include "core/clock.h"
#include "core/format.h"
#include "core/grading.h"
#include "core/library.h"
#include "core/paper.h"
#include "core/storage.h"

#include "core/sqlite.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <algorithm>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <string>
#include <string_view>
#include <tuple>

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

QString type_name(const QString& type)
{
    const QString* name = paper::TYPE_NAMES.find(type);
    return name ? *name : type;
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

// The questions of the paper files read so far, kept for the whole run with the
// bytes each was read from. A summary checks every paper its child took against
// the questions its counts were kept by: parsing them again on every call would
// cost more than all the rest of it, while reading the bytes to compare costs
// little. A file that could not be opened is not kept and is tried again next time.
class PaperShapes {
public:
    using Shape = std::vector<storage::QuestionShape>;

    // The questions of the registered file, or none when it cannot be opened.
    std::shared_ptr<const Shape> open(const QString& path)
    {
        QFile file(path);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        file.close();
        if (!bytes.isEmpty()) {
            const auto found = shapes_.find(path);
            if (found != shapes_.end() && found->second.first == bytes) return found->second.second;
        }
        std::shared_ptr<const Shape> shape;
        try {
            storage::PaperRecord record;
            record.package_path = path;
            shape = std::make_shared<const Shape>(storage::question_shapes(library::open_paper(record).paper));
        } catch (const std::exception&) {
            // A missing or broken paper file only leaves out its kinds and topics.
            return nullptr;
        }
        // Kept with the bytes read before it was opened: should the file change in
        // between, the next summary finds other bytes and opens it again.
        if (!bytes.isEmpty()) {
            if (shapes_.size() >= MAX_KEPT) shapes_.clear();
            shapes_.insert_or_assign(path, std::pair(bytes, shape));
        }
        return shape;
    }

private:
    static constexpr std::size_t MAX_KEPT = 4096;
    std::unordered_map<QString, std::pair<QByteArray, std::shared_ptr<const Shape>>> shapes_;
};

PaperShapes& paper_shapes()
{
    static PaperShapes shapes;
    return shapes;
}

// A registered paper version as the summary reads it: its subject and its file.
struct Registered {
    QString subject;
    QString path;
};
using VersionKey = std::pair<std::string, long long>;

std::map<VersionKey, Registered> registered_versions(const storage::Database& db)
{
    std::map<VersionKey, Registered> versions;
    sqlite::Statement query(db.conn(), "SELECT paper_id, version, subject, package_path FROM papers");
    while (query.step())
        versions.emplace(VersionKey(query.get_utf8(0), query.get_int(1)),
                         Registered{query.get_text(2), query.get_text(3)});
    return versions;
}

// The questions every paper version's counts were kept by.
std::map<VersionKey, PaperShapes::Shape> stored_shapes(const storage::Database& db)
{
    std::map<VersionKey, PaperShapes::Shape> shapes;
    sqlite::Statement query(db.conn(),
                            "SELECT paper_id, version, question_id, type, topic FROM paper_questions "
                            "ORDER BY paper_id, version, place");
    while (query.step())
        shapes[VersionKey(query.get_utf8(0), query.get_int(1))].push_back(
            {query.get_text(2), query.get_text(3), query.get_text(4)});
    return shapes;
}

// One kind or topic area of the child's answers on one paper version, as kept,
// with where it was first met: the attempt's start stamp and id, and the place in it.
struct KeptArea {
    std::size_t first_started = 0;  // where the stamp begins in the stamps text
    std::size_t first_started_size = 0;
    qint64 first_attempt = 0;
    qint64 first_place = 0;
    bool kind = false;
    QString key;
    QString name;
    int answered = 0;
    int right = 0;
    double marks = 0;
    double max_marks = 0;
};

}  // namespace

Insights insights(const storage::Database& db, qint64 student_id, std::optional<QDate> today)
{
    const QDate day_today = today.value_or(clock::today());

    Insights summary;
    AreaMap areas;
    const std::map<VersionKey, Registered> registered = registered_versions(db);
    std::set<VersionKey> counted_versions;  // the versions of the scorable attempts with counted answers
    std::set<QDate> practice_days;
    std::map<QDate, int> day_answers;
    std::vector<int> percents;
    constexpr std::size_t RECENT = 15;
    const detail::StampDays stamp_days;
    std::string stamps;  // start stamps, read as UTF-8 bytes and compared as SQLite compares them
    const auto stamp_at = [&](std::size_t at, std::size_t size) { return std::string_view(stamps).substr(at, size); };

    // The scorable attempts, oldest first (by start, then id): the order every total
    // is counted in, with the counts kept for each. Read in the table's order and
    // sorted here; they nearly always come sorted already. A NULL reads as 0 (or as
    // no text) wherever that is what the summary takes it for.
    {
        struct Row {
            std::size_t started = 0;  // where its start stamp begins in `stamps`
            std::size_t started_size = 0;
            qint64 id = 0;
            const QString* subject = nullptr;  // none once the version is no longer registered
            VersionKey version;
            std::optional<QDate> day;
            double score = 0;
            double max_score = 0;
            int answered = 0;
            int right = 0;
            double marks = 0;
            double max_marks = 0;
        };
        std::vector<Row> rows;
        sqlite::Statement query(db.conn(),
                                "SELECT a.id, a.paper_id, a.paper_version, a.started_at, a.submitted_at, a.score, "
                                "a.max_score, a.time_taken_s, a.mode, c.marked, c.answered, c.right_answers, c.marks, "
                                "c.max_marks\n"
                                "FROM attempts a LEFT JOIN attempt_counts c ON c.attempt_id = a.id\n"
                                "WHERE a.student_id = ? AND a.submitted_at IS NOT NULL");
        query.bind(1, student_id);
        while (query.step()) {
            summary.marked_answers += static_cast<int>(query.get_int(9));
            const double max_score = query.get_double(6);
            if (max_score == 0) continue;  // no maximum, or 0
            const double score = query.get_double(5);
            summary.tests += 1;
            if (query.get_utf8(8) == "practice") summary.practice_tests += 1;
            summary.stars += grading::stars_for(score, max_score);
            summary.seconds += static_cast<int>(query.get_int(7));
            VersionKey key(query.get_utf8(1), query.get_int(2));
            const auto version = registered.find(key);
            const std::string_view started = query.get_utf8(3);
            rows.push_back({stamps.size(), started.size(), query.get_int(0),
                            version == registered.end() ? nullptr : &version->second.subject, std::move(key),
                            stamp_days.local_day_utf8(query.get_utf8(4)), score, max_score,
                            static_cast<int>(query.get_int(10)), static_cast<int>(query.get_int(11)),
                            query.get_double(12), query.get_double(13)});
            stamps.append(started);
        }
        const auto before = [&](const Row& a, const Row& b) {
            const int order = stamp_at(a.started, a.started_size).compare(stamp_at(b.started, b.started_size));
            if (order != 0) return order < 0;
            return a.id < b.id;
        };
        if (!std::is_sorted(rows.begin(), rows.end(), before)) std::sort(rows.begin(), rows.end(), before);
        percents.reserve(rows.size());
        const QString no_subject;
        for (const Row& row : rows) {
            percents.push_back(format::whole_percent(row.score, row.max_score));
            if (row.day) practice_days.insert(practice_days.end(), *row.day);
            if (row.answered == 0) continue;
            counted_versions.insert(row.version);
            summary.questions += row.answered;
            summary.right += row.right;
            const QString& subject = row.subject ? *row.subject : no_subject;
            Area& area = areas[areas.slot(SUBJECT, subject, paper::subject_name(subject))];
            area.answered += row.answered;
            area.right += row.right;
            area.marks += row.marks;
            area.max_marks += row.max_marks;
            if (row.day) day_answers[*row.day] += row.answered;
        }
        // Day texts are written only for the attempts the list keeps.
        for (std::size_t i = rows.size() > RECENT ? rows.size() - RECENT : 0; i < rows.size(); ++i) {
            const Row& row = rows[i];
            summary.recent.push_back({row.day ? row.day->toString(Qt::ISODate) : QString(), percents[i],
                                      row.subject ? *row.subject : QString()});
        }
    }

    // The kind and topic areas of the paper versions still registered whose file
    // opens, made in the order the answers first met them. The counts kept for a
    // version are those of the questions it was registered with; should its file
    // now say otherwise, its areas are counted from its answers here.
    {
        std::map<VersionKey, std::vector<KeptArea>> kept;
        sqlite::Statement query(db.conn(),
                                "SELECT paper_id, paper_version, area, key, name, first_started, first_attempt, "
                                "first_place, answered, right_answers, marks, max_marks FROM area_counts "
                                "WHERE student_id = ?");
        query.bind(1, student_id);
        while (query.step()) {
            const std::string_view started = query.get_utf8(5);
            kept[VersionKey(query.get_utf8(0), query.get_int(1))].push_back(
                {stamps.size(), started.size(), query.get_int(6), query.get_int(7), query.get_utf8(2) == "kind",
                 query.get_text(3), query.get_text(4), static_cast<int>(query.get_int(8)),
                 static_cast<int>(query.get_int(9)), query.get_double(10), query.get_double(11)});
            stamps.append(started);
        }
        std::vector<KeptArea> all;
        std::optional<std::map<VersionKey, PaperShapes::Shape>> stored;
        for (const auto& [key, version] : registered) {
            if (!counted_versions.count(key)) continue;
            const std::shared_ptr<const PaperShapes::Shape> shape = paper_shapes().open(version.path);
            if (!shape) continue;
            if (!stored) stored = stored_shapes(db);
            const auto found = stored->find(key);
            const auto own = kept.find(key);
            if (found != stored->end() && found->second == *shape) {
                if (own != kept.end()) all.insert(all.end(), own->second.begin(), own->second.end());
                continue;
            }
            const QString paper_id = QString::fromStdString(key.first);
            for (const storage::AreaCount& count : storage::count_areas(db.conn(), student_id, paper_id, key.second, *shape)) {
                all.push_back({stamps.size(), count.first_started.size(), count.first_attempt, count.first_place,
                               count.area == KIND, count.key, count.name, count.answered, count.right, count.marks,
                               count.max_marks});
                stamps.append(count.first_started);
            }
        }
        std::stable_sort(all.begin(), all.end(), [&](const KeptArea& a, const KeptArea& b) {
            const int order = stamp_at(a.first_started, a.first_started_size)
                                  .compare(stamp_at(b.first_started, b.first_started_size));
            if (order != 0) return order < 0;
            return std::tie(a.first_attempt, a.first_place) < std::tie(b.first_attempt, b.first_place);
        });
        for (const KeptArea& count : all) {
            Area& area = areas[count.kind ? areas.slot(KIND, count.key, type_name(count.key))
                                          : areas.slot(TOPIC, count.key, count.name)];
            area.answered += count.answered;
            area.right += count.right;
            area.marks += count.marks;
            area.max_marks += count.max_marks;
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
