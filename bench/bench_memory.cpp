// The memory of the running program walked through every page on the benchmark
// family's data (ILVOR_BENCH_SCALE times five years; 8 is the scale of the goal):
// the family is written to a data folder first, then a fresh process of this
// same program starts the way the program does (sample papers registered, main
// window in the program's look, offscreen) and opens, for every child, the tests
// (every grade ticked), the dashboard, the results and the newest result, an exam
// page, and the parent section with each tab and each child chosen. It reports
// the peak resident memory of that second process (VmHWM), after start and at
// the end. Run by hand:
//   ILVOR_BENCH_SCALE=8 build/bench/bench_memory
#include "app/startup.h"
#include "bench_family.h"
#include "core/library/library.h"
#include "ui/window/main_window.h"
#include "ui/parent/parent_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QTabWidget>

#include <cstdio>

using namespace ilvor;

namespace {

// A line of /proc/self/status in megabytes ("VmHWM", "VmRSS").
double status_mb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(QByteArray(field) + ':'))
            return line.mid(int(std::strlen(field)) + 1).trimmed().split(' ').front().toDouble() / 1024.0;
    return -1;
}

void settle()
{
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// With ILVOR_BENCH_STEPS set, the peak and the resident memory after each step.
void step(const char* name)
{
    settle();
    if (qEnvironmentVariableIsSet("ILVOR_BENCH_STEPS"))
        std::printf("  %-22s peak %.1f MB, now %.1f MB\n", name, status_mb("VmHWM"), status_mb("VmRSS"));
}

int walk(int argc, char** argv, const QString& folder)
{
    qputenv("ILVOR_DATA_DIR", folder.toUtf8());
    QApplication app(argc, argv);
    look::configure_application(app);
    startup::Program program = startup::build_program();
    main_window::MainWindow& window = *program.window;
    window.show();
    startup::sample_offer(program.db)();  // as reveal does once the window shows
    settle();
    std::printf("after_start_peak_MB=%.1f\n", status_mb("VmHWM"));

    const std::vector<storage::Student> children = program.db->list_students();
    for (const storage::Student& child : children) {
        window.show_papers(child);
        step("tests");
        if (auto* every = window.page()->findChild<QCheckBox*>()) every->setChecked(true);
        step("tests, every grade");
        window.show_profile(child);
        step("dashboard");
        window.show_history(child);
        step("results");
        const auto newest = program.db->list_attempts(child.id, true, 1);
        if (!newest.empty()) {
            window.show_result(newest.front().id);
            step("newest result");
        }
    }
    const auto papers = program.db->list_papers(children.front().grade, true, children.front().id);
    if (!papers.empty()) {
        const paper::LoadedPaper loaded = library::open_paper(papers.front());
        window.show_exam(children.front(), loaded.paper, loaded.key);
        step("exam");
    }
    auto* parent_page = new parent::ParentPage(program.db, window.centralWidget());
    window.show_page(parent_page);
    step("parent section");
    for (int tab = 0; tab < parent_page->findChild<QTabWidget*>()->count(); ++tab) {
        parent_page->findChild<QTabWidget*>()->setCurrentIndex(tab);
        parent_page->grab();
        step("parent tab");
    }
    parent_page->findChild<QTabWidget*>()->setCurrentIndex(0);
    QComboBox* chooser = parent_page->findChild<QComboBox*>(QStringLiteral("Child"));
    for (int i = 0; i < chooser->count(); ++i) {
        chooser->setCurrentIndex(i);
        parent_page->grab();
        step("parent, child chosen");
    }
    window.show_home();
    settle();
    std::printf("pages_walked_peak_MB=%.1f end_MB=%.1f children=%zu\n", status_mb("VmHWM"), status_mb("VmRSS"),
                children.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && QByteArray(argv[1]) == "--walk") return walk(1, argv, QString::fromLocal8Bit(argv[2]));

    QCoreApplication app(argc, argv);
    bench::Family& family = bench::family();
    bench::write_papers(family);
    const QString folder = family.dir.path();
    family.db->close();
    std::printf("scale=%d attempts=%d answers=%d\n", bench::bench_scale(), bench::ATTEMPTS,
                bench::ATTEMPTS * bench::ANSWERS_PER_ATTEMPT);
    std::fflush(stdout);
    QProcess walker;
    walker.setProcessChannelMode(QProcess::ForwardedChannels);
    walker.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--walk"), folder});
    walker.waitForFinished(-1);
    return walker.exitCode();
}
