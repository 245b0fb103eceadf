#include "ui/pages/students_page.h"

#include "core/secrets/passcode.h"
#include "ui/base/interaction.h"
#include "ui/painted/avatar.h"
#include "ui/controls/card_grid.h"
#include "ui/controls/wrapped_text.h"

#include <QIcon>
#include <QLabel>
#include <QScrollArea>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace ilvor::pages {

namespace {

constexpr int COLUMNS = 4;
// A card's width: four of the least fit beside each other on a 1024-pixel
// screen; on a wider one they grow to the most.
constexpr int LEAST_WIDTH = 200;
constexpr int MOST_WIDTH = 300;
constexpr int MIN_HEIGHT = 190;

const QString BUTTON_STYLE = QStringLiteral(
    "QToolButton { background: white; border: 2px solid #CFCBE3; border-radius: 18px; font-size: 20px; "
    "font-weight: 600; padding: 12px; } QToolButton:hover { border-color: #5B21B6; background: #F3F1FC; } "
    "QToolButton:focus { border-color: #F59E0B; }");

// A child's picture button whose words wrap within its width: a long name
// makes the card taller, never wider, and is never cut short.
class ChildCard : public QToolButton {
public:
    explicit ChildCard(QStringList lines) : lines_(std::move(lines))
    {
        QStringList shown;
        for (QString line : lines_) shown << line.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The text (and so the accessible name) is the whole of it, unbroken; "&"
        // is doubled so that it shows as typed and marks no keyboard shortcut.
        setText(shown.join(QLatin1Char('\n')));
        // As tall as its row (a tool button is otherwise fixed at its hint's height).
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setMinimumHeight(MIN_HEIGHT);
    }

    QSize sizeHint() const override { return {LEAST_WIDTH, heightForWidth(LEAST_WIDTH)}; }
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool hasHeightForWidth() const override { return true; }

    int heightForWidth(int width) const override
    {
        // As QToolButton measures its text under its icon, with the lines as
        // they are broken at this width.
        QStyleOptionToolButton option;
        initStyleOption(&option);
        const QString text = _lines_at(width);
        const QSize words = fontMetrics().size(0, text);
        const QSize inside(std::max(option.iconSize.width(), words.width()), option.iconSize.height() + 4 + words.height());
        return style()->sizeFromContents(QStyle::CT_ToolButton, &option, inside, this).height();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        option.text = _lines_at(width()).replace(QLatin1Char('&'), QStringLiteral("&&"));
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
    }

private:
    // The lines, each broken where it would run past the room for words in a
    // card `width` pixels wide.
    QString _lines_at(int width) const
    {
        QStyleOptionToolButton option;
        initStyleOption(&option);
        const int frame = style()->sizeFromContents(QStyle::CT_ToolButton, &option, QSize(0, 0), this).width();
        const int room = std::max(1, width - frame - 2 * fontMetrics().horizontalAdvance(QLatin1Char(' ')));
        QStringList broken;
        for (const QString& line : lines_) broken << wrapped_text::broken(line, font(), room);
        return broken.join(QLatin1Char('\n'));
    }

    QStringList lines_;
};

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
    outer->addWidget(detail::scroll(inner));

    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(60, 30, 60, 30);
    layout->addWidget(label(QStringLiteral("Who is taking a test today?"), QStringLiteral("Title")));
    layout->addSpacing(16);

    // Every widget and layout has its owner before the database is read: when
    // a read fails, the half-built page is deleted whole.
    auto* grid = new card_grid::CardGrid(COLUMNS, LEAST_WIDTH, MOST_WIDTH, 20);
    grid->setObjectName(QStringLiteral("Children"));
    layout->addLayout(grid);
    for (const storage::Student& student : db_->list_students()) grid->addWidget(_child_button(student));
    layout->addSpacing(10);

    layout->addWidget(label(QStringLiteral("Not in the list? Ask a grown-up to add you in the Parent section."),
                             QStringLiteral("Muted")));
    layout->addStretch();
}

QToolButton* StudentsPage::_child_button(const storage::Student& student)
{
    // Read before the button exists: a failed read leaves no button without an owner.
    const bool locked = passcode::kind(*db_, student.id).has_value();
    auto* button = new ChildCard({student.name + (locked ? QStringLiteral("  \U0001F512") : QString()),
                                  QStringLiteral("Grade ") + QString::number(student.grade)});
    button->setObjectName(QStringLiteral("Big"));
    button->setIcon(QIcon(avatar::avatar_pixmap(&student, 192)));
    button->setIconSize(QSize(96, 96));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(BUTTON_STYLE);
    button->ensurePolished();  // measured in the style sheet's font
    connect(button, &QToolButton::clicked, this, interaction::guard([this, student] { emit child_chosen(student); }));
    return button;
}

}  // namespace ilvor::pages
