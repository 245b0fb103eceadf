#include "ui/parent/papers_view.h"

#include "core/base/errors.h"
#include "core/library/library.h"
#include "core/base/places.h"
#include "core/papers/package.h"
#include "core/papers/paper.h"
#include "printing/layouts.h"
#include "ui/dialogs/paper_opening.h"
#include "ui/dialogs/paper_removal.h"
#include "ui/base/busy.h"
#include "ui/base/interaction.h"
#include "ui/parent/blocks.h"
#include "ui/dialogs/print_preview.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QAbstractTableModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <optional>

namespace ilvor::parent {

namespace {

const QStringList COLUMNS = {QStringLiteral("Show to child"), QStringLiteral("Grade"), QStringLiteral("Subject"),
                              QStringLiteral("Title"), QStringLiteral("Type")};

// The papers read at a time: as many rows as Qt measures when it sizes a
// column to its contents (QHeaderView's resizeContentsPrecision), so the first
// page gives the columns the widths the whole list would.
constexpr int PAGE = 1000;

}  // namespace

// The table's rows: one per installed paper, read a page at a time as the
// table is scrolled down to its last row and their texts made when a row is
// drawn, so that a family with many thousands of papers (a made test each)
// gets its table at once. The first column is the paper's tick box, ticked
// when the children are shown it; its screen reader text says whether it is.
// A tick is stored before the row shows it: one that cannot be stored leaves
// the box as the database holds it. A stored tick is told to `view`'s listeners.
class PaperRows : public QAbstractTableModel {
public:
    PaperRows(std::shared_ptr<storage::Database> db, PapersView* view) : db_(std::move(db)), view_(view) {}

    // Reads the first page again.
    void reset()
    {
        std::vector<storage::PaperRecord> first = db_->list_papers_after(nullptr, PAGE);
        beginResetModel();
        all_read_ = first.size() < std::size_t(PAGE);
        records_ = std::move(first);
        endResetModel();
    }
    const std::vector<storage::PaperRecord>& records() const { return records_; }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(records_.size());
    }
    bool canFetchMore(const QModelIndex& parent) const override { return !parent.isValid() && !all_read_; }

    // Asked by the table as it reaches its last row.
    void fetchMore(const QModelIndex& parent) override
    {
        if (!canFetchMore(parent)) return;
        std::vector<storage::PaperRecord> more;
        // A page that cannot be read is told of once, and the list ends there.
        all_read_ = true;
        interaction::guarded([&] {
            more = db_->list_papers_after(records_.empty() ? nullptr : &records_.back(), PAGE);
            all_read_ = more.size() < std::size_t(PAGE);
        });
        if (more.empty()) return;
        beginInsertRows({}, rowCount(), rowCount() + static_cast<int>(more.size()) - 1);
        records_.insert(records_.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
        endInsertRows();
    }

    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(COLUMNS.size());
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < COLUMNS.size())
            return COLUMNS[section];
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        const Qt::ItemFlags flags = QAbstractTableModel::flags(index);
        return index.column() == 0 ? flags | Qt::ItemIsUserCheckable : flags;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        const storage::PaperRecord& record = records_[static_cast<std::size_t>(index.row())];
        if (index.column() == 0) {
            if (role == Qt::CheckStateRole) return record.is_active ? Qt::Checked : Qt::Unchecked;
            if (role == Qt::AccessibleTextRole)
                return QStringLiteral("Show to child: ") + record.title +
                       (record.is_active ? QStringLiteral(": ticked") : QStringLiteral(": not ticked"));
            return {};
        }
        if (role != Qt::DisplayRole) return {};
        switch (index.column()) {
        case 1:
            return QStringLiteral("Grade ") + QString::number(record.grade);
        case 2:
            return paper::subject_or_code(record.subject);
        case 3:
            return record.title;
        default:
            return origin_text(record.origin);
        }
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole || index.row() >= rowCount())
            return false;
        storage::PaperRecord& record = records_[static_cast<std::size_t>(index.row())];
        const bool shown = static_cast<Qt::CheckState>(value.toInt()) == Qt::Checked;
        if (shown == record.is_active) return true;
        bool stored = false;
        // Reached from the view's own handling of a click or key: nothing raised
        // may leave it.
        interaction::guarded([&] {
            db_->set_paper_active(record.paper_id, shown);
            stored = true;
        });
        if (!stored) return false;
        record.is_active = shown;
        emit dataChanged(index, index, {Qt::CheckStateRole, Qt::AccessibleTextRole});
        interaction::guarded([&] { emit view_->papers_changed(); });
        return true;
    }

    // Ticks or unticks the row's box.
    void toggle(int row)
    {
        if (row < 0 || row >= rowCount()) return;
        const QModelIndex box = index(row, 0);
        setData(box, records_[static_cast<std::size_t>(row)].is_active ? Qt::Unchecked : Qt::Checked,
                Qt::CheckStateRole);
    }

private:
    const std::shared_ptr<storage::Database> db_;
    PapersView* const view_;
    std::vector<storage::PaperRecord> records_;
    bool all_read_ = true;  // no paper after the last row read
};

