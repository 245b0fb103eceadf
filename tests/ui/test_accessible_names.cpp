// Every control that takes keyboard focus has a name for screen readers and
// automated walks (its own, its text, or the label that is its buddy), in the
// dialogs and on the pages, as the desktop's accessibility interface reads it,
// and no two such controls of one window share a name.
#include "support/ui/wait_until.h"
#include "support/ui/child_pages_fixture.h"
#include "support/ui/every_dialog.h"
#include "support/ui/dialog_parts.h"
#include "support/ui/table_parts.h"

#include "core/library/library.h"
#include "core/papers/paper.h"
#include "core/secrets/passcode.h"
#include "core/secrets/security.h"
#include "core/storage/settings.h"
#include "ui/window/main_window.h"
#include "ui/parent/marking_dialog.h"
#include "ui/parent/parent_page.h"
#include "ui/dialogs/pin_gate.h"
#include "ui/parent/setup_wizard.h"
#include "ui/dialogs/passcode_ui.h"
#include "ui/dialogs/privacy.h"
#include "ui/painted/avatar_picker.h"
#include "ui/parent/child_dialog.h"
#include "ui/question_widgets/factory.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include "support/qt_printers.h"

using namespace ilvor;

namespace {

// A widget that is an inner part of a control the reader names as a whole: the
// text field of a drop-down list or spin box, the viewport of a scrolled view.
bool inner_part(const QWidget* widget)
{
    const QWidget* owner = widget->parentWidget();
    if (!owner) return false;
    // Whatever sits directly in a spin box or drop-down list counts as part of it, its text field
    // above all.
    if (qobject_cast<const QAbstractSpinBox*>(owner) || qobject_cast<const QComboBox*>(owner)) return true;
    // Only the viewport itself is left out. A control laid inside it, such as a mark box over a
    // table cell, has the viewport as its parent, not the scroll area, and so is still checked.
    if (auto* area = qobject_cast<const QAbstractScrollArea*>(owner)) return area->viewport() == widget;
    return false;
}

// Gives the class, the object name if there is one, then the classes of all parents up to the
// window, as in "QLineEdit#pin in QWidget in QDialog", so that a fault can be traced to its
// control.
QString describe(const QWidget* widget)
{
    QString path = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty()) path += QLatin1Char('#') + widget->objectName();
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
        path += QStringLiteral(" in ") + QString::fromLatin1(up->metaObject()->className());
    return path;
}

