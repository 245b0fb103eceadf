#include "ui/pages/exam_page.h"

namespace ilvor::pages {

ExamPage::ExamPage(MainWindow* window, const storage::Student& student, const paper::Paper& paper, const paper::AnswerKey& key, const QString& mode) : Page(window) {}

}  // namespace ilvor::pages
