// Speed of the question bank and of making a random test over a large family
// library: 300 installed papers of 40 questions each (12,000 questions).

#include "bench_library.h"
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

namespace {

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
        bench::write_large_library(dir.path(), *db, [](int) { return 3; });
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
        if (bank.size() != bench::LARGE_LIBRARY_PAPERS * bench::LARGE_LIBRARY_QUESTIONS) state.SkipWithError("wrong bank size");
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