// What a screen reader could not tell apart below `root`: each focusable
// control on screen that the accessibility interface gives no name, and each
// name two or more of them share.
QStringList name_faults(QWidget& root)
{
    // Lets pending events, such as a page change just made by the test, take effect before
    // visibility and names are read.
    QApplication::processEvents();
    QStringList found;
    QMap<QString, QStringList> named;
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        // isVisibleTo asks whether the control would show if root did, so a dialog can be checked
        // without being shown, while controls on the hidden pages of a stack or tab widget are
        // left out.
        if (widget->focusPolicy() == Qt::NoFocus || !widget->isVisibleTo(&root) || inner_part(widget)) continue;
        // Tabs are read one by one, each by its own text; a plain scroll area
        // is only the frame round a page's content.
        if (qobject_cast<QTabBar*>(widget) || qobject_cast<QTabWidget*>(widget)) continue;
        // Compares the exact class name, because a qobject_cast would also match classes derived
        // from QScrollArea and leave them unchecked.
        if (QString::fromLatin1(widget->metaObject()->className()) == QStringLiteral("QScrollArea")) continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        // A control without an accessibility interface, or with a name of nothing but spaces,
        // counts as having no name.
        const QString name = accessible ? accessible->text(QAccessible::Name).trimmed() : QString();
        if (name.isEmpty())
            found << QStringLiteral("no name: ") + describe(widget);
        else
            named[name] << describe(widget);
    }
    // A reader goes to what the desktop is told has the focus, an inner part
    // too (the viewport of a text view reports its view's focus).
    const std::function<void(QAccessibleInterface*)> focused = [&](QAccessibleInterface* accessible) {
        // The walk may be handed a null interface, for root or for a child, and then has nothing
        // to look at.
        if (!accessible) return;
        if (accessible->state().focused && accessible->text(QAccessible::Name).trimmed().isEmpty()) {
            // An accessible object need not be a widget; if it is not, only its class name can be
            // reported.
            auto* widget = qobject_cast<QWidget*>(accessible->object());
            found << QStringLiteral("focused, no name: ")
                         + (widget ? describe(widget) : QString::fromLatin1(accessible->object()->metaObject()->className()));
        }
        // Goes through the whole tree, even below a focused item, with none of the filters used
        // above.
        for (int i = 0; i < accessible->childCount(); ++i) focused(accessible->child(i));
    };
    // findChildren does not return root itself, so this walk is the only place where root's own
    // missing name can be found, and only while root has the focus.
    focused(QAccessible::queryAccessibleInterface(&root));
    // Names are compared within one call only, so two pages checked one after the other may use
    // the same name. Both arguments go to a single arg call, which fills the places in one pass
    // and leaves a "%2" inside a name alone.
    for (auto it = named.cbegin(); it != named.cend(); ++it)
        if (it.value().size() > 1)
            found << QStringLiteral("\"%1\" names %2").arg(it.key(), it.value().join(QStringLiteral(" and ")));
    return found;
}

// A macro, so that a failure is reported at the line of the test that used it. The faults are
// collected a second time for the message, but only when the check fails, so reading them must not
// change the window.
#define EXPECT_ALL_NAMED(root, where) \
    EXPECT_TRUE(name_faults(root).isEmpty()) << (where) << ":\n  " << name_faults(root).join(QStringLiteral("\n  ")).toStdString()

class AccessibleNames : public ilvor::testing::ChildPages {
protected:
    AccessibleNames()
    {
        window->resize(1100, 800);
        window->show();
        settings::set(*db, settings::PARENT_PIN_HASH, security::hash_secret(QStringLiteral("2468")));
    }

    // Member initialisers run before the constructor's body, so the child is already in the
    // database when the window is first shown.
    storage::Student child = db->add_student(QStringLiteral("Mia"), 1);
};

}  // namespace

TEST_F(AccessibleNames, InTheParentsDialogs)
{
    // The two privacy dialogs differ only in the last argument, and each form is checked by
    // itself.
    privacy::PrivacyDialog first_use(*db);
    EXPECT_ALL_NAMED(first_use, "first-use privacy notice");
    privacy::PrivacyDialog read_only(*db, nullptr, true);
    EXPECT_ALL_NAMED(read_only, "privacy notice");

    // Declared before the dialog that is given it, so that it is destroyed after the dialog.
    pin_gate::PinLockout lockout;
    pin_gate::PinDialog gate(*db, lockout);
    EXPECT_ALL_NAMED(gate, "PIN gate");
    pin_gate::ResetPinDialog forgotten(*db, nullptr, true);
    EXPECT_ALL_NAMED(forgotten, "new PIN after the recovery code");

    parent::SetupWizard wizard(*db);
    auto* stack = wizard.findChild<QStackedWidget*>();
    // Only the current page of the stack is visible to the check, so each one has to be brought to
    // the front in turn.
    for (int page = 0; page < stack->count(); ++page) {
        stack->setCurrentIndex(page);
        EXPECT_ALL_NAMED(wizard, "set-up wizard page " + std::to_string(page));
    }

    parent::ChildDialog details(nullptr, &child);
    // The box is found by its text, which must match the dialog's wording for the tick to happen.
    // It is ticked first so that the names are checked with the birthday added.
    for (QCheckBox* box : details.findChildren<QCheckBox*>())
        if (box->text() == QStringLiteral("Add birthday")) box->setChecked(true);
    EXPECT_ALL_NAMED(details, "child details");
    avatar::AvatarPicker picker(nullptr, QStringLiteral("builtin:3"));
    EXPECT_ALL_NAMED(picker, "avatar picker");

    passcode_ui::SetPasscodeDialog secret(nullptr, *db, child);
    // One dialog is taken through its choices, and the names are checked again after each, since
    // the controls on show may depend on the kind of code picked.
    for (QRadioButton* choice : secret.findChildren<QRadioButton*>()) {
        if (choice->text() == QStringLiteral("No secret code")) continue;
        choice->setChecked(true);
        EXPECT_ALL_NAMED(secret, "secret code: " + choice->text().toStdString());
    }
}

