// The home page and the child picker, through their real widgets in the main window.
#include "ui/pages/home_page.h"
#include "ui/pages/papers_page.h"
#include "ui/pages/students_page.h"

#include "core/library/library.h"
#include "core/secrets/passcode.h"
#include "support/ui/buttons.h"
#include "support/ui/ink_lines.h"
#include "ui/window/main_window.h"
#include "support/temp_data_dir.h"
#include "support/ui/answering.h"
#include "ui/dialogs/passcode_ui.h"

#include <QAccessible>
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>
#include "support/qt_printers.h"

using namespace ilvor;
using main_window::MainWindow;

namespace {

using ilvor::testing::find_button;

const QString HINT = QStringLiteral("Not in the list? Ask a grown-up to add you in the Parent section.");
const QString LOCK = QStringLiteral("  \U0001F512");

QLabel* label_with(QWidget* page, const QString& text)
{
    for (auto* label : page->findChildren<QLabel*>())
        if (label->text() == text) return label;
    return nullptr;
}

// The picker's cards by their rows on screen, each row left to right.
std::vector<std::vector<QToolButton*>> card_rows(QWidget* picker)
{
    QList<QToolButton*> cards = picker->findChildren<QToolButton*>();
    std::sort(cards.begin(), cards.end(), [](const QToolButton* a, const QToolButton* b) {
        return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
    });
    std::vector<std::vector<QToolButton*>> rows;
    for (QToolButton* card : cards) {
        if (rows.empty() || rows.back().front()->y() != card->y()) rows.emplace_back();
        rows.back().push_back(card);
    }
    return rows;
}

class ChildPages : public ::testing::Test {
protected:
    ChildPages() : db(std::make_shared<storage::Database>(library::open_database())), window(db)
    {
        window.resize(1100, 780);
        window.show();
    }

    // The picker's cards as they are laid out, row by row from the top and
    // left to right: "row,column" to text.
    std::map<QString, QString> grid_texts()
    {
        QApplication::processEvents();
        std::map<QString, QString> texts;
        const std::vector<std::vector<QToolButton*>> rows = card_rows(window.page());
        for (std::size_t row = 0; row < rows.size(); ++row)
            for (std::size_t column = 0; column < rows[row].size(); ++column)
                texts[QStringLiteral("%1,%2").arg(row).arg(column)] = rows[row][column]->text();
        return texts;
    }

