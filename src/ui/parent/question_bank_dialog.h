#pragma once
// The dialog in which a parent makes a test of random questions from the
// family's question bank: grade, subjects, kinds of question, how many, the
// time limit and for whom. It makes the test and closes accepted, or says why
// not and stays open.

#include "core/storage.h"
#include "ui/test_making_dialog.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace ilvor::question_bank {

// Check boxes by code, in the order they are shown.
using Checks = std::vector<std::pair<QString, QCheckBox*>>;

// The display name of a kind of question; a code outside the known kinds
// shows as it is ("Other" when the question names none).
QString kind_name(const QString& code);
// The kinds in the fixed order of the question types; any others after them,
// in code order.
QStringList sorted_kinds(QStringList codes);

class MakeTestForChildren : public test_making::TestMakingDialog {
    Q_OBJECT
public:
    MakeTestForChildren(QWidget* parent, storage::Database& db);

    QLineEdit* title = nullptr;
    QComboBox* grade = nullptr;
    QGridLayout* subjects_box = nullptr;
    QGridLayout* types_box = nullptr;
    QSpinBox* count = nullptr;
    QComboBox* minutes = nullptr;
    QComboBox* child = nullptr;
    QLabel* info = nullptr;
    Checks subject_checks;
    Checks type_checks;

    // For whom the test is: "all children" or the child's name.
    QString for_whom() const;

    // New, all ticked, subject and kind boxes for the grade now chosen.
    void _refresh();
    // The codes whose boxes are ticked, in the order shown.
    static QStringList _chosen(const Checks& checks);
    // Counts the matching questions; sets the number's maximum and the note.
    void _update();
    // Makes the test and closes, or says why not and stays open.
    void _create();

private:
    std::optional<int> _grade() const;
    QCheckBox* _check(const QString& text, QGridLayout* box, int index);
};

}  // namespace ilvor::question_bank
