#include "ui/controls/unsaved_work.h"

#include "core/base/places.h"
#include "ui/base/interaction.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>

namespace ilvor::unsaved_work {

bool may_close(QDialog& dialog, int result, bool typed, const QString& question, const std::function<void()>& save,
               bool only_rejected)
{
    if (!typed || (only_rejected && result != QDialog::Rejected)) return true;
    // Save is the default: a stray Return keeps the work. Escape is Cancel.
    const QMessageBox::StandardButton answer =
        interaction::question(&dialog, places::APP_NAME, question,
                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Discard) return true;
    if (answer == QMessageBox::Save) interaction::guarded(save);
    return false;
}

QStringList choices(const QWidget& window)
{
    QStringList held;
    for (const QWidget* control : window.findChildren<QWidget*>()) {
        QString value;
        if (auto* list = qobject_cast<const QComboBox*>(control)) {
            value = list->currentText();
        } else if (auto* number = qobject_cast<const QAbstractSpinBox*>(control)) {
            value = number->text();
        } else if (auto* tick = qobject_cast<const QAbstractButton*>(control); tick && tick->isCheckable()) {
            value = tick->isChecked() ? QStringLiteral("on") : QStringLiteral("off");
        } else if (auto* field = qobject_cast<const QLineEdit*>(control);
                   field && !qobject_cast<const QComboBox*>(control->parentWidget()) &&
                   !qobject_cast<const QAbstractSpinBox*>(control->parentWidget())) {
            value = field->text().trimmed();  // spaces alone are no work
        } else {
            continue;
        }
        QString name = control->objectName();
        if (name.isEmpty()) name = control->accessibleName();
        if (auto* button = qobject_cast<const QAbstractButton*>(control); name.isEmpty() && button) name = button->text();
        held << name + u'=' + value;
    }
    // Controls made again (the ticks of another grade) come last among the
    // children: the order they were made in is no choice.
    held.sort();
    return held;
}

}  // namespace ilvor::unsaved_work
