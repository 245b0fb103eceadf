// Start-up at the scale of a family over five years (the storage benchmark's
// family: 4 children, 5,500 attempts and 137,500 answers each; ILVOR_BENCH_YEARS=1
// with ILVOR_BENCH_SCALE=4 or 8 for 20 or 40 years): from the application's look
// to the main window built on its home page, the splash's fixed wait aside, alone
// and beside a bare Qt window and a bare open of the file; and the resident memory
// of the running program on that data. Run by hand:
//   cmake -S . -B build-bench -G Ninja -DILVOR_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
//   cmake --build build-bench --target bench_startup ilvor-prax && build-bench/bench/bench_startup
#include "bench_family.h"
#include "bench_first_paint.h"

#include "app/crashlog.h"
#include "app/startup.h"
#include "core/base/places.h"
#include "core/storage/settings.h"
#include "core/secrets/security.h"
#include "ui/window/main_window.h"
#include "ui/dialogs/pin_gate.h"
#include "ui/base/interaction.h"
#include "ui/dialogs/privacy.h"
#include "ui/base/screen_fit.h"
#include "ui/base/brand.h"
#include "ui/base/theme.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSplashScreen>
#include <QThread>
#include <QWidget>
#include <memory>

using namespace ilvor;
using namespace ilvor::bench;

namespace {

double application_ms = 0;  // making the QApplication, before the first start-up

// A number of kilobytes from a "Name:   123 kB" line of /proc/<pid>/status.
double status_megabytes(qint64 pid, const char* name)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(name)) return line.mid(qsizetype(std::strlen(name))).trimmed().split(' ').front().toDouble() / 1024.0;
    return -1;
}

// Steps 5 to 8 of start-up, as the program runs them: the look, the splash
// shown and painted once, the database and the window (the sample papers are
// read after the window shows).
void BM_startup_to_main_window(benchmark::State& state)
{
    Family& f = family();
    qputenv("ILVOR_DATA_DIR", QFile::encodeName(f.dir.path()));
    auto& app = *qobject_cast<QApplication*>(QCoreApplication::instance());
    std::vector<double> times;
    for (auto _ : state) {
        startup::Program program;
        times.push_back(timed_ms([&] {
            look::configure_application(app);
            QSplashScreen splash(brand::splash_pixmap(), Qt::WindowStaysOnTopHint);
            splash.show();
            QApplication::processEvents();
            program = startup::build_program();
        }));
        state.PauseTiming();
        if (program.window->page()->findChildren<QWidget*>().isEmpty()) state.SkipWithError("empty home page");
        program = {};
        settle_deletions();
        state.ResumeTiming();
    }
    state.counters["first_ms"] = times.front();
    state.counters["application_ms"] = application_ms;
    report_median(state, times);
}
BENCHMARK(BM_startup_to_main_window)->Unit(benchmark::kMillisecond)->Iterations(20);

