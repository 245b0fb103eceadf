// A paper document that reads reaches the child's exam page: every question is
// shown in turn and the page is laid out and painted offscreen. Whatever the
// paper holds, the page is built, moves through every question and reports no
// unexpected error.
#include "support.h"

#include "core/base/errors.h"
#include "core/base/workers.h"
#include "core/papers/paper.h"
#include "core/papers/paper_bounds.h"
#include "core/storage/storage.h"
#include "ui/base/interaction.h"
#include "ui/pages/exam_page.h"

#include <QApplication>
#include <QPushButton>

namespace {

using namespace ilvor;

// Answers every box as closed; an error that escapes a handler is a finding.
class Silent : public interaction::Interaction {
public:
    int exec(QDialog&) override { return 0; }
    QMessageBox::StandardButton message(QWidget*, interaction::Box, const QString&, const QString&,
                                        QMessageBox::StandardButtons, QMessageBox::StandardButton) override
    {
        return QMessageBox::Cancel;
    }
    QString open_file(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString save_file(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    void unexpected(std::exception_ptr) noexcept override { fuzz::finding("an unexpected error on the exam page"); }
};

struct Family {
    std::shared_ptr<storage::Database> db =
        std::make_shared<storage::Database>(fuzz::work_folder() + QStringLiteral("/ilvor.db"));
    storage::Student child = db->add_student(QStringLiteral("Asha"), 3);
};

// Shows every question of the paper in turn.
void show_every_question(const std::uint8_t* data, std::size_t size)
{
    static Family family;
    std::optional<paper::LoadedPaper> loaded;
    try {
        loaded = paper::paper_from_dict(paper::parse_document(fuzz::bytes(data, size)));
    } catch (const Error&) {
        return;
    }
    const qint64 attempt_id = family.db->start_attempt(family.child.id, loaded->paper, storage::MODE_TEST);
    pages::ExamPage page(family.db, family.child, loaded->paper, loaded->key, attempt_id);
    page.resize(1024, 600);
    page.show();
    QPushButton* next = nullptr;
    for (QPushButton* button : page.findChildren<QPushButton*>())
        if (button->text().startsWith(QStringLiteral("Next"))) next = button;
    if (!next) fuzz::finding("no Next button");
    const std::size_t questions = loaded->paper.questions().size();
    for (std::size_t i = 0; i < questions; ++i) {
        page.grab();  // lays the page out and paints it
        if (i + 1 < questions) next->click();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    interaction::set_interaction(std::make_unique<Silent>());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    show_every_question(data, size);
    // The application is static and goes only after the toolkit's own statics
    // (its fonts among them), at exit: the workers (the text thread still
    // shaping a paper's texts) are ended after each run instead, any of which
    // may be the last.
    workers::end_all();
    return 0;
}
