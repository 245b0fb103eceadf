// What reading a child's history costs the window as the family's history
// grows (bench_family.h; ILVOR_BENCH_YEARS=1 with ILVOR_BENCH_SCALE=1 gives 5
// years, =8 gives 40): each the first time in a fresh process, by wall and by
// the whole process's processor time, with the longest the window's thread went
// without handling its events meanwhile (a timer due every millisecond notes
// each turn). The family's 7,000 oldest tests wait for a parent's marks, one
// written answer each:
//   history_end     End in a child's history page;
//   results_end     End in the results tab's table of the chosen child;
//   history_scroll  a child's history page scrolled to its end page by page
//                   (every test read, one page a turn of the event loop);
//   history_page,   the same scroll of the history page, and of the results
//   results_page    tab's table, each page timed alone: the mean page (wall,
//                   processor), the longest the window's thread stalled over
//                   any page, and the mean of the last tenth of the pages (the
//                   pages read when most rows are there already); benchmark
//                   BM_history_pages (--benchmark_filter=pages);
//   waiting         the parent section opened on its results tab;
//   children_tab,   each other tab of the open section first shown (its view
//   papers_tab,     made, read and painted); the settings tab's list of the
//   bank_tab,       computer's voices is looked for then too;
//   settings_tab
//   mark_now        "Mark now": the oldest waiting test (the family's oldest)
//                   opened in the marking dialog (closed at once);
//   restore         a backup of the family restored over a copy of it.
// Run by hand:
//   cmake -S . -B build -G Ninja -DILVOR_BUILD_BENCH=ON
//   cmake --build build --target bench_history_reads
//   ILVOR_BENCH_YEARS=1 ILVOR_BENCH_SCALE=8 build/bench/bench_history_reads
// ILVOR_BENCH_PROCESSES sets the fresh processes of each measure (5 when
// unset), ILVOR_BENCH_MEASURES=history_end,restore (say) runs only those named.
#include "bench_family.h"
#include "bench_parent_window.h"
#include "bench_silent.h"
#include "support/database_peek.h"
#include "ui/window/main_window.h"
#include "ui/pages/history_page.h"
#include "ui/parent/parent_page.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QKeyEvent>

#include <memory>

using namespace ilvor;
using namespace ilvor::bench;