    ilvor::testing::TempDataDir data;
    ilvor::testing::Answering answers;
    std::shared_ptr<storage::Database> db;
    MainWindow window;
};

TEST_F(ChildPages, HomePageShowsTheLogoNameTaglineAndTwoBigButtonsSideBySide)
{
    QWidget* home = window.page();
    ASSERT_NE(dynamic_cast<pages::HomePage*>(home), nullptr);
    EXPECT_EQ(window.page_title_text(), QString());

    QLabel* name = label_with(home, QStringLiteral("Ilvor Prax"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->objectName(), QStringLiteral("Title"));
    EXPECT_EQ(name->styleSheet(), QStringLiteral("font-size: 44px;"));
    EXPECT_EQ(name->alignment(), Qt::AlignCenter);
    QLabel* tagline = label_with(home, QStringLiteral("Smart exam practice for young learners"));
    ASSERT_NE(tagline, nullptr);
    EXPECT_EQ(tagline->objectName(), QStringLiteral("Subtitle"));
    bool has_logo = false;
    for (auto* label : home->findChildren<QLabel*>())
        has_logo |= label->pixmap().size() == QSize(120, 120);
    EXPECT_TRUE(has_logo);

    QPushButton* student = find_button(*home, QStringLiteral("I'm a Student"));
    QPushButton* parent = find_button(*home, QStringLiteral("Parent / Teacher"));
    ASSERT_TRUE(student && parent);
    EXPECT_EQ(student->objectName(), QStringLiteral("BigPrimary"));
    EXPECT_EQ(parent->objectName(), QStringLiteral("Big"));
    for (QPushButton* button : {student, parent}) {
        EXPECT_GE(button->width(), 300);
        EXPECT_GE(button->height(), 150);
    }
    EXPECT_EQ(student->y(), parent->y());
    EXPECT_EQ(parent->x() - (student->x() + student->width()), 30);
    const int left = student->x();
    const int right = home->width() - (parent->x() + parent->width());
    EXPECT_LE(std::abs(left - right), 1);  // centred in the row
}

TEST_F(ChildPages, StudentButtonOpensThePickerWithItsHeaderTitleAndHeading)
{
    QTest::mouseClick(find_button(*window.page(), QStringLiteral("I'm a Student")), Qt::LeftButton);
    QWidget* picker = window.page();
    ASSERT_NE(dynamic_cast<pages::StudentsPage*>(picker), nullptr);
    EXPECT_EQ(window.page_title_text(), QStringLiteral("Who is taking a test?"));
    QLabel* heading = label_with(picker, QStringLiteral("Who is taking a test today?"));
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->objectName(), QStringLiteral("Title"));
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(ChildPages, ParentButtonAsksTheWizardFirstAndACancelStaysHome)
{
    QWidget* home = window.page();
    QTest::mouseClick(find_button(*home, QStringLiteral("Parent / Teacher")), Qt::LeftButton);
    EXPECT_EQ(answers.dialogs, std::vector<QString>{QStringLiteral("Welcome to Ilvor Prax")});
    EXPECT_EQ(window.page(), home);
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(ChildPages, PickerWithoutChildrenShowsOnlyItsHeadingAndTheHint)
{
    window.show_students();
    QWidget* picker = window.page();
    EXPECT_TRUE(picker->findChildren<QToolButton*>().isEmpty());
    EXPECT_TRUE(picker->findChildren<QPushButton*>().isEmpty());
    QLabel* hint = label_with(picker, HINT);
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->objectName(), QStringLiteral("Muted"));
    EXPECT_TRUE(answers.messages.empty());
}

TEST_F(ChildPages, PickerPutsFourChildrenARowInNameOrderIgnoringCase)
{
    for (const char* name : {"Eve", "dan", "Ben", "anna", "Cara"}) db->add_student(QString::fromLatin1(name), 2);
    window.show_students();
    const std::map<QString, QString> expected = {
        {QStringLiteral("0,0"), QStringLiteral("anna\nGrade 2")}, {QStringLiteral("0,1"), QStringLiteral("Ben\nGrade 2")},
        {QStringLiteral("0,2"), QStringLiteral("Cara\nGrade 2")}, {QStringLiteral("0,3"), QStringLiteral("dan\nGrade 2")},
        {QStringLiteral("1,0"), QStringLiteral("Eve\nGrade 2")},
    };
    EXPECT_EQ(grid_texts(), expected);
    EXPECT_NE(label_with(window.page(), HINT), nullptr);
}

TEST_F(ChildPages, ChildButtonShowsTheLockForAPasscodeOfEitherKind)
{
    const storage::Student mia = db->add_student(QStringLiteral("Mia"), 3);
    const storage::Student noor = db->add_student(QStringLiteral("Noor"), 12);
    const storage::Student omar = db->add_student(QStringLiteral("Omar"), 1);
    db->add_student(QStringLiteral("Pia"), 5);
    passcode::set_passcode(*db, mia.id, QStringLiteral("number"), QStringLiteral("1234"));
    passcode::set_passcode(*db, noor.id, QStringLiteral("picture"), std::vector<int>{0, 4, 8});
    passcode::set_passcode(*db, omar.id, QStringLiteral("number"), QStringLiteral("5678"));
    passcode::clear(*db, omar.id);
    window.show_students();
    const std::map<QString, QString> expected = {
        {QStringLiteral("0,0"), QStringLiteral("Mia") + LOCK + QStringLiteral("\nGrade 3")},
        {QStringLiteral("0,1"), QStringLiteral("Noor") + LOCK + QStringLiteral("\nGrade 12")},
        {QStringLiteral("0,2"), QStringLiteral("Omar\nGrade 1")},
        {QStringLiteral("0,3"), QStringLiteral("Pia\nGrade 5")},
    };
    EXPECT_EQ(grid_texts(), expected);
}

// Mended: a single "&" in a name marked a keyboard shortcut, so "R&B" showed
// as "RB" and Alt+B opened that child.
TEST_F(ChildPages, ANameWithAnAmpersandShowsWholeAndMakesNoShortcut)
{
    db->add_student(QStringLiteral("R&B"), 3);
    window.show_students();
    auto* button = window.page()->findChild<QToolButton*>();
    ASSERT_NE(button, nullptr);
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("R&B\nGrade 3"));
    QWidget* picker = window.page();
    QTest::keyClick(&window, Qt::Key_B, Qt::AltModifier);
    QApplication::processEvents();
    EXPECT_EQ(window.page(), picker);
}

TEST_F(ChildPages, ChildButtonIsABigPictureButton)
{
    db->add_student(QStringLiteral("Mia"), 3);
    window.show_students();
    auto* button = window.page()->findChild<QToolButton*>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->objectName(), QStringLiteral("Big"));
    EXPECT_EQ(button->iconSize(), QSize(96, 96));
    EXPECT_FALSE(button->icon().isNull());
    EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_GE(button->width(), 200);
    EXPECT_GE(button->height(), 190);
    EXPECT_EQ(button->styleSheet(),
              QStringLiteral("QToolButton { background: white; border: 2px solid #CFCBE3; border-radius: 18px; "
                             "font-size: 20px; font-weight: 600; padding: 12px; } QToolButton:hover { "
                             "border-color: #5B21B6; background: #F3F1FC; } QToolButton:focus { border-color: #F59E0B; }"));
}

