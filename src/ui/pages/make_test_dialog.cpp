#include "ui/pages/make_test_dialog.h"

#include "core/generator.h"
#include "core/library.h"
#include "core/paper.h"
#include "ui/interaction.h"
#include "ui/pages/page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace ilvor::pages {

namespace {

const QString TITLE = QStringLiteral("Make my own test");

std::optional<int> grade_of(const QComboBox& box)
{
    const QVariant data = box.currentData();
    if (!data.isValid()) return std::nullopt;
    return data.toInt();
}

}  // namespace

MakeTestDialog::MakeTestDialog(QWidget* parent, storage::Database& database, const storage::Student& student)
    : TestMakingDialog(parent, database), student_id(student.id)
{
    setWindowTitle(TITLE);
    setMinimumWidth(460);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(_label(TITLE, QStringLiteral("Title")));
    layout->addWidget(_label(library::APP_NAME + QStringLiteral(" picks questions at random from your tests."),
                             QStringLiteral("Muted")));

    auto* form = new QFormLayout;
    grade = new QComboBox;
    grade->setObjectName(QStringLiteral("Grade"));
    for (int g = 1; g <= 12; ++g) {
        if (!db.list_papers(g, true, std::nullopt, false).empty())
            grade->addItem(QStringLiteral("Grade ") + QString::number(g), g);
    }
    grade->setCurrentIndex(std::max(0, grade->findData(student.grade)));
    connect(grade, &QComboBox::currentIndexChanged, this, interaction::guard([this] { _refresh(); }));
    form->addRow(QStringLiteral("Grade"), grade);

    auto* subjects_holder = new QWidget;
    subject_box = new QVBoxLayout(subjects_holder);
    subject_box->setContentsMargins(0, 0, 0, 0);
    form->addRow(QStringLiteral("Subjects"), subjects_holder);

    count = new QSpinBox;
    count->setObjectName(QStringLiteral("QuestionCount"));
    count->setRange(1, 50);
    count->setValue(10);
    form->addRow(QStringLiteral("Number of questions"), count);

    minutes = new QComboBox;
    minutes->setObjectName(QStringLiteral("TimeLimit"));
    minutes->addItem(QStringLiteral("No time limit"), QVariant());
    for (int m : {10, 15, 20, 30}) minutes->addItem(QString::number(m) + QStringLiteral(" minutes"), m);
    form->addRow(QStringLiteral("Time"), minutes);
    layout->addLayout(form);

    info = _label(QString(), QStringLiteral("Muted"));
    layout->addWidget(info);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Make the test"));
    connect(buttons, &QDialogButtonBox::accepted, this, interaction::guard([this] { _ok(); }));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    _refresh();
}

QStringList MakeTestDialog::subjects() const
{
    QStringList ticked;
    for (const auto& [code, box] : checks)
        if (box->isChecked()) ticked << code;
    return ticked;
}

void MakeTestDialog::_refresh()
{
    clear_layout(subject_box);
    checks.clear();
    const auto counts = generator::available_subjects(db, grade_of(*grade));
    std::map<QString, int> sorted(counts.begin(), counts.end());
    for (const auto& [code, number] : sorted) {
        auto* box = new QCheckBox(paper::subject_name(code) + QStringLiteral("  (") + QString::number(number)
                                  + QStringLiteral(" questions)"));
        box->setChecked(true);
        connect(box, &QCheckBox::toggled, this, interaction::guard([this] { _update_info(); }));
        subject_box->addWidget(box);
        checks[code] = box;
    }
    if (sorted.empty()) subject_box->addWidget(_label(QStringLiteral("No questions for this grade yet."),
                                                      QStringLiteral("Muted")));
    _update_info();
}

void MakeTestDialog::_update_info()
{
    const auto counts = generator::available_subjects(db, grade_of(*grade));
    const QStringList ticked = subjects();
    int total = 0;
    for (const auto& [code, number] : counts)
        if (ticked.contains(code)) total += number;
    count->setMaximum(std::max(total, 1));
    info->setText(QString::number(total) + QStringLiteral(" questions to choose from."));
}

void MakeTestDialog::_ok()
{
    const QStringList ticked = subjects();
    const std::optional<int> chosen_grade = grade_of(*grade);
    if (ticked.isEmpty() || !chosen_grade) {
        interaction::warning(this, TITLE, QStringLiteral("Choose at least one subject."));
        return;
    }
    const QVariant limit = minutes->currentData();
    make({.student_id = student_id,
          .grade = *chosen_grade,
          .subjects = ticked,
          .count = count->value(),
          .minutes = limit.isValid() ? std::optional<int>(limit.toInt()) : std::nullopt});
}

}  // namespace ilvor::pages
