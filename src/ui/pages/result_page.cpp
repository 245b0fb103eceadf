#include "ui/pages/result_page.h"

namespace ilvor::pages {

ResultPage::ResultPage(MainWindow* window, const storage::Attempt& attempt, const storage::Student& student, const paper::Paper& paper, std::optional<paper::AnswerKey> key) : Page(window) {}

}  // namespace ilvor::pages
