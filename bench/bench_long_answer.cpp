// A written answer pasted at its box's bound (4,000 characters) taken through
// the child's steps and the parent's: pasted into the box, a letter typed
// after it, the test finished
// up to the result page's first paint, and the marking dialog opened up to its
// first paint, and once more in a process of its own (as a parent opens it
// another day, the answer not laid out before in the program), as is the
// result page of the test, opened again from the history. Four texts:
// letters in words, and the same letters without a space (one word to cut
// into pieces); letters each carrying the most marks a letter may
// (444 of them), and one unbroken run of family emoji joined by zero-width
// joiners (571 of 7 characters), each the hardest of its kind to shape and to
// break into lines. Each in a fresh process opening the benchmark family (5
// years by default; ILVOR_BENCH_YEARS=1 ILVOR_BENCH_SCALE=8 for 40), so that no
// text has been laid out or drawn before: the wall time, the processor time of
// the process and the longest the window's thread went without running its
// event loop, median of the processes. Run by hand:
//   cmake -S . -B build-bench -G Ninja -DILVOR_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
//   cmake --build build-bench --target bench_long_answer && build-bench/bench/bench_long_answer
#include "bench_family.h"
#include "bench_silent.h"

#include "app/look.h"
#include "core/base/unicode.h"
#include "ui/window/main_window.h"
#include "ui/pages/exam_page.h"
#include "ui/pages/result_page.h"
#include "ui/dialogs/paper_opening.h"
#include "ui/parent/marking_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>

using namespace ilvor;
using namespace ilvor::bench;

