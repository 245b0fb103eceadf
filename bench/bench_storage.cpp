// Database speed at the scale of a family over five years: 4 children, 22,000
// attempts and 550,000 stored answers. Run by hand:
//   cmake -S . -B build-bench -G Ninja -DILVOR_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
//   cmake --build build-bench --target bench_storage && build-bench/bench/bench_storage
#include "bench_family.h"

#include "core/library/library.h"
#include "support/database_peek.h"

#include <QFileInfo>
#include <QTemporaryDir>

using namespace ilvor;
using namespace ilvor::bench;
using json::Json;

namespace {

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

// A child hands in another go at a paper they have taken many times before, its
// file present: 25 answers marked, every fifth left for a parent.
void BM_submit_attempt_25_answers(benchmark::State& state)
{
    Family& f = family();
    write_papers(f);
    const qint64 child = f.children[0];  // the child who takes paper-0 in the family's turns
    const storage::PaperRecord record = *f.db->get_paper(f.paper.paper_id, f.paper.version);
    const paper::Paper paper = library::open_paper(record).paper;
    grading::AttemptResult result;
    storage::Responses responses;
    for (const paper::Question& question : paper.questions()) {
        const bool queued = result.results.size() % 5 == 0;
        result.results.push_back({question.id, queued ? std::nullopt : std::optional<double>(question.marks),
                                  question.marks, queued ? grading::QUEUED : grading::AUTO});
        responses[question.id] = Json::array({"opt-1", "opt-3"});
    }
    std::vector<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        const qint64 attempt = f.db->start_attempt(child, paper);
        state.ResumeTiming();
        times.push_back(timed_ms([&] { f.db->submit_attempt(attempt, responses, result, 420); }));
    }
    report_median(state, times);
    state.counters["answers"] = double(result.results.size());
    auto taken = ilvor::testing::DatabasePeek(*f.db).statement("SELECT COUNT(*) FROM attempts WHERE student_id = ? AND paper_id = ?");
    taken.bind_all(child, f.paper.paper_id);
    taken.step();
    state.counters["times_taken"] = double(taken.get_int(0));
}
BENCHMARK(BM_submit_attempt_25_answers)->Unit(benchmark::kMillisecond);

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
void count_floor(const Family& f, storage::Database& db)
{
    auto query = ilvor::testing::DatabasePeek(db).statement("SELECT COUNT(*) FROM attempts WHERE student_id = ?");
    query.bind(1, f.children[2]);
    query.step();
    benchmark::DoNotOptimize(query.get_int(0));
}

void ordered_floor(const Family& f, storage::Database& db)
{
    auto query = ilvor::testing::DatabasePeek(db).statement("SELECT id, student_id, paper_id, paper_version, started_at, submitted_at, status, "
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
    for (auto _ : state) count_floor(f, *f.db);
}
BENCHMARK(BM_list_attempts_count_floor)->Unit(benchmark::kMillisecond);

void BM_list_attempts_ordered_floor(benchmark::State& state)
{
    Family& f = family();
    for (auto _ : state) ordered_floor(f, *f.db);
}
BENCHMARK(BM_list_attempts_ordered_floor)->Unit(benchmark::kMillisecond);

// list_attempts against its floors, warm and cold. The goal: within 2 times the
// ordered floor.
void BM_list_attempts_ratios(benchmark::State& state)
{
    Family& f = family();
    const auto on = [&f](void (*read)(const Family&, storage::Database&)) {
        return [&f, read](storage::Database& db) { read(f, db); };
    };
    const auto list = [&f](storage::Database& db) { benchmark::DoNotOptimize(db.list_attempts(f.children[2])); };
    for (auto _ : state)
        report_ratios(state, f, 31, {{"ordered", on(ordered_floor)}, {"count", on(count_floor)}}, {{"list", list}});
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
    const QTemporaryDir usb;  // a backup is never saved inside the data folder
    const QString path = usb.filePath(QStringLiteral("family.ilvorbackup"));
    for (auto _ : state) f.db->backup_to(path);
    state.counters["backup_MB"] = double(QFileInfo(path).size()) / 1e6;
}
BENCHMARK(BM_backup_to)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