TEST_F(AccessibleNames, OnTheChildsPadsForBothKindsOfCode)
{
    pin_gate::PinLockout lockout;
    // A passcode::Code is made from a text for a number code and from a list of ints for a picture
    // code.
    for (const auto& [kind, code] : {std::pair<QString, passcode::Code>{QStringLiteral("number"), QStringLiteral("1234")},
                                     {QStringLiteral("picture"), std::vector<int>{0, 1, 2}}}) {
        // The dialog is not told the kind of code, so the code has to be stored before the dialog
        // is built. Each kind gets a dialog of its own.
        passcode::set_passcode(*db, child.id, kind, code);
        passcode_ui::ChildPasscodeDialog pad(nullptr, *db, child, lockout);
        EXPECT_ALL_NAMED(pad, "pad for a " + kind.toStdString() + " code");
    }
}

TEST_F(AccessibleNames, OnTheChildsPages)
{
    add_paper({});
    // One finished attempt, with the first answer right and the second wrong, gives the dashboard,
    // history and result pages something to show.
    finish_attempt(child, QStringLiteral("test-paper"), {{QStringLiteral("q1"), 1}, {QStringLiteral("q2"), 0}});
    const std::vector<storage::Attempt> attempts = db->list_attempts(child.id);
    // Stops here if there is no attempt, because front() on an empty vector is undefined.
    ASSERT_FALSE(attempts.empty());

    // Each page is checked through the whole window, so a name on the page must also differ from
    // those on the window around it.
    window->show_home();
    EXPECT_ALL_NAMED(*window, "home page");
    window->show_students();
    EXPECT_ALL_NAMED(*window, "children page");
    window->show_papers(child);
    EXPECT_ALL_NAMED(*window, "papers page");
    window->show_profile(child);
    EXPECT_ALL_NAMED(*window, "child's dashboard");
    window->show_history(child);
    EXPECT_ALL_NAMED(*window, "history page");
    window->show_result(attempts.front().id);
    EXPECT_ALL_NAMED(*window, "result page");
}

TEST_F(AccessibleNames, OnEveryKindOfQuestion)
{
    const paper::LoadedPaper loaded = paper::load_paper(QStringLiteral(ILVOR_FIXTURES_DIR "/all_types.json"));
    window->show_exam(child, loaded.paper, loaded.key);
    const std::vector<paper::Question> questions = loaded.paper.questions();
    for (std::size_t i = 0; i < questions.size(); ++i) {
        // The exam's question buttons carry the questions' numbers.
        QPushButton* go = nullptr;
        // The number alone could also be the text of a button inside the question, so the object
        // name must start with "Palette" too. The search is made again for each question, and no
        // button is kept from before a click.
        for (auto* button : window->page()->findChildren<QPushButton*>())
            if (button->objectName().startsWith(QStringLiteral("Palette")) &&
                button->text() == QString::number(questions[i].number))
                go = button;
        ASSERT_NE(go, nullptr);
        go->click();
        EXPECT_ALL_NAMED(*window, "question of type " + questions[i].type.toStdString());
    }
}

