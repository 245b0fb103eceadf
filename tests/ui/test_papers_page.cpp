// The papers page in a real main window: its cards as the paper files give
// them, the made tests first, the grade box, broken paper files, removing a
// made test, starting a paper as a test or as practice, printing a blank copy
// and the ways out of the page.
#include "ui/pages/papers_page.h"

#include "support/database_peek.h"
#include "support/ui/child_pages_fixture.h"
#include "support/ui/indicator_watch.h"
#include "support/ui/on_screen.h"
#include "support/ui/delay_passed.h"
#include "support/ui/wait_until.h"
#include "ui/pages/dashboard.h"
#include "ui/pages/exam_page.h"
#include "ui/pages/history_page.h"
#include "ui/pages/students_page.h"

#include "core/storage/settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QChildEvent>
#include <QLayout>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

#include <map>
#include "support/qt_printers.h"

using namespace ilvor;
using namespace ilvor::testing;
using pages::PapersPage;

namespace {

const QString DOT = QStringLiteral(" \u00B7 ");

class PapersPageTest : public ChildPages {
protected:
    PapersPage* open(const storage::Student& child)
    {
        window->show_papers(child);
        auto* shown = page<PapersPage>();
        EXPECT_NE(shown, nullptr);
        return shown;
    }

    static std::vector<QFrame*> cards(QWidget* root)
    {
        std::vector<QFrame*> out;
        for (QFrame* frame : root->findChildren<QFrame*>())
            if (frame->objectName() == QStringLiteral("Card")) out.push_back(frame);
        return out;
    }

    // The three lines of every card (or its one error line), card by card.
    static std::vector<QStringList> card_lines(QWidget* root)
    {
        std::vector<QStringList> out;
        for (QFrame* card : cards(root)) out.push_back(shown_texts(card));
        return out;
    }

    static QCheckBox* grade_box(QWidget* root) { return root->findChild<QCheckBox*>(); }

    // How far down the cards on screen reach: -1 while none is.
    static int lowest_card_bottom(QWidget* root)
    {
        int bottom = -1;
        for (QFrame* c : cards(root))
            if (c->isVisible() && c->height() > 0) bottom = std::max(bottom, c->geometry().bottom());
        return bottom;
    }

    // The card whose title line is title.
    static QFrame* card(QWidget* root, const QString& title)
    {
        for (QFrame* c : cards(root))
            if (shown_texts(c).contains(title)) return c;
        ADD_FAILURE() << "no card " << title.toStdString();
        return nullptr;
    }

    // A family of papers around Mia (grade 1) and Leo (grade 1).
    void add_family_papers()
    {
        std::vector<double> twenty(8, 1.0);
        twenty.insert(twenty.end(), 4, 3.0);
        add_paper({.id = "sums", .title = "Sums", .grade = 1, .duration = 30, .marks = twenty});
        add_paper({.id = "words", .title = "Words", .subject = "english", .marks = {2.5, 5}}, storage::ORIGIN_SAMPLE);
        add_paper({.id = "mine", .title = "My test", .subject = "evs", .duration = 0, .marks = {1}},
                  storage::ORIGIN_GENERATED, mia.id);
        add_paper({.id = "leos", .title = "Leo's test", .marks = {1}}, storage::ORIGIN_GENERATED, leo.id);
        add_paper({.id = "family", .title = "Family test", .marks = {1}}, storage::ORIGIN_GENERATED);
        add_paper({.id = "hard", .title = "Hard sums", .grade = 2, .marks = {1}});
    }

