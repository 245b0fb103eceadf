/*
 * Builds the data that results tests work on and the handles they use to reach into the marking
 * dialog. A test constructs the family, adds a paper from a JSON document and then takes it, with
 * `now` shared between them: the constructor installs a clock that reads this field, and each take
 * moves it on. The lookup helpers work on widgets that are already built. The name recorder wraps
 * the current interaction and passes every call on to it.
 */
#include "support/ui/results_family.h"

#include "core/progress/finishing.h"
#include "core/marking/grading.h"
#include "core/library/library.h"
#include "support/paper_file.h"
#include "support/ui/dialog_parts.h"
#include "ui/base/interaction.h"

#include <QFileInfo>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <QTextDocument>

namespace ilvor::testing {

using json::Json;

Json written_paper(const QString& id, const QString& subject, const QString& title)
{
    const auto choice = [](const char* qid, const char* topic, const char* right) {
        return Json{{"id", qid},
                    {"type", "mcq"},
                    {"marks", 1},
                    {"prompt", "Which one?"},
                    {"options",
                     Json::array({Json{{"id", "a"}, {"text", "Apple"}}, Json{{"id", "b"}, {"text", "Ball"}}})},
                    {"answer", Json{{"correct_option_ids", Json::array({right})}}},
                    {"topic", topic}};
    };
    // The single key point carries all of `marks`, so the rubric adds up to the question's marks:
    // 2 for q3, 1 for q4.
    const auto written = [](const char* qid, int marks) {
        return Json{{"id", qid},
                    {"type", "short_answer"},
                    {"marks", marks},
                    {"prompt", "Why do we drink water?"},
                    {"rubric", Json{{"model_answer", "To stay healthy."},
                                     {"key_points",
                                      Json::array({Json{{"text", "Stays healthy"}, {"points", marks}}})}}},
                    {"topic", "Writing"}};
    };
    // These marks must add up to the `total_marks` given below: 1 + 1 + 2 + 1 + 1 = 6.
    Json questions = Json::array({choice("q1", "Letters", "b"),
                                  Json{{"id", "q2"},
                                       {"type", "numeric"},
                                       {"marks", 1},
                                       {"prompt", "How many legs does a spider have?"},
                                       {"answer", Json{{"value", 8}}},
                                       {"topic", "Counting"}},
                                  written("q3", 2), written("q4", 1), choice("q5", "Letters", "a")});
    return Json{{"schema_version", 1},
                {"paper_id", id.toStdString()},
                {"version", 1},
                {"title", title.toStdString()},
                {"curriculum", "CBSE"},
                {"grade", 3},
                {"subject", subject.toStdString()},
                {"total_marks", 6},
                {"instructions", "Answer every question."},
                {"sections", Json::array({Json{{"id", "s1"}, {"title", "Questions"}, {"questions", questions}}})}};
}

grading::Responses written_answers()
{
    return {{"q1", Json::array({"b"})},
            {"q2", "8"},
            {"q3", "Because our body needs it."},
            {"q4", "To keep cool."},
            {"q5", Json::array({"b"})}};
}

ResultsFamily::ResultsFamily()
{
    // Set before the database is opened, so that opening it already runs under the fixed time. The
    // lambda reads `now` at each call, so changing the field moves the clock without installing it
    // again.
    clock::set_clock([this] { return now; });
    db = std::make_shared<storage::Database>(library::open_database());
}

ResultsFamily::~ResultsFamily()
{
    // The installed clock points into this object, so it is replaced while `now` still exists.
    clock::set_clock({});
}

paper::LoadedPaper ResultsFamily::add_paper(const Json& document, const QString& origin)
{
    // The path depends on `paper_id` alone, so papers that must exist side by side need different
    // ids. The paper is then loaded back from that file, key included, as `take` needs it.
    const QString path =
        write_paper_file(data.file(QStringLiteral("papers/") + json::to_qstring(document.at("paper_id"))), document);
    auto loaded = paper::load_paper(path);
    db->register_paper(loaded.paper, path, origin);
    return loaded;
}

qint64 ResultsFamily::take(qint64 child, const paper::LoadedPaper& loaded, const grading::Responses& responses,
                           const QString& mode)
{
    const qint64 attempt = db->start_attempt(child, loaded.paper, mode);
    for (const auto& [qid, response] : responses) db->save_response(attempt, qid, response);
    // The same 60 seconds are handed to `finish_attempt` below. A first attempt starts at 09:00
    // and finishes at 09:01, which is also when the next one starts.
    now = now.addSecs(60);
    finishing::finish_attempt(*db, loaded.paper, loaded.key, {attempt, responses, 60});
    return attempt;
}

QString shown(const QLabel* label)
{
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText().replace(QChar::LineSeparator, QLatin1Char('\n'));
}

QDoubleSpinBox* mark_box(const QWidget& dialog, int number)
{
    const QTableWidget* table = named<QTableWidget>(dialog, QStringLiteral("Answers and marks"));
    const QString name = QStringLiteral("Marks for question ") + QString::number(number);
    for (int row = 0; row < table->rowCount(); ++row) {
        // The box may be the cell widget itself or sit inside a container, so both are tried. The
        // accessible name decides the match, so rows need not follow the question numbers.
        QWidget* cell = table->cellWidget(row, 3);
        auto* box = qobject_cast<QDoubleSpinBox*>(cell);
        if (!box && cell) box = cell->findChild<QDoubleSpinBox*>();
        if (box && box->accessibleName() == name) return box;
    }
    missing_part(name.toStdString());
}

void double_click_row(QTableView& table, int row)
{
    // The rectangle is in viewport coordinates, so both clicks go to the viewport. Nothing scrolls
    // here: the row must already be in view.
    const QRect cell = table.visualRect(table.model()->index(row, table.model()->columnCount() - 1));
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, cell.center());
}

class SuggestedNames::Recorder : public interaction::Interaction {
public:
    Recorder(SuggestedNames& owner, interaction::Interaction& inner) : owner_(owner), inner_(inner) {}

    int exec(QDialog& dialog) override { return inner_.exec(dialog); }
    QMessageBox::StandardButton message(QWidget* parent, interaction::Box kind, const QString& title,
                                        const QString& text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton default_button) override
    {
        return inner_.message(parent, kind, title, text, buttons, default_button);
    }
    QString open_file(QWidget* parent, const QString& caption, const QString& folder,
                      const QString& filter) override
    {
        return inner_.open_file(parent, caption, folder, filter);
    }
    QString save_file(QWidget* parent, const QString& caption, const QString& suggested,
                      const QString& filter) override
    {
        // Noted before the call is passed on, so the name is kept even if the chooser is then
        // cancelled.
        owner_.names.push_back(QFileInfo(suggested).fileName());  // offered in a folder
        return inner_.save_file(parent, caption, suggested, filter);
    }
    void unexpected(std::exception_ptr error) noexcept override { inner_.unexpected(error); }

private:
    SuggestedNames& owner_;
    interaction::Interaction& inner_;
};

SuggestedNames::SuggestedNames()
{
    // The recorder takes its reference to the current interaction before being installed, or it
    // would forward to itself. `previous_` then keeps the replaced interaction alive for it.
    auto recorder = std::make_unique<Recorder>(*this, interaction::current());
    previous_ = interaction::set_interaction(std::move(recorder));
}

SuggestedNames::~SuggestedNames()
{
    // Recorders that overlap must be destroyed in reverse order of creation, since each puts back
    // the interaction it found.
    interaction::set_interaction(std::move(previous_));
}

}  // namespace ilvor::testing
