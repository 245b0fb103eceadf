// Switching the chosen child on the parent's results tab, at the scale of a
// family over five years (the storage benchmark's family: 4 children, 22,000
// attempts, 550,000 stored answers), with a few tests waiting for marks. The
// switch refreshes the marking queue, the cards, the insights, the chart and
// the table of the child's 5,500 tests. Run by hand:
//   cmake -S . -B build-bench -G Ninja -DILVOR_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
//   cmake --build build-bench --target bench_results_view && build-bench/bench/bench_results_view
#include "bench_family.h"
#include "core/progress/insights.h"
#include "core/storage/sqlite.h"
#include "core/storage/storage.h"
#include "support/database_peek.h"
#include "ui/painted/charts.h"
#include "ui/window/main_window.h"
#include "ui/parent/parent_page.h"
#include "ui/parent/progress_view.h"
#include "ui/parent/results_view.h"

#include <QApplication>
#include <QComboBox>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

using namespace ilvor;
using bench::process_cpu_ms;

namespace {

constexpr int WAITING = 6;  // the newest attempts wait for a written answer each

// The shared family with its newest tests waiting for their first answer to be marked.
bench::Family& family()
{
    static bench::Family& f = [] () -> bench::Family& {
        bench::Family& shared = bench::family();
        ilvor::testing::DatabasePeek(*shared.db).statement("BEGIN").run();
        ilvor::testing::DatabasePeek(*shared.db).statement("UPDATE attempts SET status = ? WHERE id > (SELECT MAX(id) FROM attempts) - ?")
            .bind_all(storage::GRADING_PENDING, WAITING)
            .run();
        ilvor::testing::DatabasePeek(*shared.db).statement("UPDATE responses SET score = NULL, grading_status = 'queued', graded_at = NULL "
                          "WHERE question_id = 'q0' AND attempt_id > (SELECT MAX(id) FROM attempts) - ?")
            .bind_all(WAITING)
            .run();
        ilvor::testing::DatabasePeek(*shared.db).statement("COMMIT").run();
        shared.db->recount_progress();  // the counts the operations would have kept
        return shared;
    }();
    return f;
}

void BM_switch_child(benchmark::State& state)
{
    bench::Family& f = family();
    main_window::MainWindow window(f.db);
    window.show_page(new parent::ParentPage(f.db, window.centralWidget()));
    window.show();
    QApplication::processEvents();
    auto* page = static_cast<parent::ParentPage*>(window.page());
    QComboBox* chooser = page->findChild<QComboBox*>(QStringLiteral("Child"));

    std::vector<double> times;
    std::vector<double> cpu_times;  // the process's processor time: steady on a busy machine
    std::vector<double> event_times;  // of which the turn of the event loop: layout and painting
    int next = 1;
    for (auto _ : state) {
        const double cpu_begin = process_cpu_ms();
        const auto begin = std::chrono::steady_clock::now();
        chooser->setCurrentIndex(next);
        const double events_begin = process_cpu_ms();
        QApplication::processEvents();  // the old cards go and the table paints
        event_times.push_back(process_cpu_ms() - events_begin);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
        cpu_times.push_back(process_cpu_ms() - cpu_begin);
        next = (next + 1) % bench::CHILDREN;
    }
    std::sort(times.begin(), times.end());
    std::sort(cpu_times.begin(), cpu_times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["max_ms"] = times.back();
    state.counters["cpu_median_ms"] = cpu_times[cpu_times.size() / 2];
    std::sort(event_times.begin(), event_times.end());
    state.counters["cpu_events_median_ms"] = event_times[event_times.size() / 2];
}
BENCHMARK(BM_switch_child)->Unit(benchmark::kMillisecond)->Iterations(12);

// Where a switch spends its time, in CPU time of this thread (steady on a busy
// machine): the queue, the progress view as a whole, the two database reads it
// makes (both in core) and their share of it, and laying out and painting the
// tab with its chart.
void BM_switch_child_breakdown(benchmark::State& state)
{
    bench::Family& f = family();
    main_window::MainWindow window(f.db);
    window.show_page(new parent::ParentPage(f.db, window.centralWidget()));
    window.show();
    QApplication::processEvents();
    auto* page = static_cast<parent::ParentPage*>(window.page());
    const qint64 child = f.db->list_students()[2].id;
    const auto time = [&state](const char* name, auto&& body) {
        const double begin = process_cpu_ms();
        body();
        state.counters[name] = process_cpu_ms() - begin;
    };
    for (auto _ : state) {
        time("queue_ms", [&] { page->findChild<parent::ResultsView*>()->refresh(); });
        time("progress_ms", [&] { page->findChild<parent::ProgressView*>()->refresh(child); });
        time("paint_ms", [&] { window.repaint(); });
        time("chart_paint_ms", [&] { page->findChild<QWidget*>(QStringLiteral("ProgressChart"))->repaint(); });
        time("core_child_attempts_ms", [&] { benchmark::DoNotOptimize(f.db->list_attempts(child)); });
        time("core_insights_ms", [&] { benchmark::DoNotOptimize(insights::insights(*f.db, child)); });
        state.counters["core_share_of_progress"] =
            (state.counters["core_child_attempts_ms"] + state.counters["core_insights_ms"])
            / state.counters["progress_ms"];
    }
}
BENCHMARK(BM_switch_child_breakdown)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return bench::run_widget_benchmarks(argc, argv, /*program_look=*/true);
}