    storage::Student mia = db->add_student(QStringLiteral("Mia"), 1);
    storage::Student leo = db->add_student(QStringLiteral("Leo"), 1);
};

TEST_F(PapersPageTest, ListsTheChildsPapersMadeTestsFirstWithTheDetailsOfTheirFiles)
{
    add_family_papers();
    PapersPage* shown = open(mia);

    EXPECT_EQ(window->page_title_text(), QStringLiteral("Tests for Mia"));
    EXPECT_TRUE(shown_texts(shown).contains(QStringLiteral("Hi Mia! Pick a test.")));
    const std::vector<QStringList> expected = {
        {"Grade 1" + DOT + "EVS   Made by you", "My test", "1 question" + DOT + "1 mark" + DOT + "No time limit"},
        {"Grade 1" + DOT + "Mathematics   Made by you", "Family test",
         "1 question" + DOT + "1 mark" + DOT + "No time limit"},
        {"Grade 1" + DOT + "English   Free sample", "Words", "2 questions" + DOT + "7.5 marks" + DOT + "No time limit"},
        {"Grade 1" + DOT + "Mathematics   ", "Sums", "12 questions" + DOT + "20 marks" + DOT + "30 minutes"},
    };
    EXPECT_EQ(card_lines(shown), expected);

    // Only made tests can be removed; every paper can be printed and started.
    for (const char* title : {"My test", "Family test"}) EXPECT_TRUE(has_button(card(shown, title), "Remove"));
    for (const char* title : {"Words", "Sums"}) {
        EXPECT_FALSE(has_button(card(shown, title), "Remove"));
        EXPECT_TRUE(has_button(card(shown, title), "Print blank paper"));
        EXPECT_EQ(button(card(shown, title), "Start test")->objectName(), QStringLiteral("Primary"));
    }
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(PapersPageTest, TheGradeBoxListsEveryGradeAndBackEachTimeItIsToggled)
{
    add_family_papers();
    PapersPage* shown = open(mia);
    QCheckBox* box = grade_box(shown);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Show tests for other grades too"));
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(cards(shown).size(), 4u);

    const QPoint on_box(8, box->height() / 2);  // on the tick box itself
    QTest::mouseClick(box, Qt::LeftButton, {}, on_box);
    EXPECT_EQ(cards(shown).size(), 5u);
    EXPECT_TRUE(card(shown, "Hard sums"));
    // The child's own cards and the other grades' stand in the order of the list.
    QStringList titles, listed;
    const QLayout* list = cards(shown).front()->parentWidget()->layout();
    for (int i = 0; i < list->count(); ++i)
        if (auto* item = list->itemAt(i)->widget(); item && item->objectName() == QStringLiteral("Card"))
            titles << shown_texts(item).value(1);
    for (const auto& record : db->list_papers(std::nullopt, true, mia.id)) listed << record.title;
    EXPECT_EQ(titles, listed);
    QTest::mouseClick(box, Qt::LeftButton, {}, on_box);
    EXPECT_EQ(cards(shown).size(), 4u);
    // A test made for another child never shows.
    box->setChecked(true);
    for (const QStringList& lines : card_lines(shown)) EXPECT_FALSE(lines.contains("Leo's test"));
}

// The cards the box takes off are deleted there and then (taking a card off
// by giving it a new parent would restyle every part of it first); a card whose
// own Remove button is being handled lives on until that is done.
TEST_F(PapersPageTest, CardsTakenOffAreDeletedAtOnceSaveTheOneBeingRemoved)
{
    add_family_papers();
    PapersPage* shown = open(mia);
    QCheckBox* box = grade_box(shown);
    box->setChecked(true);
    const QPointer<QFrame> other_grade = card(shown, "Hard sums");
    box->setChecked(false);
    EXPECT_TRUE(other_grade.isNull());

    const QPointer<QFrame> removed = card(shown, "Family test");
    answers.next_button(QMessageBox::Yes);
    QTest::mouseClick(button(removed, "Remove"), Qt::LeftButton);
    ASSERT_FALSE(removed.isNull());
    EXPECT_EQ(removed->parentWidget(), nullptr);  // off the page
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(removed.isNull());
    EXPECT_EQ(cards(shown).size(), 3u);
    EXPECT_TRUE(answers.errors.empty());
}

// Filling the list again (the box ticked, or the page opened anew) shows each
// paper file as it is on disk then, whether its card was on the list or not.
TEST_F(PapersPageTest, FilledAgainTheListShowsEachFileAsItIsNow)
{
    add_paper({.id = "sums", .title = "Sums"});
    const QString words = add_paper({.id = "words", .title = "Words"}).package_path;
    add_paper({.id = "hard", .title = "Hard sums", .grade = 3});
    PapersPage* shown = open(mia);
    QCheckBox* box = grade_box(shown);
    box->setChecked(true);
    box->setChecked(false);
    EXPECT_EQ(shown_texts(card(shown, "Sums")).value(2), "2 questions" + DOT + "2 marks" + DOT + "No time limit");

    write_paper({.id = "sums", .title = "Sums", .duration = 15, .marks = {1, 1, 1}});
    write_paper({.id = "hard", .title = "Harder sums", .grade = 3});
    QFile::remove(words);
    box->setChecked(true);
    const QString changed = "3 questions" + DOT + "3 marks" + DOT + "15 minutes";
    EXPECT_EQ(shown_texts(card(shown, "Sums")).value(2), changed);
    EXPECT_TRUE(card(shown, "Harder sums"));
    const auto gone = [](const std::vector<QStringList>& lines) {
        for (const QStringList& card_lines : lines)
            if (card_lines.size() == 1 && card_lines[0].startsWith("Words could not be opened: ")) return true;
        return false;
    };
    EXPECT_TRUE(gone(card_lines(shown)));

    box->setChecked(false);
    write_paper({.id = "words", .title = "Words", .subject = "english"});
    PapersPage* again = open(mia);
    EXPECT_EQ(shown_texts(card(again, "Sums")).value(2), changed);
    EXPECT_FALSE(gone(card_lines(again)));
    EXPECT_TRUE(card(again, "Words"));
    EXPECT_TRUE(answers.errors.empty());
}

// A list longer than the screen makes its cards further down as they are
// reached, by scrolling or by Tab: in the end every listed paper has its card,
// in the list's order, a broken file far down shows its line, and a list filled
// again after a removal keeps every card it had.
TEST_F(PapersPageTest, ALongListShowsEveryCardInOrderAsItIsReached)
{
    add_paper({.id = "made", .title = "A made test"}, storage::ORIGIN_GENERATED, mia.id);
    for (int i = 0; i < 70; ++i) {
        const QString number = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        add_paper({.id = "p" + number, .title = "Paper " + number});
    }
    QFile::remove(add_paper({.id = "broken", .title = "Paper 99"}).package_path);
    QStringList listed;
    for (const auto& record : db->list_papers(mia.grade, true, mia.id)) listed << record.title;
    ASSERT_EQ(listed.size(), 72);
    ASSERT_EQ(listed.back(), "Paper 99");
    // The titles of the cards on the list, top to bottom.
    const auto titles = [](PapersPage* shown) {
        QStringList out;
        const QLayout* list = cards(shown).front()->parentWidget()->layout();
        for (int i = 0; i < list->count(); ++i)
            if (auto* item = list->itemAt(i)->widget(); item && item->objectName() == QStringLiteral("Card")) {
                const QStringList lines = shown_texts(item);
                out << (lines.size() == 1 ? lines[0].section(QStringLiteral(" could not be opened: "), 0, 0)
                                          : lines.value(1));
            }
        return out;
    };

    PapersPage* shown = open(mia);
    QScrollBar* bar = shown->findChild<QScrollArea*>()->verticalScrollBar();
    ilvor::testing::wait_until(
        [&] {
            bar->setValue(bar->maximum());
            return titles(shown).size() >= listed.size();
        },
        "every card, scrolled to the bottom again and again,");
    EXPECT_EQ(titles(shown), listed);

    // Tab reaches the Start button of every paper from the top of a new page.
    shown = open(mia);
    QApplication::setActiveWindow(window.get());
    grade_box(shown)->setFocus(Qt::TabFocusReason);
    QSet<QString> started;
    for (int press = 0; press < 400 && started.size() < listed.size() - 1; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
        auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
        if (focused && focused->text() == QStringLiteral("Start test"))
            started << shown_texts(focused->parentWidget()).value(1);
    }
    EXPECT_EQ(started.size(), listed.size() - 1);  // all but the broken one
    EXPECT_EQ(titles(shown), listed);

    answers.next_button(QMessageBox::Yes);
    QTest::mouseClick(button(card(shown, "A made test"), "Remove"), Qt::LeftButton);
    listed.removeFirst();
    EXPECT_EQ(titles(shown), listed);
    EXPECT_TRUE(answers.errors.empty());
}

// Opening the list reads the files of the cards it makes; a card further down
// is made from its file as the file is when the card is reached.
TEST_F(PapersPageTest, ACardFurtherDownShowsItsFileAsItIsWhenReached)
{
    QStringList paths;
    for (int i = 0; i < 60; ++i)
        paths << add_paper({.id = QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')),
                            .title = QStringLiteral("Paper %1").arg(i, 2, 10, QLatin1Char('0'))})
                     .package_path;
    PapersPage* shown = open(mia);
    const auto has_line = [&](const QString& start) {
        for (const QStringList& lines : card_lines(shown))
            if (lines.value(0).startsWith(start) || lines.value(1).startsWith(start)) return true;
        return false;
    };
    ASSERT_LT(cards(shown).size(), 60u);
    ASSERT_FALSE(has_line("Paper 59"));
    QFile::remove(paths.back());
    write_paper({.id = "p58", .title = "Paper 58, rewritten"});

    QScrollBar* bar = shown->findChild<QScrollArea*>()->verticalScrollBar();
    ilvor::testing::wait_until(
        [&] {
            bar->setValue(bar->maximum());
            return cards(shown).size() >= 60u;
        },
        "all 60 cards, scrolled to the bottom again and again,");
    ASSERT_EQ(cards(shown).size(), 60u);
    EXPECT_TRUE(has_line("Paper 58, rewritten"));
    EXPECT_TRUE(has_line("Paper 59 could not be opened: "));
    EXPECT_TRUE(answers.errors.empty());
}

// A window so tall that the cards made first leave room below them shows the
// rest without a scroll.
TEST_F(PapersPageTest, AViewTallerThanTheFirstCardsShowsTheRest)
{
    for (int i = 0; i < 60; ++i) add_paper({.id = QStringLiteral("p%1").arg(i), .title = QStringLiteral("Paper %1").arg(i)});
    window->resize(1200, 9000);
    PapersPage* shown = open(mia);
    ilvor::testing::wait_until([&] { return cards(shown).size() >= 60u; }, "all 60 cards on a view taller than them");
    EXPECT_EQ(cards(shown).size(), 60u);
}

// Ticking the box on a long list shows the first cards of the other grades at
// once, laid out one below the other, as many as fill the view and the screen
// below it; the rest are made as they are scrolled to.
TEST_F(PapersPageTest, TickedOnALongListTheCardsFillingTheViewAreLaidOutInOrder)
{
    for (int i = 0; i < 60; ++i)
        add_paper({.id = QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')),
                   .title = QStringLiteral("Paper %1").arg(i, 2, 10, QLatin1Char('0')), .grade = 2});
    window->resize(1100, 780);
    PapersPage* shown = open(mia);
    QApplication::processEvents();
    grade_box(shown)->setChecked(true);
    const QWidget* view = shown->findChild<QScrollArea*>()->viewport();
    ilvor::testing::wait_until([&] { return lowest_card_bottom(shown) >= 2 * view->height() - 60; },
                               "cards laid out over the view and the screen below it");

    const QLayout* list = cards(shown).front()->parentWidget()->layout();
    QStringList titles;
    int bottom = -1;
    for (int i = 0; i < list->count(); ++i) {
        QWidget* card = list->itemAt(i)->widget();
        if (!card || card->objectName() != QStringLiteral("Card")) continue;
        SCOPED_TRACE(titles.size());
        EXPECT_TRUE(card->isVisible());
        EXPECT_GT(card->height(), 0);
        EXPECT_GT(card->y(), bottom);
        bottom = card->geometry().bottom();
        titles << shown_texts(card).value(1);
    }
    EXPECT_GE(bottom, 2 * view->height() - 60);
    EXPECT_LT(titles.size(), 24);
    EXPECT_EQ(titles.front(), QStringLiteral("Paper 00"));
    EXPECT_EQ(titles.back(), QStringLiteral("Paper %1").arg(titles.size() - 1, 2, 10, QLatin1Char('0')));
    EXPECT_TRUE(answers.errors.empty());
}

// Ticking the box keeps the cards of the child's papers that stay at the top
// of the list, and deletes the others before it makes any new card, so that
// the page never holds more cards than it shows after the tick.
TEST_F(PapersPageTest, TickedTheBoxKeepsTheCardsStillOnTopAndDropsTheRestBeforeMakingNewOnes)
{
    // Counts the cards on the page each time a card is put on the list.
    struct MostCards : QObject {
        QWidget* page = nullptr;
        std::size_t most = 0;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::ChildAdded
                && static_cast<QChildEvent*>(event)->child()->objectName() == QStringLiteral("Card"))
                most = std::max(most, cards(page).size());
            return QObject::eventFilter(watched, event);
        }
    };
    // The own cards, by title, as they are before ticking the box.
    const auto own_cards = [](PapersPage* shown) {
        std::map<QString, QPointer<QFrame>> by_title;
        for (QFrame* frame : cards(shown)) by_title[shown_texts(frame).value(1)] = frame;
        return by_title;
    };

