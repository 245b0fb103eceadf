#include "ui/parent/children_view.h"

#include "core/base/errors.h"
#include "core/base/places.h"
#include "core/secrets/passcode.h"
#include "ui/base/interaction.h"
#include "ui/parent/blocks.h"
#include "ui/parent/results_view.h"
#include "ui/dialogs/passcode_ui.h"
#include "ui/painted/avatar.h"
#include "ui/base/busy.h"
#include "ui/parent/child_dialog.h"
#include "ui/controls/wrapped_text.h"

#include <QComboBox>
#include <QResizeEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <functional>

namespace ilvor::parent {

namespace {

// The columns of what a parent types: the name, the class and the school.
constexpr int NAME_COLUMN = 0;
constexpr int TYPED_COLUMNS[] = {NAME_COLUMN, 2, 3};
// The class and the school share what the name leaves of the table's width.
constexpr int SIDE_TEXT_COLUMNS[] = {2, 3};
// The columns that always fit their headings and cells.
constexpr int SHORT_COLUMNS[] = {1, 4, 5};
// However long the name, the class and the school each keep their text up
// to this width: beside a long name and the short columns, every column then
// stays in view at 1024 pixels.
constexpr int SIDE_TEXT_LEAST = 200;

// The width a column's heading and cells ask for.
int column_need(const QTableWidget& table, int column)
{
    return std::max(static_cast<const QAbstractItemView&>(table).sizeHintForColumn(column), table.horizontalHeader()->sectionSizeHint(column));
}

// Widths for the class and the school, which ask for `needs`, beside a name
// that asks for `name_need`, in `room` pixels for the three. The name keeps
// its need where the others can still keep theirs up to SIDE_TEXT_LEAST;
// the two share the rest, one that asks for less leaving it to the other.
std::array<int, 2> side_widths(int room, int name_need, std::array<int, 2> needs)
{
    const int least = std::min(needs[0], SIDE_TEXT_LEAST) + std::min(needs[1], SIDE_TEXT_LEAST);
    const int shared = std::max(least, room - name_need);
    const std::size_t smaller = needs[0] <= needs[1] ? 0 : 1;
    std::array<int, 2> widths{};
    widths[smaller] = std::min(needs[smaller], shared / 2);
    widths[1 - smaller] = std::min(needs[1 - smaller], shared - widths[smaller]);
    return widths;
}

// The results tab's child chooser lists the same children, so it is refilled
// after every change made here.
// The child details dialog, storing what OK confirms before it closes: a
// failed write keeps the dialog open with the parent's typing, and says why.
class StoringChildDialog : public ChildDialog {
public:
    using Store = std::function<void(const QString& name, int grade, const storage::ProfileFields& fields)>;

    StoringChildDialog(QWidget* parent, const storage::Student* student, Store store)
        : ChildDialog(parent, student), store_(std::move(store))
    {
    }

    void done(int result) override
    {
        if (result == QDialog::Accepted) {
            try {
                store_(name(), grade(), profile());
            } catch (const ValueError& e) {
                interaction::warning(this, places::APP_NAME, e.message());
                return;
            } catch (...) {
                interaction::current().unexpected(std::current_exception());
                return;
            }
        }
        ChildDialog::done(result);
    }

private:
    Store store_;
};

}  // namespace

QString passcode_text(const std::optional<QString>& kind)
{
    if (kind == QStringLiteral("number")) return QStringLiteral("4 numbers");
    if (kind == QStringLiteral("picture")) return QStringLiteral("3 pictures");
    return QStringLiteral("Off");
}

ChildrenView::ChildrenView(std::shared_ptr<storage::Database> db, QWidget& page, QWidget* tab,
                           std::vector<storage::Student> children)
    : QObject(tab), db_(std::move(db)), page_(page)
{
    auto* layout = new QVBoxLayout(tab);

    children_table_ = detail::readonly_table(0, {QStringLiteral("Name"), QStringLiteral("Grade"), QStringLiteral("Class"),
                                         QStringLiteral("School"), QStringLiteral("Tests taken"),
                                         QStringLiteral("Secret code")});
    children_table_->setAccessibleName(QStringLiteral("Children"));
    children_table_->setIconSize(QSize(36, 36));
    children_table_->verticalHeader()->setDefaultSectionSize(44);
    // The short columns fit their headings and cells; the class and the
    // school share what the name leaves as the table's width changes, and the
    // name takes the rest, so that every column stays in view without a
    // sideways scroll and a text is cut (with "...") only where the others
    // leave it no room.
    children_table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    children_table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (const int column : SIDE_TEXT_COLUMNS)
        children_table_->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Interactive);
    children_table_->setTextElideMode(Qt::ElideRight);
    // The class and the school are shared out over every row, so a name may
    // be left less room than it needs beside its own row's empty cells: a
    // name breaks onto further lines of its row rather than being cut, at a
    // space or a hyphen, inside a word only when the word is wider than the
    // column. The class and the school stay on one line, cut with "...".
    wrapped_text::wrap_column(children_table_, NAME_COLUMN);
    children_table_->setWordWrap(false);
    children_table_->viewport()->installEventFilter(this);
    layout->addWidget(children_table_, 1);

