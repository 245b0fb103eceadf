/*
 * Makes a random test from the given choices, keeps it in made_ and closes the dialog as accepted.
 */
#include "ui/test_making_dialog.h"

#include "core/errors.h"
#include "core/generator.h"
#include "core/library.h"
#include "ui/interaction.h"

namespace ilvor::test_making {

TestMakingDialog::TestMakingDialog(QWidget* parent, storage::Database& database) : QDialog(parent), db(database) {}

void TestMakingDialog::make(const Choices& choices)
{
    try {
        made_ = generator::make_random_test(db, library::papers_dir(), choices.student_id, choices.grade,
                                            choices.subjects, choices.count, choices.minutes, std::nullopt,
                                            choices.types, choices.title);
    } catch (const ValueError& refused) {
        interaction::warning(this, library::APP_NAME, refused.message());
        // Returning before accept() leaves the dialog open and made_ as it was, so other choices
        // can be tried. Exceptions other than ValueError go on to the caller.
        return;
    }
    accept();
}

}  // namespace ilvor::test_making