    window->resize(1100, 780);
    const storage::Student ben = db->add_student(QStringLiteral("Ben"), 2);
    for (int i = 0; i < 30; ++i)
        add_paper({.id = QStringLiteral("one%1").arg(i, 2, 10, QLatin1Char('0')),
                   .title = QStringLiteral("One %1").arg(i, 2, 10, QLatin1Char('0')), .grade = 1});
    for (int i = 0; i < 3; ++i)
        add_paper({.id = QStringLiteral("two%1").arg(i), .title = QStringLiteral("Two %1").arg(i), .grade = 2});

    // Ben's grade comes after a screenful of grade 1: none of his cards stays.
    PapersPage* shown = open(ben);
    QApplication::processEvents();
    const auto bens = own_cards(shown);
    ASSERT_EQ(bens.size(), 3u);
    MostCards watch;
    watch.page = shown;
    shown->findChild<QScrollArea*>()->widget()->installEventFilter(&watch);
    DatabasePeek::StatementLog log(*db);
    grade_box(shown)->setChecked(true);
    // One listing of the papers, whatever the child's history: none of it is read.
    EXPECT_EQ(log.statements.size(), 1u);
    EXPECT_EQ(log.count("FROM papers"), 1);
    const std::size_t made = cards(shown).size();
    EXPECT_GT(made, 3u);
    EXPECT_LT(made, 33u);
    EXPECT_EQ(shown_texts(cards(shown).front()).value(1), QStringLiteral("One 00"));
    EXPECT_EQ(watch.most, made);
    for (const auto& [title, card] : bens) EXPECT_TRUE(card.isNull()) << title.toStdString();
    ilvor::testing::let_delay_pass(100);
    EXPECT_EQ(cards(shown).size(), made);  // the rest wait until they are scrolled to

