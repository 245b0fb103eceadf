/*
 * Guards the parent's area with a PIN: one dialog asks for it, another sets a new one. The gate
 * compares what is typed with a stored hash and opens only on a match, while a lock-out object
 * shared between gates counts the misses and can refuse every try for a while. A forgotten PIN
 * leads from the gate to the second dialog, which stores a new hash and returns to the gate, where
 * the new PIN must still be entered. Each check reads the hash from the settings again, so no
 * dialog keeps a copy.
 */
#include "ui/dialogs/pin_gate.h"

#include "core/base/clock.h"
#include "core/base/plural.h"
#include "core/base/places.h"
#include "core/secrets/security.h"
#include "core/storage/settings.h"
#include "ui/controls/form_row.h"
#include "ui/base/interaction.h"
#include "ui/controls/limited_field.h"
#include "ui/base/theme.h"
#include "ui/controls/unsaved_work.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace ilvor::pin_gate {

namespace {

const QString WRONG_PIN = QStringLiteral("That PIN is not right. Try again.");
const QString TYPE_PIN = QStringLiteral("Please type your Parent PIN.");

QString lock_message(int seconds)
{
    return QStringLiteral("Too many wrong tries. Wait ") + plural::counted(seconds, QStringLiteral("second"))
           + QLatin1Char('.');
}

// A refusal shows in the danger colour, as the child's pad shows its own; any
// other message keeps the label's muted look.
void show_message(QLabel* label, const QString& text, bool refusal)
{
    // An empty style sheet takes the label's own colour away again, so a refusal shown earlier
    // does not tint a later message.
    label->setStyleSheet(refusal ? QStringLiteral("color: %1;").arg(theme::DANGER) : QString());
    label->setText(text);
}

// A stored hash that cannot be read keeps the gate shut, just like a wrong secret.
bool matches(const QString& secret, const std::optional<QString>& stored)
{
    try {
        return security::verify_secret(secret, stored);
    } catch (...) {
        return false;
    }
}

QLabel* label(const QString& text, const QString& name = {})
{
    // Created without a parent: the layout it is added to hands it to the dialog, which then
    // deletes it.
    auto* widget = new QLabel(text);
    widget->setWordWrap(true);
    if (!name.isEmpty()) widget->setObjectName(name);
    return widget;
}

// A push button that never becomes the dialog's default, so Enter in the PIN
// field runs the check once and clicks nothing.
QPushButton* button(const QString& text, const QString& name = {})
{
    auto* widget = new QPushButton(text);
    widget->setCursor(Qt::PointingHandCursor);
    widget->setAutoDefault(false);
    widget->setDefault(false);
    if (!name.isEmpty()) widget->setObjectName(name);
    return widget;
}

// The PIN forms are always exactly as large as their contents ask: a window
// that can be resized gets the window manager's resize handle, a stray strip
// along its bottom edge, and a form this small has nothing to gain from
// resizing. A message that needs another line grows the window.
void keep_own_size(QLayout* layout)
{
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace

int PinLockout::seconds_left() const
{
    const double now = clock::monotonic();
    // The part-second under way counts as a whole one: 59.4 seconds left gives 59 + 1 = 60, and
    // 0.3 gives 0 + 1 = 1. The result is therefore never 0 while the lock-out runs, which matters
    // because _check() takes 0 to mean open.
    return now < locked_until_ ? int(std::trunc(locked_until_ - now)) + 1 : 0;
}

bool PinLockout::wrong()
{
    // With MAX_TRIES at 5, misses one to four return here and the fifth goes on to start the
    // lock-out.
    if (++failures_ < MAX_TRIES) return false;
    // Without this reset, the first miss after the wait would start another lock-out at once.
    failures_ = 0;
    locked_until_ = clock::monotonic() + LOCK_SECONDS;
    return true;
}

void PinLockout::right()
{
    // Only the count is cleared. A running lock-out would stay in force, but _check() gets here
    // only when none is running.
    failures_ = 0;
}

bool is_set_up(const storage::Database& db)
{
    // A setting that is missing and one that holds empty text both mean that no PIN exists.
    return !settings::get(db, settings::PARENT_PIN_HASH).value_or(QString()).isEmpty();
}

QLineEdit* pin_edit(const QString& placeholder)
{
    auto* edit = new QLineEdit;
    edit->setEchoMode(QLineEdit::Password);
    edit->setPlaceholderText(placeholder);
    // Only a hint to on-screen keyboards: letters from a real keyboard still get in, so
    // ResetPinDialog::_save() has to check the digits itself.
    edit->setInputMethodHints(Qt::ImhDigitsOnly);
    limited_field::limit(edit, 8);
    return edit;
}

// The database and the lock-out are held by reference, so both must outlive the dialog.
PinDialog::PinDialog(storage::Database& db, PinLockout& lockout, QWidget* parent)
    : QDialog(parent), db_(db), lockout_(lockout)
{
    setWindowTitle(QStringLiteral("Parent PIN"));
    auto* layout = new QVBoxLayout(this);
    keep_own_size(layout);
    QLabel* heading = label(QStringLiteral("Enter your Parent PIN"), QStringLiteral("Section"));
    layout->addWidget(heading);
    pin_ = pin_edit(QStringLiteral("PIN"));
    pin_->setObjectName(QStringLiteral("Pin"));
    heading->setBuddy(pin_);
    connect(pin_, &QLineEdit::returnPressed, this, &PinDialog::_check);
    layout->addWidget(pin_);
    message_ = label(QString(), QStringLiteral("Muted"));
    layout->addWidget(message_);

    auto* row = new QHBoxLayout;
    auto* forgot = button(QStringLiteral("Forgot PIN?"));
    auto* cancel = button(QStringLiteral("Cancel"));
    auto* open = button(QStringLiteral("Open"), QStringLiteral("Primary"));
    connect(forgot, &QPushButton::clicked, this, &PinDialog::_forgot);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(open, &QPushButton::clicked, this, &PinDialog::_check);
    row->addWidget(forgot);
    row->addStretch();
    row->addWidget(cancel);
    row->addWidget(open);
    layout->addLayout(row);
    pin_->setFocus();
}

void PinDialog::_check()
{
    interaction::guarded([&] {
        // Whatever is said, the keyboard is back in the box for the next try,
        // never left on Open, where digits typed go nowhere.
        pin_->setFocus(Qt::OtherFocusReason);
        // Comes before the comparison, so during a lock-out even the right PIN is refused, and a
        // try made then neither counts nor lengthens the wait.
        if (const int seconds = lockout_.seconds_left()) {
            show_message(message_, lock_message(seconds), true);
            return;
        }
        // Nothing typed is no try: it never counts toward the lock-out.
        if (pin_->text().isEmpty()) {
            show_message(message_, TYPE_PIN, true);
            return;
        }
        // Read afresh on each try, so a PIN just set through _forgot() works in this same open
        // dialog.
        if (matches(pin_->text(), settings::get(db_, settings::PARENT_PIN_HASH))) {
            lockout_.right();
            accept();
            return;
        }
        pin_->clear();
        // wrong() both counts the miss and says whether it started a lock-out, so it must be
        // called exactly once per miss.
        show_message(message_, lockout_.wrong() ? lock_message(PinLockout::LOCK_SECONDS) : WRONG_PIN, true);
    });
}

void PinDialog::_forgot()
{
    interaction::guarded([&] {
        ResetPinDialog dialog(db_, this, true);
        // A cancelled reset leaves the gate as it was. A completed one does not touch the lock-out
        // either: a wait already running goes on, even for the new PIN.
        if (interaction::exec(dialog) != QDialog::Accepted) return;
        show_message(message_, QStringLiteral("Your new PIN is set. Enter it above."), false);
        // The next thing typed is that PIN.
        pin_->setFocus(Qt::OtherFocusReason);
    });
}

ResetPinDialog::ResetPinDialog(storage::Database& db, QWidget* parent, bool need_recovery)
    : QDialog(parent), db_(db)
{
    setWindowTitle(QStringLiteral("Set a new PIN"));
    auto* form = new QFormLayout(this);
    keep_own_size(form);
    // Without this branch recovery_ stays null, and done() and _save() take that to mean that no
    // recovery code is asked for.
    if (need_recovery) {
        form->addRow(label(QStringLiteral(
            "Type the recovery code you wrote down when you set up Ilvor Prax.")));
        recovery_ = new QLineEdit;
        recovery_->setObjectName(QStringLiteral("RecoveryCode"));
        recovery_->setPlaceholderText(QStringLiteral("XXXX-XXXX-XXXX"));
        form_row::add(form, QStringLiteral("Recovery code"), recovery_);
    }
    pin1_ = pin_edit(QStringLiteral("New PIN (4-8 digits)"));
    pin1_->setObjectName(QStringLiteral("NewPin"));
    pin2_ = pin_edit(QStringLiteral("Type it again"));
    pin2_->setObjectName(QStringLiteral("ConfirmPin"));
    form_row::add(form, QStringLiteral("New PIN"), pin1_);
    form_row::add(form, QStringLiteral("Confirm"), pin2_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    theme::set_style_name(buttons->button(QDialogButtonBox::Ok), QStringLiteral("Primary"));
    connect(buttons, &QDialogButtonBox::accepted, this, &ResetPinDialog::_save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    (recovery_ ? recovery_ : pin1_)->setFocus();
}

// Both accept() and reject() end here, so the successful accept() in _save() passes through too,
// with the boxes still filled. That is why the result is handed on along with whether anything was
// typed.
void ResetPinDialog::done(int result)
{
    const bool typed = (recovery_ && !recovery_->text().isEmpty()) || !pin1_->text().isEmpty() || !pin2_->text().isEmpty();
    if (unsaved_work::may_close(*this, result, typed,
                                QStringLiteral("The new PIN you typed is not saved yet.\n\nSave it before closing?"),
                                [this] { _save(); }))
        QDialog::done(result);
}

void ResetPinDialog::_save()
{
    interaction::guarded([&] {
        auto refuse = [&](QWidget* field, const QString& text) {
            interaction::warning_about(field, places::APP_NAME, text);
        };
        // The typed code is normalised before it is compared, because a hash matches only the very
        // text it was made from.
        if (recovery_
            && !matches(security::normalise_recovery_code(recovery_->text()), settings::get(db_, settings::PARENT_RECOVERY_HASH))) {
            refuse(recovery_, QStringLiteral("That recovery code is not right."));
            return;
        }
        // Checking the first box is enough, since the second must equal it further down.
        if (!security::valid_pin(pin1_->text())) {
            refuse(pin1_, QStringLiteral("The PIN must be 4 to 8 digits."));
            return;
        }
        if (pin2_->text().isEmpty()) {
            refuse(pin2_, CONFIRM_PIN);
            return;
        }
        if (pin1_->text() != pin2_->text()) {
            refuse(pin2_, QStringLiteral("The two PINs don't match."));
            return;
        }
        // Stored before accept(): if storing throws, the dialog is not accepted. The recovery
        // code's hash is left alone, so the same code works another time.
        settings::set(db_, settings::PARENT_PIN_HASH, security::hash_secret(pin1_->text()));
        accept();
    });
}

}  // namespace ilvor::pin_gate
