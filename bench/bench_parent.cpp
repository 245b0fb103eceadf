// The parent section at the scale of a family over five years (the storage
// benchmark's family: 4 children, 22,000 attempts, 550,000 stored answers, with
// answers a little longer so that the database is about 65 MB; more with
// ILVOR_BENCH_SCALE and ILVOR_BENCH_YEARS, as bench_family.h tells), its 200
// papers real paper files:
// opening the parent page with all its tabs built, and restoring a backup of
// that database. Run by hand:
//   cmake -S . -B build-bench -G Ninja -DILVOR_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
//   cmake --build build-bench --target bench_parent && build-bench/bench/bench_parent
#include "bench_family.h"
#include "bench_silent.h"
#include "core/base/clock.h"
#include "core/progress/insights.h"
#include "core/library/library.h"
#include "core/storage/sqlite.h"
#include "core/storage/storage.h"
#include "ui/base/interaction.h"
#include "ui/window/main_window.h"
#include "ui/parent/parent_page.h"
#include "core/making/generator.h"
#include "ui/parent/question_bank.h"
#include "ui/base/speech.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>

using namespace ilvor;

namespace {

using bench::settle_deletions;
using bench::process_cpu_ms;
using bench::timed_ms;

using Silent = bench::Silent;

struct Family {
    QTemporaryDir dir;
    QString folder;  // the data folder: dir, or the family a parent process built
    QTemporaryDir usb;  // where the backup is saved: never inside the data folder
    // The database the window was given; once a restore has closed it, the
    // data folder's database opened afresh.
    std::shared_ptr<storage::Database> db;
    std::shared_ptr<storage::Database> database()
    {
        if (!db->is_open()) db = std::make_shared<storage::Database>(db->path());
        return db;
    }
    std::unique_ptr<main_window::MainWindow> window;
    QString backup;
};

// Made on first use; gone before the application object.
std::unique_ptr<Family> made;

// The data folder, filled once with raw statements in one transaction, its 200
// papers real files in the papers folder as added papers are, then a backup of
// it and a main window on it. A fresh process (bench::in_fresh_processes) opens
// the folder its parent built and makes only the window.
Family& family()
{
    if (!made) made = [] {
        auto f = std::make_unique<Family>();
        const QString built = bench::opened_family_folder();
        f->folder = built.isEmpty() ? f->dir.path() : built;
        qputenv("ILVOR_DATA_DIR", f->folder.toUtf8());
        auto db = std::make_shared<storage::Database>(library::open_database());
        f->db = db;
        if (!built.isEmpty()) {
            f->window = std::make_unique<main_window::MainWindow>(db);
            f->window->show();
            QApplication::processEvents();
            return f;
        }
        const std::vector<qint64> children = bench::add_children(*db);
        library::install_sample_papers(*db);
        bench::write_paper_files(f->folder, *db, storage::ORIGIN_PURCHASED);
        bench::add_tests(*db, children, QStringLiteral(R"(["opt-%1", "opt-2", "a word the child typed in"])"));

        f->backup = f->usb.filePath(QStringLiteral("family.ilvorbackup"));
        db->backup_to(f->backup);
        f->window = std::make_unique<main_window::MainWindow>(db);
        f->window->show();
        QApplication::processEvents();
        return f;
    }();
    return *made;
}

void report(benchmark::State& state, std::vector<double>& milliseconds)
{
    std::sort(milliseconds.begin(), milliseconds.end());
    if (milliseconds.empty()) return;
    state.counters["median_ms"] = milliseconds[milliseconds.size() / 2];
    state.counters["max_ms"] = milliseconds.back();
}

// The wall times' median and maximum, and the median of the processor times.
void report(benchmark::State& state, std::vector<double>& milliseconds, std::vector<double>& cpu)
{
    report(state, milliseconds);
    std::sort(cpu.begin(), cpu.end());
    if (!cpu.empty()) state.counters["median_cpu_ms"] = cpu[cpu.size() / 2];
}

// The parent section opened in the family's window, as passing the PIN gate does.
parent::ParentPage* open_parent_section(Family& f)
{
    auto* page = new parent::ParentPage(f.database(), f.window->centralWidget());
    f.window->show_page(page);
    return page;
}

// From the click that passed the PIN gate to the parent page on screen: every
// tab built and filled, the page laid out and painted once. first_ms is the
// first open of a fresh process (the median of FRESH_RUNS processes), which
// also pays for what is done once (image plugins, the first widgets of a kind,
// the heap growing, every cache empty; the speech plugins load only when the
// settings tab is first shown, outside this time), with first_stall_ms the
// longest the window's thread went without handling its events meanwhile; the
// others are the openings after it in this process. The _cpu_ms counters are the whole process's
// processor time, less disturbed by the machine's load than the time waited.
constexpr int FRESH_RUNS = 5;

bench::Took open_and_paint(Family& f)
{
    return bench::timed([&] {
        open_parent_section(f);
        f.window->page()->grab();
    });
}

const bench::FreshRegistered first_open{"open_parent_section", [] {
                                            const bench::Stalled stalled =
                                                bench::timed_with_stall([] { open_and_paint(family()); });
                                            return std::vector{stalled.took, bench::Took{stalled.longest_stall_ms, 0}};
                                        }};

void BM_open_parent_section(benchmark::State& state)
{
    Family& f = family();
    const std::vector<bench::Took> fresh = bench::in_fresh_processes("open_parent_section", f.folder, FRESH_RUNS);
    const bench::Took first = fresh.front();
    std::vector<double> times;
    std::vector<double> cpu;
    for (auto _ : state) {
        const bench::Took took = open_and_paint(f);
        times.push_back(took.wall_ms);
        cpu.push_back(took.cpu_ms);
        state.PauseTiming();
        f.window->show_home();
        settle_deletions();
        state.ResumeTiming();
    }
    report(state, times, cpu);
    state.counters["first_ms"] = first.wall_ms;
    state.counters["first_cpu_ms"] = first.cpu_ms;
    state.counters["first_stall_ms"] = fresh.at(1).wall_ms;
}
BENCHMARK(BM_open_parent_section)->Unit(benchmark::kMillisecond)->Iterations(10);

// Where opening the parent section spends its time, in processor time of the
// whole process: the whole page built and painted, then the reads it makes outside
// the program's screens on their own (the core reads of the results tab and the
// counts of the children tab) and the share of the page they make up; beside
// them, what the page leaves until it is wanted: the question bank tab filled
// when it is first shown (its files kept from the fills before) with the bank's
// counts alone, and the list of voices that the settings tab reads when it is
// first shown.
void BM_open_parent_section_breakdown(benchmark::State& state)
{
    Family& f = family();
    storage::Database& db = *f.database();
    const qint64 first = db.list_students().front().id;
    const auto time = [&state](const char* name, auto&& body) {
        const double begin = process_cpu_ms();
        body();
        state.counters[name] = process_cpu_ms() - begin;
    };
    for (auto _ : state) {
        time("page_ms", [&] {
            open_parent_section(f);
            f.window->page()->grab();
        });
        time("bank_tab_ms", [&] { delete new parent::QuestionBankTab(f.database()); });
        time("core_child_attempts_ms", [&] { benchmark::DoNotOptimize(db.list_attempts(first)); });
        time("core_insights_ms", [&] { benchmark::DoNotOptimize(insights::insights(db, first)); });
        time("core_children_counts_ms", [&] {
            for (const auto& child : db.list_students()) benchmark::DoNotOptimize(db.count_attempts(child.id));
        });
        time("core_bank_counts_ms", [&] { benchmark::DoNotOptimize(generator::bank_counts(db)); });
        time("voices_ms", [&] { benchmark::DoNotOptimize(speech::list_voices()); });
        double outside = 0;
        for (const char* name : {"core_child_attempts_ms", "core_insights_ms", "core_children_counts_ms"})
            outside += state.counters[name];
        state.counters["core_share_of_page"] = outside / state.counters["page_ms"];
        state.PauseTiming();
        f.window->show_home();
        settle_deletions();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_open_parent_section_breakdown)->Unit(benchmark::kMillisecond)->Iterations(3);

// Choosing another child on the results tab of the open parent section: the
// whole process's processor time and the wall time of each switch, the median
// over every child in turn, three rounds.
void BM_switch_child(benchmark::State& state)
{
    Family& f = family();
    std::vector<double> times;
    std::vector<double> cpu;
    for (auto _ : state) {
        parent::ParentPage* page = open_parent_section(f);
        page->grab();
        QComboBox* chooser = page->findChild<QComboBox*>(QStringLiteral("Child"));
        for (int round = 0; round < 3; ++round)
            for (int i = 0; i < chooser->count(); ++i) {
                const int next = (chooser->currentIndex() + 1) % chooser->count();
                const double cpu_begin = process_cpu_ms();
                times.push_back(timed_ms([&] {
                    chooser->setCurrentIndex(next);
                    page->grab();
                }));
                cpu.push_back(process_cpu_ms() - cpu_begin);
            }
        state.PauseTiming();
        f.window->show_home();
        settle_deletions();
        state.ResumeTiming();
    }
    report(state, times, cpu);
}
BENCHMARK(BM_switch_child)->Unit(benchmark::kMillisecond)->Iterations(1);

// Restoring the backup of the whole family: staged copy, opened and checked,
// swapped in, reopened, sample papers registered, home page shown.
void BM_restore_backup(benchmark::State& state)
{
    Family& f = family();
    std::vector<double> times;
    for (auto _ : state) {
        times.push_back(timed_ms([&] { f.window->restore_database(f.backup); }));
        state.PauseTiming();
        settle_deletions();
        state.ResumeTiming();
    }
    report(state, times);
    state.counters["backup_MB"] = double(QFileInfo(f.backup).size()) / 1e6;
    state.counters["students"] = double(f.database()->list_students().size());
}
BENCHMARK(BM_restore_backup)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    // The window let go of before the application object.
    return bench::run_widget_benchmarks(argc, argv, true, std::make_unique<Silent>(), [] { made.reset(); });
}
