#pragma once
// Every dialog the program can open, for the tests that go over them all (fit
// on a small screen, Return on each button): a family with a finished test,
// codes on both pads and a Parent PIN, and for each dialog a way to open it
// as the program does. A test also finds here every class of dialog declared
// in the program's source, so that a dialog added to the program and not to
// the list fails it.

#include "ui/dialogs/pin_gate.h"
#include "printing/certificate.h"
#include "support/ui/child_pages_fixture.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <vector>

namespace ilvor::testing {

class EveryDialog : public ChildPages {
protected:
    EveryDialog();

    // Called with each dialog while it is shown, and with the buttons that must
    // be in view on it; more than once for a dialog of steps (each step) or of
    // states (the privacy notice before and after it is agreed to).
    using Check = std::function<void(QDialog&, const QStringList&)>;
    struct DialogCase {
        const char* name;
        std::function<void(const Check&)> open;
    };
    // Every dialog, in a fixed order; each opened afresh on every call of open.
    // Each case opens its dialog over the main window with the keyboard in it,
    // and once the dialog closed checks that the main window has the keyboard
    // back on the control that had it (see keyboard_back.h).
    std::vector<DialogCase> dialogs();
    // `open` made such a case: opened over the main window with the keyboard,
    // checked for the keyboard's coming back after.
    DialogCase keyboard_comes_back(const char* name, std::function<void(const Check&)> open);
    // Gives the main window the keyboard, on a control of its page.
    void keyboard_in_window();

    // Waits until `shown` is on the screen, then lets what it posted (its
    // layout, its focus) be done; fails the test naming it when it never shows.
    void settle(QWidget& shown);

    // Every class of dialog in the program's source: the classes declared there
    // that derive from a dialog, and the toolkit's own dialogs the program
    // builds itself. Message boxes and file choosers are left out: the toolkit
    // makes them.
    static QStringList dialog_classes_in_source();
    // The names of the classes `object` is, without their namespaces, and its
    // type's name as the compiler writes it (for a class without Q_OBJECT).
    static QStringList classes_of(const QObject& object);
    // The classes in `in_source` none of the `tried` names is.
    static QStringList untried(const QStringList& in_source, const QStringList& tried);

    storage::Student child;
    storage::Student young;  // with a picture code
    storage::Attempt attempt;
    pin_gate::PinLockout lockout;
    certificate::CertificateInfo info;
};

}  // namespace ilvor::testing
