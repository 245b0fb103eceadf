// The parent page's children tab: adding, editing, giving a secret code and
// removing a child through the real dialogs, what each row shows, and a
// failed write that keeps the details dialog open.
#include "ui/parent/children_view.h"
#include "core/library/library.h"
#include "core/base/places.h"

#include "core/progress/finishing.h"
#include "core/secrets/passcode.h"
#include "support/database_peek.h"
#include "support/ui/dialog_parts.h"
#include "support/ui/indicator_watch.h"
#include "support/ui/ink_lines.h"
#include "support/ui/parent_tab_fixture.h"
#include "support/ui/parent_tabs.h"
#include "support/ui/removal_keys.h"
#include "ui/dialogs/passcode_ui.h"
#include "ui/parent/child_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include "support/qt_printers.h"
#include "support/ui/wait_until.h"

using namespace ilvor;
using ilvor::testing::labelled;
using ilvor::testing::part;

namespace {

const QString HOSTILE = QStringLiteral("<b>Asha & Co</b>");
const QString CHOOSE_FIRST = QStringLiteral("Click a child in the list first.");

class ChildrenTab : public ilvor::testing::ParentTabTest {
protected:
    // The parent section, on its Children tab.
    void open_page()
    {
        ParentTabTest::open_page();
        ilvor::testing::show_tab(*page, QStringLiteral("Children"));
    }
    QTableWidget& table() { return *ilvor::testing::named<QTableWidget>(*page, QStringLiteral("Children")); }

    // The parent section in a window the size a netbook leaves it, on the
    // Children tab, laid out.
    void show_on_a_small_screen() { show_at(1024, 560); }

    // The parent section in a window of `width` by `height`, on the Children
    // tab, laid out.
    void show_at(int width, int height)
    {
        open_page();
        window->resize(width, height);
        window->show();
        QTabWidget* tabs = page->findChild<QTabWidget*>();
        for (int tab = 0; tab < tabs->count(); ++tab)
            if (tabs->widget(tab)->isAncestorOf(&table())) tabs->setCurrentIndex(tab);
        QApplication::processEvents();
        ASSERT_TRUE(table().isVisible());
    }

    // The width a column's cells ask for to show whole.
    int needed(int column) { return static_cast<QAbstractItemView&>(table()).sizeHintForColumn(column); }

    // Every column lies inside the table's view, with no sideways scroll.
    void expect_every_column_in_view()
    {
        EXPECT_FALSE(table().horizontalScrollBar()->isVisible());
        for (int column = 0; column < table().columnCount(); ++column) {
            const int left = table().horizontalHeader()->sectionViewportPosition(column);
            const QString heading = table().horizontalHeaderItem(column)->text();
            EXPECT_GE(left, 0) << heading.toStdString();
            EXPECT_LE(left + table().columnWidth(column), table().viewport()->width()) << heading.toStdString();
        }
    }

    QStringList row(int r)
    {
        QStringList cells;
        for (int c = 0; c < table().columnCount(); ++c) cells << table().item(r, c)->text();
        return cells;
    }

    void click(const QString& text)
    {
        QTest::mouseClick(button<QPushButton>(static_cast<QWidget*>(table().parentWidget()), text), Qt::LeftButton);
    }

    // Chooses the table row that shows `name`.
    void choose(const QString& name)
    {
        for (int r = 0; r < table().rowCount(); ++r)
            if (table().item(r, 0)->text() == name) return table().setCurrentCell(r, 0);
        ADD_FAILURE() << "no row for " << name.toStdString();
    }

    // A details-dialog answer: fills in the name (when given), grade, school
    // and class, then presses OK.
    static ilvor::testing::Answering::DialogAnswer details(const QString& name, int grade, const QString& school = {},
                                                    const QString& section = {})
    {
        return [=](QDialog& d) {
            auto& dialog = dynamic_cast<parent::ChildDialog&>(d);
            if (!name.isNull()) part<QLineEdit>(dialog, QStringLiteral("ChildName"))->setText(name);
            auto* grades = part<QComboBox>(dialog, QStringLiteral("Grade"));
            grades->setCurrentIndex(grades->findData(grade));
            part<QLineEdit>(dialog, QStringLiteral("School"))->setText(school);
            part<QLineEdit>(dialog, QStringLiteral("ClassSection"))->setText(section);
            QTest::mouseClick(part<QDialogButtonBox>(dialog, QString())->button(QDialogButtonBox::Ok), Qt::LeftButton);
            return dialog.result();
        };
    }

