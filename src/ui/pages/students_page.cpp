#include "ui/pages/students_page.h"

#include "core/secrets/passcode.h"
#include "ui/interaction.h"
#include "ui/avatar.h"

#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace ilvor::pages {

namespace {

constexpr int COLUMNS = 4;
constexpr int MIN_WIDTH = 220;
// What the button's padding, border and frame take from its width.
constexpr int TEXT_ROOM = 2 * (12 + 2) + 12;

const QString BUTTON_STYLE = QStringLiteral(
    "QToolButton { background: white; border: 2px solid #CFCBE3; border-radius: 18px; font-size: 20px; "
    "font-weight: 600; padding: 12px; } QToolButton:hover { border-color: #5B21B6; background: #F3F1FC; } "
    "QToolButton:focus { border-color: #F59E0B; }");

}  // namespace

StudentsPage::StudentsPage(std::shared_ptr<storage::Database> database, QWidget* parent)
    : Page(std::move(database), parent)
{
    title_ = QStringLiteral("Who is taking a test?");

    // The picker scrolls, so that a class with many children, or a narrow
    // window, never squeezes the buttons on top of each other.
    auto* inner = new QWidget;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_scroll(inner));

    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(60, 30, 60, 30);
    layout->addWidget(_label(QStringLiteral("Who is taking a test today?"), QStringLiteral("Title")));
    layout->addSpacing(16);

    // Every widget and layout has its owner before the database is read: when
    // a read fails, the half-built page is deleted whole.
    auto* grid = new QGridLayout;
    grid->setSpacing(20);
    layout->addLayout(grid);
    const std::vector<storage::Student> students = db_->list_students();
    for (std::size_t i = 0; i < students.size(); ++i) {
        const int place = static_cast<int>(i);
        grid->addWidget(_child_button(students[i]), place / COLUMNS, place % COLUMNS);
    }
    layout->addSpacing(10);

    layout->addWidget(_label(QStringLiteral("Not in the list? Ask a grown-up to add you in the Parent section."),
                             QStringLiteral("Muted")));
    layout->addStretch();
}

QToolButton* StudentsPage::_child_button(const storage::Student& student)
{
    // Read before the button exists: a failed read leaves no button without an owner.
    const bool locked = passcode::kind(*db_, student.id).has_value();
    auto* button = new QToolButton;
    button->setObjectName(QStringLiteral("Big"));
    // A name is shown as typed: "&" would otherwise mark a keyboard shortcut.
    QString name = student.name;
    name.replace(QLatin1Char('&'), QStringLiteral("&&"));
    button->setText(name + (locked ? QStringLiteral("  \U0001F512") : QString()) +
                    QStringLiteral("\nGrade ") + QString::number(student.grade));
    button->setIcon(QIcon(avatar::avatar_pixmap(&student, 192)));
    button->setIconSize(QSize(96, 96));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(BUTTON_STYLE);
    // Wide enough for the whole name in the style sheet's font: a child's name
    // is never cut short.
    button->ensurePolished();
    int widest = 0;
    for (const QString& line : button->text().split(QLatin1Char('\n')))
        widest = std::max(widest, button->fontMetrics().horizontalAdvance(line));
    button->setMinimumSize(std::max(MIN_WIDTH, widest + TEXT_ROOM), 190);
    connect(button, &QToolButton::clicked, this, interaction::guard([this, student] { emit child_chosen(student); }));
    return button;
}

}  // namespace ilvor::pages
