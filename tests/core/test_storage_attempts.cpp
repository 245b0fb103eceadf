// Attempts: the life cycle from start through autosave, submission and a parent's
// marks, listing and deleting, failures that leave nothing behind, and the
// per-subject progress summary.
#include "core/base/clock.h"
#include "core/marking/grading.h"
#include "core/papers/paper.h"
#include "core/storage/sqlite.h"
#include "core/storage/storage.h"
#include "support/storage_sql.h"
#include "support/temp_data_dir.h"

#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <sqlite3.h>
#include "support/qt_printers.h"

using namespace ilvor;
using grading::AttemptResult;
using grading::QuestionResult;
using ilvor::storage::Attempt;
using ilvor::storage::Database;
using ilvor::storage::StoredAnswer;
using ilvor::testing::sql_exec;
using ilvor::testing::sql_int;
using ilvor::testing::sql_text;
using json::Json;

namespace {

QDateTime at(int hour, int minute, int second)
{
    return QDateTime(QDate(2025, 1, 10), QTime(hour, minute, second), Qt::UTC);
}

paper::Paper make_paper(const QString& id, const QString& subject, long long version = 1)
{
    paper::Paper paper;
    paper.paper_id = id;
    paper.version = version;
    paper.title = QStringLiteral("Title of ") + id;
    paper.grade = 2;
    paper.subject = subject;
    paper.total_marks = 6;
    return paper;
}

// A one-question result scoring `score` of `max`.
AttemptResult single_result(double score, double max)
{
    return AttemptResult{{QuestionResult{QStringLiteral("q1"), score, max, grading::AUTO}}};
}

struct StorageAttempts : ::testing::Test {
    ilvor::testing::TempDataDir dir;
    Database db{dir.file(QStringLiteral("ilvor.db"))};
    qint64 child = db.add_student(QStringLiteral("Asha"), 2).id;
    paper::Paper maths = make_paper(QStringLiteral("maths-1"), QStringLiteral("mathematics"));

    StorageAttempts() { db.register_paper(maths, QStringLiteral("/papers/maths-1/v1/paper.json"), storage::ORIGIN_SAMPLE); }

    std::optional<QString> graded_at(qint64 attempt, const char* question)
    {
        auto query = ilvor::testing::DatabasePeek(db).statement("SELECT graded_at FROM responses WHERE attempt_id = ? AND question_id = ?");
        query.bind_all(attempt, QString::fromLatin1(question));
        query.step();
        return query.get_optional_text(0);
    }
    std::optional<QString> stored_text(qint64 attempt, const char* question)
    {
        auto query = ilvor::testing::DatabasePeek(db).statement("SELECT response_json FROM responses WHERE attempt_id = ? AND question_id = ?");
        query.bind_all(attempt, QString::fromLatin1(question));
        if (!query.step()) return std::nullopt;
        return query.get_optional_text(0);
    }
};

}  // namespace

