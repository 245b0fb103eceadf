#pragma once
// The family every five-year benchmark works on: 4 children, 22,000 attempts
// (5,500 for each child) and 550,000 stored answers over 200 registered papers
// (ILVOR_BENCH_SCALE times as many attempts and answers when set, over more
// years with ILVOR_BENCH_YEARS=1),
// built once per process in a temporary folder; on request its papers written as
// real files. Also the timing helpers the benchmarks share.
#include "app/startup.h"
#include "bench_library.h"
#include "bench_silent.h"
#include "core/base/clock.h"
#include "core/marking/grading.h"
#include "core/base/json.h"
#include "core/papers/paper.h"
#include "core/storage/sqlite.h"
#include "core/storage/storage.h"
#include "support/database_peek.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ilvor::bench {

constexpr int CHILDREN = 4;
// ILVOR_BENCH_SCALE (1 when unset) times five years of tests, the newest a month ago: 2 gives 44,000
// attempts with 1,100,000 answers, 8 gives 176,000. By default they are taken
// over the same five years, closer together; with ILVOR_BENCH_YEARS=1 they stay
// two hours apart and the family's history grows in years instead (4 gives 20
// years, 8 gives 40), as a family that keeps the program does.
inline int bench_scale()
{
    return std::clamp(qEnvironmentVariableIntValue("ILVOR_BENCH_SCALE"), 1, 64);
}
inline bool bench_in_years()
{
    return qEnvironmentVariableIntValue("ILVOR_BENCH_YEARS") != 0;
}
inline const int ATTEMPTS = 22000 * bench_scale();

// The seconds between two of the family's tests.
inline qint64 attempt_apart_s()
{
    return bench_in_years() ? 7200 : 7200 / bench_scale();
}

// The family's newest test: a month before today at 08:00 UTC, so that a family
// of any size ends where a real one does, and its oldest test lies as many
// years back as it has years of tests.
inline QDateTime newest_attempt_time()
{
    static const QDateTime newest(QDate::currentDate().addMonths(-1), QTime(8, 0), Qt::UTC);
    return newest;
}

// The start (and hand-in) stamp of the family's attempt number i, the oldest first.
inline QString attempt_stamp(int i)
{
    return clock::utc_stamp(newest_attempt_time().addSecs(-qint64(ATTEMPTS - 1 - i) * attempt_apart_s()));
}
constexpr int ANSWERS_PER_ATTEMPT = 25;  // 550,000 answers
constexpr int PAPERS = 200;

// Family paper number: grades 1 to 6 and the four subjects in turn.
inline paper::Paper make_paper(int number)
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
    QTemporaryDir dir;    // the family's folder when this process built it
    QString folder;       // the family's data folder
    bool opened = false;  // built by another process (in_fresh_processes) and opened here
    std::shared_ptr<storage::Database> db;
    std::vector<qint64> children;  // every child in grade 2
    paper::Paper paper = make_paper(0);
};

// The folder of a family another process built, named to a fresh process
// (in_fresh_processes); empty in the process that builds it.
inline QString opened_family_folder()
{
    return qEnvironmentVariable("ILVOR_BENCH_FAMILY");
}

// The raw statements a benchmark family's tests and answers are written with, in
// the shape the operations write them: a graded test (student, paper, start,
// hand-in, score, out of) and an automatically marked answer (test, question,
// response, score, marked at).
inline constexpr const char* INSERT_ATTEMPT =
    "INSERT INTO attempts (student_id, paper_id, paper_version, started_at, submitted_at, status, score, max_score, "
    "time_taken_s, mode) VALUES (?, ?, 1, ?, ?, 'graded', ?, ?, 600, 'test')";
inline constexpr const char* INSERT_ANSWER =
    "INSERT INTO responses (attempt_id, question_id, response_json, score, max_score, grading_status, graded_at) "
    "VALUES (?, ?, ?, ?, 1, 'auto', ?)";

// The family's children, every one in grade 2.
inline std::vector<qint64> add_children(storage::Database& db)
{
    std::vector<qint64> children;
    for (int i = 0; i < CHILDREN; ++i) children.push_back(db.add_student(QStringLiteral("Child %1").arg(i), 2).id);
    return children;
}

