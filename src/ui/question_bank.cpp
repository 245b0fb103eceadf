/*
 * An empty tab that drops its arguments and refreshes nothing.
 */
#include "ui/question_bank.h"

namespace ilvor::question_bank {

QuestionBankTab::QuestionBankTab(main_window::MainWindow*, std::function<void()>) {}

void QuestionBankTab::refresh() {}

}  // namespace ilvor::question_bank
