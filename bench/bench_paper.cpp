// Reading and validating a 200-question paper: every question type, ten times
// over, spread over four sections.
#include "core/base/json.h"
#include "core/papers/paper.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include "bench_main.h"

using namespace ilvor;

namespace {

json::Json big_paper()
{
    const json::Json fixture = json::parse_file(QStringLiteral(ILVOR_FIXTURES_DIR "/all_types.json"));
    std::vector<json::Json> questions;
    for (const auto& section : fixture["sections"])
        for (const auto& q : section["questions"]) questions.push_back(q);

    // The copy keeps the fixture's other top-level fields; its sections and total marks are
    // replaced below.
    json::Json doc = fixture;
    doc["sections"] = json::Json::array();
    double total = 0;
    for (int s = 0; s < 4; ++s) {
        json::Json section = {{"id", std::to_string(s + 1)}, {"questions", json::Json::array()}};
        for (int i = 0; i < 50; ++i) {
            // The index wraps round the fixture's questions: with 20 of them, s = 2 and i = 7 give
            // 107 % 20 = 7. The fixture must hold at least one question, or the divisor is zero.
            json::Json q = questions[static_cast<std::size_t>(s * 50 + i) % questions.size()];
            // Copies of one question would share its id, so they are numbered afresh, from q1 to
            // q200.
            q["id"] = QStringLiteral("q%1").arg(s * 50 + i + 1).toStdString();
            total += q["marks"].get<double>();
            section["questions"].push_back(q);
        }
        doc["sections"].push_back(section);
    }
    doc["total_marks"] = total;
    return doc;
}

void BM_PaperFromDict200(benchmark::State& state)
{
    const json::Json doc = big_paper();
    for (auto _ : state) {
        auto loaded = paper::paper_from_dict(doc);
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(BM_PaperFromDict200)->Unit(benchmark::kMillisecond);

// Each pass parses the text and then does the work that BM_PaperFromDict200 times alone, so the
// gap between the two results is roughly the cost of parsing.
void BM_ParseAndRead200(benchmark::State& state)
{
    const QByteArray bytes = json::dump_pretty(big_paper());
    for (auto _ : state) {
        auto loaded = paper::paper_from_dict(json::parse(bytes));
        benchmark::DoNotOptimize(loaded);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}
BENCHMARK(BM_ParseAndRead200)->Unit(benchmark::kMillisecond);

}  // namespace

ILVOR_BENCHMARK_MAIN()
