#pragma once
// A family for the tests of the parent's results tab, marking dialog and
// progress view: a database in a fresh data folder with a fixed clock, small
// papers written into the folder and registered, and tests taken and submitted
// the way the exam page does it. Also records the names suggested for saving.

#include "core/base/clock.h"
#include "core/marking/grading.h"
#include "core/base/json.h"
#include "core/papers/paper.h"
#include "core/storage/storage.h"
#include "support/database_peek.h"
#include "support/temp_data_dir.h"
#include "support/time_zone.h"
#include "ui/base/interaction.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

class QDoubleSpinBox;
class QLabel;
class QTableView;
class QWidget;

namespace ilvor::testing {

// A paper of five questions, 6 marks: q1 choice (1 mark, right answer "b"),
// q2 number (1 mark, 8), q3 written answer (2 marks), q4 written answer
// (1 mark), q5 choice (1 mark, right answer "a").
json::Json written_paper(const QString& id = QStringLiteral("written"),
                         const QString& subject = QStringLiteral("english"),
                         const QString& title = QStringLiteral("Written work"));

// Answers to written_paper: q1 and q2 right, both written answers given, q5 wrong.
grading::Responses written_answers();

class ResultsFamily {
public:
    ResultsFamily();
    ~ResultsFamily();

    // Writes the document into the data folder and registers it as a paper.
    paper::LoadedPaper add_paper(const json::Json& document, const QString& origin = storage::ORIGIN_PURCHASED);
    // Starts an attempt now, saves every answer, moves the clock on a minute and
    // submits the marked attempt; returns its id.
    qint64 take(qint64 child, const paper::LoadedPaper& loaded, const grading::Responses& responses,
                const QString& mode = storage::MODE_TEST);
    // Runs one SQL statement with the values bound in order, then works the kept
    // progress counts out again, as the operations keep them.
    template <class... Values>
    void sql(const char* text, const Values&... values);

    TempDataDir data;
    ScopedTimeZone zone{"UTC"};
    QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    std::shared_ptr<storage::Database> db;
};

// What a rich-text label shows, as plain text (line breaks as "\n").
QString shown(const QLabel* label);

// The mark box of question `number` in a marking dialog: the one its row of
// the table holds now (the boxes of an earlier fill wait hidden for deletion).
QDoubleSpinBox* mark_box(const QWidget& dialog, int number);

// Double-clicks the last cell of `row` as the window system delivers it: a
// click, then the second press.
void double_click_row(QTableView& table, int row);

// The suggested file names (without their folder) of the file choosers for
// saving, recorded while it lives;
// every question is still answered by the interaction that was current (the
// test's Answering).
class SuggestedNames {
public:
    SuggestedNames();
    ~SuggestedNames();
    SuggestedNames(const SuggestedNames&) = delete;
    SuggestedNames& operator=(const SuggestedNames&) = delete;

    std::vector<QString> names;

private:
    class Recorder;
    std::unique_ptr<interaction::Interaction> previous_;
};

}  // namespace ilvor::testing

#include "core/storage/sqlite.h"

template <class... Values>
void ilvor::testing::ResultsFamily::sql(const char* text, const Values&... values)
{
    auto statement = ilvor::testing::DatabasePeek(*db).statement(text);
    if constexpr (sizeof...(Values) > 0) statement.bind_all(values...);
    statement.run();
    db->recount_progress();
}
