// The progress summary and the badges of the benchmark family's first child:
// 5,500 submitted attempts with 137,500 stored answers, in a family of four with
// 550,000, on the family's papers written as real files (ILVOR_BENCH_SCALE times
// as many when set). Measured beside three floors: the rows the summary reads (the
// child's days with their kept counts, and the kept areas), the child's tests one
// row each (what the badges count), and one sum over that child's answers, what a
// summary from the answers themselves would step through. Run by hand:
//   cmake -S . -B build-bench -G Ninja -DILVOR_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-bench --target bench_insights && build-bench/bench/bench_insights
#include "bench_family.h"
#include "bench_main.h"

#include "core/progress/insights.h"
#include "core/progress/rewards.h"
#include "support/database_peek.h"


using namespace ilvor;
using namespace ilvor::bench;

namespace {

struct Child {
    Family& f = family();
    qint64 id = f.children[0];
    QDate today = [this] {
        write_papers(f);
        return last_test_day(f, id);
    }();
};

Child& child()
{
    static Child made;
    return made;
}

void read_insights(const Child& c, storage::Database& db)
{
    benchmark::DoNotOptimize(insights::insights(db, c.id, c.today).questions);
}

void read_badges(const Child& c, storage::Database& db)
{
    benchmark::DoNotOptimize(rewards::badges(db, c.id).size());
}

// A floor: one sum over the child's answers, what any summary worked out from the
// answers themselves would have to step through.
void sum_floor(const Child& c, storage::Database& db)
{
    auto sums = ilvor::testing::DatabasePeek(db).statement("SELECT SUM(r.score), SUM(r.max_score) FROM responses r JOIN attempts a "
                           "ON a.id = r.attempt_id WHERE a.student_id = ?");
    sums.bind(1, c.id);
    sums.step();
    benchmark::DoNotOptimize(sums.get_double(0) + sums.get_double(1));
}

void BM_Insights(benchmark::State& state)
{
    Child& c = child();
    for (auto _ : state) read_insights(c, *c.f.db);
}
BENCHMARK(BM_Insights)->Unit(benchmark::kMillisecond);

void BM_Badges(benchmark::State& state)
{
    Child& c = child();
    for (auto _ : state) read_badges(c, *c.f.db);
}
BENCHMARK(BM_Badges)->Unit(benchmark::kMillisecond);

void BM_SumFloor(benchmark::State& state)
{
    Child& c = child();
    for (auto _ : state) sum_floor(c, *c.f.db);
}
BENCHMARK(BM_SumFloor)->Unit(benchmark::kMillisecond);

void rows_floor(const Child& c, storage::Database& db)
{
    summary_rows_floor(db, c.id);
}

void tests_floor(const Child& c, storage::Database& db)
{
    tests_rows_floor(db, c.id);
}

void BM_RowsFloor(benchmark::State& state)
{
    Child& c = child();
    for (auto _ : state) rows_floor(c, *c.f.db);
}
BENCHMARK(BM_RowsFloor)->Unit(benchmark::kMillisecond);

// The summary and the badges against the floors, warm and cold, by wall time and
// by the whole process's processor time, everything on this one thread: "rows"
// the kept rows the summary reads, "tests" one row per test (the badges' floor),
// "sum" what stepping through every answer would cost instead.
void BM_RatiosToFloor(benchmark::State& state)
{
    Child& c = child();
    const auto on = [&c](void (*read)(const Child&, storage::Database&)) {
        return [&c, read](storage::Database& db) { read(c, db); };
    };
    for (auto _ : state)
        report_ratios(state, c.f, 15, {{"sum", on(sum_floor)}, {"rows", on(rows_floor)}, {"tests", on(tests_floor)}},
                      {{"insights", on(read_insights)}, {"badges", on(read_badges)}});
}
BENCHMARK(BM_RatiosToFloor)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

ILVOR_BENCHMARK_MAIN()
