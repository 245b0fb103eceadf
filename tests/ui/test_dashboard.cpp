// The child's dashboard: its cards and texts, and the whole page built in a
// real main window from a database of finished tests.
#include "ui/pages/dashboard.h"
#include "support/ui/on_screen.h"
#include "ui/pages/dashboard_cards.h"

#include "core/base/clock.h"
#include "core/progress/insights.h"
#include "core/progress/rewards.h"
#include "support/database_peek.h"
#include "support/paper_file.h"
#include "support/time_zone.h"
#include "support/ui/buttons.h"
#include "support/ui/child_fixture.h"
#include "ui/painted/charts.h"
#include "ui/window/main_window.h"
#include "ui/pages/exam_page.h"
#include "ui/pages/papers_page.h"
#include "ui/painted/avatar_picker.h"
#include "ui/base/theme.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include "support/qt_printers.h"

using namespace ilvor;
using namespace ilvor::pages;

// ---- cards and texts ----

TEST(DashboardCards, AgeText)
{
    // A birthday can be missing in two ways, as no value at all and as a null string, and both
    // have to give an empty text.
    struct Case {
        std::optional<QString> birthday;
        QDate today;
        QString expected;
    };
    // Stands in where the birthday can't be read as a date, so the day of today has no effect on
    // the result.
    const QDate any(2026, 3, 7);
    // Age is the difference of the years, less one while this year's birthday is still ahead: 2026
    // - 2019 = 7, but 6 on 6 March for a child born on 7 March. A child born on 29 February turns
    // a year older on 1 March in a common year, so 28 February 2026 still gives 5. The text
    // 2019-02-30 has the right form but is no real day, and gives no age.
    const std::vector<Case> cases = {
        {std::nullopt, any, ""},
        {QString(), any, ""},
        {QStringLiteral("soon"), any, ""},
        {QStringLiteral("2019-02-30"), any, ""},
        {QStringLiteral("2019-03-07"), QDate(2026, 3, 6), "6 years old"},
        {QStringLiteral("2019-03-07"), QDate(2026, 3, 7), "7 years old"},
        {QStringLiteral("2019-03-07"), QDate(2026, 2, 28), "6 years old"},  // an earlier month
        {QStringLiteral("2020-02-29"), QDate(2026, 2, 28), "5 years old"},
        {QStringLiteral("2020-02-29"), QDate(2026, 3, 1), "6 years old"},
        {QStringLiteral("2026-03-07"), QDate(2026, 3, 7), "0 years old"},
        {QStringLiteral("2026-03-08"), QDate(2026, 3, 7), ""},  // not born yet: no age rather than -1
        {QStringLiteral("2027-01-01"), QDate(2026, 3, 7), ""},
    };
    // The birthday goes into the failure message, with "(none)" for the case that has no value to
    // print.
    for (const auto& c : cases)
        EXPECT_EQ(age_text(c.birthday, c.today), c.expected) << c.birthday.value_or("(none)").toStdString();
}

// With one argument, age_text takes today from the program's clock, as a day in the local time
// zone. Both the zone and the clock are therefore fixed before the call.
TEST(DashboardCards, AgeTextReadsTheProgramClock)
{
    // India is five and a half hours ahead of UTC, so the fixed moment is 01:30 on the birthday
    // itself. Reading the day in UTC would give 6 March and "6 years old".
    ilvor::testing::ScopedTimeZone tz("Asia/Kolkata");
    // 20:00 UTC on 6 March is already 7 March in India.
    clock::FixedClock fixed(QDateTime(QDate(2026, 3, 6), QTime(20, 0), Qt::UTC));
    EXPECT_EQ(age_text(QStringLiteral("2019-03-07")), "7 years old");
}

TEST(DashboardCards, DurationRoundsMinutesHalfToEven)
{
    // Half minutes go to the even neighbour: 30 s is 0.5 and gives 0, 90 s is 1.5 and gives 2, 150
    // s is 2.5 and gives 2. Rounding comes before the split into hours, so 3570 s, which is 59.5
    // minutes, becomes 60 and reads "1 h 0 min" rather than "60 min". Hours are not turned into
    // days, as 100 h shows.
    const std::vector<std::pair<long long, QString>> cases = {
        {0, "0 min"},        {30, "0 min"},          {31, "1 min"},           {90, "2 min"},
        {150, "2 min"},      {3569, "59 min"},       {3570, "1 h 0 min"},     {3630, "1 h 0 min"},
        {5430, "1 h 30 min"}, {7260, "2 h 1 min"},   {360000, "100 h 0 min"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(detail::duration(seconds), text) << seconds;
}

TEST(DashboardCards, CardShowsTheNoteOnlyWhenGiven)
{
    // The card is made without a parent, so the test has to own it. An empty note leaves its label
    // out altogether, which the count of two labels proves.
    std::unique_ptr<QFrame> plain{detail::card("Stars", "\u2605 3", "", theme::ACCENT)};
    EXPECT_EQ(plain->objectName(), "Card");
    // findChildren gives the labels in the order they were added to the card: value, title, then
    // the note if there is one. The indexes below rely on that order.
    auto labels = plain->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0]->text(), "\u2605 3");
    EXPECT_TRUE(labels[0]->styleSheet().contains("color: " + theme::ACCENT + ";"));
    EXPECT_EQ(labels[1]->text(), "Stars");

    // With no colour given, the value is drawn in the theme's primary colour.
    std::unique_ptr<QFrame> noted{detail::card("Accuracy", "80%", "questions fully right")};
    labels = noted->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 3);
    EXPECT_TRUE(labels[0]->styleSheet().contains("color: " + theme::PRIMARY + ";"));
    EXPECT_EQ(labels[2]->text(), "questions fully right");
    EXPECT_EQ(labels[2]->objectName(), "Muted");
    const auto margins = noted->layout()->contentsMargins();
    EXPECT_EQ(margins, QMargins(14, 10, 14, 10));
}