// The family's tests, taken by the children in turn on the papers "paper-0"
// on, each with its answers to "q0" on, every answer `response` (%1 the
// question's number): filled with raw statements in one transaction (one commit
// per row through the operations would take far longer), then counted as the
// operations would have kept the counts.
inline void add_tests(storage::Database& db, const std::vector<qint64>& children, const QString& response)
{
    ilvor::testing::DatabasePeek(db).statement("BEGIN").run();
    auto attempt = ilvor::testing::DatabasePeek(db).statement(INSERT_ATTEMPT);
    auto answer = ilvor::testing::DatabasePeek(db).statement(INSERT_ANSWER);
    for (int i = 0; i < ATTEMPTS; ++i) {
        const QString stamp = attempt_stamp(i);
        attempt.reset();
        attempt.bind_all(children[std::size_t(i % CHILDREN)], QStringLiteral("paper-%1").arg(i % PAPERS), stamp, stamp,
                         double(i % 26), double(ANSWERS_PER_ATTEMPT));
        attempt.run();
        const qint64 id = ilvor::testing::DatabasePeek(db).last_insert_rowid();
        for (int q = 0; q < ANSWERS_PER_ATTEMPT; ++q) {
            answer.reset();
            answer.bind_all(id, QStringLiteral("q%1").arg(q), response.arg(q), double((i + q) % 2), stamp);
            answer.run();
        }
    }
    ilvor::testing::DatabasePeek(db).statement("COMMIT").run();
    db.recount_progress();
}

// The rows have the shape the operations write (add_tests). The papers are
// registered with the file "x", which does not exist, until write_papers gives
// them real files. A fresh process opens the family its parent built.
inline Family& family()
{
    static const std::unique_ptr<Family> made = [] {
        auto f = std::make_unique<Family>();
        f->opened = !opened_family_folder().isEmpty();
        f->folder = f->opened ? opened_family_folder() : f->dir.path();
        // The family's folder is the data folder: its paper files (write_papers)
        // lie in its papers folder, the only place papers are opened from.
        qputenv("ILVOR_DATA_DIR", f->folder.toUtf8());
        f->db = std::make_shared<storage::Database>(QDir(f->folder).filePath(QStringLiteral("ilvor.db")));
        storage::Database& db = *f->db;
        if (f->opened) {
            for (const storage::Student& child : db.list_students())
                if (child.name.startsWith(QStringLiteral("Child "))) f->children.push_back(child.id);
            return f;
        }
        // Kept for profiling a fresh measure by hand (ILVOR_BENCH_FRESH and
        // ILVOR_BENCH_FAMILY set to the folder printed) when asked.
        if (qEnvironmentVariableIsSet("ILVOR_BENCH_KEEP_FAMILY")) {
            f->dir.setAutoRemove(false);
            std::fprintf(stderr, "family kept in %s\n", qPrintable(f->folder));
        }
        f->children = add_children(db);
        for (int i = 0; i < PAPERS; ++i) db.register_paper(make_paper(i), QStringLiteral("x"), storage::ORIGIN_SAMPLE);
        add_tests(db, f->children, QStringLiteral(R"(["opt-%1", "opt-2"])"));
        return f;
    }();
    return *made;
}

// The family's papers written as real files (write_paper_library) and
// registered again with them, with the origin given: each holds the questions
// "q0" to "q24" that the family's answers belong to, of every kind in turn (the
// questions of tests/fixtures/all_types.json), each on one of 30 topics, so
// that summaries find every kind and topic.
inline void write_paper_files(const QString& data_folder, storage::Database& db, const QString& origin)
{
    std::vector<json::Json> kinds;
    const json::Json fixture = json::parse_file(QStringLiteral(ILVOR_FIXTURES_DIR "/all_types.json"));
    for (const json::Json& section : fixture["sections"])
        for (const json::Json& question : section["questions"]) kinds.push_back(question);
    write_paper_library(data_folder, db, origin, PAPERS, [](int i) { return make_paper(i).grade; }, [&](int i) {
        json::Json questions = json::Json::array();
        for (int q = 0; q < ANSWERS_PER_ATTEMPT; ++q) {
            json::Json question = kinds[std::size_t(i + q) % kinds.size()];
            question["id"] = QStringLiteral("q%1").arg(q).toStdString();
            question["topic"] = QStringLiteral("Topic %1").arg((i * 3 + q) % 30).toStdString();
            questions.push_back(question);
        }
        return questions;
    });
}

