// The one-line headings made of a typed text (a child's name, a paper's title)
// and the program's words, on a netbook's and a laptop's width, on the page and
// in the header above it: the program's words are always shown whole, only the
// typed text is cut short (with "…") where the line has no room, nothing is cut
// where it has, and the tooltip holds the whole line.
#include "core/papers/paper.h"
#include "support/ui/child_pages_fixture.h"
#include "support/ui/parent_tab_fixture.h"

#include <QApplication>
#include <QLabel>
#include <gtest/gtest.h>

#include <functional>

using namespace ilvor;

namespace {

const QChar ELLIPSIS(0x2026);
const int WIDTHS[] = {1024, 1366};

class NameHeadlines : public ilvor::testing::ChildPages {
protected:
    void show_at(int width, const std::function<void()>& show)
    {
        window->resize(width, 560);
        show();
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }

    QLabel* header() const { return window->findChild<QLabel*>(QStringLiteral("PageTitle")); }

    const ilvor::testing::ProgramLook look;
};

// `before` and `after` whole around `typed`, whole where the label is as wide
// as it asks to be, else cut at its end.
void expect_line(const QLabel* label, const QString& before, const QString& typed, const QString& after,
                 const std::string& where)
{
    ASSERT_NE(label, nullptr) << where;
    const QString whole = before + typed + after;
    const QString shown = label->text();
    const std::string seen = where + ": " + shown.toStdString();
    EXPECT_EQ(label->toolTip(), whole) << where;
    ASSERT_TRUE(shown.startsWith(before) && shown.endsWith(after)) << seen;
    const QString shown_typed = shown.mid(before.size(), shown.size() - before.size() - after.size());
    if (label->width() >= label->sizeHint().width())
        EXPECT_EQ(shown_typed, typed) << seen;
    else
        EXPECT_TRUE(shown_typed.endsWith(ELLIPSIS) && typed.startsWith(shown_typed.chopped(1))) << seen;
    // One line, no taller than it asks to be.
    EXPECT_FALSE(label->wordWrap()) << where;
    EXPECT_LE(label->height(), label->sizeHint().height()) << where;
}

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
        // The header's words around the name, when the header has the name.
        std::optional<std::pair<QString, QString>> header;
    };
    const Page pages[] = {
        {"history", [&](const storage::Student& child) { window->show_history(child); }, {}, QStringLiteral("'s results"),
         std::pair{QStringLiteral("Results for "), QString()}},
        {"dashboard", [&](const storage::Student& child) { window->show_profile(child); }, {},
         QStringLiteral("'s dashboard"), std::pair{QString(), QStringLiteral("'s dashboard")}},
        {"result",
         [&](const storage::Student& child) {
             window->show_result(finish_attempt(child, spec.id, {{QStringLiteral("q1"), 1.0}, {QStringLiteral("q2"), 0.0}}).id);
         },
         QStringLiteral("Well done for finishing, "), QStringLiteral("!"), std::nullopt},
    };
    for (const QString& name : names) {
        const storage::Student child = db->add_student(name, 3);
        for (const int width : WIDTHS) {
            for (const Page& page : pages) {
                show_at(width, [&] { page.show(child); });
                const std::string where = page.name + (" at " + std::to_string(width) + " for " + name.toStdString());
                auto* title = window->page()->findChild<QLabel*>(QStringLiteral("Title"));
                expect_line(title, page.before, name, page.after, where);
                // The short name always has room, on either width.
                if (name.size() < 10) {
                    EXPECT_EQ(title->text(), title->toolTip()) << where;
                }
                if (page.header) expect_line(header(), page.header->first, name, page.header->second, where + ", header");
            }
        }
    }
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(NameHeadlines, APracticeTestsHeaderKeepsPracticeWholeBesideALongTitle)
{
    const storage::Student child = db->add_student(QStringLiteral("Mia"), 3);
    for (const QString& title : {QStringLiteral("Sums"),
                                 QStringLiteral("Adding and taking away with numbers up to one thousand, with stories "
                                                "about the shop, the farm and the school trip")}) {
        ilvor::testing::PaperSpec spec;
        spec.title = title;
        const paper::LoadedPaper loaded = paper::load_paper(write_paper(spec));
        for (const int width : WIDTHS) {
            show_at(width, [&] { window->show_exam(child, loaded.paper, loaded.key, storage::MODE_PRACTICE); });
            const std::string where = title.toStdString() + " at " + std::to_string(width);
            expect_line(header(), QString(), title, QStringLiteral("  (practice)"), where);
            if (title.size() < 10) {
                EXPECT_EQ(header()->text(), header()->toolTip()) << where;
            }
        }
    }
    EXPECT_TRUE(answers.errors.empty());
}
