#pragma once
// Placeholder until the question bank tab is built.

#include "ui/main_window.h"

#include <QWidget>

#include <functional>

namespace ilvor::question_bank {

class QuestionBankTab : public QWidget {
    Q_OBJECT
public:
    // on_change runs after a test was made from the bank.
    QuestionBankTab(main_window::MainWindow* window, std::function<void()> on_change);
    // Reads the bank again.
    void refresh();
};

}  // namespace ilvor::question_bank
