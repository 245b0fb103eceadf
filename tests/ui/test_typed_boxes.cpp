// Boxes that take typed characters, met with real keys on the focused box:
// every box that refuses a character says so beside it and in its accessible
// description, and boxes that take one answer together (a sum's digits, a
// time's hours and minutes, a code and the code again) are typed as one field.
#include "core/papers/paper.h"
#include "core/secrets/passcode.h"
#include "core/storage/storage.h"
#include "support/temp_data_dir.h"
#include "support/ui/answering.h"
#include "support/ui/child_pages_fixture.h"
#include "support/ui/dialog_parts.h"
#include "support/ui/themed_app.h"
#include "ui/controls/number_range.h"
#include "ui/pages/exam_page.h"
#include "ui/parent/child_dialog.h"
#include "ui/dialogs/passcode_ui.h"
#include "ui/question_widgets/arithmetic_widget.h"
#include "ui/question_widgets/clock_widget.h"
#include "ui/question_widgets/number_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include "support/qt_printers.h"

#include <functional>
#include <vector>

using namespace ilvor;
using ilvor::testing::named;
using ilvor::testing::part;
using json::Json;

namespace {

QWidget* focused()
{
    return QApplication::focusWidget();
}

QString note_text(const QWidget* box)
{
    const QLabel* note = number_range::note_of(box);
    return note && note->isVisible() ? note->text() : QString();
}

paper::Question column_sum()
{
    paper::Question q{.id = "s1", .number = 1, .type = "arithmetic", .marks = 1, .prompt = "Work it out."};
    q.sum_a = 99;
    q.sum_op = "+";
    q.sum_b = 1;
    q.layout = "vertical";
    return q;
}

paper::Question clock_question()
{
    return paper::Question{.id = "c1", .number = 1, .type = "clock", .marks = 1, .prompt = "What time is it?"};
}

// One window holding a box of every kind a child or a parent types into.
struct EveryBox {
    ilvor::testing::TempDataDir data;
    storage::Database db{data.file("ilvor.db")};
    storage::Student ann = db.add_student(QStringLiteral("Ann"), 2);
    ilvor::testing::Answering answers;

    QWidget window;
    question_widgets::ArithmeticWidget* sum = new question_widgets::ArithmeticWidget(column_sum());
    question_widgets::ClockWidget* clock = new question_widgets::ClockWidget(clock_question());
    QLineEdit* number = question_widgets::detail::number_box();
    passcode_ui::SetPasscodeDialog code_dialog{nullptr, db, ann};

    EveryBox()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(sum);
        layout->addWidget(clock);
        layout->addWidget(number);
        window.resize(900, 900);
        window.show();
        QApplication::setActiveWindow(&window);
    }

    // The digit boxes of the sum in the order they are typed, from the ones.
    std::vector<QLineEdit*> sum_digits() const
    {
        const auto boxes = sum->findChildren<question_widgets::DigitBox*>();
        return {boxes.rbegin(), boxes.rend()};
    }
    QLineEdit* hours() const { return named<QLineEdit>(*clock, QStringLiteral("Hours")); }
    QLineEdit* minutes() const { return named<QLineEdit>(*clock, QStringLiteral("Minutes")); }
    QLineEdit* code() const { return part<QLineEdit>(code_dialog, QStringLiteral("Code")); }
    QLineEdit* code_again() const { return part<QLineEdit>(code_dialog, QStringLiteral("CodeAgain")); }

    // Shows the code dialog's number boxes and makes it the active window.
    void open_code_dialog()
    {
        for (QAbstractButton* choice : code_dialog.findChildren<QAbstractButton*>())
            if (choice->text() == QStringLiteral("4 secret numbers")) choice->setChecked(true);
        code_dialog.show();
        QApplication::setActiveWindow(&code_dialog);
    }
};

}  // namespace