// Mended: the box of a sum in a row had no name of its own, the marking
// dialog's mark boxes and the papers tab's "Show to child" ticks none at all.
TEST_F(AccessibleNames, OnASumInARowAndInTheMarkingDialog)
{
    // Built by hand with only the fields for 7 x 8, to get the sum in a row; no paper is loaded,
    // so there is no base folder to pass.
    paper::Question sum;
    sum.id = QStringLiteral("q1");
    sum.number = 1;
    sum.type = QStringLiteral("arithmetic");
    sum.sum_a = 7;
    sum.sum_op = QStringLiteral("x");
    sum.sum_b = 8;
    const auto row = question_widgets::widget_for(sum, std::nullopt);
    row->show();
    EXPECT_ALL_NAMED(*row, "sum in a row");
    // Being named is not enough here: a box in a row sum must not be called "Digit" and so on.
    for (QLineEdit* box : row->findChildren<QLineEdit*>())
        EXPECT_FALSE(box->accessibleName().startsWith(QStringLiteral("Digit"))) << box->accessibleName().toStdString();

    add_paper({.written = 1});
    // The written question becomes q3, and its missing score leaves it waiting for a mark.
    const storage::Attempt attempt =
        finish_attempt(child, QStringLiteral("test-paper"),
                       {{QStringLiteral("q1"), 1}, {QStringLiteral("q2"), 0}, {QStringLiteral("q3"), std::nullopt}});
    parent::AttemptDetailDialog marking(*db, attempt, child);
    marking.show();
    EXPECT_ALL_NAMED(marking, "marking dialog");
    // The mark box on the third question's row.
    const QWidget* third = ilvor::testing::named<QTableWidget>(marking, QStringLiteral("Answers and marks"))
                               ->cellWidget(2, 3)
                               ->findChild<QDoubleSpinBox*>();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->accessibleName(), QStringLiteral("Marks for question 3"));
}

TEST_F(AccessibleNames, OnEveryTabOfTheParentSection)
{
    // An empty list means that every sample paper went in. With papers in the database, the tabs
    // have rows whose controls can be checked.
    ASSERT_TRUE(library::install_sample_papers(*db).isEmpty());
    // The central widget is the page's parent and so owns it, which is why the test does not
    // delete it.
    auto* page = new parent::ParentPage(db, window->centralWidget());
    window->show_page(page);
    for (int tab = 0; tab < page->findChild<QTabWidget*>()->count(); ++tab) {
        // The controls on a tab that is not current are hidden from the check, so each tab is
        // opened before its names are read.
        page->findChild<QTabWidget*>()->setCurrentIndex(tab);
        EXPECT_ALL_NAMED(*window, "parent tab " + page->findChild<QTabWidget*>()->tabText(tab).toStdString());
    }
}

