// The two actions of the results tab's chosen child as the family's history
// grows (bench_family.h; ILVOR_BENCH_YEARS=1 with ILVOR_BENCH_SCALE=1 gives 5
// years, =8 gives 40): each the first click of a fresh process, by wall and by
// the whole process's processor time, with the longest the window's thread went
// without handling its events meanwhile:
//   print_report  "Print progress report": the report read and laid out, its
//                 preview opened (and closed at once);
//   focus_test    "Make a practice test on weak areas": the test made from the
//                 question bank, written and registered; on a copy of the family.
// Run by hand:
//   cmake -S . -B build -G Ninja -DILVOR_BUILD_BENCH=ON
//   cmake --build build --target bench_parent_actions
//   ILVOR_BENCH_YEARS=1 ILVOR_BENCH_SCALE=8 build/bench/bench_parent_actions
#include "bench_family.h"
#include "bench_parent_window.h"
#include "bench_silent.h"
#include "ui/window/main_window.h"
#include "ui/parent/parent_page.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

using namespace ilvor;
using namespace ilvor::bench;

namespace {

constexpr int FRESH_RUNS = 3;

// The parent section open on `path`, its results tab on the family's second
// child, shown and painted.
ParentWindow results_of_second_child(const QString& path)
{
    ParentWindow w = parent_section(path, QStringLiteral("Results && progress"));
    w.page->findChild<QComboBox*>(QStringLiteral("Child"))->setCurrentIndex(1);
    QApplication::processEvents();
    return w;
}

QPushButton* button(const ParentWindow& w, const QString& text)
{
    for (QPushButton* each : w.page->findChildren<QPushButton*>())
        if (each->text() == text) return each;
    qFatal("no button %s", qPrintable(text));
}

// The click's time and, as the second figure's wall time, the longest the
// window's thread went without running its event loop meanwhile.
std::vector<Took> click_with_stall(QPushButton* pressed)
{
    if (!pressed->isEnabled()) qFatal("%s is not enabled", qPrintable(pressed->text()));
    const Stalled stalled = timed_with_stall([pressed] { pressed->click(); });
    return {stalled.took, Took{stalled.longest_stall_ms, 0}};
}

QString family_database()
{
    return QDir(opened_family_folder()).filePath(QStringLiteral("ilvor.db"));
}

Silent* silent = nullptr;

const FreshRegistered print_report{"print_report", [] {
                                       ParentWindow w = results_of_second_child(family_database());
                                       return click_with_stall(button(w, QStringLiteral("Print progress report")));
                                   }};

const FreshRegistered focus_test{"focus_test", [] {
                                     QTemporaryDir dir;
                                     const QString copy = dir.filePath(QStringLiteral("ilvor.db"));
                                     storage::Database(family_database()).backup_to(copy);
                                     ParentWindow w = results_of_second_child(copy);
                                     const std::vector<Took> took = click_with_stall(
                                         button(w, QStringLiteral("Make a practice test on weak areas")));
                                     if (!silent->last_message.startsWith(QStringLiteral("Made \"")))
                                         qFatal("no test was made: %s", qPrintable(silent->last_message));
                                     return took;
                                 }};

void put(benchmark::State& state, const std::string& name, const std::vector<Took>& took)
{
    state.counters[name + "_ms"] = took[0].wall_ms;
    state.counters[name + "_cpu_ms"] = took[0].cpu_ms;
    state.counters[name + "_stall_ms"] = took[1].wall_ms;
}

void BM_parent_actions(benchmark::State& state)
{
    Family& f = family();
    // The question bank the practice test is drawn from reads the papers'
    // files, each with the pictures its questions show.
    write_papers(f);
    const QDir assets(QStringLiteral(ILVOR_FIXTURES_DIR "/assets"));
    for (int n = 0; n < PAPERS; ++n) {
        const QDir folder(QDir(f.folder).filePath(QStringLiteral("papers/paper-%1/v1/assets").arg(n)));
        folder.mkpath(QStringLiteral("."));
        for (const QString& picture : assets.entryList(QDir::Files))
            QFile::copy(assets.filePath(picture), folder.filePath(picture));
    }
    for (auto _ : state) {
        put(state, "print_report", in_fresh_processes("print_report", f.folder, FRESH_RUNS));
        put(state, "focus_test", in_fresh_processes("focus_test", f.folder, FRESH_RUNS));
    }
    state.counters["child_tests"] = double(f.db->count_attempts(f.children[1]));
}
BENCHMARK(BM_parent_actions)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    auto answering = std::make_unique<Silent>();
    silent = answering.get();
    interaction::set_interaction(std::move(answering));
    const int result = run_widget_benchmarks(argc, argv, true);
    return silent->errors == 0 ? result : 1;
}