    // Mia's grade comes first: every card she had stays as it is.
    shown = open(mia);
    ilvor::testing::wait_until([&] { return cards(shown).size() >= made; }, "Mia's cards over her view");
    const auto mias = own_cards(shown);
    ASSERT_GE(mias.size(), made);
    grade_box(shown)->setChecked(true);
    EXPECT_EQ(cards(shown).size(), mias.size());
    for (const auto& [title, card] : mias) {
        ASSERT_FALSE(card.isNull()) << title.toStdString();
        EXPECT_EQ(card->parentWidget(), shown->findChild<QScrollArea*>()->widget());
    }
    EXPECT_TRUE(answers.errors.empty());
}

// The page opened on a long list makes the cards of its top once it is on
// screen, not the whole list: the window may show it before it is laid out.
TEST_F(PapersPageTest, OpenedOnALongListThePageMakesOnlyTheCardsOfItsTop)
{
    for (int i = 0; i < 30; ++i)
        add_paper({.id = QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')),
                   .title = QStringLiteral("Paper %1").arg(i, 2, 10, QLatin1Char('0'))});
    window->resize(1100, 780);
    PapersPage* shown = open(mia);
    const QWidget* view = shown->findChild<QScrollArea*>()->viewport();
    ilvor::testing::wait_until([&] { return lowest_card_bottom(shown) >= 2 * view->height() - 60; },
                               "cards laid out over the view and the screen below it");
    ilvor::testing::let_delay_pass(100);  // for cards that should not come
    const std::vector<QFrame*> made = cards(shown);
    EXPECT_LT(made.size(), 24u);
    EXPECT_GE(made.back()->geometry().bottom(), 2 * view->height() - 60);
    EXPECT_TRUE(answers.errors.empty());
}