// A screen reader reads a table cell by cell and never reaches a control laid
// over a cell: the cells under the marking dialog's mark boxes and the papers
// tab's ticks read as those controls, with what they hold now.
TEST_F(AccessibleNames, TableCellsUnderControlsReadAsTheControls)
{
    // Reads a cell the way a screen reader does, through the table's own interface. A missing cell
    // gives a text no real cell has, so the comparison fails with a clear message and nothing is
    // read through a null pointer.
    const auto cell_name = [](QTableView* table, int row, int column) {
        QAccessibleInterface* cell = QAccessible::queryAccessibleInterface(table)->tableInterface()->cellAt(row, column);
        return cell ? cell->text(QAccessible::Name) : QStringLiteral("(no cell)");
    };

    add_paper({.written = 1});
    const storage::Attempt attempt =
        finish_attempt(child, QStringLiteral("test-paper"),
                       {{QStringLiteral("q1"), 1}, {QStringLiteral("q2"), 0}, {QStringLiteral("q3"), std::nullopt}});
    parent::AttemptDetailDialog marking(*db, attempt, child);
    marking.show();
    auto* marks = ilvor::testing::named<QTableWidget>(marking, QStringLiteral("Answers and marks"));
    EXPECT_EQ(cell_name(marks, 0, 3), QStringLiteral("Marks for question 1: 1"));
    // The third question has no score yet, and its cell must say so and not read as 0.
    EXPECT_EQ(cell_name(marks, 2, 3), QStringLiteral("Marks for question 3: pending"));
    auto* third = marks->cellWidget(2, 3)->findChild<QDoubleSpinBox*>();
    ASSERT_NE(third, nullptr);
    // Only the box is changed and nothing is saved, yet the cell must read the new mark at once.
    third->setValue(1);
    EXPECT_EQ(cell_name(marks, 2, 3), QStringLiteral("Marks for question 3: 1"));

    ASSERT_TRUE(library::install_sample_papers(*db).isEmpty());
    auto* page = new parent::ParentPage(db, window->centralWidget());
    window->show_page(page);
    QTabWidget* tabs = page->findChild<QTabWidget*>();
    // The tab is found by its text, so its place among the others may change without touching this
    // test.
    for (int tab = 0; tab < tabs->count(); ++tab)
        if (tabs->tabText(tab) == QStringLiteral("Papers")) tabs->setCurrentIndex(tab);
    QTableView* papers = nullptr;
    for (auto* table : page->findChildren<QTableView*>())
        if (table->accessibleName() == QStringLiteral("Papers")) papers = table;
    ASSERT_NE(papers, nullptr);
    ASSERT_GT(papers->model()->rowCount(), 0);
    const QString title = papers->model()->index(0, 3).data().toString();
    // The starting state is read and not assumed, and both expected words follow from it: a row
    // that starts ticked must read "ticked" and then "not ticked".
    const bool was_ticked = ilvor::testing::is_ticked(*papers, 0);
    const QString before = was_ticked ? QStringLiteral("ticked") : QStringLiteral("not ticked");
    const QString after = was_ticked ? QStringLiteral("not ticked") : QStringLiteral("ticked");
    // The paper's title is part of the name, which keeps the ticks of different rows apart.
    EXPECT_EQ(cell_name(papers, 0, 0), QStringLiteral("Show to child: ") + title + QStringLiteral(": ") + before);
    ilvor::testing::click_tick(*papers, 0);
    // Makes sure the click really changed the tick, so that a failure on the next line can only be
    // about the cell's name.
    ASSERT_NE(ilvor::testing::is_ticked(*papers, 0), was_ticked);
    EXPECT_EQ(cell_name(papers, 0, 0), QStringLiteral("Show to child: ") + title + QStringLiteral(": ") + after);
}

TEST_F(AccessibleNames, PicturesAreNamedForWhatTheyShow)
{
    const paper::LoadedPaper loaded = paper::load_paper(QStringLiteral(ILVOR_FIXTURES_DIR "/all_types.json"));
    for (const paper::Question& q : loaded.paper.questions()) {
        if (q.type != QStringLiteral("picture_choice")) continue;
        // The widget is never shown: the names must be there as soon as it is built.
        const auto widget = question_widgets::widget_for(q, loaded.paper.base_dir);
        QStringList names;
        for (QToolButton* tile : widget->findChildren<QToolButton*>())
            names << QAccessible::queryAccessibleInterface(tile)->text(QAccessible::Name);
        // Two tiles carry their words; the third, only a picture, is named by its file.
        EXPECT_EQ(names, (QStringList{QStringLiteral("Cat"), QStringLiteral("Dog"), QStringLiteral("fish")}));
    }
}

