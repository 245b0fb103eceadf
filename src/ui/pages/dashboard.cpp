/*
 * Builds a child's dashboard as one scrolling column of rows and reacts to its buttons. The
 * constructor reads the summary into info_ first; the row builders then fill their cards and
 * panels from it, from student_ and from further database reads for the goal, the chart and the
 * badges. Nothing is refreshed in place: the buttons emit signals for the window to act on.
 * Changing the picture and going back to the tests both read the child from the database again, so
 * that the receiver gets the stored record, or a request for the home page when the child is gone.
 */
#include "ui/pages/dashboard.h"

#include "core/base/plural.h"
#include "core/progress/rewards.h"
#include "core/storage/settings.h"
#include "ui/painted/charts.h"
#include "ui/pages/dashboard_cards.h"
#include "ui/pages/one_line_label.h"
#include "ui/base/interaction.h"
#include "ui/pages/page.h"
#include "ui/pages/page_scroll.h"
#include "ui/painted/avatar.h"
#include "ui/painted/avatar_picker.h"
#include "ui/base/theme.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <tuple>

namespace ilvor::pages {

namespace {

// Caps the panels for kinds of question and topics; the subjects panel has no cap.
constexpr int MAX_BAR_ROWS = 7;
constexpr std::size_t CHART_ATTEMPTS = 15;

// A QLabel left to its default guesses from the text whether it is markup, so a school or class
// name that holds tags would be rendered instead of shown as typed. Setting the plain format rules
// that out.
QLabel* plain_label(const QString& text, const QString& name = {})
{
    QLabel* label = pages::label(text, name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Any other trend gives an empty string, and the average score card then has no note line.
QString trend_words(const QString& trend)
{
    if (trend == QLatin1String("up")) return QStringLiteral("Getting better! \U0001F4C8");
    if (trend == QLatin1String("down")) return QStringLiteral("Keep practising \U0001F4AA");
    if (trend == QLatin1String("steady")) return QStringLiteral("Steady");
    return {};
}

QString goal_message(int done, long long goal)
{
    // With a goal of 20 and 13 questions done, 7 are left and are counted in the message; from 20
    // done onwards the result is 0 or less and the goal counts as reached. The subtraction is done
    // in long long because the stored goal may be larger than an int.
    const long long left = goal - done;
    if (left <= 0) return QStringLiteral("Goal reached! Brilliant! \U0001F389");
    return plural::counted(left, QStringLiteral("more question"), QStringLiteral("more questions"))
           + QStringLiteral(" to reach today's goal.");
}

// The first `limit` areas as bar-list rows.
std::vector<charts::BarList::Row> bar_rows(const std::vector<insights::Area>& areas,
                                           std::size_t limit = std::size_t(-1))
{
    std::vector<charts::BarList::Row> rows;
    // The default limit is the largest std::size_t, so without one the loop ends at the last area.
    // The areas keep the order they come in, so a limit of 7 drops those from the eighth on.
    for (std::size_t i = 0; i < areas.size() && i < limit; ++i)
        rows.push_back({areas[i].name, areas[i].percent(),
                        plural::counted(areas[i].answered, QStringLiteral("question"))});
    return rows;
}

}  // namespace

namespace detail {

std::vector<rewards::Badge> badge_order(const std::vector<rewards::Badge>& badges)
{
    std::vector<rewards::Badge> ordered;
    std::vector<rewards::Badge> open;
    // Splitting in one pass keeps list order within both groups, so the earned badges need no
    // sorting.
    for (const auto& badge : badges) (badge.earned ? ordered : open).push_back(badge);
    const auto share = [](const rewards::Badge& b) {
        // A target of 0 would otherwise divide by zero. The division is done in double because
        // whole numbers would turn 3 of 10 into 0 and make nearly all open badges equal.
        return b.target == 0 ? 0.0 : static_cast<double>(b.progress) / b.target;
    };
    // Open badges at 3 of 10, 1 of 2 and 0 of 0 have shares of 0.3, 0.5 and 0, so the second is
    // shown first, then the first, then the third. The sort has to be the stable one, since
    // std::sort may swap badges with equal shares.
    std::stable_sort(open.begin(), open.end(),
                     [&](const rewards::Badge& a, const rewards::Badge& b) { return share(a) > share(b); });
    ordered.insert(ordered.end(), open.begin(), open.end());
    return ordered;
}

}  // namespace detail

ProfilePage::ProfilePage(std::shared_ptr<storage::Database> database, const storage::Student& student,
                         QWidget* parent)
    : QWidget(parent),
      db_(std::move(database)),
      student_(student),
      headline_{{}, student.name, QStringLiteral("'s dashboard")}
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* host = new QWidget;
    QScrollArea* scroll = new pages::PageScroll(host);
    // Without a horizontal bar, content wider than the window cannot be scrolled into view, so a
    // row added here has to be able to shrink or wrap to the page's width.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* page = new QVBoxLayout(host);
    page->setContentsMargins(36, 20, 36, 24);
    page->setSpacing(14);

    // This has to come before the row builders below: they read info_ directly, and before this
    // line it is still an empty summary.
    info_ = insights::insights(*db_, student.id);

    page->addLayout(_header());
    page->addLayout(_stat_cards(host));
    page->addLayout(_goal_week_and_scores(host));
    _add_area_panels(page, host);
    page->addLayout(_strengths_and_practice(host));
    _add_badges(page, host);
    // Takes up the height left over in a tall window, so that the rows stay together at the top
    // instead of being spread apart.
    page->addStretch();
}

// Not const, because it sets back_, which first_control() hands out and which is null until this
// has run. The layout and the widgets in it have no parent yet; adding the layout to the page's
// column makes them children of the host widget.
QLayout* ProfilePage::_header()
{
    // Picture, name, details and the encouragement line, with the buttons.
    auto* top = new QHBoxLayout;
    auto* picture = new QToolButton;
    picture->setIcon(QIcon(avatar::avatar_pixmap(&student_, 240)));
    picture->setIconSize(QSize(104, 104));
    picture->setAutoRaise(true);
    picture->setProperty("picture", true);  // framed in the accent colour when focused
    picture->setToolTip(QStringLiteral("Change my picture"));
    // Named apart from the "Change my picture" button that does the same.
    picture->setAccessibleName(QStringLiteral("My picture"));
    picture->setAccessibleDescription(QStringLiteral("Press to change it"));
    connect(picture, &QToolButton::clicked, this, interaction::guard([this] { _change_picture(); }));
    top->addWidget(picture);

    auto* text = new QVBoxLayout;
    // One line, cut short for a long name.
    text->addWidget(new pages::OneLineLabel(headline_, QStringLiteral("Title")));
    QStringList details{QStringLiteral("Grade ") + QString::number(student_.grade)};
    // Class and school may be missing or stored as empty text. Both cases are skipped, as is an
    // empty age, so that the join below leaves no separator with nothing beside it.
    if (student_.class_section && !student_.class_section->isEmpty())
        details << QStringLiteral("Class ") + *student_.class_section;
    if (student_.school && !student_.school->isEmpty()) details << *student_.school;
    if (const QString age = age_text(student_.birthday); !age.isEmpty()) details << age;
    text->addWidget(plain_label(details.join(QStringLiteral("  \u00B7  ")), QStringLiteral("Subtitle")));
    QLabel* cheer = plain_label(detail::cheer(info_));
    cheer->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 600; color: ") + theme::ACCENT
                         + QStringLiteral(";"));
    text->addWidget(cheer);
    // The stretch gives spare width to the text column, while the picture and the buttons keep the
    // width they ask for.
    top->addLayout(text, 1);

