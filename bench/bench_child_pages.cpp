// Building a child's papers page and history page at the scale of five years
// (or more: bench_family.h):
// the benchmark family's child with 5,500 finished attempts (137,500 answers),
// the family's 200 papers as real paper files of every kind of question (about
// 34 of them in the child's grade). Each page is built by the real main window, in the program's style,
// on the offscreen platform. Run by hand:
//   cmake -S . -B build-bench -G Ninja -DILVOR_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
//   cmake --build build-bench --target bench_child_pages && build-bench/bench/bench_child_pages
#include "bench_family.h"

#include "core/library/library.h"
#include "ui/window/main_window.h"
#include "ui/pages/history_page.h"
#include "ui/pages/papers_page.h"
#include "ui/base/theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>

using namespace ilvor;
using namespace ilvor::bench;

namespace {

struct Scene {
    Family& f = family();
    main_window::MainWindow window{f.db};
    storage::Student child = *f.db->get_student(f.children[0]);

    Scene()
    {
        write_papers(f);
        window.show();
        QApplication::processEvents();
    }
};

void BM_papers_page_build(benchmark::State& state)
{
    Scene scene;
    time_turns(state, [&] { scene.window.show_papers(scene.child); }, settle_deletions);
    state.counters["cards"] =
        double(scene.f.db->list_papers(scene.child.grade, true, scene.child.id).size());
}
BENCHMARK(BM_papers_page_build)->Unit(benchmark::kMillisecond);

// The box "Show tests for other grades too" of the papers page on show. The
// window keeps the box as it was left, so a turn that ticked it clears it again
// (untimed): the next page then opens with the child's own grade only, and the
// benchmarks after this one build the page the child first sees.
QCheckBox* other_grades_box(Scene& scene)
{
    return scene.window.page()->findChild<QCheckBox*>();
}

// The cards on the papers page on show.
int cards_made(Scene& scene)
{
    int made = 0;
    for (const QFrame* frame : scene.window.page()->findChildren<QFrame*>())
        made += frame->objectName() == QStringLiteral("Card");
    return made;
}

// Pages the papers page on show down from the top to the end of its list, one
// screen a step, each step laid out and painted as the child sees it, until
// every listed paper has its card; returns the number of steps.
int page_through(Scene& scene, std::size_t listed)
{
    QScrollBar* bar = scene.window.page()->findChild<QScrollArea*>()->verticalScrollBar();
    for (int steps = 0;; ++steps) {
        QApplication::processEvents();
        if (bar->value() >= bar->maximum() && std::size_t(cards_made(scene)) >= listed) return steps;
        bar->setValue(bar->value() + bar->pageStep());
    }
}

// Ticks the box on a newly opened page each turn and times it with `then`
// after it; the box is cleared again untimed.
template <class Then>
void time_ticking(benchmark::State& state, Scene& scene, Then&& then)
{
    std::vector<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        scene.window.show_papers(scene.child);
        settle_deletions();
        QCheckBox* box = other_grades_box(scene);
        state.ResumeTiming();
        times.push_back(timed_ms([&] {
            box->setChecked(true);
            then();
        }));
        state.PauseTiming();
        box->setChecked(false);
        settle_deletions();
        state.ResumeTiming();
    }
    report_median(state, times);
}

// Ticking "Show tests for other grades too": every one of the 200 papers read
// and checked, the cards of the top of the list made.
void BM_papers_page_every_grade(benchmark::State& state)
{
    Scene scene;
    time_ticking(state, scene, [] {});
}
BENCHMARK(BM_papers_page_every_grade)->Unit(benchmark::kMillisecond);