// The family's papers given real files (write_paper_files), once per process;
// a family opened from its folder has them already.
inline void write_papers(Family& f)
{
    static bool done = false;
    if (done || f.opened) return;
    done = true;
    write_paper_files(f.folder, *f.db, storage::ORIGIN_SAMPLE);
}

// A floor of the progress summary: every row it reads of the counts kept, the
// child's days with their kept counts and the child's kept areas, stepped through
// and summed.
inline void summary_rows_floor(storage::Database& db, qint64 child)
{
    double sum = 0;
    auto days = ilvor::testing::DatabasePeek(db).statement("SELECT day, tests, percents, answered, first_submitted, last_submitted FROM day_counts "
                           "WHERE student_id = ? ORDER BY day");
    days.bind(1, child);
    while (days.step())
        sum += days.get_double(1) + days.get_double(2) + days.get_double(3)
               + double(days.get_utf8(0).size() + days.get_utf8(4).size() + days.get_utf8(5).size());
    auto areas = ilvor::testing::DatabasePeek(db).statement("SELECT first_started, key, name, answered, marks FROM area_counts WHERE student_id = ?");
    areas.bind(1, child);
    while (areas.step())
        sum += areas.get_double(3) + areas.get_double(4)
               + double(areas.get_utf8(0).size() + areas.get_utf8(1).size() + areas.get_utf8(2).size());
    benchmark::DoNotOptimize(sum);
}

// A floor of the badges: the child's submitted attempts, one row each, stepped
// through and summed (the badges count single tests).
inline void tests_rows_floor(storage::Database& db, qint64 child)
{
    double sum = 0;
    auto attempts = ilvor::testing::DatabasePeek(db).statement("SELECT paper_id, started_at, submitted_at, score, max_score, mode FROM attempts "
                               "WHERE student_id = ? AND submitted_at IS NOT NULL");
    attempts.bind(1, child);
    while (attempts.step())
        sum += attempts.get_double(3) + attempts.get_double(4)
               + double(attempts.get_utf8(0).size() + attempts.get_utf8(1).size() + attempts.get_utf8(2).size()
                        + attempts.get_utf8(5).size());
    benchmark::DoNotOptimize(sum);
}

// The local day of the newest test of a child: "today" for the summaries, so
// that the day's goal and the week have answers.
inline QDate last_test_day(Family& f, qint64 child)
{
    return clock::parse_stamp(*f.db->list_attempts(child).front().submitted_at)->toLocalTime().date();
}

// Every call on its own, so the median (not only the mean) can be reported.
inline void report_median(benchmark::State& state, std::vector<double>& milliseconds)
{
    std::sort(milliseconds.begin(), milliseconds.end());
    if (!milliseconds.empty()) state.counters["median_ms"] = milliseconds[milliseconds.size() / 2];
    if (!milliseconds.empty()) state.counters["p95_ms"] = milliseconds[milliseconds.size() * 95 / 100];
}

// The processor time of the whole process (every thread) in milliseconds.
inline double process_cpu_ms()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The wall time and the whole process's processor time of one call.
struct Took {
    double wall_ms = 0;
    double cpu_ms = 0;
};

template <typename F>
Took timed(F&& body)
{
    const double cpu_begin = process_cpu_ms();
    const auto begin = std::chrono::steady_clock::now();
    body();
    const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    return {wall, process_cpu_ms() - cpu_begin};
}

template <typename F>
double timed_ms(F&& body)
{
    return timed(std::forward<F>(body)).wall_ms;
}

// The time of body, and the longest the window's thread went without running
// its event loop meanwhile (a timer due every millisecond notes each turn).
struct Stalled {
    Took took;
    double longest_stall_ms = 0;
};