// The start beside its floors, taken in turns so that the load of the machine
// weighs on all alike: a bare Qt window made, shown and painted once (and both
// after the application made, as a process starts them); opening the
// family's database as the program does (its counts found up to date); and a bare
// open of the file that reads its schema version. By wall and processor time.
void BM_startup_against_floors(benchmark::State& state)
{
    Family& f = family();
    qputenv("ILVOR_DATA_DIR", QFile::encodeName(f.dir.path()));
    auto& app = *qobject_cast<QApplication*>(QCoreApplication::instance());
    const QString path = f.db->path();
    enum { START, WINDOW, OPEN, BARE_OPEN, CALLS };
    std::vector<double> wall[CALLS], cpu[CALLS];
    const auto record = [&](int call, const Took& took) {
        wall[call].push_back(took.wall_ms);
        cpu[call].push_back(took.cpu_ms);
    };
    for (auto _ : state) {
        for (int turn = 0; turn < 9; ++turn) {
            {
                startup::Program program;
                record(START, timed([&] {
                    look::configure_application(app);
                    QSplashScreen splash(brand::splash_pixmap(), Qt::WindowStaysOnTopHint);
                    splash.show();
                    QApplication::processEvents();
                    program = startup::build_program();
                }));
                program = {};
                settle_deletions();
            }
            {
                std::unique_ptr<QWidget> window;
                record(WINDOW, timed([&] {
                    window = std::make_unique<QWidget>();
                    window->resize(1024, 600);
                    window->show();
                    QApplication::processEvents();
                    window->repaint();
                }));
            }
            record(OPEN, timed([&] { storage::Database db(path); }));
            record(BARE_OPEN, timed([&] {
                sqlite::Connection conn(path, SQLITE_OPEN_READWRITE);
                sqlite::Statement(conn, "PRAGMA user_version").run();
            }));
        }
    }
    const char* names[CALLS] = {"start", "window", "open", "bare_open"};
    for (int call = 0; call < CALLS; ++call) {
        state.counters[std::string(names[call]) + "_ms"] = median(wall[call]);
        state.counters[std::string(names[call]) + "_cpu_ms"] = median(cpu[call]);
    }
    state.counters["start_x_window"] = median(wall[START]) / median(wall[WINDOW]);
    state.counters["start_cpu_x_window"] = median(cpu[START]) / median(cpu[WINDOW]);
    // As a process starts: the application made first (timed once, in main), then the window.
    state.counters["application_ms"] = application_ms;
    state.counters["process_start_x_window"] =
        (application_ms + median(wall[START])) / (application_ms + median(wall[WINDOW]));
    state.counters["open_x_bare"] = median(wall[OPEN]) / median(wall[BARE_OPEN]);
    state.counters["open_cpu_x_bare"] = median(cpu[OPEN]) / median(cpu[BARE_OPEN]);
}
BENCHMARK(BM_startup_against_floors)->Unit(benchmark::kMillisecond)->Iterations(1);

// The real program started on the family's data folder as on any day after
// the first (notice accepted, Parent PIN set), measured once its window is up
// on the home page, after the splash's wait.
void BM_running_program_memory(benchmark::State& state)
{
    Family& f = family();
    settings::set(*f.db, settings::PRIVACY_ACCEPTED, privacy::PRIVACY_VERSION + QStringLiteral("|2025-01-06T09:00:00+01:00"));
    settings::set(*f.db, settings::PARENT_PIN_HASH, security::hash_secret(QStringLiteral("2468")));
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin/ilvor-prax"));
    if (!QFile::exists(program)) {
        state.SkipWithError("build the ilvor-prax target first");
        return;
    }
    for (auto _ : state) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ILVOR_DATA_DIR"), f.dir.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.start(program, {});
        if (!process.waitForStarted()) {
            state.SkipWithError("the program did not start");
            return;
        }
        QThread::msleep(4000);
        state.counters["resident_MB"] = status_megabytes(process.processId(), "VmRSS:");
        state.counters["peak_resident_MB"] = status_megabytes(process.processId(), "VmHWM:");
        process.kill();
        process.waitForFinished();
    }
}
BENCHMARK(BM_running_program_memory)->Unit(benchmark::kMillisecond)->Iterations(1);

// The program's start in a process of its own, as its main runs it (crash
// log, application with its look, splash, database, window), the window then
// shown at once (without the splash's fixed wait) and timed to its first
// paint (bench_first_paint.h), the sample papers offered after it as reveal
// offers them. With ILVOR_BENCH_SAMPLES_FIRST set the samples are offered
// before the window is shown, as the start once did. Run when
// ILVOR_BENCH_START names the data folder.
int start_to_first_paint(int argc, char** argv)
{
    qputenv("ILVOR_DATA_DIR", qgetenv("ILVOR_BENCH_START"));
    crashlog::install(QDir(places::data_dir()).filePath(QStringLiteral("logs")), places::APP_NAME,
                      QStringLiteral("bench"));
    interaction::set_interaction(std::make_unique<interaction::DesktopInteraction>(crashlog::excepthook));
    QApplication app(argc, argv);
    look::configure_application(app);
    QSplashScreen splash(brand::splash_pixmap(), Qt::WindowStaysOnTopHint);
    splash.show();
    QApplication::processEvents();
    std::optional<startup::Program> program = startup::start_program(&splash);
    if (!program) return 1;
    main_window::MainWindow& window = *program->window;
    const bool samples_first = !qEnvironmentVariableIsEmpty("ILVOR_BENCH_SAMPLES_FIRST");
    if (samples_first) startup::sample_offer(program->db)();
    bench::wait_for_first_paint(window, [&] {
        screen_fit::show_within(&window, main_window::WINDOW_SIZE);
        splash.finish(&window);
    });
    bench::print_first_paint();
    if (!samples_first) startup::sample_offer(program->db)();
    return 0;
}