    // A submitted attempt (or one left unfinished) of the first sample paper.
    void attempt(qint64 child, const QString& mode, bool submitted)
    {
        const auto loaded = library::open_paper(db->list_papers().front());
        const qint64 id = db->start_attempt(child, loaded.paper, mode);
        if (submitted) finishing::finish_attempt(*db, loaded.paper, loaded.key, {id, {}, 60});
    }
};

TEST_F(ChildrenTab, WithoutChildrenTheActionsOnAChildAskForOneFirst)
{
    open_page();
    EXPECT_EQ(table().rowCount(), 0);
    for (const QString& text : {QStringLiteral("Edit"), QStringLiteral("Secret code\u2026"), QStringLiteral("Remove")}) {
        answers.messages.clear();
        click(text);
        ASSERT_EQ(answers.messages.size(), 1u) << text.toStdString();
        EXPECT_EQ(answers.last().text, CHOOSE_FIRST);
        EXPECT_EQ(answers.last().title, places::APP_NAME);
    }
    EXPECT_TRUE(answers.dialogs.empty());
    EXPECT_TRUE(answers.errors.empty());
}

// Mended: an 80-letter school pushed the last columns behind a sideways scroll.
TEST_F(ChildrenTab, LongTextsKeepEveryColumnInViewOnASmallScreenAndShowWholeInTheirTooltips)
{
    const ilvor::testing::ProgramLook look;
    const QString name = QStringLiteral("Alexandra-Josephine Featherstonehaughs").leftJustified(40, u'e');
    const QString school = QStringLiteral("The Royal Academy of Sciences, Letters and Arts for Young Learners ").repeated(2).left(80);
    db->add_student(name, 3, {{QStringLiteral("school"), school}, {QStringLiteral("class_section"), QStringLiteral("3 B")}});
    show_on_a_small_screen();
    if (HasFatalFailure()) return;
    ASSERT_LE(window->width(), 1024);

    expect_every_column_in_view();
    EXPECT_EQ(table().item(0, 0)->toolTip(), name);
    EXPECT_EQ(table().item(0, 3)->toolTip(), school);
    EXPECT_EQ(row(0), QStringList({name, QStringLiteral("Grade 3"), QStringLiteral("3 B"), school, QStringLiteral("0"),
                                   QStringLiteral("Off")}));
}

// With no class or school typed, those columns take no more than their
// headings, and a long name on a small screen shows whole beside them.
TEST_F(ChildrenTab, ALongNameShowsWholeWhereClassAndSchoolAreEmpty)
{
    const ilvor::testing::ProgramLook look;
    const QString name = QStringLiteral("Alexandra-Maximiliana Worthington-Smythe");
    db->add_student(name, 3);
    show_on_a_small_screen();
    if (HasFatalFailure()) return;
    // The name, its picture and the cell's margins.
    const int needed = table().fontMetrics().horizontalAdvance(name) + table().iconSize().width() + 30;
    EXPECT_GE(table().columnWidth(0), needed);
    EXPECT_FALSE(table().horizontalScrollBar()->isVisible());
}

// Mended: the class and the school were held to a small screen's width on a
// wide one, so a long school was cut with the name's column half empty. They
// follow the table's width both ways, and the name keeps its own first.
TEST_F(ChildrenTab, OnAWideWindowALongSchoolShowsWholeBesideANameThatLeavesItRoom)
{
    const ilvor::testing::ProgramLook look;
    const QString school = QStringLiteral("The Royal Academy of Sciences, Letters and Arts for Young Learners ").repeated(2).left(80);
    db->add_student(QStringLiteral("Asha Rao"), 3,
                    {{QStringLiteral("school"), school}, {QStringLiteral("class_section"), QStringLiteral("3 B")}});
    db->add_student(QStringLiteral("Zoya"), 2);
    show_at(1366, 690);
    if (HasFatalFailure()) return;
    for (const int column : {0, 2, 3})
        EXPECT_GE(table().columnWidth(column), needed(column)) << table().horizontalHeaderItem(column)->text().toStdString();
    expect_every_column_in_view();

    window->resize(1024, 560);
    QApplication::processEvents();
    EXPECT_LT(table().columnWidth(3), needed(3));
    EXPECT_GE(table().columnWidth(0), needed(0));
    expect_every_column_in_view();

    window->resize(1366, 690);
    QApplication::processEvents();
    EXPECT_GE(table().columnWidth(3), needed(3));
}

// A name as long as it may be beside the school: the name shows whole and
// the school takes what is left, at either width.
TEST_F(ChildrenTab, ALongNameShowsWholeBesideALongSchoolAtEveryWidth)
{
    const ilvor::testing::ProgramLook look;
    const QString name = QStringLiteral("Alexandra-Maximiliana Worthington-Smythe");
    const QString school = QStringLiteral("The Royal Academy of Sciences, Letters and Arts for Young Learners ").repeated(2).left(80);
    db->add_student(name, 3, {{QStringLiteral("school"), school}, {QStringLiteral("class_section"), QStringLiteral("3 B")}});
    show_on_a_small_screen();
    if (HasFatalFailure()) return;
    for (const QSize size : {QSize(1024, 560), QSize(1366, 690), QSize(1024, 560)}) {
        window->resize(size);
        QApplication::processEvents();
        EXPECT_GE(table().columnWidth(0), needed(0)) << size.width();
        EXPECT_GE(table().columnWidth(3), 200) << size.width();
        expect_every_column_in_view();
    }
}

// Mended: a name of one long word was cut short where its own row's class
// and school were empty, because another child's long class and school
// widened those columns for every row. A name left too little room breaks
// onto further lines of its row, at a space or a hyphen, or into even pieces
// of a word, and is drawn whole; every column stays in view.
TEST_F(ChildrenTab, ANameShowsWholeOnItsRowBesideAnotherChildsLongClassAndSchool)
{
    const ilvor::testing::ProgramLook look;
    const QStringList names = {QStringLiteral("Alexandramaximilianaworthingtonsmythebee"),
                               QStringLiteral("Alexandra-Maximiliana Worthington-Smythe"), QStringLiteral("Zoya Rao"),
                               QString(40, u'o'), QString(40, u'M')};
    const QString school = QStringLiteral("The Royal Academy of Sciences, Letters and Arts for Young Learners ").repeated(2).left(80);
    db->add_student(names[0], 3);
    db->add_student(names[1], 3);
    db->add_student(names[2], 2, {{QStringLiteral("school"), school},
                                  {QStringLiteral("class_section"), QStringLiteral("Year Three Blue, Room Twelve, Mrs Oduya")}});
    db->add_student(names[3], 3);
    db->add_student(names[4], 3);
    show_on_a_small_screen();
    if (HasFatalFailure()) return;
    for (const QSize size : {QSize(1024, 560), QSize(1366, 690)}) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        QApplication::processEvents();
        QApplication::processEvents();
        if (size.width() == 1024) {
            ASSERT_LT(table().columnWidth(0), needed(0));  // the room the others take
        }
        expect_every_column_in_view();
        const QFontMetrics metrics = table().fontMetrics();
        for (int r = 0; r < table().rowCount(); ++r) {
            const QString name = table().item(r, 0)->text();
            table().scrollTo(table().model()->index(r, 0));
            const QRect cell = table().visualRect(table().model()->index(r, 0));
            const QImage pixels = table().viewport()->grab(cell).toImage();
            // Right of the picture.
            const auto lines =
                ilvor::testing::ink_lines(pixels, pixels.rect().adjusted(table().iconSize().width() + 8, 1, -2, -2));
            ASSERT_FALSE(lines.empty()) << name.toStdString();
            ilvor::testing::expect_drawn_whole(lines, name, metrics);
        }
    }
}