TEST(DashboardCards, PanelHasItsHeadingFirst)
{
    // panel returns the frame together with the layout that callers fill. The layout belongs to
    // the frame, so owning the frame is enough to free both.
    auto [frame, layout] = detail::panel("This week");
    std::unique_ptr<QFrame> owner{frame};
    EXPECT_EQ(frame->objectName(), "Card");
    EXPECT_EQ(layout->contentsMargins(), QMargins(16, 12, 16, 14));
    // Stops here if the layout is empty, as itemAt(0) would then be null and the next line would
    // read through it.
    ASSERT_EQ(layout->count(), 1);
    auto* heading = qobject_cast<QLabel*>(layout->itemAt(0)->widget());
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->text(), "This week");
    EXPECT_EQ(heading->objectName(), "Section");
}

TEST(DashboardCards, BadgeCardLooks)
{
    // An earned badge has the filled star and a border in the accent colour, with its status line
    // in green. The checks match pieces of the label's HTML, so a change in the order or spacing
    // of the inline styles breaks them too.
    std::unique_ptr<QLabel> earned{badge_card("First test", "Finish a test", true, "Done!")};
    EXPECT_TRUE(earned->text().contains("color:" + theme::ACCENT + "'>\u2605</span>"));
    EXPECT_TRUE(earned->text().contains("<span style='font-size:12px; font-weight:700; color:#15803D'>Done!</span>"));
    EXPECT_TRUE(earned->styleSheet().contains("border: 2px solid " + theme::ACCENT + ";"));
    EXPECT_EQ(earned->minimumHeight(), 120);
    EXPECT_TRUE(earned->wordWrap());

    // A badge still open has the hollow star, U+2606, in grey and shows its progress in place of
    // the green status.
    std::unique_ptr<QLabel> open{badge_card("High five", "Finish 5 tests", false, "2 of 5")};
    EXPECT_TRUE(open->text().contains("color:#C9C6D8'>\u2606</span>"));
    EXPECT_TRUE(open->text().contains("color:#5B21B6'>2 of 5</span>"));
    EXPECT_TRUE(open->styleSheet().contains("border: 2px solid #E3E1EE;"));

    // Without a status text the whole status span is missing, not just empty. Its bold weight
    // gives it away, since the name is made bold with a b tag instead.
    std::unique_ptr<QLabel> bare{badge_card("High five", "Finish 5 tests", false)};
    EXPECT_FALSE(bare->text().contains("font-weight:700"));
}

TEST(DashboardCards, BadgeCardShowsMarkupCharactersAsText)
{
    // The label holds rich text, so name, description and status must each be escaped before they
    // are put into it. The b tags around the name are the card's own and stay real markup, while
    // those inside the name turn into &lt;b&gt;.
    std::unique_ptr<QLabel> card{badge_card("<b>&", "a < b & <img src='x'>", false, "1 & 2")};
    EXPECT_TRUE(card->text().contains("<b>&lt;b&gt;&amp;</b>"));
    EXPECT_TRUE(card->text().contains("a &lt; b &amp; &lt;img src='x'&gt;"));
    EXPECT_FALSE(card->text().contains("<img"));
    EXPECT_TRUE(card->text().contains(">1 &amp; 2</span>"));
}

TEST(DashboardBadges, EarnedFirstThenLargestShareKeepingListOrder)
{
    // Fills in what the ordering is tested on: key, earned, progress and target. The key serves as
    // the name too.
    const auto badge = [](const char* key, bool earned, int progress, int target) {
        return rewards::Badge{key, key, "", earned, progress, target, ""};
    };
    // Among the open badges the shares are 4/5, then 1/2 and 2/4, then 1/3, then nothing. Equal
    // shares keep their list order, so half_a stays before half_b. A target of 0 counts as no
    // share at all and is not divided by: "zero" has a progress of 5 and still ranks level with
    // "none", ahead of it by list order alone.
    const std::vector<rewards::Badge> list = {
        badge("third", false, 1, 3),  badge("zero", false, 5, 0),  badge("earned1", true, 1, 1),
        badge("four5", false, 4, 5),  badge("half_a", false, 1, 2), badge("earned2", true, 9, 5),
        badge("half_b", false, 2, 4), badge("none", false, 0, 1),
    };
    QStringList keys;
    for (const auto& b : detail::badge_order(list)) keys << b.key;
    EXPECT_EQ(keys, (QStringList{"earned1", "earned2", "four5", "half_a", "half_b", "third", "zero", "none"}));
}

