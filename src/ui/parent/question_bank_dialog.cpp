#include "ui/parent/question_bank_dialog.h"

#include "core/base/plural.h"
#include "core/making/generator.h"
#include "core/base/json.h"
#include "core/base/places.h"
#include "core/papers/paper.h"
#include "core/papers/paper_bounds.h"
#include "ui/base/interaction.h"
#include "ui/base/keyboard.h"
#include "ui/controls/limited_field.h"
#include "ui/controls/number_range.h"
#include "ui/pages/page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace ilvor::parent {

namespace {

// A check box text is not markup, but "&" marks a keyboard shortcut in it.
QString check_text(QString text)
{
    return text.replace(u'&', QStringLiteral("&&"));
}

}  // namespace

QString kind_name(const QString& code)
{
    if (const QString* name = paper::TYPE_NAMES.find(code)) return *name;
    return code.isEmpty() ? QStringLiteral("Other") : code;
}

QStringList sorted_kinds(QStringList codes)
{
    const auto position = [](const QString& code) {
        const auto index = paper::QUESTION_TYPES.indexOf(code);
        return index < 0 ? paper::QUESTION_TYPES.size() : index;
    };
    std::sort(codes.begin(), codes.end(), [&](const QString& a, const QString& b) {
        const auto pa = position(a);
        const auto pb = position(b);
        return pa != pb ? pa < pb : a < b;
    });
    return codes;
}

MakeTestForChildren::MakeTestForChildren(QWidget* parent, storage::Database& database)
    : TestMakingDialog(parent, database)
{
    setWindowTitle(QStringLiteral("Create a test from the question bank"));
    auto* layout = new QVBoxLayout(this);
    // At least 560 pixels wide, and never narrower than the boxes of the grade
    // chosen need (an explicit minimum width would win over the layout's).
    const QMargins margins = layout->contentsMargins();
    layout->addStrut(560 - margins.left() - margins.right());
    auto* form = new QFormLayout;
    _add_title(form);
    _add_grade_and_kinds(form);
    _add_size_and_child(form);
    layout->addLayout(form);

    info_ = new QLabel;
    info_->setObjectName(QStringLiteral("Muted"));
    info_->setTextFormat(Qt::PlainText);
    layout->addWidget(info_);

    layout->addWidget(ok_cancel(QStringLiteral("Create test"), [this] { _create(); }));

    connect(grade_, &QComboBox::currentIndexChanged, this, interaction::guard([this] { _refresh(); }));
    _refresh();
    keep_opened_choices();
    title_->setFocus();
}

void MakeTestForChildren::_add_title(QFormLayout* form)
{
    title_ = new QLineEdit(this);
    title_->setObjectName(QStringLiteral("TestTitle"));
    title_->setPlaceholderText(QStringLiteral("e.g. Weekend maths practice (optional)"));
    // Room for the whole hint in the font the style sheets give the field.
    title_->ensurePolished();
    title_->setMinimumWidth(title_->fontMetrics().horizontalAdvance(title_->placeholderText()) + 40);
    // The made test is a paper: its title is no longer than a paper's may be.
    limited_field::limit(title_, int(paper::MAX_TEXT));
    form->addRow(QStringLiteral("Title"), title_);
}

void MakeTestForChildren::_add_grade_and_kinds(QFormLayout* form)
{
    grade_ = new QComboBox;
    grade_->setObjectName(QStringLiteral("Grade"));
    std::set<int> grades;
    for (const auto& [pair, n] : generator::bank_counts(db_).grade_subject) grades.insert(pair.first);
    for (const int g : grades) grade_->addItem(QStringLiteral("Grade ") + QString::number(g), g);
    form->addRow(QStringLiteral("Grade"), grade_);

    auto* subjects = new QWidget;
    subjects->setObjectName(QStringLiteral("Subjects"));
    subjects_box_ = new QGridLayout(subjects);
    subjects_box_->setContentsMargins(0, 0, 0, 0);
    form->addRow(QStringLiteral("Subjects"), subjects);

    auto* types = new QWidget;
    types->setObjectName(QStringLiteral("Kinds"));
    types_box_ = new QGridLayout(types);
    types_box_->setContentsMargins(0, 0, 0, 0);
    // The ticks' own focus frames keep the rows apart: up to seven rows of kinds
    // must leave the dialog within a netbook's screen.
    subjects_box_->setVerticalSpacing(0);
    types_box_->setVerticalSpacing(0);
    form->addRow(QStringLiteral("Kinds of question"), types);
}

