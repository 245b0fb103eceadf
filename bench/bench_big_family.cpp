// A family with a great many papers: every practice test a child makes is a
// paper row, so a class that makes one a day reaches tens of thousands, up to
// the 110,000 rows a backup may hold. Families of 20,000 and of 110,000 rows,
// the rows made tests of four children that name the program's own sample
// paper files (copied into the data folder's papers folder, as made tests lie
// there; many rows name the same few files, as a crafted backup would), with a
// test taken on every fifth of them. Timed, by wall and by the whole process's
// processor time:
//   restore     restoring a backup of the family end to end, and the longest
//               the window went without handling its events meanwhile;
//   papers      the child's papers page built and painted: the first visit of
//               a fresh process, then a visit after it;
//   parent      the parent section's first opening in a fresh process (every
//               tab built, the page painted), then its Papers tab chosen and painted.
// Run by hand:
//   cmake -S . -B build-rel -G Ninja -DILVOR_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-rel --target bench_big_family && build-rel/bench/bench_big_family
#include "bench_family.h"
#include "support/database_peek.h"
#include "bench_silent.h"
#include "core/library/library.h"
#include "core/base/places.h"
#include "core/papers/paper.h"
#include "core/storage/sqlite.h"
#include "core/storage/storage.h"
#include "ui/window/main_window.h"
#include "ui/parent/parent_page.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <sqlite3.h>

#include <memory>

using namespace ilvor;
using namespace ilvor::bench;

namespace {

constexpr int KIDS = 4;
constexpr int ANSWERED_PER_TEST = 10;  // answers stored for each test taken
constexpr int FRESH_RUNS = 3;

Silent* silent = nullptr;  // how every box is answered

// Copies the sample papers, pictures included, into `to`; returns the paper files copied.
QStringList copy_sample_papers(const QString& to)
{
    const QString from = QStringLiteral(ILVOR_RESOURCES_DIR "/papers");
    QStringList papers;
    QDirIterator files(from, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString source = files.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(source));
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!QFile::copy(source, target)) qFatal("cannot copy %s", qPrintable(source));
        if (source.endsWith(QStringLiteral(".json")) && QFileInfo(source).absolutePath() == from) papers << target;
    }
    papers.sort();
    return papers;
}

struct BigFamily {
    QTemporaryDir dir;
    QTemporaryDir usb;  // where the backup lies: never inside the data folder
    QString folder;
    QString backup;
};

// The data folder of a family with `rows` paper rows (the sample papers and
// made tests), built with raw statements
// in one transaction, and a backup of it.
std::unique_ptr<BigFamily> build_family(int rows)
{
    auto f = std::make_unique<BigFamily>();
    f->folder = f->dir.path();
    // ILVOR_BENCH_KEEP keeps the family's folder for a look afterwards (a profiler's run on it).
    if (!qEnvironmentVariableIsEmpty("ILVOR_BENCH_KEEP")) {
        f->dir.setAutoRemove(false);
        std::printf("family of %d paper rows in %s\n", rows, qPrintable(f->folder));
    }
    qputenv("ILVOR_DATA_DIR", f->folder.toUtf8());
    storage::Database db = library::open_database();
    std::vector<qint64> kids;
    for (int i = 0; i < KIDS; ++i) kids.push_back(db.add_student(QStringLiteral("Child %1").arg(i), 2).id);
    library::install_sample_papers(db);

    std::vector<paper::Paper> files;
    QStringList paths = copy_sample_papers(QDir(places::papers_dir()).filePath(QStringLiteral("made")));
    for (const QString& path : paths) files.push_back(paper::load_paper(path).paper);

    ilvor::testing::DatabasePeek(db).statement("BEGIN").run();
    // As the test maker registers a made test: through register_paper, with its questions.
    const int made_tests = rows - int(db.list_papers(std::nullopt, false).size());
    for (int i = 0; i < made_tests; ++i) {
        const std::size_t file = std::size_t(i) % files.size();
        paper::Paper made = files[file];
        made.paper_id = QStringLiteral("made-%1").arg(i, 6, 10, QLatin1Char('0'));
        made.title = QStringLiteral("My test %1").arg(i);
        db.register_paper(made, paths[qsizetype(file)], storage::ORIGIN_GENERATED, kids[std::size_t(i) % KIDS]);
    }
    auto attempt = ilvor::testing::DatabasePeek(db).statement(INSERT_ATTEMPT);
    auto answer = ilvor::testing::DatabasePeek(db).statement(INSERT_ANSWER);
    const QDateTime newest(QDate::currentDate().addDays(-1), QTime(8, 0), Qt::UTC);
    for (int i = 0; i < made_tests; i += 5) {
        const paper::Paper& taken = files[std::size_t(i) % files.size()];
        const QString stamp = clock::utc_stamp(newest.addSecs(-qint64(rows - i) * 600));
        attempt.reset();
        attempt.bind_all(kids[std::size_t(i) % KIDS], QStringLiteral("made-%1").arg(i, 6, 10, QLatin1Char('0')), stamp,
                         stamp, double(i % ANSWERED_PER_TEST), double(ANSWERED_PER_TEST));
        attempt.run();
        const qint64 id = ilvor::testing::DatabasePeek(db).last_insert_rowid();
        const std::vector<paper::Question> questions = taken.questions();
        for (std::size_t q = 0; q < questions.size() && q < std::size_t(ANSWERED_PER_TEST); ++q) {
            answer.reset();
            answer.bind_all(id, questions[q].id, QStringLiteral(R"("an answer")"), double((i + int(q)) % 2), stamp);
            answer.run();
        }
    }
    ilvor::testing::DatabasePeek(db).statement("COMMIT").run();
    db.recount_progress();
    f->backup = f->usb.filePath(QStringLiteral("family.ilvorbackup"));
    db.backup_to(f->backup);
    return f;
}

