// Building one busy child's dashboard in the main window: 5,500 submitted
// attempts with 137,000 stored answers on 40 installed papers of 25 questions
// each (a child's five years), with the reads it is made of beside it. Run by hand:
//   cmake -S . -B build-bench -G Ninja -DILVOR_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
//   cmake --build build-bench --target bench_dashboard && build-bench/bench/bench_dashboard
#include "core/clock.h"
#include "core/insights.h"
#include "core/json.h"
#include "core/paper.h"
#include "core/rewards.h"
#include "core/sqlite.h"
#include "core/storage.h"
#include "ui/dashboard.h"
#include "ui/main_window.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

using namespace ilvor;
using json::Json;

namespace {

constexpr int PAPERS = 40;
constexpr int QUESTIONS = 25;
constexpr int ATTEMPTS = 5500;
const char* const SUBJECTS[] = {"mathematics", "english", "evs", "hindi"};
const char* const TYPES[] = {"true_false", "numeric", "true_false", "numeric", "true_false"};

struct Data {
    QTemporaryDir dir;
    std::shared_ptr<storage::Database> db;
    storage::Student child;
    storage::Student sibling;  // no tests: the page's own cost without the reads
    QDateTime last;
};

paper::Paper write_paper(const QString& folder, int index)
{
    Json questions = Json::array();
    for (int q = 0; q < QUESTIONS; ++q) {
        Json item = {{"id", "q" + std::to_string(q)}, {"type", TYPES[q % 5]}, {"marks", 1}, {"prompt", "?"},
                     {"topic", "Topic " + std::to_string((index * 3 + q) % 30)}};
        if (TYPES[q % 5] == std::string("numeric")) item["answer"] = {{"value", q}};
        else item["answer"] = {{"value", true}};
        questions.push_back(item);
    }
    const Json doc = {{"schema_version", 1}, {"paper_id", "paper-" + std::to_string(index)}, {"version", 1},
                      {"title", "Paper"}, {"grade", 3}, {"subject", SUBJECTS[index % 4]},
                      {"total_marks", QUESTIONS},
                      {"sections", Json::array({{{"title", ""}, {"questions", questions}}})}};
    QDir().mkpath(folder);
    QFile file(folder + "/paper.json");
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write a paper");
    file.write(QByteArray::fromStdString(doc.dump(2)));
    file.close();
    return paper::load_paper(folder + "/paper.json").paper;
}

// The same family as the insights benchmark: papers through the database's own
// operations, attempts and answers with bulk inserts in one transaction.
Data& data()
{
    static const std::unique_ptr<Data> built = [] {
        auto d = std::make_unique<Data>();
        qputenv("ILVOR_DATA_DIR", d->dir.path().toUtf8());
        d->db = std::make_shared<storage::Database>(d->dir.filePath("ilvor.db"));
        d->child = d->db->add_student("Busy", 3);
        d->sibling = d->db->add_student("Sibling", 4);
        for (int i = 0; i < PAPERS; ++i) {
            const QString folder = d->dir.filePath(QStringLiteral("papers/paper-%1/v1").arg(i));
            d->db->register_paper(write_paper(folder, i), folder + "/paper.json", storage::ORIGIN_SAMPLE);
        }

        sqlite3* conn = d->db->conn();
        sqlite::Statement(conn, "BEGIN").run();
        sqlite::Statement attempt(conn,
                                  "INSERT INTO attempts (student_id, paper_id, paper_version, started_at, "
                                  "submitted_at, status, score, max_score, time_taken_s, mode) "
                                  "VALUES (?, ?, 1, ?, ?, 'graded', ?, ?, ?, ?) RETURNING id");
        sqlite::Statement answer(conn,
                                 "INSERT INTO responses (attempt_id, question_id, response_json, score, max_score, "
                                 "grading_status, graded_at) VALUES (?, ?, 'true', ?, 1, 'auto', ?)");
        QDateTime moment(QDate(2021, 1, 1), QTime(8, 0), Qt::UTC);
        for (int a = 0; a < ATTEMPTS; ++a) {
            moment = moment.addSecs(a % 4 == 3 ? 86400 - 3 * 1200 : 1200);  // four tests a day
            const QString stamp = clock::utc_stamp(moment);
            const int answers = a % 11 == 10 ? QUESTIONS - 1 : QUESTIONS;  // 137,000 answers in all
            int score = 0;
            for (int q = 0; q < answers; ++q) score += (a + q) % 3 != 0;
            attempt.reset();
            attempt.bind_all(d->child.id, QStringLiteral("paper-%1").arg(a % PAPERS), stamp, stamp, double(score),
                             double(answers), qint64(300), a % 5 ? storage::MODE_TEST : storage::MODE_PRACTICE);
            attempt.step();
            const qint64 id = attempt.get_int(0);
            attempt.reset();
            for (int q = 0; q < answers; ++q) {
                answer.reset();
                answer.bind_all(id, QStringLiteral("q%1").arg(q), double((a + q) % 3 != 0), stamp).run();
            }
        }
        sqlite::Statement(conn, "COMMIT").run();
        sqlite::Statement checkpoint(conn, "PRAGMA wal_checkpoint(TRUNCATE)");  // as after a normal session
        while (checkpoint.step()) {
        }
        d->last = moment;
        return d;
    }();
    return *built;
}

void report_median(benchmark::State& state, std::vector<double>& milliseconds)
{
    std::sort(milliseconds.begin(), milliseconds.end());
    if (milliseconds.empty()) return;
    state.counters["median_ms"] = milliseconds[milliseconds.size() / 2];
    state.counters["max_ms"] = milliseconds.back();
}

// The whole visit: the page built and put in place in the window, as a click
// on "My dashboard" does. The old page's deletion is left out of the time.
void show_dashboard(benchmark::State& state, const storage::Student& child)
{
    Data& d = data();
    clock::FixedClock fixed(d.last);  // the child finished a test today
    main_window::MainWindow window(d.db);
    window.resize(1100, 780);
    std::vector<double> times;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        window.show_profile(child);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    report_median(state, times);
}

void BM_ShowDashboard(benchmark::State& state)
{
    show_dashboard(state, data().child);
}
BENCHMARK(BM_ShowDashboard)->Unit(benchmark::kMillisecond);

void BM_ShowDashboardNoTests(benchmark::State& state)
{
    show_dashboard(state, data().sibling);
}
BENCHMARK(BM_ShowDashboardNoTests)->Unit(benchmark::kMillisecond);

// The reads the page is made of, one by one.
void BM_Insights(benchmark::State& state)
{
    Data& d = data();
    for (auto _ : state) benchmark::DoNotOptimize(insights::insights(*d.db, d.child.id, d.last.date()).questions);
}
BENCHMARK(BM_Insights)->Unit(benchmark::kMillisecond);

void BM_Badges(benchmark::State& state)
{
    Data& d = data();
    for (auto _ : state) benchmark::DoNotOptimize(rewards::badges(*d.db, d.child.id).size());
}
BENCHMARK(BM_Badges)->Unit(benchmark::kMillisecond);

void BM_ListAttempts(benchmark::State& state)
{
    Data& d = data();
    for (auto _ : state) benchmark::DoNotOptimize(d.db->list_attempts(d.child.id).size());
}
BENCHMARK(BM_ListAttempts)->Unit(benchmark::kMillisecond);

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
