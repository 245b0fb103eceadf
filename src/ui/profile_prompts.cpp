#include "ui/profile_prompts.h"

#include "core/library.h"
#include "core/security.h"
#include "core/storage.h"

#include <QDebug>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace ilvor::profile {

namespace {

const QString PIN_KEY = QStringLiteral("parent_pin_hash");

bool _pin_is_set(const storage::Database& db)
{
    return !db.get_setting(PIN_KEY).value_or(QString()).isEmpty();
}

// A plain Parent PIN question for when the parent section's own PIN dialog has
// not been put in place. A wrong PIN, or a stored PIN that cannot be checked,
// keeps the gate shut.
int _ask_parent_pin(storage::Database& db, QWidget* parent)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(library::APP_NAME);
    dialog.setLabelText(QStringLiteral("Parent PIN:"));
    dialog.setTextEchoMode(QLineEdit::Password);
    if (prompts().exec(dialog) != QDialog::Accepted) return QDialog::Rejected;
    bool right = false;
    try {
        right = security::verify_secret(dialog.textValue(), db.get_setting(PIN_KEY));
    } catch (...) {
        right = false;
    }
    if (right) return QDialog::Accepted;
    prompts().warning(parent, library::APP_NAME, QStringLiteral("That PIN is not right. Try again."));
    return QDialog::Rejected;
}

// A message box run through prompts().exec. Its text is plain: a child's name in
// it is never read as markup.
void _message(QMessageBox::Icon icon, QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    prompts().exec(box);
}

QString _describe(std::exception_ptr error)
{
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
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
    is_set_up = _pin_is_set;
    pin_dialog = _ask_parent_pin;
    unexpected = [](std::exception_ptr error) {
        qCritical().noquote() << "Unexpected error:" << _describe(error);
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
