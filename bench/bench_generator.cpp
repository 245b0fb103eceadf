// Speed of the question bank and of making a random test over a large family
// library: 300 installed papers of 40 questions each (12,000 questions).

#include "core/making/generator.h"
#include "core/base/json.h"
#include "core/papers/paper.h"
#include "core/storage/storage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include "bench_main.h"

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

// A data folder with the papers installed and registered, made once.
struct Library {
    QTemporaryDir dir;
    std::unique_ptr<storage::Database> db;
    QString papers_root;

    Library()
    {
        // Registered papers open only from the data folder's papers folder.
        qputenv("ILVOR_DATA_DIR", dir.path().toUtf8());
        db = std::make_unique<storage::Database>(dir.filePath("ilvor.db"));
        papers_root = dir.filePath("papers");
        for (int p = 0; p < PAPERS; ++p) {
            Json questions = Json::array();
            double total = 0;
            for (int n = 1; n <= QUESTIONS; ++n) {
                questions.push_back(question(n));
                total += questions.back()["marks"].get<double>();
            }
            const std::string id = "paper-" + std::to_string(p);
            const Json doc{{"schema_version", 1}, {"paper_id", id}, {"version", 1},
                           {"title", "Practice paper " + std::to_string(p)}, {"grade", 3},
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

void BM_QuestionBank(benchmark::State& state)
{
    Library& lib = library();
    for (auto _ : state) {
        const auto bank = generator::question_bank(*lib.db);
        if (bank.size() != PAPERS * QUESTIONS) state.SkipWithError("wrong bank size");
        benchmark::DoNotOptimize(bank.data());
    }
}
BENCHMARK(BM_QuestionBank)->Unit(benchmark::kMillisecond);

void BM_BankCounts(benchmark::State& state)
{
    Library& lib = library();
    for (auto _ : state) benchmark::DoNotOptimize(generator::bank_counts(*lib.db).total);
}
BENCHMARK(BM_BankCounts)->Unit(benchmark::kMillisecond);

void BM_MakeRandomTest(benchmark::State& state)
{
    Library& lib = library();
    const QStringList subjects = {"english", "hindi", "mathematics", "evs"};
    for (auto _ : state) {
        const auto record = generator::make_random_test(*lib.db, lib.papers_root,
                                                        {.student_id = 1, .grade = 3, .subjects = subjects, .count = 20});
        benchmark::DoNotOptimize(record.paper_id.size());
    }
}
BENCHMARK(BM_MakeRandomTest)->Unit(benchmark::kMillisecond);

}  // namespace

ILVOR_BENCHMARK_MAIN()