namespace {

constexpr int PROCESSES = 7;
constexpr int BOUND = 4000;
const char* const STEPS[] = {"paste", "key", "finish", "marking", "marking_fresh", "result_fresh"};

// The pasted text of `kind`, at most BOUND characters.
QString pasted(const QString& kind)
{
    QString unit;
    if (kind == QStringLiteral("words")) {
        unit = QStringLiteral("riverboats counted ");
    } else if (kind == QStringLiteral("letters")) {
        unit = QStringLiteral("riverboatscounted");
    } else if (kind == QStringLiteral("marks")) {
        unit = QStringLiteral("e");
        for (int m = 0; m < unicode::MAX_CHARACTER_MARKS; ++m) unit += QChar(0x0300 + m);
    } else {
        unit = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    }
    const qsizetype points = unit.toUcs4().size();
    QString text;
    for (qsizetype n = 0; n + points <= BOUND; n += points) text += unit;
    return text;
}

// Each step ends with the window left to run its event loop this long, so
// that what it does on its later turns (a long answer laid out after the
// first paint) is timed and counted in the step's stall too; taken off the
// step's wall time as printed.
constexpr int SETTLE_MS = 300;

void settle()
{
    QEventLoop loop;
    QTimer::singleShot(SETTLE_MS, &loop, &QEventLoop::quit);
    loop.exec();
}

// Prints "step <name> <wall> <cpu> <stall>".
void print(const char* step, const Stalled& took)
{
    std::printf("step %s %.3f %.3f %.3f\n", step, took.took.wall_ms - SETTLE_MS, took.took.cpu_ms,
                took.longest_stall_ms);
}

// The marking dialog of `attempt` opened over `window`, timed as `step` up to
// its first paint and its next turns, then closed.
void time_marking(const char* step, storage::Database& db, const storage::Attempt& attempt,
                  const storage::Student& child, QWidget& window)
{
    std::unique_ptr<parent::AttemptDetailDialog> dialog;
    print(step, timed_with_stall([&] {
              dialog = std::make_unique<parent::AttemptDetailDialog>(db, attempt, child, &window);
              dialog->show();
              QApplication::processEvents();
              dialog->repaint();
              settle();
          }));
}

// Another fresh process, after one_run: the window opened on the benchmark
// family, and `step` given the child's newest test (the one just finished), in
// a program that has not laid its answer out before.
template <class Step>
int on_newest_test(Step step)
{
    Family& f = family();
    const storage::Student child = *f.db->get_student(f.children[0]);
    main_window::MainWindow window(f.db);
    window.resize(1024, 600);
    window.show();
    QApplication::processEvents();
    const storage::Attempt attempt = f.db->list_attempts(child.id, true, 1).front();
    step(*f.db, attempt, child, window);
    std::fflush(stdout);
    return 0;
}

// The parent opens the marking dialog of the newest test ("marking_fresh").
int marking_run()
{
    return on_newest_test([](storage::Database& db, const storage::Attempt& attempt, const storage::Student& child,
                             main_window::MainWindow& window) { time_marking("marking_fresh", db, attempt, child, window); });
}

// The newest test opened again on its result page, as from the history
// another day ("result_fresh").
int result_run()
{
    return on_newest_test([](storage::Database&, const storage::Attempt& attempt, const storage::Student&,
                             main_window::MainWindow& window) {
        print("result_fresh", timed_with_stall([&] {
                  window.show_result(attempt.id);
                  QApplication::processEvents();
                  window.repaint();
                  settle();
              }));
        if (!dynamic_cast<pages::ResultPage*>(window.page())) qFatal("no result page");
    });
}

// One fresh process: prints a step line for each step.
int one_run(const QString& kind)
{
    Family& f = family();
    const storage::Student child = *f.db->get_student(f.children[0]);
    // A paper of the family with a written question.
    std::optional<paper::LoadedPaper> loaded;
    int written = -1;
    for (const storage::PaperRecord& record : f.db->list_papers()) {
        loaded = paper_opening::open_or_tell(nullptr, record, QString());
        if (!loaded) continue;
        const auto questions = loaded->paper.questions();
        for (std::size_t i = 0; i < questions.size(); ++i)
            if (questions[i].type == QStringLiteral("short_answer")) written = int(i);
        if (written >= 0) break;
    }
    if (written < 0) qFatal("no paper with a written question");

    main_window::MainWindow window(f.db);
    window.resize(1024, 600);
    window.show();
    QApplication::processEvents();
    window.show_exam(child, loaded->paper, loaded->key);
    QApplication::processEvents();
    auto* exam = dynamic_cast<pages::ExamPage*>(window.page());
    if (!exam) qFatal("no exam page");
    std::vector<QPushButton*> palette;
    for (auto* button : exam->findChildren<QPushButton*>())
        if (button->objectName().startsWith(QStringLiteral("Palette"))) palette.push_back(button);
    if (int(palette.size()) <= written) qFatal("no question button");
    palette[std::size_t(written)]->click();
    QApplication::processEvents();
    window.repaint();
    QPlainTextEdit* box = nullptr;
    for (auto* each : exam->findChildren<QPlainTextEdit*>())
        if (each->isVisible() && each->accessibleName() == QStringLiteral("Your answer")) box = each;
    if (!box) qFatal("no answer box");

    QApplication::clipboard()->setText(pasted(kind));
    box->setFocus();
    print("paste", timed_with_stall([&] {
              box->paste();
              QApplication::processEvents();
              window.repaint();
              settle();
          }));
    if (box->toPlainText() != pasted(kind)) qFatal("the paste was not kept");
    // One letter typed after it: the box lays its paragraph out again.
    print("key", timed_with_stall([&] {
              QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
              QApplication::sendEvent(box, &press);
              QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
              QApplication::sendEvent(box, &release);
              QApplication::processEvents();
              window.repaint();
              settle();
          }));
    if (!box->toPlainText().endsWith(u'a')) qFatal("the key was not taken");

    QPushButton* finish = nullptr;
    for (auto* button : exam->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Finish test")) finish = button;
    if (!finish) qFatal("no finish button");
    qint64 attempt_id = 0;
    QObject::connect(exam, &pages::ExamPage::finished, [&attempt_id](qint64 id, const auto&) { attempt_id = id; });
    print("finish", timed_with_stall([&] {
              finish->click();
              QApplication::processEvents();
              window.repaint();
              settle();
          }));
    if (!dynamic_cast<pages::ResultPage*>(window.page())) qFatal("no result page");

    const storage::Attempt attempt = *f.db->get_attempt(attempt_id);
    time_marking("marking", *f.db, attempt, child, window);
    std::fflush(stdout);
    // Leaves without the window asking about a test: the test is finished.
    return 0;
}

void BM_long_answer(benchmark::State& state, const char* kind)
{
    Family& f = family();
    write_papers(f);
    std::map<std::string, std::vector<double>> values;
    for (auto _ : state) {
        for (int run = 0; run < PROCESSES; ++run) {
            int steps = 0;
            bool failed = false;
            // The child's steps, then the parent's marking and the result
            // page opened again, each in a process of its own.
            for (const char* part : {kind, "marking", "result"}) {
                QProcess child;
                QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
                environment.insert(QStringLiteral("ILVOR_BENCH_ANSWER"), QString::fromLatin1(part));
                environment.insert(QStringLiteral("ILVOR_BENCH_FAMILY"), f.folder);
                child.setProcessEnvironment(environment);
                child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
                child.start(QCoreApplication::applicationFilePath(), {});
                child.waitForFinished(-1);
                failed = failed || child.exitCode() != 0;
                for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
                    const QList<QByteArray> words = line.trimmed().split(' ');
                    if (words.size() != 5 || words[0] != "step") continue;
                    const std::string step = words[1].toStdString();
                    values[step + "_ms"].push_back(words[2].toDouble());
                    values[step + "_cpu_ms"].push_back(words[3].toDouble());
                    values[step + "_stall_ms"].push_back(words[4].toDouble());
                    ++steps;
                }
            }
            if (failed || steps != int(std::size(STEPS))) {
                state.SkipWithError("the run's process failed");
                return;
            }
        }
    }
    for (auto& [name, each] : values) state.counters[name] = median(each);
}
BENCHMARK_CAPTURE(BM_long_answer, words, "words")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_long_answer, letters, "letters")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_long_answer, marks, "marks")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_long_answer, emoji, "emoji")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    look::configure_application(app);
    interaction::set_interaction(std::make_unique<SaysYes>());
    const QString kind = qEnvironmentVariable("ILVOR_BENCH_ANSWER");
    if (kind == QStringLiteral("marking")) return marking_run();
    if (kind == QStringLiteral("result")) return result_run();
    if (!kind.isEmpty()) return one_run(kind);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