    auto* buttons = new QVBoxLayout;
    back_ = pages::button(QStringLiteral("Back to tests"), [this] { _back_to_tests(); }, QStringLiteral("Primary"));
    buttons->addWidget(back_);
    buttons->addWidget(pages::button(QStringLiteral("Change my picture"), [this] { _change_picture(); }));
    buttons->addStretch();
    top->addLayout(buttons);
    return top;
}

// Each tuple holds title, value, note and colour in that order, and the loop below unpacks them by
// position. Since the entries are all strings, swapping two of them would still compile. An empty
// note makes the card leave that line out, as for a child with no practice tests.
QLayout* ProfilePage::_stat_cards(QWidget* host) const
{
    // Six stat cards in one row.
    const std::vector<std::tuple<QString, QString, QString, QString>> cards = {
        {QStringLiteral("Stars"), QStringLiteral("\u2605 ") + QString::number(info_.stars), QString(), theme::ACCENT},
        {QStringLiteral("Tests finished"), QString::number(info_.tests),
         info_.practice_tests ? QString::number(info_.practice_tests) + QStringLiteral(" in practice") : QString(),
         theme::PRIMARY},
        {QStringLiteral("Questions answered"), QString::number(info_.questions),
         QString::number(info_.right) + QStringLiteral(" fully right"), theme::PRIMARY},
        {QStringLiteral("Accuracy"), QString::number(info_.accuracy()) + QStringLiteral("%"),
         QStringLiteral("questions fully right"), theme::PRIMARY},
        {QStringLiteral("Average score"), QString::number(info_.average) + QStringLiteral("%"),
         trend_words(info_.trend), theme::PRIMARY},
        {QStringLiteral("Day streak"), QStringLiteral("\U0001F525 ") + QString::number(info_.streak),
         QStringLiteral("best ") + plural::counted(info_.best_streak, QStringLiteral("day")), theme::PRIMARY},
    };
    auto* stats = new QGridLayout;
    stats->setSpacing(12);
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const auto& [card_title, value, note, colour] = cards[i];
        // Indexes 0 to 5 all fall in row 0; a seventh card would start a second row at column 0.
        stats->addWidget(detail::card(card_title, value, note, colour, host), int(i / 6), int(i % 6));
    }
    return stats;
}

