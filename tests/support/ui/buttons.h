#pragma once
// Finding a button as a user does: by the text it shows.

#include <QPushButton>
#include <QString>
#include <QWidget>

namespace ilvor::testing {

// The first push button under `root` that shows `text`, or none.
inline QPushButton* find_button(const QWidget& root, const QString& text)
{
    for (auto* button : root.findChildren<QPushButton*>())
        if (button->text() == text) return button;
    return nullptr;
}

}  // namespace ilvor::testing