namespace {

// Fresh processes of each measure (ILVOR_BENCH_PROCESSES, else 5), their median taken.
int fresh_runs()
{
    const int asked = qEnvironmentVariableIntValue("ILVOR_BENCH_PROCESSES");
    return asked > 0 ? asked : 5;
}
constexpr int WAITING = 7000;

Silent* silent = nullptr;

std::vector<Took> with_stall(const std::function<void()>& body)
{
    const Stalled stalled = timed_with_stall(body);
    return {stalled.took, Took{stalled.longest_stall_ms, 0}};
}

QString family_database()
{
    return QDir(opened_family_folder()).filePath(QStringLiteral("ilvor.db"));
}

QTableView* table_named(QWidget* page, const QString& name)
{
    for (QTableView* each : page->findChildren<QTableView*>())
        if (each->accessibleName() == name) return each;
    qFatal("no table %s", qPrintable(name));
}

// A key pressed on `table` and the events it leaves handled.
std::vector<Took> key_with_stall(QTableView* table, Qt::Key key)
{
    table->setFocus();
    QApplication::processEvents();
    return with_stall([&] {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(table, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(table, &release);
        QApplication::processEvents();
    });
}

// The parent section open on the database at `path`, on its first tab (the
// results tab, whose label counts the answers waiting), shown and painted.
ParentWindow results_section(const QString& path)
{
    ParentWindow w;
    w.db = std::make_shared<storage::Database>(path);
    w.window = std::make_unique<main_window::MainWindow>(w.db);
    w.page = new parent::ParentPage(w.db, w.window->centralWidget());
    w.window->show_page(w.page);
    w.window->show();
    QApplication::processEvents();
    return w;
}

// The second child's history page in a window of its own, shown and painted.
struct HistoryWindow {
    std::shared_ptr<storage::Database> db;
    std::unique_ptr<main_window::MainWindow> window;
    QTableView* table = nullptr;
};

HistoryWindow history_of_second_child()
{
    HistoryWindow w;
    w.db = std::make_shared<storage::Database>(family_database());
    w.window = std::make_unique<main_window::MainWindow>(w.db);
    const storage::Student child = w.db->get_student(family().children[1]).value();
    auto* page = new pages::HistoryPage(w.db, child, w.window->centralWidget());
    w.window->show_page(page);
    w.window->show();
    QApplication::processEvents();
    w.table = table_named(page, QStringLiteral("Past tests"));
    return w;
}

// End went to the child's oldest test: the last row, with no older one to read.
void check_end(QTableView* table)
{
    const QModelIndex current = table->currentIndex();
    if (!current.isValid() || current.row() != table->model()->rowCount() - 1 || table->model()->canFetchMore({}))
        qFatal("End did not go to the oldest test");
}

const FreshRegistered history_end{"history_end", [] {
                                      HistoryWindow w = history_of_second_child();
                                      const std::vector<Took> took = key_with_stall(w.table, Qt::Key_End);
                                      check_end(w.table);
                                      return took;
                                  }};

const FreshRegistered results_end{"results_end", [] {
                                      ParentWindow w = results_section(family_database());
                                      w.page->findChild<QComboBox*>(QStringLiteral("Child"))->setCurrentIndex(1);
                                      QApplication::processEvents();
                                      QTableView* table = table_named(w.page, QStringLiteral("Tests taken"));
                                      const std::vector<Took> took = key_with_stall(table, Qt::Key_End);
                                      check_end(table);
                                      return took;
                                  }};

const FreshRegistered history_scroll{
    "history_scroll", [] {
        HistoryWindow w = history_of_second_child();
        QAbstractItemModel* rows = w.table->model();
        const int all = int(w.db->count_attempts(family().children[1]));
        return with_stall([&] {
            while (rows->rowCount() < all) {
                const int before = rows->rowCount();
                w.table->verticalScrollBar()->setValue(w.table->verticalScrollBar()->maximum());
                QApplication::processEvents();
                if (rows->rowCount() == before) qFatal("scrolling to the end read nothing more");
            }
        });
    }};

// `table` scrolled to its end a page at a time, each page timed alone, the
// table's model holding `all` rows at the end: the mean page, the longest stall
// of any page (as wall time) and the mean of the last tenth of the pages.
std::vector<Took> pages_of(QTableView* table, int all)
{
    QAbstractItemModel* rows = table->model();
    std::vector<Stalled> pages;
    QApplication::processEvents();
    while (rows->rowCount() < all) {
        const int before = rows->rowCount();
        pages.push_back(timed_with_stall([&] {
            table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
            QApplication::processEvents();
        }));
        if (rows->rowCount() == before) qFatal("scrolling to the end read nothing more");
    }
    Took mean, last;
    double stall = 0;
    const std::size_t tenth = std::max<std::size_t>(1, pages.size() / 10);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        mean.wall_ms += pages[i].took.wall_ms / double(pages.size());
        mean.cpu_ms += pages[i].took.cpu_ms / double(pages.size());
        if (i >= pages.size() - tenth) {
            last.wall_ms += pages[i].took.wall_ms / double(tenth);
            last.cpu_ms += pages[i].took.cpu_ms / double(tenth);
        }
        stall = std::max(stall, pages[i].longest_stall_ms);
    }
    return {mean, Took{stall, 0}, last};
}

const FreshRegistered history_page{"history_page", [] {
                                       HistoryWindow w = history_of_second_child();
                                       return pages_of(w.table, int(w.db->count_attempts(family().children[1])));
                                   }};

const FreshRegistered results_page{"results_page", [] {
                                       ParentWindow w = results_section(family_database());
                                       w.page->findChild<QComboBox*>(QStringLiteral("Child"))->setCurrentIndex(1);
                                       QApplication::processEvents();
                                       return pages_of(table_named(w.page, QStringLiteral("Tests taken")),
                                                       int(w.db->count_attempts(family().children[1])));
                                   }};

const FreshRegistered waiting{"waiting", [] {
                                  std::unique_ptr<ParentWindow> w;
                                  return with_stall([&] {
                                      w = std::make_unique<ParentWindow>(
                                          results_section(family_database()));
                                  });
                              }};

// The tab of the open parent section labelled `label` shown for the first time.
std::vector<Took> first_shown(const QString& label)
{
    ParentWindow w = results_section(family_database());
    auto* tabs = w.page->findChild<QTabWidget*>();
    int index = -1;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == label) index = i;
    if (index < 0) qFatal("no tab %s", qPrintable(label));
    return with_stall([&] {
        tabs->setCurrentIndex(index);
        QApplication::processEvents();
    });
}

const FreshRegistered children_tab{"children_tab", [] { return first_shown(QStringLiteral("Children")); }};
const FreshRegistered papers_tab{"papers_tab", [] { return first_shown(QStringLiteral("Papers")); }};
const FreshRegistered bank_tab{"bank_tab", [] { return first_shown(QStringLiteral("Question bank")); }};
const FreshRegistered settings_tab{"settings_tab", [] { return first_shown(QStringLiteral("Settings")); }};

