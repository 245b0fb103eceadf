// Switching the chosen child on the parent's results tab, at the scale of a
// family over five years (the storage benchmark's family: 4 children, 22,000
// attempts, 550,000 stored answers), with a few tests waiting for marks. The
// switch refreshes the marking queue, the cards, the insights, the chart and
// the table of the child's 5,500 tests. Run by hand:
//   cmake -S . -B build-bench -G Ninja -DILVOR_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
//   cmake --build build-bench --target bench_results_view && build-bench/bench/bench_results_view
#include "core/clock.h"
#include "core/insights.h"
#include "core/paper.h"
#include "core/sqlite.h"
#include "core/storage.h"
#include "ui/charts.h"
#include "ui/main_window.h"
#include "ui/parent/parent_page.h"
#include "ui/parent/progress_view.h"
#include "ui/parent/results_view.h"

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>

using namespace ilvor;

namespace {

constexpr int CHILDREN = 4;
constexpr int ATTEMPTS = 22000;
constexpr int ANSWERS_PER_ATTEMPT = 25;
constexpr int PAPERS = 200;
constexpr int WAITING = 6;  // the newest attempts wait for a written answer each
const char* const SUBJECTS[] = {"english", "hindi", "mathematics", "evs"};

paper::Paper make_paper(int number)
{
    paper::Paper paper;
    paper.paper_id = QStringLiteral("paper-%1").arg(number);
    paper.version = 1;
    paper.title = QStringLiteral("Practice paper %1").arg(number);
    paper.grade = 1 + number % 6;
    paper.subject = QString::fromLatin1(SUBJECTS[number % 4]);
    paper.total_marks = ANSWERS_PER_ATTEMPT;
    return paper;
}

struct Family {
    QTemporaryDir dir;
    std::shared_ptr<storage::Database> db;
};

// Filled once with raw statements in one transaction, rows shaped as the
// operations write them.
Family& family()
{
    static const std::unique_ptr<Family> made = [] {
        auto f = std::make_unique<Family>();
        f->db = std::make_shared<storage::Database>(f->dir.filePath(QStringLiteral("ilvor.db")));
        storage::Database& db = *f->db;
        std::vector<qint64> children;
        for (int i = 0; i < CHILDREN; ++i) children.push_back(db.add_student(QStringLiteral("Child %1").arg(i), 2).id);
        for (int i = 0; i < PAPERS; ++i) db.register_paper(make_paper(i), QStringLiteral("x"), storage::ORIGIN_SAMPLE);

        sqlite::Statement(db.conn(), "BEGIN").run();
        sqlite::Statement attempt(db.conn(),
                                  "INSERT INTO attempts (student_id, paper_id, paper_version, started_at, "
                                  "submitted_at, status, score, max_score, time_taken_s, mode) "
                                  "VALUES (?, ?, 1, ?, ?, ?, ?, ?, 600, 'test')");
        sqlite::Statement answer(db.conn(),
                                 "INSERT INTO responses (attempt_id, question_id, response_json, score, max_score, "
                                 "grading_status, graded_at) VALUES (?, ?, ?, ?, 1, ?, ?)");
        const QDateTime start(QDate(2020, 1, 1), QTime(8, 0), Qt::UTC);
        for (int i = 0; i < ATTEMPTS; ++i) {
            const QString stamp = clock::utc_stamp(start.addSecs(qint64(i) * 7200));
            const bool waiting = i >= ATTEMPTS - WAITING;
            attempt.reset();
            attempt.bind_all(children[std::size_t(i % CHILDREN)], QStringLiteral("paper-%1").arg(i % PAPERS), stamp,
                             stamp, waiting ? storage::GRADING_PENDING : storage::GRADED, double(i % 26),
                             double(ANSWERS_PER_ATTEMPT));
            attempt.run();
            const qint64 id = sqlite3_last_insert_rowid(db.conn());
            for (int q = 0; q < ANSWERS_PER_ATTEMPT; ++q) {
                const bool queued = waiting && q == 0;
                answer.reset();
                answer.bind_all(id, QStringLiteral("q%1").arg(q), QStringLiteral(R"(["opt-%1", "opt-2"])").arg(q),
                                queued ? std::optional<double>() : std::optional<double>((i + q) % 2),
                                queued ? QStringLiteral("queued") : QStringLiteral("auto"),
                                queued ? std::optional<QString>() : std::optional<QString>(stamp));
                answer.run();
            }
        }
        sqlite::Statement(db.conn(), "COMMIT").run();
        return f;
    }();
    return *made;
}

double thread_cpu_ms()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void BM_switch_child(benchmark::State& state)
{
    Family& f = family();
    main_window::MainWindow window(f.db);
    window._show(new parent::ParentPage(&window));
    window.show();
    QApplication::processEvents();
    auto* page = static_cast<parent::ParentPage*>(window.page());
    QComboBox* chooser = page->results->child_combo;

    std::vector<double> times;
    std::vector<double> cpu_times;  // this thread's CPU time: steady on a busy machine
    std::vector<double> event_times;  // of which the turn of the event loop: layout and painting
    int next = 1;
    for (auto _ : state) {
        const double cpu_begin = thread_cpu_ms();
        const auto begin = std::chrono::steady_clock::now();
        chooser->setCurrentIndex(next);
        const double events_begin = thread_cpu_ms();
        QApplication::processEvents();  // the old cards go and the table paints
        event_times.push_back(thread_cpu_ms() - events_begin);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
        cpu_times.push_back(thread_cpu_ms() - cpu_begin);
        next = (next + 1) % CHILDREN;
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
// machine): the queue, the progress view as a whole, the database reads it
// makes (all four in core), and laying out and painting the tab with its chart.
void BM_switch_child_breakdown(benchmark::State& state)
{
    Family& f = family();
    main_window::MainWindow window(f.db);
    window._show(new parent::ParentPage(&window));
    window.show();
    QApplication::processEvents();
    auto* page = static_cast<parent::ParentPage*>(window.page());
    const qint64 child = f.db->list_students()[2].id;
    const auto time = [&state](const char* name, auto&& body) {
        const double begin = thread_cpu_ms();
        body();
        state.counters[name] = thread_cpu_ms() - begin;
    };
    for (auto _ : state) {
        time("queue_ms", [&] { page->results->_refresh_alert(); });
        time("progress_ms", [&] { page->results->progress->refresh(child); });
        time("paint_ms", [&] { window.repaint(); });
        time("chart_paint_ms", [&] { page->results->progress->chart->repaint(); });
        time("core_all_attempts_ms", [&] { benchmark::DoNotOptimize(f.db->list_attempts()); });
        time("core_child_attempts_ms", [&] { benchmark::DoNotOptimize(f.db->list_attempts(child)); });
        time("core_subjects_ms", [&] { benchmark::DoNotOptimize(f.db->subject_summary(child)); });
        time("core_insights_ms", [&] { benchmark::DoNotOptimize(insights::insights(*f.db, child)); });
    }
}
BENCHMARK(BM_switch_child_breakdown)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
