// The print preview as a family meets it, each measure in fresh processes: a
// question paper whose every picture is the largest of its kind a paper may hold
// (a phone's JPEG of 108 megapixels, a progressive JPEG of 30, a grey PNG of 33;
// made as bench_question_pictures makes them), its result with the key's marked
// pictures, and a child's progress report over the family's years
// (ILVOR_BENCH_YEARS=1 ILVOR_BENCH_SCALE=1 for 5 years, =8 for 40). Each is
// opened from the button a parent presses, then its pages are turned, zoomed in,
// given a Letter page and turned on their side, and printed to a PDF file from
// the preview; the result is also saved as a PDF. Every action is timed by wall
// and processor time of the whole process and by the longest the window's thread
// went without running its event loop ("stall"); each fresh process starts with
// an empty drawing cache (its own temporary folder), and opens the preview a
// second time once it is filled ("again").
// Run by hand:
//   cmake -S . -B build-bench -G Ninja -DILVOR_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
//   cmake --build build-bench --target bench_print_preview && build-bench/bench/bench_print_preview
#include "bench_family.h"
#include "bench_parent_window.h"
#include "bench_pictures.h"
#include "bench_silent.h"
#include "support/flat_jpeg.h"

#include "core/base/places.h"
#include "ui/pages/result_page.h"
#include "ui/parent/progress_view.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QImage>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

using namespace ilvor;
using namespace ilvor::bench;
using json::Json;

namespace {

// Each action's figures, in order, as a fresh process hands them back: its
// wall and processor time, then its stall (as a call of its own).
std::vector<Took> recorded;
void record(const std::string& name, const Stalled& figures)
{
    (void)name;  // in the order names_of gives
    recorded.push_back(figures.took);
    recorded.push_back({figures.longest_stall_ms, figures.longest_stall_ms});
}

QAction* action_named(QWidget& dialog, const QString& text)
{
    for (QAction* action : dialog.findChildren<QAction*>())
        if (action->text() == text) return action;
    qFatal("no action %s", qPrintable(text));
}

void painted(QPrintPreviewDialog& dialog)
{
    QApplication::processEvents();
    if (auto* view = dialog.findChild<QGraphicsView*>()) view->viewport()->repaint();
}

// Answers the preview with the actions timed, and the dialogs they open: the
// page set-up with a Letter page, the print dialog with a PDF file.
class Previewer : public Silent {
public:
    int exec(QDialog& dialog) override
    {
        if (auto* setup = qobject_cast<QPageSetupDialog*>(&dialog)) {
            setup->printer()->setPageSize(QPageSize(QPageSize::Letter));
            return QDialog::Accepted;
        }
        if (auto* print = qobject_cast<QPrintDialog*>(&dialog)) {
            print->printer()->setOutputFormat(QPrinter::PdfFormat);
            print->printer()->setOutputFileName(pdf_path(prefix + "printed.pdf"));
            return QDialog::Accepted;
        }
        auto* preview = qobject_cast<QPrintPreviewDialog*>(&dialog);
        if (!preview) return Silent::exec(dialog);
        preview->show();
        painted(*preview);
        record(prefix + "open", meter.end());
        if (!act) {
            preview->reject();
            return QDialog::Rejected;
        }
        const auto timed_action = [&](const std::string& name, const std::function<void()>& body) {
            meter.begin();
            body();
            painted(*preview);
            record(prefix + name, meter.end());
        };
        auto* pages = preview->findChild<QPrintPreviewWidget*>();
        timed_action("turn_pages", [&] {
            for (int page = 1; page < std::min(pages->pageCount(), 6); ++page) {
                action_named(*preview, QStringLiteral("Next page"))->trigger();
                painted(*preview);
            }
        });
        timed_action("zoom", [&] {
            for (int step = 0; step < 3; ++step) {
                action_named(*preview, QStringLiteral("Zoom in"))->trigger();
                painted(*preview);
            }
        });
        timed_action("letter_page", [&] { action_named(*preview, QStringLiteral("Page setup"))->trigger(); });
        timed_action("landscape", [&] { action_named(*preview, QStringLiteral("Landscape"))->trigger(); });
        action_named(*preview, QStringLiteral("Portrait"))->trigger();
        timed_action("print_pdf", [&] { action_named(*preview, QStringLiteral("Print"))->trigger(); });
        preview->reject();
        return QDialog::Rejected;
    }
    QString save_file(QWidget*, const QString&, const QString&, const QString&) override
    {
        return pdf_path("saved.pdf");
    }
    // Where a PDF goes: ILVOR_BENCH_PDF_FOLDER, when set, keeps them to be looked at.
    QString pdf_path(const std::string& name) const
    {
        const QString kept = qEnvironmentVariable("ILVOR_BENCH_PDF_FOLDER");
        return QDir(kept.isEmpty() ? pdf_folder.path() : kept).filePath(QString::fromStdString(name));
    }

