// The exam page of a paper of long prompts (about 3,000 characters each, four
// options of about 300), in plain Latin letters, in Hindi (Devanagari) and in
// letters that each carry the most marks a paper may give a letter: each
// measured in a fresh process, so that no text has been laid out or drawn
// before. In each process: the page built and shown in a 1024x600 window up to
// the first paint of its prompt (when the child's clock starts), then the
// window narrowed to its least width and widened again in steps of 24 pixels,
// each step laid out and painted. Wall and processor time, median of the
// processes. Run by hand:
//   cmake -S . -B build-bench -G Ninja -DILVOR_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
//   cmake --build build-bench --target bench_long_prompts && build-bench/bench/bench_long_prompts
// With ILVOR_BENCH_SHOTS naming a folder, each kind's page is also saved there
// as painted before and after the resizing (<kind>-shown.png, <kind>-resized.png);
// with ILVOR_BENCH_HOLD_MS, the window then stays up that long (to be looked at
// on a display).
#include "bench_family.h"
#include "bench_first_paint.h"

#include "app/look.h"
#include "core/base/unicode.h"
#include "core/library/library.h"
#include "ui/window/main_window.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

using namespace ilvor;
using namespace ilvor::bench;
using json::Json;

namespace {

constexpr int QUESTIONS = 10;
constexpr int PROCESSES = 15;

// Words of `kind` run to at most `points` code points, separated by spaces.
QString text_of(const QString& kind, qsizetype points)
{
    QStringList words;
    if (kind == QStringLiteral("latin")) {
        words = QStringLiteral("The children walked along the river bank counting the boats that passed by "
                               "and wrote down the colour of every sail they could see before sunset")
                    .split(u' ');
    } else if (kind == QStringLiteral("hindi")) {
        words = QStringLiteral("विद्यालय की प्रधानाध्यापिका ने बच्चों को नदी के किनारे चलती नावों को गिनने "
                               "और सूर्यास्त से पहले हर पाल का रंग लिखने को कहा")
                    .split(u' ');
    } else {
        // Five letters to a word, each with as many marks as a letter may carry.
        QString marks;
        for (int m = 0; m < unicode::MAX_CHARACTER_MARKS; ++m) marks += QChar(0x0300 + m);
        for (const char16_t base : {u'a', u'e', u'o', u'u', u'n', u's', u't'}) {
            QString word;
            for (int letter = 0; letter < 5; ++letter) word += QChar(base + letter % 2) + marks;
            words << word;
        }
    }
    QString text;
    for (int i = 0;; ++i) {
        const QString& word = words[i % words.size()];
        if (text.toUcs4().size() + word.toUcs4().size() + 1 > points) return text;
        if (!text.isEmpty()) text += u' ';
        text += word;
    }
}

Json long_prompts(const QString& kind)
{
    Json questions = Json::array();
    for (int i = 0; i < QUESTIONS; ++i) {
        Json options = Json::array();
        for (const char* id : {"a", "b", "c", "d"})
            options.push_back({{"id", id}, {"text", text_of(kind, 300).toStdString()}});
        questions.push_back({{"id", "q" + std::to_string(i)},
                             {"type", "mcq"},
                             {"marks", 1},
                             {"prompt", text_of(kind, 3000).toStdString()},
                             {"options", options},
                             {"answer", {{"correct_option_ids", Json::array({"a"})}}}});
    }
    return {{"schema_version", 1},
            {"paper_id", "long-prompts"},
            {"version", 1},
            {"title", "Long prompts"},
            {"curriculum", "CBSE"},
            {"grade", 3},
            {"subject", "english"},
            {"duration_minutes", 40},
            {"total_marks", QUESTIONS},
            {"source", {{"kind", "original"}}},
            {"sections", Json::array({{{"id", "A"}, {"title", "Reading"}, {"questions", questions}}})}};
}

// One fresh process: the page of `kind` shown, then resized; prints both times.
int one_page(int argc, char** argv, const QString& kind)
{
    QTemporaryDir data;
    qputenv("ILVOR_DATA_DIR", QFile::encodeName(data.path()));
    QApplication app(argc, argv);
    look::configure_application(app);
    auto db = std::make_shared<storage::Database>(library::open_database());
    const storage::Student child = db->add_student(QStringLiteral("Asha"), 3);
    const paper::LoadedPaper paper = paper::paper_from_dict(long_prompts(kind));
    db->register_paper(paper.paper, QStringLiteral("x"), storage::ORIGIN_SAMPLE);
    main_window::MainWindow window(db);
    window.resize(1024, 600);
    window.show();
    QApplication::processEvents();
    window.repaint();

    const QString shots = qEnvironmentVariable("ILVOR_BENCH_SHOTS");
    const auto shoot = [&](const char* when) {
        if (!shots.isEmpty()) window.grab().save(QDir(shots).filePath(kind + QStringLiteral("-") + when + ".png"));
    };
    const Took shown = timed([&] {
        window.show_exam(child, paper.paper, paper.key);
        QLabel* prompt = window.page()->findChild<QLabel*>(QStringLiteral("Prompt"));
        if (!prompt) std::abort();
        wait_for_first_paint(*prompt, [] {});
    });
    shoot("shown");
    const Took resized = timed([&] {
        const auto to = [&](int width) {
            window.resize(width, 600);
            QApplication::processEvents();
            window.repaint();
        };
        for (int width = 1024 - 24; width >= main_window::MINIMUM_SIZE.width(); width -= 24) to(width);
        for (int width = main_window::MINIMUM_SIZE.width() + 24; width <= 1024; width += 24) to(width);
    });
    shoot("resized");
    std::printf("took %.3f %.3f %.3f %.3f\n", shown.wall_ms, shown.cpu_ms, resized.wall_ms, resized.cpu_ms);
    std::fflush(stdout);
    if (const int hold = qEnvironmentVariableIntValue("ILVOR_BENCH_HOLD_MS"); hold > 0) {
        // Not the application's quit, which would close the window and so ask
        // whether to leave the test.
        QEventLoop held;
        QTimer::singleShot(hold, &held, &QEventLoop::quit);
        held.exec();
    }
    return 0;
}

void BM_long_prompts(benchmark::State& state, const char* kind)
{
    std::vector<double> values[4];
    for (auto _ : state) {
        for (int turn = 0; turn < PROCESSES; ++turn) {
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("ILVOR_BENCH_PROMPTS"), QString::fromLatin1(kind));
            child.setProcessEnvironment(environment);
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), {});
            child.waitForFinished(-1);
            const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
            if (child.exitCode() != 0 || words.size() != 5 || words[0] != "took") {
                state.SkipWithError("the page's process failed");
                return;
            }
            for (int i = 0; i < 4; ++i) values[i].push_back(words[i + 1].toDouble());
        }
    }
    state.counters["shown_ms"] = median(values[0]);
    state.counters["shown_cpu_ms"] = median(values[1]);
    state.counters["resized_ms"] = median(values[2]);
    state.counters["resized_cpu_ms"] = median(values[3]);
}
BENCHMARK_CAPTURE(BM_long_prompts, latin, "latin")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_long_prompts, hindi, "hindi")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_long_prompts, marks, "marks")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString kind = qEnvironmentVariable("ILVOR_BENCH_PROMPTS");
    if (!kind.isEmpty()) return one_page(argc, argv, kind);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
