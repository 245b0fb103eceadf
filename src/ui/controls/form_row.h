#pragma once
// Form rows whose labels name their fields and sit level with them.

#include <QString>

class QFormLayout;
class QLabel;
class QLayout;
class QWidget;

namespace ilvor::form_row {

// Adds a row labelled `text` to `form`. The label is the buddy of `field`,
// which is how a screen reader names the field, and it is made as tall as the
// padded field so that its text sits level with the field's text. `row` is what
// the row shows beside the label: the field itself, or a layout holding it.
QLabel* add(QFormLayout* form, const QString& text, QWidget* field);
QLabel* add(QFormLayout* form, const QString& text, QLayout* row, QWidget* field);

}  // namespace ilvor::form_row
