#pragma once
// While it lives, the test application wears the program's palette and
// stylesheet, so a screen is measured as it looks in the program; the previous
// look is put back afterwards.

#include "ui/theme.h"

#include <QApplication>
#include <QPalette>
#include <QString>

namespace ilvor::testing {

class ThemedApp {
public:
    ThemedApp() : palette_(QApplication::palette()), sheet_(qApp->styleSheet())
    {
        QApplication::setPalette(theme::palette());
        qApp->setStyleSheet(theme::STYLESHEET());
    }
    ~ThemedApp()
    {
        qApp->setStyleSheet(sheet_);
        QApplication::setPalette(palette_);
    }
    ThemedApp(const ThemedApp&) = delete;
    ThemedApp& operator=(const ThemedApp&) = delete;

private:
    QPalette palette_;
    QString sheet_;
};

}  // namespace ilvor::testing