QLayout* ProfilePage::_goal_week_and_scores(QWidget* host) const
{
    // Today's goal, the week and the scores over time.
    auto* second = new QHBoxLayout;
    second->setSpacing(12);
    // A goal of 0 leaves this panel out. The stretch factors 1, 2 and 3 then become 2 and 3, so
    // the week and the scores share the whole row.
    if (const long long goal = settings::get(*db_, settings::DAILY_GOAL); goal != 0) {
        auto [frame, layout] = detail::panel(QStringLiteral("Today's goal"), host);
        // A stored goal beyond an int's range can only come from a damaged setting.
        const int ring_goal = int(std::clamp<long long>(goal, INT_MIN, INT_MAX));
        layout->addWidget(new charts::GoalRing(info_.today_questions, ring_goal), 0, Qt::AlignCenter);
        // The message takes the goal as stored and not the clamped value, so its count is right
        // even where the ring's goal was cut to an int.
        QLabel* message = plain_label(goal_message(info_.today_questions, goal));
        message->setAlignment(Qt::AlignCenter);
        layout->addWidget(message);
        second->addWidget(frame, 1);
    }
    {
        auto [frame, layout] = detail::panel(QStringLiteral("This week"), host);
        layout->addWidget(new charts::WeekBars(info_.week), 1);
        layout->addWidget(plain_label(QStringLiteral("Time spent on tests: ") + detail::duration(info_.seconds)));
        second->addWidget(frame, 2);
    }
    {
        auto [frame, layout] = detail::panel(QStringLiteral("How my scores are going"), host);
        auto* chart = new charts::ProgressChart;
        chart->set_attempts(db_->list_attempts(student_.id, true, CHART_ATTEMPTS));
        layout->addWidget(chart, 1);
        second->addWidget(frame, 3);
    }
    return second;
}

