#pragma once
// The dialog in which a parent makes a test of random questions from the
// family's question bank: grade, subjects, kinds of question, how many, the
// time limit and for whom. It makes the test and closes accepted, or says why
// not and stays open.

#include "core/storage/storage.h"
#include "ui/dialogs/test_making_dialog.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QGridLayout;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace ilvor::parent {

// The display name of a kind of question; a code outside the known kinds
// shows as it is ("Other" when the question names none).
QString kind_name(const QString& code);
// The kinds in the fixed order of the question types; any others after them,
// in code order.
QStringList sorted_kinds(QStringList codes);

class MakeTestForChildren : public test_making_dialog::TestMakingDialog {
    Q_OBJECT
public:
    MakeTestForChildren(QWidget* parent, storage::Database& db);

    // For whom the test is: "all children" or the child's name.
    QString for_whom() const;

private:
    // The form's rows, top to bottom: the title; the grade with the subjects
    // and kinds it offers; the number of questions, the time and the child.
    void _add_title(QFormLayout* form);
    void _add_grade_and_kinds(QFormLayout* form);
    void _add_size_and_child(QFormLayout* form);
    // Check boxes by code, in the order they are shown.
    using Checks = std::vector<std::pair<QString, QCheckBox*>>;

    // New, all ticked, subject and kind boxes for the grade now chosen.
    void _refresh();
    // The codes whose boxes are ticked, in the order shown.
    static QStringList _chosen(const Checks& checks);
    // Counts the matching questions; sets the number's maximum and the note.
    void _update();
    // Makes the test and closes, or says why not and stays open.
    void _create();

    std::optional<int> _grade() const;
    // A ticked box named "<group>:<code>", placed next in `box`.
    QCheckBox* _check(const QString& text, const QString& name, QGridLayout* box, int index);

    // The optional title ("TestTitle").
    QLineEdit* title_ = nullptr;
    // The grades of the bank ("Grade"); item data is the grade number.
    QComboBox* grade_ = nullptr;
    // The boxes of the subjects ("Subjects", boxes "subject:<code>") and of the
    // kinds of question ("Kinds", boxes "kind:<code>"), two to a row.
    QGridLayout* subjects_box_ = nullptr;
    QGridLayout* types_box_ = nullptr;
    // How many questions ("QuestionCount"); at most as many as match.
    QSpinBox* count_ = nullptr;
    // The time limit ("TimeLimit"): item data none (no limit) or the minutes.
    QComboBox* minutes_ = nullptr;
    // For whom ("ForChild"): item data none (every child) or the child's id.
    QComboBox* child_ = nullptr;
    // "<n> questions match. ..."
    QLabel* info_ = nullptr;
    Checks subject_checks_;
    Checks type_checks_;
};

}  // namespace ilvor::parent
