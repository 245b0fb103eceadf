// Every page and dialog on a family's small screens: a 1024x600 netbook and a
// 1366x768 laptop, each less a task bar. The windows open within the screen's
// free area, and on each page and dialog the main buttons are in view, whole
// and not covered; what does not fit scrolls. Every class of dialog in the
// program's source is tried.
#include "support/ui/child_pages_fixture.h"
#include "support/ui/every_dialog.h"

#include "core/base/json.h"
#include "core/library/library.h"
#include "core/base/places.h"
#include "core/papers/paper.h"
#include "core/secrets/passcode.h"
#include "core/secrets/security.h"
#include "core/storage/settings.h"
#include "support/ui/on_screen.h"
#include "support/ui/parent_tab_fixture.h"
#include "printing/certificate.h"
#include "ui/painted/avatar_picker.h"
#include "ui/base/busy.h"
#include "ui/base/interaction.h"
#include "ui/dialogs/certificate_dialog.h"
#include "ui/pages/exam_page.h"
#include "ui/pages/make_test_dialog.h"
#include "ui/pages/papers_page.h"
#include "ui/parent/child_dialog.h"
#include "ui/parent/marking_dialog.h"
#include "ui/parent/parent_page.h"
#include "ui/parent/results_view.h"
#include "ui/dialogs/pin_gate.h"
#include "ui/parent/question_bank_dialog.h"
#include "ui/parent/setup_wizard.h"
#include "ui/dialogs/passcode_ui.h"
#include "ui/dialogs/print_preview.h"
#include "ui/dialogs/privacy.h"
#include "ui/question_widgets/sort_groups.h"
#include "support/sample_papers.h"
#include "support/ui/parent_support.h"
#include "support/ui/when_shown.h"
#include "ui/base/screen_fit.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QTreeView>
#include <QListView>
#include <QHeaderView>
#include <QFile>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDirIterator>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <typeinfo>

using namespace ilvor;
using ilvor::testing::OnScreen;

namespace {

using ilvor::testing::not_in_view;
using ilvor::testing::SMALL_SCREENS;

// The window as it opens on the screen: maximised there, its contents as
// large as the area less the window's frame.
void open_window_on(QWidget& window, const QRect& area)
{
    window.showNormal();
    window.resize(screen_fit::fitted_size(main_window::WINDOW_SIZE, area));
    QApplication::processEvents();
}

class SmallScreens : public ilvor::testing::ChildPages {
protected:
    SmallScreens()
    {
        EXPECT_TRUE(library::install_sample_papers(*db).isEmpty());
        settings::set(*db, settings::PARENT_PIN_HASH, security::hash_secret(QStringLiteral("2468")));
    }

    void open_on(const QRect& area) { open_window_on(*window, area); }

    void settle()
    {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }

