#pragma once
// Finding the controls inside a question widget as a test of a page or of the
// widget itself needs them: the option buttons in the question's option order,
// and a typed entry by its accessible name or as the widget's only one.

#include "ui/question_widgets/question_widget.h"

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>

namespace ilvor::testing {

// The option buttons (or picture tiles) of a choice widget, in option order.
inline QList<QAbstractButton*> option_buttons(const QWidget& w)
{
    return w.findChildren<QAbstractButton*>();
}

// The button of the option with that id, or null when the question has none.
inline QAbstractButton* option_button(const question_widgets::QuestionWidget& w, const QString& id)
{
    const auto& options = w.question().options;
    const QList<QAbstractButton*> buttons = option_buttons(w);
    for (std::size_t i = 0; i < options.size(); ++i)
        if (options[i].id == id && static_cast<qsizetype>(i) < buttons.size()) return buttons[static_cast<qsizetype>(i)];
    return nullptr;
}

// The widget's entry of type T with that accessible name, or its only entry of
// type T when the name is empty; null when there is none.
template <class T>
T* entry(const QWidget& w, const QString& accessible_name = QString())
{
    const QList<T*> found = w.findChildren<T*>();
    if (accessible_name.isEmpty()) return found.size() == 1 ? found.front() : nullptr;
    for (T* e : found)
        if (e->accessibleName() == accessible_name) return e;
    return nullptr;
}

}  // namespace ilvor::testing