namespace {

// The table's ticks by keyboard: Tab stops on the table, Up and Down choose a
// row, Space ticks or unticks that row's box. The chosen row is always
// highlighted while the table has the focus, also when Tab has just brought
// the focus in.
class RowTicksByKeys : public QObject {
public:
    RowTicksByKeys(QTableView* table, PaperRows* rows) : QObject(table), table_(table), rows_(rows)
    {
        table->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn && static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason)
            _highlight_chosen_row();
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
                // A held key ticks once, not once per repeat.
                if (!key->isAutoRepeat()) _toggle_chosen_row();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void _highlight_chosen_row()
    {
        if (rows_->rowCount() == 0) return;
        const int row = std::max(table_->currentIndex().row(), 0);
        if (!table_->selectionModel()->isRowSelected(row, QModelIndex())) table_->selectRow(row);
    }

    void _toggle_chosen_row() { rows_->toggle(table_->currentIndex().row()); }

    QTableView* const table_;
    PaperRows* const rows_;
};

}  // namespace

QString origin_text(const QString& origin)
{
    if (origin == storage::ORIGIN_SAMPLE) return QStringLiteral("Free sample");
    if (origin == storage::ORIGIN_GENERATED) return QStringLiteral("Made in Ilvor Prax");
    return QStringLiteral("Added");
}

PapersView::PapersView(std::shared_ptr<storage::Database> db, QWidget& page, QWidget* tab)
    : QObject(tab), db_(std::move(db)), page_(page)
{
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(detail::label(QStringLiteral("Untick a paper to hide it from your children. "
                                            "Use \"View with answers\" to see or print the answer key."),
                             QStringLiteral("Muted")));

    rows_ = new PaperRows(db_, this);
    papers_table_ = detail::readonly_view(rows_);
    papers_table_->setAccessibleName(QStringLiteral("Papers"));
    papers_table_->setAccessibleDescription(QStringLiteral("Up and Down choose a paper; Space ticks or unticks it."));
    new RowTicksByKeys(papers_table_, rows_);
    papers_table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    papers_table_->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    layout->addWidget(papers_table_, 1);

    auto* buttons = new QHBoxLayout;
    add_button_ =
        pages::button(QStringLiteral("Add paper file\u2026"), [this] { _import_paper(); }, QStringLiteral("Primary"));
    buttons->addWidget(add_button_);
    buttons->addWidget(pages::button(QStringLiteral("View with answers"), [this] { _view_answers(); }));
    buttons->addWidget(pages::button(QStringLiteral("Remove paper"), [this] { _remove_paper(); }));
    buttons->addStretch(1);
    layout->addLayout(buttons);
}

void PapersView::refresh()
{
    rows_->reset();
    // Wide enough for "Made in Ilvor Prax" and long subject codes; still
    // resizable by hand.
    for (const int column : {1, 2, 4}) papers_table_->resizeColumnToContents(column);
}

std::optional<storage::PaperRecord> PapersView::_selected_paper()
{
    const int row = papers_table_->currentIndex().row();
    if (row < 0 || row >= rows_->rowCount()) {
        interaction::information_about(papers_table_, places::APP_NAME, QStringLiteral("Click a paper in the list first."));
        return std::nullopt;
    }
    return rows_->records()[static_cast<std::size_t>(row)];
}

void PapersView::_import_paper()
{
    const QString path = interaction::open_file(&page_, QStringLiteral("Add a paper"), QString(),
                                                QStringLiteral("Ilvor Prax papers (*") + package::EXTENSION + u')');
    if (path.isEmpty()) return;
    std::optional<paper::Paper> added;
    try {
        added = library::add_paper_file(*db_, path, [this](const std::function<void()>& work) {
            busy::run_void(&page_, QStringLiteral("Adding the paper\u2026"), work);
        });
    } catch (const library::PaperFileRefused& refusal) {
        interaction::warning(&page_, places::APP_NAME, refusal.message());
        return;
    }
    refresh();
    emit papers_changed();
    interaction::information(&page_, places::APP_NAME,
                             QStringLiteral("Added \"%1\" (Grade %2 %3).")
                                 .arg(added->title, QString::number(added->grade), added->subject_name()));
}

void PapersView::_view_answers()
{
    const auto record = _selected_paper();
    if (!record) return;
    const auto loaded = paper_opening::open_or_tell(&page_, *record);
    if (!loaded) return;
    print_preview::print_preview(&page_,
                                 print_preview::made_html(&page_, [&loaded] {
                                     return layouts::question_paper_html(loaded->paper, std::nullopt, &loaded->key);
                                 }),
                           loaded->paper.title + QStringLiteral(" - answer key"));
}

void PapersView::_remove_paper()
{
    const auto record = _selected_paper();
    if (!record) return;
    if (record->origin == storage::ORIGIN_SAMPLE) {
        interaction::information(&page_, places::APP_NAME,
                                 QStringLiteral("Free sample papers can't be removed, but you can untick them to "
                                                "hide them."));
        return;
    }
    if (!interaction::ask_yes_no(&page_, places::APP_NAME,
                                 QStringLiteral("Remove \"") + record->title + QStringLiteral("\"? Past results are kept.")))
        return;
    const int row = papers_table_->currentIndex().row();
    paper_removal::remove_paper(&page_, *db_, record->paper_id);
    refresh();
    detail::focus_after_removal(papers_table_, row, add_button_);
    emit papers_changed();
}

}  // namespace ilvor::parent