TEST_F(StorageAttempts, LifeCycleFromStartToTheLastMark)
{
    qint64 id = 0;
    {
        clock::FixedClock now(at(9, 0, 0));
        id = db.start_attempt(child, maths);
    }
    const Attempt started{id, child, "maths-1", 1, "2025-01-10T09:00:00+00:00", std::nullopt, "in_progress",
                          std::nullopt, std::nullopt, std::nullopt, "Title of maths-1", "mathematics", "test"};
    EXPECT_EQ(db.get_attempt(id), started);
    EXPECT_TRUE(db.list_attempts().empty());
    EXPECT_EQ(db.list_attempts(child, false), std::vector<Attempt>{started});

    // Autosave: one row per question, holding the latest text only.
    db.save_response(id, QStringLiteral("q1"), Json::array({"a", "b"}));
    EXPECT_EQ(stored_text(id, "q1"), R"(["a", "b"])");
    db.save_response(id, QStringLiteral("q1"), Json("b"));
    db.save_response(id, QStringLiteral("q9"), Json("left over"));
    EXPECT_EQ(db.get_responses(id).at("q1"), (StoredAnswer{Json("b"), {}, {}, {}, {}}));
    EXPECT_EQ(sql_int(db, "SELECT COUNT(*) FROM responses"), 2);

    // Submission: q2 waits for a grown-up, q3 has no answer at all.
    const AttemptResult result{{QuestionResult{"q1", 1.0, 1, grading::AUTO},
                                QuestionResult{"q2", std::nullopt, 2, grading::QUEUED},
                                QuestionResult{"q3", 0.0, 3, grading::AUTO}}};
    {
        clock::FixedClock now(at(9, 10, 0));
        db.submit_attempt(id, {{"q1", Json("b")}, {"q2", Json("caf\u00e9")}, {"not marked", Json(1)}}, result, 95);
    }
    Attempt submitted = started;
    submitted.submitted_at = "2025-01-10T09:10:00+00:00";
    submitted.status = "grading_pending";
    submitted.score = 1;
    submitted.max_score = 6;
    submitted.time_taken_s = 95;
    EXPECT_EQ(db.get_attempt(id), submitted);

    auto answers = db.get_responses(id);
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers.at("q1"), (StoredAnswer{Json("b"), 1.0, 1.0, "auto", {}}));
    EXPECT_EQ(answers.at("q2"), (StoredAnswer{Json("caf\u00e9"), {}, 2.0, "queued", {}}));
    EXPECT_EQ(answers.at("q3"), (StoredAnswer{Json(), 0.0, 3.0, "auto", {}}));
    EXPECT_EQ(answers.at("q9"), (StoredAnswer{Json("left over"), {}, {}, {}, {}}));
    EXPECT_EQ(stored_text(id, "q2"), R"("caf\u00e9")");
    EXPECT_EQ(stored_text(id, "q3"), "null");
    EXPECT_EQ(graded_at(id, "q1"), "2025-01-10T09:10:00+00:00");
    EXPECT_EQ(graded_at(id, "q2"), std::nullopt);

    // A later autosave changes the text only.
    db.save_response(id, QStringLiteral("q1"), Json("c"));
    EXPECT_EQ(db.get_responses(id).at("q1"), (StoredAnswer{Json("c"), 1.0, 1.0, "auto", {}}));

    // The parent marks the queued answer: the attempt is worked out again.
    {
        clock::FixedClock now(at(18, 0, 0));
        db.override_score(id, QStringLiteral("q2"), 2);
    }
    submitted.status = "graded";
    submitted.score = 3;
    EXPECT_EQ(db.get_attempt(id), submitted);
    EXPECT_EQ(db.get_responses(id).at("q2"), (StoredAnswer{Json("caf\u00e9"), 2.0, 2.0, "parent_override", {}}));
    EXPECT_EQ(graded_at(id, "q2"), "2025-01-10T18:00:00+00:00");

    // Marks of the program can be changed too; a graded attempt stays graded.
    db.override_score(id, QStringLiteral("q3"), 2.5);
    submitted.score = 5.5;
    EXPECT_EQ(db.get_attempt(id), submitted);
    EXPECT_EQ(db.list_attempts(child), std::vector<Attempt>{submitted});
}

TEST_F(StorageAttempts, ResubmittingReplacesEverything)
{
    const qint64 id = db.start_attempt(child, maths, storage::MODE_PRACTICE);
    db.submit_attempt(id, {{"q1", Json("x")}}, single_result(0, 1), 10);
    db.override_score(id, QStringLiteral("q1"), 1);
    db.submit_attempt(id, {{"q1", Json("y")}},
                      AttemptResult{{QuestionResult{"q1", std::nullopt, 1, grading::QUEUED}}}, 20);
    const auto attempt = db.get_attempt(id);
    EXPECT_EQ(attempt->status, "grading_pending");
    EXPECT_EQ(attempt->score, 0.0);
    EXPECT_EQ(attempt->time_taken_s, 20);
    EXPECT_EQ(attempt->mode, "practice");
    EXPECT_EQ(db.get_responses(id).at("q1"), (StoredAnswer{Json("y"), {}, 1.0, "queued", {}}));
    EXPECT_EQ(graded_at(id, "q1"), std::nullopt);
}

TEST_F(StorageAttempts, ParentMarksOutsideTheRangeAreRefused)
{
    const qint64 id = db.start_attempt(child, maths);
    db.submit_attempt(id, {}, AttemptResult{{QuestionResult{"q1", std::nullopt, 2, grading::QUEUED}}}, 5);
    for (const double mark : {2.5, -0.5, std::nan("")}) {
        try {
            db.override_score(id, QStringLiteral("q1"), mark);
            FAIL() << "mark accepted: " << mark;
        } catch (const ValueError& e) {
            EXPECT_EQ(e.message(), "Mark must be between 0 and the question's marks");
        }
    }
    EXPECT_EQ(db.get_responses(id).at("q1").status, "queued");
    EXPECT_EQ(db.get_attempt(id)->status, "grading_pending");

    try {
        db.override_score(id, QStringLiteral("q7"), 0);
        FAIL() << "mark for a missing answer accepted";
    } catch (const KeyError& e) {
        EXPECT_EQ(e.key(), "q7");
    }

    db.override_score(id, QStringLiteral("q1"), 2);  // the maximum itself is allowed
    EXPECT_EQ(db.get_attempt(id)->score, 2.0);

    // An answer that was only autosaved has no maximum: only 0 is a valid mark.
    const qint64 open = db.start_attempt(child, maths);
    db.save_response(open, QStringLiteral("q1"), Json("x"));
    EXPECT_THROW(db.override_score(open, QStringLiteral("q1"), 0.5), ValueError);
    db.override_score(open, QStringLiteral("q1"), 0);
    EXPECT_EQ(db.get_responses(open).at("q1").status, "parent_override");
}

