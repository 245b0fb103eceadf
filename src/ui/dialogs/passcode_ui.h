#pragma once
// A child's secret code on screen: the nine passcode pictures, the pad on which
// a child taps the code in before the child's tests open (`unlock`), and the
// parent's dialog that gives a child a code, changes it or removes it. The code
// itself is only ever held by these widgets while they are open; it is checked
// and stored as a salted hash by core/passcode.

#include "core/secrets/passcode.h"
#include "core/storage/storage.h"
#include "ui/dialogs/pin_gate.h"

#include <QDialog>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <utility>
#include <vector>

class QAbstractButton;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;
class QVBoxLayout;

namespace ilvor::passcode_ui {

// The passcode pictures: name and colour. A picture's position is its number,
// which is what a stored picture code is made of, so the order never changes.
inline const std::array<std::pair<QString, QString>, 9> PICTURES = {{
    {QStringLiteral("Red heart"), QStringLiteral("#E11D48")},
    {QStringLiteral("Yellow star"), QStringLiteral("#F59E0B")},
    {QStringLiteral("Green triangle"), QStringLiteral("#16A34A")},
    {QStringLiteral("Blue square"), QStringLiteral("#2563EB")},
    {QStringLiteral("Orange circle"), QStringLiteral("#EA580C")},
    {QStringLiteral("Purple moon"), QStringLiteral("#7C3AED")},
    {QStringLiteral("Pink flower"), QStringLiteral("#DB2777")},
    {QStringLiteral("Teal diamond"), QStringLiteral("#0D9488")},
    {QStringLiteral("Grey cloud"), QStringLiteral("#64748B")},
}};

// Picture number `index` (0 to 8) painted afresh at size x size pixels on a
// transparent background.
QPixmap picture_icon(int index, int size);

namespace detail {
// A new square button of size x size pixels showing picture `index`, its name as
// the tooltip. The caller places it and connects `clicked`.
QToolButton* picture_button(int index, int size = 92);
}  // namespace detail

// The pad on which a child taps in their secret code.
class ChildPasscodeDialog : public QDialog {
    Q_OBJECT
public:
    // A grown-up who comes through the Parent PIN gate meets `lockout`.
    ChildPasscodeDialog(QWidget* parent, storage::Database& db, const storage::Student& student,
                        pin_gate::PinLockout& lockout);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The pad's parts, top to bottom: the child's picture and greeting, the
    // slots filled as keys are tapped, the keys, and the way out.
    void _add_greeting(QVBoxLayout* layout);
    void _add_slots(QVBoxLayout* layout);
    void _add_keys(QVBoxLayout* layout);
    void _add_forgot(QVBoxLayout* layout);
    int _slot_count() const;
    // Makes the pad no taller than its screen's free area: a smaller picture
    // of the child and closer rows first, then shorter keys.
    void _fit_to_screen();
    void _show_slots();
    // One key or picture tapped, or "⌫" to take back the last entry.
    void _press(const QString& key);
    passcode::Code _code() const;
    void _check();
    void _forgot();
    // Shows `text` above the keys (empty: nothing) and gives it to screen readers.
    void _tell(const QString& text);

    storage::Database& db_;
    storage::Student student_;
    pin_gate::PinLockout& lockout_;
    QString kind_;         // "number" or "picture"
    QStringList entered_;  // digits, or picture numbers in decimal, in the order tapped
    QWidget* slot_row_ = nullptr;  // the slots, named by how many are filled
    std::vector<QLabel*> slot_labels_;
    QLabel* message_ = nullptr;
    QLabel* avatar_ = nullptr;
    std::vector<QAbstractButton*> keys_;  // the digit or picture keys
};

// Whether the child may go on to their tests: yes at once for a child without a
// code, else whether the pad was passed. An error on the way (a database that
// cannot be read) is reported to interaction::current().unexpected and counts as no.
bool unlock(QWidget* parent, storage::Database& db, const storage::Student& student, pin_gate::PinLockout& lockout);

// The parent's dialog for a child's secret code. Save stores the choice through
// core/passcode and closes; Cancel stores nothing.
class SetPasscodeDialog : public QDialog {
    Q_OBJECT
public:
    SetPasscodeDialog(QWidget* parent, storage::Database& db, const storage::Student& student);

    // Closing with a code typed, pictures tapped or a code taken away and not
    // saved (Cancel, Escape, the window's close button) asks whether to save
    // it first.
    void done(int result) override;

private:
    // The dialog's parts, top to bottom: what a code is for and the three
    // choices, the number boxes, the pictures (each returned for the caller
    // to place), and the note and buttons.
    void _add_choices(QVBoxLayout* layout);
    QWidget* _number_fields();
    QWidget* _picture_fields();
    void _add_foot(QVBoxLayout* layout);
    void _mode();
    // Adds picture n to the code (up to three), or starts again with none.
    void _pick(std::optional<int> n);
    void _save();

    storage::Database& db_;
    storage::Student student_;
    std::vector<int> pictures_;
    bool had_code_ = false;  // when the dialog opened
    QRadioButton* none_ = nullptr;
    QRadioButton* number_ = nullptr;
    QRadioButton* picture_ = nullptr;
    QWidget* number_box_ = nullptr;
    QLineEdit* code1_ = nullptr;
    QLineEdit* code2_ = nullptr;
    QToolButton* first_picture_ = nullptr;
    QWidget* picture_box_ = nullptr;
    QLabel* chosen_ = nullptr;
};

}  // namespace ilvor::passcode_ui
