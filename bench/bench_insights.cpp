// The progress summary and the badges of the benchmark family's first child:
// 5,500 submitted attempts with 137,500 stored answers, in a family of four with
// 550,000, on the family's papers written as real files. Measured beside the
// floor: one sum over that child's answers joined to their attempts, the least
// any summary of them has to read. Run by hand:
//   cmake -S . -B build-bench -G Ninja -DILVOR_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-bench --target bench_insights && build-bench/bench/bench_insights
#include "bench_family.h"
#include "bench_main.h"

#include "core/insights.h"
#include "core/rewards.h"

#include <ctime>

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

// The same on one connection only, as for a child with few attempts.
void read_insights_one_reader(const Child& c, storage::Database& db)
{
    insights::detail::AnswerReaders& readers = insights::detail::answer_readers();
    const insights::detail::AnswerReaders before = readers;
    readers.count = 1;
    read_insights(c, db);
    readers = before;
}

void read_badges(const Child& c, storage::Database& db)
{
    benchmark::DoNotOptimize(rewards::badges(db, c.id).size());
}

// The floor: the one sum over the child's answers that any summary of them needs.
void sum_floor(const Child& c, storage::Database& db)
{
    sqlite::Statement sums(db.conn(),
                           "SELECT SUM(r.score), SUM(r.max_score) FROM responses r JOIN attempts a "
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

// The summary and the badges against the floor, warm and cold. The goal: each
// within 1.5 times the floor.
void BM_RatiosToFloor(benchmark::State& state)
{
    Child& c = child();
    const auto on = [&c](void (*read)(const Child&, storage::Database&)) {
        return [&c, read](storage::Database& db) { read(c, db); };
    };
    for (auto _ : state) {
        report_ratios(state, c.f, 15, {{"sum", on(sum_floor)}},
                      {{"insights", on(read_insights)},
                       {"insights_one_reader", on(read_insights_one_reader)},
                       {"badges", on(read_badges)}});
        // The summary shares its read out over connections on other threads: the
        // processor time of the whole program, beside the time waited.
        for (const auto& [name, read] : {std::pair{"insights", &read_insights},
                                         std::pair{"insights_one_reader", &read_insights_one_reader}}) {
            std::vector<double> cpu;
            for (int turn = 0; turn < 5; ++turn) {
                const std::clock_t begin = std::clock();
                read(c, *c.f.db);
                cpu.push_back(1000.0 * double(std::clock() - begin) / CLOCKS_PER_SEC);
            }
            state.counters[std::string(name) + "_process_cpu_ms"] = median(cpu);
        }
    }
}
BENCHMARK(BM_RatiosToFloor)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

ILVOR_BENCHMARK_MAIN()