// A column the parent drags wider keeps its width while the sideways scroll
// bar comes and goes; a new width of the window fits the columns again.
TEST_F(ChildrenTab, ADraggedColumnKeepsItsWidthUntilTheWindowsWidthChanges)
{
    const ilvor::testing::ProgramLook look;
    const QString school = QStringLiteral("The Royal Academy of Sciences, Letters and Arts for Young Learners ").repeated(2).left(80);
    db->add_student(QStringLiteral("Asha Rao"), 3, {{QStringLiteral("school"), school}});
    show_on_a_small_screen();
    if (HasFatalFailure()) return;
    QHeaderView* header = table().horizontalHeader();
    const int dragged = header->sectionSize(3) + 600;
    header->resizeSection(3, dragged);
    ilvor::testing::wait_until([&] { return table().horizontalScrollBar()->isVisible(); }, "the table's scroll bar");
    QApplication::processEvents();
    EXPECT_EQ(header->sectionSize(3), dragged);

    window->resize(1366, 560);
    QApplication::processEvents();
    window->resize(1024, 560);
    QApplication::processEvents();
    expect_every_column_in_view();
}

TEST_F(ChildrenTab, AChildIsAddedEditedAndRemovedWithTheirResults)
{
    db->add_student(QStringLiteral("Zoya"), 2);
    install_samples();
    open_page();

    // Added: shown in name order with the text exactly as typed (never as markup).
    answers.next_dialog(details(HOSTILE, 3, QStringLiteral("Hill School"), QStringLiteral("3B")));
    click(QStringLiteral("Add a child"));
    ASSERT_EQ(answers.dialogs, std::vector<QString>{QStringLiteral("Add a child")});
    ASSERT_EQ(table().rowCount(), 2);
    EXPECT_EQ(row(0), (QStringList{HOSTILE, "Grade 3", "3B", "Hill School", "0", "Off"}));
    EXPECT_EQ(row(1), (QStringList{"Zoya", "Grade 2", "", "", "0", "Off"}));
    EXPECT_FALSE(table().item(0, 0)->icon().isNull());
    const storage::Student added = db->list_students()[0];
    EXPECT_EQ(added.name, HOSTILE);
    EXPECT_EQ(added.school, QStringLiteral("Hill School"));

    // Edited: the dialog comes filled with the child, and the row shows the change.
    choose(HOSTILE);
    answers.next_dialog([&](QDialog& d) {
        EXPECT_EQ(dynamic_cast<parent::ChildDialog&>(d).name(), HOSTILE);
        return details({}, 4, QString(), QStringLiteral("4A"))(d);
    });
    click(QStringLiteral("Edit"));
    EXPECT_EQ(answers.dialogs.back(), QStringLiteral("Edit child"));
    EXPECT_EQ(row(0), (QStringList{HOSTILE, "Grade 4", "4A", "", "0", "Off"}));
    EXPECT_EQ(db->get_student(added.id)->grade, 4);

    // Removed, after the question names the child twice; Return alone answers
    // No, which changes nothing.
    attempt(added.id, storage::MODE_TEST, true);
    const qint64 zoya = db->list_students()[1].id;
    attempt(zoya, storage::MODE_TEST, true);
    const std::vector<storage::Attempt> zoyas = db->list_attempts(zoya);
    const auto zoyas_answers = db->get_responses(zoyas.front().id);
    choose(HOSTILE);
    answers.next_key(Qt::Key_Return);
    click(QStringLiteral("Remove"));
    EXPECT_EQ(answers.last().text,
              "Remove " + HOSTILE + " and ALL of " + HOSTILE + "'s results?\n\nThis cannot be undone.");
    EXPECT_EQ(table().rowCount(), 2);
    // The removal runs behind the busy bar; the other child keeps every result.
    ilvor::testing::IndicatorWatch busy;
    answers.next_button(QMessageBox::Yes);
    click(QStringLiteral("Remove"));
    ASSERT_FALSE(busy.words.isEmpty());
    EXPECT_EQ(busy.words.front(), QStringLiteral("Removing the child and their results\u2026"));
    ASSERT_EQ(table().rowCount(), 1);
    EXPECT_EQ(row(0), (QStringList{"Zoya", "Grade 2", "", "", "1", "Off"}));
    EXPECT_FALSE(db->get_student(added.id));
    EXPECT_TRUE(db->list_attempts(added.id).empty());
    EXPECT_EQ(db->list_attempts(zoya), zoyas);
    EXPECT_EQ(db->get_responses(zoyas.front().id).size(), zoyas_answers.size());
    EXPECT_TRUE(answers.errors.empty());
}