// A character a box cannot take is refused and said, in every kind of box; a
// character it takes is never said to be refused.
TEST(TypedBoxes, EveryBoxSaysWhatItRefuses)
{
    EveryBox every;
    const struct Case {
        const char* name;
        std::function<QLineEdit*()> box;
        bool in_code_dialog;
        QString typed;
        QString kept;
        QString note;
    } cases[] = {
        {"sum digit, a letter", [&] { return every.sum_digits()[0]; }, false, "a", "", "One digit, 0 to 9"},
        {"sum digit, a digit over a digit", [&] { return every.sum_digits()[2]; }, false, "47", "7", ""},
        {"hours, a letter", [&] { return every.hours(); }, false, "1x", "1", "Up to 2 digits"},
        {"minutes, a third digit", [&] { return every.minutes(); }, false, "305", "30", "Up to 2 digits"},
        {"answer box, a letter", [&] { return every.number; }, false, "4b", "4", "A number: up to 7 digits, and 3 after the point"},
        {"code, a letter", [&] { return every.code(); }, true, "12a", "12", "Numbers only, 0 to 9"},
        {"code again, a space", [&] { return every.code_again(); }, true, "9 ", "9", "Numbers only, 0 to 9"},
    };
    for (const Case& c : cases) {
        if (c.in_code_dialog) every.open_code_dialog();
        QLineEdit* box = c.box();
        box->clear();
        box->setFocus();
        ASSERT_EQ(focused(), box) << c.name;
        for (const QChar ch : c.typed) QTest::keyClick(focused(), ch.toLatin1());
        EXPECT_EQ(box->text(), c.kept) << c.name;
        EXPECT_EQ(note_text(box), c.note) << c.name;
        if (!c.note.isEmpty()) {
            EXPECT_TRUE(box->accessibleDescription().startsWith(c.note + ". ")) << c.name;
        }
    }
}

// The code box counts its digits in its description; a refused key puts the
// note before the count, and typing again gives the count back, brought up to date.
TEST(TypedBoxes, ACountedBoxKeepsItsCountBesideTheNote)
{
    EveryBox every;
    every.open_code_dialog();
    QLineEdit* code = every.code();
    code->setFocus();
    QTest::keyClick(focused(), Qt::Key_1);
    const QString count = code->accessibleDescription();
    EXPECT_TRUE(count.contains(QStringLiteral("1 typed"))) << count.toStdString();
    QTest::keyClick(focused(), Qt::Key_Q);
    EXPECT_EQ(code->accessibleDescription(), QStringLiteral("Numbers only, 0 to 9. ") + count);
    QTest::keyClick(focused(), Qt::Key_2);
    EXPECT_EQ(note_text(code), QString());
    EXPECT_TRUE(code->accessibleDescription().contains(QStringLiteral("2 typed")))
        << code->accessibleDescription().toStdString();
}

// Boxes that take one answer together: a filled box hands on to the next, and
// Backspace in an empty box goes back and erases the character before.
TEST(TypedBoxes, JoinedBoxesAreTypedAsOneField)
{
    EveryBox every;
    const struct Case {
        const char* name;
        std::function<std::vector<QLineEdit*>()> boxes;
        bool in_code_dialog;
        QString first;  // fills the first box
    } cases[] = {
        {"sum digits", [&] { return every.sum_digits(); }, false, "7"},
        {"hours and minutes", [&] { return std::vector{every.hours(), every.minutes()}; }, false, "10"},
        {"code and again", [&] { return std::vector{every.code(), every.code_again()}; }, true, "2468"},
    };
    for (const Case& c : cases) {
        if (c.in_code_dialog) every.open_code_dialog();
        const std::vector<QLineEdit*> boxes = c.boxes();
        for (QLineEdit* box : boxes) box->clear();
        boxes[0]->setFocus();
        // Typed short of full, the box keeps the focus.
        QTest::keyClick(focused(), c.first.front().toLatin1());
        if (c.first.size() > 1) {
            EXPECT_EQ(focused(), boxes[0]) << c.name;
        }
        for (const QChar ch : c.first.mid(1)) QTest::keyClick(focused(), ch.toLatin1());
        EXPECT_EQ(boxes[0]->text(), c.first) << c.name;
        EXPECT_EQ(focused(), boxes[1]) << c.name;

        QTest::keyClick(focused(), Qt::Key_Backspace);
        EXPECT_EQ(focused(), boxes[0]) << c.name;
        EXPECT_EQ(boxes[0]->text(), c.first.chopped(1)) << c.name;
        // In the first box Backspace only erases.
        boxes[0]->setText(QString());
        QTest::keyClick(focused(), Qt::Key_Backspace);
        EXPECT_EQ(focused(), boxes[0]) << c.name;
    }
}

