// The exam page of "How many apples?": one question whose 40 options hold 1
// to 40 apples, drawn as colour emoji or as letters, and the same paper at the
// bounds of a paper's texts (a prompt of MAX_LONG_TEXT characters and 40
// options of MAX_TEXT). Each kind is measured in a fresh process, so that no
// text has been shaped or drawn before: the page built and shown in a
// 1024x600 window until it has been painted whole, then the window narrowed
// to its least width and widened again in steps of 48 pixels, each step laid
// out and painted. Beside them, in fresh processes of their own, the processor time of
// shaping each of the paper's texts once. Wall and processor time, median of the processes,
// and the longest the window's thread went without running its event loop as the page
// was shown. The test is taken by a child of the family of bench_family.h, open in the
// window (ILVOR_BENCH_YEARS=1 with ILVOR_BENCH_SCALE=1 for 5 years, =8 for 40). The emoji
// page's goal: its processor time at most 3 times the letters' page's and the shaping of
// its texts once ("emoji_goal_x", at most 1 when met). Run by hand:
//   cmake -S . -B build-bench -G Ninja -DILVOR_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
//   cmake --build build-bench --target bench_emoji_paper && build-bench/bench/bench_emoji_paper
// With ILVOR_BENCH_SHOTS naming a folder, each kind's page is saved there as
// first shown (<kind>.png).
#include "bench_family.h"
#include "bench_first_paint.h"

#include "app/look.h"
#include "core/papers/paper_bounds.h"
#include "ui/window/main_window.h"
#include "ui/controls/kept_layout.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QTextLayout>

using namespace ilvor;
using namespace ilvor::bench;
using json::Json;

namespace {

constexpr int OPTIONS = 40;
// Fresh processes of each kind (ILVOR_BENCH_PROCESSES, else 7).
int processes()
{
    const int asked = qEnvironmentVariableIntValue("ILVOR_BENCH_PROCESSES");
    return asked > 0 ? asked : 7;
}

// `count` apples, as emoji or as letters, one space between them.
QString apples(bool emoji, qsizetype count)
{
    const QString apple = emoji ? QStringLiteral("\U0001F34E") : QStringLiteral("A");
    QStringList all;
    for (qsizetype i = 0; i < count; ++i) all << apple;
    return all.join(u' ');
}

// The texts of the paper of `kind`: "letters", "emoji", "letters-bound" or "emoji-bound".
struct Texts {
    QString prompt;
    QStringList options;
};

Texts texts_of(const QString& kind)
{
    const bool emoji = kind.startsWith(QStringLiteral("emoji"));
    const bool bound = kind.endsWith(QStringLiteral("-bound"));
    Texts texts;
    // A text of n apples with spaces between holds 2n - 1 characters.
    texts.prompt = bound ? apples(emoji, (paper::MAX_LONG_TEXT + 1) / 2) : QStringLiteral("How many apples?");
    for (int i = 1; i <= OPTIONS; ++i) texts.options << apples(emoji, bound ? (paper::MAX_TEXT + 1) / 2 : i);
    return texts;
}

Json paper_of(const Texts& texts)
{
    Json options = Json::array();
    for (int i = 0; i < texts.options.size(); ++i)
        options.push_back({{"id", "o" + std::to_string(i)}, {"text", texts.options[i].toStdString()}});
    const Json question = {{"id", "q1"},
                           {"type", "mcq"},
                           {"marks", 1},
                           {"prompt", texts.prompt.toStdString()},
                           {"options", options},
                           {"answer", {{"correct_option_ids", Json::array({"o0"})}}}};
    return {{"schema_version", 1},
            {"paper_id", "apples"},
            {"version", 1},
            {"title", "Apples"},
            {"curriculum", "CBSE"},
            {"grade", 1},
            {"subject", "maths"},
            {"duration_minutes", 10},
            {"total_marks", 1},
            {"source", {{"kind", "original"}}},
            {"sections", Json::array({{{"id", "A"}, {"title", "Counting"}, {"questions", Json::array({question})}}})}};
}

// Each text shaped once in a fresh QTextLayout in `font`, broken into lines at one width.
void shape_once(const Texts& texts, const QFont& font)
{
    QStringList all = texts.options;
    all << texts.prompt;
    for (const QString& text : all) {
        QTextLayout layout(text, font);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) line.setLineWidth(600);
        layout.endLayout();
    }
}

