// The progress summary and the badges of one busy child: 5,500 submitted attempts
// with 137,000 stored answers on 40 installed papers of 25 questions each.
#include "core/clock.h"
#include "core/insights.h"
#include "core/json.h"
#include "core/paper.h"
#include "core/rewards.h"
#include "core/sqlite.h"
#include "core/storage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

using namespace ilvor;
using json::Json;

namespace {

constexpr int PAPERS = 40;
constexpr int QUESTIONS = 25;
constexpr int ATTEMPTS = 5500;
const char* const SUBJECTS[] = {"mathematics", "english", "evs", "hindi"};
const char* const TYPES[] = {"true_false", "numeric", "true_false", "numeric", "true_false"};

struct Data {
    QTemporaryDir dir;
    std::unique_ptr<storage::Database> db;
    qint64 child = 0;
    QDate today;
};

paper::Paper write_paper(const QString& folder, int index)
{
    Json questions = Json::array();
    for (int q = 0; q < QUESTIONS; ++q) {
        Json item = {{"id", "q" + std::to_string(q)}, {"type", TYPES[q % 5]}, {"marks", 1}, {"prompt", "?"},
                     {"topic", "Topic " + std::to_string((index * 3 + q) % 30)}};
        if (TYPES[q % 5] == std::string("numeric")) item["answer"] = {{"value", q}};
        else item["answer"] = {{"value", true}};
        questions.push_back(item);
    }
    const Json doc = {{"schema_version", 1}, {"paper_id", "paper-" + std::to_string(index)}, {"version", 1},
                      {"title", "Paper"}, {"grade", 3}, {"subject", SUBJECTS[index % 4]},
                      {"total_marks", QUESTIONS},
                      {"sections", Json::array({{{"title", ""}, {"questions", questions}}})}};
    QDir().mkpath(folder);
    QFile file(folder + "/paper.json");
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write a paper");
    file.write(QByteArray::fromStdString(doc.dump(2)));
    file.close();
    return paper::load_paper(folder + "/paper.json").paper;
}

// Builds the data once: the papers through the database's own operations, the
// attempts and answers with bulk inserts in one transaction (the same rows that
// submitting them would store).
Data& data()
{
    static const std::unique_ptr<Data> built = [] {
        auto d = std::make_unique<Data>();
        d->db = std::make_unique<storage::Database>(d->dir.filePath("ilvor.db"));
        d->child = d->db->add_student("Busy", 3).id;
        d->db->add_student("Sibling", 4);
        for (int i = 0; i < PAPERS; ++i) {
            const QString folder = d->dir.filePath(QStringLiteral("papers/paper-%1/v1").arg(i));
            d->db->register_paper(write_paper(folder, i), folder + "/paper.json", storage::ORIGIN_SAMPLE);
        }

        sqlite3* conn = d->db->conn();
        sqlite::Statement(conn, "BEGIN").run();
        sqlite::Statement attempt(conn,
                                  "INSERT INTO attempts (student_id, paper_id, paper_version, started_at, "
                                  "submitted_at, status, score, max_score, time_taken_s, mode) "
                                  "VALUES (?, ?, 1, ?, ?, 'graded', ?, ?, ?, ?) RETURNING id");
        sqlite::Statement answer(conn,
                                 "INSERT INTO responses (attempt_id, question_id, response_json, score, max_score, "
                                 "grading_status, graded_at) VALUES (?, ?, 'true', ?, 1, 'auto', ?)");
        QDateTime moment(QDate(2021, 1, 1), QTime(8, 0), Qt::UTC);
        for (int a = 0; a < ATTEMPTS; ++a) {
            moment = moment.addSecs(a % 4 == 3 ? 86400 - 3 * 1200 : 1200);  // four tests a day
            const QString stamp = clock::utc_stamp(moment);
            const int answers = a % 11 == 10 ? QUESTIONS - 1 : QUESTIONS;  // 137,000 answers in all
            int score = 0;
            for (int q = 0; q < answers; ++q) score += (a + q) % 3 != 0;
            attempt.reset();
            attempt.bind_all(d->child, QStringLiteral("paper-%1").arg(a % PAPERS), stamp, stamp, double(score),
                             double(answers), qint64(300), a % 5 ? storage::MODE_TEST : storage::MODE_PRACTICE);
            attempt.step();
            const qint64 id = attempt.get_int(0);
            attempt.reset();
            for (int q = 0; q < answers; ++q) {
                answer.reset();
                answer.bind_all(id, QStringLiteral("q%1").arg(q), double((a + q) % 3 != 0), stamp).run();
            }
        }
        sqlite::Statement(conn, "COMMIT").run();
        sqlite::Statement checkpoint(conn, "PRAGMA wal_checkpoint(TRUNCATE)");  // as after a normal session
        while (checkpoint.step()) {
        }
        d->today = moment.toLocalTime().date();
        return d;
    }();
    return *built;
}

void BM_Insights(benchmark::State& state)
{
    Data& d = data();
    int answers = 0;
    for (auto _ : state) {
        const insights::Insights summary = insights::insights(*d.db, d.child, d.today);
        answers = summary.questions;
    }
    state.counters["answers"] = answers;
}
BENCHMARK(BM_Insights)->Unit(benchmark::kMillisecond);

// The share of the summary spent reading the answers through the database.
void BM_ReadAnswers(benchmark::State& state)
{
    Data& d = data();
    for (auto _ : state) {
        std::size_t n = 0;
        for (const auto& a : d.db->list_attempts(d.child)) n += d.db->get_responses(a.id).size();
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_ReadAnswers)->Unit(benchmark::kMillisecond);

// The same answers' marks only, as the summary reads them.
void BM_ReadMarks(benchmark::State& state)
{
    Data& d = data();
    for (auto _ : state) {
        std::size_t n = 0;
        for (const auto& a : d.db->list_attempts(d.child)) n += d.db->get_marks(a.id).size();
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_ReadMarks)->Unit(benchmark::kMillisecond);

void BM_Badges(benchmark::State& state)
{
    Data& d = data();
    for (auto _ : state) {
        const auto list = rewards::badges(*d.db, d.child);
        benchmark::DoNotOptimize(list.size());
    }
}
BENCHMARK(BM_Badges)->Unit(benchmark::kMillisecond);

// The floor: the one sum over the child's answers that any summary of them needs.
double sum_floor(const Data& d)
{
    sqlite::Statement sums(d.db->conn(),
                           "SELECT SUM(r.score), SUM(r.max_score) FROM responses r JOIN attempts a "
                           "ON a.id = r.attempt_id WHERE a.student_id = ?");
    sums.bind(1, d.child);
    sums.step();
    return sums.get_double(0) + sums.get_double(1);
}

void BM_SumFloor(benchmark::State& state)
{
    Data& d = data();
    for (auto _ : state) benchmark::DoNotOptimize(sum_floor(d));
}
BENCHMARK(BM_SumFloor)->Unit(benchmark::kMillisecond);

template <typename F>
double timed_ms(F&& body)
{
    const auto begin = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The summary and the badges against the floor, taken in turns in one run so that
// the load of the machine weighs on all three alike; medians of the turns.
void BM_RatiosToFloor(benchmark::State& state)
{
    Data& d = data();
    std::vector<double> floor_ms, insights_ms, badges_ms;
    for (auto _ : state) {
        for (int turn = 0; turn < 15; ++turn) {
            floor_ms.push_back(timed_ms([&] { benchmark::DoNotOptimize(sum_floor(d)); }));
            insights_ms.push_back(timed_ms([&] { benchmark::DoNotOptimize(insights::insights(*d.db, d.child, d.today)); }));
            badges_ms.push_back(timed_ms([&] { benchmark::DoNotOptimize(rewards::badges(*d.db, d.child)); }));
        }
    }
    const double floor = median(floor_ms);
    state.counters["floor_ms"] = floor;
    state.counters["insights_ms"] = median(insights_ms);
    state.counters["badges_ms"] = median(badges_ms);
    state.counters["insights_x"] = median(insights_ms) / floor;
    state.counters["badges_x"] = median(badges_ms) / floor;
}
BENCHMARK(BM_RatiosToFloor)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
