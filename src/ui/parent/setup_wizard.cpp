/*
 * Leads a grown-up through four stacked pages and writes nothing to the database until the last
 * one is passed. The constructor makes the recovery code and builds every page up front, so the
 * fields hold all answers while the user moves about. Moves between pages go through _go, which
 * asks _valid before a step forward and calls _finish when there is no page left. Closing goes
 * through done, which compares the current choices with those noted when the wizard opened. A
 * question about unsaved work can be answered by running the same forward steps to the end.
 */
#include "ui/parent/setup_wizard.h"

#include "core/base/clock.h"
#include "core/base/places.h"
#include "core/secrets/security.h"
#include "core/storage/settings.h"
#include "core/storage/typed_limits.h"
#include "core/base/unicode.h"
#include "ui/base/brand.h"
#include "ui/base/interaction.h"
#include "ui/controls/unsaved_work.h"
#include "ui/base/keyboard.h"
#include "ui/controls/limited_field.h"
#include "ui/parent/blocks.h"
#include "ui/parent/child_dialog.h"
#include "ui/dialogs/pin_gate.h"
#include "ui/base/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace ilvor::parent {

namespace {

// The values are the pages' indexes in the stack, so they must keep the order in which the
// constructor adds the pages. _valid picks its check by them.
enum PageIndex { WELCOME, PIN_PAGE, RECOVERY_PAGE, CHILD_PAGE };

// A form row whose label sits level with the text of its (padded) field.
void add_row(QFormLayout* form, const QString& text, QWidget* field)
{
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The label must take the full height of its row, or centring its text would not bring it
    // level with the field.
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // The buddy ties the label to its field, which gives a screen reader a name for it.
    label->setBuddy(field);
    form->addRow(label, field);
}

void add_title(QVBoxLayout* layout, const QString& title)
{
    layout->addWidget(detail::label(title, QStringLiteral("Title")));
}

}  // namespace

void record_consent(storage::Database& db, bool allowed)
{
    settings::set(db, settings::AI_CONSENT, allowed ? QStringLiteral("yes") : QStringLiteral("no"));
    // The time is taken anew on each call, even when the answer is the same as before.
    settings::set(db, settings::AI_CONSENT_AT, clock::local_stamp(clock::now_utc()));
}