// The program's start (start_to_first_paint) against a bare Qt window of its
// size and style (bench_bare_window), each a fresh process timed from its start
// to its first paint, taken in turns: by wall time and by the processor time of
// the process. Beside them the same bare window showing one line of text
// (text_window): the floor of any window with a word on it, font database and
// font included; and that text window shown after the program's look and its
// splash, shown and painted as start-up does (bench_splash_window): the floor
// of any start that shows this splash. Beside the start, the start that reads
// the sample papers before its first paint (start_samples_first), as it once did.
void BM_start_against_bare_window_processes(benchmark::State& state)
{
    Family& f = family();
    const QDir here(QCoreApplication::applicationDirPath());
    const QString bare = here.filePath(QStringLiteral("bench_bare_window"));
    const QString splash = here.filePath(QStringLiteral("bench_splash_window"));
    if (!QFile::exists(bare) || !QFile::exists(splash)) {
        state.SkipWithError("build the bench_bare_window and bench_splash_window targets first");
        return;
    }
    QProcessEnvironment start_environment = QProcessEnvironment::systemEnvironment();
    start_environment.insert(QStringLiteral("ILVOR_BENCH_START"), f.folder);
    QProcessEnvironment samples_first_environment = start_environment;
    samples_first_environment.insert(QStringLiteral("ILVOR_BENCH_SAMPLES_FIRST"), QStringLiteral("1"));
    const QProcessEnvironment bare_environment = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment text_environment = bare_environment;
    text_environment.insert(QStringLiteral("ILVOR_BENCH_TEXT"), QStringLiteral("1"));
    struct Floor {
        const char* name;
        QString program;
        QProcessEnvironment environment;
        std::vector<double> wall, cpu;
    };
    Floor floors[] = {{"start", QCoreApplication::applicationFilePath(), start_environment, {}, {}},
                      {"start_samples_first", QCoreApplication::applicationFilePath(), samples_first_environment, {}, {}},
                      {"bare_window", bare, bare_environment, {}, {}},
                      {"text_window", bare, text_environment, {}, {}},
                      {"splash_window", splash, bare_environment, {}, {}}};
    for (auto _ : state) {
        for (int turn = 0; turn < 9; ++turn) {
            for (Floor& floor : floors) {
                const FirstPaint painted = first_paint_of(floor.program, floor.environment);
                if (painted.wall_ms < 0) {
                    state.SkipWithError("a fresh process did not paint");
                    return;
                }
                floor.wall.push_back(painted.wall_ms);
                floor.cpu.push_back(painted.cpu_ms);
            }
        }
    }
    const Floor& start = floors[0];
    for (const Floor& floor : floors) {
        const std::string name = floor.name;
        state.counters[name + "_ms"] = median(floor.wall);
        state.counters[name + "_cpu_ms"] = median(floor.cpu);
        if (&floor == &start) continue;
        state.counters["start_x_" + name] = median(start.wall) / median(floor.wall);
        state.counters["start_cpu_x_" + name] = median(start.cpu) / median(floor.cpu);
    }
}
BENCHMARK(BM_start_against_bare_window_processes)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsEmpty("ILVOR_BENCH_START")) return start_to_first_paint(argc, argv);
    const auto begin = std::chrono::steady_clock::now();
    QApplication app(argc, argv);
    application_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