// Mended: the box came back cleared each time the page was opened again.
TEST_F(PapersPageTest, TheGradeBoxStaysTickedWhileTheProgramRuns)
{
    add_family_papers();
    grade_box(open(mia))->setChecked(true);
    window->show_profile(mia);
    window->show_home();
    PapersPage* again = open(mia);
    EXPECT_TRUE(grade_box(again)->isChecked());
    EXPECT_TRUE(card(again, "Hard sums"));
    grade_box(again)->setChecked(false);
    EXPECT_FALSE(grade_box(open(mia))->isChecked());
    grade_box(open(mia))->setChecked(true);

    // A new run of the program starts with the box cleared.
    window = std::make_unique<main_window::MainWindow>(db);
    EXPECT_FALSE(grade_box(open(mia))->isChecked());
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(PapersPageTest, WithoutPapersTheNoteNamesTheChildsOwnGradeTickedOrNot)
{
    const storage::Student zed = db->add_student(QStringLiteral("Zed"), 7);
    PapersPage* shown = open(zed);
    const QString note = QStringLiteral("There are no tests for Grade 7 yet. Tick the box above to see other grades.");
    EXPECT_TRUE(cards(shown).empty());
    EXPECT_TRUE(shown_texts(shown).contains(note));

    grade_box(shown)->setChecked(true);
    EXPECT_TRUE(shown_texts(shown).contains(note));

    add_paper({.id = "hard", .title = "Hard sums", .grade = 2});
    grade_box(shown)->setChecked(false);
    grade_box(shown)->setChecked(true);
    EXPECT_FALSE(shown_texts(shown).contains(note));
    EXPECT_EQ(cards(shown).size(), 1u);
}

TEST_F(PapersPageTest, APaperThatCannotBeLoadedShowsOnlyItsErrorLine)
{
    add_paper({.id = "good", .title = "Good paper"});
    const QString missing = add_paper({.id = "gone", .title = "Gone paper"}).package_path;
    QFile::remove(missing);
    const QString garbled = add_paper({.id = "garbled", .title = "Garbled paper"}).package_path;
    const QString invalid = add_paper({.id = "invalid", .title = "Invalid paper"}).package_path;
    for (const auto& [path, text] : {std::pair{garbled, QByteArray("{ not json")},
                                     std::pair{invalid, QByteArray(R"({"paper_id": "invalid"})")}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    PapersPage* shown = open(mia);
    EXPECT_TRUE(answers.errors.empty());
    std::map<QString, QString> problems;  // title to the error line of its card
    for (const char* title : {"Gone paper", "Garbled paper", "Invalid paper"}) {
        SCOPED_TRACE(title);
        QFrame* broken = nullptr;
        for (QFrame* c : cards(shown))
            if (shown_texts(c).first().startsWith(title)) broken = c;
        ASSERT_NE(broken, nullptr);
        const QStringList lines = shown_texts(broken);
        ASSERT_EQ(lines.size(), 1);
        const QString prefix = title + QStringLiteral(" could not be opened: ");
        EXPECT_TRUE(lines[0].startsWith(prefix)) << lines[0].toStdString();
        problems[title] = lines[0].mid(prefix.size());
        EXPECT_TRUE(broken->findChildren<QPushButton*>().empty());
    }
    EXPECT_FALSE(problems["Gone paper"].isEmpty());
    EXPECT_FALSE(problems["Garbled paper"].isEmpty());
    EXPECT_TRUE(problems["Invalid paper"].startsWith("Invalid question paper:"));
    EXPECT_TRUE(has_button(card(shown, "Good paper"), "Start test"));
}

// Removing a test by the keyboard keeps the focus in the list, on the card
// that took the removed one's place (its Remove, else its Start test), or on
// the box above the list once it is empty; never on the header's Home.
TEST_F(PapersPageTest, RemovingATestByTheKeyboardLeavesTheFocusOnTheNeighbouringCard)
{
    add_family_papers();
    const storage::Student zoe = db->add_student(QStringLiteral("Zoe"), 5);
    add_paper({.id = "zoes", .title = "Zoe's test", .grade = 5, .marks = {1}}, storage::ORIGIN_GENERATED, zoe.id);
    struct Step {
        const storage::Student* child;
        const char* removed;
        const char* next_card;  // none: the box above the list
        const char* next_button;
    };
    const Step steps[] = {
        {&mia, "My test", "Family test", "Remove"},
        {&mia, "Family test", "Words", "Start test"},
        {&zoe, "Zoe's test", nullptr, nullptr},
    };
    window->resize(1024, 560);
    window->show();
    QApplication::setActiveWindow(window.get());
    const storage::Student* opened = nullptr;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.removed);
        if (opened != step.child) open(*step.child);
        opened = step.child;
        QApplication::processEvents();  // the page shown, on its first choice
        PapersPage* shown = page<PapersPage>();
        QPushButton* remove = button(card(shown, step.removed), "Remove");
        remove->setFocus(Qt::TabFocusReason);
        answers.next_button(QMessageBox::Yes);
        QTest::keyClick(remove, Qt::Key_Space);
        QApplication::processEvents();
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        if (!step.next_card) {
            EXPECT_EQ(focused, grade_box(shown));
            continue;
        }
        auto* pressed = qobject_cast<QPushButton*>(focused);
        ASSERT_NE(pressed, nullptr) << focused->metaObject()->className();
        EXPECT_EQ(pressed->text(), QString::fromUtf8(step.next_button));
        EXPECT_TRUE(card(shown, step.next_card)->isAncestorOf(pressed));
        EXPECT_TRUE(in_view(pressed));
    }
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(PapersPageTest, RemovingAMadeTestAsksFirstAndKeepsTheResults)
{
    add_family_papers();
    finish_attempt(mia, "family", {{"q1", 1.0}});
    PapersPage* shown = open(mia);

    answers.next_key(Qt::Key_Return);  // No, the default
    QTest::mouseClick(button(card(shown, "Family test"), "Remove"), Qt::LeftButton);
    EXPECT_EQ(answers.last().title, QStringLiteral("Remove test"));
    EXPECT_EQ(answers.last().text, QStringLiteral("Remove \"Family test\"? Your results are kept."));
    EXPECT_EQ(cards(shown).size(), 4u);

    // The removal runs behind the busy bar.
    ilvor::testing::IndicatorWatch busy;
    answers.next_button(QMessageBox::Yes);
    QTest::mouseClick(button(card(shown, "Family test"), "Remove"), Qt::LeftButton);
    EXPECT_EQ(busy.words, QStringList{QStringLiteral("Removing the paper\u2026")});
    EXPECT_EQ(cards(shown).size(), 3u);
    for (const QStringList& lines : card_lines(shown)) EXPECT_FALSE(lines.contains("Family test"));
    // Gone for every child, while Mia's result of it stays.
    for (const auto& record : db->list_papers(std::nullopt, true, leo.id)) EXPECT_NE(record.paper_id, "family");
    ASSERT_EQ(db->list_attempts(mia.id).size(), 1u);
    EXPECT_EQ(db->list_attempts(mia.id)[0].paper_id, QStringLiteral("family"));
    EXPECT_EQ(page<PapersPage>(), shown);
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(PapersPageTest, WithoutPracticeReadyAsksYesOrNoWithTheTimeLimit)
{
    settings::set(*db, settings::PRACTICE_MODE, false);
    struct Case {
        std::optional<long long> duration;
        QString card_time, sentence;
    };
    const std::vector<Case> cases = {
        {30, "30 minutes", "You will have 30 minutes."},
        {std::nullopt, "No time limit", "There is no time limit."},
        {0, "No time limit", "There is no time limit."},
        {-5, "No time limit", "There is no time limit."},  // read as no limit, as the exam page does
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card_time.toStdString());
        db->remove_paper(QStringLiteral("timed"));
        add_paper({.id = "timed", .title = "Timed", .duration = c.duration, .marks = {1}});
        PapersPage* shown = open(mia);
        EXPECT_TRUE(shown_texts(shown).contains("1 question" + DOT + "1 mark" + DOT + c.card_time));

        answers.next_button(QMessageBox::No);
        QTest::mouseClick(button(shown, "Start test"), Qt::LeftButton);
        EXPECT_EQ(answers.last().title, QStringLiteral("Ready?"));
        EXPECT_EQ(answers.last().text, "Start \"Timed\"?\n\n" + c.sentence);
        EXPECT_EQ(page<PapersPage>(), shown);

        // Starting loses nothing: Return alone starts.
        answers.next_key(Qt::Key_Return);
        QTest::mouseClick(button(shown, "Start test"), Qt::LeftButton);
        EXPECT_NE(page<pages::ExamPage>(), nullptr);
    }
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(PapersPageTest, WithPracticeTheChildChoosesTestPracticeOrCancel)
{
    add_paper({.id = "sums", .title = "Sums", .duration = 20});
    // Presses the button with this text in the box (or Escape for ""), noting the box.
    QString text;
    QStringList buttons;
    auto press = [&](const QString& choice) {
        return [&, choice](QDialog& dialog) {
            auto& box = dynamic_cast<QMessageBox&>(dialog);
            text = box.text();
            buttons.clear();
            for (QAbstractButton* b : box.buttons()) buttons << b->text();
            EXPECT_EQ(box.icon(), QMessageBox::NoIcon);
            EXPECT_EQ(box.windowTitle(), QStringLiteral("Ready?"));
            EXPECT_EQ(box.textFormat(), Qt::RichText);
            if (choice.isEmpty()) {
                box.show();
                QTest::keyClick(&box, Qt::Key_Escape);
            } else {
                for (QAbstractButton* b : box.buttons())
                    if (b->text() == choice) b->click();
            }
            return box.result();
        };
    };

    for (const char* choice : {"Cancel", ""}) {
        PapersPage* shown = open(mia);
        answers.next_dialog(press(choice));
        QTest::mouseClick(button(shown, "Start test"), Qt::LeftButton);
        EXPECT_EQ(page<PapersPage>(), shown) << choice;
    }
    QTextDocument rendered;
    rendered.setHtml(text);
    EXPECT_EQ(rendered.toPlainText(),
              QStringLiteral("Sums\n\nHow do you want to do it?\n\nTest: like a real exam. You will have 20 minutes.\n"
                             "Practice: check each answer as you go, and try again if it's wrong. No timer."));
    EXPECT_TRUE(buttons.contains("Test") && buttons.contains("Practice") && buttons.contains("Cancel"));

    for (const char* choice : {"Practice", "Test"}) {
        PapersPage* shown = open(mia);
        answers.next_dialog(press(choice));
        QTest::mouseClick(button(shown, "Start test"), Qt::LeftButton);
        EXPECT_NE(page<pages::ExamPage>(), nullptr) << choice;
    }
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(PapersPageTest, TitlesAndNamesWithMarkupShowAsTyped)
{
    const QString odd = QStringLiteral("<b>&amp; <i>x</i>");
    const storage::Student child = db->add_student(odd, 1);
    add_paper({.id = "odd", .title = odd});
    PapersPage* shown = open(child);

    EXPECT_EQ(window->page_title_text(), "Tests for " + odd);
    const QStringList texts = shown_texts(shown);
    EXPECT_TRUE(texts.contains("Hi " + odd + "! Pick a test."));
    EXPECT_TRUE(texts.contains(odd));

    QString plain;
    answers.next_dialog([&](QDialog& dialog) {
        QTextDocument rendered;
        rendered.setHtml(dynamic_cast<QMessageBox&>(dialog).text());
        plain = rendered.toPlainText();
        return int(QDialog::Rejected);
    });
    QTest::mouseClick(button(shown, "Start test"), Qt::LeftButton);
    EXPECT_TRUE(plain.startsWith(odd + "\n\nHow do you want to do it?")) << plain.toStdString();
}

TEST_F(PapersPageTest, ThePapersFileGoneAtStartIsReportedAndNothingIsAsked)
{
    const QString path = add_paper({.id = "sums", .title = "Sums"}).package_path;
    PapersPage* shown = open(mia);
    QFile::remove(path);
    QTest::mouseClick(button(shown, "Start test"), Qt::LeftButton);
    EXPECT_TRUE(answers.errors.empty());
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].text, "Sums could not be opened: No such file or directory: " + path);
    EXPECT_TRUE(answers.dialogs.empty());
    EXPECT_EQ(page<PapersPage>(), shown);
}

TEST_F(PapersPageTest, PrintingABlankPaperOpensItsPreviewAndStaysOnThePage)
{
    add_paper({.id = "sums", .title = "Sums"});
    PapersPage* shown = open(mia);
    QTest::mouseClick(button(shown, "Print blank paper"), Qt::LeftButton);
    EXPECT_EQ(answers.dialogs, std::vector<QString>{QStringLiteral("Print - Sums")});
    EXPECT_EQ(page<PapersPage>(), shown);
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(PapersPageTest, TheTopRowLeadsToTheOtherPages)
{
    struct Case {
        QString button;
        std::function<bool()> arrived;
    };
    const std::vector<Case> cases = {
        {"My dashboard", [this] { return page<pages::ProfilePage>() != nullptr; }},
        {"My results", [this] { return page<pages::HistoryPage>() != nullptr; }},
        {"Change child", [this] { return page<pages::StudentsPage>() != nullptr; }},
    };
    for (const Case& c : cases) {
        PapersPage* shown = open(mia);
        QTest::mouseClick(button(shown, c.button), Qt::LeftButton);
        EXPECT_TRUE(c.arrived()) << c.button.toStdString();
    }

    PapersPage* shown = open(mia);
    auto* avatar = shown->findChild<QToolButton*>();
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(avatar->toolTip(), QStringLiteral("My dashboard"));
    EXPECT_EQ(avatar->iconSize(), QSize(64, 64));
    QTest::mouseClick(avatar, Qt::LeftButton);
    EXPECT_NE(page<pages::ProfilePage>(), nullptr);
    EXPECT_TRUE(answers.errors.empty());

    // "Make my own test" hands the child to the window's test making, which runs
    // its dialog (rejected here); until that is built, it reports why not.
    shown = open(mia);
    QTest::mouseClick(button(shown, "Make my own test"), Qt::LeftButton);
    EXPECT_EQ(answers.errors.size() + answers.dialogs.size(), 1u);
}

TEST_F(PapersPageTest, MakeMyOwnTestIsOfferedOnlyWhenTheParentAllowsIt)
{
    for (bool allowed : {true, false}) {
        settings::set(*db, settings::CHILDREN_MAKE_TESTS, allowed);
        PapersPage* shown = open(mia);
        EXPECT_EQ(has_button(shown, "Make my own test"), allowed);
        for (const char* text : {"My dashboard", "My results", "Change child"})
            EXPECT_TRUE(has_button(shown, text));
    }
}

}  // namespace
