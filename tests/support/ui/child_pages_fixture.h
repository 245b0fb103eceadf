#pragma once
// What the tests of the papers, result and history pages share: a real main
// window on a database in a fresh data folder, every box answered, small paper
// files written on demand, finished attempts stored the way the exam page
// stores them, and ways to read what a page shows.

#include "core/papers/paper.h"
#include "core/storage/storage.h"
#include "support/temp_data_dir.h"
#include "support/ui/answering.h"
#include "ui/window/main_window.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QWidget;

namespace ilvor::testing {

// A paper file of multiple-choice questions (option "b" right) and, after
// them, written answers; numbered q1, q2, ...
struct PaperSpec {
    QString id = QStringLiteral("test-paper");
    QString title = QStringLiteral("Test paper");
    int grade = 1;
    QString subject = QStringLiteral("mathematics");
    std::optional<long long> duration{};
    std::vector<double> marks = {1, 1};  // one choice question per entry
    int written = 0;                     // written answers of 1 mark each
};

// One stored mark of a finished attempt: a score, or none while queued.
struct Mark {
    QString question_id;
    std::optional<double> score;
    double max_score = 1;
    QString response = QStringLiteral("b");  // the option chosen; "" for no answer
};

class ChildPages : public ::testing::Test {
protected:
    ChildPages();
    ~ChildPages() override;

    // Writes the paper's file into the data folder and returns its path.
    QString write_paper(const PaperSpec& spec);
    // Writes and registers the paper; returns its record.
    storage::PaperRecord add_paper(const PaperSpec& spec, const QString& origin = storage::ORIGIN_PURCHASED,
                                   std::optional<qint64> created_for = std::nullopt);
    // Starts, answers and submits an attempt of a registered paper as the exam
    // page does, with the marks given; returns the attempt as stored.
    storage::Attempt finish_attempt(const storage::Student& child, const QString& paper_id,
                                    const std::vector<Mark>& marks, const QString& mode = storage::MODE_TEST);

    // The current page of the window, cast to what the test expects.
    template <class P>
    P* page() const
    {
        return dynamic_cast<P*>(window->page());
    }

    TempDataDir data;
    Answering answers;
    std::shared_ptr<storage::Database> db;
    std::unique_ptr<main_window::MainWindow> window;
};

// The push button with exactly this text below root; fails the test when none.
QPushButton* button(QWidget* root, const QString& text);
// Whether root holds a push button with this text.
bool has_button(QWidget* root, const QString& text);
// The text a label shows the user: its markup rendered when the label reads it as rich text.
QString shown_text(const QLabel* label);
// What every label below root shows, in creation order.
QStringList shown_texts(const QWidget* root);
// Shows the question of this type on the exam page by its number button (the
// last such question of the paper); the answer widget the exam then shows.
QWidget* show_question_of_type(QWidget* exam, const paper::Paper& paper, const QString& type);

}  // namespace ilvor::testing
