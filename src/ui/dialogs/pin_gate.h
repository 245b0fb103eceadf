#pragma once
// The Parent PIN gate: whether a Parent PIN exists, the PIN entry field shared by
// every PIN form, the gate dialog with its lock-out after repeated wrong PINs, and
// the dialog that sets a new PIN (after the recovery code when the PIN is
// forgotten). Only salted hashes of the PIN and of the recovery code are stored;
// neither secret is ever shown in a message or written to the log.

#include "core/storage/storage.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

namespace ilvor::pin_gate {

// Whether a Parent PIN exists: any non-empty text stored as its hash.
bool is_set_up(const storage::Database& db);

// A new password field for a PIN: at most 8 characters, a hint for on-screen
// keyboards to offer digits. The PIN rules are checked when a form is saved.
// Every PIN form has its fields from here (the gate's, the setup wizard's).
QLineEdit* pin_edit(const QString& placeholder);

// What a PIN form says while its second box is empty: the two PINs are
// compared only once both are typed.
inline const QString CONFIRM_PIN = QStringLiteral("Please type the PIN again in the second box.");

// The count of wrong Parent PINs and the lock-out they start, shared by every
// gate that is handed the same object: the main window keeps one for the run
// of the program. Never stored, so a restart clears it. Waits are measured on
// clock::monotonic.
class PinLockout {
public:
    static constexpr int MAX_TRIES = 5;
    static constexpr int LOCK_SECONDS = 60;

    // Whole seconds left of a running lock-out, counting the one under way
    // (60 at its start, 1 in its last second); 0 when the gate is open.
    int seconds_left() const;
    // A wrong PIN is counted; the MAX_TRIES-th starts a lock-out (and the
    // count starts again). Returns whether it did.
    bool wrong();
    // The right PIN: the count starts again.
    void right();
    // Wrong PINs since the last right one or the last lock-out.
    int failures() const { return failures_; }

private:
    int failures_ = 0;
    double locked_until_ = 0.0;  // on clock::monotonic; 0 lies before any reading
};

// The one Parent PIN gate. exec() returns Accepted only after the right PIN.
class PinDialog : public QDialog {
    Q_OBJECT
public:
    PinDialog(storage::Database& db, PinLockout& lockout, QWidget* parent = nullptr);

private:
    void _check();
    void _forgot();

    storage::Database& db_;
    PinLockout& lockout_;
    QLineEdit* pin_ = nullptr;
    QLabel* message_ = nullptr;
};

// Sets a new Parent PIN; with need_recovery, only after the right recovery code.
// exec() returns Accepted only after the new PIN's hash was stored.
class ResetPinDialog : public QDialog {
    Q_OBJECT
public:
    ResetPinDialog(storage::Database& db, QWidget* parent, bool need_recovery);

    // Closing with anything typed and the PIN not set (Cancel, Escape, the
    // window's close button) asks whether to save it first.
    void done(int result) override;

private:
    void _save();

    storage::Database& db_;
    QLineEdit* recovery_ = nullptr;  // only when the recovery code is needed
    QLineEdit* pin1_ = nullptr;
    QLineEdit* pin2_ = nullptr;
};

}  // namespace ilvor::pin_gate