// One fresh process: prints the times of the page shown, then resized (or, with
// ILVOR_BENCH_SHAPE_ONLY, only the processor time of shaping its texts once).
int one_page(int argc, char** argv, const QString& kind)
{
    qputenv("ILVOR_DATA_DIR", QFile::encodeName(opened_family_folder()));
    QApplication app(argc, argv);
    look::configure_application(app);
    const Texts texts = texts_of(kind);
    // The options' font, taken from a styled option button.
    QFont font = QApplication::font();
    font.setPixelSize(20);
    if (qEnvironmentVariableIsSet("ILVOR_BENCH_SHAPE_ONLY")) {
        std::printf("took %.3f\n", timed([&] { shape_once(texts, font); }).cpu_ms);
        return 0;
    }
    Family& f = family();  // opened from its folder, which is the data folder
    const std::shared_ptr<storage::Database> db = f.db;
    const storage::Student child = db->get_student(f.children[1]).value();
    const paper::LoadedPaper paper = paper::paper_from_dict(paper_of(texts));
    db->register_paper(paper.paper, QStringLiteral("x"), storage::ORIGIN_SAMPLE);
    main_window::MainWindow window(db);
    window.resize(1024, 600);
    window.show();
    QApplication::processEvents();
    window.repaint();

    const Stalled shown = timed_with_stall([&] {
        window.show_exam(child, paper.paper, paper.key);
        wait_for_first_paint(*window.page(), [] {});
        QApplication::processEvents();
    });
    const QString shots = qEnvironmentVariable("ILVOR_BENCH_SHOTS");
    if (!shots.isEmpty()) window.grab().save(QDir(shots).filePath(kind + QStringLiteral(".png")));
    const Took resized = timed([&] {
        const auto to = [&](int width) {
            window.resize(width, 600);
            QApplication::processEvents();
            window.repaint();
        };
        for (int width = 1024 - 48; width >= main_window::MINIMUM_SIZE.width(); width -= 48) to(width);
        for (int width = main_window::MINIMUM_SIZE.width() + 48; width <= 1024; width += 48) to(width);
    });
    if (qEnvironmentVariableIsSet("ILVOR_BENCH_SHAPED")) std::fprintf(stderr, "shaped %lld\n", kept_layout::KeptLayout::shaped());
    std::printf("took %.3f %.3f %.3f %.3f %.3f\n", shown.took.wall_ms, shown.took.cpu_ms, resized.wall_ms,
                resized.cpu_ms, shown.longest_stall_ms);
    std::fflush(stdout);
    return 0;
}

// The figures one fresh process of `kind` prints, or none when it failed.
std::vector<double> fresh_process(const char* kind, bool shape_only)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ILVOR_BENCH_APPLES"), QString::fromLatin1(kind));
    Family& f = family();
    write_papers(f);
    environment.insert(QStringLiteral("ILVOR_BENCH_FAMILY"), f.folder);
    if (shape_only) environment.insert(QStringLiteral("ILVOR_BENCH_SHAPE_ONLY"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    child.waitForFinished(-1);
    const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
    if (child.exitCode() != 0 || words.size() < 2 || words[0] != "took") return {};
    std::vector<double> figures;
    for (qsizetype i = 1; i < words.size(); ++i) figures.push_back(words[i].toDouble());
    return figures;
}

// The letters' page's processor time and the shaping of each kind's texts once,
// by kind, for the emoji page's goal.
std::map<std::string, double> shown_cpu, shaped_cpu;

void BM_emoji_paper(benchmark::State& state, const char* kind)
{
    std::vector<double> values[6];
    for (auto _ : state) {
        for (int turn = 0; turn < processes(); ++turn) {
            const std::vector<double> shaped = fresh_process(kind, true);
            const std::vector<double> page = fresh_process(kind, false);
            if (shaped.size() != 1 || page.size() != 5) {
                state.SkipWithError("the page's process failed");
                return;
            }
            values[0].push_back(shaped[0]);
            for (int i = 0; i < 5; ++i) values[i + 1].push_back(page[std::size_t(i)]);
        }
    }
    state.counters["shape_once_cpu_ms"] = median(values[0]);
    state.counters["shown_ms"] = median(values[1]);
    state.counters["shown_cpu_ms"] = median(values[2]);
    state.counters["resized_ms"] = median(values[3]);
    state.counters["resized_cpu_ms"] = median(values[4]);
    state.counters["shown_stall_ms"] = median(values[5]);
    shown_cpu[kind] = median(values[2]);
    shaped_cpu[kind] = median(values[0]);
    const std::string letters = std::string(kind) == "emoji" ? "letters" : std::string(kind) == "emoji-bound" ? "letters-bound" : "";
    if (!letters.empty() && shown_cpu.count(letters))
        state.counters["emoji_goal_x"] = shown_cpu[kind] / (3 * shown_cpu[letters] + shaped_cpu[kind]);
}
BENCHMARK_CAPTURE(BM_emoji_paper, letters, "letters")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_emoji_paper, emoji, "emoji")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_emoji_paper, letters_bound, "letters-bound")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_emoji_paper, emoji_bound, "emoji-bound")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString kind = qEnvironmentVariable("ILVOR_BENCH_APPLES");
    if (!kind.isEmpty()) return one_page(argc, argv, kind);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
