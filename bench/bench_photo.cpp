// Choosing a photo as a child's picture, as the parent clicks "Choose a photo
// from this computer…" in the picker over the parent section's Children tab,
// the family of bench_family.h open in the window (ILVOR_BENCH_YEARS=1 with
// ILVOR_BENCH_SCALE=1 for 5 years, =8 for 40): each photo chosen first in a fresh
// process (ILVOR_BENCH_PROCESSES of them, 5 when unset), the median of the
// processes of its whole time, the processor time of the process, and the
// longest the window's thread went without running its event loop meanwhile.
// The photos are of one grey or one colour, written without holding their
// pixels (tests/support/flat_jpeg.h, flat_png below):
//   progressive_108   a progressive JPEG of 108 megapixels (refused: held whole
//                     it would take 216 MB);
//   phone_108         a JPEG of 108 megapixels as a phone saves it;
//   progressive_30    a progressive JPEG of 30 megapixels, within the bound;
//   many_scans        a progressive JPEG of 5.3 megapixels in 64 scans (645 KB);
//   many_scans_bound  one of 16.8 megapixels in 64 scans, the most time a
//                     progressive JPEG may take (2.1 MB);
//   grey_png_33       a grey PNG of 33 megapixels, the most decoded whole;
//   grey_png_34       a grey PNG of 34 megapixels (refused: decoded whole at 4
//                     bytes a pixel it would take 136 MB);
//   palette_png_120   a palette PNG of 120 megapixels (refused so).
// Run by hand:
//   cmake -S . -B build-bench -G Ninja -DILVOR_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
//   cmake --build build-bench --target bench_photo
//   ILVOR_BENCH_YEARS=1 ILVOR_BENCH_SCALE=8 build-bench/bench/bench_photo
#include "bench_family.h"
#include "bench_parent_window.h"
#include "bench_silent.h"
#include "support/flat_jpeg.h"
#include "ui/painted/avatar_picker.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>

#include <array>

using namespace ilvor;
using namespace ilvor::bench;

namespace {

int fresh_runs()
{
    const int asked = qEnvironmentVariableIntValue("ILVOR_BENCH_PROCESSES");
    return asked > 0 ? asked : 5;
}

// Answers the photo chooser with the photo named in ILVOR_BENCH_PHOTO.
class ChoosesPhoto : public Silent {
public:
    QString open_file(QWidget*, const QString&, const QString&, const QString&) override
    {
        return qEnvironmentVariable("ILVOR_BENCH_PHOTO");
    }
};

ChoosesPhoto* chooser = nullptr;

quint32 crc32(const QByteArray& bytes)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (const char b : bytes) c = table[(c ^ uchar(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// A PNG of one grey (or of a palette's first colour) of any size, 8 bits a pixel.
QByteArray flat_png(quint32 width, quint32 height, bool palette)
{
    const auto be32 = [](quint32 v) {
        return QByteArray(1, char(v >> 24)) + char((v >> 16) & 0xff) + char((v >> 8) & 0xff) + char(v & 0xff);
    };
    const auto chunk = [&](const char* type, const QByteArray& data) {
        const QByteArray body = QByteArray(type) + data;
        return be32(quint32(data.size())) + body + be32(crc32(body));
    };
    QByteArray rows(qsizetype(width + 1) * height, char(0x80));
    for (quint32 y = 0; y < height; ++y) rows[qsizetype(width + 1) * y] = 0;  // no filter
    if (palette) rows.fill(char(0));
    const QByteArray zlib = qCompress(rows, 9).mid(4);  // without Qt's length in front
    rows.clear();
    QByteArray out = QByteArray::fromHex("89504e470d0a1a0a");
    out += chunk("IHDR", be32(width) + be32(height) + char(8) + char(palette ? 3 : 0) + char(0) + char(0) + char(0));
    if (palette) out += chunk("PLTE", QByteArray::fromHex("1e8c5affffff"));
    return out + chunk("IDAT", zlib) + chunk("IEND", {});
}

struct Photo {
    const char* name;
    bool taken;
    std::function<QByteArray()> bytes;
    const char* ending;
};

const Photo PHOTOS[] = {
    {"progressive_108", false, [] { return testing::flat_progressive_jpeg(12000, 9000, 9); }, "jpg"},
    {"phone_108", true, [] { return testing::flat_jpeg(12000, 9000); }, "jpg"},
    {"progressive_30", true, [] { return testing::flat_progressive_jpeg(6000, 5000, 9); }, "jpg"},
    {"many_scans", true, [] { return testing::flat_progressive_jpeg(2640, 2000, 63); }, "jpg"},
    {"many_scans_bound", true, [] { return testing::flat_progressive_jpeg(4096, 4096, 63); }, "jpg"},
    {"grey_png_33", true, [] { return flat_png(6000, 5500, false); }, "png"},
    {"grey_png_34", false, [] { return flat_png(6000, 5700, false); }, "png"},
    {"palette_png_120", false, [] { return flat_png(12000, 10000, true); }, "png"},
};

// In a fresh process: the parent section open on the family, on its Children
// tab, and the picker over it; the photo chosen.
std::vector<Took> choose(const Photo& photo)
{
    family();  // the family's folder as the data folder
    ParentWindow w = parent_section(QDir(opened_family_folder()).filePath(QStringLiteral("ilvor.db")),
                                    QStringLiteral("Children"));
    avatar::AvatarPicker picker(w.window.get(), std::nullopt);
    picker.show();
    QApplication::processEvents();
    QPushButton* button = nullptr;
    for (QPushButton* each : picker.findChildren<QPushButton*>())
        if (each->text().startsWith(QStringLiteral("Choose a photo"))) button = each;
    const Stalled chosen = timed_with_stall([&] { button->click(); });
    if (picker.photo().isNull() == photo.taken)
        qFatal("%s: %s", photo.name, photo.taken ? "the photo was not taken" : "the photo was taken");
    if (!photo.taken && chooser->last_message.isEmpty()) qFatal("%s: refused without a word", photo.name);
    return {chosen.took, Took{chosen.longest_stall_ms, 0}};
}

const std::vector<FreshRegistered> registered = [] {
    std::vector<FreshRegistered> all;
    for (const Photo& photo : PHOTOS) all.emplace_back(photo.name, [&photo] { return choose(photo); });
    return all;
}();

void BM_photo(benchmark::State& state, const Photo* photo)
{
    Family& f = family();
    write_papers(f);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.") + QString::fromLatin1(photo->ending));
    const QByteArray bytes = photo->bytes();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) state.SkipWithError("no photo written");
    file.close();
    qputenv("ILVOR_BENCH_PHOTO", path.toUtf8());
    for (auto _ : state) {
        const std::vector<Took> took = in_fresh_processes(photo->name, f.folder, fresh_runs());
        state.counters["ms"] = took[0].wall_ms;
        state.counters["cpu_ms"] = took[0].cpu_ms;
        state.counters["stall_ms"] = took[1].wall_ms;
    }
    state.counters["file_kb"] = double(bytes.size()) / 1024;
}

const bool benchmarks = [] {
    for (const Photo& photo : PHOTOS)
        benchmark::RegisterBenchmark(photo.name, BM_photo, &photo)->Unit(benchmark::kMillisecond)->Iterations(1);
    return true;
}();

}  // namespace

int main(int argc, char** argv)
{
    auto answering = std::make_unique<ChoosesPhoto>();
    chooser = answering.get();
    return run_widget_benchmarks(argc, argv, true, std::move(answering));
}