    auto* buttons = new QHBoxLayout;
    add_button_ = pages::button(QStringLiteral("Add a child"), [this] { _add_child(); }, QStringLiteral("Primary"));
    buttons->addWidget(add_button_);
    buttons->addWidget(pages::button(QStringLiteral("Edit"), [this] { _edit_child(); }));
    buttons->addWidget(pages::button(QStringLiteral("Secret code\u2026"), [this] { _child_passcode(); }));
    buttons->addWidget(pages::button(QStringLiteral("Remove"), [this] { _remove_child(); }));
    buttons->addStretch(1);
    layout->addLayout(buttons);

    _refresh_children(std::move(children));
}

void ChildrenView::_refresh_children(std::optional<std::vector<storage::Student>> children)
{
    storage::Database& db = *db_;
    students_ = children ? std::move(*children) : db.list_students();
    children_table_->setRowCount(static_cast<int>(students_.size()));
    for (int row = 0; row < static_cast<int>(students_.size()); ++row) {
        const storage::Student& child = students_[static_cast<std::size_t>(row)];
        children_table_->setItem(row, 0, new QTableWidgetItem(QIcon(avatar::avatar_pixmap(&child, 72)), child.name));
        children_table_->setItem(row, 1, new QTableWidgetItem(QStringLiteral("Grade ") + QString::number(child.grade)));
        children_table_->setItem(row, 2, new QTableWidgetItem(child.class_section.value_or(QString())));
        children_table_->setItem(row, 3, new QTableWidgetItem(child.school.value_or(QString())));
        // A typed text cut short in its column reads whole in its tooltip.
        for (const int column : TYPED_COLUMNS) {
            QTableWidgetItem* item = children_table_->item(row, column);
            item->setToolTip(item->text());
        }
        children_table_->setItem(row, 4,
                                new QTableWidgetItem(QString::number(db.count_scored_tests(child.id))));
        children_table_->setItem(row, 5, new QTableWidgetItem(passcode_text(passcode::kind(db, child.id))));
    }
    _fit_typed_columns();
    emit children_changed(students_);
}

void ChildrenView::_fit_typed_columns()
{
    const QTableWidget& table = *children_table_;
    int room = table.viewport()->width();
    for (const int column : SHORT_COLUMNS) room -= column_need(table, column);
    const std::array<int, 2> widths = side_widths(
        room, column_need(table, NAME_COLUMN),
        {column_need(table, SIDE_TEXT_COLUMNS[0]), column_need(table, SIDE_TEXT_COLUMNS[1])});
    for (std::size_t i = 0; i < widths.size(); ++i)
        children_table_->horizontalHeader()->resizeSection(SIDE_TEXT_COLUMNS[i], widths[i]);
}

bool ChildrenView::eventFilter(QObject* watched, QEvent* event)
{
    // Only a new width: the height changes as a sideways scroll bar comes and
    // goes, which would undo a column the parent has just dragged wider.
    if (event->type() == QEvent::Resize && watched == children_table_->viewport()) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        if (resize->size().width() != resize->oldSize().width()) _fit_typed_columns();
    }
    return QObject::eventFilter(watched, event);
}

std::optional<storage::Student> ChildrenView::_selected_child()
{
    const int row = children_table_->currentRow();
    if (row < 0 || row >= static_cast<int>(students_.size())) {
        interaction::information_about(children_table_, places::APP_NAME, QStringLiteral("Click a child in the list first."));
        return std::nullopt;
    }
    return students_[static_cast<std::size_t>(row)];
}

void ChildrenView::_add_child()
{
    const std::shared_ptr<storage::Database> db = db_;
    StoringChildDialog dialog(&page_, nullptr,
                              [db](const QString& name, int grade, const storage::ProfileFields& fields) {
                                  db->add_student(name, grade, fields);
                              });
    if (interaction::exec(dialog) == QDialog::Accepted) _refresh_children();
}

void ChildrenView::_edit_child()
{
    const auto child = _selected_child();
    if (!child) return;
    const std::shared_ptr<storage::Database> db = db_;
    const qint64 id = child->id;
    StoringChildDialog dialog(&page_, &*child,
                              [db, id](const QString& name, int grade, const storage::ProfileFields& fields) {
                                  db->update_student(id, name, grade, fields);
                              });
    if (interaction::exec(dialog) == QDialog::Accepted) _refresh_children();
}

void ChildrenView::_child_passcode()
{
    const auto child = _selected_child();
    if (!child) return;
    passcode_ui::SetPasscodeDialog dialog(&page_, *db_, *child);
    if (interaction::exec(dialog) == QDialog::Accepted) _refresh_children();
}

void ChildrenView::_remove_child()
{
    const auto child = _selected_child();
    if (!child) return;
    const QString question = QStringLiteral("Remove ") + child->name + QStringLiteral(" and ALL of ") + child->name
                             + QStringLiteral("'s results?\n\nThis cannot be undone.");
    if (!interaction::ask_yes_no(&page_, places::APP_NAME, question)) return;
    // Years of results take seconds to delete: the delete runs on its own
    // connection behind the busy bar while the window keeps redrawing.
    const QString path = db_->path();
    const qint64 id = child->id;
    const int row = children_table_->currentRow();
    busy::run(&page_, QStringLiteral("Removing the child and their results\u2026"),
              [&path, id] { storage::Database(path).delete_student(id); });
    _refresh_children();
    detail::focus_after_removal(children_table_, row, add_button_);
}

}  // namespace ilvor::parent
