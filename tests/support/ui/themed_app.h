#pragma once
// While it lives, the test application wears the program's palette and
// stylesheet, so a screen is measured as it looks in the program; the previous
// look is put back afterwards. With it, the check that a form's labels sit
// level with their fields under that look.

#include "ui/base/theme.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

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

// Checks that every label with a buddy field in `dialog` sits level with it
// (their middles within 2 pixels) and returns how many such labels there are.
// The dialog is shown, so its layout has placed both.
inline int labels_level_with_fields(QWidget& dialog)
{
    dialog.show();
    QApplication::processEvents();
    int rows = 0;
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (!label->buddy()) continue;
        ++rows;
        const int field_centre = label->buddy()->mapTo(&dialog, label->buddy()->rect().center()).y();
        EXPECT_NEAR(label->geometry().center().y(), field_centre, 2) << label->text().toStdString();
    }
    return rows;
}

}  // namespace ilvor::testing