const FreshRegistered mark_now{"mark_now", [] {
                                   ParentWindow w = results_section(family_database());
                                   QPushButton* mark = nullptr;
                                   for (QPushButton* each : w.page->findChildren<QPushButton*>())
                                       if (each->text() == QStringLiteral("Mark now")) mark = each;
                                   if (!mark || !mark->isVisibleTo(w.page)) qFatal("no test waits");
                                   const std::vector<Took> took = with_stall([&] { mark->click(); });
                                   if (silent->errors != 0 || !silent->last_message.isEmpty())
                                       qFatal("the test did not open: %s", qPrintable(silent->last_message));
                                   return took;
                               }};

const FreshRegistered restore{"restore", [] {
                                  QTemporaryDir dir;
                                  // The sample papers the restore installs go into this folder, afresh each run.
                                  qputenv("ILVOR_DATA_DIR", dir.path().toUtf8());
                                  const QString live = dir.filePath(QStringLiteral("ilvor.db"));
                                  const QString backup = dir.filePath(QStringLiteral("backup.db"));
                                  storage::Database(family_database()).backup_to(backup);
                                  if (!QFile::copy(backup, live)) qFatal("no copy of the family");
                                  auto db = std::make_shared<storage::Database>(live);
                                  main_window::MainWindow window(db);
                                  window.show();
                                  QApplication::processEvents();
                                  const std::vector<Took> took = with_stall([&] { window.restore_database(backup); });
                                  if (silent->last_message != QStringLiteral("Backup restored."))
                                      qFatal("not restored: %s", qPrintable(silent->last_message));
                                  return took;
                              }};

// Whether the measure is among those named in ILVOR_BENCH_MEASURES (by commas),
// or every one when it is unset.
bool measured(const char* name)
{
    const QString named = qEnvironmentVariable("ILVOR_BENCH_MEASURES");
    return named.isEmpty() || named.split(u',').contains(QString::fromLatin1(name));
}

void put(benchmark::State& state, const std::string& name, const std::vector<Took>& took)
{
    state.counters[name + "_ms"] = took[0].wall_ms;
    state.counters[name + "_cpu_ms"] = took[0].cpu_ms;
    state.counters[name + "_stall_ms"] = took[1].wall_ms;
}

// The family with real paper files, its WAITING oldest tests waiting for a
// parent's marks on their first answer.
Family& prepared_family()
{
    Family& f = family();
    static const bool prepared = [&f] {
        write_papers(f);
        const ilvor::testing::DatabasePeek peek(*f.db);
        const QString oldest = QStringLiteral("SELECT id FROM attempts ORDER BY started_at, id LIMIT %1").arg(WAITING);
        peek.statement("BEGIN").run();
        peek.statement(("UPDATE attempts SET status = 'grading_pending' WHERE id IN (" + oldest + ")").toUtf8().constData())
            .run();
        peek.statement(("UPDATE responses SET grading_status = 'queued', score = NULL WHERE question_id = 'q0' AND "
                        "attempt_id IN (" + oldest + ")")
                           .toUtf8()
                           .constData())
            .run();
        peek.statement("COMMIT").run();
        f.db->recount_progress();
        return true;
    }();
    (void)prepared;
    return f;
}

void BM_history_reads(benchmark::State& state)
{
    Family& f = prepared_family();
    for (auto _ : state)
        for (const char* name : {"history_end", "results_end", "history_scroll", "waiting", "children_tab", "papers_tab",
                                 "bank_tab", "settings_tab", "mark_now", "restore"})
            if (measured(name)) put(state, name, in_fresh_processes(name, f.folder, fresh_runs()));
    state.counters["child_tests"] = double(f.db->count_attempts(f.children[1]));
    auto waiting = ilvor::testing::DatabasePeek(*f.db).statement(
        "SELECT COUNT(*) FROM attempts WHERE status = 'grading_pending'");
    waiting.step();
    state.counters["waiting_tests"] = double(waiting.get_int(0));
}
BENCHMARK(BM_history_reads)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_history_pages(benchmark::State& state)
{
    Family& f = prepared_family();
    for (auto _ : state)
        for (const char* name : {"history_page", "results_page"}) {
            const std::vector<Took> took = in_fresh_processes(name, f.folder, fresh_runs());
            put(state, name, took);
            state.counters[std::string(name) + "_last_ms"] = took[2].wall_ms;
            state.counters[std::string(name) + "_last_cpu_ms"] = took[2].cpu_ms;
        }
    state.counters["child_tests"] = double(f.db->count_attempts(f.children[1]));
}
BENCHMARK(BM_history_pages)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    auto answering = std::make_unique<Silent>();
    silent = answering.get();
    return run_widget_benchmarks(argc, argv, true, std::move(answering));
}
