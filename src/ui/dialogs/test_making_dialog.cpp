/*
 * Gives the test-making dialogs one way to end. ok_cancel keeps the OK action and
 * keep_opened_choices a snapshot of the choices; accept and reject both pass through done, which
 * compares the choices with that snapshot and hands the OK action to the closing question.
 */
#include "ui/dialogs/test_making_dialog.h"

#include "core/base/errors.h"
#include "core/making/generator.h"
#include "core/base/places.h"
#include "ui/base/interaction.h"
#include "ui/controls/unsaved_work.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>

namespace ilvor::test_making_dialog {

TestMakingDialog::TestMakingDialog(QWidget* parent, storage::Database& database) : QDialog(parent), db_(database) {}

void TestMakingDialog::make(const generator::TestRequest& request, QWidget* choices)
{
    try {
        made_ = generator::make_random_test(db_, places::papers_dir(), request);
    } catch (const ValueError& refused) {
        // Only a ValueError is told here; any other error goes on to the caller, and the dialog is
        // not accepted.
        interaction::warning_about(choices, places::APP_NAME, refused.message());
        return;
    }
    accept();
}

QComboBox* TestMakingDialog::time_limit_box(std::initializer_list<int> minutes)
{
    auto* box = new QComboBox;
    box->setObjectName(QStringLiteral("TimeLimit"));
    box->addItem(QStringLiteral("No time limit"), QVariant());
    // For {30, 60} this adds "30 minutes" holding 30 and "1 hour" holding 60.
    for (const int m : minutes)
        box->addItem(m == 60 ? QStringLiteral("1 hour") : QString::number(m) + QStringLiteral(" minutes"), m);
    return box;
}

std::optional<int> TestMakingDialog::time_limit(const QComboBox& box)
{
    // The "No time limit" entry holds an invalid QVariant, as does a box with nothing chosen, so
    // both give none.
    const QVariant limit = box.currentData();
    return limit.isValid() ? std::optional<int>(limit.toInt()) : std::nullopt;
}

QDialogButtonBox* TestMakingDialog::ok_cancel(const QString& ok_text, std::function<void()> ok)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(ok_text);
    // Copied before the next line moves `ok` away.
    ok_ = ok;
    connect(buttons, &QDialogButtonBox::accepted, this, interaction::guard(std::move(ok)));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    return buttons;
}

void TestMakingDialog::keep_opened_choices()
{
    opened_ = unsaved_work::choices(*this);
}

void TestMakingDialog::done(int result)
{
    if (unsaved_work::may_close(*this, result, unsaved_work::choices(*this) != opened_,
                                QStringLiteral("The test you chose is not made yet.\n\nSave it before closing?"), ok_))
        QDialog::done(result);
}

}  // namespace ilvor::test_making_dialog
