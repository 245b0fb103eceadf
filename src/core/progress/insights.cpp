#include "core/progress/insights.h"

#include "core/base/clock.h"
#include "core/base/clock_days.h"
#include "core/storage/count_sums.h"
#include "core/base/format.h"
#include "core/marking/grading.h"
#include "core/library/library.h"
#include "core/papers/paper_files.h"
#include "core/papers/paper.h"
#include "core/storage/storage.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <unordered_map>
#include <string>
#include <string_view>
#include <tuple>

namespace ilvor::insights {

namespace {

double sum(const std::vector<int>& values, std::size_t from, std::size_t to)
{
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += values[i];
    return sum;
}

// The areas that pass the filter, stably sorted by the given order, at most
// `limit` of them.
std::vector<Area> pick_areas(const std::vector<Area>& areas, int limit,
                             const std::function<bool(const Area&)>& keep,
                             const std::function<bool(const Area&, const Area&)>& before)
{
    std::vector<Area> pool;
    std::copy_if(areas.begin(), areas.end(), std::back_inserter(pool), keep);
    std::stable_sort(pool.begin(), pool.end(), before);
    if (limit < 0) limit = 0;
    if (pool.size() > static_cast<std::size_t>(limit)) pool.resize(static_cast<std::size_t>(limit));
    return pool;
}

// The areas of the three groups in the order the strengths and the areas to
// practise take them from: topics, kinds, subjects.
std::vector<Area> all_areas(const Insights& summary)
{
    std::vector<Area> pool;
    for (const auto* group : {&summary.topics, &summary.kinds, &summary.subjects})
        pool.insert(pool.end(), group->begin(), group->end());
    return pool;
}

const QString SUBJECT = QStringLiteral("subject");
using storage::sums::KIND;
using storage::sums::TOPIC;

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

template <typename AscendingDays>
int longest_run(const AscendingDays& days)
{
    int best = 0;
    int run = 0;
    QDate previous;
    for (const QDate& day : days) {
        run = previous.isValid() && previous.addDays(1) == day ? run + 1 : 1;
        best = std::max(best, run);
        previous = day;
    }
    return best;
}

}  // namespace

int Area::percent() const
{
    return format::whole_percent(marks, max_marks);
}

int Insights::accuracy() const
{
    return format::whole_percent(right, counted);
}

std::vector<Area> strengths_among(const std::vector<Area>& areas, int limit)
{
    return pick_areas(
        areas, limit,
        [](const Area& a) { return a.answered >= MIN_FOR_STRENGTH && a.percent() >= 80; },
        [](const Area& a, const Area& b) {
            if (a.percent() != b.percent()) return a.percent() > b.percent();
            return a.answered > b.answered;
        });
}

std::vector<Area> needs_practice_among(const std::vector<Area>& areas, int limit)
{
    return pick_areas(
        areas, limit,
        [](const Area& a) { return a.answered >= MIN_FOR_PRACTICE && a.percent() < 70; },
        [](const Area& a, const Area& b) {
            if (a.percent() != b.percent()) return a.percent() < b.percent();
            return a.answered > b.answered;
        });
}

std::vector<Area> Insights::strengths(int limit) const
{
    return strengths_among(all_areas(*this), limit);
}

std::vector<Area> Insights::needs_practice(int limit) const
{
    return needs_practice_among(all_areas(*this), limit);
}

namespace {

// The questions of the paper files read so far, kept for the whole run with the
// bytes each was read from. A summary checks every paper its child took against
// the questions its counts were kept by: parsing them again on every call would
// cost more than all the rest of it, while reading the bytes to compare costs
// little. A file that could not be opened is not kept and is tried again next time.
class PaperShapes {
public:
    using Questions = std::vector<storage::QuestionShape>;
    struct Shape {
        Questions questions;
    };