    storage::Student child = db->add_student(QStringLiteral("Alexandra Konstantinopoulou"), 3);
    const ilvor::testing::ProgramLook look;
};

class DialogsOnSmallScreens : public ilvor::testing::EveryDialog {
protected:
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
    for (const auto& screen : SMALL_SCREENS) {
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
    for (const auto& screen : SMALL_SCREENS) {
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

// Every dialog the program can open, each at the size it opens at on a
// netbook's and a laptop's screen: within the free area less the window's
// frame, its main buttons whole and in view. A dialog is tried through the
// door the program opens it by where that door sizes it (the previews).
TEST_F(DialogsOnSmallScreens, EveryDialogFitsAndKeepsItsButtonsInView)
{
    QStringList tried;
    for (const auto& screen : SMALL_SCREENS) {
        const OnScreen on(screen.area);
        open_window_on(*window, screen.area);
        const QSize room = screen_fit::fitted_size(screen.area.size(), screen.area);
        for (const DialogCase& c : dialogs()) {
            int checked = 0;
            c.open([&](QDialog& dialog, const QStringList& buttons) {
                ++checked;
                tried << classes_of(dialog);
                EXPECT_LE(dialog.width(), room.width()) << c.name << " on " << screen.name;
                EXPECT_LE(dialog.height(), room.height()) << c.name << " on " << screen.name;
                EXPECT_EQ(not_in_view(&dialog, buttons), QStringList()) << c.name << " on " << screen.name;
                // Nothing in it is cut at its side while the screen has room to show it whole.
                for (auto* area : dialog.findChildren<QAbstractScrollArea*>()) {
                    if (area->isVisible() && area->window() == &dialog && area->horizontalScrollBar()->isVisible()) {
                        EXPECT_GE(dialog.width(), room.width())
                            << c.name << " on " << screen.name << ": its " << area->metaObject()->className()
                            << " scrolls sideways in a dialog " << dialog.width() << " wide";
                    }
                }
            });
            EXPECT_GT(checked, 0) << c.name << " was not opened";
        }
    }
    EXPECT_TRUE(answers.errors.empty());

    // A dialog added to the program is tried here too, or this fails.
    const QStringList in_source = dialog_classes_in_source();
    EXPECT_TRUE(in_source.contains(QStringLiteral("ChildPasscodeDialog")));
    EXPECT_TRUE(in_source.contains(QStringLiteral("QPrintPreviewDialog")));
    EXPECT_EQ(untried(in_source, tried), QStringList());
}

// The file chooser the program opens (a backup, a paper, a photo, a PDF), on a
// netbook's and a laptop's screen: within the free area, with its places,
// its columns' titles and what they show, and its file types whole.
TEST_F(SmallScreens, AFileChooserShowsItsPlacesColumnsAndFileTypesWhole)
{
    QFile backup(data.file(QStringLiteral("Ilvor Prax backup 2026-12-18.ilvorbackup")));
    ASSERT_TRUE(backup.open(QIODevice::WriteOnly));
    backup.close();
    const QString filter = QStringLiteral("Ilvor Prax backups (*.ilvorbackup)");
    for (const auto& screen : SMALL_SCREENS) {
        const OnScreen on(screen.area);
        open_on(screen.area);
        const QSize room = screen_fit::fitted_size(screen.area.size(), screen.area);
        for (const bool saving : {false, true}) {
            const std::string where = std::string(saving ? "saving" : "opening") + " on " + screen.name;
            const auto chooser = interaction::make_chooser(window.get(), QStringLiteral("Restore a backup"), data.path(),
                                                           filter, saving);
            chooser->show();
            auto* files = chooser->findChild<QTreeView*>(QStringLiteral("treeView"));
            auto* places = chooser->findChild<QListView*>(QStringLiteral("sidebar"));
            auto* types = chooser->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            ASSERT_TRUE(files && places && types) << where << ": not the toolkit's own chooser";
            ASSERT_TRUE(QTest::qWaitFor([&] { return files->model()->rowCount(files->rootIndex()) > 0; },
                                        ilvor::testing::WhenShown::BOUND_MS))
                << where << ": the backup file was never listed";
            settle();
            EXPECT_LE(chooser->width(), room.width()) << where;
            EXPECT_LE(chooser->height(), room.height()) << where;
            QHeaderView* header = files->header();
            for (int column = 0; column < header->count(); ++column) {
                if (header->isSectionHidden(column)) continue;
                const QString title = files->model()->headerData(column, Qt::Horizontal).toString();
                EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << where << ": " << title.toStdString();
                for (int row = 0; row < files->model()->rowCount(files->rootIndex()); ++row) {
                    const QModelIndex cell = files->model()->index(row, column, files->rootIndex());
                    const QString text = cell.data().toString();
                    const int icon = cell.data(Qt::DecorationRole).isNull() ? 0 : files->iconSize().width() + 8;
                    EXPECT_LE(files->fontMetrics().horizontalAdvance(text) + icon, header->sectionSize(column))
                        << where << ": " << title.toStdString() << " \"" << text.toStdString() << "\" cut";
                }
            }
            for (int row = 0; row < places->model()->rowCount(); ++row) {
                const QString place = places->model()->index(row, 0).data().toString();
                EXPECT_LE(places->fontMetrics().horizontalAdvance(place) + places->iconSize().width(),
                          places->viewport()->width())
                    << where << ": the place \"" << place.toStdString() << "\" cut";
            }
            EXPECT_LE(types->fontMetrics().horizontalAdvance(types->currentText()), types->width() - 40) << where;
            chooser->hide();
        }
    }
}

// Mended: "Mark now" opened the marking dialog at Q1, with the written
// answers that wait for their marks out of view below.
TEST_F(SmallScreens, TheMarkingDialogOpensAtTheFirstAnswerWaitingForMarks)
{
    add_paper({.marks = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, .written = 2});
    std::vector<ilvor::testing::Mark> marks;
    for (int i = 1; i <= 16; ++i) marks.push_back({QStringLiteral("q%1").arg(i), 1.0});
    for (int i = 17; i <= 18; ++i) marks.push_back({QStringLiteral("q%1").arg(i), std::nullopt, 1, QStringLiteral("Because")});
    const storage::Attempt attempt = finish_attempt(child, QStringLiteral("test-paper"), marks);
    const OnScreen netbook(SMALL_SCREENS[0].area);
    open_on(SMALL_SCREENS[0].area);
    parent::AttemptDetailDialog dialog(*db, attempt, child, window.get());
    dialog.show();
    settle();
    QWidget* box = nullptr;
    for (auto* spin : dialog.findChildren<QDoubleSpinBox*>())
        if (spin->accessibleName() == QStringLiteral("Marks for question 17")) box = spin;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(dialog.focusWidget(), box);
    EXPECT_TRUE(ilvor::testing::in_view(box));
}

// Mended: in a sort question each word put in a basket made the basket a line
// taller, until the question and the words still to place scrolled away.
// Mended: on a netbook a paper of more than about 13 questions showed the rest
// of its question buttons only by scrolling sideways.
TEST_F(SmallScreens, ALongPaperShowsEveryQuestionButtonAndKeepsRoomForTheQuestion)
{
    const QString file = places::SAMPLE_PAPERS + QStringLiteral("/mathematics-grade-3.json");
    const json::Json sample = json::parse_file(file);
    json::Json all = json::Json::array();
    for (const auto& section : sample["sections"])
        for (const auto& question : section["questions"]) all.push_back(question);
    const auto long_paper = [&](std::size_t count) {
        json::Json data = sample;
        json::Json questions = json::Json::array();
        double marks = 0;
        for (std::size_t i = 0; i < count; ++i) {
            json::Json question = all[i % all.size()];
            question["id"] = question["id"].get<std::string>() + "-" + std::to_string(i);
            marks += question["marks"].get<double>();
            questions.push_back(question);
        }
        data["sections"] = json::Json::array({data["sections"][0]});
        data["sections"][0]["questions"] = questions;
        data["total_marks"] = marks;
        return paper::paper_from_dict(data, QFileInfo(file).absolutePath());
    };

    const OnScreen netbook(SMALL_SCREENS[0].area);
    open_on(SMALL_SCREENS[0].area);
    for (const std::size_t count : {25u, 40u}) {
        for (const QString& mode : {storage::MODE_TEST, storage::MODE_PRACTICE}) {
            const std::string where = std::to_string(count) + " questions, " + mode.toStdString();
            const paper::LoadedPaper loaded = long_paper(count);
            window->show_exam(child, loaded.paper, loaded.key, mode);
            settle();
            auto* exam = dynamic_cast<pages::ExamPage*>(window->page());
            ASSERT_NE(exam, nullptr) << where;
            QStringList numbers;
            for (std::size_t i = 1; i <= count; ++i) numbers << QString::number(i);
            EXPECT_EQ(not_in_view(exam, numbers), QStringList()) << where;
            for (auto* area : exam->findChildren<QAbstractScrollArea*>())
                EXPECT_FALSE(area->horizontalScrollBar()->isVisible()) << where;
            // The question keeps most of the page: the card is at least as tall
            // as the buttons below it with their gaps.
            QWidget* card = nullptr;
            for (auto* label : exam->findChildren<QLabel*>(QStringLiteral("Prompt")))
                if (label->isVisible()) card = label->parentWidget();
            ASSERT_NE(card, nullptr) << where;
            auto* card_area = qobject_cast<QScrollArea*>(card->parentWidget()->parentWidget());
            ASSERT_NE(card_area, nullptr) << where;
            const int below = exam->height() - card_area->geometry().bottom();
            EXPECT_GE(card_area->height(), 220) << where;
            EXPECT_GE(card_area->height(), below) << where;

            // Keys go through the buttons row by row: from the end of one row
            // to the start of the next, with the focus marked where it lands.
            auto* last = ilvor::testing::button(exam, QString::number(count));
            last->click();
            settle();
            EXPECT_EQ(last->objectName(), QStringLiteral("PaletteCurrent")) << where;
            EXPECT_TRUE(ilvor::testing::in_view(last)) << where;
            for (std::size_t i = 1; i < count; ++i) {
                auto* from = ilvor::testing::button(exam, QString::number(i));
                auto* to = ilvor::testing::button(exam, QString::number(i + 1));
                if (to->y() == from->y()) continue;
                from->setFocus();
                QTest::keyClick(from, Qt::Key_Right);
                EXPECT_EQ(QApplication::focusWidget(), to) << where << " from " << i;
                QTest::keyClick(to, Qt::Key_Tab, Qt::ShiftModifier);
                EXPECT_EQ(QApplication::focusWidget(), from) << where << " back to " << i;
            }
            window->show_page(new pages::PapersPage(db, child));  // leaves without asking
        }
    }
    EXPECT_TRUE(answers.errors.empty());
}

// Mended: a long name wrapped the history page's heading into three lines on
// a netbook, pushing its table down; the dashboard's and the result page's
// headings did the same.
TEST_F(SmallScreens, AHeadingWithALongNameStaysOnOneLineAndSaysItAllOnHover)
{
    const QString name = QStringLiteral("Maximiliana Wolkenstein-Oberhausen von Hohenzollern-Sigmaringen");
    const storage::Student long_named = db->add_student(name, 3);
    add_paper({});
    for (int i = 0; i < 6; ++i) finish_attempt(long_named, QStringLiteral("test-paper"), {{QStringLiteral("q1"), 1}});
    const qint64 attempt = db->list_attempts(long_named.id).front().id;
    struct Case {
        const char* name;
        std::function<void()> open;
        // The heading's own words around the name.
        QString before;
        QString after;
    };
    const Case cases[] = {
        {"history", [&] { window->show_history(long_named); }, {}, QStringLiteral("'s results")},
        {"dashboard", [&] { window->show_profile(long_named); }, {}, QStringLiteral("'s dashboard")},
        {"result", [&] { window->show_result(attempt); }, QStringLiteral("Well done for finishing, "), QStringLiteral("!")},
    };
    for (const auto& screen : SMALL_SCREENS) {
        const OnScreen on(screen.area);
        open_on(screen.area);
        for (const Case& c : cases) {
            c.open();
            settle();
            const std::string where = std::string(c.name) + " on " + screen.name;
            QLabel* heading = nullptr;
            for (auto* label : window->page()->findChildren<QLabel*>(QStringLiteral("Title")))
                if (label->isVisible()) heading = label;
            ASSERT_NE(heading, nullptr) << where;
            EXPECT_LT(heading->height(), 2 * heading->fontMetrics().height()) << where;
            EXPECT_TRUE(ilvor::testing::in_view(heading)) << where;
            const QString whole = c.before + name + c.after;
            EXPECT_EQ(heading->accessibleName(), whole) << where;
            EXPECT_EQ(heading->toolTip(), whole) << where;
            if (const QString shown = heading->text(); shown != whole) {  // only the name is cut short
                EXPECT_TRUE(shown.endsWith(QStringLiteral("\u2026") + c.after)) << where;
                EXPECT_TRUE(whole.startsWith(shown.chopped(1 + c.after.size()))) << where;
            }
            EXPECT_LE(heading->fontMetrics().horizontalAdvance(heading->text()), heading->contentsRect().width()) << where;
        }
        // The window's own title in its header bar is cut short the same way,
        // and leaves the Home button in view.
        window->show_history(long_named);
        settle();
        auto* title = window->findChild<QLabel*>(QStringLiteral("PageTitle"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(window->page_title_text(), QStringLiteral("Results for ") + name);
        EXPECT_EQ(title->toolTip(), window->page_title_text());
        if (title->text() != window->page_title_text()) {  // cut only where it does not fit
            EXPECT_TRUE(title->text().endsWith(QStringLiteral("\u2026"))) << screen.name;
        }
        EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), title->contentsRect().width()) << screen.name;
        EXPECT_TRUE(ilvor::testing::in_view(ilvor::testing::button(window.get(), QStringLiteral("Home")))) << screen.name;
        // The history table below keeps its rows in view.
        window->show_history(long_named);
        settle();
        auto* table = window->page()->findChild<QTableView*>();
        ASSERT_NE(table, nullptr);
        EXPECT_GE(ilvor::testing::rows_seen(table), 4) << screen.name;
    }
    // Where the whole text fits, it is shown whole.
    const OnScreen desktop(ilvor::testing::DESKTOP);
    open_on(ilvor::testing::DESKTOP);
    window->show_history(child);
    settle();
    auto* heading = window->page()->findChild<QLabel*>(QStringLiteral("Title"));
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->text(), child.name + QStringLiteral("'s results"));
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(SmallScreens, ASortQuestionKeepsItsQuestionAndTheWordsToPlaceInView)
{
    const OnScreen netbook(SMALL_SCREENS[0].area);
    open_on(SMALL_SCREENS[0].area);
    int tried = 0;
    for (const QString& file : ilvor::testing::sample_files()) {
        const paper::LoadedPaper loaded = paper::load_paper(file);
        for (const paper::Question& question : loaded.paper.questions()) {
            if (question.type != QStringLiteral("sort_groups")) continue;
            ++tried;
            window->show_exam(child, loaded.paper, loaded.key);
            settle();
            auto* exam = dynamic_cast<pages::ExamPage*>(window->page());
            ASSERT_NE(exam, nullptr);
            ilvor::testing::button(exam, QString::number(question.number))->click();
            settle();
            const std::string where = QFileInfo(file).baseName().toStdString();
            QWidget* prompt = nullptr;
            for (auto* label : exam->findChildren<QLabel*>(QStringLiteral("Prompt")))
                if (label->isVisible()) prompt = label;
            ASSERT_NE(prompt, nullptr);
            QWidget* sorter = nullptr;
            for (auto* widget : exam->findChildren<question_widgets::SortGroupsWidget*>())
                if (widget->isVisible()) sorter = widget;
            ASSERT_NE(sorter, nullptr) << where;
            QPushButton* basket = nullptr;
            for (auto* header : sorter->findChildren<QPushButton*>())
                if (header->isVisible() && header->text().startsWith(QStringLiteral("🧺"))) basket = header;
            ASSERT_NE(basket, nullptr) << where;
            // Every word but the last goes into the last basket, one at a time.
            for (std::size_t placed = 0; placed + 1 < question.items.size(); ++placed) {
                std::vector<QPushButton*> tray;
                for (const paper::Choice& item : question.items)
                    for (auto* chip : sorter->findChildren<QPushButton*>())
                        if (chip->isVisible() && chip->text() == item.text && !basket->parentWidget()->isAncestorOf(chip))
                            tray.push_back(chip);
                ASSERT_EQ(tray.size(), question.items.size() - placed) << where;
                EXPECT_TRUE(ilvor::testing::in_view(prompt)) << where << " after " << placed;
                for (QPushButton* chip : tray)
                    EXPECT_TRUE(ilvor::testing::in_view(chip)) << where << " " << chip->text().toStdString();
                QTest::mouseClick(tray.front(), Qt::LeftButton);
                settle();
                QTest::mouseClick(basket, Qt::LeftButton);
                settle();
            }
            window->show_page(new pages::PapersPage(db, child));
        }
    }
    EXPECT_GE(tried, 4);
}

// Mended: at 1024x600 the result page showed one row of its answers at a
// time, and the results tab put its tests wholly below the fold.
TEST_F(SmallScreens, TheResultPageAndTheResultsTabShowFourRowsWithoutScrolling)
{
    // A sample paper's long questions, with the right answers shown beside.
    std::vector<ilvor::testing::Mark> marks;
    for (int i = 1; i <= 17; ++i) marks.push_back({QStringLiteral("q%1").arg(i), 0.0});
    for (int i = 0; i < 12; ++i) finish_attempt(child, QStringLiteral("sample-mathematics-grade-3"), marks);
    const qint64 attempt = db->list_attempts(child.id).front().id;
    const auto table_named = [](QWidget* root, const QString& name) {
        QTableView* found = nullptr;
        for (auto* view : root->findChildren<QTableView*>())
            if (view->accessibleName() == name && view->isVisible()) found = view;
        return found;
    };
    for (const auto& screen : SMALL_SCREENS) {
        const OnScreen on(screen.area);
        open_on(screen.area);
        window->show_result(attempt);
        settle();
        QTableView* answers_table = table_named(window->page(), QStringLiteral("Answers"));
        ASSERT_NE(answers_table, nullptr);
        EXPECT_GE(ilvor::testing::rows_seen(answers_table), 4) << "result page on " << screen.name;

        auto* page = new parent::ParentPage(db, window->centralWidget());
        window->show_page(page);
        page->findChild<QTabWidget*>()->setCurrentIndex(0);
        settle();
        QTableView* tests = table_named(page, QStringLiteral("Tests taken"));
        ASSERT_NE(tests, nullptr);
        EXPECT_GE(ilvor::testing::rows_seen(tests), 4) << "results tab on " << screen.name;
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