// The child's pad takes no box's keys: a letter typed at it is said above the keys.
TEST(TypedBoxes, ThePadSaysALetterIsNoPartOfTheCode)
{
    EveryBox every;
    passcode::set_passcode(every.db, every.ann.id, "number", QStringLiteral("2468"));
    pin_gate::PinLockout lockout;
    passcode_ui::ChildPasscodeDialog pad(nullptr, every.db, every.ann, lockout);
    pad.show();
    QApplication::setActiveWindow(&pad);
    QTest::keyClick(focused(), Qt::Key_A);
    EXPECT_EQ(part<QLabel>(pad, QStringLiteral("PadMessage"))->text(), QStringLiteral("Only the numbers 0 to 9."));
    EXPECT_EQ(pad.accessibleDescription(), QStringLiteral("Only the numbers 0 to 9."));
    QTest::keyClick(focused(), Qt::Key_2);
    EXPECT_EQ(part<QLabel>(pad, QStringLiteral("PadMessage"))->text(), QString());
}

namespace {

// Types `keys` at the focused widget, a tab as the Tab key and a backspace
// as the Backspace key.
void type_keys(const QString& keys)
{
    for (const QChar ch : keys) {
        if (ch == QLatin1Char('\t'))
            QTest::keyClick(focused(), Qt::Key_Tab);
        else if (ch == QLatin1Char('\b'))
            QTest::keyClick(focused(), Qt::Key_Backspace);
        else
            QTest::keyClick(focused(), ch.toLatin1());
    }
}

storage::Student born_on(const QString& birthday)
{
    storage::Student child;
    child.id = 1;
    child.name = QStringLiteral("Ann");
    child.grade = 2;
    child.birthday = birthday;
    return child;
}

// The child details dialog editing a child born on `birthday`, open, with
// its birthday box reached by Tab from the tick beside it (the day selected).
struct BirthdayBox {
    storage::Student child;
    parent::ChildDialog dialog;
    QDateEdit* box = part<QDateEdit>(dialog, QStringLiteral("Birthday"));

    explicit BirthdayBox(const QString& birthday) : child(born_on(birthday)), dialog(nullptr, &child)
    {
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        auto* tick = ilvor::testing::labelled<QCheckBox>(dialog, QStringLiteral("Add birthday"));
        tick->setFocus();
        QTest::keyClick(tick, Qt::Key_Tab);
    }
};

}  // namespace

// The birthday box tells a key it refuses in the part it was typed in; a key
// it takes (a letter that picks a month, a space that moves on) is not told.
TEST(TypedBoxes, TheBirthdayBoxSaysWhatItRefuses)
{
    const QString numbers_only = QStringLiteral("Numbers only in the day and year");
    const struct Case {
        const char* name;
        QString birthday;
        QString keys;
        QString shown;
        QString note;
    } cases[] = {
        {"a letter in the day", "2020-01-16", "a", "16 Jan 2020", numbers_only},
        {"a sign in the day", "2020-01-16", "-", "16 Jan 2020", numbers_only},
        {"a letter in the year", "2020-01-16", "\t\tx", "16 Jan 2020", numbers_only},
        {"a day January has not", "2020-01-16", "34", "3 Jan 2020", "Days 1 to 31 in Jan 2020"},
        {"day 0 in a short February", "2021-02-16", "00", "0 Feb 2021", "Days 1 to 28 in Feb 2021"},
        {"a year before the earliest", "2020-01-16", "\t\t170", "16 Jan 17", "From 14 Sep 1752 to 31 Dec 9999"},
        {"a letter that starts no month", "2020-01-16", "\tx", "16 Jan 2020", "A month's name, Jan to Dec"},
        {"a digit in the month", "2020-01-16", "\t4", "16 Jan 2020", "A month's name, Jan to Dec"},
        {"letters that pick a month", "2020-01-16", "\tmar", "16 Mar 2020", ""},
        {"digits in the day", "2020-01-16", "05", "05 Jan 2020", ""},
        {"a space moves on to the month", "2020-01-16", " ", "16 Jan 2020", ""},
    };
    for (const Case& c : cases) {
        BirthdayBox birthday(c.birthday);
        ASSERT_EQ(focused(), birthday.box) << c.name;
        EXPECT_EQ(birthday.box->toolTip(), QStringLiteral("From 14 Sep 1752 to 31 Dec 9999")) << c.name;
        type_keys(c.keys);
        EXPECT_EQ(birthday.box->text(), c.shown) << c.name;
        EXPECT_EQ(note_text(birthday.box), c.note) << c.name;
        if (!c.note.isEmpty()) {
            EXPECT_TRUE(birthday.box->accessibleDescription().startsWith(c.note + ". ")) << c.name;
        }
    }
}

