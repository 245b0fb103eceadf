#include "core/insights.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/grading.h"
#include "core/library.h"
#include "core/paper.h"
#include "core/storage.h"

#include <QLocale>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>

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

// One paper version as opened for the summary: the paper, or none when it is not
// registered or cannot be opened, and the areas of its questions by question id,
// worked out the first time an answer to each question is counted. An ordered map:
// comparing short question ids costs less than hashing them.
struct OpenedPaper {
    std::unique_ptr<paper::Paper> paper;
    std::map<QString, QuestionAreas> areas;
};

// Opens each paper version at most once per summary; a failure is not tried again.
class PaperCache {
public:
    explicit PaperCache(const storage::Database& db) : db_(db) {}

    OpenedPaper& get(const QString& paper_id, long long version)
    {
        const auto [it, fresh] = papers_.try_emplace({paper_id, version});
        if (fresh) {
            if (const auto record = db_.get_paper(paper_id, version)) {
                try {
                    it->second.paper = std::make_unique<paper::Paper>(library::open_paper(*record).paper);
                } catch (const std::exception&) {
                    // A missing or broken paper file only leaves out its kinds and topics.
                }
            }
        }
        return it->second;
    }

private:
    const storage::Database& db_;
    std::map<std::pair<QString, long long>, OpenedPaper> papers_;
};

// The question of a paper with this id, or none when the paper lacks it.
const paper::Question* find_question(const paper::Paper& paper, const QString& qid)
{
    try {
        return &paper.question(qid);
    } catch (const KeyError&) {
        return nullptr;
    }
}

QString type_name(const QString& type)
{
    const QString* name = paper::TYPE_NAMES.find(type);
    return name ? *name : type;
}

// Looks up (making when missing) the kind area, then the topic area, of one question.
QuestionAreas question_areas(const paper::Paper& paper, const QString& qid, AreaMap& areas)
{
    QuestionAreas found;
    const paper::Question* question = find_question(paper, qid);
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

Insights insights(const storage::Database& db, qint64 student_id, std::optional<QDate> today)
{
    const QDate day_today = today.value_or(clock::today());
    std::vector<storage::Attempt> attempts = db.list_attempts(student_id);
    std::reverse(attempts.begin(), attempts.end());  // oldest first

    Insights summary;
    AreaMap areas;
    PaperCache papers(db);
    std::set<QDate> practice_days;
    std::map<QDate, int> day_answers;
    std::vector<int> percents;
    std::vector<std::optional<QDate>> scored_days;  // beside percents

    for (const storage::Attempt& attempt : attempts) {
        if (!attempt.max_score || *attempt.max_score == 0) continue;
        const double max_score = *attempt.max_score;
        const double score = attempt.score.value_or(0.0);
        summary.tests += 1;
        if (attempt.mode == storage::MODE_PRACTICE) summary.practice_tests += 1;
        summary.stars += grading::stars_for(score, max_score);
        summary.seconds += static_cast<int>(attempt.time_taken_s.value_or(0));

        const std::optional<QDate> day = detail::local_day(attempt.submitted_at.value_or(QString()));
        const int percent = format::whole_percent(score, max_score);
        percents.push_back(percent);
        summary.recent.push_back({QString(), percent, attempt.subject});
        scored_days.push_back(day);
        if (day) practice_days.insert(*day);

        OpenedPaper& opened = papers.get(attempt.paper_id, attempt.paper_version);
        std::optional<std::size_t> subject;  // made with the attempt's first counted answer
        for (const auto& [qid, answer] : db.get_marks(attempt.id)) {
            if (answer.status == grading::QUEUED || !answer.max_score) continue;
            const double got = answer.score.value_or(0.0);
            const double worth = *answer.max_score;
            if (worth == 0) continue;

            const bool full_marks = got >= worth;
            summary.questions += 1;
            if (full_marks) summary.right += 1;
            if (day) day_answers[*day] += 1;

            if (!subject) subject = areas.slot(SUBJECT, attempt.subject, paper::subject_name(attempt.subject));
            add_answer(areas[*subject], full_marks, got, worth);
            if (!opened.paper) continue;
            auto question = opened.areas.lower_bound(qid);
            if (question == opened.areas.end() || question->first != qid)
                question = opened.areas.emplace_hint(question, qid, question_areas(*opened.paper, qid, areas));
            if (question->second.kind) add_answer(areas[*question->second.kind], full_marks, got, worth);
            if (question->second.topic) add_answer(areas[*question->second.topic], full_marks, got, worth);
        }
    }

    if (!percents.empty()) {
        double sum = 0;
        for (int p : percents) sum += p;
        summary.average = static_cast<int>(format::round_half_even(sum / static_cast<double>(percents.size())));
    }
    summary.trend = detail::trend(percents);
    // Day texts are written only for the attempts the list keeps.
    constexpr std::size_t RECENT = 15;
    const std::size_t dropped = summary.recent.size() > RECENT ? summary.recent.size() - RECENT : 0;
    summary.recent.erase(summary.recent.begin(), summary.recent.begin() + static_cast<std::ptrdiff_t>(dropped));
    for (std::size_t i = 0; i < summary.recent.size(); ++i)
        if (const auto& day = scored_days[dropped + i]) summary.recent[i].day = day->toString(Qt::ISODate);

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