// Ticking the box, then paging down through the whole list: what a child who
// looks at every one of the 200 papers waits for in all (steps: the pages).
void BM_papers_page_every_grade_scrolled_through(benchmark::State& state)
{
    Scene scene;
    const std::size_t listed = scene.f.db->list_papers(std::nullopt, true, scene.child.id).size();
    int steps = 0;
    time_ticking(state, scene, [&] { steps = page_through(scene, listed); });
    state.counters["cards"] = double(listed);
    state.counters["steps"] = steps;
}
BENCHMARK(BM_papers_page_every_grade_scrolled_through)->Unit(benchmark::kMillisecond);

void BM_history_page_build(benchmark::State& state)
{
    Scene scene;
    time_turns(state, [&] { scene.window.show_history(scene.child); }, settle_deletions);
    state.counters["rows"] = double(scene.f.db->list_attempts(scene.child.id).size());
}
BENCHMARK(BM_history_page_build)->Unit(benchmark::kMillisecond);

// Built, laid out and painted once: what the child waits for after the click.
void BM_history_page_until_painted(benchmark::State& state)
{
    Scene scene;
    time_turns(
        state,
        [&] {
            scene.window.show_history(scene.child);
            QApplication::processEvents();
        },
        settle_deletions);
}
BENCHMARK(BM_history_page_until_painted)->Unit(benchmark::kMillisecond);

// The history page scrolled from its top to its end a screenful at a time,
// each step laid out and painted (the page reads its rows a page at a time as
// they are reached): the whole way, and the steps at the start and at the end,
// which should cost the same however many rows were read before them.
void BM_history_page_scrolled_to_end(benchmark::State& state)
{
    Scene scene;
    std::vector<double> steps;
    for (auto _ : state) {
        scene.window.show_history(scene.child);
        QApplication::processEvents();
        auto* table = scene.window.page()->findChild<QTableView*>();
        if (!table) {
            state.SkipWithError("no table on the history page");
            return;
        }
        QScrollBar* bar = table->verticalScrollBar();
        for (int still = 0; still < 3;) {
            const int rows = table->model()->rowCount();
            const int at = bar->value();
            const Took took = timed([&] {
                bar->setValue(bar->value() + bar->pageStep());
                QApplication::processEvents();
                table->viewport()->repaint();
            });
            steps.push_back(took.wall_ms);
            still = bar->value() == at && table->model()->rowCount() == rows ? still + 1 : 0;
        }
        state.counters["rows"] = table->model()->rowCount();
        settle_deletions();
    }
    const auto mean_of = [&](std::size_t from, std::size_t to) {
        double sum = 0;
        for (std::size_t i = from; i < to; ++i) sum += steps[i];
        return to > from ? sum / double(to - from) : 0.0;
    };
    const std::size_t tenth = std::max<std::size_t>(1, steps.size() / 10);
    state.counters["steps"] = double(steps.size());
    state.counters["first_tenth_step_ms"] = mean_of(0, tenth);
    state.counters["last_tenth_step_ms"] = mean_of(steps.size() - tenth, steps.size());
}
BENCHMARK(BM_history_page_scrolled_to_end)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_papers_page_until_painted(benchmark::State& state)
{
    Scene scene;
    time_turns(
        state,
        [&] {
            scene.window.show_papers(scene.child);
            QApplication::processEvents();
        },
        settle_deletions);
}
BENCHMARK(BM_papers_page_until_painted)->Unit(benchmark::kMillisecond);

// The papers page's reads, for comparison: the child's papers and each one's file.
void BM_papers_page_reads(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
        for (const auto& record : scene.f.db->list_papers(scene.child.grade, true, scene.child.id))
            benchmark::DoNotOptimize(library::open_paper(record).paper.title);
}
BENCHMARK(BM_papers_page_reads)->Unit(benchmark::kMillisecond);

// The floor of ticking the box: every grade's paper files listed, read and parsed
// as JSON, nothing more (no paper checked or built, no card made).
void read_every_grade(Scene& scene)
{
    for (const auto& record : scene.f.db->list_papers(std::nullopt, true, scene.child.id))
        benchmark::DoNotOptimize(json::parse_file(record.package_path).size());
}

