// Every page and dialog on a family's small screens: a 1024x600 netbook and a
// 1366x768 laptop, each less a task bar. The windows open within the screen's
// free area, and on each page and dialog the main buttons are in view, whole
// and not covered; what does not fit scrolls.
#include "support/ui/child_pages_fixture.h"

#include "core/library.h"
#include "core/security.h"
#include "core/settings.h"
#include "support/ui/on_screen.h"
#include "support/ui/parent_tab_fixture.h"
#include "printing/certificate.h"
#include "ui/certificate_dialog.h"
#include "ui/pages/exam_page.h"
#include "ui/pages/papers_page.h"
#include "ui/parent/marking_dialog.h"
#include "ui/parent/parent_page.h"
#include "ui/parent/results_view.h"
#include "ui/parent/pin_gate.h"
#include "ui/parent/setup_wizard.h"
#include "ui/privacy.h"
#include "support/sample_papers.h"
#include "ui/screen_fit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using namespace ilvor;
using ilvor::testing::OnScreen;

namespace {

// The free areas tried: the screen less a 40-pixel task bar.
struct Screen {
    const char* name;
    QRect area;
};
const Screen SCREENS[] = {{"1024x600", QRect(0, 0, 1024, 560)}, {"1366x768", QRect(0, 0, 1366, 728)}};

// Whether `control` is seen whole in its window: every corner and its middle
// show the control itself (or a part of it), not a neighbour over it, the edge
// of a scroll area that hides it, or nothing beyond the window's edge.
bool in_view(QWidget* control)
{
    QWidget* top = control->window();
    if (!control->isVisible()) return false;
    const QRect place(control->mapTo(top, QPoint(0, 0)), control->size());
    if (!top->rect().contains(place)) return false;
    const QRect inner = place.adjusted(3, 3, -3, -3);
    for (const QPoint point : {inner.topLeft(), inner.topRight(), inner.bottomLeft(), inner.bottomRight(), inner.center()}) {
        QWidget* found = top->childAt(point);
        if (found != control && !control->isAncestorOf(found)) return false;
    }
    return true;
}

// The controls below root with one of these texts (buttons and tick boxes);
// a text that no visible control has is reported as missing.
QStringList not_in_view(QWidget* root, const QStringList& texts)
{
    QStringList problems;
    for (const QString& text : texts) {
        QAbstractButton* found = nullptr;
        for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
            if (button->text() == text && button->isVisible()) found = button;
        if (!found)
            problems << QStringLiteral("missing: ") + text;
        else if (!in_view(found))
            problems << QStringLiteral("not in view: ") + text;
    }
    return problems;
}

class SmallScreens : public ilvor::testing::ChildPages {
protected:
    SmallScreens()
    {
        EXPECT_TRUE(library::install_sample_papers(*db, QStringLiteral(ILVOR_RESOURCES_DIR "/papers")).isEmpty());
        settings::set(*db, settings::PARENT_PIN_HASH, security::hash_secret(QStringLiteral("2468")));
    }

    // The window as it opens on the screen: maximised there, its contents as
    // large as the area less the window's frame.
    void open_on(const QRect& area)
    {
        window->showNormal();
        window->resize(screen_fit::fitted_size(main_window::WINDOW_SIZE, area));
        QApplication::processEvents();
    }

    void settle()
    {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }

    storage::Student child = db->add_student(QStringLiteral("Alexandra Konstantinopoulou"), 3);
    const ilvor::testing::ProgramLook look;
};

}  // namespace

TEST(ScreenFit, WindowsOpenWithinTheFreeAreaAndMaximisedWhereItIsSmaller)
{
    struct Case {
        QRect area;
        QSize opens;
        bool maximised;
    };
    const Case cases[] = {
        {QRect(0, 0, 1920, 1040), QSize(1100, 780), false},
        {QRect(0, 0, 1366, 728), QSize(1100, 688), true},
        {QRect(0, 0, 1024, 560), QSize(1008, 520), true},
        {QRect(), QSize(1100, 780), false},  // no screen known: as wanted
    };
    for (const Case& c : cases) {
        EXPECT_EQ(screen_fit::fitted_size(main_window::WINDOW_SIZE, c.area), c.opens) << c.area.width();
        EXPECT_EQ(screen_fit::exceeds(main_window::WINDOW_SIZE, c.area), c.maximised) << c.area.width();
    }
    // The smallest window, with its frame, fits a netbook less a task bar.
    const QSize smallest = main_window::MINIMUM_SIZE + screen_fit::FRAME_ROOM;
    EXPECT_LE(smallest.width(), 1024);
    EXPECT_LE(smallest.height(), 560);

    const OnScreen netbook(QRect(0, 0, 1024, 560));
    QWidget dialog;
    screen_fit::resize_within(&dialog, QSize(720, 640));
    EXPECT_EQ(dialog.size(), QSize(720, 520));
}