// A removal the database refuses says why, behind the busy bar as ever, and
// keeps the child with their results.
TEST_F(ChildrenTab, ARefusedRemovalKeepsTheChildAndSaysWhy)
{
    const qint64 ravi = db->add_student(QStringLiteral("Ravi"), 5).id;
    install_samples();
    attempt(ravi, storage::MODE_TEST, true);
    const qint64 test = db->list_attempts(ravi).front().id;
    const std::size_t answered = db->get_responses(test).size();
    ASSERT_GT(answered, 0u);
    open_page();
    ASSERT_NO_THROW(ilvor::testing::DatabasePeek(*db).exec(
        "CREATE TRIGGER refuse BEFORE DELETE ON students BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
    choose(QStringLiteral("Ravi"));
    ilvor::testing::IndicatorWatch busy;
    answers.next_button(QMessageBox::Yes);
    click(QStringLiteral("Remove"));
    EXPECT_EQ(busy.words.size(), 1);
    ASSERT_EQ(answers.errors.size(), 1u);
    EXPECT_TRUE(answers.errors.front().contains(QStringLiteral("disk is full")));
    EXPECT_EQ(row(0), (QStringList{"Ravi", "Grade 5", "", "", "1", "Off"}));
    EXPECT_EQ(db->list_attempts(ravi).size(), 1u);
    EXPECT_EQ(db->get_responses(test).size(), answered);
}

TEST_F(ChildrenTab, CancellingTheDetailsDialogStoresNothing)
{
    db->add_student(QStringLiteral("Ravi"), 5);
    open_page();
    click(QStringLiteral("Add a child"));  // no answer queued: the dialog is cancelled
    choose(QStringLiteral("Ravi"));
    answers.next_dialog([](QDialog& d) {
        part<QLineEdit>(dynamic_cast<parent::ChildDialog&>(d), QStringLiteral("ChildName"))->setText(QStringLiteral("Ravi K"));
        return QDialog::Rejected;
    });
    click(QStringLiteral("Edit"));
    EXPECT_EQ(db->list_students().size(), 1u);
    EXPECT_EQ(db->list_students()[0].name, QStringLiteral("Ravi"));
    EXPECT_EQ(row(0)[0], QStringLiteral("Ravi"));
}

TEST_F(ChildrenTab, AFailedWriteKeepsTheDetailsDialogOpenAndShowsNothingNew)
{
    open_page();
    // Every new child is refused by the database until the trigger goes.
    ASSERT_NO_THROW(ilvor::testing::DatabasePeek(*db).exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON students BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
    answers.next_dialog([&](QDialog& d) {
        auto& dialog = dynamic_cast<parent::ChildDialog&>(d);
        QPushButton* ok = part<QDialogButtonBox>(dialog, QString())->button(QDialogButtonBox::Ok);
        part<QLineEdit>(dialog, QStringLiteral("ChildName"))->setText(QStringLiteral("Mina"));
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_NE(dialog.result(), QDialog::Accepted);  // still open, the name still typed
        EXPECT_EQ(dialog.name(), QStringLiteral("Mina"));
        EXPECT_EQ(answers.errors.size(), 1u);
        EXPECT_TRUE(answers.errors.front().contains(QStringLiteral("disk is full")));
        EXPECT_EQ(table().rowCount(), 0);

        ilvor::testing::DatabasePeek(*db).exec("DROP TRIGGER refuse");
        QTest::mouseClick(ok, Qt::LeftButton);
        return dialog.result();
    });
    click(QStringLiteral("Add a child"));
    ASSERT_EQ(table().rowCount(), 1);
    EXPECT_EQ(row(0)[0], QStringLiteral("Mina"));
}

TEST_F(ChildrenTab, AProfileThatCannotBeStoredLeavesNoChildAndNoChangeBehind)
{
    db->add_student(QStringLiteral("Ravi"), 5);
    open_page();
    const auto profile_writes_fail = [&](bool fail) {
        ilvor::testing::DatabasePeek(*db).exec(fail ? "CREATE TRIGGER refuse BEFORE UPDATE OF school ON students "
                                                    "BEGIN SELECT RAISE(ABORT, 'disk is full'); END"
                                                  : "DROP TRIGGER refuse");
    };
    const auto names = [&] {
        QStringList out;
        for (const auto& child : db->list_students()) out << child.name;
        return out;
    };
    // The child's row is written first, then the profile's write fails.
    profile_writes_fail(true);
    answers.next_dialog([&](QDialog& d) {
        auto& dialog = dynamic_cast<parent::ChildDialog&>(d);
        QPushButton* ok = part<QDialogButtonBox>(dialog, QString())->button(QDialogButtonBox::Ok);
        part<QLineEdit>(dialog, QStringLiteral("ChildName"))->setText(QStringLiteral("Mina"));
        part<QLineEdit>(dialog, QStringLiteral("School"))->setText(QStringLiteral("Hill"));
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(names(), QStringList{"Ravi"});

        // OK again, once the write works, stores exactly one child.
        profile_writes_fail(false);
        QTest::mouseClick(ok, Qt::LeftButton);
        return dialog.result();
    });
    click(QStringLiteral("Add a child"));
    EXPECT_EQ(names(), (QStringList{"Mina", "Ravi"}));
    EXPECT_EQ(table().rowCount(), 2);

    // An edit whose profile cannot be stored keeps the name and grade as well.
    profile_writes_fail(true);
    choose(QStringLiteral("Ravi"));
    answers.next_dialog(details(QStringLiteral("Ravi K"), 6, QStringLiteral("Dale")));
    click(QStringLiteral("Edit"));
    const auto ravi = db->list_students().at(1);
    EXPECT_EQ(ravi.name, QStringLiteral("Ravi"));
    EXPECT_EQ(ravi.grade, 5);
    EXPECT_EQ(ravi.school, std::nullopt);
    EXPECT_EQ(answers.errors.size(), 2u);
}

TEST_F(ChildrenTab, TheSecretCodeColumnFollowsTheStoredCode)
{
    const auto numbers = db->add_student(QStringLiteral("Ana"), 1);
    const auto pictures = db->add_student(QStringLiteral("Ben"), 1);
    const auto odd = db->add_student(QStringLiteral("Cat"), 1);
    db->set_setting("child_passcode:" + QString::number(odd.id), QStringLiteral("word:abc"));
    open_page();
    EXPECT_EQ(row(2)[5], QStringLiteral("Off"));

    choose(QStringLiteral("Ana"));
    answers.next_dialog([](QDialog& d) {
        auto& dialog = dynamic_cast<passcode_ui::SetPasscodeDialog&>(d);
        labelled<QRadioButton>(dialog, QStringLiteral("4 secret numbers"))->setChecked(true);
        part<QLineEdit>(dialog, QStringLiteral("Code"))->setText(QStringLiteral("2580"));
        part<QLineEdit>(dialog, QStringLiteral("CodeAgain"))->setText(QStringLiteral("2580"));
        QTest::mouseClick(part<QDialogButtonBox>(dialog, QString())->button(QDialogButtonBox::Save), Qt::LeftButton);
        return dialog.result();
    });
    click(QStringLiteral("Secret code\u2026"));
    EXPECT_EQ(row(0)[5], QStringLiteral("4 numbers"));

    choose(QStringLiteral("Ben"));
    answers.next_dialog([](QDialog& d) {
        auto& dialog = dynamic_cast<passcode_ui::SetPasscodeDialog&>(d);
        labelled<QRadioButton>(dialog, QStringLiteral("3 secret pictures (for young children)"))->setChecked(true);
        for (const int p : {4, 0, 7})
            QTest::mouseClick(labelled<QToolButton>(dialog, passcode_ui::PICTURES[p].first), Qt::LeftButton);
        QTest::mouseClick(part<QDialogButtonBox>(dialog, QString())->button(QDialogButtonBox::Save), Qt::LeftButton);
        return dialog.result();
    });
    click(QStringLiteral("Secret code\u2026"));
    EXPECT_EQ(row(1)[5], QStringLiteral("3 pictures"));
    EXPECT_EQ(answers.last().text, QStringLiteral("Ben's secret pictures: Orange circle, then Red heart, then Teal diamond."));
    EXPECT_EQ(passcode::kind(*db, pictures.id), QStringLiteral("picture"));

    // A cancelled dialog changes nothing.
    choose(QStringLiteral("Ana"));
    click(QStringLiteral("Secret code\u2026"));
    EXPECT_EQ(passcode::kind(*db, numbers.id), QStringLiteral("number"));
    EXPECT_EQ(row(0)[5], QStringLiteral("4 numbers"));
    EXPECT_TRUE(answers.errors.empty());
}

// Removing a child by the keyboard keeps the focus in the list: on the row
// that took the removed one's place, the new last row, or "Add a child" once
// the list is empty.
TEST_F(ChildrenTab, RemovingAChildByTheKeyboardLeavesTheFocusInTheList)
{
    for (const char* name : {"Ana", "Ben", "Cy"}) db->add_student(QString::fromUtf8(name), 2);
    open_page();
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), ilvor::testing::WhenShown::BOUND_MS))
        << "the window never took the keyboard";
    page->findChild<QTabWidget*>()->setCurrentIndex(1);  // Children
    struct Step {
        int row;       // the row removed
        QString next;  // the child then current; none: the list is empty
    };
    for (const Step& step : {Step{1, "Cy"}, Step{1, "Ana"}, Step{0, {}}}) {
        SCOPED_TRACE(step.row);
        ilvor::testing::remove_row_by_keys(table(), step.row, QStringLiteral("Remove"), answers);
        ASSERT_TRUE(answers.last().text.startsWith(QStringLiteral("Remove ")));
        if (!step.next.isNull()) {
            ilvor::testing::expect_focus_on_row(table(), 0, step.next);
            continue;
        }
        EXPECT_EQ(table().rowCount(), 0);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->property("text"), QStringLiteral("Add a child"));
    }
    EXPECT_TRUE(answers.errors.empty());
}

