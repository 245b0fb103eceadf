// A paper whose every picture is the largest of its kind a paper may hold
// (core/papers/assets.h): a phone's JPEG photo of 108 megapixels, a progressive
// JPEG of 30 megapixels (decoded whole from its scans) and a grey PNG of 33
// megapixels (decoded whole). The paper has the nineteen question types of
// tests/fixtures/all_types.json, every picture of it that file (the card's
// picture of the choice and spelling questions, the options of the picture
// choices, the chips to sort, the tap and label pictures). Measured in the real
// main window: the exam page shown up to the first paint of its prompt (when the
// child's clock starts), and going through every question with Next, each
// painted. Wall time, processor time of the process, and the longest the
// window's thread went without running its event loop. The pictures are one
// grey each, so their decoding is the least a picture of that size takes.
// Run by hand:
//   cmake -S . -B build-bench -G Ninja -DILVOR_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
//   cmake --build build-bench --target bench_question_pictures && build-bench/bench/bench_question_pictures
#include "bench_family.h"
#include "bench_first_paint.h"
#include "bench_pictures.h"
#include "bench_silent.h"
#include "support/flat_jpeg.h"

#include "app/look.h"
#include "core/base/places.h"
#include "core/library/library.h"
#include "ui/window/main_window.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

using namespace ilvor;
using namespace ilvor::bench;
using json::Json;

namespace {

struct Setting {
    QTemporaryDir data;
    std::shared_ptr<storage::Database> db;
    storage::Student child;
};

Setting& setting()
{
    static Setting* made = [] {
        auto* s = new Setting;
        qputenv("ILVOR_DATA_DIR", QFile::encodeName(s->data.path()));
        s->db = std::make_shared<storage::Database>(library::open_database());
        s->child = s->db->add_student(QStringLiteral("Asha"), 3);
        return s;
    }();
    return *made;
}

void report(benchmark::State& state, const char* name, std::vector<Stalled>& runs)
{
    std::vector<double> wall, cpu, stall;
    for (const Stalled& run : runs) {
        wall.push_back(run.took.wall_ms);
        cpu.push_back(run.took.cpu_ms);
        stall.push_back(run.longest_stall_ms);
    }
    state.counters[std::string(name) + "_ms"] = median(wall);
    state.counters[std::string(name) + "_cpu_ms"] = median(cpu);
    state.counters[std::string(name) + "_stall_ms"] = median(stall);
    state.counters[std::string(name) + "_worst_stall_ms"] = *std::max_element(stall.begin(), stall.end());
}

void pictures(benchmark::State& state, const QString& name, const QByteArray& picture)
{
    Setting& s = setting();
    const paper::LoadedPaper paper = paper_of(*setting().db, name, picture);
    main_window::MainWindow window(s.db);
    window.resize(1024, 600);
    window.show();
    QApplication::processEvents();
    std::vector<Stalled> opened, through;
    for (auto _ : state) {
        opened.push_back(timed_with_stall([&] {
            wait_for_first_paint(window, [&] { window.show_exam(s.child, paper.paper, paper.key); });
        }));
        QPushButton* next = nullptr;
        for (auto* button : window.page()->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Next  \u25B6")) next = button;
        through.push_back(timed_with_stall([&] {
            for (std::size_t q = 1; q < paper.paper.questions().size(); ++q) {
                next->click();
                QApplication::processEvents();
                window.repaint();
            }
        }));
        state.PauseTiming();
        window.show_students();
        settle_deletions();
        state.ResumeTiming();
    }
    report(state, "open", opened);
    report(state, "through", through);
}

void BM_phone_jpeg_108_megapixels(benchmark::State& state)
{
    pictures(state, QStringLiteral("phone"), testing::flat_jpeg(12000, 9000));
}
BENCHMARK(BM_phone_jpeg_108_megapixels)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_progressive_jpeg_30_megapixels(benchmark::State& state)
{
    pictures(state, QStringLiteral("progressive"), testing::flat_progressive_jpeg(6000, 5000, 9));
}
BENCHMARK(BM_progressive_jpeg_30_megapixels)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_grey_png_33_megapixels(benchmark::State& state)
{
    pictures(state, QStringLiteral("png"), grey_png(5760, 5760));
}
BENCHMARK(BM_grey_png_33_megapixels)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return run_widget_benchmarks(argc, argv, true, std::make_unique<SaysYes>());
}
