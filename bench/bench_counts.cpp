// The upkeep of the kept progress counts at the family's scale (ILVOR_BENCH_SCALE
// times five years of tests): a submit and a parent's marks, which should cost
// the same however long the history, and counting everything afresh (what the
// migration and a restore do), beside a bare pass over the answers it reads.
//   cmake --build build --target bench_counts && ILVOR_BENCH_SCALE=4 build/bench/bench_counts
#include "bench_family.h"
#include "bench_main.h"

using namespace ilvor;
using namespace ilvor::bench;

namespace {

// A test of the family's first paper, which the child has taken many times:
// 25 answers, five of them written answers waiting for a parent's mark.
grading::AttemptResult a_result()
{
    grading::AttemptResult result;
    for (int q = 0; q < ANSWERS_PER_ATTEMPT; ++q)
        result.results.push_back({QStringLiteral("q%1").arg(q), q < 5 ? std::nullopt : std::optional<double>(q % 2),
                                  1.0, q < 5 ? grading::QUEUED : grading::AUTO});
    return result;
}

storage::Responses some_responses()
{
    storage::Responses responses;
    for (int q = 0; q < ANSWERS_PER_ATTEMPT; ++q)
        responses[QStringLiteral("q%1").arg(q)] = json::Json::array({"opt-1", "opt-2"});
    return responses;
}

qint64 submitted_test(Family& f)
{
    const qint64 attempt = f.db->start_attempt(f.children[1], f.paper);
    f.db->submit_attempt(attempt, some_responses(), a_result(), 420);
    return attempt;
}

void BM_submit_25_answers(benchmark::State& state)
{
    Family& f = family();
    write_papers(f);
    const auto result = a_result();
    const auto responses = some_responses();
    std::vector<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        const qint64 attempt = f.db->start_attempt(f.children[1], f.paper);
        state.ResumeTiming();
        times.push_back(timed_ms([&] { f.db->submit_attempt(attempt, responses, result, 420); }));
    }
    report_median(state, times);
}
BENCHMARK(BM_submit_25_answers)->Unit(benchmark::kMillisecond);

// A parent's marks for one answer, and for five of one test saved at once.
void save_marks(benchmark::State& state, int marks)
{
    Family& f = family();
    write_papers(f);
    std::vector<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        const qint64 attempt = submitted_test(f);
        std::map<QString, double> scores;
        for (int q = 0; q < marks; ++q) scores[QStringLiteral("q%1").arg(q)] = 0.5;
        state.ResumeTiming();
        times.push_back(timed_ms([&] { f.db->override_scores(attempt, scores); }));
    }
    report_median(state, times);
}
void BM_save_one_mark(benchmark::State& state) { save_marks(state, 1); }
void BM_save_five_marks(benchmark::State& state) { save_marks(state, 5); }
BENCHMARK(BM_save_one_mark)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_save_five_marks)->Unit(benchmark::kMillisecond);

// The floor of counting afresh: the submitted attempts and every marked answer
// stepped through in the order the count reads them, with the columns it reads,
// nothing built.
void answers_pass(storage::Database& db)
{
    double sum = 0;
    sqlite::Statement attempts(db.conn(),
                               "SELECT a.id, a.student_id, a.paper_id, a.paper_version, a.started_at, a.submitted_at, "
                               "a.score, a.max_score, a.time_taken_s, a.mode FROM attempts a "
                               "JOIN students s ON s.id = a.student_id WHERE a.submitted_at IS NOT NULL ORDER BY a.id");
    while (attempts.step())
        sum += attempts.get_double(6) + attempts.get_double(7)
               + double(attempts.get_utf8(2).size() + attempts.get_utf8(4).size() + attempts.get_utf8(5).size()
                        + attempts.get_utf8(9).size());
    sqlite::Statement query(db.conn(),
                            "SELECT attempt_id, question_id, score, max_score, grading_status, response_json "
                            "FROM responses WHERE max_score IS NOT NULL ORDER BY attempt_id, question_id");
    while (query.step())
        sum += query.get_double(2) + query.get_double(3)
               + double(query.get_utf8(1).size() + query.get_utf8(4).size() + query.get_utf8(5).size());
    benchmark::DoNotOptimize(sum);
}

// Counting afresh and its floor taken in turns, so that the load of the machine
// weighs on both alike; the ratio by wall and by processor time.
void BM_recount_progress(benchmark::State& state)
{
    Family& f = family();
    write_papers(f);
    for (auto _ : state) {
        const std::vector<Took> took =
            medians_in_turns(3, {[&] { f.db->recount_progress(); }, [&] { answers_pass(*f.db); }});
        state.counters["recount_ms"] = took[0].wall_ms;
        state.counters["floor_ms"] = took[1].wall_ms;
        state.counters["recount_x_floor"] = took[0].wall_ms / took[1].wall_ms;
        state.counters["recount_cpu_ms"] = took[0].cpu_ms;
        state.counters["floor_cpu_ms"] = took[1].cpu_ms;
        state.counters["recount_cpu_x_floor"] = took[0].cpu_ms / took[1].cpu_ms;
    }
}
BENCHMARK(BM_recount_progress)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

ILVOR_BENCHMARK_MAIN();