// In a fresh process, the data folder is the family's its parent built.
void use_family_folder()
{
    if (!opened_family_folder().isEmpty()) qputenv("ILVOR_DATA_DIR", opened_family_folder().toUtf8());
}

// A window on the data folder, shown, on `db` when given.
std::unique_ptr<main_window::MainWindow> open_window(std::shared_ptr<storage::Database> db = {})
{
    use_family_folder();
    if (!db) db = std::make_shared<storage::Database>(library::open_database());
    auto window = std::make_unique<main_window::MainWindow>(db);
    window->show();
    QApplication::processEvents();
    return window;
}

storage::Student first_child()
{
    use_family_folder();
    storage::Database db = library::open_database();
    return db.list_students().front();
}

// The child's papers page opened from the home page and painted.
Took visit_papers(main_window::MainWindow& window, const storage::Student& child)
{
    window.show_home();
    settle_deletions();
    QApplication::processEvents();
    return timed([&] {
        window.show_papers(child);
        QApplication::processEvents();
    });
}

const FreshRegistered papers_visits{"papers_visits", [] {
                                        const storage::Student child = first_child();
                                        auto window = open_window();
                                        const Took first = visit_papers(*window, child);
                                        const Took again = visit_papers(*window, child);
                                        return std::vector{first, again};
                                    }};

const FreshRegistered parent_opening{"parent_opening", [] {
                                         use_family_folder();
                                         auto db = std::make_shared<storage::Database>(library::open_database());
                                         auto window = open_window(db);
                                         parent::ParentPage* page = nullptr;
                                         const Took open = timed([&] {
                                             page = new parent::ParentPage(db, window->centralWidget());
                                             window->show_page(page);
                                             page->grab();
                                         });
                                         auto* tabs = page->findChild<QTabWidget*>();
                                         const Took papers_tab = timed([&] {
                                             for (int i = 0; i < tabs->count(); ++i)
                                                 if (tabs->tabText(i) == QStringLiteral("Papers")) tabs->setCurrentIndex(i);
                                             page->grab();
                                         });
                                         return std::vector{open, papers_tab};
                                     }};

void put(benchmark::State& state, const std::string& name, const Took& took)
{
    state.counters[name + "_ms"] = took.wall_ms;
    state.counters[name + "_cpu_ms"] = took.cpu_ms;
}

void BM_big_family(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const std::unique_ptr<BigFamily> f = build_family(rows);
    for (auto _ : state) {
        const std::vector<Took> papers = in_fresh_processes("papers_visits", f->folder, FRESH_RUNS);
        put(state, "papers_first", papers[0]);
        put(state, "papers_again", papers[1]);
        const std::vector<Took> parent = in_fresh_processes("parent_opening", f->folder, FRESH_RUNS);
        put(state, "parent_first", parent[0]);
        put(state, "parent_papers_tab", parent[1]);

        // The restore, with a timer beside it that notes the longest the
        // window's thread went without handling its events.
        auto window = open_window();
        QElapsedTimer since;
        qint64 longest = 0;
        QTimer beat;
        QObject::connect(&beat, &QTimer::timeout, [&] {
            longest = std::max(longest, since.restart());
        });
        beat.start(20);
        since.start();
        put(state, "restore", timed([&] { window->restore_database(f->backup); }));
        beat.stop();
        const bool restored = silent->last_message == QStringLiteral("Backup restored.");
        if (!restored) qWarning("not restored: %s", qPrintable(silent->last_message));
        state.counters["restored"] = restored ? 1 : 0;
        state.counters["restore_longest_frozen_ms"] = double(std::max(longest, since.elapsed()));
        window.reset();
        state.counters["restored_papers"] = double(library::open_database().list_papers(std::nullopt, false).size());
        settle_deletions();
    }
    state.counters["paper_rows"] = rows;
}
BENCHMARK(BM_big_family)->Arg(20'000)->Arg(110'000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    auto answering = std::make_unique<Silent>();
    silent = answering.get();
    return run_widget_benchmarks(argc, argv, true, std::move(answering));
}
