#pragma once
// The sums the kept progress counts are made of, free of SQL: what one attempt's
// marked answers add up to (its totals, and what they bring to each kind and topic
// of its paper version), and how a version's areas add up over the attempts.
// The change funnel and counting afresh both add with these, so that a count kept
// by difference and one made from scratch agree.
//
// Per answer: it counts (a "counted" answer) when it has a maximum other than 0
// and waits for no parent's mark; the child answered it when it has a maximum
// other than 0 and its response is not blank (blank_response).

#include "core/storage/storage.h"

#include <QString>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ilvor::storage::sums {

constexpr std::string_view QUEUED = "queued";
// The papers of tests made from a child's mistakes.
constexpr std::string_view MISTAKES_PREFIX = "mistakes-";
inline const QString KIND = QStringLiteral("kind");
inline const QString TOPIC = QStringLiteral("topic");
inline const QString PAPER = QStringLiteral("paper");

// One marked answer (a maximum stored) as the counts read it.
struct Answer {
    std::string question_id;  // UTF-8, put in order by utf16_less
    double got = 0;           // a score of NULL reads as 0
    double worth = 0;
    bool queued = false;
    bool blank = true;

    bool counted() const { return worth != 0 && !queued; }
};

// What one submitted attempt adds to the counts.
struct Totals {
    int answered = 0;  // answered by the child
    int counted = 0;
    int right = 0;
    double marks = 0;
    double max_marks = 0;
};

Totals totals_of(const std::vector<Answer>& answers);

// A paper version's questions by id (the first of two with one id), with each
// topic's key.
struct ShapeQuestion {
    QString type;
    QString topic;
    QString topic_key;
};
using ShapeMap = std::unordered_map<std::string, ShapeQuestion>;

ShapeMap shape_map(const std::vector<QuestionShape>& shape);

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
std::vector<AreaPart> areas_of(const ShapeMap& shape, const std::vector<Answer>& answers);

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

// Whether UTF-8 text `a` comes before `b` in the order of their UTF-16 code units,
// the order QString compares in (and so the order get_responses lists answers in).
bool utf16_less(std::string_view a, std::string_view b);
void sort_answers(std::vector<Answer>& answers);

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
    std::vector<AttemptCount::Area> of(const RecountShape& shape, const std::vector<Answer>& answers);

private:
    std::vector<int> places_;  // by area: its place among those met, or -1
};

// What an attempt's answers come to, with the questions of `shape` when its
// version has them kept; `answers` are put in question id order first.
AttemptCount count_attempt(const RecountShape* shape, std::vector<Answer>& answers, AttemptAreas& areas);

}  // namespace ilvor::storage::sums
