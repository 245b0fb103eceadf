/*
 * Gives page tests their data and reads back what the pages show. A paper goes from a PaperSpec to
 * JSON on disk, is loaded from there and registered in the database; finish_attempt then finds it
 * by its id and submits an attempt with the marks given, so a paper must be added before an
 * attempt on it. The free functions find buttons by their text, press them and read labels.
 */
#include "support/ui/child_pages_fixture.h"

#include "core/marking/grading.h"
#include "core/base/json.h"
#include "core/library/library.h"
#include "support/ui/buttons.h"

#include <QApplication>
#include <QStackedWidget>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>

namespace ilvor::testing {

using json::Json;

ChildPages::ChildPages()
{
    db = std::make_shared<storage::Database>(library::open_database());
    window = std::make_unique<main_window::MainWindow>(db);
    window->show();
}

ChildPages::~ChildPages()
{
    // The window is destroyed while the database, the answers and the data folder it may still use
    // are alive.
    window.reset();
}

QString ChildPages::write_paper(const PaperSpec& spec)
{
    Json questions = Json::array();
    double total = 0;
    int number = 0;
    // One running number covers both loops: marks {1, 1} with written = 1 gives q1 and q2 as
    // choice questions, q3 as a written one, and a total of 3.
    for (double marks : spec.marks) {
        ++number;
        total += marks;
        questions.push_back({{"id", QStringLiteral("q%1").arg(number).toStdString()},
                             {"type", "mcq"},
                             {"marks", marks},
                             {"prompt", QStringLiteral("Question %1?").arg(number).toStdString()},
                             {"options", Json::array({{{"id", "a"}, {"text", "One"}}, {{"id", "b"}, {"text", "Two"}}})},
                             {"answer", {{"correct_option_ids", Json::array({"b"})}}}});
    }
    for (int i = 0; i < spec.written; ++i) {
        ++number;
        total += 1;
        questions.push_back({{"id", QStringLiteral("q%1").arg(number).toStdString()},
                             {"type", "short_answer"},
                             {"marks", 1},
                             {"prompt", "Why?"},
                             {"rubric", {{"model_answer", "Because."}, {"key_points", Json::array({{{"text", "A reason"}, {"points", 1}}})}}}});
    }
    Json doc = {{"schema_version", 1},
                {"paper_id", spec.id.toStdString()},
                {"version", 1},
                {"title", spec.title.toStdString()},
                {"grade", spec.grade},
                {"subject", spec.subject.toStdString()},
                {"total_marks", total},
                {"sections", Json::array({{{"id", "s1"}, {"title", "Part A"}, {"questions", questions}}})}};
    // Without a duration the key is left out altogether rather than written as null.
    if (spec.duration) doc["duration_minutes"] = *spec.duration;

    QDir().mkpath(data.file(QStringLiteral("papers/source")));
    const QString path = data.file(QStringLiteral("papers/source/") + spec.id + QStringLiteral(".json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) ADD_FAILURE() << "cannot write " << path.toStdString();
    file.write(QByteArray::fromStdString(doc.dump(2)));
    return path;
}

storage::PaperRecord ChildPages::add_paper(const PaperSpec& spec, const QString& origin,
                                           std::optional<qint64> created_for)
{
    const QString path = write_paper(spec);
    db->register_paper(paper::load_paper(path).paper, path, origin, created_for);
    // Version 1 matches the version that write_paper puts in the file; the dereference relies on
    // the registration having just stored that record.
    return *db->get_paper(spec.id, 1);
}

storage::Attempt ChildPages::finish_attempt(const storage::Student& child, const QString& paper_id,
                                            const std::vector<Mark>& marks, const QString& mode)
{
    std::optional<storage::PaperRecord> record;
    // There is no break: of several records with this id, the last one listed is used.
    for (const auto& r : db->list_papers(std::nullopt, false))
        if (r.paper_id == paper_id) record = r;
    if (!record) {
        ADD_FAILURE() << "no paper " << paper_id.toStdString();
        return {};
    }
    const qint64 id = db->start_attempt(child.id, library::open_paper(*record).paper, mode);
    storage::Responses responses;
    grading::AttemptResult result;
    // A score means a marked choice question, stored as a list such as ["b"] and graded AUTO; no
    // score means a written answer, stored as plain text and QUEUED. An empty response adds no
    // entry to responses, yet its mark is still recorded.
    for (const Mark& m : marks) {
        if (!m.response.isEmpty()) {
            responses[m.question_id] =
                m.score ? Json::array({m.response.toStdString()}) : Json(m.response.toStdString());
        }
        result.results.push_back({m.question_id, m.score, m.max_score, m.score ? grading::AUTO : grading::QUEUED});
    }
    db->submit_attempt(id, responses, result, 60);
    return *db->get_attempt(id);
}

QPushButton* button(QWidget* root, const QString& text)
{
    // Null comes back after the failure is noted, since ADD_FAILURE does not stop the test.
    QPushButton* found = find_button(*root, text);
    if (!found) ADD_FAILURE() << "no button " << text.toStdString();
    return found;
}

bool has_button(QWidget* root, const QString& text) { return find_button(*root, text) != nullptr; }

QString shown_text(const QLabel* label)
{
    // AutoText labels are judged by Qt::mightBeRichText, the guess QLabel itself makes, so the
    // text returned matches what is on the screen.
    const bool rich = label->textFormat() == Qt::RichText
                      || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (!rich) return label->text();
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

QStringList shown_texts(const QWidget* root)
{
    QStringList out;
    for (const QLabel* label : root->findChildren<QLabel*>()) out << shown_text(label);
    return out;
}

QWidget* show_question_of_type(QWidget* exam, const paper::Paper& paper, const QString& type)
{
    for (const paper::Question& q : paper.questions())
        if (q.type == type) button(exam, QString::number(q.number))->click();
    // Events left by the clicks are handled before the current answer widget is read.
    QApplication::processEvents();
    return exam->findChild<QStackedWidget*>()->currentWidget();
}

}  // namespace ilvor::testing