SetupWizard::SetupWizard(storage::Database& db, QWidget* parent)
    : QDialog(parent), db_(db), recovery_code_(security::new_recovery_code())
{
    setWindowTitle(QStringLiteral("Welcome to ") + places::APP_NAME);
    setMinimumSize(640, 520);

    // The pages must exist before the first _go, which reads the stack's index and count. The fill
    // functions also create the fields that _valid and _finish read later without a null check.
    stack_ = new QStackedWidget;
    // Each page's content sits at the top, above a closing stretch.
    for (const auto fill : {&SetupWizard::_fill_welcome, &SetupWizard::_fill_pin, &SetupWizard::_fill_recovery,
                            &SetupWizard::_fill_child}) {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        (this->*fill)(layout);
        layout->addStretch(1);
        stack_->addWidget(page);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(stack_, 1);
    auto* row = new QHBoxLayout;
    back_ = pages::button(QStringLiteral("Back"), [this] { _go(-1); });
    next_ = pages::button(QStringLiteral("Next"), [this] { _go(+1); }, QStringLiteral("Primary"));
    // Enter in a field moves on, as Next does; it never goes back.
    back_->setAutoDefault(false);
    // Next stays the default button on every page, so Enter on the last page finishes.
    next_->setDefault(true);
    row->addWidget(back_);
    row->addStretch(1);
    row->addWidget(next_);
    layout->addLayout(row);

    // A step of 0 skips the page check. It needs both buttons to exist, and it hides Back and sets
    // the focus for the first page.
    _go(0);
    // Noted last, when the fields hold their starting values, so that the grade selected from the
    // start does not count as a change.
    opened_ = unsaved_work::choices(*this);
}

void SetupWizard::done(int result)
{
    // accept() in _finish comes through here too, with Accepted as the result, and by then the
    // choices differ from opened_. That is why the result is passed along with the comparison.
    if (unsaved_work::may_close(*this, result, unsaved_work::choices(*this) != opened_,
                                QStringLiteral("Your set-up is not finished yet.\n\nSave it before closing?"),
                                [this] { _next_to_finish(); }))
        QDialog::done(result);
}

void SetupWizard::_next_to_finish()
{
    // A page refused, or Finish, leaves the wizard where it is.
    for (int at = -1; at != stack_->currentIndex();) {
        // The loop ends when a step leaves the index unchanged. With good PINs and the box not
        // ticked, it goes from page 1 to 2, is refused there, finds the index still 2 and stops.
        // The starting value of -1 only makes the first round run.
        at = stack_->currentIndex();
        _go(+1);
    }
}

void SetupWizard::_fill_welcome(QVBoxLayout* layout)
{
    auto* logo = new QLabel;
    logo->setPixmap(brand::logo_pixmap(90));
    logo->setAlignment(Qt::AlignLeft);
    layout->addWidget(logo);
    add_title(layout, QStringLiteral("Welcome to ") + places::APP_NAME);
    layout->addWidget(detail::label(QStringLiteral(
        "Let's set things up. This takes about a minute and only happens once.<br><br>"
        "You'll create a <b>Parent PIN</b> so only grown-ups can see answers and change settings, "
        "write down a recovery code in case you forget it, and add your child.")));
}

void SetupWizard::_fill_pin(QVBoxLayout* layout)
{
    add_title(layout, QStringLiteral("Create a Parent PIN"));
    layout->addWidget(detail::label(QStringLiteral("Choose 4 to 8 digits. Your child should not know it.")));
    auto* form = new QFormLayout;
    pin1_ = pin_gate::pin_edit(QStringLiteral("PIN"));
    pin2_ = pin_gate::pin_edit(QStringLiteral("Type it again"));
    pin1_->setObjectName(QStringLiteral("Pin"));
    pin2_->setObjectName(QStringLiteral("PinAgain"));
    add_row(form, QStringLiteral("Parent PIN"), pin1_);
    add_row(form, QStringLiteral("Confirm PIN"), pin2_);
    layout->addLayout(form);
}

void SetupWizard::_fill_recovery(QVBoxLayout* layout)
{
    add_title(layout, QStringLiteral("Your recovery code"));
    layout->addWidget(detail::label(QStringLiteral(
        "If you ever forget your PIN, this code lets you set a new one. <b>Write it down</b> "
        "and keep it somewhere safe. It will not be shown again.")));
    auto* code = new QLabel(recovery_code_);
    code->setObjectName(QStringLiteral("RecoveryCode"));
    // Shown as plain text, so that no character of the code can be taken for markup.
    code->setTextFormat(Qt::PlainText);
    code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    code->setAlignment(Qt::AlignCenter);
    code->setStyleSheet(QStringLiteral("font-size: 32px; font-weight: 800; letter-spacing: 4px; color: ")
                        + theme::PRIMARY
                        + QStringLiteral(";background: white; border: 2px dashed #CFCBE3; "
                                         "border-radius: 12px; padding: 18px;"));
    layout->addWidget(code);
    wrote_it_ = new QCheckBox(QStringLiteral("I have written down my recovery code"));
    layout->addWidget(wrote_it_);
}

void SetupWizard::_fill_child(QVBoxLayout* layout)
{
    add_title(layout, QStringLiteral("Add your child"));
    layout->addWidget(detail::label(QStringLiteral("You can add more children later in the Parent section.")));
    auto* form = new QFormLayout;
    child_name_ = new QLineEdit;
    child_name_->setObjectName(QStringLiteral("ChildName"));
    limited_field::limit(child_name_, typed_limits::CHILD_NAME);
    child_grade_ = new QComboBox;
    child_grade_->setObjectName(QStringLiteral("ChildGrade"));
    // The number itself is kept as the item's data. _finish reads that and not the wording shown.
    for (const int grade : GRADES) child_grade_->addItem(QStringLiteral("Grade %1").arg(grade), grade);
    add_row(form, QStringLiteral("Child's first name"), child_name_);
    add_row(form, QStringLiteral("Grade"), child_grade_);
    layout->addLayout(form);
}

void SetupWizard::_go(int step)
{
    const int current = stack_->currentIndex();
    // Only a step forward is checked, so Back works from a half-filled page. Whoever goes back and
    // changes something must pass that page's check again on the way to Finish, so _finish can
    // rely on each page being complete.
    if (step > 0 && !_valid(current)) return;
    const int target = current + step;
    // Next on the child page gives 3 + 1 = 4, which equals the page count and so means Finish. The
    // shown page does not change, which _next_to_finish relies on.
    if (target >= stack_->count()) {
        _finish();
        return;
    }
    // Keeps a step back from the first page at 0.
    stack_->setCurrentIndex(std::max(target, 0));
    const int shown = stack_->currentIndex();
    back_->setVisible(shown > 0);
    next_->setText(shown == stack_->count() - 1 ? QStringLiteral("Finish") : QStringLiteral("Next"));
    // What is typed at once goes into the page's first field; a page without
    // one starts on Next.
    QWidget* first = keyboard::first_control(stack_->currentWidget());
    (first ? first : next_)->setFocus(Qt::TabFocusReason);
}

bool SetupWizard::_valid(int index)
{
    switch (index) {
    case PIN_PAGE:
        // The first box is judged alone before the two are compared, so a PIN of the wrong form
        // gets the message about digits even when it was typed the same twice.
        if (!security::valid_pin(pin1_->text()))
            return _warn(pin1_, QStringLiteral("The PIN must be 4 to 8 digits (numbers only)."));
        // A second box left empty is not yet typed, so not yet different.
        if (pin2_->text().isEmpty()) return _warn(pin2_, pin_gate::CONFIRM_PIN);
        // From here on the two texts are equal, so _finish needs to read only the first box.
        if (pin1_->text() != pin2_->text())
            return _warn(pin2_, QStringLiteral("The two PINs don't match. Please type them again."));
        return true;
    case RECOVERY_PAGE:
        if (!wrote_it_->isChecked())
            return _warn(wrote_it_, QStringLiteral("Please write down your recovery code, then tick the box."));
        return true;
    case CHILD_PAGE:
        // Blanks alone do not count as a name. The field itself keeps what was typed.
        if (unicode::strip(child_name_->text()).isEmpty())
            return _warn(child_name_, QStringLiteral("Please type your child's name."));
        return true;
    default:
        return true;
    }
}

bool SetupWizard::_warn(QWidget* field, const QString& text)
{
    interaction::warning_about(field, places::APP_NAME, text);
    return false;
}

void SetupWizard::_finish()
{
    // The recovery hash goes in before the PIN hash: the program counts as set
    // up once a PIN is stored, and a PIN must never be stored without its way back.
    settings::set(db_, settings::PARENT_RECOVERY_HASH, security::hash_secret(security::normalise_recovery_code(recovery_code_)));
    settings::set(db_, settings::PARENT_PIN_HASH, security::hash_secret(pin1_->text()));
    // Set-up stores "no" as the starting answer without asking.
    record_consent(db_, false);

    // A child with this name already stored is left as it is, its grade included, so finishing
    // set-up over existing data adds no second entry. With "Mia" stored, " Mia " adds nobody,
    // while "mia" counts as another child.
    const QString name = unicode::strip(child_name_->text());
    bool exists = false;
    for (const storage::Student& student : db_.list_students()) exists = exists || student.name == name;
    if (!exists) db_.add_student(child_name_->text(), child_grade_->currentData().toInt());
    // Comes last, so an exception from any of the writes above leaves the dialog unaccepted.
    accept();
}

}  // namespace ilvor::parent