// The birthday box's note goes when its text is edited again or the focus
// leaves, and the box is described by its limits again.
TEST(TypedBoxes, TheBirthdayBoxsNoteGoesOnEditingOrLeaving)
{
    const QString limits = QStringLiteral("From 14 Sep 1752 to 31 Dec 9999");
    const struct Case {
        const char* name;
        std::function<void(BirthdayBox&)> then;
    } cases[] = {
        {"a digit typed", [](BirthdayBox&) { QTest::keyClick(focused(), Qt::Key_0); }},
        {"a click on the school",
         [](BirthdayBox& b) { QTest::mouseClick(part<QLineEdit>(b.dialog, QStringLiteral("School")), Qt::LeftButton); }},
    };
    for (const Case& c : cases) {
        const ilvor::testing::ThemedApp themed;
        BirthdayBox birthday(QStringLiteral("2020-01-16"));
        QTest::keyClick(focused(), Qt::Key_Q);
        ASSERT_FALSE(note_text(birthday.box).isEmpty()) << c.name;
        const QLabel* note = number_range::note_of(birthday.box);
        EXPECT_TRUE(birthday.dialog.rect().contains(QRect(note->pos(), note->size()))) << c.name;
        c.then(birthday);
        EXPECT_EQ(note_text(birthday.box), QString()) << c.name;
        EXPECT_EQ(birthday.box->accessibleDescription(), limits) << c.name;
    }
}

// A refusal that no key made (a paste after a key the box took) is not told
// as that key's.
TEST(TypedBoxes, ARefusedPasteIsNotToldAsTheKeyBeforeIt)
{
    const ilvor::testing::ThemedApp themed;
    BirthdayBox birthday(QStringLiteral("2020-01-16"));
    QTest::keyClick(focused(), Qt::Key_0);
    ASSERT_EQ(note_text(birthday.box), QString());
    QApplication::clipboard()->setText(QStringLiteral("zz"));
    birthday.box->findChild<QLineEdit*>()->paste();
    EXPECT_EQ(note_text(birthday.box), QString());
}

// Every date and time box is limited the same way, by its own limits and
// parts: a box with a range says it, a box of numbers only says so.
TEST(TypedBoxes, EveryDateOrTimeBoxSaysWhatItRefuses)
{
    const struct Case {
        const char* name;
        std::function<QDateTimeEdit*()> make;
        QString keys;  // typed after Tab into the box
        QString note;
    } cases[] = {
        {"a year past a set range",
         [] {
             auto* box = new QDateEdit(QDate(2008, 2, 16));
             box->setDisplayFormat(QStringLiteral("dd MMM yyyy"));
             box->setDateRange(QDate(2005, 1, 1), QDate(2010, 12, 31));
             return box;
         },
         "\t\t1", "From 01 Jan 2005 to 31 Dec 2010"},
        {"a letter in a date of numbers",
         [] {
             auto* box = new QDateEdit(QDate(2008, 2, 16));
             box->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
             return box;
         },
         "a", "Numbers only"},
        {"an hour past the day's",
         [] {
             auto* box = new QTimeEdit(QTime(10, 30));
             box->setDisplayFormat(QStringLiteral("hh:mm"));
             return box;
         },
         "25", "From 00:00 to 23:59"},
    };
    for (const Case& c : cases) {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* before = new QLineEdit;
        layout->addWidget(before);
        QDateTimeEdit* box = c.make();
        layout->addWidget(box);
        // Limited as any spin box is: a date box is told apart there.
        number_range::limit(static_cast<QAbstractSpinBox*>(box));
        window.show();
        QApplication::setActiveWindow(&window);
        before->setFocus();
        QTest::keyClick(before, Qt::Key_Tab);
        ASSERT_EQ(focused(), box) << c.name;
        type_keys(c.keys);
        EXPECT_EQ(note_text(box), c.note) << c.name;
    }
}

