// Building a child's papers page and history page at the scale of five years:
// the benchmark family's child with 5,500 finished attempts (137,500 answers),
// the family's 200 papers as real paper files (about 34 of them in the child's
// grade). Each page is built by the real main window, in the program's style,
// on the offscreen platform. Run by hand:
//   cmake -S . -B build-bench -G Ninja -DILVOR_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
//   cmake --build build-bench --target bench_child_pages && build-bench/bench/bench_child_pages
#include "bench_family.h"

#include "core/json.h"
#include "ui/main_window.h"
#include "ui/pages/history_page.h"
#include "ui/pages/papers_page.h"
#include "ui/theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>

using namespace ilvor;
using namespace ilvor::bench;

namespace {

// The family's papers, registered again with real files: each is a sample
// paper under the family paper's id, title, grade and subject.
void put_papers_on_disk(Family& f)
{
    static bool done = false;
    if (done) return;
    done = true;
    const QDir samples(QStringLiteral(ILVOR_RESOURCES_DIR "/papers"));
    std::vector<json::Json> templates;
    for (const QString& name : samples.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
        templates.push_back(json::parse_file(samples.filePath(name)));
    QDir().mkpath(f.dir.filePath(QStringLiteral("papers")));
    for (int i = 0; i < PAPERS; ++i) {
        const paper::Paper meta = make_paper(i);
        json::Json doc = templates[std::size_t(i) % templates.size()];
        doc["paper_id"] = meta.paper_id.toStdString();
        doc["title"] = meta.title.toStdString();
        doc["grade"] = meta.grade;
        doc["subject"] = meta.subject.toStdString();
        const QString path = f.dir.filePath(QStringLiteral("papers/%1.json").arg(meta.paper_id));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(json::dump_pretty(doc)) < 0)
            qFatal("cannot write %s", qPrintable(path));
        file.close();
        f.db->register_paper(paper::load_paper(path).paper, path, storage::ORIGIN_SAMPLE);
    }
}

struct Scene {
    Family& f = family();
    main_window::MainWindow window{f.db};
    storage::Student child = *f.db->get_student(f.children[0]);

    Scene()
    {
        put_papers_on_disk(f);
        window.show();
        QApplication::processEvents();
    }
    // Lets the window delete the page it has just replaced.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

void BM_papers_page_build(benchmark::State& state)
{
    Scene scene;
    std::vector<double> times;
    for (auto _ : state) {
        times.push_back(timed_ms([&] { scene.window.show_papers(scene.child); }));
        state.PauseTiming();
        Scene::settle();
        state.ResumeTiming();
    }
    state.counters["cards"] =
        double(scene.f.db->list_papers(scene.child.grade, true, scene.child.id).size());
    report_median(state, times);
}
BENCHMARK(BM_papers_page_build)->Unit(benchmark::kMillisecond);

// Ticking "Show tests for other grades too": every one of the 200 papers loaded.
void BM_papers_page_every_grade(benchmark::State& state)
{
    Scene scene;
    std::vector<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        scene.window.show_papers(scene.child);
        Scene::settle();
        auto* box = scene.window.page()->findChild<QCheckBox*>();
        state.ResumeTiming();
        times.push_back(timed_ms([&] { box->setChecked(true); }));
        state.PauseTiming();
        Scene::settle();
        state.ResumeTiming();
    }
    report_median(state, times);
}
BENCHMARK(BM_papers_page_every_grade)->Unit(benchmark::kMillisecond);

void BM_history_page_build(benchmark::State& state)
{
    Scene scene;
    std::vector<double> times;
    for (auto _ : state) {
        times.push_back(timed_ms([&] { scene.window.show_history(scene.child); }));
        state.PauseTiming();
        Scene::settle();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(scene.f.db->list_attempts(scene.child.id).size());
    report_median(state, times);
}
BENCHMARK(BM_history_page_build)->Unit(benchmark::kMillisecond);

// Built, laid out and painted once: what the child waits for after the click.
void BM_history_page_until_painted(benchmark::State& state)
{
    Scene scene;
    std::vector<double> times;
    for (auto _ : state) {
        times.push_back(timed_ms([&] {
            scene.window.show_history(scene.child);
            QApplication::processEvents();
        }));
        state.PauseTiming();
        Scene::settle();
        state.ResumeTiming();
    }
    report_median(state, times);
}
BENCHMARK(BM_history_page_until_painted)->Unit(benchmark::kMillisecond);

void BM_papers_page_until_painted(benchmark::State& state)
{
    Scene scene;
    std::vector<double> times;
    for (auto _ : state) {
        times.push_back(timed_ms([&] {
            scene.window.show_papers(scene.child);
            QApplication::processEvents();
        }));
        state.PauseTiming();
        Scene::settle();
        state.ResumeTiming();
    }
    report_median(state, times);
}
BENCHMARK(BM_papers_page_until_painted)->Unit(benchmark::kMillisecond);

// The history page's one query, for comparison.
void BM_list_attempts_one_child(benchmark::State& state)
{
    Family& f = family();
    for (auto _ : state) benchmark::DoNotOptimize(f.db->list_attempts(f.children[0]));
}
BENCHMARK(BM_list_attempts_one_child)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(theme::palette());
    app.setStyleSheet(theme::STYLESHEET());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
