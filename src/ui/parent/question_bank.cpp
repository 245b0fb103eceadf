#include "ui/parent/question_bank.h"

#include "core/making/generator.h"
#include "core/base/places.h"
#include "core/papers/paper.h"
#include "ui/base/interaction.h"
#include "ui/pages/page.h"
#include "ui/parent/question_bank_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <map>

namespace ilvor::parent {

namespace {

// A centred table cell, bold on request.
QTableWidgetItem* cell(const QString& text, bool bold = false)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    if (bold) {
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
    }
    return item;
}

QLabel* rich_label(const QString& html)
{
    auto* label = new QLabel(html);
    label->setTextFormat(Qt::RichText);
    return label;
}

QLabel* named_label(const QString& text, const QString& name)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(name);
    return label;
}

// Questions by grade (rows) and subject code (columns), with totals, added to `into`.
void grade_subject_table(QBoxLayout* into, const generator::BankCounts& counts)
{
    std::map<int, std::map<QString, int>> by_grade;
    std::map<QString, int> by_subject;
    for (const auto& [pair, n] : counts.grade_subject) {
        by_grade[pair.first][pair.second] += n;
        by_subject[pair.second] += n;
    }
    const int rows = static_cast<int>(by_grade.size());
    const int columns = static_cast<int>(by_subject.size());

    auto* table = new QTableWidget(rows + 1, columns + 1);
    // In its place before it is measured: styled once, where it stays.
    into->addWidget(table);
    table->setAccessibleName(QStringLiteral("Questions by grade and subject"));
    table->setTabKeyNavigation(false);
    QStringList headers;
    for (const auto& [code, n] : by_subject) headers << paper::subject_name(code);
    headers << QStringLiteral("Total");
    table->setHorizontalHeaderLabels(headers);
    QStringList row_headers;
    for (const auto& [grade, n] : by_grade) row_headers << QStringLiteral("Grade ") + QString::number(grade);
    row_headers << QStringLiteral("Total");
    table->setVerticalHeaderLabels(row_headers);

    int row = 0;
    for (const auto& [grade, subjects] : by_grade) {
        int column = 0;
        int row_total = 0;
        for (const auto& [code, column_total] : by_subject) {
            const auto found = subjects.find(code);
            const int n = found == subjects.end() ? 0 : found->second;
            table->setItem(row, column++, cell(n ? QString::number(n) : QStringLiteral("-")));
            row_total += n;
        }
        table->setItem(row++, column, cell(QString::number(row_total), true));
    }
    int column = 0;
    for (const auto& [code, n] : by_subject) table->setItem(rows, column++, cell(QString::number(n), true));
    table->setItem(rows, columns, cell(QString::number(counts.total), true));

    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->resizeRowsToContents();
    // As tall as its header and rows: it neither grows nor shrinks with the tab.
    table->setFixedHeight(table->horizontalHeader()->sizeHint().height() + table->verticalHeader()->length() + 4);
}

// One card per kind of question, five to a row, in `grid` (already in its place).
void kind_cards(QGridLayout* grid, const generator::BankCounts& counts)
{
    std::map<QString, int> by_kind;
    for (const auto& [code, n] : counts.type) by_kind[code] += n;
    QStringList kinds;
    for (const auto& [code, n] : by_kind) kinds << code;

    grid->setSpacing(8);
    for (int column = 0; column < 5; ++column) grid->setColumnStretch(column, 1);
    int i = 0;
    for (const QString& code : sorted_kinds(kinds)) {
        auto* card = rich_label(
            QStringLiteral("<div style='text-align:center'><span style='font-size:22px; font-weight:800; "
                           "color:#5B21B6'>")
            + QString::number(by_kind[code]) + QStringLiteral("</span><br>") + kind_name(code).toHtmlEscaped()
            + QStringLiteral("</div>"));
        card->setAlignment(Qt::AlignCenter);
        // Five cards share the width of the smallest window too: a long kind
        // name goes onto a second line rather than pushing the row wider.
        card->setWordWrap(true);
        card->setStyleSheet(
            QStringLiteral("background: white; border: 1px solid #E3E1EE; border-radius: 10px; padding: 8px;"));
        grid->addWidget(card, i / 5, i % 5);
        card->setMinimumHeight(card->sizeHint().height());
        ++i;
    }
}

}  // namespace

QuestionBankTab::QuestionBankTab(std::shared_ptr<storage::Database> db, QWidget* parent, Fill fill)
    : QWidget(parent), db_(std::move(db))
{
    lay_ = new QVBoxLayout(this);
    if (fill == Fill::NOW) refresh();
}

void QuestionBankTab::refresh()
{
    // Nested rows and grids go with their widgets, so nothing of the last
    // fill stays on the tab (even when reading the counts fails below).
    pages::clear_layout(lay_);
    const generator::BankCounts counts = generator::bank_counts(*db_);

    auto* top = new QHBoxLayout;
    top->addWidget(rich_label(QStringLiteral("<span style='font-size:30px; font-weight:800; color:#5B21B6'>")
                              + QString::number(counts.total)
                              + QStringLiteral("</span>&nbsp;&nbsp;questions in your question bank")));
    top->addStretch(1);
    auto* make = new QPushButton(QStringLiteral("Create a test from the bank\u2026"));
    make->setObjectName(QStringLiteral("Primary"));
    make->setCursor(Qt::PointingHandCursor);
    make->setEnabled(counts.total > 0);
    connect(make, &QPushButton::clicked, this, interaction::guard([this] { _make(); }));
    top->addWidget(make);
    lay_->addLayout(top);

    auto* note = named_label(QStringLiteral("The bank is every question in your papers that are ticked \"Show to "
                                            "child\" (tests made in Ilvor Prax are not counted twice)."),
                             QStringLiteral("Muted"));
    note->setWordWrap(true);
    lay_->addWidget(note);
    lay_->addWidget(named_label(QStringLiteral("By grade and subject"), QStringLiteral("Section")));
    grade_subject_table(lay_, counts);
    lay_->addWidget(named_label(QStringLiteral("By kind of question"), QStringLiteral("Section")));
    auto* cards = new QGridLayout;
    lay_->addLayout(cards);
    kind_cards(cards, counts);
    lay_->addStretch(1);
    // Filled while shown (the tab counts when it is first shown): laid out at
    // once, as a tab filled before it is shown is, so that no card is painted
    // before it has its height.
    if (isVisible()) {
        lay_->activate();
        adjustSize();
    }
}

void QuestionBankTab::_make()
{
    MakeTestForChildren dialog(this, *db_);
    if (interaction::exec(dialog) != QDialog::Accepted || !dialog.made()) return;
    interaction::information(this, places::APP_NAME,
                             QStringLiteral("Created \"") + dialog.made()->title + QStringLiteral("\" for ")
                                 + dialog.for_whom()
                                 + QStringLiteral(". It appears in the children's test list."));
    emit test_made();
}

}  // namespace ilvor::parent
