// The one-line headings made of a child's name and the program's words, on a
// netbook's and a laptop's width: the program's words are always shown whole,
// only the name is cut short (with "…") where the line has no room, nothing is
// cut where it has, and the tooltip holds the whole line.
#include "support/ui/child_pages_fixture.h"
#include "support/ui/parent_tab_fixture.h"

#include <QApplication>
#include <QLabel>
#include <gtest/gtest.h>

#include <functional>

using namespace ilvor;

namespace {

const QChar ELLIPSIS(0x2026);

class NameHeadlines : public ilvor::testing::ChildPages {
protected:
    static void settle()
    {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }

    const ilvor::testing::ProgramLook look;
};

}  // namespace

TEST_F(NameHeadlines, KeepTheProgramsWordsWholeAndCutOnlyTheNameWhereThereIsNoRoom)
{
    const QString names[] = {QStringLiteral("Mia"), QStringLiteral("Anastasia Konstantinopoulou-Papadimitrio"),
                             QStringLiteral("Maximilianwolfeschlegelsteinhausenberger"), QString(40, QLatin1Char('W'))};
    ilvor::testing::PaperSpec spec;
    add_paper(spec);

    struct Page {
        const char* name;
        std::function<void(const storage::Student&)> show;
        QString before;
        QString after;
    };
    const Page pages[] = {
        {"history", [&](const storage::Student& child) { window->show_history(child); }, {}, QStringLiteral("'s results")},
        {"dashboard", [&](const storage::Student& child) { window->show_profile(child); }, {},
         QStringLiteral("'s dashboard")},
        {"result",
         [&](const storage::Student& child) {
             window->show_result(finish_attempt(child, spec.id, {{QStringLiteral("q1"), 1.0}, {QStringLiteral("q2"), 0.0}}).id);
         },
         QStringLiteral("Well done for finishing, "), QStringLiteral("!")},
    };
    for (const QString& name : names) {
        const storage::Student child = db->add_student(name, 3);
        for (const int width : {1024, 1366}) {
            for (const Page& page : pages) {
                window->resize(width, 560);
                page.show(child);
                settle();
                const std::string where =
                    page.name + (" at " + std::to_string(width) + " for " + name.toStdString());
                auto* title = window->page()->findChild<QLabel*>(QStringLiteral("Title"));
                ASSERT_NE(title, nullptr) << where;
                const QString whole = page.before + name + page.after;
                const QString shown = title->text();
                EXPECT_EQ(title->toolTip(), whole) << where;
                EXPECT_TRUE(shown.startsWith(page.before) && shown.endsWith(page.after)) << where << ": " << shown.toStdString();
                const QString shown_name = shown.mid(page.before.size(), shown.size() - page.before.size() - page.after.size());
                const bool room = title->width() >= title->sizeHint().width();
                if (room) {
                    EXPECT_EQ(shown_name, name) << where;
                } else {
                    EXPECT_TRUE(shown_name.endsWith(ELLIPSIS) && name.startsWith(shown_name.chopped(1)))
                        << where << ": " << shown.toStdString();
                }
                // The short name always has room, on either width.
                if (name.size() < 10) EXPECT_TRUE(room) << where;
                // One line, no taller than it asks to be.
                EXPECT_FALSE(title->wordWrap()) << where;
                EXPECT_LE(title->height(), title->sizeHint().height()) << where;
            }
        }
    }
    EXPECT_TRUE(answers.errors.empty());
}
