#pragma once
// The change funnel's steps: before the outermost transaction of a store commits,
// each kept table is brought up to date with the attempts and paper versions the
// transaction touched (as the connection's notes tell them), one step per table.
// Each step takes every noted attempt as it was and as it is (move), then does
// what is left once all are taken (finish).

#include "core/storage/count_sums.h"
#include "core/storage/day_sums.h"

#include <QString>

#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

struct sqlite3;

namespace ilvor::storage::changes {

// Whether the children are there, each looked up once per change.
class Children {
public:
    explicit Children(sqlite3* conn) : conn_(conn) {}
    bool there(qint64 student_id);

private:
    sqlite3* conn_;
    std::map<qint64, bool> known_;
};

// A noted attempt as it was before the transaction and as it is now, with what
// each side brings to the counts (a submitted attempt of a child that is there).
struct AttemptChange {
    sums::AttemptState before;
    sums::AttemptState after;
    bool before_counts = false;
    bool after_counts = false;
    sums::Totals totals_before;
    sums::Totals totals_after;
};

// Whether the transaction noted anything the counts follow.
bool anything_noted(sqlite3* conn);

// Every attempt the transaction touched, as it was and as it is.
std::vector<AttemptChange> noted_attempts(sqlite3* conn, Children& children);

// attempt_counts: each noted attempt's totals, written again.
void move_totals(sqlite3* conn, const std::vector<AttemptChange>& changes);

// subject_counts: the tests of each child and subject, and their shares.
class SubjectChanges {
public:
    explicit SubjectChanges(sqlite3* conn);
    // Versions registered, removed or given another subject: the tests taken on
    // them that the transaction did not touch go to their subject now.
    void move_registered_versions();
    void move(const AttemptChange& change);
    // Removes the subjects no test is left in.
    void finish();

private:
    QString _subject_now(const QString& paper_id, qint64 version);
    QString _subject_then(const QString& paper_id, qint64 version);
    void _add(qint64 student_id, const QString& subject, qint64 tests, double fractions);

    sqlite3* conn_;
    std::map<std::pair<QString, qint64>, QString> before_;  // a touched version's subject before ("": none)
    std::set<std::pair<qint64, QString>> changed_;
};

// day_counts: the days the noted attempts were started on, as they were and are.
class DayChanges {
public:
    DayChanges(sqlite3* conn, Children& children) : conn_(conn), children_(children) {}
    void move(const AttemptChange& change);
    // Brings each day up to date by difference where it can; the days of
    // children that are there it cannot, to be counted again from their tests.
    std::vector<std::pair<qint64, QString>> finish();

private:
    sqlite3* conn_;
    Children& children_;
    std::map<std::pair<qint64, QString>, sums::DayChange> days_;
};

// area_counts: a child's kinds, topics and share on each paper version.
class AreaChanges {
public:
    AreaChanges(sqlite3* conn, Children& children);
    ~AreaChanges();
    // Versions whose questions changed: counted again once the attempts are in.
    void note_reshaped_versions();
    void move(const AttemptChange& change);
    // Removes the areas emptied and finds the first meetings that moved; the
    // versions of children that are there to be counted again from their answers.
    std::vector<std::tuple<qint64, QString, qint64>> finish();

private:
    struct Statements;
    using Version = std::tuple<qint64, QString, qint64>;  // (student, paper, version)

    const sums::ShapeMap& _shape_of(const QString& paper_id, qint64 version);
    void _apply(const sums::AttemptState& state, const sums::Totals& totals, int sign);
    void _apply_part(const sums::AttemptState& state, const sums::AreaPart& part, bool met, int sign);
    void _take_out(const AttemptChange& change);
    void _put_in(const AttemptChange& change);
    void _remove_emptied();

    sqlite3* conn_;
    Children& children_;
    std::unique_ptr<Statements> statements_;
    std::set<Version> to_count_;    // counted again from the answers
    std::set<Version> left_;        // versions a scorable attempt left
    std::set<Version> taken_from_;  // versions a scorable attempt was taken out of
    // Versions whose areas one of these attempts met first, as it was.
    std::map<Version, std::set<qint64>> firsts_to_find_;
    std::map<std::pair<QString, qint64>, sums::ShapeMap> shapes_;
};

// A child's kind and topic areas on one version counted from its stored answers
// with the questions of `shape`.
std::vector<AreaCount> count_areas(sqlite3* conn, qint64 student_id, const QString& paper_id, qint64 version,
                                   const std::vector<QuestionShape>& shape);

}  // namespace ilvor::storage::changes