    StallMeter meter;
    std::string prefix;
    bool act = true;
    QTemporaryDir pdf_folder;
};

Previewer* previewer = nullptr;

void trigger_menu(QWidget& page, const QString& text)
{
    for (auto* menu : page.findChildren<QMenu*>())
        for (QAction* action : menu->actions())
            if (action->text() == text) {
                action->trigger();
                return;
            }
    qFatal("no menu action %s", qPrintable(text));
}

// The picture paper printed from a result page of the family's first child:
// the question paper twice (an empty drawing cache, then a filled one), the
// result, and the result saved as a PDF.
std::vector<Took> paper_measure(const QString& name, const QByteArray& picture)
{
    Family& f = family();
    const paper::LoadedPaper loaded = paper_of(*f.db, name, picture);
    const storage::Student child = *f.db->get_student(f.children[0]);
    const storage::Attempt attempt = f.db->list_attempts(child.id, true).front();
    main_window::MainWindow window(f.db);
    window.resize(1024, 600);
    auto* page = new pages::ResultPage(f.db, attempt, child, loaded.paper, loaded.key, {}, window.centralWidget());
    window.show_page(page);
    window.show();
    QApplication::processEvents();
    const auto from_menu = [&](const std::string& prefix, const QString& text, bool act) {
        previewer->prefix = prefix;
        previewer->act = act;
        previewer->meter.begin();
        trigger_menu(*page, text);
    };
    from_menu("paper_", QStringLiteral("Print the question paper"), true);
    from_menu("paper_again_", QStringLiteral("Print the question paper"), false);
    from_menu("result_", QStringLiteral("Print this result"), true);
    previewer->meter.begin();
    trigger_menu(*page, QStringLiteral("Save this result as PDF"));
    record("result_save_pdf", previewer->meter.end());
    return recorded;
}

std::vector<Took> report_measure()
{
    Family& f = family();
    ParentWindow w = parent_section(f.db->path(), QStringLiteral("Results && progress"));
    w.page->findChild<parent::ProgressView*>()->refresh(f.children[0]);
    QApplication::processEvents();
    QPushButton* print = nullptr;
    for (auto* button : w.page->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Print progress report")) print = button;
    if (!print) qFatal("no print button");
    for (const auto& [prefix, act] : {std::pair{"report_", true}, std::pair{"report_again_", false}}) {
        previewer->prefix = prefix;
        previewer->act = act;
        previewer->meter.begin();
        print->click();
    }
    return recorded;
}

const FreshRegistered phone{"phone", [] { return paper_measure("phone", testing::flat_jpeg(12000, 9000)); }};
const FreshRegistered progressive{
    "progressive", [] { return paper_measure("progressive", testing::flat_progressive_jpeg(6000, 5000, 9)); }};
const FreshRegistered png{"png", [] { return paper_measure("png", grey_png(5760, 5760)); }};
const FreshRegistered report{"report", report_measure};

// The names of a measure's figures, in the order its process gives them.
std::vector<std::string> names_of(const std::string& measure)
{
    const std::vector<std::string> actions = {"open", "turn_pages", "zoom", "letter_page", "landscape", "print_pdf"};
    std::vector<std::string> names;
    const auto add = [&](const std::string& prefix) {
        for (const std::string& action : actions) names.push_back(prefix + action);
    };
    if (measure == "report") {
        add("report_");
        names.push_back("report_again_open");
        return names;
    }
    add("paper_");
    names.push_back("paper_again_open");
    add("result_");
    names.push_back("result_save_pdf");
    return names;
}

void in_fresh(benchmark::State& state, const std::string& measure)
{
    Family& f = family();
    write_papers(f);
    for (auto _ : state) {
        const std::vector<std::string> names = names_of(measure);
        const std::vector<Took> figures = in_fresh_processes(measure, f.folder, 3);
        for (std::size_t i = 0; i < names.size() && 2 * i + 1 < figures.size(); ++i) {
            state.counters[names[i] + "_ms"] = figures[2 * i].wall_ms;
            state.counters[names[i] + "_cpu_ms"] = figures[2 * i].cpu_ms;
            state.counters[names[i] + "_stall_ms"] = figures[2 * i + 1].wall_ms;
        }
    }
}

void BM_phone_jpeg_108_megapixels(benchmark::State& state) { in_fresh(state, "phone"); }
BENCHMARK(BM_phone_jpeg_108_megapixels)->Unit(benchmark::kMillisecond)->Iterations(1);
void BM_progressive_jpeg_30_megapixels(benchmark::State& state) { in_fresh(state, "progressive"); }
BENCHMARK(BM_progressive_jpeg_30_megapixels)->Unit(benchmark::kMillisecond)->Iterations(1);
void BM_grey_png_33_megapixels(benchmark::State& state) { in_fresh(state, "png"); }
BENCHMARK(BM_grey_png_33_megapixels)->Unit(benchmark::kMillisecond)->Iterations(1);
void BM_progress_report(benchmark::State& state) { in_fresh(state, "report"); }
BENCHMARK(BM_progress_report)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    // Every process its own drawing cache, empty at its start.
    QTemporaryDir temporary;
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    auto answering = std::make_unique<Previewer>();
    previewer = answering.get();
    return run_widget_benchmarks(argc, argv, true, std::move(answering));
}
