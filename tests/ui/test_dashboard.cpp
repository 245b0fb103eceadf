// The child's dashboard: its cards and texts.
#include "ui/dashboard_cards.h"

#include "core/clock.h"
#include "support/time_zone.h"
#include "ui/theme.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

using namespace ilvor;
using namespace ilvor::dashboard;

// ---- cards and texts ----

TEST(DashboardCards, AgeText)
{
    struct Case {
        std::optional<QString> birthday;
        QDate today;
        QString expected;
    };
    const QDate any(2026, 3, 7);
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
    for (const auto& c : cases)
        EXPECT_EQ(age_text(c.birthday, c.today), c.expected) << c.birthday.value_or("(none)").toStdString();
}

TEST(DashboardCards, AgeTextReadsTheProgramClock)
{
    ilvor::testing::ScopedTimeZone tz("Asia/Kolkata");
    // 20:00 UTC on 6 March is already 7 March in India.
    clock::FixedClock fixed(QDateTime(QDate(2026, 3, 6), QTime(20, 0), Qt::UTC));
    EXPECT_EQ(age_text(QStringLiteral("2019-03-07")), "7 years old");
}

TEST(DashboardCards, DurationRoundsMinutesHalfToEven)
{
    const std::vector<std::pair<long long, QString>> cases = {
        {0, "0 min"},        {30, "0 min"},          {31, "1 min"},           {90, "2 min"},
        {150, "2 min"},      {3569, "59 min"},       {3570, "1 h 0 min"},     {3630, "1 h 0 min"},
        {5430, "1 h 30 min"}, {7260, "2 h 1 min"},   {360000, "100 h 0 min"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(_duration(seconds), text) << seconds;
}

TEST(DashboardCards, CardShowsTheNoteOnlyWhenGiven)
{
    std::unique_ptr<QFrame> plain{_card("Stars", "\u2605 3", "", theme::ACCENT)};
    EXPECT_EQ(plain->objectName(), "Card");
    auto labels = plain->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0]->text(), "\u2605 3");
    EXPECT_TRUE(labels[0]->styleSheet().contains("color: " + theme::ACCENT + ";"));
    EXPECT_EQ(labels[1]->text(), "Stars");

    std::unique_ptr<QFrame> noted{_card("Accuracy", "80%", "questions fully right")};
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
    auto [frame, layout] = _panel("This week");
    std::unique_ptr<QFrame> owner{frame};
    EXPECT_EQ(frame->objectName(), "Card");
    EXPECT_EQ(layout->contentsMargins(), QMargins(16, 12, 16, 14));
    ASSERT_EQ(layout->count(), 1);
    auto* heading = qobject_cast<QLabel*>(layout->itemAt(0)->widget());
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->text(), "This week");
    EXPECT_EQ(heading->objectName(), "Section");
}

TEST(DashboardCards, BadgeCardLooks)
{
    std::unique_ptr<QLabel> earned{badge_card("First test", "Finish a test", true, "Done!")};
    EXPECT_TRUE(earned->text().contains("color:" + theme::ACCENT + "'>\u2605</span>"));
    EXPECT_TRUE(earned->text().contains("<span style='font-size:12px; font-weight:700; color:#15803D'>Done!</span>"));
    EXPECT_TRUE(earned->styleSheet().contains("border: 2px solid " + theme::ACCENT + ";"));
    EXPECT_EQ(earned->minimumHeight(), 120);
    EXPECT_TRUE(earned->wordWrap());

    std::unique_ptr<QLabel> open{badge_card("High five", "Finish 5 tests", false, "2 of 5")};
    EXPECT_TRUE(open->text().contains("color:#C9C6D8'>\u2606</span>"));
    EXPECT_TRUE(open->text().contains("color:#5B21B6'>2 of 5</span>"));
    EXPECT_TRUE(open->styleSheet().contains("border: 2px solid #E3E1EE;"));

    std::unique_ptr<QLabel> bare{badge_card("High five", "Finish 5 tests", false)};
    EXPECT_FALSE(bare->text().contains("font-weight:700"));
}

TEST(DashboardCards, BadgeCardShowsMarkupCharactersAsText)
{
    std::unique_ptr<QLabel> card{badge_card("<b>&", "a < b & <img src='x'>", false, "1 & 2")};
    EXPECT_TRUE(card->text().contains("<b>&lt;b&gt;&amp;</b>"));
    EXPECT_TRUE(card->text().contains("a &lt; b &amp; &lt;img src='x'&gt;"));
    EXPECT_FALSE(card->text().contains("<img"));
    EXPECT_TRUE(card->text().contains(">1 &amp; 2</span>"));
}