// Each page with the buttons that must stay in view on it.
TEST_F(SmallScreens, EveryPageKeepsItsMainButtonsInView)
{
    const paper::LoadedPaper loaded = paper::load_paper(QStringLiteral(ILVOR_FIXTURES_DIR "/all_types.json"));
    add_paper({});
    finish_attempt(child, QStringLiteral("test-paper"), {{QStringLiteral("q1"), 1}, {QStringLiteral("q2"), 1}});
    const qint64 attempt = db->list_attempts(child.id).front().id;

    struct PageCase {
        const char* name;
        std::function<void()> open;
        QStringList buttons;
    };
    const std::vector<PageCase> cases = {
        {"home", [&] { window->show_home(); }, {"I'm a Student", "Parent / Teacher"}},
        {"papers", [&] { window->show_papers(child); }, {"Change child", "My results"}},
        {"first question", [&] { window->show_exam(child, loaded.paper, loaded.key); },
         {QStringLiteral("Next  \u25B6"), "Finish test", "1"}},
        {"result", [&] { window->show_result(attempt); }, {"Back to tests", QStringLiteral("Print or save  \u25BE")}},
        {"history", [&] { window->show_history(child); }, {"Back to tests"}},
        {"dashboard", [&] { window->show_profile(child); }, {}},
    };
    for (const Screen& screen : SCREENS) {
        const OnScreen on(screen.area);
        open_on(screen.area);
        for (const PageCase& c : cases) {
            c.open();
            settle();
            EXPECT_EQ(not_in_view(window->page(), c.buttons), QStringList()) << c.name << " on " << screen.name;
            if (std::string(c.name) == "first question") {
                // Every question, the last one too, keeps its buttons and palette in view.
                auto* exam = dynamic_cast<pages::ExamPage*>(window->page());
                ASSERT_NE(exam, nullptr);
                const auto questions = loaded.paper.questions();
                for (std::size_t i = 0; i < questions.size(); ++i) {
                    ilvor::testing::button(exam, QString::number(questions[i].number))->click();
                    settle();
                    QStringList wanted = {"Finish test", QString::number(questions[i].number)};
                    wanted << (i + 1 < questions.size() ? QStringLiteral("Next  \u25B6") : QStringLiteral("\u25C0  Back"));
                    EXPECT_EQ(not_in_view(exam, wanted), QStringList())
                        << questions[i].type.toStdString() << " on " << screen.name;
                }
                window->show_page(new pages::PapersPage(db, child));  // leaves without asking
            }
        }
    }
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(SmallScreens, EveryTabOfTheParentSectionKeepsItsButtonsInView)
{
    add_paper({.written = 1});
    finish_attempt(child, QStringLiteral("test-paper"),
                   {{QStringLiteral("q1"), 1}, {QStringLiteral("q2"), 1}, {QStringLiteral("q3"), std::nullopt}});
    const QStringList tab_buttons[] = {
        {"Lock and exit", "Mark now"},
        {"Lock and exit", "Add a child", "Edit", "Remove"},
        {"Lock and exit", QStringLiteral("Add paper file\u2026"), "View with answers", "Remove paper"},
        {"Lock and exit"},
        {"Lock and exit"},
    };
    for (const Screen& screen : SCREENS) {
        const OnScreen on(screen.area);
        open_on(screen.area);
        auto* page = new parent::ParentPage(db, window->centralWidget());
        window->show_page(page);
        for (int tab = 0; tab < page->findChild<QTabWidget*>()->count(); ++tab) {
            page->findChild<QTabWidget*>()->setCurrentIndex(tab);
            settle();
            EXPECT_EQ(not_in_view(page, tab_buttons[tab]), QStringList())
                << page->findChild<QTabWidget*>()->tabText(tab).toStdString() << " on " << screen.name;
        }
    }
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(SmallScreens, EveryDialogKeepsItsButtonsInView)
{
    add_paper({.marks = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, .written = 6});
    std::vector<ilvor::testing::Mark> marks;
    for (int i = 1; i <= 12; ++i) marks.push_back({QStringLiteral("q%1").arg(i), 1.0});
    for (int i = 13; i <= 18; ++i) marks.push_back({QStringLiteral("q%1").arg(i), std::nullopt, 1, QStringLiteral("Because")});
    const storage::Attempt attempt = finish_attempt(child, QStringLiteral("test-paper"), marks);

    struct DialogCase {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> make;
        QStringList buttons;
    };
    const std::vector<DialogCase> cases = {
        {"privacy notice", [&] { return std::make_unique<privacy::PrivacyDialog>(*db, window.get()); },
         {"I am the parent or guardian, and I have read and agree to this privacy notice", "Continue",
          "Close Ilvor Prax"}},
        {"set-up wizard", [&] { return std::make_unique<parent::SetupWizard>(*db, window.get()); }, {"Next"}},
        {"marking", [&] { return std::make_unique<parent::AttemptDetailDialog>(*db, attempt, child, window.get()); },
         {"Save marks", "Close"}},
        {"certificate",
         [&] {
             certificate::CertificateInfo info;
             info.student_name = child.name;
             info.paper_title = QStringLiteral("Test paper");
             return std::make_unique<certificate_dialog::CertificateDialog>(window.get(), info);
         },
         {QStringLiteral("Print\u2026"), QStringLiteral("Save as PDF\u2026"), "Close"}},
    };
    for (const Screen& screen : SCREENS) {
        const OnScreen on(screen.area);
        open_on(screen.area);
        const QSize room = screen_fit::fitted_size(screen.area.size(), screen.area);
        for (const DialogCase& c : cases) {
            std::unique_ptr<QWidget> dialog = c.make();
            dialog->show();
            settle();
            EXPECT_LE(dialog->width(), room.width()) << c.name << " on " << screen.name;
            EXPECT_LE(dialog->height(), room.height()) << c.name << " on " << screen.name;
            EXPECT_EQ(not_in_view(dialog.get(), c.buttons), QStringList()) << c.name << " on " << screen.name;
        }
    }
    EXPECT_TRUE(answers.errors.empty());
}

// Mended: on a 1280x900 screen the results tab showed two rows of the tests
// table below the chart; the table now has the room, the chart less.
TEST_F(SmallScreens, TheResultsTabShowsEightRowsOfTestsOnA1280x900Screen)
{
    add_paper({});
    for (int i = 0; i < 20; ++i)
        finish_attempt(child, QStringLiteral("test-paper"), {{QStringLiteral("q1"), 1}, {QStringLiteral("q2"), i % 2}});
    const QRect area(0, 0, 1280, 860);
    const OnScreen on(area);
    open_on(area);
    auto* page = new parent::ParentPage(db, window->centralWidget());
    window->show_page(page);
    page->findChild<QTabWidget*>()->setCurrentIndex(0);
    settle();
    QTableView* table = nullptr;
    for (auto* view : static_cast<QWidget*>(page->findChild<ilvor::parent::ResultsView*>()->parent())->findChildren<QTableView*>())
        if (view->accessibleName() == QStringLiteral("Tests taken")) table = view;
    ASSERT_NE(table, nullptr);
    // The part of the table's rows seen in the tab, in whole rows.
    auto* area_shown = qobject_cast<QAbstractScrollArea*>(page->findChild<QTabWidget*>()->currentWidget());
    ASSERT_NE(area_shown, nullptr);
    const QRect viewport(area_shown->viewport()->mapTo(window.get(), QPoint(0, 0)), area_shown->viewport()->size());
    const QRect rows(table->viewport()->mapTo(window.get(), QPoint(0, 0)), table->viewport()->size());
    const int seen = viewport.intersected(rows).height() / table->rowHeight(0);
    EXPECT_GE(seen, 8) << "table " << rows.height() << " px, seen " << viewport.intersected(rows).height() << " px";
}

// On a 1280x800 screen the question card of every sample paper's question
// shows its prompt, picture and answers whole: nothing of it is left to scroll to.
TEST_F(SmallScreens, EverySampleQuestionFitsItsCardOnA1280x800Screen)
{
    const QRect area(0, 0, 1280, 760);
    const OnScreen on(area);
    open_on(area);
    QStringList scrolled;
    for (const QString& file : ilvor::testing::sample_files()) {
        const paper::LoadedPaper loaded = paper::load_paper(file);
        window->show_exam(child, loaded.paper, loaded.key);
        settle();
        auto* exam = dynamic_cast<pages::ExamPage*>(window->page());
        ASSERT_NE(exam, nullptr);
        // The scroll area the question's card is in.
        QScrollArea* card = nullptr;
        for (QWidget* w = exam->findChild<QStackedWidget*>(); w && !card; w = w->parentWidget())
            card = qobject_cast<QScrollArea*>(w);
        ASSERT_NE(card, nullptr);
        for (const paper::Question& question : loaded.paper.questions()) {
            ilvor::testing::button(exam, QString::number(question.number))->click();
            settle();
            if (card->verticalScrollBar()->maximum() > 0)
                scrolled << QFileInfo(file).baseName() + QStringLiteral(" Q") + QString::number(question.number)
                                + QLatin1Char(' ') + question.type + QLatin1Char(' ')
                                + QString::number(card->verticalScrollBar()->maximum());
        }
        window->show_page(new pages::PapersPage(db, child));
    }
    EXPECT_EQ(scrolled, QStringList());
}