// Reads only the summary, so it needs no database access. The local helper makes one titled panel
// of bars, adds it to the given row with an equal share of the width, and keeps the bars at the
// top with a stretch below them.
void ProfilePage::_add_area_panels(QVBoxLayout* page, QWidget* host) const
{
    // Subjects and kinds of question side by side, then the topics across the
    // page: a topic's name ("Comparing numbers") is longer than a subject's,
    // and a third of a small screen's width would cut it short.
    const auto bar_panel = [&](QHBoxLayout* row, const QString& heading, std::vector<charts::BarList::Row> rows,
                               const std::optional<QString>& empty) {
        auto [frame, layout] = detail::panel(heading, host);
        layout->addWidget(empty ? new charts::BarList(std::move(rows), *empty) : new charts::BarList(std::move(rows)));
        layout->addStretch();
        row->addWidget(frame, 1);
    };
    auto* third = new QHBoxLayout;
    third->setSpacing(12);
    bar_panel(third, QStringLiteral("My subjects"), bar_rows(info_.subjects),
              QStringLiteral("Finish a test to see your subjects here."));
    bar_panel(third, QStringLiteral("Kinds of questions"), bar_rows(info_.kinds, MAX_BAR_ROWS),
              QStringLiteral("Finish a test to see how you do in each kind of question."));
    page->addLayout(third);
    // With no topics the whole row is left out, which is why this panel passes no text for an
    // empty list while the two above do.
    if (!info_.topics.empty()) {
        auto* topics = new QHBoxLayout;
        bar_panel(topics, QStringLiteral("Topics"), bar_rows(info_.topics, MAX_BAR_ROWS), std::nullopt);
        page->addLayout(topics);
    }
}

// Both panels take the same shape: chips when the summary names areas, otherwise a muted line in
// their place. The practice button exists only along with chips, so practice_requested is not sent
// from here with an empty list.
QLayout* ProfilePage::_strengths_and_practice(QWidget* host)
{
    // What the child is great at, and what to practise next.
    auto* fourth = new QHBoxLayout;
    fourth->setSpacing(12);
    {
        auto [frame, layout] = detail::panel(QStringLiteral("I'm great at \U0001F31F"), host);
        const auto strengths = info_.strengths();
        if (!strengths.empty())
            layout->addWidget(_chips(strengths, QStringLiteral("#DCFCE7"), QStringLiteral("#15803D"), frame));
        else
            layout->addWidget(_muted(QStringLiteral("Keep going! Your strengths show up here after a few tests.")));
        layout->addStretch();
        fourth->addWidget(frame, 1);
    }
    {
        auto [frame, layout] = detail::panel(QStringLiteral("Let's practise \U0001F3AF"), host);
        const auto areas = info_.needs_practice();
        if (!areas.empty()) {
            layout->addWidget(_chips(areas, QStringLiteral("#FEF3C7"), QStringLiteral("#92400E"), frame));
            // The click comes long after this method has returned, so the areas and the child are
            // captured by value; a reference to the local list would dangle. The signal carries
            // the child as it was when the page was built, with no new read from the database. The
            // left alignment keeps the button at its own width instead of filling the panel.
            layout->addWidget(pages::button(
                                  QStringLiteral("Practise these now"),
                                  [this, child = student_, areas] { emit practice_requested(child, areas); },
                                  QStringLiteral("Primary")),
                              0, Qt::AlignLeft);
        } else {
            layout->addWidget(_muted(QStringLiteral("Nothing to worry about yet. Well done!")));
        }
        layout->addStretch();
        fourth->addWidget(frame, 1);
    }
    return fourth;
}

void ProfilePage::_add_badges(QVBoxLayout* page, QWidget* host) const
{
    // Badges, earned first, five to a row.
    const auto all_badges = rewards::badges(*db_, student_.id, info_);
    const auto earned = std::count_if(all_badges.begin(), all_badges.end(), [](const auto& b) { return b.earned; });
    page->addWidget(plain_label(QStringLiteral("My badges  \u00B7  ") + QString::number(earned) + QStringLiteral(" of ")
                                    + QString::number(all_badges.size()) + QStringLiteral(" earned"),
                                QStringLiteral("Section")));
    auto* badge_grid = new QGridLayout;
    badge_grid->setSpacing(12);
    const auto ordered = detail::badge_order(all_badges);
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        const auto& badge = ordered[i];
        // Index 7 lands in row 1, column 2.
        badge_grid->addWidget(badge_card(badge.name, badge.description, badge.earned, badge.progress_text(), host),
                              int(i / 5), int(i % 5));
        // Columns are given a stretch only once a badge uses them, so with three badges the spare
        // width is shared by three columns. Setting it again for later rows changes nothing.
        badge_grid->setColumnStretch(int(i % 5), 1);
    }
    page->addLayout(badge_grid);
}