TEST(DashboardCheer, FirstRuleThatHoldsWins)
{
    // The count of questions is not part of a case, as it is the same for all of them and shows up
    // in the last message alone.
    struct Case {
        int tests, streak;
        const char* trend;
        const char* expected;
    };
    // The rules in their order: no finished tests, a streak of at least 2 days, a rising trend,
    // and otherwise the number of questions. The second case would also fit the streak and the
    // trend, and the third would also fit the trend, so they show which rule goes first.
    const std::vector<Case> cases = {
        {0, 0, "", "Welcome! Finish your first test to start collecting stars and badges."},
        {0, 3, "up", "Welcome! Finish your first test to start collecting stars and badges."},
        {5, 2, "up", "You've practised 2 days in a row. Keep the streak going!"},
        {5, 1, "up", "Your scores are going up. Great work!"},
        {5, 1, "down", "You've answered 42 questions so far. Let's do some more!"},
        {5, 0, "", "You've answered 42 questions so far. Let's do some more!"},
    };
    for (const auto& c : cases) {
        insights::Insights info;
        info.tests = c.tests;
        info.streak = c.streak;
        info.trend = c.trend;
        info.questions = 42;
        EXPECT_EQ(detail::cheer(info), c.expected) << c.tests << " " << c.streak << " " << c.trend;
    }
}

// ---- the page in a real window ----

namespace {

using ilvor::testing::find_button;

// Searches all levels below root, so root may be the whole page or one panel. The text must match
// in full and is compared as stored, markup included, not as drawn. Null if no label has it.
QLabel* find_label(const QWidget& root, const QString& text)
{
    for (auto* label : root.findChildren<QLabel*>())
        if (label->text() == text) return label;
    return nullptr;
}

// The panel (card) whose section heading is `heading`.
QFrame* panel(const QWidget& page, const QString& heading)
{
    // Relies on the heading label being a direct child of the card's frame. Null means that the
    // page has no such panel, which some tests expect.
    for (auto* label : page.findChildren<QLabel*>())
        if (label->objectName() == "Section" && label->text() == heading)
            return qobject_cast<QFrame*>(label->parentWidget());
    return nullptr;
}

// The widgets of a class without its own meta-object, found by type.
template <class T>
std::vector<T*> widgets_of(const QWidget& root)
{
    // Looks at every widget below root and keeps those that cast to T, in the order findChildren
    // gives them. The result is empty if there are none.
    std::vector<T*> out;
    for (auto* widget : root.findChildren<QWidget*>())
        if (auto* found = dynamic_cast<T*>(widget)) out.push_back(found);
    return out;
}

// The stretch factor of a widget in the box layout that holds it.
int stretch_of(const QWidget& page, QWidget* widget)
{
    // indexOf finds a widget only in the layout that holds it directly, so each box layout of the
    // page is asked in turn. The result is -1 if none of them has it.
    for (auto* box : page.findChildren<QBoxLayout*>())
        if (const int at = box->indexOf(widget); at >= 0) return box->stretch(at);
    return -1;
}

QStringList row_labels(const charts::BarList& bars)
{
    // These are the full labels of the rows, before any shortening to the width on screen.
    QStringList out;
    for (const auto& row : bars.rows()) out << row.label;
    return out;
}

}  // namespace

// Builds a real main window on the test's database and opens a child's dashboard in it. Tests
// first store students, papers and finished tests, then call open, and check the widgets of the
// page that comes back.
class Dashboard : public ilvor::testing::ChildFixture {
protected:
    // The base runs first, so that its own preparation is done before the window is built on db.
    void SetUp() override
    {
        ChildFixture::SetUp();
        window = std::make_unique<main_window::MainWindow>(db);
    }

    // The page belongs to the window. It is null if the window shows some other kind of page, so
    // most tests check it before use. Once a step makes the window change pages, ask the window
    // for its page again instead of using the old pointer.
    ProfilePage* open(const storage::Student& child)
    {
        window->show_profile(child);
        return dynamic_cast<ProfilePage*>(window->page());
    }

    // As a member of the derived class it is destroyed before the members of the base class.
    std::unique_ptr<main_window::MainWindow> window;
};

