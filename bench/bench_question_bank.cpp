// Speed of the parent page's question bank tab over a large family library:
// 300 installed papers of 40 questions each (12,000 questions) in six grades
// and four subjects. The tab reads a paper file once per version of it: the
// first fill of a process reads them all, the fills after it none that did not change.

#include "bench_family.h"
#include "core/base/json.h"
#include "core/papers/paper.h"
#include "core/storage/storage.h"
#include "ui/window/main_window.h"
#include "ui/parent/question_bank.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

using namespace ilvor;

namespace {

// A database with the papers installed and registered, made once.
struct Library {
    QTemporaryDir dir;
    std::shared_ptr<storage::Database> db;

    Library()
    {
        // Registered papers open only from the data folder's papers folder.
        qputenv("ILVOR_DATA_DIR", dir.path().toUtf8());
        db = std::make_shared<storage::Database>(dir.filePath("ilvor.db"));
        bench::write_large_library(dir.path(), *db, [](int n) { return 1 + n % 6; });
    }
};

Library& library()
{
    static Library instance;
    return instance;
}

main_window::MainWindow& window()
{
    static main_window::MainWindow instance(library().db);
    return instance;
}

// Building the tab and letting its layout settle, as showing it in the parent page does.
bench::Took fill_tab()
{
    return bench::timed([] {
        parent::QuestionBankTab tab(library().db);
        benchmark::DoNotOptimize(&tab);
        QApplication::processEvents();
    });
}

// The first fill of a fresh process (the library made there, untimed), which reads every file.
const bench::FreshRegistered first_fill{"first_bank_tab", [] {
                                            window();
                                            return std::vector{fill_tab()};
                                        }};

// Building the tab on every visit of the bank after the first; first_ms is the
// first of a fresh process (the median of five).
void BM_QuestionBankTab(benchmark::State& state)
{
    window();
    const bench::Took first = bench::in_fresh_processes("first_bank_tab", {}, 5).front();
    std::vector<double> times;
    for (auto _ : state) times.push_back(fill_tab().wall_ms);
    bench::report_median(state, times);
    state.counters["first_ms"] = first.wall_ms;
    state.counters["first_cpu_ms"] = first.cpu_ms;
}
BENCHMARK(BM_QuestionBankTab)->Unit(benchmark::kMillisecond);

// Filling it again, as after a test made from the bank.
void BM_QuestionBankRefresh(benchmark::State& state)
{
    window();
    parent::QuestionBankTab tab(library().db);
    for (auto _ : state) {
        tab.refresh();
        QApplication::processEvents();  // deletes the last fill's widgets
    }
}
BENCHMARK(BM_QuestionBankRefresh)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return bench::run_widget_benchmarks(argc, argv);
}