// Mended: at the window's smallest size, or with a class of children, the
// buttons overlapped and long names were cut; the picker now scrolls instead.
TEST_F(ChildPages, PickerNeverOverlapsItsButtons)
{
    db->add_student(QStringLiteral("Dhruv Krishnamurthy-Venkataraman"), 4);
    for (int i = 0; i < 13; ++i) db->add_student(QStringLiteral("Child %1").arg(i, 2, 10, QLatin1Char('0')), 2);
    window.resize(900, 640);
    window.show_students();
    QApplication::processEvents();

    const QList<QToolButton*> buttons = window.page()->findChildren<QToolButton*>();
    ASSERT_EQ(buttons.size(), 14);
    for (QToolButton* a : buttons) {
        EXPECT_GE(a->width(), 200);
        EXPECT_GE(a->height(), 190);
        for (QToolButton* b : buttons) {
            if (a != b) {
                EXPECT_FALSE(a->geometry().intersects(b->geometry())) << a->text().toStdString();
            }
        }
    }
    QLabel* hint = label_with(window.page(), HINT);
    ASSERT_NE(hint, nullptr);
    for (QToolButton* b : buttons) EXPECT_GE(hint->y(), b->y() + b->height());
}

// Mended: a 40-letter name made its card 530 pixels wide, and the third card
// of three ran off a 1024-pixel screen behind a sideways scroll bar. The name
// now wraps inside a card as wide as the others, every card is seen whole
// without scrolling sideways, and where four cards do not fit beside each
// other a row holds fewer.
TEST_F(ChildPages, PickerCardsFitTheWindowAndALongNameWrapsInsideItsCard)
{
    const QString forty = QStringLiteral("Alexandra-Maximiliana Worthington-Smythe");
    ASSERT_EQ(forty.size(), 40);
    const QString unbroken(40, QLatin1Char('W'));  // no place to break at all
    struct Case {
        QSize window;
        int children;
        std::vector<std::size_t> rows;  // cards in each row
    };
    const Case cases[] = {
        {{1024, 560}, 3, {3}},
        {{1024, 560}, 5, {4, 1}},
        {{1366, 728}, 5, {4, 1}},
        {{900, 560}, 5, {3, 2}},
    };
    const QStringList names = {forty, QStringLiteral("Ben"), unbroken, QStringLiteral("Dan"), QStringLiteral("Eve")};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2, %3 children").arg(c.window.width()).arg(c.window.height()).arg(c.children).toStdString());
        for (const storage::Student& s : db->list_students()) db->delete_student(s.id);
        for (int i = 0; i < c.children; ++i) db->add_student(names[i], 3);
        window.resize(c.window);
        window.show_students();
        QApplication::processEvents();
        QWidget* picker = window.page();
        auto* scroll = picker->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());

        const std::vector<std::vector<QToolButton*>> rows = card_rows(picker);
        std::vector<std::size_t> per_row;
        for (const auto& row : rows) per_row.push_back(row.size());
        EXPECT_EQ(per_row, c.rows);
        const int width = rows.front().front()->width();
        for (const auto& row : rows) {
            for (QToolButton* card : row) {
                // Whole across the view (rows below it are scrolled to, up and down).
                const QRect place(card->mapTo(scroll->viewport(), QPoint(0, 0)), card->size());
                EXPECT_GE(place.left(), 0) << card->text().toStdString();
                EXPECT_LE(place.right(), scroll->viewport()->width() - 1) << card->text().toStdString();
                EXPECT_EQ(card->width(), width) << card->text().toStdString();
                // The whole name is the card's, to read and to hear.
                EXPECT_TRUE(names.contains(card->text().section(QLatin1Char('\n'), 0, 0))) << card->text().toStdString();
            }
        }
        // The long names are wider than a card: they take more lines than a
        // short one, and their cards the height those lines need.
        const auto card_of = [&](const QString& name) {
            QToolButton* card = nullptr;
            for (const auto& row : rows)
                for (QToolButton* b : row)
                    if (b->text().startsWith(name + QLatin1Char('\n'))) card = b;
            return card;
        };
        QToolButton* ben = card_of(QStringLiteral("Ben"));
        ASSERT_NE(ben, nullptr);
        for (const QString& name : {forty, unbroken}) {
            QToolButton* card = card_of(name);
            if (!card) continue;  // fewer children in this case
            EXPECT_GT(card->fontMetrics().horizontalAdvance(name), width);
            EXPECT_GT(card->heightForWidth(width), ben->heightForWidth(width)) << name.toStdString();
            EXPECT_GE(card->height(), card->heightForWidth(width)) << name.toStdString();
        }
    }
}

