#pragma once
// Placeholder until the page is built.

#include "ui/pages/page.h"

namespace ilvor::pages {

class ExamPage : public Page {
    Q_OBJECT
public:
    ExamPage(MainWindow* window, const storage::Student& student, const paper::Paper& paper, const paper::AnswerKey& key, const QString& mode = storage::MODE_TEST);
    bool is_exam() const override { return true; }
};

}  // namespace ilvor::pages