QString detail::cheer(const insights::Insights& info)
{
    // The order of these checks decides the line. A child with no tests is welcomed whatever else
    // the summary says, and a streak of 3 days is mentioned even when the scores are also going
    // up. A streak of 1 is passed over, and the last line serves whatever is left.
    if (info.tests == 0)
        return QStringLiteral("Welcome! Finish your first test to start collecting stars and badges.");
    if (info.streak >= 2)
        return QStringLiteral("You've practised ") + QString::number(info.streak)
               + QStringLiteral(" days in a row. Keep the streak going!");
    if (info.trend == QLatin1String("up")) return QStringLiteral("Your scores are going up. Great work!");
    return QStringLiteral("You've answered ") + QString::number(info.questions)
           + QStringLiteral(" questions so far. Let's do some more!");
}

QLabel* ProfilePage::_muted(const QString& text)
{
    return pages::label(text, QStringLiteral("Muted"));
}

// The chips are children of the holder, so deleting the holder removes them too. Without a parent
// the holder belongs to the caller until it is put in a layout. The colours go into the style
// sheet as given and must be valid there.
QWidget* ProfilePage::_chips(const std::vector<insights::Area>& areas, const QString& bg, const QString& fg,
                             QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* grid = new QGridLayout(holder);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    for (std::size_t i = 0; i < areas.size(); ++i) {
        // Area names come from paper files: escaped, so they show as written.
        auto* chip = new QLabel(QStringLiteral("<b>") + areas[i].name.toHtmlEscaped() + QStringLiteral("</b>  ")
                                    + QString::number(areas[i].percent()) + QStringLiteral("%"),
                                holder);
        chip->setTextFormat(Qt::RichText);
        chip->setStyleSheet(QStringLiteral("background: ") + bg + QStringLiteral("; color: ") + fg
                            + QStringLiteral("; border-radius: 12px; padding: 6px 12px; font-size: 15px;"));
        // Five areas fill rows 0 and 1 and leave the last chip alone in row 2, column 0.
        grid->addWidget(chip, int(i / 2), int(i % 2));
    }
    return holder;
}

// Nothing is written unless the dialog is accepted and yields a value. student_ keeps the old
// picture even after a successful change, so the new one appears only through the page built from
// the signal below.
void ProfilePage::_change_picture()
{
    avatar::AvatarPicker picker(this, student_.avatar);
    if (interaction::exec(picker) != QDialog::Accepted) return;
    // A photo takes precedence over a picked avatar. It is stored here, before the child's record
    // names it, which is why the update below has to undo that if it fails.
    const std::optional<QString> value =
        picker.photo().isNull() ? picker.choice() : avatar::store_chosen_photo(this, picker.photo());
    // No value means that nothing was chosen or that no photo was stored; the record stays as it
    // is.
    if (!value || value->isEmpty()) return;
    try {
        db_->update_profile(student_.id, {{QStringLiteral("avatar"), *value}});
    } catch (...) {
        if (!picker.photo().isNull()) avatar::remove_unstored_photo(*value);  // named by no child
        // The error still has to reach the caller after the clean-up; swallowing it would make a
        // failed change look like a finished one.
        throw;
    }
    // Reads the record back so that the new page gets the picture just stored. An empty result
    // means the child no longer exists, and a dashboard for them could not be built.
    if (const auto fresh = db_->get_student(student_.id)) emit profile_requested(*fresh);
    else emit home_requested();
}

void ProfilePage::_back_to_tests()
{
    // The page may have been open for a while, so the child is read again here instead of passing
    // on student_, which dates from when the page was built.
    if (const auto fresh = db_->get_student(student_.id)) emit papers_requested(*fresh);
    else emit home_requested();
}

}  // namespace ilvor::pages
