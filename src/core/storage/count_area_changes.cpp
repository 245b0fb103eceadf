// The change funnel's step for area_counts: a child's kinds and topics on each
// paper version, and the version's share of its subject (count_changes.h).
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
#include "core/storage/count_changes.h"
#include "core/storage/progress_rows.h"
#include "core/storage/sqlite.h"

namespace ilvor::storage::changes {

using sums::AreaPart;
using sums::AttemptState;
using sums::PAPER;

struct AreaChanges::Statements {
    explicit Statements(sqlite3* conn)
        : first_of(conn,
                   "SELECT 1 FROM area_counts WHERE student_id = ? AND paper_id = ? AND paper_version = ? "
                   "AND first_attempt = ?"),
          area_row(conn,
                   "SELECT first_started, first_attempt FROM area_counts WHERE student_id = ? AND "
                   "paper_id = ? AND paper_version = ? AND area = ? AND key = ?"),
          insert_area(conn, rows::INSERT_AREA_SQL),
          add_area(conn,
                   "UPDATE area_counts SET answered = answered + ?, right_answers = right_answers + ?, "
                   "marks = marks + ?, max_marks = max_marks + ? WHERE student_id = ? AND paper_id = ? "
                   "AND paper_version = ? AND area = ? AND key = ?"),
          move_first(conn,
                     "UPDATE area_counts SET name = ?, first_started = ?, first_attempt = ?, first_place = ? "
                     "WHERE student_id = ? AND paper_id = ? AND paper_version = ? AND area = ? AND key = ?")
    {
    }
    sqlite::Statement first_of, area_row, insert_area, add_area, move_first;
};

AreaChanges::AreaChanges(sqlite3* conn, Children& children)
    : conn_(conn), children_(children), statements_(std::make_unique<Statements>(conn))
{
}

AreaChanges::~AreaChanges() = default;

void AreaChanges::note_reshaped_versions()
{
    // The areas of every child who took them (the few noted versions looked up in
    // the attempts, never the other way round).
    sqlite::Statement shapes(conn_,
                             "SELECT DISTINCT a.student_id, a.paper_id, a.paper_version FROM temp.touched_shapes s "
                             "CROSS JOIN attempts a ON a.paper_id = s.paper_id AND a.paper_version = s.version");
    while (shapes.step()) to_count_.emplace(shapes.get_int(0), shapes.get_text(1), shapes.get_int(2));
}

const sums::ShapeMap& AreaChanges::_shape_of(const QString& paper_id, qint64 version)
{
    const auto key = std::pair(paper_id, version);
    auto found = shapes_.find(key);
    if (found == shapes_.end())
        found = shapes_.emplace(key, sums::shape_map(rows::kept_questions(conn_, paper_id, version))).first;
    return found->second;
}

// Adds (sign 1) or takes away (sign -1) one part of an attempt's share of its
// version's areas; `met`: the attempt met the area (it may be its first meeting).
void AreaChanges::_apply_part(const AttemptState& state, const AreaPart& part, bool met, int sign)
{
    Statements& s = *statements_;
    s.area_row.reset();
    s.area_row.bind_all(state.student_id, state.paper_id, state.version, *part.area, part.key);
    if (!s.area_row.step()) {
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
        rows::insert_area(s.insert_area, state.student_id, state.paper_id, state.version, count);
        return;
    }
    AreaCount first;
    first.first_started = std::string(s.area_row.get_utf8(0));
    first.first_attempt = s.area_row.get_int(1);
    s.area_row.reset();
    s.add_area.reset();
    s.add_area.bind_all(sign * part.answered, sign * part.right, sign * part.marks, sign * part.max_marks,
                        state.student_id, state.paper_id, state.version, *part.area, part.key);
    s.add_area.run();
    if (sign > 0 && met && sums::VersionAreas::earlier(state.started, state.id, first)) {
        s.move_first.reset();
        s.move_first.bind_all(part.name, QString::fromStdString(state.started), state.id, part.place,
                              state.student_id, state.paper_id, state.version, *part.area, part.key);
        s.move_first.run();
    }
}

// Adds (sign 1) or takes away (sign -1) an attempt's share of its version's areas.
void AreaChanges::_apply(const AttemptState& state, const sums::Totals& totals, int sign)
{
    for (const AreaPart& part : sums::areas_of(_shape_of(state.paper_id, state.version), state.answers))
        _apply_part(state, part, true, sign);
    const AreaPart share{&PAPER, QString(), QString(), 0, totals.counted, totals.right, totals.marks, totals.max_marks};
    _apply_part(state, share, totals.counted != 0, sign);
}

void AreaChanges::_take_out(const AttemptChange& change)
{
    const AttemptState& before = change.before;
    const Version version(before.student_id, before.paper_id, before.version);
    if (!to_count_.count(version)) {
        _apply(before, change.totals_before, -1);
        // Where this attempt met an area first, the first meeting is looked for again.
        Statements& s = *statements_;
        s.first_of.reset();
        s.first_of.bind_all(before.student_id, before.paper_id, before.version, before.id);
        if (s.first_of.step()) firsts_to_find_[version].insert(before.id);
    }
    left_.insert(version);
    taken_from_.insert(version);
}

void AreaChanges::_put_in(const AttemptChange& change)
{
    const AttemptState& after = change.after;
    const Version version(after.student_id, after.paper_id, after.version);
    if (!to_count_.count(version)) _apply(after, change.totals_after, 1);
    left_.erase(version);
}

void AreaChanges::move(const AttemptChange& change)
{
    if (change.before_counts && change.before.scorable()) _take_out(change);
    if (change.after_counts && change.after.scorable()) _put_in(change);
}

// Areas no counted answer is left in; every area of a version no scorable test is left on.
void AreaChanges::_remove_emptied()
{
    for (const auto& [student_id, paper_id, version] : taken_from_) {
        if (to_count_.count({student_id, paper_id, version})) continue;
        sqlite::Statement(conn_,
                          "DELETE FROM area_counts WHERE student_id = ? AND paper_id = ? AND paper_version = ? "
                          "AND area != 'paper' AND answered <= 0")
            .bind_all(student_id, paper_id, version)
            .run();
    }
    for (const auto& [student_id, paper_id, version] : left_) {
        if (to_count_.count({student_id, paper_id, version})) continue;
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
}

namespace {

// Finds again where a child's areas on a version were first met, for those whose
// first meeting was one of the attempts `ids` before a change: the version's
// scorable tests are read in the order of their start, each with its answers,
// until every such area has met one (most often the first test read).
void find_firsts(sqlite3* conn, qint64 student_id, const QString& paper_id, qint64 version,
                 const std::set<qint64>& ids, const sums::ShapeMap& shape)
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
    sqlite::Statement answers(conn, rows::MARKED_ANSWERS_SQL);
    while (!pending.empty() && tests.step()) {
        const qint64 id = tests.get_int(0);
        const QString started = tests.get_text(1);
        const std::vector<sums::Answer> marked = rows::marked_answers(answers, id);
        for (const AreaPart& part : sums::areas_of(shape, marked))
            if (pending.erase({*part.area, part.key})) set_first(*part.area, part.key, part.name, started, id, part.place);
        if (sums::totals_of(marked).counted != 0 && pending.erase({PAPER, QString()}))
            set_first(PAPER, QString(), QString(), started, id, 0);
    }
    // Met by none (a paper's share with no counted answer left): no first meeting.
    for (const auto& [area, key] : pending) set_first(area, key, QString(), QString(), 0, 0);
}

}  // namespace

std::vector<std::tuple<qint64, QString, qint64>> AreaChanges::finish()
{
    _remove_emptied();
    for (const auto& [key, ids] : firsts_to_find_) {
        const auto& [student_id, paper_id, version] = key;
        if (!to_count_.count(key) && children_.there(student_id))
            find_firsts(conn_, student_id, paper_id, version, ids, _shape_of(paper_id, version));
    }
    std::vector<Version> to_count;
    for (const Version& version : to_count_)
        if (children_.there(std::get<0>(version))) to_count.push_back(version);
    return to_count;
}

}  // namespace ilvor::storage::changes
