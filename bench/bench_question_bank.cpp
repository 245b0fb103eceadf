// Speed of the parent page's question bank tab over a large family library:
// 300 installed papers of 40 questions each (12,000 questions) in six grades
// and four subjects. The tab reads a paper file once per version of it: the
// first fill of a process reads them all, the fills after it none that did not change.

#include "bench_family.h"
#include "core/base/json.h"
#include "core/papers/paper.h"
#include "core/storage/storage.h"
#include "ui/main_window.h"
#include "ui/parent/question_bank.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

using namespace ilvor;
using json::Json;

namespace {

const int PAPERS = 300;
const int QUESTIONS = 40;
const char* const SUBJECT_CODES[] = {"english", "hindi", "mathematics", "evs"};

Json question(int n)
{
    if (n % 4 == 3)
        return Json{{"id", "q" + std::to_string(n)}, {"type", "clock"}, {"marks", 1},
                    {"prompt", "What time does the clock show?"}, {"hour", 1 + n % 12}, {"minute", 30},
                    {"topic", "Time"}};
    return Json{{"id", "q" + std::to_string(n)},
                {"type", "mcq"},
                {"marks", 2},
                {"prompt", "Which of these is the right answer to question " + std::to_string(n) + "?"},
                {"options", Json::array({Json{{"id", "a"}, {"text", "The first answer"}},
                                         Json{{"id", "b"}, {"text", "The second answer"}},
                                         Json{{"id", "c"}, {"text", "The third answer"}}})},
                {"answer", Json{{"correct_option_ids", Json::array({"b"})}}},
                {"topic", "Numbers"},
                {"explanation", "Because the second answer is right."}};
}

// A database with the papers installed and registered, made once.
struct Library {
    QTemporaryDir dir;
    std::shared_ptr<storage::Database> db;

    Library()
    {
        // Registered papers open only from the data folder's papers folder.
        qputenv("ILVOR_DATA_DIR", dir.path().toUtf8());
        db = std::make_shared<storage::Database>(dir.filePath("ilvor.db"));
        const QString papers_root = dir.filePath("papers");
        for (int p = 0; p < PAPERS; ++p) {
            Json questions = Json::array();
            double total = 0;
            for (int n = 1; n <= QUESTIONS; ++n) {
                questions.push_back(question(n));
                total += questions.back()["marks"].get<double>();
            }
            const std::string id = "paper-" + std::to_string(p);
            const Json doc{{"schema_version", 1}, {"paper_id", id}, {"version", 1},
                           {"title", "Practice paper " + std::to_string(p)}, {"grade", 1 + p % 6},
                           {"subject", SUBJECT_CODES[p % 4]}, {"total_marks", total},
                           {"sections", Json::array({Json{{"id", "A"}, {"questions", questions}}})}};
            const QString folder = QStringLiteral("%1/%2/v1").arg(papers_root, QString::fromStdString(id));
            QDir().mkpath(folder);
            QFile file(folder + "/paper.json");
            if (!file.open(QIODevice::WriteOnly)) std::abort();
            file.write(json::dump_pretty(doc));
            file.close();
            db->register_paper(paper::paper_from_dict(doc).paper, file.fileName(), QStringLiteral("purchased"));
        }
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