namespace {

// The lines a card shows the name in, as drawn: the bands of ink under its
// picture (drawn at the top, inside the card's 12 pixel padding and 2 pixel
// border), less the last (the grade).
std::vector<ilvor::testing::InkLine> name_lines(QToolButton* card)
{
    const QImage pixels = card->grab().toImage();
    const int under_picture = 14 + card->iconSize().height() + 4;
    std::vector<ilvor::testing::InkLine> lines =
        ilvor::testing::ink_lines(pixels, card->rect().adjusted(20, under_picture, -20, -8));
    if (!lines.empty()) lines.pop_back();
    return lines;
}

}  // namespace

// Mended: at four cards a row a long name was broken leaving one letter on
// its last line. A name breaks at its spaces and hyphens; a word wider than
// the card is cut into even pieces. Every name is drawn whole.
TEST_F(ChildPages, ANameBreaksAtSpacesOrInEvenPiecesLeavingNoLetterAlone)
{
    const QStringList names = {
        QStringLiteral("Ann"),
        QStringLiteral("Anna Maria Rosalinda"),
        QStringLiteral("Maximilianawortheson"),
        QStringLiteral("Alexandra-Maximiliana Worthington-Smythe"),
        QStringLiteral("Alexandra Maximiliana Worthington Smythe"),
        QStringLiteral("Alexandramaximilianaworthingtonsmythebee"),
        // Words whose letters, as many as fit a line, leave one over at four
        // cards a row: on a 1024-pixel screen, and on a 1366-pixel one.
        QString(40, u'o'),
        QString(40, u'M'),
    };
    for (const QString& name : names) ASSERT_TRUE(QList<int>({3, 20, 40}).contains(name.size())) << name.toStdString();
    for (const QSize size : {QSize(1024, 560), QSize(1366, 728)}) {
        for (const int children : {1, 4, 7}) {
            SCOPED_TRACE(QStringLiteral("%1 wide, %2 children").arg(size.width()).arg(children).toStdString());
            for (const storage::Student& s : db->list_students()) db->delete_student(s.id);
            // Every name, at each place in a row of four.
            for (int i = 0; i < children; ++i) db->add_student(names[(i + children) % names.size()], 3);
            window.resize(size);
            window.show_students();
            QApplication::processEvents();
            for (const auto& row : card_rows(window.page())) {
                for (QToolButton* card : row) {
                    const QString name = card->text().section(QLatin1Char('\n'), 0, 0);
                    const QFontMetrics metrics = card->fontMetrics();
                    const std::vector<ilvor::testing::InkLine> lines = name_lines(card);
                    ASSERT_FALSE(lines.empty()) << name.toStdString();
                    const int drawn = ilvor::testing::expect_drawn_whole(lines, name, metrics);
                    EXPECT_LE(drawn, metrics.horizontalAdvance(name) + 4) << name.toStdString();
                }
            }
        }
    }
}

TEST_F(ChildPages, ClickingAChildWithoutPasscodeOpensTheirPapers)
{
    db->add_student(QStringLiteral("Ben"), 2);
    db->add_student(QStringLiteral("Mia"), 3);
    window.show_students();
    QToolButton* mia = nullptr;
    for (auto* button : window.page()->findChildren<QToolButton*>())
        if (button->text().startsWith(QStringLiteral("Mia"))) mia = button;
    ASSERT_NE(mia, nullptr);
    QTest::mouseClick(mia, Qt::LeftButton);
    EXPECT_NE(dynamic_cast<pages::PapersPage*>(window.page()), nullptr);
    EXPECT_EQ(window.page_title_text(), QStringLiteral("Tests for Mia"));
    EXPECT_TRUE(answers.dialogs.empty());
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(ChildPages, ClickingALockedChildAsksThatChildsPasscodeOnceAndTheCancelledPadKeepsThePicker)
{
    db->add_student(QStringLiteral("Ben"), 2);
    const storage::Student mia = db->add_student(QStringLiteral("Mia"), 3);
    passcode::set_passcode(*db, mia.id, QStringLiteral("picture"), std::vector<int>{1, 2, 3});
    window.show_students();
    QWidget* picker = window.page();
    QToolButton* button = nullptr;
    for (auto* b : picker->findChildren<QToolButton*>())
        if (b->text().startsWith(QStringLiteral("Mia"))) button = b;
    ASSERT_NE(button, nullptr);

    QString asked_for;
    answers.next_dialog([&](QDialog& pad) {
        asked_for = dynamic_cast<passcode_ui::ChildPasscodeDialog&>(pad).windowTitle();
        return QDialog::Rejected;
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(answers.dialogs.size(), 1u);
    EXPECT_EQ(asked_for, QStringLiteral("Mia's secret code"));
    EXPECT_EQ(window.page(), picker);
    EXPECT_TRUE(answers.errors.empty());
}

}  // namespace
