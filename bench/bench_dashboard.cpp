// Building a child's dashboard at the scale of five years: the benchmark
// family's child with 5,500 finished attempts (137,500 answers) over the
// family's 200 papers, written as real paper files whose questions are the
// ones answered, so that the summary finds every kind and topic. The page
// is built by the real main window, in the program's style, on the offscreen
// platform; the reads it is made of are timed beside it. Run by hand:
//   cmake -S . -B build-bench -G Ninja -DILVOR_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
//   cmake --build build-bench --target bench_dashboard && build-bench/bench/bench_dashboard
#include "bench_family.h"

#include "core/progress/insights.h"
#include "core/progress/rewards.h"
#include "core/storage/settings.h"
#include "ui/pages/dashboard.h"
#include "ui/window/main_window.h"
#include "ui/base/theme.h"

#include <QApplication>

using namespace ilvor;
using namespace ilvor::bench;

namespace {

struct Scene {
    Family& f = family();
    storage::Student child = *f.db->get_student(f.children[0]);
    // The day of the child's newest test, so that today's goal and the week have answers.
    QDateTime last = [this] {
        qputenv("ILVOR_DATA_DIR", f.folder.toUtf8());
        write_papers(f);
        return clock::parse_stamp(*f.db->list_attempts(child.id).front().submitted_at).value();
    }();
    clock::FixedClock fixed{last};
    main_window::MainWindow window{f.db};

    Scene()
    {
        window.show();
        QApplication::processEvents();
    }
};

// One scene for the whole run, kept to the end of the process: the window
// must not outlive the application.
Scene& scene()
{
    static Scene& made = *new Scene;
    return made;
}

// The whole visit: the page built and put in place, as a click on "My
// dashboard" does; the old page's deletion is left out of the time.
void show_dashboard(benchmark::State& state, const storage::Student& child)
{
    Scene& scene = ::scene();
    time_turns(state, [&] { scene.window.show_profile(child); }, settle_deletions);
}

void BM_ShowDashboard(benchmark::State& state)
{
    show_dashboard(state, *family().db->get_student(family().children[0]));
}
BENCHMARK(BM_ShowDashboard)->Unit(benchmark::kMillisecond);

// Built, laid out and painted once: what the child waits for after the click.
void BM_ShowDashboardUntilPainted(benchmark::State& state)
{
    Scene& scene = ::scene();
    time_turns(
        state,
        [&] {
            scene.window.show_profile(scene.child);
            QApplication::processEvents();
        },
        settle_deletions);
}
BENCHMARK(BM_ShowDashboardUntilPainted)->Unit(benchmark::kMillisecond);

// A child without tests: the page's own cost, with next to nothing to read.
void BM_ShowDashboardNoTests(benchmark::State& state)
{
    static const storage::Student newcomer = family().db->add_student(QStringLiteral("Newcomer"), 2);
    show_dashboard(state, newcomer);
}
BENCHMARK(BM_ShowDashboardNoTests)->Unit(benchmark::kMillisecond);

// Every read the busy child's page makes, together: the share of the page's
// time that is spent in the core rather than in building widgets.
void BM_DashboardReads(benchmark::State& state)
{
    Family& f = family();
    write_papers(f);
    const qint64 child = f.children[0];
    std::vector<double> times;
    for (auto _ : state) {
        times.push_back(timed_ms([&] {
            const insights::Insights info = insights::insights(*f.db, child);
            benchmark::DoNotOptimize(rewards::badges(*f.db, child, info).size());
            benchmark::DoNotOptimize(settings::get(*f.db, settings::DAILY_GOAL));
            benchmark::DoNotOptimize(f.db->list_attempts(child, true, 15).size());
        }));
    }
    report_median(state, times);
}
BENCHMARK(BM_DashboardReads)->Unit(benchmark::kMillisecond);

// The busy child's dashboard against two floors, in turns in one run, by wall
// time and by the whole process's processor time, all on this one thread: the
// same page for a child without tests (the widgets alone), and the rows its
// summary reads (the child's attempts with their kept counts and kept areas).
void BM_DashboardAgainstFloors(benchmark::State& state)
{
    Scene& scene = ::scene();
    static const storage::Student newcomer = family().db->add_student(QStringLiteral("Newcomer"), 2);
    const std::vector<std::pair<std::string, std::function<void()>>> calls = {
        {"no_tests", [&] { scene.window.show_profile(newcomer); }},
        {"rows", [&] { summary_rows_floor(*scene.f.db, scene.child.id); }},
        {"dashboard", [&] { scene.window.show_profile(scene.child); }},
    };
    for (auto _ : state) {
        std::vector<std::vector<double>> wall(calls.size()), cpu(calls.size());
        for (int turn = 0; turn < 15; ++turn)
            for (std::size_t i = 0; i < calls.size(); ++i) {
                const Took took = timed(calls[i].second);
                settle_deletions();
                wall[i].push_back(took.wall_ms);
                cpu[i].push_back(took.cpu_ms);
            }
        for (std::size_t i = 0; i < calls.size(); ++i) {
            state.counters[calls[i].first + "_ms"] = median(wall[i]);
            state.counters[calls[i].first + "_cpu_ms"] = median(cpu[i]);
        }
        for (std::size_t floor = 0; floor < 2; ++floor) {
            state.counters["dashboard_x_" + calls[floor].first] = median(wall[2]) / median(wall[floor]);
            state.counters["dashboard_cpu_x_" + calls[floor].first] = median(cpu[2]) / median(cpu[floor]);
        }
    }
}
BENCHMARK(BM_DashboardAgainstFloors)->Unit(benchmark::kMillisecond)->Iterations(1);

// The reads the page is made of, one by one.
void BM_Insights(benchmark::State& state)
{
    Family& f = family();
    write_papers(f);
    for (auto _ : state) benchmark::DoNotOptimize(insights::insights(*f.db, f.children[0]).questions);
}
BENCHMARK(BM_Insights)->Unit(benchmark::kMillisecond);

void BM_Badges(benchmark::State& state)
{
    Family& f = family();
    for (auto _ : state) benchmark::DoNotOptimize(rewards::badges(*f.db, f.children[0]).size());
}
BENCHMARK(BM_Badges)->Unit(benchmark::kMillisecond);

void BM_ListAttempts(benchmark::State& state)
{
    Family& f = family();
    for (auto _ : state) benchmark::DoNotOptimize(f.db->list_attempts(f.children[0]).size());
}
BENCHMARK(BM_ListAttempts)->Unit(benchmark::kMillisecond);

// The score chart's read: the newest 15 only.
void BM_ListAttemptsForChart(benchmark::State& state)
{
    Family& f = family();
    for (auto _ : state) benchmark::DoNotOptimize(f.db->list_attempts(f.children[0], true, 15).size());
}
BENCHMARK(BM_ListAttemptsForChart)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setStyleSheet(theme::STYLESHEET());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
