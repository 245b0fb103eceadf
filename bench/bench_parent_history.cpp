// What the parent section does on the window's thread as a family's history
// grows (bench_family.h; ILVOR_BENCH_YEARS=1 with ILVOR_BENCH_SCALE=1 gives 5
// years, =8 gives 40): each the first call of a fresh process, by wall and by
// the whole process's processor time, with the longest the window's thread went
// without handling its events meanwhile (a timer due every millisecond notes
// each turn):
//   switch_child    the results tab's chosen child changed (the table's first
//                   page, the cards, the insights, the chart) and painted;
//   children_tab    the children tab made and filled (a test count per child);
//   remove_paper    "Remove paper" on an added paper the family took hundreds of
//                   tests on, answered Yes; on a copy of the family.
// Run by hand:
//   cmake -S . -B build -G Ninja -DILVOR_BUILD_BENCH=ON
//   cmake --build build --target bench_parent_history
//   ILVOR_BENCH_YEARS=1 ILVOR_BENCH_SCALE=8 build/bench/bench_parent_history
#include "bench_family.h"
#include "bench_parent_window.h"
#include "bench_silent.h"
#include "support/database_peek.h"
#include "ui/window/main_window.h"
#include "ui/parent/children_view.h"
#include "ui/parent/parent_page.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

#include <memory>

using namespace ilvor;
using namespace ilvor::bench;

namespace {

constexpr int FRESH_RUNS = 3;
// The paper the family's "Remove paper" removes: an added one, not a free sample.
const QString REMOVED = QStringLiteral("paper-0");

// The time of body and, as the second figure's wall time, the longest the
// window's thread went without running its event loop meanwhile.
std::vector<Took> with_stall(const std::function<void()>& body)
{
    const Stalled stalled = timed_with_stall(body);
    return {stalled.took, Took{stalled.longest_stall_ms, 0}};
}

QString family_database()
{
    return QDir(opened_family_folder()).filePath(QStringLiteral("ilvor.db"));
}

const FreshRegistered switch_child{"switch_child", [] {
                                       ParentWindow w = parent_section(family_database(), QStringLiteral("Results && progress"));
                                       auto* chooser = w.page->findChild<QComboBox*>(QStringLiteral("Child"));
                                       return with_stall([&] {
                                           chooser->setCurrentIndex(1);
                                           QApplication::processEvents();
                                       });
                                   }};

const FreshRegistered children_tab{"children_tab", [] {
                                       auto db = std::make_shared<storage::Database>(family_database());
                                       QWidget page;
                                       auto* tab = new QWidget(&page);
                                       std::vector<storage::Student> children = db->list_students();
                                       return with_stall([&] {
                                           parent::ChildrenView view(db, page, tab, children);
                                       });
                                   }};

const FreshRegistered remove_paper{"remove_paper", [] {
                                       QTemporaryDir dir;
                                       const QString copy = dir.filePath(QStringLiteral("ilvor.db"));
                                       storage::Database(family_database()).backup_to(copy);
                                       ParentWindow w = parent_section(copy, QStringLiteral("Papers"));
                                       QTableView* table = nullptr;
                                       for (QTableView* each : w.page->findChildren<QTableView*>())
                                           if (each->accessibleName() == QStringLiteral("Papers")) table = each;
                                       for (int row = 0; row < table->model()->rowCount(); ++row)
                                           if (table->model()->index(row, 3).data().toString()
                                               == make_paper(0).title)
                                               table->setCurrentIndex(table->model()->index(row, 3));
                                       QPushButton* remove = nullptr;
                                       for (QPushButton* each : w.page->findChildren<QPushButton*>())
                                           if (each->text() == QStringLiteral("Remove paper")) remove = each;
                                       const std::vector<Took> took = with_stall([&] { remove->click(); });
                                       if (w.db->get_paper(REMOVED, 1)) qFatal("the paper was not removed");
                                       return took;
                                   }};

void put(benchmark::State& state, const std::string& name, const std::vector<Took>& took)
{
    state.counters[name + "_ms"] = took[0].wall_ms;
    state.counters[name + "_cpu_ms"] = took[0].cpu_ms;
    state.counters[name + "_stall_ms"] = took[1].wall_ms;
}

// The family, its paper REMOVED made an added paper (which counts nothing: the
// counts stay fresh).
Family& prepared_family()
{
    Family& f = family();
    static const bool prepared = [&f] {
        ilvor::testing::DatabasePeek(*f.db).statement("UPDATE papers SET origin = 'purchased' WHERE paper_id = ?")
            .bind_all(REMOVED)
            .run();
        ilvor::testing::DatabasePeek(*f.db).statement("UPDATE counts_state SET stale = 0").run();
        return true;
    }();
    (void)prepared;
    return f;
}

void BM_parent_history(benchmark::State& state)
{
    Family& f = prepared_family();
    for (auto _ : state) {
        put(state, "switch_child", in_fresh_processes("switch_child", f.folder, FRESH_RUNS));
        put(state, "children_tab", in_fresh_processes("children_tab", f.folder, FRESH_RUNS));
        put(state, "remove_paper", in_fresh_processes("remove_paper", f.folder, FRESH_RUNS));
    }
    state.counters["child_tests"] = double(f.db->count_attempts(f.children[1]));
    state.counters["attempts"] = double(ATTEMPTS);
}
BENCHMARK(BM_parent_history)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    return run_widget_benchmarks(argc, argv, true, std::make_unique<SaysYes>());
}