TEST_F(StorageAttempts, ListsAreNewestFirstAndKeepRemovedPapersReadable)
{
    const qint64 brother = db.add_student(QStringLiteral("Bo"), 3).id;
    qint64 early = 0, same_a = 0, same_b = 0, other = 0;
    {
        clock::FixedClock now(at(8, 0, 0));
        early = db.start_attempt(child, maths);
    }
    {
        clock::FixedClock now(at(9, 0, 0));
        same_a = db.start_attempt(child, maths);
        same_b = db.start_attempt(child, maths, storage::MODE_PRACTICE);
        other = db.start_attempt(brother, make_paper(QStringLiteral("gone"), QStringLiteral("english")));
    }
    for (const qint64 id : {early, same_a, same_b, other}) db.submit_attempt(id, {}, single_result(1, 2), 30);

    auto ids = [](const std::vector<Attempt>& attempts) {
        std::vector<qint64> result;
        for (const Attempt& attempt : attempts) result.push_back(attempt.id);
        return result;
    };
    EXPECT_EQ(ids(db.list_attempts(child)), (std::vector<qint64>{same_b, same_a, early}));
    EXPECT_EQ(ids(db.list_attempts()), (std::vector<qint64>{other, same_b, same_a, early}));

    // "gone" was never registered: its title is its id and its subject empty.
    const auto gone = db.get_attempt(other);
    EXPECT_EQ(gone->paper_title, "gone");
    EXPECT_EQ(gone->subject, "");
    db.remove_paper(QStringLiteral("maths-1"));
    EXPECT_EQ(db.get_attempt(early)->paper_title, "maths-1");
    EXPECT_EQ(db.list_attempts(child).size(), 3u);

    EXPECT_EQ(db.get_attempt(999), std::nullopt);
    EXPECT_TRUE(db.get_responses(999).empty());
    EXPECT_TRUE(db.list_attempts(999).empty());
}