// The same from begin() to end(), for a measure that begins in one call and
// ends in another (a dialog timed from its button to its first paint).
class StallMeter {
public:
    StallMeter()
    {
        ticks_.setInterval(1);
        QObject::connect(&ticks_, &QTimer::timeout, [this] { _tick(); });
        clock_.start();
    }
    void begin()
    {
        if (!ticks_.isActive()) ticks_.start();  // once the application stands
        last_ = clock_.nsecsElapsed();
        longest_ = 0;
        wall_ = std::chrono::steady_clock::now();
        cpu_ = process_cpu_ms();
    }
    Stalled end()
    {
        _tick();
        const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall_).count();
        return {{wall, process_cpu_ms() - cpu_}, double(longest_) / 1e6};
    }

private:
    void _tick()
    {
        const qint64 now = clock_.nsecsElapsed();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }
    QTimer ticks_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
    std::chrono::steady_clock::time_point wall_;
    double cpu_ = 0;
};

template <typename F>
Stalled timed_with_stall(F&& body)
{
    StallMeter meter;
    meter.begin();
    std::forward<F>(body)();
    return meter.end();
}

// Times body once per turn of the benchmark loop, runs tidy untimed after it,
// and reports the median and 95th percentile of the turns.
template <typename Body, typename Tidy>
void time_turns(benchmark::State& state, Body&& body, Tidy&& tidy)
{
    std::vector<double> milliseconds;
    for (auto _ : state) {
        milliseconds.push_back(timed_ms(body));
        state.PauseTiming();
        tidy();
        state.ResumeTiming();
    }
    report_median(state, milliseconds);
}

// Lets the window delete the page it has just replaced (outside the time taken).
inline void settle_deletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The median wall and processor time of each call, the calls taken in turns so
// that the load of the machine weighs on all of them alike.
inline std::vector<Took> medians_in_turns(int turns, const std::vector<std::function<void()>>& calls)
{
    std::vector<std::vector<double>> walls(calls.size()), cpus(calls.size());
    for (int turn = 0; turn < turns; ++turn)
        for (std::size_t i = 0; i < calls.size(); ++i) {
            const Took took = timed(calls[i]);
            walls[i].push_back(took.wall_ms);
            cpus[i].push_back(took.cpu_ms);
        }
    std::vector<Took> medians;
    for (std::size_t i = 0; i < calls.size(); ++i) medians.push_back({median(walls[i]), median(cpus[i])});
    return medians;
}

// One read of a benchmark, made on the database given.
struct Read {
    std::string name;
    std::function<void(storage::Database&)> call;
};

// Reads against their floors, each taken in turns in one run so that the load of
// the machine weighs on all of them alike, every read and floor on this one
// thread. Into the counters go the median wall time of every read ("<name>_ms")
// and the ratio of each read to each floor ("<read>_x_<floor>"), and the same by
// the whole process's processor time ("<name>_cpu_ms", "<read>_cpu_x_<floor>"), twice: warm, on the family's connection, whose page cache
// the earlier turns have filled; and cold ("<name>_cold_ms", "<read>_cold_x_<floor>"),
// each call the first on a connection opened just before it (the system's file
// cache stays warm).
inline void report_ratios(benchmark::State& state, Family& f, int turns, const std::vector<Read>& floors,
                          const std::vector<Read>& reads)
{
    std::vector<const Read*> all;
    for (const Read& read : floors) all.push_back(&read);
    for (const Read& read : reads) all.push_back(&read);
    const auto record = [&](const std::vector<Took>& took, const std::string& suffix) {
        for (const auto& [kind, of] : {std::pair{"", &Took::wall_ms}, std::pair{"_cpu", &Took::cpu_ms}}) {
            for (std::size_t i = 0; i < all.size(); ++i)
                state.counters[all[i]->name + suffix + kind + "_ms"] = took[i].*of;
            for (std::size_t r = floors.size(); r < all.size(); ++r)
                for (std::size_t floor = 0; floor < floors.size(); ++floor)
                    state.counters[all[r]->name + suffix + kind + "_x_" + all[floor]->name] =
                        took[r].*of / took[floor].*of;
        }
    };
    std::vector<std::function<void()>> warm;
    for (const Read* read : all) warm.push_back([&f, read] { read->call(*f.db); });
    record(medians_in_turns(turns, warm), "");

    // Opening the connection is not timed.
    std::vector<std::vector<double>> cold_wall(all.size()), cold_cpu(all.size());
    for (int turn = 0; turn < std::max(3, turns / 3); ++turn)
        for (std::size_t i = 0; i < all.size(); ++i) {
            storage::Database fresh(f.db->path());
            const Took took = timed([&] { all[i]->call(fresh); });
            cold_wall[i].push_back(took.wall_ms);
            cold_cpu[i].push_back(took.cpu_ms);
        }
    std::vector<Took> cold;
    for (std::size_t i = 0; i < all.size(); ++i) cold.push_back({median(cold_wall[i]), median(cold_cpu[i])});
    record(cold, "_cold");
}

