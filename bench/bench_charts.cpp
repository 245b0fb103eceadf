// Painting the progress chart of one child of the shared family (bench_family.h):
// its tests (5,500 over five years; ILVOR_BENCH_SCALE times as many, 8 for 40
// years), scores 0 to 25 of 25 in turn, in one subject, and the same tests
// spread over the four subjects; painted again, and set and painted afresh.
// Run by hand:
//   cmake -S . -B build-bench -G Ninja -DILVOR_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-bench --target bench_charts && ILVOR_BENCH_SCALE=8 build-bench/bench/bench_charts
#include "bench_family.h"
#include "core/storage/storage.h"
#include "ui/painted/charts.h"

#include <QImage>
#include <benchmark/benchmark.h>

#include <vector>

using namespace ilvor;

namespace {

// One child's share of the family's tests.
const int TESTS = bench::ATTEMPTS / bench::CHILDREN;
const char* const SUBJECTS[] = {"english", "hindi", "mathematics", "evs"};

std::vector<storage::Attempt> history(int subjects)
{
    std::vector<storage::Attempt> attempts(TESTS);
    for (int i = 0; i < TESTS; ++i) {
        storage::Attempt& a = attempts[static_cast<std::size_t>(TESTS - 1 - i)];  // newest first
        a.id = i + 1;
        a.subject = QString::fromLatin1(SUBJECTS[i % subjects]);
        a.score = double((i * 4) % 26);
        a.max_score = 25.0;
    }
    return attempts;
}

// Arguments: the number of subjects, and 1 to thin dense lines (0 draws every point).
void BM_paint_progress_chart(benchmark::State& state)
{
    charts::ProgressChart chart(state.range(1) != 0);
    chart.set_attempts(history(static_cast<int>(state.range(0))));
    chart.resize(860, 260);
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        chart.update();  // a fresh paint, as after a change of child
        chart.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_paint_progress_chart)->ArgsProduct({{1, 4}, {0, 1}})->Unit(benchmark::kMillisecond);

// New data and its first paint, as when another child is chosen: argument the
// number of subjects. (BM_paint_progress_chart paints the same data again, as
// when the window is uncovered.)
void BM_set_attempts_and_paint(benchmark::State& state)
{
    charts::ProgressChart chart;
    chart.resize(860, 260);
    const auto attempts = history(static_cast<int>(state.range(0)));
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        chart.set_attempts(attempts);
        chart.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_set_attempts_and_paint)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return bench::run_widget_benchmarks(argc, argv);
}