// A limited list is the start of the full one, on stamps that tie, come out of id
// order, are in another form or hold characters beyond U+FFFF.
TEST_F(StorageAttempts, LimitedListsAreTheStartOfTheFullList)
{
    const qint64 brother = db.add_student(QStringLiteral("Bo"), 3).id;
    const paper::Paper removed = make_paper(QStringLiteral("old-paper"), QStringLiteral("english"));
    db.register_paper(removed, QStringLiteral("/papers/old-paper/v1/paper.json"), storage::ORIGIN_SAMPLE);
    // Newest first as listed: code points order the stamps (U+1F600 after U+FF21,
    // though its UTF-16 units come before), a space sorts before "T", ties go to
    // the higher id.
    const std::vector<std::pair<const char*, QString>> stamps = {
        {"newest", QString::fromUtf8("\xF0\x9F\x98\x80")},
        {"second", QString::fromUtf8("\xEF\xBC\xA1")},
        {"removed", QStringLiteral("2025-01-11T07:00:00Z")},
        {"tie-a", QStringLiteral("2025-01-10T09:00:00Z")},
        {"tie-b", QStringLiteral("2025-01-10T09:00:00Z")},
        {"early", QStringLiteral("2025-01-10T08:00:00Z")},
        {"spaced", QStringLiteral("2025-01-10 23:00:00")},
    };
    std::map<std::string, qint64> id;
    for (const auto& [name, stamp] : stamps) {
        id[name] = db.start_attempt(child, name == std::string("removed") ? removed : maths,
                                    name == std::string("tie-a") ? storage::MODE_PRACTICE : storage::MODE_TEST);
        db.submit_attempt(id[name], {}, single_result(id[name] % 3, 2), 30);
        ilvor::testing::DatabasePeek(db).statement("UPDATE attempts SET started_at = ? WHERE id = ?").bind_all(stamp, id[name]).run();
    }
    db.start_attempt(child, maths);
    const qint64 other = db.start_attempt(brother, maths);
    db.submit_attempt(other, {}, single_result(1, 2), 30);
    db.remove_paper(QStringLiteral("old-paper"));

    const auto ids = [](const std::vector<Attempt>& attempts) {
        std::vector<qint64> result;
        for (const Attempt& attempt : attempts) result.push_back(attempt.id);
        return result;
    };
    const std::vector<Attempt> all = db.list_attempts(child);
    EXPECT_EQ(ids(all), (std::vector<qint64>{id["newest"], id["second"], id["removed"], id["tie-b"], id["tie-a"],
                                             id["early"], id["spaced"]}));
    // The order SQLite gives the same stamps, which other reads sort by.
    std::vector<qint64> sorted_by_sqlite;
    {
        auto query = ilvor::testing::DatabasePeek(db).statement("SELECT id FROM attempts WHERE student_id = ? AND submitted_at IS NOT NULL "
                                           "ORDER BY started_at DESC, id DESC");
        query.bind(1, child);
        while (query.step()) sorted_by_sqlite.push_back(query.get_int(0));
    }
    EXPECT_EQ(sorted_by_sqlite, ids(all));
    EXPECT_EQ(all[2].paper_title, "old-paper");

    for (const std::size_t limit : {std::size_t(0), std::size_t(1), std::size_t(3), std::size_t(4), std::size_t(6),
                                    std::size_t(7), std::size_t(50), std::numeric_limits<std::size_t>::max()}) {
        SCOPED_TRACE(limit);
        const std::vector<Attempt> first(all.begin(), all.begin() + std::ptrdiff_t(std::min(limit, all.size())));
        EXPECT_EQ(db.list_attempts(child, true, limit), first);
    }
    // Unsubmitted attempts and every child's, limited the same way.
    const std::vector<Attempt> everyone = db.list_attempts(std::nullopt, false);
    ASSERT_EQ(everyone.size(), 9u);
    EXPECT_EQ(db.list_attempts(std::nullopt, false, 5), std::vector<Attempt>(everyone.begin(), everyone.begin() + 5));
    EXPECT_TRUE(db.list_attempts(999, true, 3).empty());

    // Page after page, each read after the last row of the one before, make up the
    // whole list: across ties, days and stamps of other forms.
    const auto key = [](const Attempt& attempt) { return storage::AttemptKey{attempt.started_at, attempt.id}; };
    for (const std::size_t page : {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(5)}) {
        SCOPED_TRACE(page);
        std::vector<Attempt> paged = db.list_attempts(child, true, page);
        for (std::vector<Attempt> next; !(next = db.list_attempts(child, true, page, key(paged.back()))).empty();) {
            EXPECT_LE(next.size(), page);
            paged.insert(paged.end(), next.begin(), next.end());
        }
        EXPECT_EQ(paged, all);
    }
    for (std::size_t after = 0; after < all.size(); ++after)
        EXPECT_EQ(db.list_attempts(child, true, std::nullopt, key(all[after])),
                  std::vector<Attempt>(all.begin() + std::ptrdiff_t(after) + 1, all.end()))
            << after;
    // From the old end too: the last rows, then page after page towards the
    // newest, each before the first row of the one after it.
    for (const std::size_t page : {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(5), std::size_t(50)}) {
        SCOPED_TRACE(page);
        std::vector<Attempt> paged = db.list_oldest_attempts(child, page);
        EXPECT_EQ(paged, std::vector<Attempt>(all.end() - std::ptrdiff_t(std::min(page, all.size())), all.end()));
        for (std::vector<Attempt> next; !(next = db.list_oldest_attempts(child, page, key(paged.front()))).empty();) {
            EXPECT_LE(next.size(), page);
            paged.insert(paged.begin(), next.begin(), next.end());
        }
        EXPECT_EQ(paged, all);
    }
    EXPECT_TRUE(db.list_oldest_attempts(child, 0).empty());
    EXPECT_TRUE(db.list_oldest_attempts(999, 3).empty());
    EXPECT_EQ(db.list_oldest_attempts(brother, 3), db.list_attempts(brother));

    // The scores alone come in the same order, though the table's order is not the list's.
    std::vector<storage::AttemptScore> scores;
    for (const Attempt& attempt : all)
        scores.push_back({attempt.subject, attempt.score, attempt.max_score, attempt.status == storage::GRADING_PENDING});
    EXPECT_EQ(db.attempt_scores(child), scores);
    EXPECT_EQ(db.attempt_scores(brother), (std::vector<storage::AttemptScore>{{"mathematics", 1, 2, false}}));
    EXPECT_TRUE(db.attempt_scores(999).empty());
}

