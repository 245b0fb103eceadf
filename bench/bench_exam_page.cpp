// Building the exam page of a 50-question paper (every question type, pictures
// included) in the real main window, for the benchmark family's child with five
// years of results: 5,500 attempts and 137,500 stored answers. Run by hand:
//   cmake -S . -B build-bench -G Ninja -DILVOR_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
//   cmake --build build-bench --target bench_exam_page && build-bench/bench/bench_exam_page
// The target is under 100 ms for building the page.
#include "bench_family.h"
#include "bench_main.h"

#include "ui/window/main_window.h"
#include "ui/pages/exam_page.h"
#include "ui/question_widgets/factory.h"
#include "ui/base/theme.h"

#include <QApplication>
#include <QPushButton>

using namespace ilvor;
using namespace ilvor::bench;
using json::Json;

namespace {

constexpr int QUESTIONS = 50;

// The fixture's nineteen question types, repeated to 50 questions.
paper::LoadedPaper fifty_questions()
{
    Json data = json::parse_file(QStringLiteral(ILVOR_FIXTURES_DIR "/all_types.json"));
    Json all = Json::array();
    for (const auto& section : data["sections"])
        for (const auto& question : section["questions"]) all.push_back(question);
    Json questions = Json::array();
    double marks = 0;
    for (int i = 0; i < QUESTIONS; ++i) {
        Json question = all[static_cast<std::size_t>(i) % all.size()];
        question["id"] = question["id"].get<std::string>() + "-" + std::to_string(i);
        marks += question["marks"].get<double>();
        questions.push_back(question);
    }
    Json section = data["sections"][0];
    section["questions"] = questions;
    data["sections"] = Json::array({section});
    data["total_marks"] = marks;
    data["paper_id"] = "fifty";
    return paper::paper_from_dict(data, QStringLiteral(ILVOR_FIXTURES_DIR));
}

// The benchmark family's first child, with the fifty-question paper registered.
struct Exam {
    Family& f = family();
    storage::Student child = *f.db->get_student(f.children[0]);
    paper::LoadedPaper paper = [this] {
        paper::LoadedPaper made = fifty_questions();
        f.db->register_paper(made.paper, QStringLiteral("x"), storage::ORIGIN_SAMPLE);
        return made;
    }();
};

Exam& exam()
{
    static Exam made;
    return made;
}

// The main window's show_exam: the page built and put in place of the last one.
void BM_build_exam_page_50(benchmark::State& state)
{
    Exam& e = exam();
    main_window::MainWindow window(e.f.db);
    window.show();
    QApplication::processEvents();
    time_turns(
        state, [&] { window.show_exam(e.child, e.paper.paper, e.paper.key); },
        [] {
            QApplication::processEvents();
            settle_deletions();
        });
}
BENCHMARK(BM_build_exam_page_50)->Unit(benchmark::kMillisecond)->Iterations(30);

// The same, until the page has been laid out and painted once.
void BM_build_and_show_exam_page_50(benchmark::State& state)
{
    Exam& e = exam();
    main_window::MainWindow window(e.f.db);
    window.show();
    QApplication::processEvents();
    time_turns(
        state,
        [&] {
            window.show_exam(e.child, e.paper.paper, e.paper.key);
            QApplication::processEvents();
            window.grab();
        },
        settle_deletions);
}
BENCHMARK(BM_build_and_show_exam_page_50)->Unit(benchmark::kMillisecond)->Iterations(30);

// Going on to the next question, whose answer widget is built then, laid out
// and painted (the page starts again after the last question).
void BM_next_question_50(benchmark::State& state)
{
    Exam& e = exam();
    main_window::MainWindow window(e.f.db);
    window.show();
    QPushButton* next = nullptr;
    int shown = 0;
    const auto start = [&] {
        window.show_exam(e.child, e.paper.paper, e.paper.key);
        QApplication::processEvents();
        settle_deletions();
        for (auto* button : window.page()->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Next  \u25B6")) next = button;
        shown = 1;
    };
    start();
    time_turns(
        state,
        [&] {
            next->click();
            QApplication::processEvents();
            window.grab();
        },
        [&] {
            if (++shown == QUESTIONS) start();
        });
}
BENCHMARK(BM_next_question_50)->Unit(benchmark::kMillisecond)->Iterations(QUESTIONS - 1);

// All fifty answer widgets, as the widget factory makes them: what visiting
// every question builds in all.
void BM_fifty_answer_widgets(benchmark::State& state)
{
    Exam& e = exam();
    const std::vector<paper::Question> questions = e.paper.paper.questions();
    std::vector<std::unique_ptr<question_widgets::QuestionWidget>> widgets;
    time_turns(
        state,
        [&] {
            for (const auto& question : questions)
                widgets.push_back(question_widgets::widget_for(question, e.paper.paper.base_dir));
        },
        [&] { widgets.clear(); });
}
BENCHMARK(BM_fifty_answer_widgets)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setStyle(QStringLiteral("Fusion"));
    app.setPalette(theme::palette());
    app.setStyleSheet(theme::STYLESHEET());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