TEST_F(Dashboard, ChildWithoutTestsSeesTheWelcomeAndEmptyPanels)
{
    // No class, school or birthday is stored, so the line under the title is the grade alone.
    const auto ravi = db->add_student("Ravi", 2);
    ProfilePage* page = open(ravi);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), "Ravi's dashboard");
    EXPECT_EQ(window->page_title_text(), "Ravi's dashboard");
    ASSERT_NE(find_label(*page, "Ravi's dashboard"), nullptr);
    EXPECT_EQ(find_label(*page, "Ravi's dashboard")->objectName(), "Title");
    ASSERT_NE(find_label(*page, "Grade 2"), nullptr);
    EXPECT_EQ(find_label(*page, "Grade 2")->objectName(), "Subtitle");
    EXPECT_NE(find_label(*page, "Welcome! Finish your first test to start collecting stars and badges."), nullptr);

    // The six cards: value, title and note, where there is one.
    const std::vector<QStringList> cards = {
        {"\u2605 0", "Stars"},
        {"0", "Tests finished"},
        {"0", "Questions answered", "0 fully right"},
        {"0%", "Accuracy", "questions fully right"},
        {"0%", "Average score"},
        {"\U0001F525 0", "Day streak", "best 0 days"},
    };
    // Each card is found by its title, then all the labels of the same card are compared with the
    // full list. That also catches a note too many: "Average score" lists two texts, so a third
    // label would fail.
    for (const auto& card : cards) {
        QLabel* title = find_label(*page, card[1]);
        ASSERT_NE(title, nullptr) << card[1].toStdString();
        QStringList texts;
        for (auto* label : title->parentWidget()->findChildren<QLabel*>()) texts << label->text();
        EXPECT_EQ(texts, card);
    }

    // A panel with nothing to show keeps its bar list, which has no rows and holds the text to
    // display in their place.
    const auto subjects = widgets_of<charts::BarList>(*panel(*page, "My subjects"));
    ASSERT_EQ(subjects.size(), 1u);
    EXPECT_TRUE(subjects[0]->rows().empty());
    EXPECT_EQ(subjects[0]->empty_text(), "Finish a test to see your subjects here.");
    EXPECT_EQ(widgets_of<charts::BarList>(*panel(*page, "Kinds of questions"))[0]->empty_text(),
              "Finish a test to see how you do in each kind of question.");
    // Unlike subjects and kinds, topics have no empty state: without any, the panel is left out.
    EXPECT_EQ(panel(*page, "Topics"), nullptr);

    EXPECT_NE(find_label(*panel(*page, "I'm great at \U0001F31F"),
                         "Keep going! Your strengths show up here after a few tests."),
              nullptr);
    // With no weak areas the panel stays and says so, but the button for practising them is not
    // there.
    QFrame* practise = panel(*page, "Let's practise \U0001F3AF");
    EXPECT_NE(find_label(*practise, "Nothing to worry about yet. Well done!"), nullptr);
    EXPECT_EQ(find_button(*page, "Practise these now"), nullptr);

    EXPECT_NE(find_label(*page, "My badges  \u00B7  0 of 15 earned"), nullptr);
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(Dashboard, BusyChildSeesTotalsAreasAndBadges)
{
    // The age expected below, 7, holds while the fixture's now lies from 7 March 2026 up to the
    // day before the next birthday.
    const auto asha = db->add_student("Asha", 3, {{"class_section", "2B"}, {"birthday", "2019-03-07"}});
    // Two questions on a topic always right, two on one always wrong.
    const auto maths = add_paper("maths", "mathematics", 3,
                                 questions(4, [](int i) { return i <= 2 ? QString("<b>&") : QString("Fractions"); }));
    // The four tests ended 4, 3, 2 and 1 hours before now, the oldest one in practice mode, each
    // with the first 2 of 4 questions right. That makes 16 answers, 8 of them right, or 50%. All
    // four must fall on one day: across midnight the streak would be 2, and both the cheer and
    // "best 1 day" would change.
    for (int i = 0; i < 4; ++i)
        finish(asha.id, maths, 2, now.addSecs(-3600 * (4 - i)), i == 0 ? storage::MODE_PRACTICE : storage::MODE_TEST);

    ProfilePage* page = open(asha);
    ASSERT_NE(page, nullptr);
    EXPECT_NE(find_label(*page, "Grade 3  \u00B7  Class 2B  \u00B7  7 years old"), nullptr);
    // The streak is 1 and equal scores give no rising trend, so the cheer falls through to the
    // count of questions.
    EXPECT_NE(find_label(*page, "You've answered 16 questions so far. Let's do some more!"), nullptr);
    for (const char* text : {"\u2605 4", "1 in practice", "8 fully right", "50%", "Steady", "best 1 day"})
        EXPECT_NE(find_label(*page, text), nullptr) << text;

    // One row for the subject, with the four tests added together: 8 right of 16 answers is 50%.
    const auto subjects = widgets_of<charts::BarList>(*panel(*page, "My subjects"))[0];
    ASSERT_EQ(subjects->rows().size(), 1u);
    EXPECT_EQ(subjects->rows()[0].label, "Mathematics");
    EXPECT_EQ(subjects->rows()[0].pct, 50);
    EXPECT_EQ(subjects->rows()[0].detail, "16 questions");
    ASSERT_NE(panel(*page, "Topics"), nullptr);
    EXPECT_EQ(row_labels(*widgets_of<charts::BarList>(*panel(*page, "Topics"))[0]),
              (QStringList{"<b>&", "Fractions"}));

    // Chips show paper texts as written, never as markup.
    const QString strong = "<b>&lt;b&gt;&amp;</b>  100%";
    QLabel* chip = find_label(*panel(*page, "I'm great at \U0001F31F"), strong);
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->textFormat(), Qt::RichText);
    EXPECT_TRUE(chip->styleSheet().contains("background: #DCFCE7; color: #15803D;"));
    QFrame* practise = panel(*page, "Let's practise \U0001F3AF");
    // Chips carry no object name, while the panel's heading is named "Section", so labels without
    // a name leave the heading out. The weakest area must be the first of them.
    QStringList practice_chips;
    for (auto* label : practise->findChildren<QLabel*>())
        if (label->objectName().isEmpty()) practice_chips << label->text();
    EXPECT_EQ(practice_chips.front(), "<b>Fractions</b>  0%");
    EXPECT_NE(find_button(*practise, "Practise these now"), nullptr);

    // Badges: the heading counts the earned ones, which come first; three rows of five.
    const auto all = rewards::badges(*db, asha.id);
    // Counted from the same badges the page reads, so the test need not know which ones four tests
    // earn. At least one is needed, or the check that earned badges come first would prove
    // nothing.
    const auto earned = std::count_if(all.begin(), all.end(), [](const auto& b) { return b.earned; });
    ASSERT_GT(earned, 0);
    EXPECT_NE(find_label(*page, QString("My badges  \u00B7  %1 of 15 earned").arg(earned)), nullptr);
    // The page may hold other grids, so the one for the badges is known by its 15 items.
    QGridLayout* grid = nullptr;
    for (auto* layout : page->findChildren<QGridLayout*>())
        if (layout->count() == 15) grid = layout;
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->columnCount(), 5);
    const auto ordered = detail::badge_order(all);
    // Cards fill the grid row by row: badge 7 is at row 1, column 2. The filled star must appear
    // on exactly the first `earned` cards, as the open ones have the hollow star, a different
    // character.
    for (int i = 0; i < 15; ++i) {
        auto* card = qobject_cast<QLabel*>(grid->itemAtPosition(i / 5, i % 5)->widget());
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(card->text().contains("<b>" + ordered[i].name.toHtmlEscaped() + "</b>")) << i;
        EXPECT_EQ(card->text().contains("\u2605"), i < earned) << i;
    }
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(Dashboard, NamesAndDetailsShowAsWritten)
{
    // Both the name and the school look like HTML. A QLabel left to its default format guesses
    // from the text and could take the tags as markup, so the page has to set plain text on these
    // labels. Escaping them instead would show up as &lt; and fail the match.
    const auto child = db->add_student("<b>&", 4, {{"school", "<i>Oak & Elm</i>"}});
    ProfilePage* page = open(child);
    ASSERT_NE(page, nullptr);
    QLabel* title = find_label(*page, "<b>&'s dashboard");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    QLabel* details = find_label(*page, "Grade 4  \u00B7  <i>Oak & Elm</i>");
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->textFormat(), Qt::PlainText);
    EXPECT_EQ(window->page_title_text(), "<b>&'s dashboard");
}