TEST_F(StorageAttempts, SeveralMarksAreStoredAllOrNone)
{
    const qint64 id = db.start_attempt(child, maths);
    db.submit_attempt(id, {},
                      AttemptResult{{QuestionResult{"q1", std::nullopt, 2, grading::QUEUED},
                                     QuestionResult{"q2", std::nullopt, 1, grading::QUEUED}}},
                      5);
    const auto unchanged = [&] {
        EXPECT_EQ(db.get_responses(id).at("q1").status, "queued");
        EXPECT_EQ(db.get_responses(id).at("q2").status, "queued");
        EXPECT_EQ(db.get_attempt(id)->status, "grading_pending");
    };
    // q1 comes first and is fine; q2's mark is refused, or its write fails.
    EXPECT_THROW(db.override_scores(id, {{"q1", 2}, {"q2", 1.5}}), ValueError);
    unchanged();
    sql_exec(db, "CREATE TRIGGER full_disk BEFORE UPDATE ON responses WHEN NEW.question_id = 'q2' "
                 "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EXPECT_THROW(db.override_scores(id, {{"q1", 2}, {"q2", 1}}), SqliteError);
    unchanged();

    sql_exec(db, "DROP TRIGGER full_disk");
    db.override_scores(id, {{"q1", 2}, {"q2", 1}});
    EXPECT_EQ(db.get_attempt(id)->status, "graded");
    EXPECT_EQ(db.get_attempt(id)->score, 3.0);
}

TEST_F(StorageAttempts, AnUnreadableAnswerIsMarkedSoAndKeepsItsMarks)
{
    const qint64 id = db.start_attempt(child, maths);
    db.submit_attempt(id, {{"q1", Json("b")}, {"q2", Json("c")}},
                      AttemptResult{{QuestionResult{"q1", 1.0, 1, grading::AUTO},
                                     QuestionResult{"q2", std::nullopt, 2, grading::QUEUED}}},
                      5);
    // A restored backup can hold any text in the answer column.
    for (const QByteArray& text : {QByteArray("not json"), QByteArray("[\"a\"] [1]"), QByteArray(300, '[') + QByteArray(300, ']')}) {
        SCOPED_TRACE(text.left(20).toStdString());
        ilvor::testing::DatabasePeek(db).statement("UPDATE responses SET response_json = ?").bind(1, QString::fromLatin1(text)).run();
        const auto answers = db.get_responses(id);
        EXPECT_EQ(answers.at("q1"), (StoredAnswer{Json(), 1.0, 1.0, "auto", {}, true}));
        EXPECT_EQ(answers.at("q2"), (StoredAnswer{Json(), {}, 2.0, "queued", {}, true}));
    }
    // A readable answer is not unreadable, and none stored is not either.
    db.save_response(id, QStringLiteral("q1"), Json("b"));
    sql_exec(db, "UPDATE responses SET response_json = NULL WHERE question_id = 'q2'");
    EXPECT_FALSE(db.get_responses(id).at("q1").unreadable);
    EXPECT_FALSE(db.get_responses(id).at("q2").unreadable);
}

TEST_F(StorageAttempts, DeletingAnAttemptDeletesItsAnswers)
{
    const qint64 kept = db.start_attempt(child, maths);
    const qint64 gone = db.start_attempt(child, maths);
    db.save_response(kept, QStringLiteral("q1"), Json(1));
    db.save_response(gone, QStringLiteral("q1"), Json(2));
    db.delete_attempt(gone);
    db.delete_attempt(12345);
    EXPECT_EQ(db.get_attempt(gone), std::nullopt);
    EXPECT_TRUE(db.get_responses(gone).empty());
    EXPECT_EQ(db.get_responses(kept).size(), 1u);
}

TEST_F(StorageAttempts, FailedWritesLeaveNothingBehind)
{
    EXPECT_THROW(db.start_attempt(999, maths), SqliteError);
    EXPECT_THROW(db.save_response(999, QStringLiteral("q1"), Json(1)), SqliteError);
    EXPECT_THROW(db.submit_attempt(999, {}, single_result(1, 1), 3), SqliteError);
    EXPECT_EQ(sql_int(db, "SELECT COUNT(*) FROM attempts"), 0);
    EXPECT_EQ(sql_int(db, "SELECT COUNT(*) FROM responses"), 0);

    // A failure after the answers were written takes the answers back with it.
    const qint64 id = db.start_attempt(child, maths);
    db.save_response(id, QStringLiteral("q1"), Json("draft"));
    sql_exec(db, "CREATE TRIGGER full_disk BEFORE UPDATE ON attempts BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EXPECT_THROW(db.submit_attempt(id, {{"q1", Json("final")}}, single_result(1, 1), 3), SqliteError);
    EXPECT_EQ(db.get_responses(id).at("q1"), (StoredAnswer{Json("draft"), {}, {}, {}, {}}));
    EXPECT_EQ(db.get_attempt(id)->status, "in_progress");
}

// --- marks only -------------------------------------------------------------------

TEST_F(StorageAttempts, MarksMatchTheStoredAnswersOfEachAttempt)
{
    // One attempt with every kind of answer: marked by the program, waiting for a
    // grown-up, marked by a parent, only autosaved, and a status written by hand.
    const qint64 mixed = db.start_attempt(child, maths);
    db.save_response(mixed, QStringLiteral("draft"), Json("x"));
    db.submit_attempt(mixed, {{"q1", Json("b")}, {"q2", Json("caf\u00e9")}},
                      AttemptResult{{QuestionResult{"q1", 1.0, 1, grading::AUTO},
                                     QuestionResult{"q2", std::nullopt, 2, grading::QUEUED},
                                     QuestionResult{"q3", std::nullopt, 3, grading::QUEUED},
                                     QuestionResult{"\u00e9t\U0001F600", 0.5, 1, grading::AUTO}}},
                      60);
    db.override_score(mixed, QStringLiteral("q3"), 1.5);
    sql_exec(db, "UPDATE responses SET grading_status = 'checked' WHERE question_id = 'q1'");
    const qint64 other = db.start_attempt(child, maths);
    db.submit_attempt(other, {}, single_result(0, 4), 5);

    const auto same_fields = [](const std::map<QString, StoredAnswer>& answers) {
        std::map<QString, storage::AnswerMarks> marks;
        for (const auto& [qid, answer] : answers) marks[qid] = {answer.score, answer.max_score, answer.status};
        return marks;
    };
    // Read twice in turn: the reused statement gives each attempt its own answers.
    for (int round = 0; round < 2; ++round) {
        for (const qint64 id : {mixed, other, qint64(999)}) {
            SCOPED_TRACE(id);
            EXPECT_EQ(db.get_marks(id), same_fields(db.get_responses(id)));
        }
    }
    const auto marks = db.get_marks(mixed);
    ASSERT_EQ(marks.size(), 5u);
    EXPECT_EQ(marks.at("q1"), (storage::AnswerMarks{1.0, 1.0, "checked"}));
    EXPECT_EQ(marks.at("q2"), (storage::AnswerMarks{{}, 2.0, "queued"}));
    EXPECT_EQ(marks.at("q3"), (storage::AnswerMarks{1.5, 3.0, "parent_override"}));
    EXPECT_EQ(marks.at("draft"), (storage::AnswerMarks{}));
    EXPECT_EQ(db.get_marks(other).at("q1"), (storage::AnswerMarks{0.0, 4.0, "auto"}));

    // Later marks are seen by the next read.
    db.override_score(mixed, QStringLiteral("q2"), 2);
    EXPECT_EQ(db.get_marks(mixed).at("q2"), (storage::AnswerMarks{2.0, 2.0, "parent_override"}));
}

TEST_F(StorageAttempts, ClosingAfterReadingMarksReleasesTheFile)
{
    const qint64 id = db.start_attempt(child, maths);
    db.submit_attempt(id, {}, single_result(1, 1), 5);
    ASSERT_EQ(db.get_marks(id).size(), 1u);

    // The write-ahead log is removed only once the connection is really closed, which
    // a statement left unfinalised would hold off.
    const QString wal = db.path() + QStringLiteral("-wal");
    ASSERT_TRUE(QFile::exists(wal));
    db.close();
    EXPECT_FALSE(QFile::exists(wal));
    EXPECT_THROW(db.get_marks(id), SqliteError);
    db.close();

    Database again(db.path());
    EXPECT_EQ(again.get_marks(id).at("q1"), (storage::AnswerMarks{1.0, 1.0, "auto"}));
}

// --- progress summary ---------------------------------------------------------

TEST_F(StorageAttempts, SummaryPerSubject)
{
    EXPECT_TRUE(db.subject_summary(child).empty());
    db.start_attempt(child, maths);  // in progress only
    EXPECT_TRUE(db.subject_summary(child).empty());

    const paper::Paper english = make_paper(QStringLiteral("eng-1"), QStringLiteral("english"));
    const paper::Paper removed = make_paper(QStringLiteral("old"), QStringLiteral("evs"));
    db.register_paper(english, QStringLiteral("e"), storage::ORIGIN_SAMPLE);
    db.register_paper(removed, QStringLiteral("o"), storage::ORIGIN_SAMPLE);
    const std::vector<std::tuple<int, paper::Paper, double, double>> taken = {
        {1, maths, 1, 2},    // 50%
        {2, english, 2, 3},  // 66.67%
        {3, maths, 0, 0},    // no maximum: left out
        {4, removed, 3, 4},  // 75%, under the empty subject once removed
        {5, maths, 4, 4},    // 100%, the latest
    };
    for (const auto& [minute, paper, score, max] : taken) {
        clock::FixedClock now(at(10, minute, 0));
        db.submit_attempt(db.start_attempt(child, paper), {}, single_result(score, max), 60);
    }
    db.remove_paper(QStringLiteral("old"));

    const auto summary = db.subject_summary(child);
    ASSERT_EQ(summary.size(), 3u);
    EXPECT_EQ(summary[0], (storage::SubjectSummary{"", 1, 75, 75, 75}));
    EXPECT_EQ(summary[1].subject, "english");
    EXPECT_DOUBLE_EQ(summary[1].average, 200.0 / 3);
    EXPECT_EQ(summary[2], (storage::SubjectSummary{"mathematics", 2, 75, 100, 100}));
    EXPECT_EQ(storage::summarise_subjects(db.attempt_scores(child)), summary);  // the results tab's cards
    EXPECT_TRUE(db.subject_summary(child + 1).empty());
}

namespace {

// The query plan's lines of every statement `read` runs on the attempts table.
std::vector<std::string> attempt_plans(const Database& db, const std::function<void()>& read)
{
    std::vector<std::string> run;
    {
        const ilvor::testing::DatabasePeek::StatementLog log(db);
        read();
        run = log.statements;
    }
    std::vector<std::string> plans;
    for (const std::string& sql : run) {
        if (sql.find("FROM attempts") == std::string::npos) continue;
        auto plan = ilvor::testing::DatabasePeek(db).statement("EXPLAIN QUERY PLAN " + sql);
        while (plan.step()) plans.emplace_back(plan.get_utf8(3));
    }
    return plans;
}

}  // namespace

// The paper versions a child took, each once, and only the child's:
// read by seeking from one version to the next, so that a hundred more tests of
// a version cost nothing more to read (a DISTINCT over the child's tests would
// step over each of them).
TEST_F(StorageAttempts, TheVersionsAChildTookCostTheSameHoweverOftenEachWasTaken)
{
    const paper::Paper maths_2 = make_paper(QStringLiteral("maths-1"), QStringLiteral("mathematics"), 2);
    const paper::Paper english = make_paper(QStringLiteral("english-1"), QStringLiteral("english"));
    const paper::Paper science = make_paper(QStringLiteral("evs-1"), QStringLiteral("evs"));
    for (const paper::Paper* paper : {&maths_2, &english, &science})
        db.register_paper(*paper, QStringLiteral("/papers/%1/v%2/paper.json").arg(paper->paper_id).arg(paper->version),
                          storage::ORIGIN_SAMPLE);
    const qint64 brother = db.add_student(QStringLiteral("Ravi"), 2).id;
    db.start_attempt(brother, science);
    const auto versions = [&] {
        std::vector<std::pair<QString, long long>> read;
        for (const storage::PaperRecord& record : db.taken_paper_versions(child))
            read.emplace_back(record.paper_id, record.version);
        std::sort(read.begin(), read.end());
        return read;
    };
    EXPECT_TRUE(versions().empty());
    for (const paper::Paper* paper : std::initializer_list<const paper::Paper*>{&maths, &english, &maths_2, &maths})
        db.start_attempt(child, *paper);
    const std::vector<std::pair<QString, long long>> taken = {
        {QStringLiteral("english-1"), 1}, {QStringLiteral("maths-1"), 1}, {QStringLiteral("maths-1"), 2}};
    const auto steps = [&] {
        return ilvor::testing::DatabasePeek(db).steps_of([&] { EXPECT_EQ(versions(), taken); });
    };
    const long long few = steps();
    EXPECT_GT(few, 0);
    for (int more = 0; more < 100; ++more) db.start_attempt(child, more % 2 ? maths : maths_2);
    EXPECT_EQ(steps(), few);
}

// The steps a statement log counts are those of the runs made while it lives,
// each once, also for a statement the database keeps prepared and runs again
// (SQLite adds up a statement's steps over all of its runs).
TEST_F(StorageAttempts, StatementLogCountsEachRunOfAKeptStatementOnce)
{
    const qint64 id = db.start_attempt(child, maths);
    db.submit_attempt(id, {}, single_result(1, 1), 30);
    const std::string day = db.get_attempt(id)->started_at.left(10).toStdString();
    const auto steps = [&](int reads) {
        const ilvor::testing::DatabasePeek::StatementLog log(db);
        for (int read = 0; read < reads; ++read) EXPECT_EQ(db.day_tests(child, day).size(), 1u);
        return log.vm_steps;
    };
    const long long once = steps(1);
    EXPECT_GT(once, 0);
    EXPECT_EQ(steps(1), once);
    EXPECT_EQ(steps(3), 3 * once);
}

// The parent section's first reads, the tests waiting for marks, a child's
// scores and a page of the child's tests, find their rows through an index in
// the order they are listed: no scan of the family's tests, no sorting them.
// Every other read of one child's tests (all of them, or the paper versions
// they name) finds them through an index of the child too.
TEST_F(StorageAttempts, WaitingTestsAndScoresAreReadThroughTheirIndexes)
{
    const qint64 brother = db.add_student(QStringLiteral("Ravi"), 2).id;
    const AttemptResult waiting{{QuestionResult{QStringLiteral("q1"), std::nullopt, 2, grading::QUEUED}}};
    std::vector<qint64> pending;
    // Started out of id order: the newest start first, ties the higher id first.
    const std::tuple<qint64, int, bool> made[] = {{child, 9, true},    {brother, 11, true}, {child, 10, false},
                                                  {child, 11, true},   {brother, 8, false}, {child, 11, false}};
    std::vector<std::pair<QDateTime, qint64>> order;
    for (const auto& [who, hour, marked] : made) {
        clock::FixedClock clock(at(hour, 0, 0));
        const qint64 id = db.start_attempt(who, maths);
        db.submit_attempt(id, {}, marked ? single_result(1, 2) : waiting, 30);
        if (!marked) order.emplace_back(at(hour, 0, 0), id);
    }
    db.start_attempt(child, maths);  // not handed in: neither waits nor scores
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a > b; });
    for (const auto& [started, id] : order) pending.push_back(id);

    std::vector<qint64> listed;
    for (const Attempt& attempt : db.waiting_attempts()) {
        EXPECT_EQ(attempt.status, storage::GRADING_PENDING);
        listed.push_back(attempt.id);
    }
    EXPECT_EQ(listed, pending);
    EXPECT_EQ(db.attempt_scores(child).size(), 4u);
    // Summed: the tests, their queued answers, the children, and the first handed
    // in (each was handed in at its start: the oldest start).
    const storage::WaitingSummary summary = db.waiting_summary();
    EXPECT_EQ(summary.tests, 3);
    EXPECT_EQ(summary.answers, 3);
    EXPECT_EQ(summary.children, (std::set<qint64>{child, brother}));
    EXPECT_EQ(summary.oldest, pending.back());
    EXPECT_EQ(summary.oldest_child, brother);
    EXPECT_EQ(storage::Database(db.path()).waiting_summary(), summary);

    const auto join = [](const std::vector<std::string>& lines) {
        std::string all;
        for (const std::string& line : lines) all += line + "\n";
        return all;
    };
    const struct {
        const char* index;
        std::function<void()> read;
    } reads[] = {{"INDEX attempts_waiting", [&] { db.waiting_attempts(); }},
                 {"COVERING INDEX attempts_by_child", [&] { db.attempt_scores(child); }},
                 {"INDEX attempts_by_child", [&] { db.list_attempts(child, true, 2); }},
                 {"INDEX attempts_by_child", [&] {
                      db.list_attempts(child, true, 2, storage::AttemptKey{clock::utc_stamp(at(10, 0, 0)), 0});
                  }},
                 {"COVERING INDEX attempts_versions_by_child", [&] { db.taken_paper_versions(child); }},
                 {"INDEX attempts_by_child", [&] { db.list_oldest_attempts(child, 2); }},
                 {"INDEX attempts_by_child", [&] {
                      db.list_oldest_attempts(child, 2, storage::AttemptKey{clock::utc_stamp(at(10, 0, 0)), 0});
                  }},
                 {"INDEX attempts_by_child", [&] { db.list_attempts(child); }},
                 {"INDEX attempts_by_child", [&] { db.list_attempts(child, false); }}};
    // A page's titles are read for that page's tests, not for every test of the child.
    {
        const ilvor::testing::DatabasePeek::StatementLog log(db);
        db.list_attempts(child, true, 2);
        EXPECT_EQ(log.count("FROM papers"), 1);
        EXPECT_EQ(log.count("LIMIT"), 2);
    }
    // The summary of the waiting tests walks their index alone (sorting them).
    {
        const std::string all = join(attempt_plans(db, [&] { db.waiting_summary(); }));
        EXPECT_NE(all.find("attempts_waiting"), std::string::npos) << all;
        for (const std::string& line : attempt_plans(db, [&] { db.waiting_summary(); }))
            if (line.rfind("SCAN", 0) == 0) {
                EXPECT_NE(line.find(" USING INDEX attempts_waiting"), std::string::npos) << all;
            }
    }
    for (const auto& [index, read] : reads) {
        SCOPED_TRACE(index);
        const std::vector<std::string> plans = attempt_plans(db, read);
        const std::string all = join(plans);
        EXPECT_NE(all.find(index), std::string::npos) << all;
        for (const std::string& line : plans) {
            // No pass over the family's tests or an index of all of them; the
            // index of the waiting tests holds only those.
            if (line.rfind("SCAN attempts", 0) == 0) {
                EXPECT_EQ(line, "SCAN attempts USING INDEX attempts_waiting") << all;
            }
            EXPECT_EQ(line.find("TEMP B-TREE"), std::string::npos) << all;
        }
    }
}
