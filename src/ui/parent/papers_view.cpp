#include "ui/parent/papers_view.h"

#include "core/errors.h"
#include "core/library.h"
#include "core/package.h"
#include "core/paper.h"
#include "printing/layouts.h"
#include "ui/paper_opening.h"
#include "ui/busy.h"
#include "ui/interaction.h"
#include "ui/parent/blocks.h"
#include "ui/print_preview.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace ilvor::parent {

namespace {

// The tick box of one row, centred in its cell. It is ticked before it is
// connected, so filling the table stores nothing; a tick that cannot be stored
// is taken back, so the box never shows a state the database does not hold.
// A stored tick is told to `view`'s listeners. The keyboard reaches it through
// its row (RowTicksByKeys), not as a Tab stop of its own.
QWidget* show_to_child_box(const std::shared_ptr<storage::Database>& db, const storage::PaperRecord& record,
                           PapersView* view)
{
    auto* cell = new QWidget;
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignCenter);
    auto* box = new QCheckBox;
    box->setAccessibleName(QStringLiteral("Show to child: ") + record.title);
    box->setChecked(record.is_active);
    box->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(box);
    QObject::connect(box, &QCheckBox::toggled, box, [db, box, view, paper_id = record.paper_id](bool shown) {
        interaction::guarded([&] {
            try {
                db->set_paper_active(paper_id, shown);
            } catch (...) {
                const QSignalBlocker quiet(box);
                box->setChecked(!shown);
                throw;
            }
            emit view->papers_changed();
        });
    });
    return cell;
}

// The table's ticks by keyboard: Tab stops on the table, Up and Down choose a
// row, Space ticks or unticks that row's box. The chosen row is always
// highlighted while the table has the focus, also when Tab has just brought
// the focus in.
class RowTicksByKeys : public QObject {
public:
    RowTicksByKeys(QTableWidget* table, int column) : QObject(table), table_(table), column_(column)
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
        if (table_->rowCount() == 0) return;
        const int row = std::max(table_->currentRow(), 0);
        if (!table_->selectionModel()->isRowSelected(row, QModelIndex())) table_->selectRow(row);
    }

    void _toggle_chosen_row()
    {
        const int row = table_->currentRow();
        QWidget* cell = row < 0 ? nullptr : table_->cellWidget(row, column_);
        if (auto* box = cell ? cell->findChild<QCheckBox*>() : nullptr) box->click();
    }

    QTableWidget* const table_;
    const int column_;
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
    layout->addWidget(_label(QStringLiteral("Untick a paper to hide it from your children. "
                                            "Use \"View with answers\" to see or print the answer key."),
                             QStringLiteral("Muted")));

    papers_table = _readonly_table(0, {QStringLiteral("Show to child"), QStringLiteral("Grade"),
                                       QStringLiteral("Subject"), QStringLiteral("Title"), QStringLiteral("Type")});
    papers_table->setAccessibleName(QStringLiteral("Papers"));
    papers_table->setAccessibleDescription(QStringLiteral("Up and Down choose a paper; Space ticks or unticks it."));
    new RowTicksByKeys(papers_table, 0);
    papers_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    papers_table->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    layout->addWidget(papers_table, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(
        _button(QStringLiteral("Add paper file\u2026"), [this] { _import_paper(); }, QStringLiteral("Primary")));
    buttons->addWidget(_button(QStringLiteral("View with answers"), [this] { _view_answers(); }));
    buttons->addWidget(_button(QStringLiteral("Remove paper"), [this] { _remove_paper(); }));
    buttons->addStretch(1);
    layout->addLayout(buttons);

    refresh();
}

void PapersView::refresh()
{
    paper_records = db_->list_papers(std::nullopt, /*active_only=*/false);
    papers_table->setRowCount(static_cast<int>(paper_records.size()));
    for (int row = 0; row < static_cast<int>(paper_records.size()); ++row) {
        const storage::PaperRecord& record = paper_records[static_cast<std::size_t>(row)];
        QWidget* cell = show_to_child_box(db_, record, this);
        papers_table->setCellWidget(row, 0, cell);
        describe_cell_live(papers_table, row, 0, cell->findChild<QCheckBox*>());
        papers_table->setItem(row, 1, new QTableWidgetItem(QStringLiteral("Grade ") + QString::number(record.grade)));
        papers_table->setItem(row, 2, new QTableWidgetItem(paper::subject_or_code(record.subject)));
        papers_table->setItem(row, 3, new QTableWidgetItem(record.title));
        papers_table->setItem(row, 4, new QTableWidgetItem(origin_text(record.origin)));
    }
    // Wide enough for "Made in Ilvor Prax" and long subject codes; still
    // resizable by hand.
    for (const int column : {1, 2, 4}) papers_table->resizeColumnToContents(column);
}

std::optional<storage::PaperRecord> PapersView::_selected_paper()
{
    const int row = papers_table->currentRow();
    if (row < 0 || row >= static_cast<int>(paper_records.size())) {
        interaction::information(&page_, library::APP_NAME, QStringLiteral("Click a paper in the list first."));
        return std::nullopt;
    }
    return paper_records[static_cast<std::size_t>(row)];
}

void PapersView::_import_paper()
{
    const QString path = interaction::open_file(&page_, QStringLiteral("Add a paper"), QString(),
                                                QStringLiteral("Ilvor Prax papers (*") + library::EXTENSION + u')');
    if (path.isEmpty()) return;
    std::optional<paper::Paper> added;
    try {
        added = library::add_paper_file(*db_, path, [this](const std::function<void()>& work) {
            busy::run_void(&page_, QStringLiteral("Adding the paper\u2026"), work);
        });
    } catch (const library::PaperFileRefused& refusal) {
        interaction::warning(&page_, library::APP_NAME, refusal.message());
        return;
    }
    refresh();
    emit papers_changed();
    interaction::information(&page_, library::APP_NAME,
                             QStringLiteral("Added \"%1\" (Grade %2 %3).")
                                 .arg(added->title, QString::number(added->grade), added->subject_name()));
}

void PapersView::_view_answers()
{
    const auto record = _selected_paper();
    if (!record) return;
    const auto loaded = paper_opening::open_or_tell(&page_, *record);
    if (!loaded) return;
    printer::print_preview(&page_, layouts::question_paper_html(loaded->paper, std::nullopt, &loaded->key),
                           loaded->paper.title + QStringLiteral(" - answer key"));
}

void PapersView::_remove_paper()
{
    const auto record = _selected_paper();
    if (!record) return;
    if (record->origin == storage::ORIGIN_SAMPLE) {
        interaction::information(&page_, library::APP_NAME,
                                 QStringLiteral("Free sample papers can't be removed, but you can untick them to "
                                                "hide them."));
        return;
    }
    if (!interaction::ask_yes_no(&page_, library::APP_NAME,
                                 QStringLiteral("Remove \"") + record->title + QStringLiteral("\"? Past results are kept.")))
        return;
    db_->remove_paper(record->paper_id);
    refresh();
    emit papers_changed();
}

}  // namespace ilvor::parent