TEST_F(ChildrenTab, TestsTakenCountsHandedInAttemptsOnly)
{
    install_samples();
    const auto dev = db->add_student(QStringLiteral("Dev"), 3);
    const auto mira = db->add_student(QStringLiteral("Mira"), 3);
    db->add_student(QStringLiteral("Zoe"), 3);
    attempt(dev.id, storage::MODE_TEST, true);
    attempt(dev.id, storage::MODE_PRACTICE, true);
    attempt(dev.id, storage::MODE_TEST, false);
    attempt(mira.id, storage::MODE_TEST, true);
    attempt(mira.id, storage::MODE_TEST, false);
    open_page();
    // Each row shows exactly as many tests as the child's list of handed-in attempts holds.
    ASSERT_EQ(table().rowCount(), 3);
    for (int r = 0; r < 3; ++r) {
        const auto child = db->list_students()[static_cast<std::size_t>(r)];
        EXPECT_EQ(row(r)[4], QString::number(db->list_attempts(child.id).size())) << child.name.toStdString();
    }
    EXPECT_EQ(row(0)[4], QStringLiteral("2"));
    EXPECT_EQ(row(1)[4], QStringLiteral("1"));
    EXPECT_EQ(row(2)[4], QStringLiteral("0"));
}

}  // namespace
