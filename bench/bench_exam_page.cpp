// Building the exam page of a 50-question paper (every question type, pictures
// included) in the real main window, for a child with five years of results:
// 5,500 attempts and 137,500 stored answers. Run by hand:
//   cmake -S . -B build-bench -G Ninja -DILVOR_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
//   cmake --build build-bench --target bench_exam_page && build-bench/bench/bench_exam_page
// The target is under 100 ms for building the page.
#include "core/clock.h"
#include "core/json.h"
#include "core/paper.h"
#include "core/sqlite.h"
#include "core/storage.h"
#include "ui/main_window.h"
#include "ui/pages/exam_page.h"
#include "ui/question_widgets/factory.h"
#include "ui/theme.h"

#include <QApplication>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

using namespace ilvor;
using json::Json;

namespace {

constexpr int QUESTIONS = 50;
constexpr int ATTEMPTS = 5500;
constexpr int ANSWERS_PER_ATTEMPT = 25;

// The fixture's nineteen question types, repeated to 50 questions.
paper::LoadedPaper fifty_questions()
{
    Json data = json::parse_file(QStringLiteral(ILVOR_FIXTURES_DIR "/all_types.json"));
    Json all = Json::array();
    for (const auto& section : data["sections"])
        for (const auto& question : section["questions"]) all.push_back(question);
    Json questions = Json::array();
    double marks = 0;
    for (int i = 0; i < QUESTIONS; ++i) {
        Json question = all[static_cast<std::size_t>(i) % all.size()];
        question["id"] = question["id"].get<std::string>() + "-" + std::to_string(i);
        marks += question["marks"].get<double>();
        questions.push_back(question);
    }
    Json section = data["sections"][0];
    section["questions"] = questions;
    data["sections"] = Json::array({section});
    data["total_marks"] = marks;
    data["paper_id"] = "fifty";
    return paper::paper_from_dict(data, QStringLiteral(ILVOR_FIXTURES_DIR));
}

struct Family {
    QTemporaryDir dir;
    std::shared_ptr<storage::Database> db;
    storage::Student child;
    paper::LoadedPaper paper = fifty_questions();
};

// Filled once with raw statements in one transaction, in the shape the
// operations write.
Family& family()
{
    static const std::unique_ptr<Family> made = [] {
        auto f = std::make_unique<Family>();
        f->db = std::make_shared<storage::Database>(f->dir.filePath(QStringLiteral("ilvor.db")));
        storage::Database& db = *f->db;
        f->child = db.add_student(QStringLiteral("Asha"), 3);
        db.register_paper(f->paper.paper, QStringLiteral("x"), storage::ORIGIN_SAMPLE);
        sqlite::Statement(db.conn(), "BEGIN").run();
        sqlite::Statement attempt(db.conn(),
                                  "INSERT INTO attempts (student_id, paper_id, paper_version, started_at, "
                                  "submitted_at, status, score, max_score, time_taken_s, mode) "
                                  "VALUES (?, 'fifty', 1, ?, ?, 'graded', ?, ?, 600, 'test')");
        sqlite::Statement answer(db.conn(),
                                 "INSERT INTO responses (attempt_id, question_id, response_json, score, max_score, "
                                 "grading_status, graded_at) VALUES (?, ?, ?, ?, 1, 'auto', ?)");
        const QDateTime start(QDate(2020, 1, 1), QTime(8, 0), Qt::UTC);
        for (int i = 0; i < ATTEMPTS; ++i) {
            const QString stamp = clock::utc_stamp(start.addSecs(qint64(i) * 28800));
            attempt.reset();
            attempt.bind_all(f->child.id, stamp, stamp, double(i % 26), double(ANSWERS_PER_ATTEMPT));
            attempt.run();
            const qint64 id = sqlite3_last_insert_rowid(db.conn());
            for (int q = 0; q < ANSWERS_PER_ATTEMPT; ++q) {
                answer.reset();
                answer.bind_all(id, QStringLiteral("mcq-%1").arg(q), QStringLiteral(R"(["a"])"), double((i + q) % 2),
                                stamp);
                answer.run();
            }
        }
        sqlite::Statement(db.conn(), "COMMIT").run();
        return f;
    }();
    return *made;
}

template <typename F>
double timed_ms(F&& body)
{
    const auto begin = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

void report_median(benchmark::State& state, std::vector<double>& milliseconds)
{
    std::sort(milliseconds.begin(), milliseconds.end());
    if (milliseconds.empty()) return;
    state.counters["median_ms"] = milliseconds[milliseconds.size() / 2];
    state.counters["max_ms"] = milliseconds.back();
}

// The main window's show_exam: the page built and put in place of the last one.
void BM_build_exam_page_50(benchmark::State& state)
{
    Family& f = family();
    main_window::MainWindow window(f.db);
    window.show();
    QApplication::processEvents();
    std::vector<double> times;
    for (auto _ : state) {
        times.push_back(timed_ms([&] { window.show_exam(f.child, f.paper.paper, f.paper.key); }));
        state.PauseTiming();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    report_median(state, times);
}
BENCHMARK(BM_build_exam_page_50)->Unit(benchmark::kMillisecond)->Iterations(30);

// The same, until the page has been laid out and painted once.
void BM_build_and_show_exam_page_50(benchmark::State& state)
{
    Family& f = family();
    main_window::MainWindow window(f.db);
    window.show();
    QApplication::processEvents();
    std::vector<double> times;
    for (auto _ : state) {
        times.push_back(timed_ms([&] {
            window.show_exam(f.child, f.paper.paper, f.paper.key);
            QApplication::processEvents();
            window.grab();
        }));
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    report_median(state, times);
}
BENCHMARK(BM_build_and_show_exam_page_50)->Unit(benchmark::kMillisecond)->Iterations(30);

// Of that, the fifty answer widgets alone, as the widget factory makes them.
void BM_fifty_answer_widgets(benchmark::State& state)
{
    Family& f = family();
    const std::vector<paper::Question> questions = f.paper.paper.questions();
    std::vector<double> times;
    for (auto _ : state) {
        std::vector<std::unique_ptr<question_widgets::QuestionWidget>> widgets;
        times.push_back(timed_ms([&] {
            for (const auto& question : questions)
                widgets.push_back(question_widgets::widget_for(question, f.paper.paper.base_dir));
        }));
    }
    report_median(state, times);
}
BENCHMARK(BM_fifty_answer_widgets)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setStyle(QStringLiteral("Fusion"));
    app.setPalette(theme::palette());
    app.setStyleSheet(theme::STYLESHEET());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
