// Installing a paper package that carries 40 MiB of pictures: three complete
// tests of the archive, extraction into a staging folder and the swap.
#include "core/papers/package.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include "bench_main.h"

using namespace ilvor;

namespace {

constexpr int PICTURES = 40;
constexpr qsizetype PICTURE_SIZE = 1024 * 1024;

// Bytes that do not compress, as the data of real pictures does not.
QByteArray noise(quint32 seed, qsizetype size)
{
    QByteArray out(size, Qt::Uninitialized);
    // A xorshift state of zero would stay zero and fill a picture with zero bytes, which compress
    // well. The added 1 keeps seed 0 off it, and the multiplier spreads the small seeds apart so
    // that the pictures differ.
    quint32 x = seed * 2654435761u + 1;
    for (qsizetype i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = char(x & 0xff);
    }
    return out;
}

// Question q1 names assets/picture-0.png and q40 names assets/picture-39.png: ids count from 1,
// pictures from 0. The paths must match the files that BM_InstallPackageOf40MiBOfPictures writes
// under its source folder.
json::Json paper_with_pictures()
{
    json::Json questions = json::Json::array();
    for (int i = 0; i < PICTURES; ++i)
        questions.push_back({{"id", "q" + std::to_string(i + 1)},
                             {"type", "true_false"},
                             {"marks", 1},
                             {"prompt", "Is this a fish?"},
                             {"image", "assets/picture-" + std::to_string(i) + ".png"},
                             {"answer", {{"value", true}}}});
    return {{"schema_version", 1}, {"paper_id", "pictures"},  {"title", "Pictures"},
            {"grade", 3},          {"subject", "evs"},          {"total_marks", PICTURES},
            {"sections", {{{"title", "Look closely"}, {"questions", questions}}}}};
}

void BM_InstallPackageOf40MiBOfPictures(benchmark::State& state)
{
    QTemporaryDir tmp;
    const QString source = tmp.filePath("source");
    QDir().mkpath(source + "/assets");
    for (int i = 0; i < PICTURES; ++i) {
        QFile f(source + QStringLiteral("/assets/picture-%1.png").arg(i));
        // A short write counts as a failure too, since the byte rate below assumes full pictures.
        if (!f.open(QIODevice::WriteOnly) || f.write(noise(quint32(i), PICTURE_SIZE)) != PICTURE_SIZE) {
            state.SkipWithError("cannot write the pictures");
            return;
        }
    }
    const QString file = package::write_package(paper_with_pictures(), source, tmp.filePath("pictures.ilvor"));
    const QString papers = tmp.filePath("papers");

    // The papers folder is not emptied between passes, so later ones install over the paper left
    // by the first.
    for (auto _ : state) {
        const package::InstalledPaper installed = package::install_package(file, papers);
        benchmark::DoNotOptimize(installed.paper_file);
    }
    // 40 pictures of 1,048,576 bytes make 41,943,040 bytes a pass, counted before packing.
    state.SetBytesProcessed(state.iterations() * PICTURES * PICTURE_SIZE);
}
// Wall time, because processor time would leave out waiting for the disk.
BENCHMARK(BM_InstallPackageOf40MiBOfPictures)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

ILVOR_BENCHMARK_MAIN()