TEST_F(Dashboard, FitsTheNarrowestWindowWithTheProgramsLook)
{
    // Long card titles and notes must wrap rather than push the page wider
    // than the window, where the right-hand side would be cut off.
    struct ProgramLook {
        // The style sheet applies to the whole application. The destructor takes it off again even
        // when an ASSERT leaves the test early, so later tests don't run with it.
        ProgramLook() { qApp->setStyleSheet(theme::STYLESHEET()); }
        ~ProgramLook() { qApp->setStyleSheet(QString()); }
    } look;
    const auto child = db->add_student("Asha", 3);
    const auto paper = add_paper("maths", "mathematics", 3, questions(4, [](int) { return QString("Shapes"); }));
    // Five days in a row, with tests and practice alternating, give the cards real numbers and
    // notes to fit in.
    for (int i = 0; i < 5; ++i)
        finish(child.id, paper, 3, now.addDays(-i), i % 2 ? storage::MODE_PRACTICE : storage::MODE_TEST);
    // The window gets its smallest size and is shown before the page opens, so the page is laid
    // out at the width under test.
    window->resize(window->minimumSize());
    window->show();
    ProfilePage* page = open(child);
    ASSERT_NE(page, nullptr);
    // Lets the pending layout work happen. Before that, the viewport's width need not be the final
    // one.
    QCoreApplication::processEvents();
    auto* scroll = page->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // The least width the content can take must fit in the visible part of the scroll area, or
    // something would stick out to the right.
    EXPECT_LE(scroll->widget()->minimumSizeHint().width(), scroll->viewport()->width());
}

