// The child's result page as a window manager shows it on a family's screens:
// the window opens at one size and is then maximised into the screen's free
// area, with the program's own look and fonts. However long the questions,
// the table of answers keeps at least four rows in view without scrolling the
// page, each row no taller than its text needs, and a text cut short shows
// whole on hover.
#include "core/base/json.h"
#include "core/library/library.h"
#include "core/papers/paper.h"
#include "support/ui/child_pages_fixture.h"
#include "support/ui/on_screen.h"
#include "support/ui/parent_tab_fixture.h"

#include <QApplication>
#include <QFile>
#include <QTableWidget>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace ilvor;
using ilvor::testing::OnScreen;

namespace {

// A question a child in a higher grade meets: many lines at any width.
const QString LONG_PROMPT = QStringLiteral(
    "<b>Think!</b> Riya has three boxes of twenty-four crayons. She gives seventeen crayons to her friend Sam, and then "
    "buys two more boxes of twelve crayons each at the shop near her school. How many crayons does she "
    "have now, and how many more would she need to have one hundred crayons in all?");

// The most a row may be taller than its text, for room between rows: less
// than a line.
constexpr int ROOM = 8;

class ResultOnScreens : public ilvor::testing::ChildPages {
protected:
    ResultOnScreens()
    {
        EXPECT_TRUE(library::install_sample_papers(*db).isEmpty());
    }

    // A paper of `count` questions whose prompts are all long, finished with every answer wrong.
    qint64 finished_long_paper(int count)
    {
        ilvor::testing::PaperSpec spec;
        spec.id = QStringLiteral("long-questions");
        spec.marks.assign(std::size_t(count), 1.0);
        const QString path = write_paper(spec);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        json::Json doc = json::parse(file.readAll());
        file.close();
        for (auto& question : doc["sections"][0]["questions"]) question["prompt"] = LONG_PROMPT.toStdString();
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(doc.dump()));
        file.close();
        db->register_paper(paper::load_paper(path).paper, path, storage::ORIGIN_PURCHASED, std::nullopt);
        return finished_wrong(spec.id, count);
    }

    qint64 finished_wrong(const QString& paper_id, int count)
    {
        std::vector<ilvor::testing::Mark> marks;
        for (int i = 1; i <= count; ++i) marks.push_back({QStringLiteral("q%1").arg(i), 0.0});
        return finish_attempt(child, paper_id, marks).id;
    }

    // The result shown in a window that opens at its smallest and is then
    // maximised into `area` (less its frame), as a window manager does.
    QTableWidget* result_maximised_into(qint64 attempt, const QRect& area)
    {
        window->showNormal();
        window->resize(main_window::MINIMUM_SIZE);
        window->show_result(attempt);
        settle();
        window->resize(screen_fit::fitted_size(main_window::WINDOW_SIZE, area));
        settle();
        for (auto* table : window->page()->findChildren<QTableWidget*>())
            if (table->accessibleName() == QStringLiteral("Answers")) return table;
        ADD_FAILURE() << "no table of answers";
        return nullptr;
    }

    static void settle()
    {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }

    const ilvor::testing::ProgramLook look;
    const storage::Student child = db->add_student(QStringLiteral("Alexandra Konstantinopoulou"), 3);
};

// What a tooltip shows: its markup rendered when it reads as rich text.
QString shown_text(const QString& tip)
{
    if (!Qt::mightBeRichText(tip)) return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

}  // namespace

TEST_F(ResultOnScreens, TheAnswersTableShowsFourRowsEachNoTallerThanItsText)
{
    struct Case {
        const char* paper;
        qint64 attempt;
    };
    const Case papers[] = {
        {"sample paper", finished_wrong(QStringLiteral("sample-mathematics-grade-3"), 17)},
        {"long questions", finished_long_paper(12)},
    };
    std::vector<ilvor::testing::SmallScreen> screens(std::begin(ilvor::testing::SMALL_SCREENS),
                                                     std::end(ilvor::testing::SMALL_SCREENS));
    screens.push_back({"1920x1080", ilvor::testing::DESKTOP});
    for (const Case& c : papers) {
        for (const auto& screen : screens) {
            const OnScreen on(screen.area);
            QTableWidget* table = result_maximised_into(c.attempt, screen.area);
            ASSERT_NE(table, nullptr);
            const auto where = [&] { return std::string(c.paper) + " on " + screen.name; };
            EXPECT_GE(ilvor::testing::rows_seen(table), 4) << where();
            // A row is as tall as its text at the widths shown, give or take a
            // little room, not as tall as at a width the table had before.
            for (int row = 0; row < table->rowCount(); ++row) {
                const int shown = table->rowHeight(row);
                table->resizeRowToContents(row);
                EXPECT_LE(shown, table->rowHeight(row) + ROOM) << where() << ", row " << row;
            }
        }
    }
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(ResultOnScreens, AQuestionCutShortOnANetbookShowsWholeOnHover)
{
    const qint64 long_paper = finished_long_paper(4);
    const qint64 sample = finished_wrong(QStringLiteral("sample-mathematics-grade-3"), 17);
    const OnScreen on(ilvor::testing::SMALL_SCREENS[0].area);

    QTableWidget* table = result_maximised_into(long_paper, ilvor::testing::SMALL_SCREENS[0].area);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(shown_text(table->item(0, 0)->toolTip()), LONG_PROMPT);
    EXPECT_EQ(table->item(0, 3)->toolTip(), QString()) << "the marks are never cut";

    // A question shown whole needs no hover.
    table = result_maximised_into(sample, ilvor::testing::DESKTOP);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->item(1, 0)->toolTip(), QString());
}
