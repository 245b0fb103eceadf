// Database speed at the scale of a family over five years: 4 children, 22,000
// attempts and 550,000 stored answers. Run by hand:
//   cmake -S . -B build-bench -G Ninja -DILVOR_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
//   cmake --build build-bench --target bench_storage && build-bench/bench/bench_storage
#include "core/clock.h"
#include "core/grading.h"
#include "core/paper.h"
#include "core/sqlite.h"
#include "core/storage.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

using namespace ilvor;
using json::Json;

namespace {

constexpr int CHILDREN = 4;
constexpr int ATTEMPTS = 22000;
constexpr int ANSWERS_PER_ATTEMPT = 25;  // 550,000 answers
constexpr int PAPERS = 200;
const char* const SUBJECTS[] = {"english", "hindi", "mathematics", "evs"};

paper::Paper make_paper(int number)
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
    std::unique_ptr<storage::Database> db;
    std::vector<qint64> children;
    paper::Paper paper = make_paper(0);
};

// Filled once with raw statements in one transaction (one commit per row through the
// operations would take far longer); the rows have the shape the operations write.
Family& family()
{
    static const std::unique_ptr<Family> made = [] {
        auto f = std::make_unique<Family>();
        f->db = std::make_unique<storage::Database>(f->dir.filePath(QStringLiteral("ilvor.db")));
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
void report_median(benchmark::State& state, std::vector<double>& milliseconds)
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

void BM_save_response(benchmark::State& state)
{
    Family& f = family();
    const qint64 attempt = f.db->start_attempt(f.children[0], f.paper);
    std::vector<double> times;
    int n = 0;
    for (auto _ : state) {
        const QString question = QStringLiteral("q%1").arg(n % 50);
        const Json response = Json::array({"opt-1", QStringLiteral("caf\u00e9 %1").arg(n).toStdString()});
        times.push_back(timed_ms([&] { f.db->save_response(attempt, question, response); }));
        ++n;
    }
    report_median(state, times);
}
BENCHMARK(BM_save_response)->Unit(benchmark::kMillisecond);

void BM_submit_attempt_50_answers(benchmark::State& state)
{
    Family& f = family();
    grading::AttemptResult result;
    storage::Responses responses;
    for (int q = 0; q < 50; ++q) {
        const QString id = QStringLiteral("q%1").arg(q);
        result.results.push_back({id, q % 5 == 0 ? std::nullopt : std::optional<double>(1.0), 1.0,
                                  q % 5 == 0 ? grading::QUEUED : grading::AUTO});
        responses[id] = Json::array({"opt-1", "opt-3"});
    }
    std::vector<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        const qint64 attempt = f.db->start_attempt(f.children[1], f.paper);
        state.ResumeTiming();
        times.push_back(timed_ms([&] { f.db->submit_attempt(attempt, responses, result, 420); }));
    }
    report_median(state, times);
}
BENCHMARK(BM_submit_attempt_50_answers)->Unit(benchmark::kMillisecond);

void BM_list_attempts_one_child(benchmark::State& state)
{
    Family& f = family();
    std::size_t count = 0;
    for (auto _ : state) count = f.db->list_attempts(f.children[2]).size();
    state.counters["attempts"] = double(count);
}
BENCHMARK(BM_list_attempts_one_child)->Unit(benchmark::kMillisecond);

// The floors of list_attempts: counting the child's attempts, and stepping the same
// rows and columns in the same order through one bare statement, building nothing.
void count_floor(const Family& f)
{
    sqlite::Statement query(f.db->conn(), "SELECT COUNT(*) FROM attempts WHERE student_id = ?");
    query.bind(1, f.children[2]);
    query.step();
    benchmark::DoNotOptimize(query.get_int(0));
}

void ordered_floor(const Family& f)
{
    sqlite::Statement query(f.db->conn(),
                            "SELECT id, student_id, paper_id, paper_version, started_at, submitted_at, status, "
                            "score, max_score, time_taken_s, mode FROM attempts "
                            "WHERE student_id = ? AND submitted_at IS NOT NULL ORDER BY started_at DESC, id DESC");
    query.bind(1, f.children[2]);
    int rows = 0;
    while (query.step()) ++rows;
    benchmark::DoNotOptimize(rows);
}

void BM_list_attempts_count_floor(benchmark::State& state)
{
    Family& f = family();
    for (auto _ : state) count_floor(f);
}
BENCHMARK(BM_list_attempts_count_floor)->Unit(benchmark::kMillisecond);

void BM_list_attempts_ordered_floor(benchmark::State& state)
{
    Family& f = family();
    for (auto _ : state) ordered_floor(f);
}
BENCHMARK(BM_list_attempts_ordered_floor)->Unit(benchmark::kMillisecond);

// list_attempts and its floors taken in turns in one run; medians of the turns.
void BM_list_attempts_ratios(benchmark::State& state)
{
    Family& f = family();
    std::vector<double> list_ms, count_ms, ordered_ms;
    for (auto _ : state) {
        for (int turn = 0; turn < 31; ++turn) {
            count_ms.push_back(timed_ms([&] { count_floor(f); }));
            ordered_ms.push_back(timed_ms([&] { ordered_floor(f); }));
            list_ms.push_back(timed_ms([&] { benchmark::DoNotOptimize(f.db->list_attempts(f.children[2])); }));
        }
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    state.counters["list_ms"] = median(list_ms);
    state.counters["count_ms"] = median(count_ms);
    state.counters["ordered_ms"] = median(ordered_ms);
    state.counters["x_count"] = median(list_ms) / median(count_ms);
    state.counters["x_ordered"] = median(list_ms) / median(ordered_ms);
}
BENCHMARK(BM_list_attempts_ratios)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_subject_summary(benchmark::State& state)
{
    Family& f = family();
    for (auto _ : state) benchmark::DoNotOptimize(f.db->subject_summary(f.children[2]));
}
BENCHMARK(BM_subject_summary)->Unit(benchmark::kMillisecond);

void BM_get_responses(benchmark::State& state)
{
    Family& f = family();
    for (auto _ : state) benchmark::DoNotOptimize(f.db->get_responses(ATTEMPTS / 2));
}
BENCHMARK(BM_get_responses)->Unit(benchmark::kMillisecond);

void BM_get_marks(benchmark::State& state)
{
    Family& f = family();
    for (auto _ : state) benchmark::DoNotOptimize(f.db->get_marks(ATTEMPTS / 2));
}
BENCHMARK(BM_get_marks)->Unit(benchmark::kMillisecond);

void BM_backup_to(benchmark::State& state)
{
    Family& f = family();
    const QString path = f.dir.filePath(QStringLiteral("family.ilvorbackup"));
    for (auto _ : state) f.db->backup_to(path);
    state.counters["backup_MB"] = double(QFileInfo(path).size()) / 1e6;
}
BENCHMARK(BM_backup_to)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