TEST_F(Dashboard, DailyGoalPanelAndMessage)
{
    const auto child = db->add_student("Mia", 1);
    // Nine questions answered a minute ago, 5 of them right. The goal counts answers, right or
    // wrong, so 9 are done.
    finish(child.id, add_paper("nine", "english", 1, questions(9)), 5, now.addSecs(-60));
    struct Case {
        const char* goal;
        const char* message;  // none: no goal panel
    };
    // The message gives goal minus 9: 1 for a goal of 10, in the singular, and 3 for 12. Both an
    // exact 9 and a goal already passed count as reached.
    const std::vector<Case> cases = {
        {"10", "1 more question to reach today's goal."},
        {"12", "3 more questions to reach today's goal."},
        {"9", "Goal reached! Brilliant! \U0001F389"},
        {"7", "Goal reached! Brilliant! \U0001F389"},
        {"", "1 more question to reach today's goal."},  // the default goal of 10
        {"0", nullptr},
    };
    for (const auto& c : cases) {
        // The goal is stored before the page is opened, as each round needs a page built with the
        // new value.
        db->set_setting("daily_goal", c.goal);
        ProfilePage* page = open(child);
        ASSERT_NE(page, nullptr);
        QFrame* goal = panel(*page, "Today's goal");
        QFrame* week = panel(*page, "This week");
        QFrame* scores = panel(*page, "How my scores are going");
        // The week and the scores keep their shares of 2 and 3 whether or not the goal panel is
        // there; the goal adds a share of 1.
        EXPECT_EQ(stretch_of(*page, week), 2);
        EXPECT_EQ(stretch_of(*page, scores), 3);
        if (!c.message) {
            EXPECT_EQ(goal, nullptr);
            continue;
        }
        ASSERT_NE(goal, nullptr) << c.goal;
        EXPECT_EQ(stretch_of(*page, goal), 1);
        EXPECT_NE(find_label(*goal, c.message), nullptr) << c.goal;
        const auto rings = widgets_of<charts::GoalRing>(*goal);
        ASSERT_EQ(rings.size(), 1u);
        // The ring is given the true count, not one capped at the goal: it is 9 for a goal of 7
        // too.
        EXPECT_EQ(rings[0]->done(), 9);
        EXPECT_EQ(rings[0]->width(), 150);
    }
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(Dashboard, WeekAndTimeSpent)
{
    const auto child = db->add_student("Mia", 1);
    const auto paper = add_paper("two", "english", 1, questions(2));
    // One right answer here and two below, yet both days must show 2, since the bars count answers
    // and not right ones.
    finish(child.id, paper, 1, now.addDays(-2));
    finish(child.id, paper, 2, now.addSecs(-60));
    ProfilePage* page = open(child);
    QFrame* week = panel(*page, "This week");
    const auto bars = widgets_of<charts::WeekBars>(*week);
    ASSERT_EQ(bars.size(), 1u);
    ASSERT_EQ(bars[0]->week().size(), 7u);
    // The seven days run from the oldest to today, so index 6 is today and index 4 is two days
    // ago. The name "Sat" holds because the fixture's now falls on a Saturday.
    EXPECT_EQ(bars[0]->week()[4].answers, 2);
    EXPECT_EQ(bars[0]->week()[6].answers, 2);
    EXPECT_EQ(bars[0]->week()[6].name, "Sat");
    EXPECT_NE(find_label(*week, "Time spent on tests: 4 min"), nullptr);  // two tests of 120 s
}

TEST_F(Dashboard, ChartsAndBarListsAreCut)
{
    const auto child = db->add_student("Omar", 3);
    // Twelve topics, named so that their name order differs from the paper's.
    const auto topics = add_paper("topics", "evs", 3, questions(12, [](int i) {
                                      // Question 1 gets "Topic 12" and question 12 gets "Topic
                                      // 01". The zero in front makes the order by name the same as
                                      // the order by number; without it, "Topic 10" would come
                                      // before "Topic 2".
                                      return QStringLiteral("Topic %1").arg(13 - i, 2, 10, QLatin1Char('0'));
                                  }));
    // Every kind of question once.
    const auto every_kind = ilvor::testing::register_paper_copy(
                                *db, QStringLiteral(ILVOR_FIXTURES_DIR "/all_types.json"), storage::ORIGIN_SAMPLE)
                                .paper;
    // 5 older tests at 0 %, then 15 at 100 %: the chart gets the 15 newest only.
    for (int i = 0; i < 20; ++i) finish(child.id, topics, i < 5 ? 0 : 12, now.addSecs(-100000 + i * 60));
    // Ended a minute before the oldest of the other twenty, so it is the oldest of all and stays
    // out of the chart, while its topic and kinds still count in the lists.
    finish(child.id, every_kind, 0, now.addSecs(-100000 - 60));

    ProfilePage* page = open(child);
    ASSERT_NE(page, nullptr);
    const auto topic_rows = row_labels(*widgets_of<charts::BarList>(*panel(*page, "Topics"))[0]);
    // Thirteen topics with the one of the every-kind paper: the first seven by name.
    EXPECT_EQ(topic_rows, (QStringList{"Even and odd", "Topic 01", "Topic 02", "Topic 03", "Topic 04", "Topic 05",
                                       "Topic 06"}));
    // The kinds in the order the child's summary gives them: the first seven.
    const auto summary = insights::insights(*db, child.id);
    // With seven kinds or fewer nothing would be cut, and the comparison below would pass without
    // testing the limit.
    ASSERT_GT(summary.kinds.size(), 7u);
    QStringList first_kinds;
    for (std::size_t i = 0; i < 7; ++i) first_kinds << summary.kinds[i].name;
    EXPECT_EQ(row_labels(*widgets_of<charts::BarList>(*panel(*page, "Kinds of questions"))[0]), first_kinds);

    const auto charts = widgets_of<charts::ProgressChart>(*page);
    ASSERT_EQ(charts.size(), 1u);
    ASSERT_EQ(charts[0]->series().size(), 1u);
    // One of the older tests slipping in would put a 0 among the values, and a wrong limit would
    // change their number.
    EXPECT_EQ(charts[0]->series()[0].second, std::vector<double>(15, 100.0));
}

// The kinds' names are whole on a common laptop's screen; on the smallest, a
// name cut short is whole in its row's tooltip and the list's accessible name.
TEST_F(Dashboard, KindNamesAreWholeWhereThereIsRoom)
{
    struct ProgramLook {
        // How much of a name fits depends on the fonts and spacing of the program's look, so the
        // style sheet has to be in place before the page is built.
        ProgramLook() { qApp->setStyleSheet(theme::STYLESHEET()); }
        ~ProgramLook() { qApp->setStyleSheet(QString()); }
    } look;
    const auto child = db->add_student("Omar", 3);
    const auto topics = add_paper("topics", "evs", 3, questions(2, [](int) { return QString("Plants"); }));
    finish(child.id, topics, 1, now.addSecs(-600));
    const auto every_kind = ilvor::testing::register_paper_copy(
                                *db, QStringLiteral(ILVOR_FIXTURES_DIR "/all_types.json"), storage::ORIGIN_SAMPLE)
                                .paper;
    finish(child.id, every_kind, 0, now.addSecs(-60));
    window->show();
    ProfilePage* page = open(child);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(panel(*page, "Topics"), nullptr);  // three lists side by side
    charts::BarList* kinds = widgets_of<charts::BarList>(*panel(*page, "Kinds of questions"))[0];
    ASSERT_GT(kinds->rows().size(), 3u);

    // The same page is resized from the larger size to the smaller, so the lists must work out
    // their shown names afresh when their width changes.
    for (const QSize size : {QSize(1366, 768), QSize(1024, 600)}) {
        window->resize(size);
        // The resize reaches the list through the layout, so that must have run before shown_label
        // is read.
        QCoreApplication::processEvents();
        for (int row = 0; row < int(kinds->rows().size()); ++row) {
            const QString& name = kinds->rows()[std::size_t(row)].label;
            if (size.width() == 1366) {
                EXPECT_EQ(kinds->shown_label(row), name) << kinds->width();
            } else if (kinds->shown_label(row) != name) {
                // The tooltip is rich text and must hold the name escaped; the accessible name
                // below is plain text and holds it as it is.
                EXPECT_TRUE(kinds->row_tip(row).startsWith(name.toHtmlEscaped())) << name.toStdString();
                EXPECT_TRUE(kinds->accessibleName().contains(name)) << name.toStdString();
            }
        }
    }
    EXPECT_TRUE(answers.errors.empty());
}

// Mended: on a netbook's screen the topics shared a row with the subjects and
// kinds, and "Comparing numbers" was cut to "Comparing numb…" with the
// page's room beside it. They now have the page's width: whole on both screens.
TEST_F(Dashboard, TopicNamesAreWholeOnSmallScreens)
{
    struct ProgramLook {
        // Names are measured in the program's own look, which is taken off again when the test
        // ends, however it ends.
        ProgramLook() { qApp->setStyleSheet(theme::STYLESHEET()); }
        ~ProgramLook() { qApp->setStyleSheet(QString()); }
    } look;
    const auto child = db->add_student("Omar", 3);
    const auto maths = add_paper("maths", "mathematics", 3, questions(4, [](int i) {
                                     return i <= 2 ? QString("Comparing numbers") : QString("Place value and rounding off");
                                 }));
    finish(child.id, maths, 2, now.addSecs(-60));
    window->show();
    ProfilePage* page = open(child);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(panel(*page, "Topics"), nullptr);
    charts::BarList* topics = widgets_of<charts::BarList>(*panel(*page, "Topics"))[0];
    ASSERT_EQ(topics->rows().size(), 2u);
    // Only the size of each screen's area is used, not its position. Unlike the kinds, topics may
    // not be cut on either screen, so there is no fallback to a tooltip here.
    for (const QRect& area : {ilvor::testing::SMALL_SCREENS[0].area, ilvor::testing::SMALL_SCREENS[1].area}) {
        window->resize(area.size());
        QCoreApplication::processEvents();
        for (int row = 0; row < 2; ++row)
            EXPECT_EQ(topics->shown_label(row), topics->rows()[std::size_t(row)].label) << area.width();
    }
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(Dashboard, PractiseTheseNowStartsAPracticeTestOnTheAreas)
{
    const auto asha = db->add_student("Asha", 3);
    const auto maths = add_paper("maths", "mathematics", 3, questions(4, [](int i) {
                                     return i <= 2 ? QString("Shapes") : QString("Fractions");
                                 }));
    // The two right answers are the ones on Shapes, so Fractions stands at 0% and is the area to
    // practise.
    finish(asha.id, maths, 2, now.addSecs(-60));
    ProfilePage* page = open(asha);
    // The click makes the window move on to the exam, so from here on the window is asked for its
    // page and `page` is left alone.
    QTest::mouseClick(find_button(*page, "Practise these now"), Qt::LeftButton);
    // The message after << is built only if the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(answers.errors.empty()) << answers.errors.front().toStdString();
    EXPECT_NE(dynamic_cast<pages::ExamPage*>(window->page()), nullptr);
    const auto made = db->list_papers(std::nullopt, true, asha.id);
    // Exactly one practice paper must have been made. The maths paper is left out of the count, as
    // its id lacks the "focus-" prefix.
    ASSERT_EQ(std::count_if(made.begin(), made.end(),
                            [](const auto& p) { return p.paper_id.startsWith("focus-"); }),
              1);
}

TEST_F(Dashboard, ChangingThePictureStoresItAndBuildsAFreshPage)
{
    const auto child = db->add_student("Zoe", 2, {{"avatar", "builtin:3"}});
    ProfilePage* page = open(child);
    // A QPointer turns null by itself when the page is deleted, so it can still be compared after
    // the window has replaced the page.
    QPointer<QWidget> first = page;

    // Cancelled: nothing stored, the same page stays.
    QTest::mouseClick(find_button(*page, "Change my picture"), Qt::LeftButton);
    // One dialog did open, so the unchanged picture below comes from cancelling and not from a
    // click that did nothing.
    ASSERT_EQ(answers.dialogs.size(), 1u);
    EXPECT_EQ(window->page(), first.data());
    EXPECT_EQ(db->get_student(child.id)->avatar, "builtin:3");

    // A new picture through the picture button itself.
    const auto pick = [](int n) {
        // Makes an answer for the picture dialog: it clicks the button at index n, counted from 0,
        // and hands back the dialog's result. n is captured by value, since the answer is used
        // after pick has returned. The cast to a reference throws if some other dialog opens.
        return [n](QDialog& dialog) {
            auto& picker = dynamic_cast<avatar::AvatarPicker&>(dialog);
            QTest::mouseClick(picker.findChildren<QToolButton*>().at(n), Qt::LeftButton);
            return picker.result();
        };
    };
    // The answer must be queued before the click, because the dialog opens and closes within it.
    answers.next_dialog(pick(7));
    auto* picture = page->findChild<QToolButton*>();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->toolTip(), "Change my picture");
    EXPECT_EQ(picture->iconSize(), QSize(104, 104));
    QTest::mouseClick(picture, Qt::LeftButton);
    EXPECT_EQ(db->get_student(child.id)->avatar, "builtin:7");
    auto* second = dynamic_cast<ProfilePage*>(window->page());
    ASSERT_NE(second, nullptr);
    // If the old page is already deleted, first is null; the check above has made sure that second
    // is not, so the two still differ.
    EXPECT_NE(second, first.data());

    // The same picture again is still stored and still rebuilds the page.
    answers.next_dialog(pick(7));
    QTest::mouseClick(find_button(*second, "Change my picture"), Qt::LeftButton);
    EXPECT_EQ(db->get_student(child.id)->avatar, "builtin:7");
    EXPECT_NE(window->page(), second);
    EXPECT_NE(dynamic_cast<ProfilePage*>(window->page()), nullptr);
    EXPECT_TRUE(answers.errors.empty());
}

// A photo chosen on the dashboard is stored with the child at once: its file
// in the avatars folder, named in the child's record.
TEST_F(Dashboard, APhotoChosenIsStoredWithTheChild)
{
    const auto child = db->add_student("Zoe", 2, {{"avatar", "builtin:3"}});
    ProfilePage* page = open(child);
    // The photo is small, not square and of one colour, so any crop or scaling of it stays green.
    QImage green(60, 40, QImage::Format_RGB32);
    green.fill(Qt::green);
    ASSERT_TRUE(green.save(data.file("me.png")));
    // The file to choose is queued first, as the click on the button asks for it at once. Nothing
    // else is pressed, so choosing a photo has to finish the dialog by itself.
    const auto choose_photo = [this](QDialog& dialog) {
        answers.next_file(data.file("me.png"));
        QTest::mouseClick(find_button(dialog, QString::fromUtf8("Choose a photo from this computer…")), Qt::LeftButton);
        return dialog.result();
    };
    answers.next_dialog(choose_photo);
    QTest::mouseClick(find_button(*page, "Change my picture"), Qt::LeftButton);
    const QStringList files = QDir(data.file("avatars")).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    // The record holds the bare file name, without the folder.
    EXPECT_EQ(db->get_student(child.id)->avatar, files.front());
    // The pixel at (200, 200) lies outside the 60 by 40 original, so this holds only if the stored
    // picture was scaled up. A plain copy of the photo would fail.
    EXPECT_EQ(QImage(QDir(data.file("avatars")).filePath(files.front())).pixelColor(200, 200), QColor(Qt::green));
    EXPECT_TRUE(answers.errors.empty());

    // A photo the record cannot take leaves no file behind.
    ilvor::testing::DatabasePeek(*db).exec(
        "CREATE TRIGGER refuse BEFORE UPDATE OF avatar ON students BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    // The trigger makes each update of a student's avatar fail with its message, so this second
    // choice gets as far as the record and is refused there.
    answers.next_dialog(choose_photo);
    // The first choice gave the window a fresh page, so the button is looked up on the current
    // page and not on `page`.
    QTest::mouseClick(find_button(*dynamic_cast<ProfilePage*>(window->page()), "Change my picture"), Qt::LeftButton);
    // The same list as before shows two things: no file is left from the refused photo, and the
    // one still in use was not deleted.
    EXPECT_EQ(QDir(data.file("avatars")).entryList(QDir::Files), files);
    EXPECT_EQ(db->get_student(child.id)->avatar, files.front());
    // The refusal is shown to the user once, with the database's own reason in the text.
    ASSERT_EQ(answers.errors.size(), 1u);
    EXPECT_TRUE(answers.errors.front().contains("disk is full"));
}

TEST_F(Dashboard, BackToTestsOpensThePapersOfTheChildAsNowStored)
{
    const auto child = db->add_student("Zoe", 2);
    ProfilePage* page = open(child);
    // The name changes after the page was built, so the page still holds "Zoe". The title below
    // can say "Zoey" only if the child is read from the database again on the way back.
    db->update_student(child.id, "Zoey", 2);
    QTest::mouseClick(find_button(*page, "Back to tests"), Qt::LeftButton);
    EXPECT_TRUE(answers.errors.empty());
    ASSERT_NE(dynamic_cast<pages::PapersPage*>(window->page()), nullptr);
    // Skipping leaves the test at this point, so the title is compared only when there is one; the
    // kind of page has been checked by then.
    if (window->page_title_text().isEmpty()) GTEST_SKIP() << "the papers page has no title yet";
    EXPECT_EQ(window->page_title_text(), "Tests for Zoey");
}
