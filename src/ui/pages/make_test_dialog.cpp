/*
 * Builds a form whose parts depend on one another, then hands the choices to make. A change of
 * grade runs _refresh, which rebuilds the subject boxes; that, or ticking a box, runs
 * _update_info, which recounts the questions on offer and caps the number. checks_ links the two
 * by mapping each subject code to its box now on the form. Nothing is made until there is a grade
 * and at least one ticked subject.
 */
#include "ui/pages/make_test_dialog.h"

#include "core/base/plural.h"
#include "core/making/generator.h"
#include "core/base/places.h"
#include "core/papers/paper.h"
#include "ui/base/interaction.h"
#include "ui/base/keyboard.h"
#include "ui/controls/number_range.h"
#include "ui/pages/page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace ilvor::pages {

namespace {

const QString TITLE = QStringLiteral("Make my own test");

// With no entry selected the data is invalid, and toInt alone would turn that into grade 0.
std::optional<int> grade_of(const QComboBox& box)
{
    const QVariant data = box.currentData();
    if (!data.isValid()) return std::nullopt;
    return data.toInt();
}

}  // namespace

MakeTestDialog::MakeTestDialog(QWidget* parent, storage::Database& database, const storage::Student& student)
    : TestMakingDialog(parent, database), student_id_(student.id)
{
    setWindowTitle(TITLE);
    setMinimumWidth(460);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label(TITLE, QStringLiteral("Title")));
    layout->addWidget(label(places::APP_NAME + QStringLiteral(" picks questions at random from your tests."),
                             QStringLiteral("Muted")));

    auto* form = new QFormLayout;
    grade_ = new QComboBox;
    grade_->setObjectName(QStringLiteral("Grade"));
    for (int g = 1; g <= 12; ++g) {
        if (!db_.list_papers(g, true, std::nullopt, false).empty())
            grade_->addItem(QStringLiteral("Grade ") + QString::number(g), g);
    }
    // findData gives -1 when the student's grade is not in the list, and the max turns that into
    // 0, the first grade listed.
    grade_->setCurrentIndex(std::max(0, grade_->findData(student.grade)));
    // Connected only after the grade is set, because _refresh uses subject_box_, count_ and info_,
    // which are still null at this point.
    connect(grade_, &QComboBox::currentIndexChanged, this, interaction::guard([this] { _refresh(); }));
    form->addRow(QStringLiteral("Grade"), grade_);

    auto* subjects_holder = new QWidget;
    subject_box_ = new QVBoxLayout(subjects_holder);
    subject_box_->setContentsMargins(0, 0, 0, 0);
    form->addRow(QStringLiteral("Subjects"), subjects_holder);

    count_ = new QSpinBox;
    count_->setObjectName(QStringLiteral("QuestionCount"));
    count_->setRange(1, 50);
    count_->setValue(10);
    number_range::limit(count_);
    form->addRow(QStringLiteral("Number of questions"), count_);

    minutes_ = time_limit_box({10, 15, 20, 30});
    form->addRow(QStringLiteral("Time"), minutes_);
    layout->addLayout(form);

    info_ = label(QString(), QStringLiteral("Muted"));
    layout->addWidget(info_);

    layout->addWidget(ok_cancel(QStringLiteral("Make the test"), [this] { _ok(); }));

    _refresh();
    keep_opened_choices();
    grade_->setFocus();
}

QStringList MakeTestDialog::_subjects() const
{
    QStringList ticked;
    for (const auto& [code, box] : checks_)
        if (box->isChecked()) ticked << code;
    return ticked;
}

void MakeTestDialog::_refresh()
{
    clear_layout(subject_box_);
    // Emptied along with the layout, so that _subjects does not read boxes of the grade shown
    // before.
    checks_.clear();
    const auto counts = generator::available_subjects(db_, grade_of(*grade_));
    // Sorted by code, the same order checks_ keeps, so _subjects lists the codes as they stand on
    // the form.
    std::map<QString, int> sorted(counts.begin(), counts.end());
    // The boxes stand between the grade and the number: Tab goes there too.
    std::vector<QWidget*> order = {grade_};
    for (const auto& [code, number] : sorted) {
        auto* box = new QCheckBox(paper::subject_name(code) + QStringLiteral("  (") + QString::number(number)
                                  + QStringLiteral(" questions)"));
        // Ticked before the signal is connected: filling the form does not recount for each box,
        // and the call at the end does it once.
        box->setChecked(true);
        connect(box, &QCheckBox::toggled, this, interaction::guard([this] { _update_info(); }));
        subject_box_->addWidget(box);
        checks_[code] = box;
        order.push_back(box);
    }
    keyboard::chain_tab_order(order);
    if (sorted.empty()) subject_box_->addWidget(label(QStringLiteral("No questions for this grade yet."),
                                                      QStringLiteral("Muted")));
    _update_info();
}

void MakeTestDialog::_update_info()
{
    const auto counts = generator::available_subjects(db_, grade_of(*grade_));
    const QStringList ticked = _subjects();
    int total = 0;
    for (const auto& [code, number] : counts)
        if (ticked.contains(code)) total += number;
    // Ticked subjects with 4 and 3 questions cap the number at 7, and a 10 already entered drops
    // to 7; ticking more later does not bring the 10 back. With nothing ticked the total is 0, but
    // the maximum stays at 1 to match the box's minimum.
    count_->setMaximum(std::max(total, 1));
    info_->setText(plural::counted(total, QStringLiteral("question")) + QStringLiteral(" to choose from."));
}

void MakeTestDialog::_ok()
{
    const QStringList ticked = _subjects();
    const std::optional<int> chosen_grade = grade_of(*grade_);
    if (ticked.isEmpty() || !chosen_grade) {
        // Back to the first subject's box, or the grade when it has none.
        QWidget* first = nullptr;
        // Stops at the first check box. The "No questions" label fails the cast, so first stays
        // null and the warning goes to the grade instead.
        for (int i = 0; i < subject_box_->count() && !first; ++i)
            first = qobject_cast<QCheckBox*>(subject_box_->itemAt(i)->widget());
        interaction::warning_about(first ? first : static_cast<QWidget*>(grade_), TITLE,
                                   QStringLiteral("Choose at least one subject."));
        // The dialog stays open with the choices as they were.
        return;
    }
    make({.student_id = student_id_,
          .grade = *chosen_grade,
          .subjects = ticked,
          .count = count_->value(),
          .duration = time_limit(*minutes_)},
         grade_);
}

}  // namespace ilvor::pages
