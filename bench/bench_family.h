#pragma once
// The family every five-year benchmark works on: 4 children, 22,000 attempts
// (5,500 for each child) and 550,000 stored answers over 200 registered papers,
// built once per process in a temporary folder. Also the timing helpers the
// benchmarks share.
#include "core/clock.h"
#include "core/grading.h"
#include "core/paper.h"
#include "core/sqlite.h"
#include "core/storage.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace ilvor::bench {

constexpr int CHILDREN = 4;
constexpr int ATTEMPTS = 22000;
constexpr int ANSWERS_PER_ATTEMPT = 25;  // 550,000 answers
constexpr int PAPERS = 200;
inline const char* const SUBJECTS[] = {"english", "hindi", "mathematics", "evs"};

// Family paper number: grades 1 to 6 and the four subjects in turn.
inline paper::Paper make_paper(int number)
{
    paper::Paper paper;
    paper.paper_id = QStringLiteral("paper-%1").arg(number);
    paper.version = 1;
    paper.title = QStringLiteral("Practice paper %1").arg(number);
    paper.grade = 1 + number % 6;
    paper.subject = QString::fromLatin1(SUBJECTS[number % 4]);
    paper.total_marks = ANSWERS_PER_ATTEMPT;
    return paper;
}

struct Family {
    QTemporaryDir dir;
    std::shared_ptr<storage::Database> db;
    std::vector<qint64> children;  // every child in grade 2
    paper::Paper paper = make_paper(0);
};

// Filled once with raw statements in one transaction (one commit per row through the
// operations would take far longer); the rows have the shape the operations write.
// The papers are registered with the file "x", which does not exist.
inline Family& family()
{
    static const std::unique_ptr<Family> made = [] {
        auto f = std::make_unique<Family>();
        f->db = std::make_shared<storage::Database>(f->dir.filePath(QStringLiteral("ilvor.db")));
        storage::Database& db = *f->db;
        for (int i = 0; i < CHILDREN; ++i)
            f->children.push_back(db.add_student(QStringLiteral("Child %1").arg(i), 2).id);
        for (int i = 0; i < PAPERS; ++i) db.register_paper(make_paper(i), QStringLiteral("x"), storage::ORIGIN_SAMPLE);

        sqlite::Statement(db.conn(), "BEGIN").run();
        sqlite::Statement attempt(db.conn(),
                                  "INSERT INTO attempts (student_id, paper_id, paper_version, started_at, "
                                  "submitted_at, status, score, max_score, time_taken_s, mode) "
                                  "VALUES (?, ?, 1, ?, ?, 'graded', ?, ?, 600, 'test')");
        sqlite::Statement answer(db.conn(),
                                 "INSERT INTO responses (attempt_id, question_id, response_json, score, max_score, "
                                 "grading_status, graded_at) VALUES (?, ?, ?, ?, 1, 'auto', ?)");
        const QDateTime start(QDate(2020, 1, 1), QTime(8, 0), Qt::UTC);
        for (int i = 0; i < ATTEMPTS; ++i) {
            const QString stamp = clock::utc_stamp(start.addSecs(qint64(i) * 7200));
            attempt.reset();
            attempt.bind_all(f->children[i % CHILDREN], QStringLiteral("paper-%1").arg(i % PAPERS), stamp, stamp,
                             double(i % 26), double(ANSWERS_PER_ATTEMPT));
            attempt.run();
            const qint64 id = sqlite3_last_insert_rowid(db.conn());
            for (int q = 0; q < ANSWERS_PER_ATTEMPT; ++q) {
                answer.reset();
                answer.bind_all(id, QStringLiteral("q%1").arg(q), QStringLiteral(R"(["opt-%1", "opt-2"])").arg(q),
                                double((i + q) % 2), stamp);
                answer.run();
            }
        }
        sqlite::Statement(db.conn(), "COMMIT").run();
        return f;
    }();
    return *made;
}

// Every call on its own, so the median (not only the mean) can be reported.
inline void report_median(benchmark::State& state, std::vector<double>& milliseconds)
{
    std::sort(milliseconds.begin(), milliseconds.end());
    if (!milliseconds.empty()) state.counters["median_ms"] = milliseconds[milliseconds.size() / 2];
    if (!milliseconds.empty()) state.counters["p95_ms"] = milliseconds[milliseconds.size() * 95 / 100];
}

template <typename F>
double timed_ms(F&& body)
{
    const auto begin = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

}  // namespace ilvor::bench
