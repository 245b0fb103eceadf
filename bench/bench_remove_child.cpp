// Removing a child of the benchmark family (bench_family.h; ILVOR_BENCH_SCALE
// and ILVOR_BENCH_YEARS give it more years): the delete itself, and the
// longest stall of the window's thread while the parent's children tab removes
// one. Each turn works on a copy of the family, made untimed. Run by hand:
//   cmake -S . -B build-rel -G Ninja -DILVOR_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-rel --target bench_remove_child && build-rel/bench/bench_remove_child
#include "bench_family.h"
#include "bench_silent.h"
#include "ui/window/main_window.h"
#include "ui/parent/parent_page.h"

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <memory>

using namespace ilvor;
using namespace ilvor::bench;

namespace {

// A copy of the family's database in `dir`.
QString copy_of_family(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("ilvor.db"));
    family().db->backup_to(path);
    return path;
}

void BM_delete_student(benchmark::State& state)
{
    Family& f = family();
    std::vector<double> milliseconds;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        storage::Database db(copy_of_family(dir));
        state.ResumeTiming();
        milliseconds.push_back(timed_ms([&] { db.delete_student(f.children[0]); }));
    }
    report_median(state, milliseconds);
    state.counters["child_tests"] = double(f.db->count_attempts(f.children[0]));
}
BENCHMARK(BM_delete_student)->Unit(benchmark::kMillisecond)->Iterations(3);

// The children tab's "Remove" on the first child, as the parent clicks it: its
// whole time, and the longest the window's thread went without running its
// event loop meanwhile (a timer due every millisecond notes each turn).
void BM_remove_child_window_stall(benchmark::State& state)
{
    Family& f = family();
    std::vector<double> stalls;
    std::vector<double> whole;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto db = std::make_shared<storage::Database>(copy_of_family(dir));
        main_window::MainWindow window(db);
        window.show_page(new parent::ParentPage(db, window.centralWidget()));
        window.show();
        QApplication::processEvents();
        QTableWidget* table = nullptr;
        for (QTableWidget* each : window.page()->findChildren<QTableWidget*>())
            if (each->accessibleName() == QStringLiteral("Children")) table = each;
        const QString name = db->get_student(f.children[0])->name;
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->item(row, 0)->text() == name) table->setCurrentCell(row, 0);
        QPushButton* remove = nullptr;
        for (QPushButton* button : window.page()->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Remove")) remove = button;
        state.ResumeTiming();
        const Stalled removal = timed_with_stall([&] { remove->click(); });
        whole.push_back(removal.took.wall_ms);
        stalls.push_back(removal.longest_stall_ms);
        state.PauseTiming();
        if (db->get_student(f.children[0])) state.SkipWithError("the child was not removed");
        state.ResumeTiming();
    }
    report_median(state, whole);
    state.counters["longest_stall_ms"] = median(stalls);
    state.counters["worst_stall_ms"] = *std::max_element(stalls.begin(), stalls.end());
}
BENCHMARK(BM_remove_child_window_stall)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return run_widget_benchmarks(argc, argv, true, std::make_unique<SaysYes>());
}
