// Speed of the drawings: painting into a picture, the first PNG of a drawing
// (painted, encoded and written) and a later request that finds its file.
#include "printing/drawings.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace ilvor;

namespace {

// The painting and the PNG of the objects are given the same seed, and it stays fixed so that
// repeated requests ask for one and the same drawing.
const QString SEED = QStringLiteral("q-count-7");

using Make = QString (*)();

// The arguments of these three makers never change, so the path one call returns is the file that
// the next call finds, or misses once it has been removed.
QString make_clock() { return drawings::clock_png(9, 45); }
QString make_line() { return drawings::number_line_png(0, 20, 1, QStringLiteral("all")); }
QString make_objects() { return drawings::objects_png(QStringLiteral("flower"), 30, SEED); }

// The image is allocated once, outside the timing, while clearing it and opening and ending the
// painter count in every turn. `paint` is a plain function pointer, so the lambdas passed here
// cannot capture anything.
void paint_into_880_by_380(benchmark::State& state, void (*paint)(QPainter&, const QRectF&))
{
    QImage image(880, 380, QImage::Format_ARGB32);
    for (auto _ : state) {
        // A new QImage holds uninitialised pixels, and later turns would otherwise paint over the
        // drawing before.
        image.fill(Qt::white);
        QPainter p(&image);
        paint(p, QRectF(0, 0, 880, 380));
        // The painter is ended before the pixels are read, so that the painting is finished inside
        // the turn.
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_PaintClock(benchmark::State& state)
{
    paint_into_880_by_380(state, [](QPainter& p, const QRectF& r) { drawings::paint_clock(p, r, 9, 45); });
}

void BM_PaintNumberLine(benchmark::State& state)
{
    paint_into_880_by_380(state, [](QPainter& p, const QRectF& r) {
        drawings::paint_number_line(p, r, 0, 20, 1, QStringLiteral("all"), 7, 7);
    });
}

void BM_PaintObjects(benchmark::State& state)
{
    paint_into_880_by_380(state, [](QPainter& p, const QRectF& r) {
        drawings::paint_objects(p, r, QStringLiteral("flower"), 30, SEED);
    });
}

// Every iteration finds no file, so the drawing is painted, encoded and written.
void first_png(benchmark::State& state, Make make)
{
    // This untimed call is needed to learn which file to remove; it also takes one-time costs out
    // of the first timed turn.
    QString path = make();
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path);
        state.ResumeTiming();
        path = make();
    }
}

// Every iteration finds the file already there.
void cache_hit(benchmark::State& state, Make make)
{
    // Makes sure the file exists, so that the first timed turn is a hit too, even when this
    // benchmark is run alone by a filter.
    make();
    for (auto _ : state) benchmark::DoNotOptimize(make());
}

void BM_FirstPngClock(benchmark::State& state) { first_png(state, make_clock); }
void BM_FirstPngNumberLine(benchmark::State& state) { first_png(state, make_line); }
void BM_FirstPngObjects(benchmark::State& state) { first_png(state, make_objects); }
void BM_CacheHitClock(benchmark::State& state) { cache_hit(state, make_clock); }
void BM_CacheHitNumberLine(benchmark::State& state) { cache_hit(state, make_line); }
void BM_CacheHitObjects(benchmark::State& state) { cache_hit(state, make_objects); }

}  // namespace

BENCHMARK(BM_PaintClock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintNumberLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPngClock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPngNumberLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPngObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheHitClock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CacheHitNumberLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CacheHitObjects)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // Qt picks its platform as the application is constructed, so the default has to be set before
    // that; a platform already named is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir tmp;  // a cache folder of its own
    // Set before any benchmark asks for a drawing, because Qt takes its temporary path from TMPDIR
    // on Unix. The folder and its contents are removed when main returns.
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