// Every answer with a key cursor tells a screen reader where the cursor is and
// what is chosen, as the keys move it and choose.
TEST_F(AccessibleNames, EveryKeyCursorSaysWhereItIsAndWhatIsChosen)
{
    const paper::LoadedPaper loaded = paper::load_paper(QStringLiteral(ILVOR_FIXTURES_DIR "/all_types.json"));
    // A key pressed on the answer area, or Return on a button of the question
    // with this text; then what the reader hears of the area.
    struct Step {
        Qt::Key key;
        QString then;
        // When this is empty the key goes to the answer area. In label_picture, Return on "Leaves"
        // chooses the word and leaves the cursor on box 2; Space, back on the area, then puts the
        // word there.
        QString button = {};
        // Shift gives finer steps: in tap_picture a plain Right moves the cursor from 50% to 55%
        // across, while Shift with Down moves it from 50% to 51% down.
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    };
    struct Case {
        QString type;
        QString area;  // the start of the area's accessible name
        QString before;  // heard before the area has the focus
        // For number_line and match the text gains the cursor only with the focus; for
        // label_picture and tap_picture it is the same before and after.
        QString focused;
        std::vector<Step> steps;
    };
    // Moving the cursor must never change the answer: in number_line, Left after choosing 2 gives
    // cursor 1, answer 2. In match, choosing Bee sends the cursor to Hive in the other column, and
    // joining them sends it back to Bird, the left card still without a match.
    const Case cases[] = {
        {QStringLiteral("number_line"), QStringLiteral("Number line"), QStringLiteral("no answer yet"),
         QStringLiteral("Cursor on 0, no answer yet"),
         {{Qt::Key_Right, QStringLiteral("Cursor on 1, no answer yet")},
          {Qt::Key_Right, QStringLiteral("Cursor on 2, no answer yet")},
          {Qt::Key_Space, QStringLiteral("Cursor on 2, your answer is 2")},
          {Qt::Key_Left, QStringLiteral("Cursor on 1, your answer is 2")}}},
        {QStringLiteral("match"), QStringLiteral("Matching cards"), QStringLiteral("no card chosen, 0 of 2 joined"),
         QStringLiteral("Cursor on Bird in the left column, no card chosen, 0 of 2 joined"),
         {{Qt::Key_Down, QStringLiteral("Cursor on Bee in the left column, no card chosen, 0 of 2 joined")},
          {Qt::Key_Space,
           QStringLiteral("Cursor on Hive in the right column, Bee chosen, waiting for its match, 0 of 2 joined")},
          {Qt::Key_Down,
           QStringLiteral("Cursor on Nest in the right column, Bee chosen, waiting for its match, 0 of 2 joined")},
          {Qt::Key_Up,
           QStringLiteral("Cursor on Hive in the right column, Bee chosen, waiting for its match, 0 of 2 joined")},
          {Qt::Key_Space, QStringLiteral("Cursor on Bird in the left column, no card chosen, 1 of 2 joined")},
          {Qt::Key_Down, QStringLiteral("Cursor on Bee in the left column, joined to Hive, no card chosen, 1 of 2 joined")},
          {Qt::Key_Right, QStringLiteral("Cursor on Nest in the right column, no card chosen, 1 of 2 joined")},
          {Qt::Key_Up, QStringLiteral("Cursor on Hive in the right column, joined to Bee, no card chosen, 1 of 2 joined")}}},
        {QStringLiteral("label_picture"), QStringLiteral("Picture boxes"),
         QStringLiteral("Cursor on box 1, empty, no word chosen"), QStringLiteral("Cursor on box 1, empty, no word chosen"),
         {{Qt::Key_Right, QStringLiteral("Cursor on box 2, empty, no word chosen")},
          {Qt::Key_Return, QStringLiteral("Cursor on box 2, empty, word chosen: Leaves"), QStringLiteral("Leaves")},
          {Qt::Key_Space, QStringLiteral("Cursor on box 2, holding Leaves, no word chosen")},
          {Qt::Key_Left, QStringLiteral("Cursor on box 1, empty, no word chosen")}}},
        {QStringLiteral("tap_picture"), QStringLiteral("Picture:"),
         QStringLiteral("Cursor on 50% across, 50% down, no tap yet"),
         QStringLiteral("Cursor on 50% across, 50% down, no tap yet"),
         {{Qt::Key_Right, QStringLiteral("Cursor on 55% across, 50% down, no tap yet")},
          {Qt::Key_Down, QStringLiteral("Cursor on 55% across, 51% down, no tap yet"), {}, Qt::ShiftModifier},
          {Qt::Key_Space, QStringLiteral("Cursor on 55% across, 51% down, your tap is at 55% across, 51% down")},
          {Qt::Key_Up, QStringLiteral("Cursor on 55% across, 46% down, your tap is at 55% across, 51% down")}}},
    };
    for (const Case& c : cases) {
        std::optional<paper::Question> question;
        for (const paper::Question& q : loaded.paper.questions())
            if (q.type == c.type) question = q;
        // Each type listed above must be in the fixture; an empty optional must not be read below.
        ASSERT_TRUE(question.has_value()) << c.type.toStdString();
        const auto widget = question_widgets::widget_for(*question, loaded.paper.base_dir);
        QWidget* area = nullptr;
        for (QWidget* w : widget->findChildren<QWidget*>())
            if (w->accessibleName().startsWith(c.area)) area = w;
        // findChildren leaves out the widget itself, and for some types the widget may be the
        // answer area.
        if (widget->accessibleName().startsWith(c.area)) area = widget.get();
        ASSERT_NE(area, nullptr) << c.type.toStdString();
        // Asks afresh at each call and reads the description, which changes with the keys; the
        // name is used only to find the area.
        const auto said = [&] { return QAccessible::queryAccessibleInterface(area)->text(QAccessible::Description); };
        EXPECT_EQ(said(), c.before) << c.type.toStdString();
        widget->resize(900, 700);
        widget->show();
        // A widget has the keyboard focus only while its window is the active one, and that may
        // take some events to come about, hence the wait below.
        QApplication::setActiveWindow(widget.get());
        area->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(ilvor::testing::wait_until([&] { return area->hasFocus(); },
                                               c.type.toStdString() + ": the keyboard on the answer"));
        EXPECT_EQ(said(), c.focused) << c.type.toStdString();
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            QWidget* target = area;
            if (!step.button.isEmpty()) {
                target = nullptr;
                for (QAbstractButton* b : widget->findChildren<QAbstractButton*>())
                    if (b->text() == step.button) target = b;
                ASSERT_NE(target, nullptr) << c.type.toStdString() << " " << step.button.toStdString();
                target->setFocus(Qt::TabFocusReason);
            }
            // The key goes straight to target, whichever control has the focus. The steps share
            // one widget, so each starts from the state the last one left and their order matters.
            QTest::keyClick(target, step.key, step.modifiers);
            EXPECT_EQ(said(), step.then) << c.type.toStdString() << " step " << i + 1;
        }
    }
}

namespace {

// Adds nothing to the fixture; it only gives the test below a suite name of its own.
class EveryDialogsNames : public ilvor::testing::EveryDialog {};

}  // namespace

// Mended: the child details dialog had two controls named "Change picture".
TEST_F(EveryDialogsNames, NoFocusableControlIsUnnamedOrNamedAsAnotherInAnyDialog)
{
    int seen = 0;
    for (const DialogCase& c : dialogs()) {
        int step = 0;
        // The function is called for each dialog that a case brings up, so one case may count
        // several steps.
        c.open([&](QDialog& dialog, const QStringList&) {
            ++step;
            ++seen;
            EXPECT_ALL_NAMED(dialog, std::string(c.name) + " step " + std::to_string(step));
        });
    }
    // Guards against passing because hardly any dialog opened: at least 13 must have been checked.
    EXPECT_GT(seen, 12);
    // front() is read only when the check fails, and then the list has at least one entry.
    EXPECT_TRUE(answers.errors.empty()) << answers.errors.front().toStdString();
}
