#include "ui/profile_prompts.h"

#include "core/library.h"
#include "core/storage.h"
#include "ui/guard.h"
#include "ui/parent/pin_gate.h"

#include <QDebug>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace ilvor::profile {

namespace {

// The one Parent PIN gate of the parent section, with its lock-out after
// repeated wrong PINs; a stored PIN that cannot be checked keeps it shut.
int _ask_parent_pin(storage::Database& db, QWidget* parent)
{
    parent::PinDialog dialog(db, parent);
    return prompts().exec(dialog);
}

// A message box run through prompts().exec. Its text is plain: a child's name in
// it is never read as markup.
void _message(QMessageBox::Icon icon, QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    prompts().exec(box);
}

}  // namespace

void Prompts::reset()
{
    exec = [](QDialog& dialog) { return dialog.exec(); };
    information = [](QWidget* parent, const QString& title, const QString& text) {
        _message(QMessageBox::Information, parent, title, text);
    };
    warning = [](QWidget* parent, const QString& title, const QString& text) {
        _message(QMessageBox::Warning, parent, title, text);
    };
    open_file_name = [](QWidget* parent, const QString& caption, const QString& folder, const QString& filter) {
        return QFileDialog::getOpenFileName(parent, caption, folder, filter);
    };
    is_set_up = parent::is_set_up;
    pin_dialog = _ask_parent_pin;
    unexpected = [](std::exception_ptr error) {
        qCritical().noquote() << "Unexpected error:" << guard::describe_error(error);
    };
}

Prompts& prompts()
{
    static Prompts current = [] {
        Prompts defaults;
        defaults.reset();
        return defaults;
    }();
    return current;
}

}  // namespace ilvor::profile