// ---- "First" figures, taken in fresh processes --------------------------------
// What the first time in a process costs (caches empty, first widgets of a
// kind, the heap small) is timed in a child process of the benchmark's own
// binary, so that nothing other benchmarks of the same run left behind makes
// it cheaper. The child opens the family this process built (its folder in
// ILVOR_BENCH_FAMILY), runs only the measure named in ILVOR_BENCH_FRESH and
// prints what it took.

// A measure of a fresh process: makes what it needs untimed and returns the
// times of its first calls (one or more, in an order of its own).
using FreshMeasure = std::function<std::vector<Took>()>;

inline std::map<std::string, FreshMeasure>& fresh_measures()
{
    static std::map<std::string, FreshMeasure> measures;
    return measures;
}

// Registers a measure at start-up: `const FreshRegistered name{"name", measure};`.
struct FreshRegistered {
    FreshRegistered(const std::string& name, FreshMeasure measure) { fresh_measures()[name] = std::move(measure); }
};

// In a fresh child process: runs the measure named and prints its times; true
// then, and main returns. False in the benchmark's own process.
inline bool run_fresh_child()
{
    const std::string name = qEnvironmentVariable("ILVOR_BENCH_FRESH").toStdString();
    if (name.empty()) return false;
    const auto found = fresh_measures().find(name);
    if (found == fresh_measures().end()) qFatal("no fresh measure %s", name.c_str());
    for (const Took& took : found->second()) std::printf("fresh %.3f %.3f\n", took.wall_ms, took.cpu_ms);
    std::fflush(stdout);
    return true;
}

// The measure named, each time in a new process opening the family in `folder`:
// the median wall and processor time of each of its calls over the runs.
inline std::vector<Took> in_fresh_processes(const std::string& name, const QString& folder, int runs)
{
    std::vector<std::vector<double>> walls, cpus;
    for (int run = 0; run < runs; ++run) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ILVOR_BENCH_FRESH"), QString::fromStdString(name));
        environment.insert(QStringLiteral("ILVOR_BENCH_FAMILY"), folder);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {});
        if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            qFatal("fresh run of %s failed", name.c_str());
        std::size_t call = 0;
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> words = line.trimmed().split(' ');
            if (words.size() != 3 || words[0] != "fresh") continue;
            if (walls.size() <= call) {
                walls.resize(call + 1);
                cpus.resize(call + 1);
            }
            walls[call].push_back(words[1].toDouble());
            cpus[call].push_back(words[2].toDouble());
            ++call;
        }
        if (call == 0) qFatal("fresh run of %s printed no times", name.c_str());
    }
    std::vector<Took> medians;
    for (std::size_t call = 0; call < walls.size(); ++call) medians.push_back({median(walls[call]), median(cpus[call])});
    return medians;
}

// Runs the benchmarks of screens: an application with widgets (offscreen unless
// a platform is named), on request with the program's look (its style,
// stylesheet and fonts decide much of the cost of laying out a page), then
// Google Benchmark, or in a fresh child process its one measure. When given,
// `answering` answers every box, and `before_exit` runs while the application
// still stands (to let go of windows). Returns main's result: 1 when `answering`
// was told of an unexpected error.
inline int run_widget_benchmarks(int argc, char** argv, bool program_look = false,
                                 std::unique_ptr<Silent> answering = nullptr,
                                 const std::function<void()>& before_exit = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (program_look) look::configure_application(app);
    const Silent* const told = answering.get();
    if (answering) interaction::set_interaction(std::move(answering));
    if (!run_fresh_child()) {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    if (before_exit) before_exit();
    return told && told->errors != 0 ? 1 : 0;
}

}  // namespace ilvor::bench