void MakeTestForChildren::_add_size_and_child(QFormLayout* form)
{
    count_ = new QSpinBox;
    count_->setObjectName(QStringLiteral("QuestionCount"));
    count_->setMinimum(1);
    count_->setValue(10);
    number_range::limit(count_);
    form->addRow(QStringLiteral("Number of questions"), count_);

    minutes_ = time_limit_box({10, 15, 20, 30, 45, 60});
    form->addRow(QStringLiteral("Time"), minutes_);

    child_ = new QComboBox;
    child_->setObjectName(QStringLiteral("ForChild"));
    child_->addItem(QStringLiteral("All children"), QVariant());
    for (const storage::Student& s : db_.list_students()) child_->addItem(s.name, s.id);
    form->addRow(QStringLiteral("For"), child_);
}

std::optional<int> MakeTestForChildren::_grade() const
{
    const QVariant data = grade_->currentData();
    if (!data.isValid()) return std::nullopt;
    return data.toInt();
}

QCheckBox* MakeTestForChildren::_check(const QString& text, const QString& name, QGridLayout* box, int index)
{
    auto* check = new QCheckBox(check_text(text));
    check->setObjectName(name);
    check->setChecked(true);
    connect(check, &QCheckBox::toggled, this, interaction::guard([this] { _update(); }));
    // Three to a row, so that the dialog with every kind of question stays
    // within a netbook's screen.
    box->addWidget(check, index / 3, index % 3);
    return check;
}

void MakeTestForChildren::_refresh()
{
    pages::clear_layout(subjects_box_);
    pages::clear_layout(types_box_);
    subject_checks_.clear();
    type_checks_.clear();

    if (const std::optional<int> g = _grade()) {
        auto subjects = generator::available_subjects(db_, g);
        std::sort(subjects.begin(), subjects.end());
        for (const auto& [code, n] : subjects) {
            const QString text = paper::subject_name(code) + QStringLiteral(" (") + QString::number(n) + u')';
            const int index = static_cast<int>(subject_checks_.size());
            subject_checks_.emplace_back(code, _check(text, QStringLiteral("subject:") + code, subjects_box_, index));
        }

        // A question that names no kind cannot be asked for by kind, so it
        // gets no box (it still counts while no kind is ticked).
        QStringList kinds;
        for (const generator::BankQuestion& q : generator::question_bank(db_, g)) {
            const json::Json& type = json::get(*q.raw, "type");
            if (!type.is_string()) continue;
            const QString code = json::to_qstring(type);
            if (!code.isEmpty() && !kinds.contains(code)) kinds << code;
        }
        for (const QString& code : sorted_kinds(kinds)) {
            const int index = static_cast<int>(type_checks_.size());
            type_checks_.emplace_back(code, _check(kind_name(code), QStringLiteral("kind:") + code, types_box_, index));
        }
    }
    // The boxes stand between the grade and the number: Tab goes there too,
    // row by row.
    std::vector<QWidget*> order = {grade_};
    for (const Checks* checks : {&subject_checks_, &type_checks_})
        for (const auto& [code, check] : *checks) order.push_back(check);
    keyboard::chain_tab_order(order);
    _update();
}

QStringList MakeTestForChildren::_chosen(const Checks& checks)
{
    QStringList codes;
    for (const auto& [code, check] : checks)
        if (check->isChecked()) codes << code;
    return codes;
}

void MakeTestForChildren::_update()
{
    const std::optional<int> g = _grade();
    const int n = g ? static_cast<int>(
                          generator::question_bank(db_, g, _chosen(subject_checks_), _chosen(type_checks_)).size())
                    : 0;
    // A made test is a paper like any other: no more questions than a paper may hold.
    count_->setMaximum(std::clamp(n, 1, paper::MAX_QUESTIONS));
    info_->setText(plural::counted(n, QStringLiteral("question"))
                  + (n == 1 ? QStringLiteral(" matches. Ilvor Prax picks ") : QStringLiteral(" match. Ilvor Prax picks "))
                  + QString::number(std::min(count_->value(), n)) + QStringLiteral(" of them at random."));
}

void MakeTestForChildren::_create()
{
    const QStringList subjects = _chosen(subject_checks_);
    const QStringList types = _chosen(type_checks_);
    if (subjects.isEmpty() || types.isEmpty()) {
        // Back to the first box of the list that has none ticked.
        const Checks& empty = subjects.isEmpty() ? subject_checks_ : type_checks_;
        interaction::warning_about(empty.empty() ? static_cast<QWidget*>(grade_) : empty.front().second,
                                   places::APP_NAME,
                                   QStringLiteral("Choose at least one subject and one kind of question."));
        return;
    }
    const QVariant for_child = child_->currentData();
    make({.student_id = for_child.isValid() ? std::optional<qint64>(for_child.toLongLong()) : std::nullopt,
          .grade = *_grade(),
          .subjects = subjects,
          .count = count_->value(),
          .duration = time_limit(*minutes_),
          .types = types,
          .title = title_->text()},
         grade_);
}

QString MakeTestForChildren::for_whom() const
{
    // The first entry is "All children"; a child may be called that too.
    return child_->currentIndex() == 0 ? child_->currentText().toLower() : child_->currentText();
}

}  // namespace ilvor::parent