namespace {

// The exam of a paper with a question of every kind, showing its clock
// question; what the exam stores of the child's time.
class ClockTyping : public ilvor::testing::ChildPages {
protected:
    ClockTyping()
    {
        window->resize(1100, 780);
        QApplication::setActiveWindow(window.get());
        window->show_exam(child, loaded.paper, loaded.key, storage::MODE_TEST);
        QApplication::processEvents();
        clock = qobject_cast<question_widgets::ClockWidget*>(
            ilvor::testing::show_question_of_type(page<pages::ExamPage>(), loaded.paper, QStringLiteral("clock")));
    }

    QLineEdit* hours() const { return named<QLineEdit>(*clock, QStringLiteral("Hours")); }
    QLineEdit* minutes() const { return named<QLineEdit>(*clock, QStringLiteral("Minutes")); }

    // The clock's answer as the exam saved it.
    Json stored() const
    {
        const qint64 attempt = db->list_attempts(child.id, false).front().id;
        return db->get_responses(attempt).at(QStringLiteral("clock")).response;
    }

    // Empties both boxes and types `keys` from the hours box.
    void type_time(const QString& keys)
    {
        clock->set_value(Json(""));
        hours()->setFocus(Qt::MouseFocusReason);
        type_keys(keys);
    }

    storage::Student child = db->add_student(QStringLiteral("Mia"), 3);
    const paper::LoadedPaper loaded = paper::load_paper(QStringLiteral(ILVOR_FIXTURES_DIR "/all_types.json"));
    question_widgets::ClockWidget* clock = nullptr;
};

}  // namespace

// A time is stored as the child typed it, in the ways children type one: an
// hour that can only be one digit, a colon, a point or a space between, the Tab
// key, Backspace back into the hours. No key of these is told as refused.
TEST_F(ClockTyping, ATypedTimeIsStoredAsTheChildMeantIt)
{
    ASSERT_NE(clock, nullptr);
    const struct Case {
        QString keys;
        const char* value;
    } cases[] = {
        {"630", "6:30"},       {"6:30", "6:30"},   {"6.30", "6:30"},    {"6 30", "6:30"},   {"6 : 30", "6:30"},
        {"1245", "12:45"},     {"12:45", "12:45"}, {"105", "10:05"},    {"1:5", "1:05"},    {"2315", "23:15"},
        {"0730", "07:30"},     {"9\t5", "9:05"},   {"1\t30", "1:30"},   {"6\b715", "7:15"}, {"12\b5:30", "15:30"},
        {"2:", "2:00"},
    };
    for (const Case& c : cases) {
        const std::string name = QString(c.keys).replace('\t', "<Tab>").replace('\b', "<Backspace>").toStdString();
        type_time(c.keys);
        EXPECT_EQ(clock->value(), Json(c.value)) << name;
        EXPECT_EQ(stored(), Json(c.value)) << name;
        EXPECT_EQ(focused(), minutes()) << name;
        EXPECT_EQ(note_text(hours()) + note_text(minutes()), QString()) << name;
    }
}

// Backspace in the empty minutes box goes back into the hours, after a typed
// move on as after a filled hour; the Tab key after a move on is passed over
// once only, so the next one leaves the clock.
TEST_F(ClockTyping, BackspaceGoesBackAndASecondTabLeaves)
{
    ASSERT_NE(clock, nullptr);
    const struct Case {
        QString keys;
        QString hours_after;
    } cases[] = {{"7", ""}, {"11", "1"}, {"1:", ""}};
    for (const Case& c : cases) {
        type_time(c.keys);
        ASSERT_EQ(focused(), minutes()) << c.keys.toStdString();
        QTest::keyClick(focused(), Qt::Key_Backspace);
        EXPECT_EQ(focused(), hours()) << c.keys.toStdString();
        EXPECT_EQ(hours()->text(), c.hours_after) << c.keys.toStdString();
    }

    type_time(QStringLiteral("9\t\t"));
    EXPECT_FALSE(clock->isAncestorOf(focused()));
    EXPECT_EQ(stored(), Json("9:00"));
}