// The first tick of a process: the window on the family, the papers page of
// the child's own grade open, then the box ticked (every one of the 200 papers
// read and checked, the cards of the top of the list made) and the page
// painted after it. Every cache of the process is empty.
constexpr int FRESH_RUNS = 5;
const FreshRegistered first_tick{"first_tick", [] {
                                     Scene scene;
                                     scene.window.show_papers(scene.child);
                                     settle_deletions();
                                     QApplication::processEvents();
                                     QCheckBox* box = other_grades_box(scene);
                                     const Took tick = timed([&] { box->setChecked(true); });
                                     const Took paint = timed([] { QApplication::processEvents(); });
                                     return std::vector{tick, paint};
                                 }};

// Ticking the box against reading its papers bare, by wall time and by the
// whole process's processor time (the tick reads on several threads, the floor
// on this one). first_tick is the first tick of a fresh process (the median of
// FRESH_RUNS processes) and first_paint the painting of the page after it;
// tick is a tick of this process, taken in turns with the floor, where the
// files' summaries are kept from the turns before. The tick makes the cards of
// the top of the list (first_tick_cards); the rest are made as the list is
// scrolled (BM_papers_page_every_grade_scrolled_through).
void BM_every_grade_against_reads(benchmark::State& state)
{
    Scene scene;
    const std::vector<Took> first = in_fresh_processes("first_tick", scene.f.folder, FRESH_RUNS);
    std::vector<double> tick_wall, tick_cpu, read_wall, read_cpu;
    int first_tick_cards = -1;
    for (auto _ : state) {
        for (int turn = 0; turn < 9; ++turn) {
            scene.window.show_papers(scene.child);
            settle_deletions();
            QCheckBox* box = other_grades_box(scene);
            const Took tick = timed([&] { box->setChecked(true); });
            if (first_tick_cards < 0) first_tick_cards = cards_made(scene);
            box->setChecked(false);
            settle_deletions();
            const Took read = timed([&] { read_every_grade(scene); });
            tick_wall.push_back(tick.wall_ms);
            tick_cpu.push_back(tick.cpu_ms);
            read_wall.push_back(read.wall_ms);
            read_cpu.push_back(read.cpu_ms);
        }
    }
    const Took& tick = first[0];
    const Took& paint = first[1];
    state.counters["first_tick_ms"] = tick.wall_ms;
    state.counters["first_tick_cpu_ms"] = tick.cpu_ms;
    state.counters["first_tick_x_reads"] = tick.wall_ms / median(read_wall);
    state.counters["first_tick_cpu_x_reads"] = tick.cpu_ms / median(read_cpu);
    state.counters["first_paint_ms"] = paint.wall_ms;
    state.counters["first_paint_cpu_ms"] = paint.cpu_ms;
    state.counters["first_tick_painted_cpu_x_reads"] = (tick.cpu_ms + paint.cpu_ms) / median(read_cpu);
    state.counters["first_tick_cards"] = first_tick_cards;
    state.counters["tick_ms"] = median(tick_wall);
    state.counters["reads_ms"] = median(read_wall);
    state.counters["tick_x_reads"] = median(tick_wall) / median(read_wall);
    state.counters["tick_cpu_ms"] = median(tick_cpu);
    state.counters["reads_cpu_ms"] = median(read_cpu);
    state.counters["tick_cpu_x_reads"] = median(tick_cpu) / median(read_cpu);
}
BENCHMARK(BM_every_grade_against_reads)->Unit(benchmark::kMillisecond)->Iterations(1);

// The history page's one query, for comparison.
void BM_list_attempts_one_child(benchmark::State& state)
{
    Family& f = family();
    for (auto _ : state) benchmark::DoNotOptimize(f.db->list_attempts(f.children[0]));
}
BENCHMARK(BM_list_attempts_one_child)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(theme::palette());
    app.setStyleSheet(theme::STYLESHEET());
    if (run_fresh_child()) return 0;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
