/*
 * Builds a label tied to its field and at least as tall as the field's size hint, then adds both
 * to the form as a row.
 */
#include "ui/controls/form_row.h"

#include <QFormLayout>
#include <QLabel>
#include <QWidget>

namespace ilvor::form_row {

namespace {

QLabel* level_label(const QString& text, QWidget* field)
{
    auto* label = new QLabel(text);
    label->setBuddy(field);
    field->ensurePolished();  // its height with the stylesheet's padding and font
    label->setMinimumHeight(field->sizeHint().height());
    return label;
}

}  // namespace

QLabel* add(QFormLayout* form, const QString& text, QWidget* field)
{
    QLabel* label = level_label(text, field);
    form->addRow(label, field);
    return label;
}

// The field is passed besides the row because a label's buddy must be a widget, not a layout.
QLabel* add(QFormLayout* form, const QString& text, QLayout* row, QWidget* field)
{
    QLabel* label = level_label(text, field);
    form->addRow(label, row);
    return label;
}

}  // namespace ilvor::form_row
