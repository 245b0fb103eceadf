#pragma once
// Placeholder until the page is built.

#include "ui/pages/page.h"

namespace ilvor::pages {

class ResultPage : public Page {
    Q_OBJECT
public:
    ResultPage(MainWindow* window, const storage::Attempt& attempt, const storage::Student& student, const paper::Paper& paper, std::optional<paper::AnswerKey> key = std::nullopt);
};

}  // namespace ilvor::pages
