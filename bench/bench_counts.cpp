// The upkeep of the kept progress counts at the family's scale (ILVOR_BENCH_SCALE
// times five years of tests; ILVOR_BENCH_YEARS=1 for years): a submit, finishing
// a test and a parent's marks on the oldest and newest test of a paper the child
// has taken all along, which should cost the same however long the history, and
// counting everything afresh (what the migration and a restore do), beside a bare
// pass over the answers it reads.
//   cmake --build build --target bench_counts && ILVOR_BENCH_YEARS=1 ILVOR_BENCH_SCALE=4 build/bench/bench_counts
#include "bench_family.h"
#include "bench_main.h"

#include "core/progress/finishing.h"
#include "support/database_peek.h"

using namespace ilvor;
using namespace ilvor::bench;

namespace {

// The family's first paper as its real file, and the child who has taken it
// over all the family's years (every 200th test of the family).
struct Taken {
    Family& f = family();
    paper::LoadedPaper loaded;
    qint64 child = 0;

    Taken()
    {
        write_papers(f);
        loaded = paper::load_paper(f.db->get_paper(QStringLiteral("paper-0"), 1)->package_path);
        child = f.children[0];
    }
};

Taken& taken()
{
    static Taken made;
    return made;
}

// A test of that paper: its 25 answers, five of them written answers waiting for
// a parent's mark.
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

void BM_submit_25_answers(benchmark::State& state)
{
    Taken& t = taken();
    const auto result = a_result();
    const auto responses = some_responses();
    std::vector<double> times, cpu;
    for (auto _ : state) {
        state.PauseTiming();
        const qint64 attempt = t.f.db->start_attempt(t.child, t.loaded.paper);
        state.ResumeTiming();
        const Took took = timed([&] { t.f.db->submit_attempt(attempt, responses, result, 420); });
        times.push_back(took.wall_ms);
        cpu.push_back(took.cpu_ms);
    }
    report_median(state, times);
    state.counters["cpu_median_ms"] = median(cpu);
}
BENCHMARK(BM_submit_25_answers)->Unit(benchmark::kMillisecond)->Iterations(30);

// Finishing a test as the exam page does: marked, stored, and its new badges.
void BM_finish_test(benchmark::State& state)
{
    Taken& t = taken();
    const auto responses = some_responses();
    std::vector<double> times, cpu;
    for (auto _ : state) {
        state.PauseTiming();
        const qint64 attempt = t.f.db->start_attempt(t.child, t.loaded.paper);
        state.ResumeTiming();
        const Took took = timed([&] {
            benchmark::DoNotOptimize(finishing::finish_attempt(*t.f.db, t.loaded.paper, t.loaded.key,
                                                               {attempt, responses, 420}));
        });
        times.push_back(took.wall_ms);
        cpu.push_back(took.cpu_ms);
    }
    report_median(state, times);
    state.counters["cpu_median_ms"] = median(cpu);
}
BENCHMARK(BM_finish_test)->Unit(benchmark::kMillisecond)->Iterations(30);

// A parent's marks on the child's oldest and newest test of the paper (the oldest
// met every kind and topic first), one answer and five at once.
void save_marks(benchmark::State& state, bool oldest, int marks)
{
    Taken& t = taken();
    const auto tests = t.f.db->list_attempts(t.child);
    qint64 attempt = 0;
    for (const storage::Attempt& test : tests)  // newest first
        if (test.paper_id == QLatin1String("paper-0") && (oldest || attempt == 0)) attempt = test.id;
    std::vector<double> times, cpu;
    int turn = 0;
    for (auto _ : state) {
        std::map<QString, double> scores;
        for (int q = 0; q < marks; ++q) scores[QStringLiteral("q%1").arg(q)] = ++turn % 2 ? 0.5 : 1.0;
        const Took took = timed([&] { t.f.db->override_scores(attempt, scores); });
        times.push_back(took.wall_ms);
        cpu.push_back(took.cpu_ms);
    }
    report_median(state, times);
    state.counters["cpu_median_ms"] = median(cpu);
}
void BM_mark_oldest_one(benchmark::State& state) { save_marks(state, true, 1); }
void BM_mark_oldest_five(benchmark::State& state) { save_marks(state, true, 5); }
void BM_mark_newest_one(benchmark::State& state) { save_marks(state, false, 1); }
void BM_mark_newest_five(benchmark::State& state) { save_marks(state, false, 5); }
BENCHMARK(BM_mark_oldest_one)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_mark_oldest_five)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_mark_newest_one)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_mark_newest_five)->Unit(benchmark::kMillisecond)->Iterations(30);

// The floor of counting afresh: the submitted attempts and every marked answer
// stepped through in the order the count reads them, with the columns it reads,
// nothing built.
void answers_pass(storage::Database& db)
{
    double sum = 0;
    auto attempts = ilvor::testing::DatabasePeek(db).statement("SELECT a.id, a.student_id, a.paper_id, a.paper_version, a.started_at, a.submitted_at, "
                               "a.score, a.max_score, a.time_taken_s, a.mode FROM attempts a "
                               "JOIN students s ON s.id = a.student_id WHERE a.submitted_at IS NOT NULL ORDER BY a.id");
    while (attempts.step())
        sum += attempts.get_double(6) + attempts.get_double(7)
               + double(attempts.get_utf8(2).size() + attempts.get_utf8(4).size() + attempts.get_utf8(5).size()
                        + attempts.get_utf8(9).size());
    auto query = ilvor::testing::DatabasePeek(db).statement("SELECT attempt_id, question_id, score, max_score, grading_status, response_json "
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
