// Choosing a phone's photo of 108 megapixels as a child's picture, as the
// parent clicks "Choose a photo from this computer…": its whole time, the
// processor time of the process, and the longest the window's thread went
// without running its event loop meanwhile. The photos are one grey, written
// without holding their pixels (tests/support/flat_jpeg.h): a progressive one
// (refused: held whole it would take 216 MB), one as a phone saves it, and a
// progressive one of 30 megapixels within the bound. Run by hand:
//   cmake -S . -B build-rel -G Ninja -DILVOR_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-rel --target bench_photo && build-rel/bench/bench_photo
#include "bench_family.h"
#include "bench_silent.h"
#include "support/flat_jpeg.h"
#include "ui/painted/avatar_picker.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>

using namespace ilvor;
using namespace ilvor::bench;

namespace {

// Answers the photo chooser with the photo of the benchmark's turn.
class ChoosesPhoto : public Silent {
public:
    QString open_file(QWidget*, const QString&, const QString&, const QString&) override { return photo; }
    QString photo;
};

ChoosesPhoto* chooser = nullptr;

void choose_photo(benchmark::State& state, const QByteArray& bytes, bool taken)
{
    QTemporaryDir dir;
    chooser->photo = dir.filePath(QStringLiteral("photo.jpg"));
    QFile file(chooser->photo);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) state.SkipWithError("no photo written");
    file.close();
    std::vector<double> wall, cpu, stalls;
    for (auto _ : state) {
        state.PauseTiming();
        avatar::AvatarPicker picker(nullptr, std::nullopt);
        picker.show();
        QApplication::processEvents();
        QPushButton* photo = nullptr;
        for (QPushButton* button : picker.findChildren<QPushButton*>())
            if (button->text().startsWith(QStringLiteral("Choose a photo"))) photo = button;
        state.ResumeTiming();
        const Stalled chosen = timed_with_stall([&] { photo->click(); });
        wall.push_back(chosen.took.wall_ms);
        cpu.push_back(chosen.took.cpu_ms);
        stalls.push_back(chosen.longest_stall_ms);
        if (picker.photo().isNull() == taken) state.SkipWithError(taken ? "the photo was not taken" : "the photo was taken");
    }
    report_median(state, wall);
    state.counters["cpu_ms"] = median(cpu);
    state.counters["longest_stall_ms"] = median(stalls);
    state.counters["worst_stall_ms"] = *std::max_element(stalls.begin(), stalls.end());
}

void BM_progressive_108_megapixels(benchmark::State& state)
{
    choose_photo(state, testing::flat_progressive_jpeg(12000, 9000, 9), false);
}
BENCHMARK(BM_progressive_108_megapixels)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_phone_108_megapixels(benchmark::State& state)
{
    choose_photo(state, testing::flat_jpeg(12000, 9000), true);
}
BENCHMARK(BM_phone_108_megapixels)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_progressive_30_megapixels(benchmark::State& state)
{
    choose_photo(state, testing::flat_progressive_jpeg(6000, 5000, 9), true);
}
BENCHMARK(BM_progressive_30_megapixels)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    auto answering = std::make_unique<ChoosesPhoto>();
    chooser = answering.get();
    return run_widget_benchmarks(argc, argv, true, std::move(answering));
}