    // The questions of the registered file, or none when it cannot be opened.
    std::shared_ptr<const Shape> open(const QString& path)
    {
        QByteArray bytes;
        try {
            bytes = paper::read_paper_file(path);
        } catch (const FileError&) {
        }
        if (!bytes.isEmpty()) {
            const auto found = shapes_.find(path);
            if (found != shapes_.end() && found->second.first == bytes) return found->second.second;
        }
        std::shared_ptr<const Shape> shape;
        try {
            storage::PaperRecord record;
            record.package_path = path;
            shape = std::make_shared<const Shape>(Shape{storage::question_shapes(library::open_paper(record).paper)});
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

// The registered versions the child took: no other version is named by its tests
// or its kept counts.
std::map<VersionKey, Registered> registered_versions(const storage::Database& db, qint64 student_id)
{
    std::map<VersionKey, Registered> versions;
    for (const storage::PaperRecord& record : db.taken_paper_versions(student_id))
        versions.emplace(VersionKey(record.paper_id.toStdString(), record.version),
                         Registered{record.subject, record.package_path});
    return versions;
}

// One kind or topic area of the child's answers on one paper version, as kept,
// with where it was first met: the attempt's start stamp and id, and the place in
// it (the part's place).
struct KeptArea {
    std::size_t first_started = 0;  // where the stamp begins in the stamps text
    std::size_t first_started_size = 0;
    qint64 first_attempt = 0;
    storage::sums::AreaPart part;  // its area &KIND, or &TOPIC for any other
};

// A kept count whose first-met stamp begins at `at` in the stamps text.
KeptArea as_kept(const storage::AreaCount& count, std::size_t at)
{
    return {at, count.first_started.size(), count.first_attempt,
            {count.area == KIND ? &KIND : &TOPIC, count.key, count.name, count.first_place, count.answered,
             count.right, count.marks, count.max_marks}};
}

void add_part(Area& area, const storage::sums::AreaPart& part)
{
    area.answered += part.answered;
    area.right += part.right;
    area.marks += part.marks;
    area.max_marks += part.max_marks;
}

// One scorable attempt read on its own.
struct Row {
    std::string started;
    qint64 id = 0;
    std::optional<QDate> day;
    int percent = 0;
    int answered = 0;
    const QString* subject = nullptr;  // none once the version is no longer registered
};

// One child's summary, made in passes over the kept counts: the days (totals,
// practice days, the week's answers), the newest tests, the older half of all
// tests, and the areas (subjects, kinds, topics).
class SummaryPasses {
public:
    SummaryPasses(const storage::Database& db, qint64 student_id, QDate today)
        : db_(db), student_id_(student_id), today_(today), week_start_(today.addDays(-6)),
          registered_(registered_versions(db, student_id))
    {
    }

    Insights run()
    {
        _read_days();
        _read_recent();
        const std::optional<std::pair<long long, int>> older = _older_half();
        _read_areas();
        _add_figures(older);
        _add_groups();
        return std::move(summary_);
    }

private:
    static constexpr std::size_t RECENT = 15;

    // A day's kept counts, as the passes after the first need them.
    struct KeptDay {
        std::string day;
        int tests = 0;
        long long percents = 0;
    };

    // Where the order of single tests or their days matter, a day's scorable
    // attempts are read one by one, oldest first (by start, then id).
    std::vector<Row> _rows_of(const std::string& day) const
    {
        std::vector<Row> rows;
        for (storage::DayTest& test : db_.day_tests(student_id_, day)) {
            const auto version = registered_.find(VersionKey(test.paper_id.toStdString(), test.paper_version));
            rows.push_back({std::move(test.started_at), test.id, stamp_days_.local_day_utf8(test.submitted_at),
                            format::whole_percent(test.score, test.max_score), test.answered,
                            version == registered_.end() ? nullptr : &version->second.subject});
        }
        std::sort(rows.begin(), rows.end(),
                  [](const Row& a, const Row& b) { return std::tie(a.started, a.id) < std::tie(b.started, b.id); });
        return rows;
    }

    // Only the answers of the week's days are kept: nothing reads those of any other.
    void _add_answers(const QDate& day, int answered)
    {
        if (day >= week_start_ && day <= today_) day_answers_[day] += answered;
    }

    void _practised_on(const QDate& day)
    {
        if (practice_days_.empty() || practice_days_.back() != day) practice_days_.push_back(day);
    }

    // The days practised on (a test with an answer handed in), and the answers of
    // the week's days. The local days of a plain day's tests with an answer run
    // from that of its first submission to that of its last while the clock's
    // offset stays the same; only a day whose answers may fall on more than one
    // of the week's days is read test by test.
    void _add_practice(const storage::DayCount& day)
    {
        if (day.tests == 0 || day.answered == 0) return;
        if (day.plain) {
            if (const auto span = stamp_days_.day_span(day.first_submitted, day.last_submitted)) {
                const auto& [first, last] = *span;
                _practised_on(first);
                _practised_on(last);
                if (first == last) {
                    _add_answers(first, day.answered);
                    return;
                }
                if (last < week_start_ || first > today_) return;
            }
        }
        for (const Row& row : _rows_of(day.day)) {
            if (!row.day || row.answered == 0) continue;
            _practised_on(*row.day);
            _add_answers(*row.day, row.answered);
        }
    }

    // The kept counts of every day tests were started on, in the order of the
    // start stamps, read once: the totals are summed from them, and of each day
    // only what the passes below need is kept (a child's decades of days are many).
    void _read_days()
    {
        db_.visit_day_counts(student_id_, [&](const storage::DayCount& day) {
            summary_.tests += day.tests;
            summary_.practice_tests += day.practice_tests;
            summary_.stars += day.stars;
            summary_.seconds += day.seconds;
            percent_sum_ += day.percents;
            summary_.questions += day.answered;
            summary_.counted += day.counted;
            summary_.right += day.right;
            summary_.perfect_tests += day.perfect;
            summary_.mistakes_tests += day.mistakes_tests;
            days_.push_back({day.day, day.tests, day.percents});
            _add_practice(day);
        });
        summary_.marked_answers = summary_.questions;
        std::sort(practice_days_.begin(), practice_days_.end());
        practice_days_.erase(std::unique(practice_days_.begin(), practice_days_.end()), practice_days_.end());
    }

    // The newest tests, read from the newest day back.
    void _read_recent()
    {
        std::vector<Row> recent;
        for (auto day = days_.rbegin(); day != days_.rend() && recent.size() < RECENT; ++day) {
            if (day->tests == 0) continue;
            std::vector<Row> rows = _rows_of(day->day);
            recent.insert(recent.begin(), rows.begin(), rows.end());
        }
        if (recent.size() > RECENT) recent.erase(recent.begin(), recent.end() - RECENT);
        for (const Row& row : recent)
            summary_.recent.push_back({row.day ? row.day->toString(Qt::ISODate) : QString(), row.percent,
                                       row.subject ? *row.subject : QString()});
    }

    // The sum of the percentages of the older half of all tests, and its size;
    // none without tests. Only the day the halves meet on is read test by test.
    std::optional<std::pair<long long, int>> _older_half() const
    {
        if (summary_.tests == 0) return std::nullopt;
        const int half = summary_.tests / 2;
        long long sum = 0;
        int counted = 0;
        for (const KeptDay& day : days_) {
            if (counted == half) break;
            if (counted + day.tests <= half) {
                counted += day.tests;
                sum += day.percents;
                continue;
            }
            for (const Row& row : _rows_of(day.day)) {
                if (counted == half) break;
                sum += row.percent;
                ++counted;
            }
        }
        return std::pair(sum, half);
    }

    // Whether area a was first met before b: by the start stamps as SQLite
    // compares them (UTF-8 bytes), then by attempt and place.
    bool _met_before(const KeptArea& a, const KeptArea& b) const
    {
        const int order = _stamp_at(a.first_started, a.first_started_size)
                              .compare(_stamp_at(b.first_started, b.first_started_size));
        if (order != 0) return order < 0;
        return std::tie(a.first_attempt, a.part.place) < std::tie(b.first_attempt, b.part.place);
    }

    std::string_view _stamp_at(std::size_t at, std::size_t size) const
    {
        return std::string_view(stamps_).substr(at, size);
    }

    KeptArea _keep_stamp(const storage::AreaCount& count)
    {
        KeptArea kept = as_kept(count, stamps_.size());
        stamps_.append(count.first_started);
        return kept;
    }

    // The subjects, made in the order the answers first met them: each counted
    // version's share goes to the subject it is registered with now (none once it
    // is no longer registered). The kind and topic areas of the versions still
    // registered whose file opens, made in the same way.
    void _read_areas()
    {
        std::map<VersionKey, std::vector<KeptArea>> kept;
        std::vector<std::pair<KeptArea, const QString*>> shares;  // with the subject of the version
        std::set<VersionKey> counted;                              // the versions with counted answers
        const QString no_subject;
        for (const storage::VersionArea& kept_area : db_.area_counts(student_id_)) {
            const storage::AreaCount& area = kept_area.count;
            VersionKey key(kept_area.paper_id.toStdString(), kept_area.version);
            KeptArea count = _keep_stamp(area);
            if (area.area == QLatin1String("paper")) {
                if (area.first_attempt == 0) continue;  // a paper tried without counted answers
                counted.insert(key);
                const auto version = registered_.find(key);
                shares.emplace_back(count, version == registered_.end() ? &no_subject : &version->second.subject);
                continue;
            }
            kept[std::move(key)].push_back(std::move(count));
        }
        std::stable_sort(shares.begin(), shares.end(),
                         [&](const auto& a, const auto& b) { return _met_before(a.first, b.first); });
        for (const auto& [share, subject] : shares)
            add_part(areas_[areas_.slot(SUBJECT, *subject, paper::subject_name(*subject))], share.part);

        std::vector<KeptArea> all = _version_areas(kept, counted);
        std::stable_sort(all.begin(), all.end(), [&](const KeptArea& a, const KeptArea& b) { return _met_before(a, b); });
        for (const KeptArea& count : all) {
            const storage::sums::AreaPart& part = count.part;
            add_part(areas_[part.area == &KIND ? areas_.slot(KIND, part.key, type_name(part.key))
                                               : areas_.slot(TOPIC, part.key, part.name)],
                     part);
        }
    }

    // The kind and topic areas of each counted version still registered whose
    // file opens. The counts kept for a version are those of the questions it was
    // registered with; should its file now say otherwise, its areas are counted
    // from its answers here.
    std::vector<KeptArea> _version_areas(const std::map<VersionKey, std::vector<KeptArea>>& kept,
                                         const std::set<VersionKey>& counted)
    {
        std::vector<KeptArea> all;
        // Many versions may name the same file: each file is read once per summary.
        std::map<QString, std::shared_ptr<const PaperShapes::Shape>> opened;
        for (const auto& [key, version] : registered_) {
            if (!counted.count(key)) continue;
            auto [found, first] = opened.try_emplace(version.path);
            if (first) found->second = paper_shapes().open(version.path);
            const std::shared_ptr<const PaperShapes::Shape> shape = found->second;
            if (!shape) continue;
            const QString paper_id = QString::fromStdString(key.first);
            if (db_.kept_questions(paper_id, key.second) == shape->questions) {
                const auto own = kept.find(key);
                if (own != kept.end()) all.insert(all.end(), own->second.begin(), own->second.end());
                continue;
            }
            for (const storage::AreaCount& count : db_.count_areas(student_id_, paper_id, key.second, shape->questions))
                all.push_back(_keep_stamp(count));
        }
        return all;
    }

    // The average, the trend, the streaks and the week's answers.
    void _add_figures(const std::optional<std::pair<long long, int>>& older)
    {
        if (summary_.tests > 0)
            summary_.average =
                static_cast<int>(format::round_half_even(static_cast<double>(percent_sum_) / summary_.tests));
        if (older)
            summary_.trend = detail::trend_of(static_cast<double>(older->first), older->second,
                                              static_cast<double>(percent_sum_ - older->first),
                                              summary_.tests - older->second);

        std::tie(summary_.streak, summary_.best_streak) = detail::streaks(practice_days_, today_);
        const auto answers_on = [&](const QDate& day) {
            const auto found = day_answers_.find(day);
            return found == day_answers_.end() ? 0 : found->second;
        };
        summary_.today_questions = answers_on(today_);
        for (int back = 6; back >= 0; --back) {
            const QDate day = today_.addDays(-back);
            summary_.week.push_back({QLocale::c().dayName(day.dayOfWeek(), QLocale::ShortFormat), answers_on(day)});
        }
    }

    // The areas of each group, in the order the summary shows them.
    void _add_groups()
    {
        summary_.subjects = areas_.group(SUBJECT);
        summary_.kinds = areas_.group(KIND);
        summary_.topics = areas_.group(TOPIC);
        std::stable_sort(summary_.subjects.begin(), summary_.subjects.end(), name_before);
        std::stable_sort(summary_.kinds.begin(), summary_.kinds.end(),
                         [](const Area& a, const Area& b) { return a.answered > b.answered; });
        std::stable_sort(summary_.topics.begin(), summary_.topics.end(), name_before);
    }

    const storage::Database& db_;
    const qint64 student_id_;
    const QDate today_;
    const QDate week_start_;
    const std::map<VersionKey, Registered> registered_;
    const clock::StampDays stamp_days_;

    Insights summary_;
    AreaMap areas_;
    std::vector<QDate> practice_days_;  // in the order met; sorted once all are in
    std::map<QDate, int> day_answers_;
    std::vector<KeptDay> days_;
    long long percent_sum_ = 0;
    std::string stamps_;  // first-met stamps, read as UTF-8 bytes and compared as SQLite compares them
};

}  // namespace

Insights insights(const storage::Database& db, qint64 student_id, std::optional<QDate> today)
{
    return SummaryPasses(db, student_id, today.value_or(clock::today())).run();
}

int best_run(const std::set<QDate>& days)
{
    return longest_run(days);
}

namespace detail {

std::pair<int, int> streaks(const std::vector<QDate>& days, QDate today)
{
    const auto practised = [&](const QDate& day) { return std::binary_search(days.begin(), days.end(), day); };
    int current = 0;
    QDate day = practised(today) ? today : today.addDays(-1);
    while (practised(day)) {
        ++current;
        day = day.addDays(-1);
    }
    return {current, longest_run(days)};
}

QString trend(const std::vector<int>& percents)
{
    const std::size_t n = percents.size();
    const std::size_t half = n / 2;
    return trend_of(sum(percents, 0, half), static_cast<int>(half), sum(percents, half, n), static_cast<int>(n - half));
}

QString trend_of(double older_sum, int older, double newer_sum, int newer)
{
    if (older + newer < 4) return {};
    const double early = older_sum / older;
    const double late = newer_sum / newer;
    if (late - early >= 5) return QStringLiteral("up");
    if (early - late >= 5) return QStringLiteral("down");
    return QStringLiteral("steady");
}

}  // namespace detail

}  // namespace ilvor::insights
