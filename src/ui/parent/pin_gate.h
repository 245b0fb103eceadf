#pragma once
// The Parent PIN gate: whether a Parent PIN exists, the PIN entry field shared by
// every PIN form, the gate dialog with its lock-out after repeated wrong PINs, and
// the dialog that sets a new PIN (after the recovery code when the PIN is
// forgotten). Only salted hashes of the PIN and of the recovery code are stored;
// neither secret is ever shown in a message or written to the log.

#include "core/storage.h"

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QWidget;

namespace ilvor::parent {

// Settings keys of the two stored hashes.
inline const QString PIN_KEY = QStringLiteral("parent_pin_hash");
inline const QString RECOVERY_KEY = QStringLiteral("parent_recovery_hash");

// The gate's steady clock in seconds with fractions; it never jumps with the
// wall clock. Tests put in their own with set_monotonic; an empty function puts
// the steady clock back.
double monotonic();
void set_monotonic(std::function<double()> clock);

// Whether a Parent PIN exists: any non-empty text stored under PIN_KEY.
bool is_set_up(const storage::Database& db);

// A new password field for a PIN: at most 8 characters, a hint for on-screen
// keyboards to offer digits. The PIN rules are checked when a form is saved.
QLineEdit* _pin_edit(const QString& placeholder);

// The one Parent PIN gate. exec() returns Accepted only after the right PIN.
class PinDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int MAX_TRIES = 5;
    static constexpr int LOCK_SECONDS = 60;
    // Shared by every gate during one run of the program and never stored.
    inline static int _failures = 0;
    inline static double _locked_until = 0.0;

    explicit PinDialog(storage::Database& db, QWidget* parent = nullptr);

    storage::Database& db;
    QLineEdit* pin = nullptr;
    QLabel* message = nullptr;

public slots:
    void _check();
    void _forgot();
};

// Sets a new Parent PIN; with need_recovery, only after the right recovery code.
// exec() returns Accepted only after the new PIN's hash was stored.
class ResetPinDialog : public QDialog {
    Q_OBJECT
public:
    ResetPinDialog(storage::Database& db, QWidget* parent, bool need_recovery);

    storage::Database& db;
    bool need_recovery;
    QLineEdit* recovery = nullptr;
    QLineEdit* pin1 = nullptr;
    QLineEdit* pin2 = nullptr;

public slots:
    void _save();
};

}  // namespace ilvor::parent
